// The dataset rules of the data module: before-post checks, new-record
// defaults, the after-post step, calculated fields, the shared record filter,
// delete guards and the data-change handlers of the data forms.

#include "data/TdmVudadov.h"

#include "common/Isbn.h"
#include "common/PasswordHash.h"
#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "data/FieldChecks.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/core/Placeholders.h"
#include "platform/core/Text.h"

#include <utility>

namespace kolvu {

namespace {

QString textOf(const db::DataSet& dataSet, const char* field) {
    return dataSet.fieldByName(utf8(field)).asString();
}

bool isT(const db::DataSet& dataSet, const char* field) {
    return textOf(dataSet, field) == QStringLiteral("T");
}

qint64 numberOf(const db::DataSet& dataSet, const char* field) {
    return dataSet.fieldByName(utf8(field)).asLargeInt();
}

void setText(db::DataSet& dataSet, const char* field, const QString& value) {
    dataSet.fieldByName(utf8(field)).setAsString(value);
}

// The notice line of a duplicate inventory number in ProtokollListe.
const char* const kInventoryNotice = "Die Inventarnummer #1# ist bereits vergeben.";
const char* const kProtokollHeader = "------ Protokoll vom #1# ------";

// The readers' one-line columns: a name pasted with a TAB or a line break is stored without it.
const char* const kReaderLineColumns[] = {"Name",    "Vorname", "Strasse", "Ort",    "Telefon", "Klasse",
                                          "Barcode", "GebJahr", "email",   "Anrede", "plz",     "Username"};

} // namespace

// ---- Helpers ---------------------------------------------------------------

void TdmVudadov::openRuleQuery(const QString& sql, const QVariantMap& params) {
    QString error;
    if (!SQLSelectChecked(sql, params, &error)) {
        throw db::Error(error);
    }
}

QVariant TdmVudadov::ruleValue(const QString& sql, const QVariantMap& params) {
    // A statement of its own: a rule may run in the middle of its caller's work on
    // Query1, and a bulk run posts many rows.
    return Database1.selectValue(sql, params);
}

QString TdmVudadov::stampUserName(qint64 readerId) {
    if (readerId <= 0) {
        return {};
    }
    // A statement of its own: the data-change handlers run in the middle of other work on Query1.
    return Database1
        .selectValue(QStringLiteral("SELECT Username FROM kind WHERE Id = :id"),
                     QVariantMap{{QStringLiteral("id"), readerId}})
        .toString();
}

bool TdmVudadov::isOwnReaderRow(db::DataSet& DataSet) const {
    return &DataSet == &tblKind && UserID > 0 && numberOf(DataSet, "Id") == UserID &&
           textOf(DataSet, "Username").toUpper() == UserName;
}

void TdmVudadov::refuseForRights(db::DataSet& DataSet, bool cancelEdit) {
    ruleMessage(MsgType::Warning, S(64713));
    if (cancelEdit && DataSet.isEditing()) {
        DataSet.cancel();
    }
    db::abort();
}

void TdmVudadov::ruleMessage(MsgType type, const QString& text) {
    if (answered(&TdmVudadov::ruleMessageKept)) {
        emit ruleMessageKept(type, text);
        return;
    }
    dialogs().message(MessageRequest{type, {}, text, Ok, NoButton, {}});
}

void TdmVudadov::addProtokollNotice(const QString& line) {
    if (ProtokollListe.isEmpty()) {
        ProtokollListe.append(
            fillPlaceholders(utf8(kProtokollHeader), Formats::formatDateTime(Clock::now())));
    }
    ProtokollListe.append(line);
}

// ---- Pieces of the copies' rules ---------------------------------------------

void TdmVudadov::requireAuthorAndPublisher() {
    if (!authorsAndPublishersExist()) {
        ruleMessage(MsgType::Plain, S(64705));
        db::abort();
    }
}

qint64 TdmVudadov::nextInventoryNumber() {
    return ruleValue(QStringLiteral("SELECT MAX(Inventarnummer) FROM buch"), {}).toLongLong() + 1;
}

qint64 TdmVudadov::inventoryNumberRule(qint64 id, qint64 number, bool* duplicate) {
    *duplicate = false;
    if (number <= 0) {
        ruleMessage(MsgType::Warning, S(64733));
        return 1;
    }
    const qint64 count =
        ruleValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Id <> :id AND Inventarnummer = :number"),
                  {{QStringLiteral("id"), id}, {QStringLiteral("number"), number}})
            .toLongLong();
    try {
        // A 1 shared by three or more copies is the placeholder of untended numbers: no notice.
        if ((number > 1 && count > 0) || (number == 1 && count == 1)) {
            ++NumMessages;
            if (NumMessages <= 5) {
                ruleMessage(MsgType::Warning, S(64729, QString::number(number)));
            }
            *duplicate = true;
            addProtokollNotice(fillPlaceholders(utf8(kInventoryNotice), QString::number(number)));
        }
    } catch (const db::Abort&) {
        throw;
    } catch (const std::exception&) {
        ruleMessage(MsgType::Warning, S(64732) + QString::number(number));
    }
    return number;
}

