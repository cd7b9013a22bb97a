// The data module's services: refreshing, the scratch query, settings
// accessors, filters, window positions, look-ups and the reservation check.

#include "common/TextRoutines.h"
#include "data/TdmVudadov.h"

#include "common/Isbn.h"
#include "common/Mail.h"
#include "common/StringTable.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/core/Text.h"

#include <QDebug>
#include <QScopeGuard>

namespace kolvu {

namespace {

// Services that swallow their errors still leave a trace for the developer.
void logOnly(const char* service, const QString& message) {
    qWarning("TdmVudadov::%s: %s", service, qPrintable(message));
}

// Returns a sink that logs a failed service under its name instead of raising it; the lambda keeps
// the char pointer, not a copy of the text, so the name must outlive the sink, and every caller
// here passes a string literal.
db::ErrorSink logSink(const char* service) {
    return [service](const db::Error& error) { logOnly(service, error.message()); };
}

// Reads the first column of the first row as an int, and 0 when no row came back; callers treat 0
// as "not found".
int firstId(const db::SqlRows& rows) {
    return rows.isEmpty() ? 0 : rows.value(0, 0).toInt();
}

} // namespace

// ---- Refresh and the scratch query ------------------------------------------

void TdmVudadov::RefreshDatabase(db::DataSet& DataSet) {
    // The bookmark is taken before anything is posted or closed, so the caller's data set can
    // return to its row after the reconnection; an inactive data set gets an empty bookmark.
    const bool wasActive = DataSet.active();
    const db::Bookmark mark = wasActive ? DataSet.bookmark() : db::Bookmark{};
    // tblVorgaben, tblStatistik, tblAntolin and tblGruppen have their edits posted below but are
    // not in this list, so they are not reopened here.
    db::DataSet* const reopened[] = {&tblBuch, &tblAutor,     &tblVerlag,    &tblStatus,
                                     &tblKind, &tblProtokoll, &qryProtokoll, &tblMedientyp};
    try {
        // Pending edits are posted (or dropped when untouched) before the
        // connection goes, as moving away would; a refused post keeps them open.
        for (db::DataSet* dataSet : {&tblBuch, &tblKind, &tblAutor, &tblVerlag, &tblStatus, &tblMedientyp,
                                     &tblVorgaben, &tblProtokoll, &tblStatistik, &tblAntolin, &tblGruppen}) {
            if (dataSet->isEditing()) {
                dataSet->checkBrowseMode();
            }
        }
        if (DataSet.isEditing()) {
            DataSet.checkBrowseMode();
        }
    } catch (const db::Abort&) {
        return;
    } catch (const db::Error& error) {
        showError(error.message());
        return;
    }

    // Closing and reopening happen only after every pending edit has been settled, because closing
    // the connection would drop any edit still open.
    try {
        Database1.close();
        OpenDatabase();
        for (db::DataSet* dataSet : reopened) {
            dataSet->open();
        }
        // Reopened only when it was active and the list above did not already open it, for example
        // a data set that is not one of the eight.
        if (wasActive && !DataSet.active()) {
            DataSet.open();
        }
    } catch (const std::exception&) {
        showError(S(64726));
        return;
    }
    // A row that another computer deleted meanwhile leaves the data set on its first row.
    if (mark.valid) {
        DataSet.gotoBookmark(mark);
    }
}

// Query1 is closed first because its statement and its parameters are replaced while no result is
// held.
void TdmVudadov::setUpQuery1(const QString& SQL, const QVariantMap& params) {
    Query1.close();
    Query1.setSql(SQL);
    // Every parameter gets its value from this call, so nothing of an earlier statement is left bound.
    for (db::Param& param : Query1.params()) {
        param.clear();
    }
    for (auto it = params.begin(); it != params.end(); ++it) {
        QString name = it.key();
        // Names work with or without the colon: both ":id" and "id" bind the parameter id.
        if (name.startsWith(QLatin1Char(':'))) {
            name.remove(0, 1);
        }
        Query1.paramByName(name).setValue(it.value());
    }
}

// withRows chooses open(), which leaves the result rows in Query1 for the caller to read, or
// execSQL() for a statement without rows; true means it ran.
bool TdmVudadov::runOnQuery1(const QString& SQL, const QVariantMap& params, bool withRows, QString* error) {
    try {
        setUpQuery1(SQL, params);
        if (withRows) {
            Query1.open();
        } else {
            Query1.execSQL();
        }
        return true;
    } catch (const std::exception& e) {
        // Closed under a guard so that an error while closing cannot replace the error being
        // reported.
        db::guarded([this] { Query1.close(); });
        if (error) {
            // A db::Error gives its own message, and any other exception gives its what() text;
            // error may be null, in which case the caller only gets false.
            const auto* dbError = dynamic_cast<const db::Error*>(&e);
            *error = dbError ? dbError->message() : QString::fromUtf8(e.what());
        }
        return false;
    }
}

bool TdmVudadov::SQLSelectChecked(const QString& SQL, const QVariantMap& params, QString* error) {
    return runOnQuery1(SQL, params, true, error);
}

bool TdmVudadov::SQLausfuehrenChecked(const QString& SQL, const QVariantMap& params, QString* error) {
    return runOnQuery1(SQL, params, false, error);
}

// A failure only reaches the debug log, and the caller gets no result; callers that must know use
// SQLSelectChecked.
void TdmVudadov::SQLSelect(const QString& SQL, const QVariantMap& params) {
    QString error;
    if (!SQLSelectChecked(SQL, params, &error)) {
        logOnly("SQLSelect", error);
    }
}

void TdmVudadov::SQLausfuehren(const QString& SQL, const QVariantMap& params) {
    QString error;
    if (!SQLausfuehrenChecked(SQL, params, &error)) {
        logOnly("SQLausfuehren", error);
    }
}

// ---- Settings accessors ----------------------------------------------------------
// They read and write the settings row through tblVorgaben, opening it only
// when it is closed and closing only what they opened, so that a caller's
// open settings row and its pending edit stay as they are.

int TdmVudadov::GetSprache() {
    // Read straight from the database, so it sees only what has been posted, never an open edit in
    // tblVorgaben; a value below 1, such as 0 from an empty column, gives 1031.
    const int value = Database1.selectValue(QStringLiteral("SELECT Sprache FROM vorgaben LIMIT 1")).toInt();
    return value < 1 ? 1031 : value;
}

void TdmVudadov::withSettingsRow(const std::function<void()>& work) {
    const bool wasOpen = tblVorgaben.active();
    if (!wasOpen) {
        tblVorgaben.open();
    }
    // The guard runs when work returns and also when it throws, so a table that was opened here is
    // closed in both cases; its own close errors are swallowed so they cannot hide the exception
    // from work.
    const auto closeAgain = qScopeGuard([&] {
        if (!wasOpen) {
            db::guarded([this] { tblVorgaben.close(); });
        }
    });
    work();
}

void TdmVudadov::SetSprache(int Value) {
    withSettingsRow([&] {
        tblVorgaben.edit();
        // The same floor as GetSprache: 0 or a negative value is stored as 1031.
        tblVorgaben.fieldByName(QStringLiteral("Sprache")).setAsInteger(Value < 1 ? 1031 : Value);
        tblVorgaben.post();
    });
}

void TdmVudadov::storeYesNo(const QString& column, bool value) {
    withSettingsRow([&] {
        // Yes/no settings are stored as the text "T" or "F".
        const QString text = value ? QStringLiteral("T") : QStringLiteral("F");
        db::Field& field = tblVorgaben.fieldByName(column);
        // An unchanged row is not written: every start would otherwise post the shared row.
        if (tblVorgaben.state() == db::DataSetState::Browse && !tblVorgaben.isEmpty() &&
            field.asString() == text) {
            return;
        }
        tblVorgaben.edit();
        field.setAsString(text);
        tblVorgaben.post();
    });
}

bool TdmVudadov::readYesNo(const QString& column) {
    QString text;
    // An open tblVorgaben is read from its current record, which includes a caller's unposted
    // edit; otherwise the column is read from the database, quoted as an identifier because its
    // name is built into the SQL text.
    if (tblVorgaben.active()) {
        text = tblVorgaben.fieldByName(column).asString();
    } else {
        text = Database1
                   .selectValue(QStringLiteral("SELECT %1 FROM vorgaben LIMIT 1")
                                    .arg(db::Database::quoteIdentifier(column)))
                   .toString();
    }
    return beginsWithYes(text);
}

void TdmVudadov::SetSpeichernfragen(bool Value) {
    storeYesNo(QStringLiteral("SpeichernFragen"), Value);
    // The member is updated only after storeYesNo has returned without throwing, while the getters
    // below read the settings row, not this member.
    m_SpeichernFragen = Value;
}

void TdmVudadov::SetInvNrAuto(bool Value) {
    storeYesNo(QStringLiteral("InvNrAuto"), Value);
    m_InvNrAuto = Value;
}

bool TdmVudadov::GetSpeichernfragen() {
    return readYesNo(QStringLiteral("SpeichernFragen"));
}

bool TdmVudadov::GetInvNrAuto() {
    return readYesNo(QStringLiteral("InvNrAuto"));
}

// ---- Filters ---------------------------------------------------------------

void TdmVudadov::switchFiltering(db::Table& Table, bool on) {
    if (on) {
        if (Table.filtered()) {
            Table.refilter();
        } else {
            Table.setFiltered(true);
        }
    } else if (Table.filtered()) {
        Table.setFiltered(false);
    }
}

// A filter is either an expression, which empties the search text, or a search text with no
// expression.
void TdmVudadov::SetzeFilter(db::Table& Table, const QString& Text, bool IsExpression) {
    if (IsExpression) {
        Table.setFilter(Text);
        SuchText.clear();
    } else {
        // For the readers too: the record filter keeps the inactive readers out.
        SuchText = Text;
        Table.setFilter(QString());
    }
    // Switched off and on again, so the new condition applies even when filtering was already on.
    Table.setFiltered(false);
    Table.setFiltered(true);
}

void TdmVudadov::LoescheFilter(db::Table& Table) {
    SuchText.clear();
    // The readers always keep the active-readers expression and stay filtered, so clearing the
    // search never shows inactive readers.
    if (&Table == &tblKind) {
        Table.setFilter(AktivFilter());
        switchFiltering(Table, true);
        return;
    }
    // An extended search of the copies ends with the search text: its condition
    // would come back with the next flag that switches filtering on. The rows
    // are filtered once: without the condition, by the flags alone or not at all.
    if (&Table == &tblBuch && !Table.filter().isEmpty()) {
        if (!anyFilterFlag()) {
            switchFiltering(Table, false);
            Table.setFilter(QString());
            return;
        }
        const bool filtering = Table.filtered();
        Table.setFilter(QString()); // filters anew while filtering is on
        if (filtering) {
            return;
        }
    }
    // The flags that are still set filter anew without the search text.
    switchFiltering(Table, anyFilterFlag());
}

// Each flag setter sets its flag and then switches filtering on, which refilters when it is
// already on, so the new flag is applied.
void TdmVudadov::SetzeMarkiertFilter(db::Table& Table) {
    FilterMarkiert = true;
    switchFiltering(Table, true);
}

void TdmVudadov::SetzeSpezialFilter(db::Table& Table) {
    FilterSpezial = true;
    switchFiltering(Table, true);
}

void TdmVudadov::SetzeNurAusgelieheneFilter(db::Table& Table) {
    FilterAusgeliehen = true;
    switchFiltering(Table, true);
}

bool TdmVudadov::keepsFiltering(const db::Table& Table) const {
    // The readers always stay filtered: switching their filtering off would show
    // the inactive readers. An extended search's condition stays in force too.
    return !SuchText.isEmpty() || anyFilterFlag() || &Table == &tblKind || !Table.filter().isEmpty();
}

// Each flag is cleared first, so keepsFiltering judges only the conditions that remain, and
// filtering goes off only when nothing is left; the readers always stay filtered.
void TdmVudadov::LoescheMarkiertFilter(db::Table& Table) {
    FilterMarkiert = false;
    switchFiltering(Table, keepsFiltering(Table));
}

void TdmVudadov::LoescheSpezialFilter(db::Table& Table) {
    FilterSpezial = false;
    switchFiltering(Table, keepsFiltering(Table));
}

void TdmVudadov::LoescheNurAusgelieheneFilter(db::Table& Table) {
    FilterAusgeliehen = false;
    switchFiltering(Table, keepsFiltering(Table));
}

// ---- Window positions ---------------------------------------------------------

int TdmVudadov::ScaledToStored(int size, int scaleFactor) {
    // Sizes are stored as they would be at a factor of 100, truncated: a width of 1001 at 150 is
    // stored as 667, and StoredToScaled turns that back into 1000, so a round trip can lose a
    // pixel.
    return static_cast<int>(static_cast<double>(size) * 100.0 / static_cast<double>(scaleFactor));
}

int TdmVudadov::StoredToScaled(int size, int scaleFactor) {
    return static_cast<int>(static_cast<double>(size) * static_cast<double>(scaleFactor) / 100.0);
}

// A factor of 0 or less is reset to 100 in the member itself, so later calls see the corrected
// value too; this also prevents a division by zero in ScaledToStored.
int TdmVudadov::effectiveScalefactor() {
    if (Scalefactor <= 0) {
        Scalefactor = 100;
    }
    return Scalefactor;
}

// Looks up the window's row by name, then updates it or inserts a new one; only the width and
// height are scaled, while the position is stored as given, and any error only reaches the log.
void TdmVudadov::SaveWindow(const QString& WindowName, int XPos, int YPos, int Width, int Height) {
    db::guarded(
        [&] {
            qryFensterSelect.close();
            qryFensterSelect.paramByName(QStringLiteral("wname")).setAsString(WindowName);
            qryFensterSelect.open();
            const bool exists = !qryFensterSelect.isEmpty();
            // Closed before writing, so the select holds no result while the UPDATE or INSERT
            // runs.
            qryFensterSelect.close();
            const int factor = effectiveScalefactor();
            const QVariantMap values{
                {QStringLiteral("n"), WindowName},
                {QStringLiteral("x"), XPos},
                {QStringLiteral("y"), YPos},
                {QStringLiteral("w"), ScaledToStored(Width, factor)},
                {QStringLiteral("h"), ScaledToStored(Height, factor)},
            };
            if (exists) {
                Database1.exec(
                    QStringLiteral("UPDATE Fenster SET XPos = :x, YPos = :y, Width = :w, Height = :h "
                                   "WHERE WindowName = :n"),
                    values);
            } else {
                Database1.exec(QStringLiteral("INSERT INTO Fenster (WindowName, XPos, YPos, Width, Height) "
                                              "VALUES (:n, :x, :y, :w, :h)"),
                               values);
            }
        },
        logSink("SaveWindow"));
}

// Returns nothing when no row exists for the name or when any step fails, because the error goes
// to the log and stored stays empty.
std::optional<StoredWindow> TdmVudadov::LoadWindow(const QString& WindowName) {
    std::optional<StoredWindow> stored;
    db::guarded(
        [&] {
            qryFensterSelect.close();
            qryFensterSelect.paramByName(QStringLiteral("wname")).setAsString(WindowName);
            qryFensterSelect.open();
            // The guard closes the query on every way out, including the early return for a
            // missing row and a failed field read.
            const auto closeAgain = qScopeGuard([this] { qryFensterSelect.close(); });
            if (qryFensterSelect.isEmpty()) {
                return;
            }
            // A factor of 0 would make the window vanish: it counts as 100, as when saving.
            const int factor = effectiveScalefactor();
            auto value = [this](const char* column) {
                return qryFensterSelect.fieldByName(utf8(column)).asInteger();
            };
            const QRect rect(value("XPos"), value("YPos"), StoredToScaled(value("Width"), factor),
                             StoredToScaled(value("Height"), factor));
            stored = StoredWindow{rect, factor, 100};
        },
        logSink("LoadWindow"));
    return stored;
}

// ---- Look-ups ----------------------------------------------------------------------

int TdmVudadov::columnWidth(const QString& table, const QString& column) const {
    for (const db::ColumnInfo& info : Database1.columns(table)) {
        if (info.name.compare(column, Qt::CaseInsensitive) == 0) {
            return db::isTextType(info.type.type) ? info.type.size : 0;
        }
    }
    return 0;
}

QString TdmVudadov::fitted(const QString& table, const QString& column, const QString& text) const {
    const int width = columnWidth(table, column);
    // For example, with a width of 20 a 25-character text keeps its first 20 characters; with a
    // width of 0 the text is returned unchanged.
    return width > 0 ? text.left(width) : text;
}

// An exception from the insert passes to the caller; only after the insert has run is the same
// find statement used again to get the new id.
int TdmVudadov::createAndFind(const QString& insertSql, const QVariantMap& insertParams,
                              const QString& findSql, const QVariantMap& findParams, db::Table& shownIn) {
    Database1.exec(insertSql, insertParams);
    // Looked up once more, never again: a refused insert gives 0.
    const int id = firstId(Database1.select(findSql, findParams));
    // The open table shows the new row (its look-up fields too).
    if (shownIn.active() && shownIn.state() == db::DataSetState::Browse) {
        shownIn.refresh();
    }
    return id;
}

int TdmVudadov::FindOrCreateMedientyp(const QString& TypS) {
    // An empty type name gives id 1 without asking the database.
    if (TypS.isEmpty()) {
        return 1;
    }
    // Compared as it would be stored: cut to the column's width.
    const QString wanted = fitted(QStringLiteral("Medientyp"), QStringLiteral("TypS"), TypS);
    const QString find = QStringLiteral("SELECT ID FROM medientyp WHERE UPPER(TypS) = UPPER(:t) ORDER BY ID");
    const QVariantMap params{{QStringLiteral("t"), wanted}};
    // Several matching types are not a reason for one more: the lowest id serves.
    if (const int id = firstId(Database1.select(find, params)); id > 0) {
        return id;
    }
    // Creating a type is refused with an error, not with an id of 0, so callers cannot mistake the
    // refusal for a missing type.
    if (!mayCreateRows()) {
        throw db::Error(S(64713));
    }
    return createAndFind(QStringLiteral("INSERT INTO medientyp (TypS) VALUES (:t)"),
                         QVariantMap{{QStringLiteral("t"), wanted.toUpper()}}, find, params, tblMedientyp);
}

QString TdmVudadov::GetMedientyp(int MedientypId) {
    QString typS;
    db::guarded(
        [&] {
            typS = Database1
                       .selectValue(QStringLiteral("SELECT TypS FROM medientyp WHERE ID = :id"),
                                    QVariantMap{{QStringLiteral("id"), MedientypId}})
                       .toString();
        },
        logSink("GetMedientyp"));
    return typS;
}

// Only the exact text "T" counts as yes; a missing row or NULL gives false, and database errors
// pass to the caller.
bool TdmVudadov::GetMedienZaehlen(int MedientypId) {
    const QVariant value =
        Database1.selectValue(QStringLiteral("SELECT Zaehlen FROM medientyp WHERE ID = :id"),
                              QVariantMap{{QStringLiteral("id"), MedientypId}});
    return value.toString() == QLatin1String("T");
}

int TdmVudadov::GetMedienFrist(int MedientypId) {
    const QVariant value =
        Database1.selectValue(QStringLiteral("SELECT ausleihfrist FROM medientyp WHERE ID = :id"),
                              QVariantMap{{QStringLiteral("id"), MedientypId}});
    // NULL gives 0; any other value is truncated, so 14.7 becomes 14.
    return value.isNull() ? 0 : static_cast<int>(value.toDouble());
}

int TdmVudadov::GetAutorByName(const QString& Name, const QString& Vorname) {
    int result = 0;
    db::guarded(
        [&] {
            const QString name = fitted(QStringLiteral("Autor"), QStringLiteral("Name"), Name);
            const QString vorname = fitted(QStringLiteral("Autor"), QStringLiteral("Vorname"), Vorname);
            // Checked after cutting to the column width; an empty name gives 0 and creates
            // nothing.
            if (name.isEmpty()) {
                return; // an author needs a name
            }
            QVariantMap params{{QStringLiteral("n"), name}};
            QString find;
            // An empty first name matches both NULL and the empty string, so an author stored
            // either way is found.
            if (vorname.isEmpty()) {
                find = QStringLiteral(
                    "SELECT Id FROM autor WHERE Name = :n AND (Vorname IS NULL OR Vorname = '') "
                    "ORDER BY Id LIMIT 1");
            } else {
                find = QStringLiteral(
                    "SELECT Id FROM autor WHERE Name = :n AND Vorname = :v ORDER BY Id LIMIT 1");
                params.insert(QStringLiteral("v"), vorname);
            }
            result = firstId(Database1.select(find, params));
            // When creating rows is not allowed, the result stays 0; any error goes to the log and
            // leaves 0 or the id already found.
            if (result == 0 && mayCreateRows()) {
                result = createAndFind(QStringLiteral("INSERT INTO autor (Name, Vorname) VALUES (:n, :v)"),
                                       {{QStringLiteral("n"), name}, {QStringLiteral("v"), vorname}}, find,
                                       params, tblAutor);
            }
        },
        logSink("GetAutorByName"));
    return result;
}

int TdmVudadov::GetVerlagByName(const QString& Name) {
    int result = 0;
    db::guarded(
        [&] {
            const QString name = fitted(QStringLiteral("verlag"), QStringLiteral("Name"), Name);
            if (name.isEmpty()) {
                return; // "%%" would hand out the first publisher of all
            }
            // The publisher of exactly this name first; then one whose name contains the text.
            const QString exact = QStringLiteral("SELECT Id FROM verlag WHERE Name = :n ORDER BY Id LIMIT 1");
            const QVariantMap params{{QStringLiteral("n"), name}};
            result = firstId(Database1.select(exact, params));
            if (result == 0) {
                // The partial match returns the lowest id among all publishers whose names contain
                // the text, so "Verlag" may return an unrelated publisher.
                result = firstId(Database1.select(
                    QStringLiteral(
                        "SELECT Id FROM verlag WHERE Name LIKE :p ESCAPE '\\' ORDER BY Id LIMIT 1"),
                    QVariantMap{{QStringLiteral("p"), likeContainsPattern(name)}}));
            }
            if (result == 0 && mayCreateRows()) {
                // The created publisher is looked up again by its exact name, not by the partial
                // pattern, so the new row and not an older partial match is returned.
                result = createAndFind(QStringLiteral("INSERT INTO verlag (Name) VALUES (:n)"), params, exact,
                                       params, tblVerlag);
            }
        },
        logSink("GetVerlagByName"));
    return result;
}

void TdmVudadov::MarkiereDublette(const QString& Code) {
    // A code from which IsbnCharsOnly keeps nothing marks no rows at all.
    const QString isbn = IsbnCharsOnly(Code);
    if (isbn.isEmpty()) {
        return;
    }
    // The NOCASE comparison lets the barcode index serve (a bulk import marks many codes).
    Database1.exec(
        QStringLiteral("UPDATE buch SET PMark = 'T' WHERE (Barcode = :c COLLATE NOCASE AND Barcode = :c) "
                       "OR ISBN = :c OR ISBN = :i"),
        QVariantMap{{QStringLiteral("c"), Code}, {QStringLiteral("i"), isbn}});
}

// ---- Reservations ----------------------------------------------------------------

void TdmVudadov::clearReservation() {
    // Works on the current row of tblBuch, so the caller must already have moved to the copy in
    // question.
    tblBuch.edit();
    tblBuch.fieldByName(QStringLiteral("reserviert_bis")).clear();
    tblBuch.fieldByName(QStringLiteral("reserviert_von")).clear();
    tblBuch.fieldByName(QStringLiteral("reserviertID")).setAsInteger(0);
    tblBuch.post();
}

bool TdmVudadov::IstBuchReserviert(int BuchId, int KindId, bool Rueckgabe) {
    // Never work on whatever copy happens to be current.
    if (!tblBuch.locate(QStringLiteral("Id"), BuchId)) {
        throw db::Error(QStringLiteral("Das Exemplar mit der Nummer %1 wurde nicht gefunden.").arg(BuchId));
    }
    // A value of 0 or less means no reservation, and the row is left untouched.
    const int reserviertId = tblBuch.fieldByName(QStringLiteral("reserviertID")).asInteger();
    if (reserviertId <= 0) {
        return false;
    }
    const QDate today = Clock::today();
    const QDate bis = tblBuch.fieldByName(QStringLiteral("reserviert_bis")).asDate();
    // An invalid end date, an end date already past, or the asking reader being the one who
    // reserved ends the reservation; a reservation ending today is still kept.
    if (!bis.isValid() || today > bis || (KindId > 0 && KindId == reserviertId)) {
        clearReservation();
        return false;
    }

    const db::SqlRows reader =
        Database1.select(QStringLiteral("SELECT Name, Vorname, email, Anrede FROM kind WHERE Id = :id"),
                         QVariantMap{{QStringLiteral("id"), reserviertId}});
    if (reader.isEmpty()) {
        // The reserving reader is gone: the copy would stay blocked for good.
        clearReservation();
        return false;
    }
    const QString name = reader.value(0, QStringLiteral("Name")).toString();
    const QString vorname = reader.value(0, QStringLiteral("Vorname")).toString();
    const QString email = reader.value(0, QStringLiteral("email")).toString();
    const QString anrede = reader.value(0, QStringLiteral("Anrede")).toString();
    const QString who = name + QLatin1Char(',') + vorname;

    // At lending the reservation blocks the copy: a warning is shown, true is returned and the row
    // is not changed.
    if (!Rueckgabe) {
        showWarning(fillPercentS(S(64710), {who}));
        return true;
    }

    showInfo(fillPercentS(S(64711), {who}));
    // At return the reservation runs ReservierungsTage days from today, for example today plus 7
    // days when the setting is 7, and the reader is told by mail when mail is enabled and an
    // address is known.
    const QDate newBis = today.addDays(ReservierungsTage);
    tblBuch.edit();
    tblBuch.fieldByName(QStringLiteral("reserviert_bis")).setAsDate(newBis);
    tblBuch.post();

    bool showDialog = false;
    bool confirm = false;
    // A reader without an address gets no mail (the mail program would only report an error).
    if (mailModeFlags(Mailversand, &showDialog, &confirm) && !email.isEmpty()) {
        const QString mailText =
            Database1.selectValue(QStringLiteral("SELECT ReservierungsMailText FROM vorgaben LIMIT 1"))
                .toString();
        sys::MailMessage mail;
        mail.subject = utf8("Reserviertes Buch jetzt verfügbar");
        // The body is the salutation, then ",\n\r", then the stored mail text with its
        // placeholders filled with the title and the new end date.
        mail.body = anrede + QStringLiteral(",\n\r") +
                    fillPercentS(mailText, {tblBuch.fieldByName(QStringLiteral("Titel")).asString(),
                                            Formats::formatDate(newBis)});
        mail.recipientName = vorname + QLatin1Char(' ') + name;
        mail.recipientAddress = email;
        SendMapiMail(mail, showDialog, confirm);
    }
    return true;
}

void TdmVudadov::BarcodesPruefen() {
    // The ids first: a posted row may leave the filtered view and move the cursor.
    QList<int> ids;
    for (tblKind.first(); !tblKind.eof(); tblKind.next()) {
        const QString code = tblKind.fieldByName(QStringLiteral("Barcode")).asString().trimmed();
        // Only codes that are exactly 12 characters long after trimming are collected, and each
        // gets its 13th digit below.
        if (code.length() == 12) {
            ids << tblKind.fieldByName(QStringLiteral("Id")).asInteger();
        }
    }
    for (int id : ids) {
        // A reader who can no longer be found, for example because the row was deleted or left the
        // filtered view, is skipped.
        if (!tblKind.locate(QStringLiteral("Id"), id)) {
            continue;
        }
        const QString code = tblKind.fieldByName(QStringLiteral("Barcode")).asString().trimmed();
        const std::optional<QString> check = Ean13CheckDigit(code);
        // The length is checked again because the row may have changed since the first pass; a
        // code that already has 13 characters is left alone.
        if (code.length() != 12 || !check) {
            continue; // no check digit for a code that is not all digits
        }
        tblKind.edit();
        tblKind.fieldByName(QStringLiteral("Barcode")).setAsString(code + *check);
        tblKind.post();
    }
}

} // namespace kolvu
