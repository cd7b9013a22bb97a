/*
 * Holds the books form's logic apart from its widgets, working on the data module's tblBuch table
 * and the vorgaben settings row. The reservation calls go through changeCopy, which checks the
 * lending right and a current copy, saves any pending edit, then edits, changes and posts that
 * copy, cancelling the edit if a step throws. The remaining functions are pure, building sort
 * choices, cover codes and file lookups, lookup conditions, button states, flag captions, column
 * titles and the history query from their arguments. The sort choices are built once and shared
 * for the program's lifetime.
 */
#include "catalogue/BooksLogic.h"

#include "circulation/DeskTexts.h"
#include "common/Isbn.h"
#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "exchange/lookup/PictureCache.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/db/Errors.h"

#include <QHash>

namespace kolvu::books {

namespace {

// The library's own labels begin "20"; they name no product, so no cover either.
const char* const kOwnCodePrefix = "20";

// The field is looked up by name on each call, so it always refers to the table's current row.
db::Field& copyField(TdmVudadov& dm, const char* name) {
    return dm.tblBuch.fieldByName(utf8(name));
}

// Runs a change of the current copy and saves it; a failure drops the change.
void changeCopy(TdmVudadov& dm, const std::function<void(db::Table&)>& change) {
    db::Table& books = dm.tblBuch;
    // The right is checked before the table is touched, so a refusal leaves every row and edit
    // state as it was.
    if (!mayLend(dm)) {
        throw db::Error(desk::noLendingRightText());
    }
    if (!books.active() || books.isEmpty()) {
        throw db::Error(S(60899));
    }
    // A pending edit is saved first so that a later cancel drops only this change and not the
    // user's earlier, separate edit.
    postPendingCopy(dm);
    try {
        books.edit();
        change(books);
        books.post();
    } catch (...) {
        if (books.isEditing()) {
            // The cancel is guarded so that an error while cancelling cannot replace the error
            // that is rethrown below.
            db::guarded([&] { books.cancel(); });
        }
        throw;
    }
}

} // namespace

// ---- Sort order --------------------------------------------------------------------

const QList<SortChoice>& sortChoices() {
    // The indexes are the data module's, which keeps their columns with a large catalogue's rows.
    static const QList<SortChoice> choices = [] {
        // Entry i selects index i, so the data module's index list must follow the order of the
        // entries.
        const QStringList indexes = TdmVudadov::CopiesSortIndexes();
        const QStringList entries = {QStringLiteral("Antolin"),        QStringLiteral("EAN (Barcode)"),
                                     QStringLiteral("Inventarnummer"), QStringLiteral("ISBN"),
                                     QStringLiteral("Medientyp"),      utf8("Rückenlabel"),
                                     QStringLiteral("Titel"),          QStringLiteral("Autor")};
        QList<SortChoice> list;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            list.append({entries.at(i), indexes.at(i)});
        }
        return list;
    }();
    return choices;
}

QString sortIndexName(int choice) {
    const QList<SortChoice>& choices = sortChoices();
    // For example, kTitleSort (6) gives the "Titel" entry's index, while -1 or 8 gives an empty
    // name.
    return choice >= 0 && choice < choices.size() ? choices.at(choice).indexName : QString();
}

// ---- Cover picture ---------------------------------------------------------------------

QString coverCode(const QString& barcode, const QString& isbn) {
    // For example, "9783161484100" (13 characters, not starting "20") is used as it is;
    // "2000012345" is an in-house label, so the ISBN is used instead.
    if (barcode.length() >= 10 && !barcode.startsWith(utf8(kOwnCodePrefix))) {
        return barcode;
    }
    return IsbnCharsOnly(isbn);
}

QString coverFile(const QString& folder, const QString& barcode, const QString& isbn) {
    const QString code = coverCode(barcode, isbn);
    if (code.isEmpty()) {
        return {};
    }
    const QString file = PictureCache::findFile(folder, code);
    // A second search happens only when the first one failed and used the barcode, and it uses the
    // ISBN text as stored, hyphens included.
    if (!file.isEmpty() || isbn == code) {
        return file;
    }
    // The whole ISBN text goes to the picture cache here.
    return PictureCache::findFile(folder, isbn);
}

// ---- Online lookup -----------------------------------------------------------------------

