// Every shipped template against the rows of its list on the small library:
// every name it reads exists, it lays out without a warning, its PDF, turned
// back into text with pdftotext, shows the library's names and titles in German
// whatever language the program speaks, and nothing is printed in the outer
// 5 mm of the sheet.

#include "tests/reports/ReportFixture.h"

#include "circulation/Receipt.h"
#include "data/TdmVudadov.h"
#include "platform/core/Formats.h"
#include "platform/report/Layout.h"
#include "platform/report/Painter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

namespace kolvu::test {
namespace {

// Declared ahead so that Printout's run callback can take the fixture by reference.
class ShippedTemplatesTest;

// One shipped template, the call that prints it and the texts its output must contain. The call
// may set up data or expect a dialog before printing.
struct Printout {
    const char* templateName;
    // Receives the fixture for its helpers and data, plus the list printer. It returns the print
    // call's result, or true where the call gives none.
    std::function<bool(ShippedTemplatesTest&, ListPrinting&, OutputMode mode)> run;
    QStringList expectedTexts;
};

class ShippedTemplatesTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        const QDate today = testToday();
        // Anna borrowed and returned Momo in early March, and Ben still holds the Hobbit from 1
        // March. Today Ben borrows Mathematik 3 and returns Konrad; the receipt and statistics
        // printouts read these entries.
        log(QDate(2024, 3, 1), QStringLiteral("Ausleihe"), m_anna, m_momo);
        log(QDate(2024, 3, 4), QStringLiteral("Rückgabe"), m_anna, m_momo);
        log(QDate(2024, 3, 1), QStringLiteral("Ausleihe"), m_ben, m_hobbit);
        log(today, QStringLiteral("Ausleihe"), m_ben, m_mathe);
        log(today, QStringLiteral("Rückgabe"), m_ben, m_regal);
    }

