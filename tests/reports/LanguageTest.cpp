// The printing windows when the program's language changes, both ways: the
// preview and the template editor (our own windows) and the statistics wizard
// speak the language, the print wizard, which is not translated, stays German.

#include "tests/reports/ReportFixture.h"

#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/Formats.h"
#include "platform/report/ui/ReportWindows.h"
#include "platform/ui/UiTexts.h"
#include "reports/TfrmDruckAssistent.h"
#include "reports/TfrmStatAssi.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace kolvu::test {
namespace {

// What a librarian reads in the windows.
struct Seen {
    // Window title, then per toolbar action its tooltip or, where the tooltip only repeats the
    // text, the text, then the first zoom entry and the page-count label, in that order.
    QStringList preview;
    // Caption of the file dialog that saving a PDF opens; the dialog is answered as cancelled, so
    // no file is written.
    QString pdfDialog;
    QStringList editor;
    QStringList statisticsWizard;
    QStringList printWizard;
    // The defaulted comparison checks all five fields member by member, so a single EXPECT_EQ
    // covers every window at once.
    bool operator==(const Seen&) const = default;
};

// googletest finds this overload when a Seen assertion fails and prints every text joined with " |
// ", so a mismatch shows on one line instead of as raw bytes.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << (QStringList() << s.preview << s.pdfDialog << s.editor << s.statisticsWizard << s.printWizard)
               .join(QStringLiteral(" | "))
               .toStdString();
}

class ReportLanguageTest : public ReportTest {
protected:
    // The language folder is set before the library starts, so each later switchTo loads its
    // language file from the program directory.
    void SetUp() override {
        ReportTest::SetUp();
        setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
        startLibrary();
    }
    // Switching back to German and unloading the file before the folder is cleared leaves the next
    // test in German with no language file loaded, whatever language this test ended in.
    void TearDown() override {
        switchTo(LanguageGerman);
        unloadLanguageFile();
        setLanguageFolder({});
        ReportTest::TearDown();
    }
    // As the main window switches: formats, the UI layer's texts, the stored
    // language the translating forms read, the language file.
    void switchTo(int language) {
        Formats::setForLanguage(language);
        ui::setUiLanguage(language);
        dm().SetSprache(language);
        LoadLanguageFile(languageFileName(), language);
    }

    // Every window is built anew inside this call, after the switch, so its texts come from the
    // language now in force; the results are collected into one Seen for comparison.
    Seen look() {
        Seen seen;
        // Clearing first makes value(0) this run's list; if nothing were shown, value(0) would
        // hand the preview a default-constructed entry instead of failing.
        frontEnd().shown.clear();
        EXPECT_TRUE(lists().PrintSchuelerliste(nullptr, OutputMode::Print, false, true));
        report::PreviewDialog preview(frontEnd().shown.value(0).model, {},
                                      QStringLiteral("Schuelerliste.vrx"));
        seen.preview << preview.windowTitle();
        for (const char* name : {"actPageSetup", "actPrint", "actPdf", "actClose", "actNext"}) {
            const auto* action = preview.findChild<QAction*>(QLatin1String(name));
            // An action whose tooltip equals its text yields the text; otherwise the tooltip, so
            // "Nächste Seite" is recorded even if the button only shows an arrow.
            seen.preview << (action->toolTip() == action->text() ? action->text() : action->toolTip());
        }
        seen.preview << preview.findChild<QComboBox*>(QStringLiteral("cbZoom"))->itemText(0)
                     << preview.findChild<QLabel*>(QStringLiteral("lblPageCount"))->text();
        // The dialog savePdf opens is the entry at the old size, so dialogs recorded earlier by
        // the fixture are skipped.
        const qsizetype before = dialogs().shown().size();
        dialogs().expectFile({}); // cancelled
        preview.savePdf();
        seen.pdfDialog = dialogs().shown().value(before).caption;

        report::EditorInput input;
        input.title = QStringLiteral("Schuelerliste.vrx");
        input.text = QStringLiteral("<report>\n<band type=\"detail\" height=\"6\">\n</report>");
        report::TemplateEditor editor(input);
        seen.editor << editor.windowTitle()
                    << editor.findChild<QPushButton*>(QStringLiteral("btnPruefen"))->text();
        editor.check();
        seen.editor << editor.statusText();
        // A bare, well-formed report makes the second check pass, so the second status text is the
        // success message.
        editor.editor()->setPlainText(QStringLiteral("<report/>"));
        editor.check();
        seen.editor << editor.statusText();
        // Marks the edited text as unchanged before the editor goes out of scope at the end of
        // this call.
        editor.editor()->document()->setModified(false);

        std::unique_ptr<TfrmStatAssi> statistics(ui::createForm<TfrmStatAssi>(dm()));
        statistics->showNonModal();
        // Texts are read only once the wizard is exposed and the event loop has run for 50 ms, so
        // anything set while it is shown is included.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(statistics.get()));
        QTest::qWait(50);
        seen.statisticsWizard << statistics->windowTitle() << statistics->nextButton()->text()
                              << statistics->wizardCancelButton()->text();

        std::unique_ptr<TfrmDruckAssistent> wizard(
            ui::createForm<TfrmDruckAssistent>(dm(), std::make_unique<RunnerWizardRoutines>(dm(), runner())));
        seen.printWizard << wizard->windowTitle() << wizard->rbAusleihe->text()
                         << wizard->nextButton()->text() << wizard->finishButton()->text();
        return seen;
    }
};