bool TdmVudadov::isReaderLineColumn(const QString& column) {
    for (const char* name : kReaderLineColumns) {
        if (column.compare(utf8(name), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// ---- Before post -----------------------------------------------------------

void TdmVudadov::tblBeforePost(db::DataSet& DataSet) {
    const int stampUser = UserID > 0 ? UserID : 0;
    if (&DataSet == &tblKind) {
        for (const char* column : kReaderLineColumns) {
            db::Field& field = DataSet.fieldByName(utf8(column));
            const QString text = field.asString();
            if (const QString line = singleLine(text); line != text) {
                field.setAsString(line);
            }
        }
        if (!CheckBenutzername()) {
            db::abort();
        }
        db::Field& group = DataSet.fieldByName(QStringLiteral("usergruppe"));
        const bool hasUserName = !textOf(DataSet, "Username").isEmpty();
        const bool hasPassword = !PendingPassword.isEmpty() || !textOf(DataSet, "Passwort").isEmpty();
        if (group.asLargeInt() > 0 && (!hasUserName || !hasPassword)) {
            // A statement of its own: this runs for nearly every reader saved, a bulk change included.
            const db::SqlRows rights = Database1.select(
                QStringLiteral("SELECT Lesen, Schreiben, Ausleihe, Vorgaben, Useradmin, Aendern "
                               "FROM benutzergruppen WHERE Id = :id"),
                QVariantMap{{QStringLiteral("id"), group.asLargeInt()}});
            bool anyRight = false;
            if (rights.size() == 1) {
                for (const QVariant& right : rights.rows.first()) {
                    anyRight = anyRight || right.toString() == QStringLiteral("T");
                }
            }
            if (anyRight) {
                ruleMessage(MsgType::Warning, S(64712));
                DataSet.cancel();
                db::abort();
            }
        }
        if (group.isNull() || group.asLargeInt() == 0) {
            group.setAsInteger(4); // "Leser"
        }
        if (!PendingPassword.isEmpty()) {
            // Before the rights below, so that they judge the password change too.
            const QString hash = hashPassword(PendingPassword);
            if (hash.isEmpty()) {
                throw db::Error(S(60851));
            }
            DataSet.fieldByName(QStringLiteral("Passwort")).setAsString(hash);
        }
        DataSet.fieldByName(QStringLiteral("UpdateUser")).setAsInteger(stampUser);
        DataSet.fieldByName(QStringLiteral("UpdateDate")).setAsDate(Clock::today());
    }

    if (!mayChangeRows() && !isOwnReaderRow(DataSet)) {
        refuseForRights(DataSet, true);
    }
    if (&DataSet == &tblKind && !UserAdminRecht) {
        // Groups and other users' passwords are the user administration's: a
        // change by anyone else would hand out rights.
        const db::Field& group = DataSet.fieldByName(QStringLiteral("usergruppe"));
        const db::Field& password = DataSet.fieldByName(QStringLiteral("Passwort"));
        const bool inserting = DataSet.state() == db::DataSetState::Insert;
        // A reader stored without a group counts as "Leser", as the step above makes him.
        const qint64 oldGroup = inserting ? 0 : group.oldValue().toLongLong();
        const bool groupChanged = group.asLargeInt() != (oldGroup > 0 ? oldGroup : 4);
        const bool passwordChanged = inserting ? !password.isNull() : password.value() != password.oldValue();
        if (groupChanged || (passwordChanged && !isOwnReaderRow(DataSet))) {
            refuseForRights(DataSet, true);
        }
    }

    if (!keineFragen && SpeichernFragen()) {
        if (ask(S(64725), Yes | No) == No) {
            DataSet.cancel();
            db::abort();
        }
    }
}

bool TdmVudadov::authorsAndPublishersExist() {
    return ruleValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM autor) AND EXISTS (SELECT 1 FROM verlag)"),
                     {})
        .toBool();
}

void TdmVudadov::tblBuchBeforePost(db::DataSet& DataSet) {
    m_duplicateBarcode.clear();
    // The rule of a new copy holds when it is saved too: the last author or publisher may
    // have gone on another computer meanwhile.
    if (DataSet.state() == db::DataSetState::Insert) {
        requireAuthorAndPublisher();
    }
    const qint64 id =
        numberOf(DataSet, "Id"); // 0 for a new copy, so that every stored copy counts as another

    db::Field& inventory = DataSet.fieldByName(QStringLiteral("Inventarnummer"));
    bool duplicate = false;
    const qint64 number = inventoryNumberRule(id, inventory.asLargeInt(), &duplicate);
    if (number != inventory.asLargeInt()) {
        inventory.setAsLargeInt(number);
    }
    if (duplicate) {
        setText(DataSet, "PMark", QStringLiteral("T"));
    }

    const QString barcode = textOf(DataSet, "Barcode");
    if (!ImportMode && !barcode.isEmpty()) {
        // The NOCASE comparison lets the barcode index serve; the plain one keeps the match exact.
        const qint64 count =
            ruleValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Id <> :id AND Barcode IS NOT NULL "
                                     "AND Barcode = :barcode COLLATE NOCASE AND Barcode = :barcode"),
                      {{QStringLiteral("id"), id}, {QStringLiteral("barcode"), barcode}})
                .toLongLong();
        try {
            if (count > 0) {
                ++NumMessages;
                ruleMessage(MsgType::Warning, S(64735, barcode));
                // This copy carries the code only in its buffer: mark it here, the others once it is written.
                setText(DataSet, "PMark", QStringLiteral("T"));
                m_duplicateBarcode = barcode;
                addProtokollNotice(S(64731, barcode));
            }
        } catch (const db::Abort&) {
            throw;
        } catch (const std::exception&) {
            ruleMessage(MsgType::Warning, S(64734) + barcode);
        }
    }

    DataSet.fieldByName(QStringLiteral("UpdateUser")).setAsInteger(UserID > 0 ? UserID : 0);
    DataSet.fieldByName(QStringLiteral("UpdateDate")).setAsDate(Clock::today());
    tblBeforePost(DataSet);
}

// ---- Insert and new record ---------------------------------------------------