    // The dates are typed as the program's language writes them.
    std::vector<Printout> printouts() {
        // Because the string is formatted under the current language, the date handed to the print
        // calls matches that language. The lambdas capture it by value.
        const QString date = Formats::formatDate(QDate(2024, 3, 8));
        return {
            {"offeneAusleihe.vrx",
             [date](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 // Overdue open loans as of 8 March, with no flags and no class filter.
                 return l.PrintOffeneAusleihe(nullptr, date, mode, false, false, false, {});
             },
             {QStringLiteral("Ausgeliehene Bücher"), QString::fromUtf8("überfällig"),
              QStringLiteral("Äbert, Anna"), QStringLiteral("Momo"), QStringLiteral("Çelik, Cem"),
              QStringLiteral("Lieder für Kinder"), QStringLiteral("Klasse 4b"),
              QStringLiteral("Seite 1 von 1")}},
            {"Schulvudadov.vrx",
             [date](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 return l.PrintSchulvudadov(nullptr, mode, false, date);
             },
             {QStringLiteral("Ausgeliehene Schulbücher"), QStringLiteral("Becker, Ben"),
              QStringLiteral("Mathematik 3"), QStringLiteral("Lehmann, Lutz")}},
            {"Inventarliste.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 // The full inventory as a result list; all seven copies from SetUp are counted.
                 return l.PrintInventar(nullptr, QStringLiteral("Inventar-Nr."), mode, {.resultList = true},
                                        {});
             },
             {QStringLiteral("Inventarliste"), QStringLiteral("alle Medien"),
              QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse"),
              QStringLiteral("Nöstlinger, Christine"), QStringLiteral("Becker, Ben (3a)"),
              QStringLiteral("Anzahl der Medien: 7")}},
            {"PruefListe.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 return l.PrintInventar(nullptr, QStringLiteral("Titel"), mode, {.markedOnly = true}, {});
             },
             {QStringLiteral("Prüfliste"), QStringLiteral("nur markierte Medien"),
              QStringLiteral("Mathematik 3"), QStringLiteral("Konrad oder Das Kind")}},
            {"Schuelerliste.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 // With true the list is grouped by class and runs to three pages for classes 3a,
                 // 4b and L. With false, in the next entry, it is the plain reader list of all
                 // five readers.
                 return l.PrintSchuelerliste(nullptr, mode, false, true);
             },
             {QStringLiteral("Klasse 3a"), QStringLiteral("Äbert"), QStringLiteral("Çelik"),
              QStringLiteral("Klasse L"), QStringLiteral("Seite 3 von 3")}},
            {"Schuelerliste_UG.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 return l.PrintSchuelerliste(nullptr, mode, false, false);
             },
             {QStringLiteral("Leserliste"), QStringLiteral("Dorn"), QStringLiteral("Anzahl der Leser: 5")}},
            {"Bibliothekskarten.vrx",
             [](ShippedTemplatesTest& t, ListPrinting& l, OutputMode mode) {
                 // Dora has no barcode, so the warning is expected before the cards are printed.
                 t.dialogs().expectMessage(MsgType::Warning, QStringLiteral("ohne Barcode"));
                 return l.PrintBibliothekskarten(nullptr, mode, false, true);
             },
             {QStringLiteral("Bibliotheksausweis"), QStringLiteral("Anna Äbert"), QStringLiteral("Klasse 3a"),
              QStringLiteral("Lehrkraft"), QStringLiteral("000015")}},
            {"BuchCodes.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 return l.PrintBuchCodes(nullptr, 417, 44, mode);
             },
             {QStringLiteral("Bibliothek"), QStringLiteral("004173"), QStringLiteral("004562")}},
            {"AusleihStatistik.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, OutputMode mode) {
                 // One year back from the test's today, matching the heading expected below.
                 return l.PrintAusleihStatistik(nullptr, {}, QDate(2023, 3, 16), QDate(2024, 3, 15), {},
                                                mode);
             },
             {QStringLiteral("Ausleihstatistik"), QStringLiteral("Ausleihen vom 16.03.2023 bis 15.03.2024"),
              QStringLiteral("Der kleine Hobbit \"illustriert\""), QStringLiteral("Momo")}},
            {"Beleg.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, OutputMode mode) {
                 // The receipt goes through the desk's hook, which returns nothing. The printout
                 // therefore counts as run, and the front end's record is checked instead.
                 t.printReceipt(t.m_ben, testToday(), mode);
                 return true;
             },
             {QStringLiteral("Ausleihbeleg"), QStringLiteral("Ben Becker, Klasse 3a"),
              QStringLiteral("Ausgeliehen"), QStringLiteral("Mathematik 3"), QStringLiteral("Zurückgegeben"),
              QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse")}},
            {"Mahnungen.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, OutputMode mode) {
                 // Fees are switched on at 0.1 a day and 0.5 a week. Momo's 6 overdue days give
                 // 0,60 €. The copy without media type, at 12 weeks 6 days, gives 12 × 0.5 + 6 ×
                 // 0.1 = 6,60 €.
                 t.exec(QStringLiteral(
                     "UPDATE vorgaben SET Gebuehr = 'T', Geb_Betrag_Tag = 0.1, Geb_Betrag_Woche = 0.5"));
                 return t.letters().Printmahnungen(nullptr, Formats::formatDate(QDate(2024, 3, 1)), mode,
                                                   false, DunningOrder::Name);
             },
             // Momo: 20 days out, 14 allowed: 6 days; the copy without media type: 90 days, 12 weeks 6 days.
             {QStringLiteral("Mahnung: überfällige Medien"), QStringLiteral("Anna Äbert"),
              QStringLiteral("Hallo Anna,"), QStringLiteral("vor dem 01.03.2024"), QStringLiteral("Momo"),
              QStringLiteral("Gebühr bis heute: 0,60 €"), QStringLiteral("Cem Çelik"),
              QStringLiteral("Ohne Typzeile"), QStringLiteral("90 Tage"),
              QStringLiteral("Gebühr bis heute: 6,60 €"), QStringLiteral("Klasse 4b"),
              QStringLiteral("15.03.2024")}},
            {"Lernmittel-Leihschein.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, OutputMode mode) {
                 // The loan slip for the teacher, who holds only the DVD, hence Anzahl: 1.
                 return t.letters().PrintLeihschein(nullptr, t.m_lehrer, mode);
             },
             {QStringLiteral("Lernmittel-Leihschein"), QStringLiteral("Lutz Lehmann"),
              QStringLiteral("Lehrkraft"), QStringLiteral("Die Sendung mit der Maus"),
              QStringLiteral("Anzahl: 1"),
              QStringLiteral("Unterschrift einer/eines Erziehungsberechtigten")}},
            {"Lernmittel-Leihschein_klasse.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, OutputMode mode) {
                 // Class 3a's slip lists Ben's school book lent on 14 March.
                 return t.letters().PrintLeihschein_Klasse(nullptr, QStringLiteral("3a"), mode);
             },
             {QStringLiteral("Lernmittel-Leihschein"), QStringLiteral("Ben Becker"), QStringLiteral("3a"),
              QStringLiteral("Mathematik 3"), QStringLiteral("Mathematik"), QStringLiteral("14.03.2024")}},
            {"Ersatz.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, OutputMode mode) {
                 // A price on the Konrad copy, which Ben returned today, supplies the 12,95 € the
                 // claim shows.
                 t.exec(QStringLiteral("UPDATE buch SET preis = 12.95 WHERE Id = :k"),
                        {{QStringLiteral("k"), t.m_regal}});
                 return t.letters().PrintErsatz(nullptr, mode, {1, QStringLiteral("beschädigt")});
             },
             {QStringLiteral("Ersatzforderung"), QStringLiteral("Ben Becker"), QStringLiteral("Hallo Ben,"),
              QStringLiteral("»beschädigt«"), QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse"),
              QStringLiteral("12,95 €"), QStringLiteral("Zusammen: 12,95 €"), QStringLiteral("15.03.2024")}},
        };
    }
};

