// Dunning letters for 500 overdue readers of the sample library, one page each,
// from the query through the shipped template to a PDF, beside a floor that
// reads the same rows with plain sqlite3 and draws the letter's texts straight
// onto a QPdfWriter. Goal: within 2x of the floor and under 5 s.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/report/Layout.h"
#include "platform/report/Painter.h"
#include "reports/ReportRunner.h"
#include "reports/WizardPrinting.h"

#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

using kolvu::bench::fail;
using kolvu::bench::StartedLibrary;

// Times dunning letters for 500 readers rendered through ReportRunner and WizardPrinting into a
// PDF, beside a floor that runs a matching SQL query through sqlite3 and paints the letters with
// QPainter onto a QPdfWriter. Both use the DunningLibrary singleton, whose constructor runs once
// on first use, outside any timed loop, to enable fees and back-date the loans of 500 readers.
// Both write to the same temporary PDF path and run three iterations. The static registration adds
// two summary comparisons between them: a ratio of at most 2.0 and an engine limit of 5.0.
constexpr int kReaders = 500;

// The static QTemporaryDir lives until program exit, so every run overwrites one file in one
// directory.
QString letterPdf() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("mahnungen.pdf"));
}

// Printing writes the pages as PDF, as printing to a PDF printer does.
class PdfFrontEnd : public kolvu::ReportFrontEnd {
public:
    // Holds the page count of the most recently printed model and is checked once after the timed
    // loop; it stays 0 unless the runner calls print.
    int pages = 0;
    bool print(const kolvu::report::PageModel& model, const QString&, QString* error) override {
        pages = model.pageCount();
        return kolvu::report::writePdf(model, letterPdf(), error);
    }
};

// The sample library with the open loans of 500 readers moved back two months,
// so that they, and only they, are overdue before the dunning date; fees on.
class DunningLibrary {
public:
    // Function-local static: the constructor's database updates and the reader-count check run
    // once, on the first call.
    static DunningLibrary& instance() {
        static DunningLibrary library;
        return library;
    }
    kolvu::TdmVudadov& dm() { return m_library.dm(); }
    sqlite3* plain() const { return m_library.plain(); }
    const QString& before() const { return m_before; }
    int lentCopies() const { return m_copies; }

private:
    // m_library is a reference to the shared StartedLibrary, so the updates below change the
    // database that every user of StartedLibrary::instance() sees.
    DunningLibrary() : m_library(StartedLibrary::instance()) {
        const QDate today = kolvu::Clock::today();
        kolvu::db::Database& other = m_library.other();
        // Turns fees on at 0.1 per day and 0.5 per week, the same rates the floor applies as 10
        // and 50 cents.
        other.exec(QStringLiteral(
            "UPDATE vorgaben SET Gebuehr = 'T', Geb_Betrag_Tag = 0.1, Geb_Betrag_Woche = 0.5"));
        // The subquery picks the 500 lowest distinct reader ids above zero, and every loan row of
        // those readers is dated 60 days back.
        other.exec(
            QStringLiteral("UPDATE buch SET Datum = :d WHERE Kind_id IN (SELECT DISTINCT Kind_id FROM buch "
                           "WHERE Kind_id > 0 ORDER BY Kind_id LIMIT :n)"),
            QVariantMap{{QStringLiteral("d"), today.addDays(-60).toString(Qt::ISODate)},
                        {QStringLiteral("n"), kReaders}});
        // The cut-off lies 50 days back and is kept in dd.MM.yyyy form for Printmahnungen; the
        // counts below compare against its ISO form.
        m_before = today.addDays(-50).toString(QStringLiteral("dd.MM.yyyy"));
        m_copies =
            other
                .selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Kind_id > 0 AND Datum < :d"),
                             QVariantMap{{QStringLiteral("d"), today.addDays(-50).toString(Qt::ISODate)}})
                .toInt();
        // If any reader outside the chosen 500 already holds a loan older than the cut-off, or
        // fewer than 500 readers exist, this count differs and setup fails.
        const int readers =
            other
                .selectValue(QStringLiteral(
                                 "SELECT COUNT(DISTINCT Kind_id) FROM buch WHERE Kind_id > 0 AND Datum < :d"),
                             QVariantMap{{QStringLiteral("d"), today.addDays(-50).toString(Qt::ISODate)}})
                .toInt();
        if (readers != kReaders) {
            fail(QStringLiteral("the sample library has %1 overdue readers, not %2")
                     .arg(readers)
                     .arg(kReaders));
        }
        dm().VorgabenRecht = true;
    }

    StartedLibrary& m_library;
    QString m_before;
    int m_copies = 0;
};