void TdmVudadov::tblBuchBeforeInsert(db::DataSet& DataSet) {
    if (!CopyMode && !UebernehmeAutorVerlag) {
        return;
    }
    TKopierpuffer& k = Kopierpuffer;
    k.Titel = textOf(DataSet, "Titel");
    k.Stichwort = textOf(DataSet, "Stichwort");
    k.Lesealter = textOf(DataSet, "lesealter");
    k.VerlagId = int(numberOf(DataSet, "Verlag_id"));
    k.AutorId = int(numberOf(DataSet, "Autor_id"));
    k.ISBN = textOf(DataSet, "ISBN");
    k.Barcode = textOf(DataSet, "Barcode");
    k.IstSchulbuch = textOf(DataSet, "IstSchulbuch");
    k.Schulfach = textOf(DataSet, "Schulfach");
    k.RLabel = textOf(DataSet, "RLabel");
    for (int i = 0; i < 5; ++i) {
        k.Freitext[i] = DataSet.fieldByName(QStringLiteral("Freitext%1").arg(i + 1)).asString();
    }
    k.MedientypId = int(numberOf(DataSet, "Medientyp"));
    k.Preis = DataSet.fieldByName(QStringLiteral("preis")).asFloat();
    k.Jahr = textOf(DataSet, "Jahr");
}

void TdmVudadov::NewRecord(db::DataSet& DataSet) {
    const bool copies = &DataSet == &tblBuch;
    const bool readers = &DataSet == &tblKind;
    const int stampUser = UserID > 0 ? UserID : 0;
    auto stamp = [&] {
        DataSet.fieldByName(QStringLiteral("CreateUser")).setAsInteger(stampUser);
        DataSet.fieldByName(QStringLiteral("UpdateUser")).setAsInteger(stampUser);
        DataSet.fieldByName(QStringLiteral("CreateDate")).setAsDate(Clock::today());
        DataSet.fieldByName(QStringLiteral("UpdateDate")).setAsDate(Clock::today());
    };

    if (copies) {
        emit copyInsertBegun();
    }
    if (readers || &DataSet == &tblAutor || &DataSet == &tblVerlag) {
        setText(DataSet, "Markiert", QStringLiteral("F"));
    }
    if (readers) {
        setText(DataSet, "aktiv", QStringLiteral("T"));
        setText(DataSet, "MaxVudadovInd", QStringLiteral("F"));
        // The readers form's new-barcode routine writes the code into the record.
        emit readerInsertBegun();
        stamp();
    }
    if (copies) {
        requireAuthorAndPublisher();
        DataSet.fieldByName(QStringLiteral("Medientyp"))
            .setAsInteger(FindOrCreateMedientyp(QStringLiteral("Buch")));
        const TKopierpuffer& k = Kopierpuffer;
        if (UebernehmeAutorVerlag || CopyMode) {
            DataSet.fieldByName(QStringLiteral("Autor_id")).setAsInteger(k.AutorId);
            DataSet.fieldByName(QStringLiteral("Verlag_id")).setAsInteger(k.VerlagId);
            UebernehmeAutorVerlag = false;
        }
        setText(DataSet, "istSchulbuch", QStringLiteral("F"));
        setText(DataSet, "ausgelistet", QStringLiteral("F"));
        if (CopyMode) {
            setText(DataSet, "Titel", k.Titel);
            setText(DataSet, "Stichwort", k.Stichwort);
            setText(DataSet, "lesealter", k.Lesealter);
            setText(DataSet, "ISBN", k.ISBN);
            // A code that is no number has no successor: the copy waits for its own label.
            setText(DataSet, "Barcode", NextEan13(k.Barcode).value_or(QString()));
            setText(DataSet, "IstSchulbuch", k.IstSchulbuch);
            setText(DataSet, "Schulfach", k.Schulfach);
            setText(DataSet, "RLabel", k.RLabel);
            for (int i = 0; i < 5; ++i) {
                DataSet.fieldByName(QStringLiteral("Freitext%1").arg(i + 1)).setAsString(k.Freitext[i]);
            }
            DataSet.fieldByName(QStringLiteral("Medientyp")).setAsInteger(k.MedientypId);
            DataSet.fieldByName(QStringLiteral("preis")).setAsFloat(k.Preis);
            setText(DataSet, "Jahr", k.Jahr);
        }
        emit copyInsertFilled();
        if (InvNrAuto()) {
            DataSet.fieldByName(QStringLiteral("Inventarnummer")).setAsLargeInt(nextInventoryNumber());
        }
        stamp();
    }
}

// ---- After post --------------------------------------------------------------

void TdmVudadov::tblAfterPost(db::DataSet& DataSet) {
    // The engine commits every post as it writes it: other computers see the
    // row already, nothing is left to flush.
    if (&DataSet == &tblKind) {
        PendingPassword.clear();
    }
    if (&DataSet == &tblBuch && !m_duplicateBarcode.isEmpty()) {
        const QString code = std::exchange(m_duplicateBarcode, QString());
        try {
            MarkiereDublette(code);
            // The other copies' marks are in the database now; the view shows them.
            if (deferDuplicateRefresh) {
                duplicatesMarkedMeanwhile = true;
            } else {
                tblBuch.refresh();
            }
        } catch (const db::Abort&) {
            throw;
        } catch (const std::exception&) {
            ruleMessage(MsgType::Warning, S(64734) + code);
        }
    }
}

// ---- Calculated fields -------------------------------------------------------

void TdmVudadov::tblAutorCalcFields(db::DataSet& DataSet) {
    setText(DataSet, "VollName", textOf(DataSet, "Name") + QStringLiteral(", ") + textOf(DataSet, "Vorname"));
}

void TdmVudadov::tblVerlagCalcFields(db::DataSet& DataSet) {
    setText(DataSet, "NameOrt", textOf(DataSet, "Name") + QStringLiteral(", ") + textOf(DataSet, "Ort"));
}