TEST_F(ShippedTemplatesTest, EveryTemplateReadsOnlyWhatItsListHolds) {
    startLibrary();
    QStringList covered;
    for (const Printout& p : printouts()) {
        // Cleared for each template so the size check counts only this printout's records.
        frontEnd().shown.clear();
        p.run(*this, lists(), OutputMode::Print);
        ASSERT_EQ(frontEnd().shown.size(), 1) << p.templateName;
        EXPECT_EQ(runner().templateFile().fileName, QLatin1String(p.templateName));
        // The report folder is empty, so every template must resolve to its shipped file.
        EXPECT_EQ(runner().templateFile().existingPath,
                  shippedFolder() + QLatin1Char('/') + QLatin1String(p.templateName));
        const QStringList variables = runner().variables().keys();
        // checkTemplate lists the names the template reads that are neither columns of the last
        // data nor variables; an empty list is expected.
        EXPECT_EQ(report::checkTemplate(runner().currentTemplate(), runner().lastData().columns(), variables),
                  QStringList())
            << p.templateName;
        EXPECT_EQ(runner().lastModel().warnings, QStringList()) << p.templateName;
        covered << QLatin1String(p.templateName);
    }
    // Every .vrx in the shipped folder must appear in printouts, so a new template without an
    // entry here fails the test.
    const QStringList shipped = QDir(shippedFolder()).entryList({QStringLiteral("*.vrx")}, QDir::Files);
    for (const QString& name : shipped) {
        EXPECT_TRUE(covered.contains(name)) << name.toStdString() << " is checked by no list";
    }
}

TEST_F(ShippedTemplatesTest, EveryTemplateRendersToAPdfThatShowsTheLibrary) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The check turns each PDF back into text with pdftotext and cannot run without it.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    startLibrary();
    // KOLVU_REPORT_PDF_DIR keeps the files for a look at them.
    const QString keep = qEnvironmentVariable("KOLVU_REPORT_PDF_DIR");
    // Each printout runs under both languages. The file suffix is -en for 1033 and -de otherwise,
    // and the expected German texts are the same in both.
    for (const int language : {1031, 1033}) {
        Formats::setForLanguage(language);
        const QString suffix = language == 1033 ? QStringLiteral("-en") : QStringLiteral("-de");
        for (const Printout& p : printouts()) {
            frontEnd().shown.clear();
            p.run(*this, lists(), OutputMode::Print);
            ASSERT_EQ(frontEnd().shown.size(), 1) << p.templateName;
            const QString pdf = tempPath(QFileInfo(QLatin1String(p.templateName)).completeBaseName() +
                                         suffix + QStringLiteral(".pdf"));
            QString error;
            ASSERT_TRUE(report::writePdf(frontEnd().shown[0].model, pdf, &error)) << error.toStdString();
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                // QFile::copy does not overwrite, so a file left by an earlier run is removed
                // first.
                QFile::remove(keep + QLatin1Char('/') + QFileInfo(pdf).fileName());
                QFile::copy(pdf, keep + QLatin1Char('/') + QFileInfo(pdf).fileName());
            }
            QProcess process;
            // -layout keeps the page's arrangement, and -enc UTF-8 with output to '-' sends the
            // text to standard output for readAllStandardOutput.
            process.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                      QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
            // Waits up to 30 seconds for each file.
            ASSERT_TRUE(process.waitForFinished(30000)) << p.templateName;
            const QString text = QString::fromUtf8(process.readAllStandardOutput());
            for (const QString& expected : p.expectedTexts) {
                EXPECT_TRUE(text.contains(expected))
                    << p.templateName << suffix.toStdString() << ": " << expected.toStdString() << "\n"
                    << text.toStdString();
            }
        }
    }
    // Restores 1031, the first language of the loop, for the tests that follow.
    Formats::setForLanguage(1031);
}

