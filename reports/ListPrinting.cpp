/*
 * Prints the library's lists. Most routines build their SQL from optional conditions and named
 * parameters, reopen qryDrucken through openPrintQuery, load their template from the settings row,
 * clear and set the report variables, and then run the report runner. Labels and loan statistics
 * first fill a temporary table of the connection and print from it. The label helpers build EAN-13
 * codes from running numbers, and PrintBuchCodes records the highest number printed in vorgaben.
 */
#include "reports/ListPrinting.h"

#include "common/StringTable.h"
#include "data/LogWords.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/db/Query.h"
#include "reports/ReportRunner.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace kolvu {

namespace {

// The inner join on kind keeps only copies that have a reader; author and media type are left
// joins, so copies without them stay. The text ends in a space so that a WHERE clause can follow
// directly.
const QString kLentCopies = QStringLiteral(
    "SELECT buch.*, autor.Name AS Autorname, autor.Vorname AS Autorvorname, kind.*, medientyp.* "
    "FROM buch INNER JOIN kind ON buch.Kind_id = kind.Id "
    "LEFT OUTER JOIN autor ON buch.Autor_id = autor.Id "
    "LEFT OUTER JOIN medientyp ON buch.Medientyp = medientyp.ID ");

// Rows are grouped by class, then by reader, then by each reader's copies in inventory order.
const QString kReaderOrder =
    QStringLiteral(" ORDER BY kind.Klasse COLLATE KLASSE, kind.Name COLLATE GERMAN_NOCASE, "
                   "kind.Vorname COLLATE GERMAN_NOCASE, buch.Inventarnummer");

// The variable that tells a list's heading which rows it holds (in the
// printouts' German, whatever language the program speaks).
const QString kSelection = QStringLiteral("Auswahl");

// The scratch tables belong to this connection alone: two computers running
// labels or statistics at once never see each other's rows.
const QString kLabelTable = QStringLiteral("kolvu_buchcodes");
const QString kStatisticsTable = QStringLiteral("kolvu_statistik");

// Readers by class (in the order of the grades) and name, or by name alone.
QString readerListOrder(bool byKlasse) {
    // With byKlasse the result is " ORDER BY Klasse COLLATE KLASSE, Name ..., Vorname ...";
    // without it, the same names with no class.
    const QString names = QStringLiteral("Name COLLATE GERMAN_NOCASE, Vorname COLLATE GERMAN_NOCASE");
    return byKlasse ? QStringLiteral(" ORDER BY Klasse COLLATE KLASSE, ") + names
                    : QStringLiteral(" ORDER BY ") + names;
}

} // namespace

QString FormatLfdNr(int number) {
    QString text = QString::number(number);
    // Pads to five digits, so 42 gives "00042"; a number with six or more digits stays as it is.
    while (text.size() < 5) {
        text.prepend(QLatin1Char('0'));
    }
    return text;
}

QString AddEANPruefziffer(const QString& code) {
    // Anything other than twelve digits comes back unchanged, without a check digit.
    if (code.size() != 12 || !std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); })) {
        return code;
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        // The weights 1 and 3 alternate from the first digit. For "200000100001" the sum is 2·1 +
        // 1·1 (seventh digit) + 1·3 (twelfth) = 6.
        sum += code.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    }
    // With a sum of 6 the check digit is (10 − 6) % 10 = 4; the outer % 10 turns a sum ending in 0
    // into 0 rather than 10.
    return code + QString::number((10 - sum % 10) % 10);
}

QString labelCode(int number) {
    // Seven fixed digits plus five of the number give the twelve that get a check digit, so
    // labelCode(1) is "2000001000014".
    return AddEANPruefziffer(QStringLiteral("2000001") + FormatLfdNr(number));
}

int lastLabelNumber(TdmVudadov& dm) {
    return dm.Database1.selectValue(QStringLiteral("SELECT LastBarcode FROM vorgaben LIMIT 1")).toInt();
}