void TdmVudadov::tblKindCalcFields(db::DataSet& DataSet) {
    // The card code without its "20".
    setText(DataSet, "ShortBarCode", textOf(DataSet, "Barcode").mid(2, 11));
}

// ---- Record filter -----------------------------------------------------------

namespace {

// A field of one data set found by name once; checked on each use, since a
// reopen may rebuild the fields.
class CachedField {
public:
    explicit CachedField(const char* name) : m_name(QString::fromUtf8(name)) {}
    const db::Field& of(const db::DataSet& dataSet) {
        if (m_dataSet == &dataSet && m_index < dataSet.fieldCount()) {
            const db::Field& field = dataSet.field(m_index);
            if (field.name() == m_name) {
                return field;
            }
        }
        const db::Field& field = dataSet.fieldByName(m_name);
        m_dataSet = &dataSet;
        m_index = field.index();
        return field;
    }

private:
    QString m_name;
    const db::DataSet* m_dataSet = nullptr;
    int m_index = -1;
};

} // namespace

struct TdmVudadov::FilterCache {
    UpperSearch search;
    CachedField titel{"Titel"}, stichwort{"Stichwort"}, schulfach{"Schulfach"}, rlabel{"RLabel"};
    CachedField barcode{"Barcode"}, isbn{"ISBN"}, inventarnummer{"Inventarnummer"};
    CachedField flags{"flags"}, pmark{"PMark"}, kindId{"Kind_id"};
    QString scratch[7];
    QString searchUtf8Of;
    QByteArray searchUtf8;
    bool searchIsNumber = false;
    qint64 searchNumber = 0;
    QByteArray scratchUtf8[4];
};

bool TdmVudadov::FilterRecord(db::DataSet& DataSet) {
    if (!m_filterCache) {
        m_filterCache = std::make_shared<FilterCache>();
    }
    FilterCache& cache = *m_filterCache;
    if (cache.search.text() != SuchText) {
        cache.search = UpperSearch(SuchText);
    }
    auto found = [&](std::initializer_list<QStringView> parts) {
        return SuchText.isEmpty() || cache.search.foundIn(parts);
    };
    if (&DataSet == &tblBuch) {
        // The copies' filter reads stored cells (CopiesFilterAccepts): the same verdict for the record.
        return DataSet.storedFilterAccepts();
    }
    const QString space = QStringLiteral(" ");
    if (&DataSet == &tblKind) {
        const bool hit = found(
            {textOf(DataSet, "Name"), space, textOf(DataSet, "Vorname"), space, textOf(DataSet, "Barcode")});
        // The inactive readers stay hidden while a search replaces the table's filter expression.
        return hit && (!FilterMarkiert || isT(DataSet, "Markiert")) && isT(DataSet, "aktiv");
    }
    if (&DataSet == &tblAutor) {
        const bool hit = found({textOf(DataSet, "Name")}) || found({textOf(DataSet, "Vorname")});
        return hit && (!FilterMarkiert || isT(DataSet, "markiert"));
    }
    if (&DataSet == &tblVerlag) {
        return found({textOf(DataSet, "Name")}) && (!FilterMarkiert || isT(DataSet, "markiert"));
    }
    return true;
}

namespace {

// The cells the copies' filter reads, in this order.
enum CopiesFilterCell {
    cTitel,
    cStichwort,
    cSchulfach,
    cRLabel,
    cBarcode,
    cIsbn,
    cInventarnummer,
    cFlags,
    cPMark,
    cKindId
};
const char* const kCopiesFilterColumns[] = {"Titel", "Stichwort",      "Schulfach", "RLabel", "Barcode",
                                            "ISBN",  "Inventarnummer", "flags",     "PMark",  "Kind_id"};

} // namespace

QStringList TdmVudadov::CopiesFilterColumns() {
    QStringList columns;
    for (const char* column : kCopiesFilterColumns) {
        columns.append(utf8(column));
    }
    return columns;
}

void TdmVudadov::SetUpCopiesReading(db::Table& Table) {
    Table.setPagedAbove(CopiesPagedAbove);
    Table.setPagedOrders(CopiesSortIndexes());
    // The search's columns go with each row: a large catalogue is searched without reading its rows.
    Table.setPagedColumns(CopiesFilterColumns());
}

db::StoredFilter TdmVudadov::copiesFilter() {
    db::StoredFilter filter;
    filter.columns = CopiesFilterColumns();
    filter.accepts = [this](const db::StoredCells& cells) { return CopiesFilterAccepts(cells); };
    // Without a search text or a flag it keeps every copy: the extended search's condition filters alone.
    filter.inForce = [this] { return !SuchText.isEmpty() || anyFilterFlag(); };
    return filter;
}