// Where a mark puts ink, in mm, as the painter draws it: a text over its box and
// over the lines it needs, a barcode's digits from their ascent to their descent
// below the baseline, a line or a frame with half its pen outside.
std::vector<std::pair<QRectF, QString>> inkedAreas(const report::PageModel& model, int page) {
    const report::Page& sheet = model.pages[size_t(page)];
    // Page coordinates are in mm while font metrics work in report units; mm converts a rectangle
    // in units back to mm by dividing by kUnitsPerMm.
    const auto mm = [](const QRectF& units) {
        return QRectF(units.topLeft() / report::kUnitsPerMm, units.size() / report::kUnitsPerMm);
    };
    // Grows a rectangle by half the pen width on each side. A 10 × 10 mm frame at (20, 20) with a
    // 0.4 mm pen inks from 19.8 to 30.2 both ways.
    const auto pen = [](const QRectF& r, double width) {
        return r.adjusted(-width / 2, -width / 2, width / 2, width / 2);
    };
    std::vector<std::pair<QRectF, QString>> areas;
    for (const report::PageText& t : sheet.texts) {
        // A framed text starts from its frame's outer edge; an unframed one starts from its own
        // box.
        QRectF area = t.frame != report::FrameNone ? pen(t.rect, t.frameWidth) : t.rect;
        if (!t.text.isEmpty()) {
            const QFontMetricsF metrics(report::qtFont(model.fonts[size_t(t.font)]));
            // The box is scaled into units so the font metrics lay the text out with the same
            // flags. The bounding rect, which can spill past the box, is converted back to mm and
            // joined in.
            const QRectF box(t.rect.topLeft() * report::kUnitsPerMm, t.rect.size() * report::kUnitsPerMm);
            area |= mm(metrics.boundingRect(box, t.flags, t.text));
        }
        areas.emplace_back(area, t.text);
    }
    for (const report::PageLine& l : sheet.lines) {
        // normalized makes the rectangle valid whichever end of the line comes first.
        areas.emplace_back(pen(QRectF(l.from, l.to).normalized(), l.width), QStringLiteral("line"));
    }
    for (const report::PageRect& r : sheet.rects) {
        // A rectangle with zero width has no pen and inks only its own area.
        areas.emplace_back(r.width > 0 ? pen(r.rect, r.width) : r.rect, QStringLiteral("rectangle"));
    }
    for (const report::PageBarcode& b : sheet.barcodes) {
        for (const QRectF& bar : b.bars) {
            areas.emplace_back(bar, QStringLiteral("bar of ") + b.code);
        }
        for (const report::PageBarcode::Label& label : b.labels) {
            const QFontMetricsF metrics(report::barcodeLabelFont(label));
            // The label is centred on baseCentre.x and spans from its ascent above the baseline to
            // its descent below it, all converted to mm.
            const double width = metrics.horizontalAdvance(label.text) / report::kUnitsPerMm;
            const double ascent = metrics.ascent() / report::kUnitsPerMm;
            const double descent = metrics.descent() / report::kUnitsPerMm;
            areas.emplace_back(QRectF(label.baseCentre.x() - width / 2, label.baseCentre.y() - ascent, width,
                                      ascent + descent),
                               QStringLiteral("digits ") + label.text + QStringLiteral(" of ") + b.code);
        }
    }
    for (const report::PageImage& image : sheet.images) {
        areas.emplace_back(image.rect, QStringLiteral("picture"));
    }
    return areas;
}