bool ListPrinting::PrintOffeneAusleihe(QWidget* sender, const QString& dateText, OutputMode mode,
                                       bool markedReaders, bool noSchoolBooks, bool beforeDate,
                                       const QString& klasse) {
    QString sql = kLentCopies;
    QVariantMap params;
    if (beforeDate) {
        QDate date;
        // readDateText has already shown its warning about the unreadable date; nothing is opened
        // or printed.
        if (!readDateText(dateText, &date)) {
            return false;
        }
        // Both branches start the WHERE clause, so every later condition can begin with AND.
        sql += QStringLiteral("WHERE buch.Datum < :datum");
        params.insert(QStringLiteral("datum"), date);
    } else {
        // Overdue: lent before today minus the media type's loan period. A copy
        // whose media type has no row is never overdue, and with no media types
        // at all nothing is.
        sql +=
            QStringLiteral("WHERE medientyp.ID IS NOT NULL AND buch.Datum IS NOT NULL AND "
                           "julianday(buch.Datum) < julianday(:heute) - ifnull(medientyp.ausleihfrist, 0)");
        // With a loan period of 14 days and today the 20th, a copy lent on the 5th is overdue (5 <
        // 20 − 14) and one lent on the 6th is not.
        params.insert(QStringLiteral("heute"), Clock::today());
    }
    if (markedReaders) {
        sql += QStringLiteral(" AND kind.Markiert = 'T'");
    }
    // Blank or whitespace-only class text means all classes; otherwise the trimmed text must match
    // exactly.
    if (!klasse.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND kind.Klasse = :klasse");
        params.insert(QStringLiteral("klasse"), klasse.trimmed());
    }
    if (noSchoolBooks) {
        // The ifnull keeps copies whose flag is NULL, which the plain comparison would drop as
        // unknown.
        sql += QStringLiteral(" AND ifnull(buch.IstSchulbuch, '') <> 'T'");
    }
    sql += kReaderOrder;
    openPrintQuery(sql, params);
    load(templates::kOffeneAusleihe);
    m_runner.clearVariables();
    // The raw date text is passed in both branches; printoutDateText keeps text it cannot read as
    // it was typed.
    m_runner.setVariable(QStringLiteral("seit"), printoutDateText(dateText));
    // The heading says which list this is: lent before a day, or overdue.
    QStringList selection;
    selection << (beforeDate ? utf8("ausgeliehen vor dem ") + printoutDateText(dateText)
                             : utf8("überfällig"));
    if (!klasse.trimmed().isEmpty()) {
        selection << utf8("Klasse ") + klasse.trimmed();
    }
    if (markedReaders) {
        selection << utf8("nur markierte Leser");
    }
    if (noSchoolBooks) {
        selection << utf8("ohne Schulbücher");
    }
    // The parts are joined with commas, for example "überfällig, Klasse 3a, ohne Schulbücher".
    m_runner.setVariable(kSelection, selection.join(QStringLiteral(", ")));
    return output(sender, mode);
}

bool ListPrinting::PrintSchulvudadov(QWidget* sender, OutputMode mode, bool markedOnly,
                                     const QString& seitText, const QDate& lentSince) {
    Q_UNUSED(markedOnly); // the list shows every reader's school books
    QString sql = QStringLiteral("SELECT buch.*, kind.* FROM buch INNER JOIN kind ON buch.Kind_id = kind.Id "
                                 "WHERE buch.IstSchulbuch = 'T'");
    QVariantMap params;
    // With an invalid lentSince every school book that has a reader is listed, and the heading
    // says so.
    if (lentSince.isValid()) {
        sql += QStringLiteral(" AND buch.Datum >= :seit");
        params.insert(QStringLiteral("seit"), lentSince);
    }
    openPrintQuery(sql + kReaderOrder, params);
    load(templates::kSchulvudadov);
    m_runner.clearVariables();
    m_runner.setVariable(QStringLiteral("seit"), printoutDateText(seitText));
    m_runner.setVariable(kSelection, lentSince.isValid()
                                         ? utf8("ausgeliehen seit dem ") + printoutDate(lentSince)
                                         : utf8("alle Ausleihen"));
    return output(sender, mode);
}