bool TdmVudadov::CopiesFilterAccepts(const db::StoredCells& cells) {
    if (!m_filterCache) {
        m_filterCache = std::make_shared<FilterCache>();
    }
    FilterCache& cache = *m_filterCache;
    if (cache.search.text() != SuchText) {
        cache.search = UpperSearch(SuchText);
    }
    if (cache.searchUtf8Of != SuchText) {
        cache.searchUtf8Of = SuchText;
        cache.searchUtf8 = SuchText.toUtf8();
        // The whole number a cell must hold to read as the search text (none when no such number reads so).
        bool ok = false;
        const qint64 number = SuchText.toLongLong(&ok);
        cache.searchIsNumber = ok && QString::number(number) == SuchText;
        cache.searchNumber = number;
    }
    // A text cell by its bytes; a number as the field writes it.
    auto textPart = [&cells, &cache](int cell, int scratch) -> QByteArrayView {
        if (cells.isText(cell) || cells.isNull(cell)) {
            return cells.utf8(cell);
        }
        cache.scratchUtf8[scratch] = cells.text(cell).toUtf8();
        return cache.scratchUtf8[scratch];
    };
    auto equalsSearch = [&](int cell) {
        if (cells.isInteger(cell)) {
            return cache.searchIsNumber && cells.integer(cell) == cache.searchNumber;
        }
        return textPart(cell, 0) == QByteArrayView(cache.searchUtf8);
    };
    // An expression replaces the search text (SetzeFilter keeps them apart); the flags hold with either.
    const bool hit = SuchText.isEmpty() ||
                     cache.search.foundInUtf8({textPart(cTitel, 0), textPart(cStichwort, 1),
                                               textPart(cSchulfach, 2), textPart(cRLabel, 3)}) ||
                     equalsSearch(cBarcode) || equalsSearch(cIsbn) || equalsSearch(cInventarnummer);
    return hit && (!FilterMarkiert || cells.integer(cFlags) > 0) &&
           (!FilterSpezial || cells.utf8(cPMark) == QByteArrayView("T")) &&
           (!FilterAusgeliehen || cells.integer(cKindId) > 0);
}

// ---- Delete guards -------------------------------------------------------------

qint64 TdmVudadov::lentCopies(qint64 readerId) {
    return ruleValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Kind_id = :id"),
                     {{QStringLiteral("id"), readerId}})
        .toLongLong();
}

void TdmVudadov::tblBeforeDelete(db::DataSet& DataSet) {
    if (!mayDeleteRows()) {
        refuseForRights(DataSet, false);
    }
    if (&DataSet == &tblBuch) {
        // A lent copy stays until it is back: its loan would end nowhere. The file
        // counts too, since another computer may have lent it since it was read.
        const QVariant stored = ruleValue(QStringLiteral("SELECT Kind_id FROM buch WHERE Id = :id"),
                                          {{QStringLiteral("id"), numberOf(DataSet, "Id")}});
        if (numberOf(DataSet, "Kind_id") > 0 || stored.toLongLong() > 0) {
            showWarning(CopyLentText());
            db::abort();
        }
    }
    if (&DataSet == &tblKind) {
        // The database keeps no references of its own: a reader with copies
        // still lent would leave them lent to nobody.
        const qint64 lent = lentCopies(numberOf(DataSet, "Id"));
        if (lent > 0) {
            ruleMessage(MsgType::Warning,
                        S(64727, textOf(DataSet, "Name") + QStringLiteral(",") + textOf(DataSet, "Vorname")));
            db::abort();
        }
    }
}

void TdmVudadov::tblKindDeleteError(db::DataSet& DataSet, const db::Error& E, db::ErrorAction& Action) {
    // The scroll that the delete began does not end: the cursor comes back here.
    tblKindAfterScroll(DataSet);
    ruleMessage(MsgType::Warning,
                S(64727, textOf(DataSet, "Name") + QStringLiteral(",") + textOf(DataSet, "Vorname")));
    Action = db::ErrorAction::Abort;
}

void TdmVudadov::tblVerlagBeforeDelete(db::DataSet& DataSet) {
    tblBeforeDelete(DataSet);
    const qint64 count = ruleValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Verlag_id = :id"),
                                   {{QStringLiteral("id"), numberOf(DataSet, "Id")}})
                             .toLongLong();
    if (count > 0) {
        ruleMessage(MsgType::Error, S(64707, QString::number(count)));
        db::abort();
    }
}

void TdmVudadov::tblAutorBeforeDelete(db::DataSet& DataSet) {
    tblBeforeDelete(DataSet);
    const qint64 count = ruleValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Autor_id = :id"),
                                   {{QStringLiteral("id"), numberOf(DataSet, "Id")}})
                             .toLongLong();
    if (count > 0) {
        showError(fillPlaceholders(AutorInUseText(), QString::number(count)));
        db::abort();
    }
}

void TdmVudadov::tblMedientypBeforePost(db::DataSet& DataSet) {
    if (!mayChangeSettings()) {
        refuseForRights(DataSet, true);
    }
}

void TdmVudadov::tblVorgabenBeforePost(db::DataSet& DataSet) {
    struct Range {
        const char* column;
        const char* caption; // as the settings form labels it
        double low, high;
        bool zeroAllowed; // 0 stands for the default
    };
    static const Range ranges[] = {
        {"MaxVudadov", "max. Bücher gleichzeitig pro Leser", 0, 999, true},
        {"reservierungszeit", "Reservierungszeit (Tage)", 0, 365, true},
        {"Geb_Betrag_Tag", "Gebühr / Tag", 0, 1000, true},
        {"Geb_Betrag_Woche", "Gebühr / angefangene Woche", 0, 1000, true},
        {"ScaleFactor", "Formulargröße", 50, 200, true},
    };
    for (const Range& range : ranges) {
        const db::Field& field = DataSet.fieldByName(utf8(range.column));
        if (field.isNull() || field.value() == field.oldValue()) {
            continue;
        }
        const double value = field.asFloat();
        if ((range.zeroAllowed && value == 0) || (value >= range.low && value <= range.high)) {
            continue;
        }
        showWarning(fillPlaceholders(
            S(60850), {utf8(range.caption), QString::number(range.low), QString::number(range.high)}));
        db::abort();
    }
}

void TdmVudadov::tblMedientypBeforeDelete(db::DataSet& DataSet) {
    if (!mayChangeSettings()) {
        refuseForRights(DataSet, false);
    }
    const qint64 count = ruleValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Medientyp = :id"),
                                   {{QStringLiteral("id"), numberOf(DataSet, "ID")}})
                             .toLongLong();
    if (count > 0) {
        db::abort();
    }
}