namespace {

bool productCodeOfNewCopy(const LookupEntry& entry) {
    const auto productLength = [](const QString& text) { return text.length() == 13 || text.length() == 10; };
    // The in-house prefix is tested on the barcode even when only the ISBN has a product length,
    // so a "20..." barcode blocks the lookup in every case.
    return entry.mode == LookupAutomatic && entry.inserting &&
           (productLength(entry.barcode) || productLength(entry.isbn)) &&
           !entry.barcode.startsWith(utf8(kOwnCodePrefix));
}

} // namespace

bool automaticLookupWanted(const LookupEntry& entry) {
    // Both results share productCodeOfNewCopy, so at most one of them is true for an entry with
    // the service set up.
    return productCodeOfNewCopy(entry) && entry.connected && entry.configured;
}

bool lookupWantedButNotSetUp(const LookupEntry& entry) {
    return productCodeOfNewCopy(entry) && !entry.configured;
}

// ---- Loan and reservation panel ------------------------------------------------------------

LoanPanel loanPanel(bool stored, qint64 kindId, qint64 reserviertId, bool mayLendNow) {
    LoanPanel panel;
    // A default LoanPanel has every button off.
    if (!stored || !mayLendNow) {
        return panel;
    }
    // For example, kindId 5 and reserviertId 0 give giveBack and reserve; kindId 0 and
    // reserviertId 7 give lend and cancelReservation.
    panel.giveBack = kindId > 0;
    panel.lend = kindId <= 0;
    panel.reserve = reserviertId <= 0;
    panel.cancelReservation = reserviertId > 0;
    return panel;
}

bool mayLend(const TdmVudadov& dm) {
    return dm.Ausleihrecht || dm.AendernRecht;
}

void postPendingCopy(TdmVudadov& dm) {
    db::Table& books = dm.tblBuch;
    // Posting only while editing makes the call harmless on a browsing or closed table.
    if (books.active() && books.isEditing()) {
        books.post();
    }
}

void reserve(TdmVudadov& dm, int readerId) {
    changeCopy(dm, [&](db::Table&) {
        const QDate today = Clock::today();
        copyField(dm, "reserviert_von").setAsDate(today);
        // For example, 10 reservation days from 3 March give an end date of 13 March.
        copyField(dm, "reserviert_bis").setAsDate(today.addDays(dm.ReservierungsTage));
        copyField(dm, "reserviertID").setAsInteger(readerId);
        // Setting "F" makes a new reservation count as not yet mailed, even when an earlier
        // reservation's mail had been sent.
        copyField(dm, "ResMailGesendet").setAsString(QStringLiteral("F"));
    });
}

void cancelReservation(TdmVudadov& dm) {
    changeCopy(dm, [&](db::Table&) {
        copyField(dm, "reserviert_von").clear();
        copyField(dm, "reserviert_bis").clear();
        // The reader id is set to 0 rather than cleared, the value loanPanel treats as no
        // reservation.
        copyField(dm, "reserviertID").setAsInteger(0);
    });
}

// ---- Copy mode -------------------------------------------------------------------------------

int copyModeRefusal(qint64 autorId, qint64 verlagId) {
    // The author is checked first, so a copy lacking both gets 64749.
    if (autorId <= 0) {
        return 64749;
    }
    if (verlagId <= 0) {
        return 64750;
    }
    return 0;
}

// ---- Settings texts -------------------------------------------------------------------------

FlagNames flagNames(const QStringList& names) {
    FlagNames result;
    const QString unused = S(64766).toUpper();
    // All 16 lines get a placeholder caption, but only flags 1 to 8 can be named below.
    for (int bit = 0; bit < 16; ++bit) {
        result.captions << QStringLiteral("(Bit%1)").arg(bit);
    }
    for (int n = 1; n <= 8 && n <= names.size(); ++n) {
        const QString& name = names.at(n - 1);
        // Only the first 11 characters are compared, in upper case, with string 64766, so any
        // suffix after that text still hides the flag.
        if (name.isEmpty() || name.left(11).toUpper() == unused) {
            continue;
        }
        result.captions[n - 1] = name;
        // For example, names {"Rot", "", "Blau"} give possible = 0b101 (5), captions "Rot",
        // "(Bit1)", "Blau", then "(Bit3)" to "(Bit15)".
        result.possible = quint16(result.possible | (1u << (n - 1)));
    }
    return result;
}