void BM_DunningLettersToPdf(benchmark::State& state) {
    DunningLibrary& library = DunningLibrary::instance();
    kolvu::ReportRunner runner(library.dm());
    // Templates come from the source tree's template directory; the first resolver argument is
    // empty.
    runner.setResolver(kolvu::report::TemplateResolver({}, {QStringLiteral(KOLVU_TEMPLATE_SOURCE_DIR)}));
    PdfFrontEnd pdf;
    runner.setFrontEnd(&pdf);
    kolvu::WizardPrinting letters(library.dm(), runner);
    for (auto _ : state) {
        if (!letters.Printmahnungen(nullptr, library.before(), kolvu::OutputMode::Print, true,
                                    kolvu::DunningOrder::KlasseName)) {
            state.SkipWithError("no letters printed");
        }
    }
    // Checks only the final iteration's page count: one page per overdue reader.
    if (pdf.pages != kReaders) {
        state.SkipWithError("not one page per reader");
    }
    state.counters["pages"] = pdf.pages;
    // Overdue copies, counted once at setup, give a per-letter row count to read beside the pages.
    state.counters["copies"] = library.lentCopies();
}
BENCHMARK(BM_DunningLettersToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same letters drawn straight onto a QPdfWriter: the rows read with plain
// sqlite3, a new page per reader, each of the letter's texts and lines at its
// fixed place in its font, without template, expressions, grouping or measuring.
void BM_DunningFloorQPdfWriter(benchmark::State& state) {
    DunningLibrary& library = DunningLibrary::instance();
    // Inner join on kind drops loans whose reader row is missing; the left joins keep books
    // without author or media type, and ifnull makes a missing loan period 0. The ordering by
    // class, name, first name and id groups all of a reader's rows together, as the letter loop
    // requires.
    const QByteArray sql =
        "SELECT kind.Id, kind.Vorname, kind.Name, kind.Klasse, kind.Strasse, kind.plz, kind.Ort, "
        "buch.Inventarnummer, buch.Titel, autor.Name, autor.Vorname, buch.Datum, "
        "ifnull(medientyp.ausleihfrist, 0) FROM buch INNER JOIN kind ON buch.Kind_id = kind.Id "
        "LEFT OUTER JOIN autor ON buch.Autor_id = autor.Id "
        "LEFT OUTER JOIN medientyp ON buch.Medientyp = medientyp.ID WHERE buch.Kind_id > 0 AND buch.Datum < "
        "?1 "
        "ORDER BY kind.Klasse, kind.Name, kind.Vorname, kind.Id, buch.Datum, buch.Titel";
    const QDate today = kolvu::Clock::today();
    // buch.Datum is compared as ISO text, so the dd.MM.yyyy cut-off is converted back before
    // binding.
    const QByteArray before =
        QDate::fromString(library.before(), QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate).toUtf8();
    using kolvu::report::FontSpec;
    const QFont regular = kolvu::report::qtFont({});
    const QFont small = kolvu::report::qtFont({QStringLiteral("Liberation Sans"), 7});
    const QFont address = kolvu::report::qtFont({QStringLiteral("Liberation Sans"), 11});
    const QFont head = kolvu::report::qtFont({QStringLiteral("Liberation Sans"), 14, true});
    const QFont subject = kolvu::report::qtFont({QStringLiteral("Liberation Sans"), 12, true});
    const QFont label = kolvu::report::qtFont({QStringLiteral("Liberation Sans"), 8, true});
    const QFont count = kolvu::report::qtFont({QStringLiteral("Liberation Sans"), 9});
    // Only the first string of each pair is drawn.
    const QString labels[][2] = {{QStringLiteral("Inv.-Nr."), {}},   {QStringLiteral("Titel"), {}},
                                 {QStringLiteral("Autor"), {}},      {QStringLiteral("ausgeliehen"), {}},
                                 {QStringLiteral("überfällig"), {}}, {QStringLiteral("Gebühr"), {}}};
    // Each entry is a column's x offset and width in millimetres inside the 175 mm text width;
    // Titel starts at 17 mm and is 72 mm wide.
    const double columns[][2] = {{0, 16}, {17, 72}, {90, 36}, {127, 20}, {148, 13}, {161, 14}};
    for (auto _ : state) {
        // The statement is prepared and finalised inside each iteration, so query setup is timed
        // as it is for the engine.
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(library.plain(), sql.constData(), int(sql.size()), &statement, nullptr) !=
            SQLITE_OK) {
            fail(QString::fromUtf8(sqlite3_errmsg(library.plain())));
        }
        sqlite3_bind_text(statement, 1, before.constData(), int(before.size()), SQLITE_TRANSIENT);
        QPdfWriter writer(letterPdf());
        writer.setResolution(1200);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        // The scale divides 1200 dpi by 25.4 mm per inch and by kUnitsPerMm, giving one painter
        // unit per 1/kUnitsPerMm mm; the lambdas below multiply millimetres by 100.
        painter.scale(1200 / 25.4 / kolvu::report::kUnitsPerMm, 1200 / 25.4 / kolvu::report::kUnitsPerMm);
        auto text = [&painter](const QFont& font, double x, double y, double w, double h,
                               const QString& value, int align = Qt::AlignLeft) {
            painter.setFont(font);
            // Adds a 20 mm left and 15 mm top margin; lines run from 20 mm to 195 mm, matching the
            // 175 mm text width.
            painter.drawText(QRectF((20 + x) * 100, (15 + y) * 100, w * 100, h * 100),
                             align | Qt::AlignTop | Qt::TextWordWrap, value);
        };
        auto line = [&painter](double y) {
            painter.drawLine(QPointF(2000, (15 + y) * 100), QPointF(19500, (15 + y) * 100));
        };
        // For a NULL column sqlite3_column_text returns a null pointer, which becomes an empty
        // string here.
        auto column = [&statement](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
        };
        // Reader ids come from buch.Kind_id > 0, so -1 never matches a real reader and the first
        // row always starts a letter.
        qint64 reader = -1;
        int rows = 0;
        qint64 cents = 0;
        QString vorname;
        // The footer sits just below the last table row; with three rows y is 138.5 and the rule
        // lies at 139.5.
        auto closeLetter = [&] {
            const double y = 122 + rows * 5.5;
            line(y + 1);
            text(count, 0, y + 2, 120, 5, QStringLiteral("%1 Medien").arg(rows));
            text(
                label, 100, y + 2, 75, 5,
                QStringLiteral("Gebühr bis heute: %1 €").arg(QLocale().toString(double(cents) / 100, 'f', 2)),
                Qt::AlignRight);
            text(regular, 0, y + 12, 175, 16,
                 QStringLiteral(
                     "Bitte die Medien in den nächsten Tagen in der Bibliothek abgeben. Ist ein Medium "
                     "verloren gegangen oder beschädigt worden, bitten wir um eine kurze Nachricht, "
                     "damit wir gemeinsam eine Lösung finden."));
            text(regular, 0, y + 32, 175, 5, QStringLiteral("Vielen Dank!"));
            text(regular, 0, y + 42, 175, 5, QStringLiteral("Mit freundlichen Grüßen"));
            text(regular, 0, y + 48, 175, 5, QStringLiteral("Die Schulbibliothek"));
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (sqlite3_column_int64(statement, 0) != reader) {
                // The writer already holds a first page, so only readers after the first close the
                // previous letter and start a new page.
                if (reader >= 0) {
                    closeLetter();
                    writer.newPage();
                }
                reader = sqlite3_column_int64(statement, 0);
                rows = 0;
                cents = 0;
                vorname = column(1);
                text(head, 0, 0, 175, 8, QStringLiteral("Schulbibliothek"));
                line(10);
                text(small, 0, 32, 85, 5, QStringLiteral("Schulbibliothek"));
                text(address, 0, 38, 85, 25,
                     vorname + QLatin1Char(' ') + column(2) + QStringLiteral("\nKlasse ") + column(3) +
                         QLatin1Char('\n') + column(4) + QLatin1Char('\n') + column(5) + QLatin1Char(' ') +
                         column(6));
                text(regular, 115, 70, 60, 5, today.toString(QStringLiteral("dd.MM.yyyy")), Qt::AlignRight);
                text(subject, 0, 80, 175, 7, QStringLiteral("Mahnung: überfällige Medien"));
                text(regular, 0, 90, 175, 5, QStringLiteral("Hallo ") + vorname + QLatin1Char(','));
                text(regular, 0, 97, 175, 12,
                     QStringLiteral("die folgenden Medien wurden vor dem ") + library.before() +
                         QStringLiteral(
                             " ausgeliehen und sind bis heute nicht in die Bibliothek zurückgekommen. "
                             "Andere Leserinnen und Leser warten schon darauf."));
                for (int c = 0; c < 6; ++c) {
                    text(label, columns[c][0], 115, columns[c][1], 5, labels[c][0]);
                }
                line(120.5);
            }
            // Post-increment places the first row at 122 mm, each later one 5.5 mm lower, and
            // leaves rows as the count closeLetter prints.
            const double y = 122 + rows++ * 5.5;
            const QDate lent = QDate::fromString(column(11), Qt::ISODate);
            // Overdue days are days since lending minus the media type's loan period; lent 60 days
            // ago with a 14-day period gives 46.
            const qint64 overdue = lent.daysTo(today) - sqlite3_column_int64(statement, 12);
            text(regular, columns[0][0], y, columns[0][1], 5, column(7));
            text(regular, columns[1][0], y, columns[1][1], 5, column(8));
            text(regular, columns[2][0], y, columns[2][1], 5, column(9) + QStringLiteral(", ") + column(10));
            text(regular, columns[3][0], y, columns[3][1], 5, lent.toString(QStringLiteral("dd.MM.yyyy")));
            text(regular, columns[4][0], y, columns[4][1], 5, QStringLiteral("%1 Tage").arg(overdue),
                 Qt::AlignRight);
            // 46 overdue days give 46 % 7 = 4 days at 10 cents plus 46 / 7 = 6 weeks at 50 cents,
            // 340 cents, drawn as 3,40 € in a German locale; zero or negative days cost nothing.
            const qint64 fee = overdue > 0 ? (overdue % 7) * 10 + (overdue / 7) * 50 : 0;
            cents += fee;
            text(regular, columns[5][0], y, columns[5][1], 5,
                 QLocale().toString(double(fee) / 100, 'f', 2) + QStringLiteral(" €"), Qt::AlignRight);
        }
        // The loop closes a letter only when the next reader begins, so the last letter's footer
        // is drawn here.
        if (reader >= 0) {
            closeLetter();
        }
        sqlite3_finalize(statement);
    }
}
BENCHMARK(BM_DunningFloorQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs during static initialisation, so both comparisons are registered before main hands control
// to the benchmark runner.
const bool registered = [] {
    kolvu::bench::addComparison({"dunning letters to PDF", "BM_DunningLettersToPdf",
                                 "BM_DunningFloorQPdfWriter", kolvu::bench::Comparison::Goal::RatioAtMost,
                                 2.0, "500 readers, one page each"});
    kolvu::bench::addComparison({"dunning letters to PDF", "BM_DunningLettersToPdf",
                                 "BM_DunningFloorQPdfWriter", kolvu::bench::Comparison::Goal::EngineAtMost,
                                 5.0, ""});
    return true;
}();

} // namespace