void TdmVudadov::tblGruppenBeforePost(db::DataSet& DataSet) {
    if (!UserAdminRecht) {
        refuseForRights(DataSet, true);
    }
}

void TdmVudadov::tblGruppenBeforeDelete(db::DataSet& DataSet) {
    if (!UserAdminRecht) {
        refuseForRights(DataSet, false);
    }
}

// ---- Readers' scroll cursor ------------------------------------------------------

void TdmVudadov::tblKindBeforeScroll(db::DataSet& DataSet) {
    ReadersScrolling = true;
    emit readersScrolling();
}

void TdmVudadov::tblKindAfterScroll(db::DataSet& DataSet) {
    if (std::exchange(ReadersScrolling, false)) {
        emit readersScrolled();
    }
}

// ---- Data-change handlers ----------------------------------------------------------

bool TdmVudadov::editableByRights() const {
    return (!Passwort.isEmpty() && Angemeldet) || Schreibrecht || AendernRecht;
}

NavigatorButtons TdmVudadov::dataFormNavigator(db::DataSource& Sender, bool withEdit) const {
    const db::DataSetState state = Sender.state();
    const bool editing = state == db::DataSetState::Edit || state == db::DataSetState::Insert;
    NavigatorButtons buttons;
    buttons.insert = Schreibrecht;
    buttons.remove = Schreibrecht;
    buttons.post = AendernRecht && editing;
    buttons.cancel = AendernRecht && editing;
    if (withEdit) {
        buttons.edit = Schreibrecht;
        // With a settings password it alone decides.
        if (!Passwort.isEmpty()) {
            buttons.insert = buttons.remove = buttons.edit = buttons.post = buttons.cancel = Angemeldet;
        }
    }
    return buttons;
}

void TdmVudadov::dsVerlagDataChange(db::DataSource& Sender, db::Field* Field) {
    emit publisherChanged();
}

void TdmVudadov::dsAutorDataChange(db::DataSource& Sender, db::Field* Field) {
    emit authorChanged();
}

void TdmVudadov::dsKindDataChange(db::DataSource& Sender, db::Field* Field) {
    emit readerChanged();
}

void TdmVudadov::dsBuchDataChange(db::DataSource& Sender, db::Field* Field) {
    emit copyChanged();
}

RowRights TdmVudadov::publisherRights() {
    return RowRights{dataFormNavigator(dsVerlag, false), editableByRights()};
}

RowRights TdmVudadov::authorRights() {
    return RowRights{dataFormNavigator(dsAutor, false), editableByRights()};
}

std::optional<ReaderView> TdmVudadov::readerShown() {
    db::DataSet* readers = dsKind.dataSet();
    if (!readers || !readers->active()) {
        return std::nullopt;
    }
    ReaderView view;
    view.ownLimitVisible = isT(*readers, "MaxVudadovInd");
    // The own row is the one of the user's id, whatever its user name reads now.
    const bool ownRow = UserID > 0 && numberOf(*readers, "Id") == UserID;
    view.passwordReadOnly = !(UserAdminRecht || ownRow);
    // A new reader's password typed before his first post stays too.
    if (!readers->isEditing()) {
        view.clearPassword = true;
        PendingPassword.clear();
    }
    view.navigator = dataFormNavigator(dsKind, true);
    Gruppenaenderung = false;
    view.createUser = stampUserName(numberOf(*readers, "CreateUser"));
    view.updateUser = stampUserName(numberOf(*readers, "UpdateUser"));
    view.status = QStringLiteral("%1/%2").arg(readers->recNo()).arg(readers->recordCount());
    view.editable = editableByRights();
    return view;
}

std::optional<CopyView> TdmVudadov::copyView() {
    db::DataSet* copies = dsBuch.dataSet();
    if (!copies || !copies->active()) {
        return std::nullopt;
    }
    CopyView view;
    view.isSchoolBook = isT(*copies, "IstSchulbuch");
    if (numberOf(*copies, "Id") > 0) {
        view.stored = true;
        const QDate lent = copies->fieldByName(QStringLiteral("Datum")).asDate();
        if (lent.isValid()) {
            const QVariant days =
                Database1.selectValue(QStringLiteral("SELECT ausleihfrist FROM medientyp WHERE ID = :id"),
                                      QVariantMap{{QStringLiteral("id"), numberOf(*copies, "Medientyp")}});
            if (!days.isNull()) {
                view.dueDate = Formats::formatDate(lent.addDays(days.toLongLong()));
            }
        }
        view.createUser = stampUserName(numberOf(*copies, "CreateUser"));
        view.updateUser = stampUserName(numberOf(*copies, "UpdateUser"));
    }
    view.navigator = dataFormNavigator(dsBuch, true);
    // A delisted copy stays as it is.
    view.editable = !isT(*copies, "ausgelistet") && editableByRights();
    return view;
}

// ---- Bulk work -------------------------------------------------------------------------

namespace {

// Runs a statement over the ids in slices of a fixed size (one prepared
// statement serves them all: its "%1" stands for ?1..?n); `read` gets each row.
template <typename Read>
void overIds(db::Database& database, const QList<qint64>& ids, const QString& sqlWithList, Read read,
             const QVariantList& after = {}) {
    constexpr int kSlice = 128;
    QStringList marks;
    for (int i = 1; i <= kSlice; ++i) {
        marks.append(QStringLiteral("?%1").arg(i));
    }
    db::Statement statement(database, sqlWithList.arg(marks.join(QStringLiteral(", "))));
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
        const qsizetype count = std::min<qsizetype>(kSlice, ids.size() - from);
        for (int i = 0; i < kSlice; ++i) {
            // Missing places repeat the last id.
            statement.bind(i + 1, ids.at(from + std::min<qsizetype>(i, count - 1)));
        }
        for (qsizetype i = 0; i < after.size(); ++i) {
            statement.bind(kSlice + 1 + int(i), after.at(i)); // the parameters behind the ids
        }
        while (statement.next()) {
            read(statement);
        }
    }
}

} // namespace