namespace {

QStringList settingsTexts(TdmVudadov& dm, const QString& prefix, const QString& suffix, int count) {
    QStringList columns;
    for (int n = 1; n <= count; ++n) {
        // For example, prefix "Freitext" and suffix "Bez" give the columns Freitext1Bez to
        // Freitext5Bez.
        columns << prefix + QString::number(n) + suffix;
    }
    const db::SqlRows rows = dm.Database1.select(
        QStringLiteral("SELECT %1 FROM vorgaben LIMIT 1").arg(columns.join(QStringLiteral(", "))));
    QStringList texts;
    for (int n = 0; n < count; ++n) {
        // With no settings row, the result still has count entries, all empty, so callers can
        // index it freely.
        texts << (rows.isEmpty() ? QString() : rows.value(0, n).toString());
    }
    return texts;
}

} // namespace

QStringList readFlagNames(TdmVudadov& dm) {
    return settingsTexts(dm, QStringLiteral("FlagName"), {}, 8);
}

QStringList readFreeTextCaptions(TdmVudadov& dm) {
    return settingsTexts(dm, QStringLiteral("Freitext"), QStringLiteral("Bez"), 5);
}

// ---- Grid column titles ---------------------------------------------------------------------------

QString columnTitle(const QString& fieldName, int language, const QStringList& freeTextCaptions) {
    const bool german = language == 1031;
    if (!german && language != 1033) {
        return {};
    }
    const QString upper = fieldName.toUpper();
    for (int n = 1; n <= 5; ++n) {
        if (upper == QStringLiteral("FREITEXT%1").arg(n)) {
            // value() returns an empty caption when fewer than five captions were read.
            return freeTextCaptions.value(n - 1);
        }
    }
    struct Title {
        const char* field;
        const char* de;
        const char* en;
    };
    static const Title titles[] = {
        {"TYP", "Typ", "Type"},
        {"ANTOLIN", "Antolin", "Antolin"},
        {"ANTOLIN_SEIT", "Antolin_seit", "Antolin_Since"},
        {"ANTOLINGELESEN", "Antolin_Leser", "Antolin_Readers"},
        {"PREIS", "Preis", "Price"},
        {"JAHR", "Jahr", "Year"},
        {"LESEALTER", "Lesealter", "Recommended Age"},
        {"TITEL", "Titel", "Title"},
        {"INVENTARNUMMER", "Inventarnr.", "Inventory No."},
        {"ISBN", "ISBN", "ISBN"},
        {"BARCODE", "Barcode", "Barcode"},
        {"RLABEL", "Rückenlabel", "Spine label"},
        {"DATUM", "Datum", "Date"},
        {"STICHWORT", "Stichwort", "Keyword"},
        {"ISTSCHULBUCH", "Schulbuch", "Schoolbook"},
        {"SCHULFACH", "Schulfach", "Subject"},
    };
    // The fields are searched in table order, and only the upper-cased name is compared.
    for (const Title& title : titles) {
        if (upper == QLatin1String(title.field)) {
            return utf8(german ? title.de : title.en);
        }
    }
    return {};
}

// ---- Loan history -----------------------------------------------------------------------------------

QString historySql(bool withFormer) {
    QString sql = QStringLiteral(
        "SELECT DISTINCT protokoll.Datum, protokoll.Aktion, kind.Name, kind.Vorname, kind.Klasse, kind.plz, "
        "kind.Ort, kind.Strasse FROM protokoll LEFT OUTER JOIN kind ON kind.Id = protokoll.Kind_id "
        "WHERE protokoll.Buch_id = :Id");
    // Only active readers ('T') are kept unless former readers are wanted.
    if (!withFormer) {
        sql += QStringLiteral(" AND kind.aktiv = 'T'");
    }
    return sql + QStringLiteral(" ORDER BY protokoll.Datum, protokoll.Aktion");
}

// ---- Status -------------------------------------------------------------------------------------------

QString recordText(int recNo, int recordCount) {
    return S(64748, QString::number(recNo), QString::number(recordCount));
}

} // namespace kolvu::books