TEST_F(ReportLanguageTest, TheWindowsFollowTheLanguageBothWaysAndThePrintWizardStaysGerman) {
    const Seen german{{QStringLiteral("Vorschau - Schuelerliste.vrx"), QStringLiteral("Seite einrichten"),
                       QStringLiteral("Drucken"), QStringLiteral("PDF speichern"),
                       QString::fromUtf8("Schließen"), QString::fromUtf8("Nächste Seite"),
                       QStringLiteral("Seitenbreite"), QStringLiteral(" von 3 ")},
                      QStringLiteral("PDF speichern"),
                      {QStringLiteral("Vorlage bearbeiten - Schuelerliste.vrx"), QString::fromUtf8("Prüfen"),
                       QString::fromUtf8("Zeile 3, Spalte 9: Hier wird ein Element unter einem anderen Namen "
                                         "geschlossen, als es geöffnet wurde."),
                       QStringLiteral("Die Vorlage ist in Ordnung.")},
                      {QString::fromUtf8("Assistent für den Statistik-Export"), QStringLiteral("Weiter"),
                       QStringLiteral("Abbrechen")},
                      {QStringLiteral("Druckassistent"), QString::fromUtf8("ausgeliehene Bücher"),
                       QStringLiteral("Weiter"), QStringLiteral("Fertigstellen")}};
    const Seen english{
        {QStringLiteral("Preview - Schuelerliste.vrx"), QStringLiteral("Page setup"), QStringLiteral("Print"),
         QStringLiteral("Save as PDF"), QStringLiteral("Close"), QStringLiteral("Next page"),
         QStringLiteral("Page width"), QStringLiteral(" of 3 ")},
        QStringLiteral("Save as PDF"),
        {QStringLiteral("Edit template - Schuelerliste.vrx"), QStringLiteral("Check"),
         QStringLiteral("Line 3, column 9: An element is closed here under another name than the "
                        "one it was opened with."),
         QStringLiteral("The template is fine.")},
        {QStringLiteral("Statistics export wizard"), QStringLiteral("Next"), QStringLiteral("Cancel")},
        german.printWizard};
    // German, English, then German again checks that the switch works back as well as forth, not
    // just from the start state.
    for (const int language : {LanguageGerman, LanguageEnglish, LanguageGerman}) {
        switchTo(language);
        // For English every window except the print wizard must change; english reuses
        // german.printWizard because that wizard is not translated.
        EXPECT_EQ(look(), language == LanguageEnglish ? english : german) << language;
    }
}

// The printouts' own messages come in the program's language too.
TEST_F(ReportLanguageTest, ThePrintingMessagesSpeakTheLanguage) {
    struct Case {
        int language;
        const char* labels;
        const char* slip;
    };
    // 99990 with 40 labels would run to 100029, past 99999, so the label run is refused; the pupil
    // m_cem has no school books, so the loan slip is refused too.
    for (const Case& c : {Case{LanguageEnglish, "Running numbers above 99999 give no readable barcodes",
                               "No school books were found for the pupil"},
                          Case{LanguageGerman, "Laufende Nummern über 99999 ergeben keine lesbaren Barcodes",
                               "Es wurden keine Schulbücher für den Schüler"}}) {
        switchTo(c.language);
        // The expected text is only the start of the message, as the truncated slip text shows,
        // and it must arrive in the language just switched to.
        dialogs().expectMessage(MsgType::Warning, QString::fromUtf8(c.labels));
        EXPECT_FALSE(lists().PrintBuchCodes(nullptr, 99990, 40, OutputMode::Print));
        dialogs().expectMessage(MsgType::Information, QString::fromUtf8(c.slip));
        EXPECT_FALSE(letters().PrintLeihschein(nullptr, m_cem, OutputMode::Print));
    }
}

} // namespace
} // namespace kolvu::test