db::RowRule TdmVudadov::copiesBulkRule(const QList<qint64>& Ids, const QVariantMap& Values,
                                       QStringList* duplicateCodes) {
    auto changes = [&Values](const char* column) {
        for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
            if (it.key().compare(utf8(column), Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    };
    // The other copies that share a row's inventory number or barcode, read for
    // all rows at once; a change of those columns themselves counts row by row.
    auto inventoryCounts = std::make_shared<QHash<qint64, qint64>>();
    auto barcodeCounts = std::make_shared<QHash<qint64, qint64>>();
    const bool perRow = changes("Inventarnummer") || changes("Barcode");
    if (!perRow) {
        // The NOCASE comparison lets the barcode index serve; the plain one keeps the match exact.
        overIds(Database1, Ids,
                QStringLiteral(
                    "SELECT b.Id, CASE WHEN b.Inventarnummer > 0 THEN (SELECT COUNT(*) FROM buch o WHERE "
                    "o.Id <> b.Id AND o.Inventarnummer = b.Inventarnummer) END, CASE WHEN b.Barcode IS "
                    "NOT NULL AND ?129 = 0 THEN (SELECT COUNT(*) FROM buch o WHERE o.Id <> b.Id AND "
                    "o.Barcode IS NOT NULL AND o.Barcode = b.Barcode COLLATE NOCASE AND o.Barcode = "
                    "b.Barcode) END FROM buch b WHERE b.Id IN (%1)"),
                [&](db::Statement& row) {
                    const qint64 id = row.value(0).toLongLong();
                    inventoryCounts->insert(id, row.value(1).toLongLong());
                    barcodeCounts->insert(id, row.value(2).toLongLong());
                },
                {ImportMode ? 1 : 0});
    }
    const qint64 stampUser = UserID > 0 ? UserID : 0;
    const QString today = db::isoDate(Clock::today());
    struct Columns {
        bool found = false;
        int inventory = -1, barcode = -1, mark = -1, updateUser = -1, updateDate = -1;
    };
    auto columns = std::make_shared<Columns>();
    return [this, perRow, inventoryCounts, barcodeCounts, stampUser, today, duplicateCodes,
            columns](db::RowChange& row) {
        Columns& c = *columns;
        if (!c.found) {
            c.inventory = row.columnIndex(QStringLiteral("Inventarnummer"));
            c.barcode = row.columnIndex(QStringLiteral("Barcode"));
            c.mark = row.columnIndex(QStringLiteral("PMark"));
            c.updateUser = row.columnIndex(QStringLiteral("UpdateUser"));
            c.updateDate = row.columnIndex(QStringLiteral("UpdateDate"));
            c.found = true;
        }
        const qint64 id = row.key();
        const qint64 number = row.value(c.inventory).toLongLong();
        if (number <= 0) {
            row.note(S(64733));
            row.setValue(c.inventory, qint64(1));
        } else {
            const qint64 count =
                perRow ? ruleValue(
                             QStringLiteral("SELECT COUNT(*) FROM buch WHERE Id <> :id AND Inventarnummer = "
                                            ":number"),
                             {{QStringLiteral("id"), id}, {QStringLiteral("number"), number}})
                             .toLongLong()
                       : inventoryCounts->value(id);
            // A 1 shared by three or more copies is the placeholder of untended numbers: no notice.
            if ((number > 1 && count > 0) || (number == 1 && count == 1)) {
                ++NumMessages;
                if (NumMessages <= 5) {
                    row.note(S(64729, QString::number(number)));
                }
                row.setValue(c.mark, QStringLiteral("T"));
                addProtokollNotice(fillPlaceholders(utf8(kInventoryNotice), QString::number(number)));
            }
        }
        const QString barcode = row.value(c.barcode).toString();
        if (!ImportMode && !barcode.isEmpty()) {
            const qint64 count =
                perRow ? ruleValue(QStringLiteral(
                                       "SELECT COUNT(*) FROM buch WHERE Id <> :id AND Barcode IS NOT "
                                       "NULL AND Barcode = :barcode COLLATE NOCASE AND Barcode = :barcode"),
                                   {{QStringLiteral("id"), id}, {QStringLiteral("barcode"), barcode}})
                             .toLongLong()
                       : barcodeCounts->value(id);
            if (count > 0) {
                ++NumMessages;
                row.note(S(64735, barcode));
                row.setValue(c.mark, QStringLiteral("T"));
                // The other copies with the code are marked once the rows are written.
                duplicateCodes->append(barcode);
                addProtokollNotice(S(64731, barcode));
            }
        }
        row.setValue(c.updateUser, stampUser);
        row.setValue(c.updateDate, today);
    };
}

db::RowRule TdmVudadov::readersBulkRule(const QVariantMap& Values) {
    auto changes = [&Values](const char* column) {
        for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
            if (it.key().compare(utf8(column), Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    };
    // The user names that more than one reader has, found once; a change of the
    // user name itself is checked row by row.
    const bool namesChange = changes("Username");
    auto sharedNames = std::make_shared<QSet<QString>>();
    if (!namesChange) {
        db::Cursor names(Database1,
                         QStringLiteral("SELECT UPPER(Username) FROM kind WHERE Username IS NOT NULL "
                                        "GROUP BY UPPER(Username) HAVING COUNT(*) > 1"));
        while (names.next()) {
            sharedNames->insert(names.value(0).toString());
        }
    }
    // Whether a group grants any right, asked once for each group.
    auto groupRights = std::make_shared<QHash<qint64, bool>>();
    const qint64 stampUser = UserID > 0 ? UserID : 0;
    const QString today = db::isoDate(Clock::today());
    // The columns' places, found with the first row.
    struct Columns {
        bool found = false;
        std::vector<int> lines;
        int userName = -1, password = -1, group = -1, updateUser = -1, updateDate = -1;
    };
    auto columns = std::make_shared<Columns>();
    return [this, namesChange, sharedNames, groupRights, stampUser, today, columns](db::RowChange& row) {
        Columns& c = *columns;
        if (!c.found) {
            for (const char* column : kReaderLineColumns) {
                c.lines.push_back(row.columnIndex(utf8(column)));
            }
            c.userName = row.columnIndex(QStringLiteral("Username"));
            c.password = row.columnIndex(QStringLiteral("Passwort"));
            c.group = row.columnIndex(QStringLiteral("usergruppe"));
            c.updateUser = row.columnIndex(QStringLiteral("UpdateUser"));
            c.updateDate = row.columnIndex(QStringLiteral("UpdateDate"));
            c.found = true;
        }
        for (const int column : c.lines) {
            const QVariant value = row.value(column);
            if (value.isNull()) {
                continue;
            }
            const QString text = value.toString();
            if (const QString line = singleLine(text); line != text) {
                row.setValue(column, line.isEmpty() ? QVariant() : QVariant(line));
            }
        }
        const QString name = row.value(c.userName).toString();
        if (!name.isEmpty()) {
            const bool shared =
                namesChange
                    ? ruleValue(
                          QStringLiteral("SELECT COUNT(*) FROM kind WHERE Id <> :id AND Username IS NOT NULL "
                                         "AND UPPER(Username) = :name"),
                          {{QStringLiteral("id"), row.key()}, {QStringLiteral("name"), name.toUpper()}})
                              .toLongLong() > 0
                    : sharedNames->contains(name.toUpper());
            if (shared) {
                throw db::Error(S(64716));
            }
        }
        const qint64 group = row.value(c.group).toLongLong();
        // A bulk change sets no password: only one stored counts.
        const bool hasPassword = !row.value(c.password).toString().isEmpty();
        if (group > 0 && (name.isEmpty() || !hasPassword)) {
            auto known = groupRights->constFind(group);
            if (known == groupRights->cend()) {
                const db::SqlRows rights = Database1.select(
                    QStringLiteral("SELECT Lesen, Schreiben, Ausleihe, Vorgaben, Useradmin, Aendern "
                                   "FROM benutzergruppen WHERE Id = :id"),
                    QVariantMap{{QStringLiteral("id"), group}});
                bool anyRight = false;
                if (rights.size() == 1) {
                    for (const QVariant& right : rights.rows.first()) {
                        anyRight = anyRight || right.toString() == QStringLiteral("T");
                    }
                }
                known = groupRights->insert(group, anyRight);
            }
            if (*known) {
                throw db::Error(S(64712));
            }
        }
        if (group <= 0) {
            row.setValue(c.group, qint64(4)); // "Leser"
        }
        row.setValue(c.updateUser, stampUser);
        row.setValue(c.updateDate, today);
    };
}

db::BulkResult TdmVudadov::ChangeRows(db::Table& Table, const QList<qint64>& Ids, const QVariantMap& Values,
                                      const db::RowRule& rule) {
    // The rights do not differ from row to row: a refusal is said once and writes nothing.
    const bool rightsFields = &Table == &tblKind && (Values.contains(QStringLiteral("usergruppe")) ||
                                                     Values.contains(QStringLiteral("Passwort")));
    if (!mayChangeRows() || (rightsFields && !UserAdminRecht)) {
        showWarning(S(64713));
        return {0, int(Ids.size()), {}, {}, {}};
    }
    if (&Table != &tblBuch && &Table != &tblKind) {
        // Authors and publishers: their rule asks for the rights alone.
        return Table.changeRows(Ids, Values, rule);
    }
    // The marks of the other copies with a duplicate barcode go in the same transaction as the rows.
    db::Transaction work(Database1);
    QStringList duplicateCodes;
    const db::RowRule tableRule =
        &Table == &tblBuch ? copiesBulkRule(Ids, Values, &duplicateCodes) : readersBulkRule(Values);
    const db::BulkResult result = Table.changeRows(Ids, Values, [&](db::RowChange& row) {
        if (rule) {
            rule(row);
        }
        tableRule(row);
    });
    duplicateCodes.removeDuplicates();
    for (const QString& code : std::as_const(duplicateCodes)) {
        MarkiereDublette(code);
    }
    work.commit();
    if (!duplicateCodes.isEmpty()) {
        // The other copies' marks are in the database now; the view shows them.
        if (deferDuplicateRefresh) {
            duplicatesMarkedMeanwhile = true;
        } else {
            tblBuch.refresh();
        }
    }
    return result;
}

db::BulkResult TdmVudadov::DeleteRows(db::Table& Table, const QList<qint64>& Ids, const db::RowRule& rule) {
    if (!mayDeleteRows()) {
        showWarning(S(64713));
        return {0, int(Ids.size()), {}, {}, {}};
    }
    return Table.deleteRows(Ids, [&](db::RowChange& row) {
        if (&Table == &tblKind && lentCopies(row.key()) > 0) {
            // Kept, as the single delete keeps him: his copies would be lent to nobody.
            throw db::Error(S(64727, row.oldValue(QStringLiteral("Name")).toString() + QStringLiteral(",") +
                                         row.oldValue(QStringLiteral("Vorname")).toString()));
        }
        if (rule) {
            rule(row);
        }
    });
}

} // namespace kolvu
