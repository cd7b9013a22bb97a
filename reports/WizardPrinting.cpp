/*
 * Builds the SQL for each printout, opens it through openPrintQuery, loads the template and hands
 * the result to output(). Rows come from the shared TdmVudadov queries and database, and printout
 * variables go on the shared ReportRunner, so each routine that sets variables clears them first.
 * The two slip routines check the opened query for rows and, when there are none, close it and
 * show a message instead of printing. namedFlags reads the eight flag captions of the settings
 * row, for the flag choice that PrintErsatz later receives.
 */
#include "reports/WizardPrinting.h"

#include "common/StringTable.h"
#include "data/LogWords.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Placeholders.h"
#include "platform/db/Query.h"
#include "reports/ReportRunner.h"

namespace kolvu {

namespace {

// A copy counts as a school book for the slips when it is marked so or not marked at all.
const QString kSlipCopies = QStringLiteral("(buch.IstSchulbuch = 'T' OR ifnull(buch.IstSchulbuch, '') = '')");

// Id comes last so that two readers with the same name and first name still get separate, adjacent
// blocks of rows.
const QString kByReader =
    QStringLiteral("kind.Name COLLATE GERMAN_NOCASE, kind.Vorname COLLATE GERMAN_NOCASE, kind.Id");

} // namespace

// Builds "SELECT FlagName1,…,FlagName8 FROM vorgaben LIMIT 1", so column i-1 of the first row
// holds the caption of flag i.
std::vector<FlagChoice> namedFlags(TdmVudadov& dm) {
    QStringList columns;
    for (int i = 1; i <= 8; ++i) {
        columns << QStringLiteral("FlagName%1").arg(i);
    }
    const db::SqlRows rows = dm.Database1.select(
        QStringLiteral("SELECT %1 FROM vorgaben LIMIT 1").arg(columns.join(QLatin1Char(','))));
    std::vector<FlagChoice> flags;
    // Without a settings row the loop never runs and the list is empty.
    for (int i = 1; i <= 8 && !rows.isEmpty(); ++i) {
        const QString caption = rows.value(0, i - 1).toString();
        // 11 is the length of "FREIES FELD"; "Freies Feld 2" is left out, while a caption such as
        // "Beschädigt" on flag 3 becomes {3, "Beschädigt"}.
        if (caption.isEmpty() || caption.left(11).toUpper() == QLatin1String("FREIES FELD")) {
            continue;
        }
        flags.push_back({i, caption});
    }
    return flags;
}

bool WizardPrinting::Printmahnungen(QWidget* sender, const QString& dateText, OutputMode mode,
                                    bool alsoSchoolBooks, DunningOrder order) {
    QDate before;
    // When the text cannot be read as a date, no query is opened and nothing is printed.
    if (!readDateText(dateText, &before)) {
        return false;
    }
    // The media type's loan period lets the letter work out the fee as the desk would on return.
    QString sql =
        QStringLiteral("SELECT buch.*, autor.Name AS Autorname, autor.Vorname AS Autorvorname, kind.*, "
                       "medientyp.ausleihfrist "
                       "FROM buch INNER JOIN kind ON buch.Kind_id = kind.Id "
                       "LEFT OUTER JOIN autor ON buch.Autor_id = autor.Id "
                       "LEFT OUTER JOIN medientyp ON buch.Medientyp = medientyp.ID "
                       "WHERE buch.Kind_id > 0 AND buch.Datum < :vor");
    // ifnull keeps unmarked copies here, so only copies marked 'T' are dropped; the slips instead
    // count unmarked copies as school books.
    if (!alsoSchoolBooks) {
        sql += QStringLiteral(" AND ifnull(buch.IstSchulbuch, '') <> 'T'");
    }
    // Both orders end in the reader order, so each reader's copies stay together, sorted by loan
    // date and then title.
    sql += order == DunningOrder::Name ? QStringLiteral(" ORDER BY ") + kByReader
                                       : QStringLiteral(" ORDER BY kind.Klasse COLLATE KLASSE, ") + kByReader;
    sql += QStringLiteral(", buch.Datum, buch.Titel COLLATE GERMAN_NOCASE");
    openPrintQuery(sql, {{QStringLiteral("vor"), before}});

    // The indices used below follow this column order: 0 Gebuehr, 1 daily amount, 2 weekly amount.
    const db::SqlRows fees = m_dm.Database1.select(
        QStringLiteral("SELECT Gebuehr, Geb_Betrag_Tag, Geb_Betrag_Woche FROM vorgaben LIMIT 1"));
    load(templates::kMahnungen);
    // The runner is shared, so variables from an earlier printout would otherwise reach this
    // template.
    m_runner.clearVariables();
    m_runner.setVariable(QStringLiteral("geb_tag"), fees.value(0, 1).toDouble());
    m_runner.setVariable(QStringLiteral("geb_woche"), fees.value(0, 2).toDouble());
    m_runner.setVariable(QStringLiteral("vor"), printoutDate(before));
    // Letters ask for a fee only while the library charges fees.
    m_runner.setVariable(QStringLiteral("gebuehr"), fees.value(0, 0).toString() == QLatin1String("T"));
    return output(sender, mode);
}

bool WizardPrinting::PrintLeihschein(QWidget* sender, int kindId, OutputMode mode) {
    openPrintQuery(QStringLiteral("SELECT DISTINCT buch.*, autor.Name AS Autorname, autor.Vorname AS "
                                  "Autorvorname, kind.* "
                                  "FROM buch INNER JOIN kind ON buch.Kind_id = kind.Id "
                                  "LEFT OUTER JOIN autor ON buch.Autor_id = autor.Id "
                                  "WHERE buch.Kind_id = :kind AND ") +
                       kSlipCopies + QStringLiteral(" ORDER BY buch.Titel COLLATE GERMAN_NOCASE, buch.Id"),
                   {{QStringLiteral("kind"), kindId}});
    if (m_dm.qryDrucken.isEmpty()) {
        // Closed so the shared print query is not left open on an empty result before returning
        // false.
        m_dm.qryDrucken.close();
        const db::SqlRows reader =
            m_dm.Database1.select(QStringLiteral("SELECT Vorname, Name FROM kind WHERE Id = :kind"),
                                  QVariantMap{{QStringLiteral("kind"), kindId}});
        // trimmed drops the joining space when one part is missing, so an empty first name gives
        // just the surname.
        const QString name =
            (reader.value(0, 0).toString() + QLatin1Char(' ') + reader.value(0, 1).toString()).trimmed();
        showInfo(fillPercentS(S(60770), {name}));
        return false;
    }
    load(templates::kLeihschein);
    return output(sender, mode);
}

bool WizardPrinting::PrintLeihschein_Klasse(QWidget* sender, const QString& klasse, OutputMode mode) {
    // Each row counts as one copy through the constant Anzahl. Lesername is "Name,Vorname", with
    // missing parts read as empty, so a reader without a first name gets "Name,".
    openPrintQuery(QStringLiteral("SELECT DISTINCT buch.*, '1' AS Anzahl, autor.Name AS Autorname, "
                                  "autor.Vorname AS Autorvorname, kind.*, "
                                  "ifnull(kind.Name, '') || ',' || ifnull(kind.Vorname, '') AS Lesername "
                                  "FROM buch INNER JOIN kind ON buch.Kind_id = kind.Id "
                                  "LEFT OUTER JOIN autor ON buch.Autor_id = autor.Id "
                                  "WHERE kind.Klasse = :klasse AND ") +
                       kSlipCopies + QStringLiteral(" ORDER BY ") + kByReader +
                       QStringLiteral(", buch.Titel COLLATE GERMAN_NOCASE, buch.Id"),
                   {{QStringLiteral("klasse"), klasse}});
    if (m_dm.qryDrucken.isEmpty()) {
        // A blank sheet would say nothing; a word does.
        m_dm.qryDrucken.close();
        showInfo(fillPercentS(S(60771), {klasse}));
        return false;
    }
    load(templates::kLeihscheinKlasse);
    return output(sender, mode);
}

// The INNER JOIN on the latest return leaves out copies that were never returned. The flag number
// becomes its bit, for example flag 3 becomes 1 << 2 = 4. Because buch.flags must equal that bit,
// a copy with flags 5 (flags 1 and 3) is not included.
bool WizardPrinting::PrintErsatz(QWidget* sender, OutputMode mode, const FlagChoice& flag) {
    // The latest return of each copy; of two on the same day the later written one.
    openPrintQuery(
        QStringLiteral("SELECT buch.*, kind.*, protokoll.Datum AS Protokolldatum "
                       "FROM buch INNER JOIN protokoll ON protokoll.Id = ("
                       "  SELECT r.Id FROM protokoll r WHERE r.Buch_id = buch.Id AND r.Aktion = :rueckgabe "
                       "  ORDER BY r.Datum DESC, r.Id DESC LIMIT 1) "
                       "INNER JOIN kind ON protokoll.Kind_id = kind.Id "
                       "WHERE buch.flags = :flag "
                       "ORDER BY ") +
            kByReader + QStringLiteral(", buch.Titel COLLATE GERMAN_NOCASE"),
        {{QStringLiteral("rueckgabe"), LogWords::rueckgabe()},
         {QStringLiteral("flag"), 1 << (flag.number - 1)}});
    load(templates::kErsatz);
    m_runner.clearVariables();
    // The flag's caption goes to the template as Kennzeichen, after the variables of earlier
    // printouts are cleared.
    m_runner.setVariable(QStringLiteral("Kennzeichen"), flag.caption);
    return output(sender, mode);
}

} // namespace kolvu