// Common laser printers leave the outer 4 to 5 mm of a sheet white. Every page of
// every template is measured, on a library large enough that each list, each
// sheet of labels and cards and each letter runs to the foot of its pages.
TEST_F(ShippedTemplatesTest, NothingIsPrintedInTheOuterFiveMillimetres) {
    // Thirty days back is longer than the 14-day book period, so these loans are overdue too.
    const QDate lentOn = testToday().addDays(-30);
    // 45 readers, in 6b for even i and 5a for odd i, each hold one ordinary book and one school
    // book, so every list grows well past the small library.
    for (int i = 0; i < 45; ++i) {
        const QString n = QString::number(i + 1);
        const int reader =
            addReader({QStringLiteral("Zimmermann-Wolkenstein ") + n, QStringLiteral("Maximiliane ") + n,
                       i % 2 ? QStringLiteral("5a") : QStringLiteral("6b"),
                       AddEANPruefziffer(QStringLiteral("20000002") +
                                         QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')))});
        for (const QString& schoolBook : {QStringLiteral("F"), QStringLiteral("T")}) {
            const int copy =
                addCopy({QStringLiteral("Die unendliche Geschichte in einer langen Ausgabe ") + n,
                         {},
                         {},
                         0,
                         2,
                         schoolBook,
                         reader,
                         lentOn});
            // Each loan is logged so the loan statistics grow as well.
            log(lentOn, QStringLiteral("Ausleihe"), reader, copy);
        }
    }
    startLibrary();
    // Paper size and marks are both in mm, and e allows for rounding in the unit conversions.
    constexpr double kEdge = 5.0;
    for (const Printout& p : printouts()) {
        frontEnd().shown.clear();
        p.run(*this, lists(), OutputMode::Print);
        ASSERT_EQ(frontEnd().shown.size(), 1) << p.templateName;
        const report::PageModel& model = frontEnd().shown[0].model;
        for (int page = 0; page < model.pageCount(); ++page) {
            // Each mark must lie wholly inside the 5 mm inset on all four sides; the message names
            // the template, the page, the mark and its corners.
            for (const auto& [mark, what] : inkedAreas(model, page)) {
                constexpr double e = 1e-6;
                EXPECT_TRUE(mark.left() >= kEdge - e && mark.top() >= kEdge - e &&
                            mark.right() <= model.paper.width() - kEdge + e &&
                            mark.bottom() <= model.paper.height() - kEdge + e)
                    << p.templateName << ", page " << page + 1 << ": " << what.toStdString() << " at ("
                    << mark.left() << ", " << mark.top() << ") - (" << mark.right() << ", " << mark.bottom()
                    << ") on " << model.paper.width() << " x " << model.paper.height();
            }
        }
    }
}

TEST_F(ShippedTemplatesTest, TheLoanListsHeadingSaysWhetherItListsOverdueOrLentBeforeADay) {
    startLibrary();
    for (const int language : {1031, 1033}) {
        Formats::setForLanguage(language);
        // The third flag set lists loans made before the date instead of overdue ones, and the
        // heading must say so.
        ASSERT_TRUE(lists().PrintOffeneAusleihe(nullptr, Formats::formatDate(QDate(2024, 3, 8)),
                                                OutputMode::Print, false, false, true, {}));
        EXPECT_TRUE(allTexts().contains(QStringLiteral("ausgeliehen vor dem 08.03.2024"))) << language;
        // With the flag off and class 4b, the heading names the overdue state and the class.
        ASSERT_TRUE(lists().PrintOffeneAusleihe(nullptr, Formats::formatDate(QDate(2024, 3, 8)),
                                                OutputMode::Print, false, false, false,
                                                QStringLiteral("4b")));
        EXPECT_TRUE(allTexts().contains(QString::fromUtf8("überfällig, Klasse 4b"))) << language;
        // Given a date, the school-book list's heading names the day since which the books are
        // lent.
        ASSERT_TRUE(lists().PrintSchulvudadov(nullptr, OutputMode::Print, false, {}, QDate(2024, 3, 1)));
        EXPECT_TRUE(allTexts().contains(QStringLiteral("ausgeliehen seit dem 01.03.2024"))) << language;
        // Both filters are named in the heading, joined by a comma, in German under both
        // languages.
        ASSERT_TRUE(lists().PrintInventar(nullptr, QStringLiteral("Titel"), OutputMode::Print,
                                          {.antolinOnly = true, .notLentOnly = true, .resultList = true},
                                          {}));
        EXPECT_TRUE(allTexts().contains(QStringLiteral("nur Antolin-Bücher, nur nicht verliehene Medien")))
            << language;
    }
    Formats::setForLanguage(1031);
}

TEST_F(ShippedTemplatesTest, AReceiptOfReturnsOnlyIsAReturnReceiptWithoutADueDate) {
    startLibrary();
    // Cem's only entry today is a return, so the receipt must be a return receipt with no due-date
    // wording.
    log(testToday(), QStringLiteral("Rückgabe"), m_cem, m_cd);
    printReceipt(m_cem, testToday(), OutputMode::Print);
    ASSERT_EQ(frontEnd().shown.size(), 1);
    const QString text = allTexts().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Rückgabebeleg"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Zurückgegeben"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Ausleihbeleg"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("bis zum angegebenen Tag"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("zurück bis"))) << text.toStdString();
}

} // namespace
} // namespace kolvu::test