bool ListPrinting::PrintInventar(QWidget* sender, const QString& sortCaption, OutputMode mode,
                                 const InventarOptions& options, const QString& seitText) {
    // Both list types (options.resultList) read the same rows.
    QString sql = QStringLiteral(
        "SELECT buch.*, "
        "CASE WHEN autor.Id IS NULL THEN NULL WHEN ifnull(autor.Vorname, '') = '' THEN autor.Name "
        "ELSE autor.Name || ', ' || autor.Vorname END AS Autorname, "
        "CASE WHEN kind.Id IS NULL THEN NULL WHEN ifnull(kind.Vorname, '') = '' THEN kind.Name "
        "ELSE kind.Name || ', ' || kind.Vorname END AS Kindname, kind.Klasse "
        "FROM buch LEFT OUTER JOIN autor ON buch.Autor_id = autor.Id "
        "LEFT OUTER JOIN kind ON buch.Kind_id = kind.Id AND buch.Kind_id > 0");
    // In the rows above, Autorname and Kindname read "Name, Vorname", or only the name when the
    // first name is empty, and are NULL when there is no author or reader. A Kind_id of 0 or below
    // joins no reader.
    QStringList conditions;
    QStringList selection; // what the heading says of them
    const std::tuple<bool, const char*, const char*> filters[] = {
        {options.markedOnly, "buch.flags <> 0", "nur markierte Medien"},
        {options.antolinOnly, "buch.Antolin = 'J'", "nur Antolin-Bücher"},
        {options.duplicatesOnly, "buch.PMark = 'T'", "nur Dubletten"},
        {options.schoolBooksOnly, "buch.IstSchulbuch = 'T'", "nur Schulbücher"},
        {options.notLentOnly, "(buch.Kind_id IS NULL OR buch.Kind_id <= 0)", "nur nicht verliehene Medien"},
        {options.delistedOnly, "buch.ausgelistet = 'T'", "nur ausgelistete Medien"},
    };
    // Each option that is set adds one condition and its heading words; the conditions are joined
    // with AND, so several options narrow the list further.
    for (const auto& [wanted, condition, words] : filters) {
        if (wanted) {
            conditions << QString::fromUtf8(condition);
            selection << utf8(words);
        }
    }
    if (!conditions.isEmpty()) {
        // With no option set, no WHERE is added and every copy is listed.
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    static const std::pair<const char*, const char*> orders[] = {
        {"Inventar-Nr.", "buch.Inventarnummer"},
        {"Barcode", "buch.Barcode"},
        {"Autor", "Autorname COLLATE GERMAN_NOCASE"},
        {"Titel", "buch.Titel COLLATE GERMAN_NOCASE"},
        {"Antolin-Lesehäufigkeit", "buch.Antolingelesen DESC"},
        {"Schulfach", "buch.Schulfach COLLATE GERMAN_NOCASE"},
        {"Rückenlabel", "buch.RLabel COLLATE GERMAN_NOCASE"},
    };
    // A caption that matches no entry adds no ORDER BY, so the rows come in the database's order.
    // The author entry sorts by the computed Autorname alias.
    for (const auto& [caption, order] : orders) {
        if (sortCaption == QString::fromUtf8(caption)) {
            sql += QStringLiteral(" ORDER BY ") + QString::fromUtf8(order);
        }
    }
    openPrintQuery(sql, {});
    // Marked copies print on the check list template, and all other selections on the inventory
    // list.
    load(options.markedOnly ? templates::kPruefListe : templates::kInventarListe);
    m_runner.clearVariables();
    m_runner.setVariable(QStringLiteral("seit"), printoutDateText(seitText));
    m_runner.setVariable(kSelection,
                         selection.isEmpty() ? utf8("alle Medien") : selection.join(QStringLiteral(", ")));
    return output(sender, mode);
}

bool ListPrinting::PrintBibliothekskarten(QWidget* sender, OutputMode mode, bool markedOnly,
                                          bool groupByKlasse) {
    // The same condition narrows both the barcode count and the printout.
    const QString marked = markedOnly ? QStringLiteral(" AND Markiert = 'T'") : QString();
    // The count includes inactive readers, while only active readers are printed.
    const int withoutBarcode =
        m_dm.Database1
            .selectValue(QStringLiteral("SELECT COUNT(*) FROM kind WHERE (Barcode IS NULL OR Barcode = '')") +
                         marked)
            .toInt();
    if (withoutBarcode > 0) {
        // This is only a warning: the cards of readers who have a barcode still print.
        showWarning(S(64771));
    }
    const QString order = readerListOrder(groupByKlasse);
    openPrintQuery(
        QStringLiteral("SELECT * FROM kind WHERE aktiv = 'T' AND Barcode IS NOT NULL AND Barcode <> ''") +
            marked + order,
        {});
    load(templates::kKarten);
    const bool printed = output(sender, mode);
    // The question comes after output, whatever its result. Yes clears the mark of every reader,
    // not only of those printed.
    if (markedOnly && ask(S(64772)) == Yes) {
        m_dm.Database1.exec(QStringLiteral("UPDATE kind SET Markiert = 'F'"));
        // An open reader table is refreshed so that it shows the cleared marks.
        if (m_dm.tblKind.active()) {
            m_dm.tblKind.refresh();
        }
    }
    return printed;
}

bool ListPrinting::PrintSchuelerliste(QWidget* sender, OutputMode mode, bool markedOnly, bool groupByKlasse) {
    const QString marked = markedOnly ? QStringLiteral(" AND Markiert = 'T'") : QString();
    const QString order = readerListOrder(groupByKlasse);
    QString failure;
    // An error while opening reaches the second lambda as its message, and guarded then returns
    // false.
    const bool opened = db::guarded(
        [&] { openPrintQuery(QStringLiteral("SELECT * FROM kind WHERE aktiv = 'T'") + marked + order, {}); },
        [&](const db::Error& error) { failure = error.message(); });
    if (!opened) {
        // Nothing is printed from a query that did not open.
        showError(failure);
        return false;
    }
    const QString path = templatePath(templates::kSchuelerliste);
    // The grouped list uses the stored template path. The ungrouped one loads a variant file name
    // derived from the resolved template file.
    if (groupByKlasse) {
        m_runner.load(path, QLatin1String(templates::kSchuelerliste.defaultName));
    } else {
        m_runner.load(report::TemplateResolver::ungroupedVariant(report::TemplateResolver::fileNameOf(
            path, QLatin1String(templates::kSchuelerliste.defaultName))));
    }
    return output(sender, mode);
}

bool ListPrinting::PrintBuchCodes(QWidget* sender, int first, int count, OutputMode mode, int* nextStart) {
    // A count of 0 or less gives last = first − 1, so no label is made. With first 5 and count 3,
    // labels 5 to 7 are made and last is 7.
    const int last = first + std::max(count, 0) - 1;
    // With first 99990 and count 20, last would be 100009, so the run is refused and the warning
    // names the highest allowed number.
    if (first < 0 || (count > 0 && last > kMaxLabelNumber)) {
        showWarning(S(60758, QString::number(kMaxLabelNumber)));
        return false;
    }
    db::Database& database = m_dm.Database1;
    database.exec(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (Barcode VARCHAR(13))").arg(kLabelTable));
    {
        db::Transaction transaction(database);
        // The rows of an earlier run are deleted and the new ones inserted within one transaction.
        database.exec(QStringLiteral("DELETE FROM %1").arg(kLabelTable));
        db::Statement insert(database,
                             QStringLiteral("INSERT INTO %1 (Barcode) VALUES (?)").arg(kLabelTable));
        for (int number = first; number <= last; ++number) {
            insert.bind(1, labelCode(number));
            insert.exec();
        }
        transaction.commit();
    }
    // The rowids ascend in insertion order, so the labels print in ascending number.
    openPrintQuery(QStringLiteral("SELECT Barcode FROM %1 ORDER BY rowid").arg(kLabelTable), {});
    load(templates::kBuchCodes);
    const bool printed = output(sender, mode);
    // Whatever the mode, the numbers may have left the program: never hand them
    // out again, and never lower what another computer stored meanwhile.
    database.exec(QStringLiteral("UPDATE vorgaben SET LastBarcode = max(ifnull(LastBarcode, 0), ?)"),
                  QVariantList{qint64(last)});
    // With count 0, nextStart becomes first and LastBarcode is raised to at least first − 1.
    if (nextStart) {
        *nextStart = last + 1;
    }
    return printed;
}

bool ListPrinting::PrintAusleihStatistik(QWidget* sender, const QString& gender, const QDate& from,
                                         const QDate& to, const StatisticsProgress& progress,
                                         OutputMode mode) {
    db::Database& database = m_dm.Database1;
    // Each row is one loan: the copy, the reader and the loan's length in days.
    database.exec(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (buch_id INTEGER, Kind_id INTEGER, Dauer REAL)")
            .arg(kStatisticsTable));
    // Rows from an earlier run on this connection are dropped.
    database.exec(QStringLiteral("DELETE FROM %1").arg(kStatisticsTable));

    // The loans of the period and the returns after the first of them, read at
    // once: no statement stays open while the windows work.
    const db::SqlRows loans = database.select(
        QStringLiteral(
            "SELECT ID, Kind_id, Buch_id, Datum FROM protokoll WHERE Aktion = :loan AND Datum >= :von "
            "AND Datum < :nach ORDER BY ID"),
        QVariantMap{{QStringLiteral("loan"), LogWords::ausleihe()},
                    {QStringLiteral("von"), db::isoDate(from)},
                    {QStringLiteral("nach"), db::isoDate(to.addDays(1))}});
    // The loans above run from the start of from up to, but not including, the day after to, so
    // loans made on the day to still count.
    struct Return {
        qint64 id;
        QDateTime datum;
    };
    // Keyed by (Kind_id, Buch_id). Each vector stays in ascending ID because the rows arrive
    // ordered by ID, and the binary search below relies on that.
    QHash<QPair<qint64, qint64>, std::vector<Return>> returns;
    if (!loans.isEmpty()) {
        // Only returns with an ID above the first loan's are read. Loans are ordered by ID, so no
        // earlier return can close any of them.
        const db::SqlRows rows = database.select(
            QStringLiteral(
                "SELECT ID, Kind_id, Buch_id, Datum FROM protokoll WHERE Aktion = :back AND ID > :first "
                "ORDER BY ID"),
            QVariantMap{{QStringLiteral("back"), LogWords::rueckgabe()},
                        {QStringLiteral("first"), loans.value(0, 0).toLongLong()}});
        for (const QVariantList& row : rows.rows) {
            returns[{row[1].toLongLong(), row[2].toLongLong()}].push_back(
                {row[0].toLongLong(), db::dateTimeFromIso(row[3].toString())});
        }
    }
    if (progress.start) {
        progress.start(loans.size());
    }
    if (progress.status) {
        progress.status(QStringLiteral("Berechne Statistik für angegebenen Zeitraum..."));
    }
    const QDateTime now = Clock::now();
    {
        db::Statement insert(database,
                             QStringLiteral("INSERT INTO %1 (buch_id, Kind_id, Dauer) VALUES (?, ?, ?)")
                                 .arg(kStatisticsTable));
        for (const QVariantList& loan : loans.rows) {
            // A cancel stops the filling; the loans inserted so far are still grouped and printed.
            if (progress.cancelled && progress.cancelled()) {
                break;
            }
            const qint64 id = loan[0].toLongLong();
            const qint64 kindId = loan[1].toLongLong();
            const qint64 buchId = loan[2].toLongLong();
            const QDateTime lent = db::dateTimeFromIso(loan[3].toString());
            // The first return of the same copy by the same reader after the loan.
            QDateTime back = now;
            const auto found = returns.constFind({kindId, buchId});
            if (found != returns.constEnd()) {
                // upper_bound finds the first return whose ID is above the loan's, which is the
                // first return after it.
                const auto it = std::upper_bound(found->begin(), found->end(), id,
                                                 [](qint64 value, const Return& r) { return value < r.id; });
                if (it != found->end()) {
                    back = it->datum;
                }
            }
            // Days are counted inclusively. A return 36 hours after the loan gives 1.5 + 1 = 2.5,
            // and a return at the same moment gives 1.0.
            const double days = double(lent.msecsTo(back)) / 86400000.0 + 1.0;
            insert.bind(1, buchId);
            insert.bind(2, kindId);
            // The length is rounded to one decimal, so 3.46 is stored as 3.5.
            insert.bind(3, std::round(days * 10.0) / 10.0);
            insert.exec();
            if (progress.step) {
                progress.step();
            }
        }
    }
    if (progress.status) {
        progress.status(QString());
    }
    // The inner joins drop loans whose copy, reader or media type has no row. The rest are grouped
    // per copy with their count and their mean, shortest and longest length, most-lent copies
    // first.
    QString sql =
        QStringLiteral(
            "SELECT s.buch_id, buch.Inventarnummer, buch.ISBN, buch.Barcode AS EAN, buch.Titel, COUNT(*) AS "
            "Anzahl, "
            "AVG(s.Dauer) AS Dauer, MIN(s.Dauer) AS MinDauer, MAX(s.Dauer) AS MaxDauer "
            "FROM %1 s INNER JOIN buch ON s.buch_id = buch.Id INNER JOIN kind ON s.Kind_id = kind.Id "
            "INNER JOIN medientyp ON buch.Medientyp = medientyp.ID ")
            .arg(kStatisticsTable);
    QVariantMap params;
    // An empty gender takes all readers; otherwise only readers with that exact value of
    // Geschlecht count.
    if (!gender.isEmpty()) {
        sql += QStringLiteral("WHERE kind.Geschlecht = :geschlecht ");
        params.insert(QStringLiteral("geschlecht"), gender);
    }
    sql += QStringLiteral("GROUP BY s.buch_id, buch.Inventarnummer, buch.ISBN, buch.Barcode, buch.Titel "
                          "ORDER BY Anzahl DESC, buch.Titel COLLATE GERMAN_NOCASE");
    openPrintQuery(sql, params);
    load(templates::kStatistik);
    m_runner.clearVariables();
    m_runner.setVariable(QStringLiteral("von"), printoutDate(from));
    m_runner.setVariable(QStringLiteral("bis"), printoutDate(to));
    return output(sender, mode);
}

} // namespace kolvu
