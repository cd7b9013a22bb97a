// The statistics-export wizard: the gate on Next, the pages, the check grid
// filled from the statistics file, its language and its command.

#include "reports/ReportsCommands.h"
#include "reports/StatisticsFile.h"
#include "reports/TfrmStatAssi.h"

#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "platform/core/Placeholders.h"
#include "platform/ui/FileNameEdit.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace kolvu::test {
namespace {

// Fixture that starts the data module for each test and builds the wizard only on first use, so a
// test that never calls wizard() creates no form.
class StatisticsWizardTest : public DataModuleTest {
protected:
    // The data module is started only when the base setup had no fatal failure, so a broken
    // fixture is not built upon.
    void SetUp() override {
        DataModuleTest::SetUp();
        if (!HasFatalFailure()) {
            startedDataModule();
        }
    }
    // The wizard is destroyed first, then the language file is unloaded and the folder cleared,
    // all before the base teardown. The form is gone before the data module it was created with is
    // torn down, and later tests start in German.
    void TearDown() override {
        m_wizard.reset();
        unloadLanguageFile();
        setLanguageFolder({});
        DataModuleTest::TearDown();
    }
    // Creates the form from dm() on the first call and keeps it in m_wizard. Later calls in the
    // same test return that same form, so the chosen file, the page and Berechnet carry over
    // between steps.
    TfrmStatAssi& wizard() {
        if (!m_wizard) {
            m_wizard.reset(ui::createForm<TfrmStatAssi>(dm()));
        }
        return *m_wizard;
    }
    // Shows the form without a modal loop so the test keeps control. The assert fails the test if
    // the window is not exposed in time.
    void show() {
        wizard().showNonModal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard()));
    }
    // Goes from the second page to the check grid with the file.
    void checkFile(const QString& fileName) {
        // Jumps straight to Speichern and sets the file. It presses the computation button so that
        // Next is enabled, then presses Next. The assert stops this helper if the grid page is not
        // reached.
        TfrmStatAssi& w = wizard();
        w.setCurrentIndex(TfrmStatAssi::Speichern);
        w.LMDFileSaveEdit1->setFileName(fileName);
        w.LMDButton1->click();
        w.nextButton()->click();
        ASSERT_EQ(w.currentIndex(), TfrmStatAssi::Pruefen);
    }
    // Reads every column of one row. A cell with no item reads as an empty QString, so a short
    // line compares against trailing empty strings.
    QStringList gridRow(int row) {
        QStringList cells;
        for (int column = 0; column < wizard().StringGrid1->columnCount(); ++column) {
            const QTableWidgetItem* item = wizard().StringGrid1->item(row, column);
            cells << (item ? item->text() : QString());
        }
        return cells;
    }

private:
    // Owned by the fixture and reset in TearDown; null until wizard() is first called.
    std::unique_ptr<TfrmStatAssi> m_wizard;
};

// Next on the second page stays disabled until the computation button is pressed, and FormActivate
// clears that state again.
TEST_F(StatisticsWizardTest, NextWaitsForTheComputationButtonOnTheSecondPage) {
    show();
    TfrmStatAssi& w = wizard();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Assistent für den Statistik-Export"));
    EXPECT_EQ(w.currentIndex(), TfrmStatAssi::Speichern);
    EXPECT_EQ(w.currentPage(), w.LMDAssistPage2);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    w.nextButton()->click();
    EXPECT_EQ(w.currentIndex(), TfrmStatAssi::Speichern) << "Next without the computation goes nowhere";

    w.LMDButton1->click();
    EXPECT_TRUE(w.Berechnet());
    EXPECT_TRUE(w.nextButton()->isEnabled());
    // Pressing it wrote nothing.
    EXPECT_FALSE(QFile::exists(w.LMDFileSaveEdit1->fileName()));

    // Back reaches the first page, whose inputs need nothing.
    w.backButton()->click();
    EXPECT_EQ(w.currentPage(), w.LMDAssistPage1);
    EXPECT_TRUE(w.nextButton()->isEnabled());
    EXPECT_EQ(w.ComboBox1->count(), 8);
    // Berechnet is still set from the earlier click, so Next stays enabled after returning to the
    // second page.
    w.nextButton()->click();
    EXPECT_TRUE(w.nextButton()->isEnabled());

    // Coming back to the window asks for the computation again.
    w.FormActivate();
    EXPECT_FALSE(w.Berechnet());
    EXPECT_FALSE(w.nextButton()->isEnabled());
}

// All four pages are tried on the same wizard, which is shown again each round because Cancel
// hides it.
TEST_F(StatisticsWizardTest, CancelClosesOnEveryPage) {
    for (int page : {0, 1, 2, 3}) {
        SCOPED_TRACE(page);
        show();
        // Entering Pruefen reads the chosen file. keine.csv is never written, so a warning
        // containing its path is expected before the page is set.
        if (page == TfrmStatAssi::Pruefen) {
            dialogs().expectMessage(MsgType::Warning, tempPath(QStringLiteral("keine.csv")));
            wizard().LMDFileSaveEdit1->setFileName(tempPath(QStringLiteral("keine.csv")));
        }
        wizard().setCurrentIndex(page);
        wizard().wizardCancelButton()->click();
        EXPECT_FALSE(wizard().isVisible());
        EXPECT_EQ(wizard().modalResult(), ui::ModalResult::Cancel);
    }
}

TEST_F(StatisticsWizardTest, TheCheckGridShowsTheFileAndOnlyTheFile) {
    // Windows-1252, quoted titles with commas and blanks, a line with more than six fields.
    const QString first =
        writeFile(QStringLiteral("Ausleihstatistik.csv"),
                  "3473352128,9783473352128,\"Die kleine Hexe, neu erz\xe4hlt\",14,12.03.2014,w\r\n"
                  "3789129402,9783789129407,\"Ronja R\xe4ubertochter\",21,01.09.2013,m,extra,mehr\r\n"
                  "3522176901,9783522176903,Momo,7,,w\r\n");
    show();
    checkFile(first);
    TfrmStatAssi& w = wizard();
    // Three input lines give three rows; the quoted title keeps its comma inside one cell.
    ASSERT_EQ(w.StringGrid1->rowCount(), 3);
    EXPECT_EQ(gridRow(0),
              (QStringList{QStringLiteral("3473352128"), QStringLiteral("9783473352128"),
                           QString::fromUtf8("Die kleine Hexe, neu erzählt"), QStringLiteral("14"),
                           QStringLiteral("12.03.2014"), QStringLiteral("w")}));
    EXPECT_EQ(gridRow(1)[2], QString::fromUtf8("Ronja Räubertochter"));
    EXPECT_EQ(gridRow(1)[5], QStringLiteral("m")) << "fields past the sixth are not shown";
    EXPECT_EQ(gridRow(2),
              (QStringList{QStringLiteral("3522176901"), QStringLiteral("9783522176903"),
                           QStringLiteral("Momo"), QStringLiteral("7"), QString(), QStringLiteral("w")}));
    QStringList header;
    // One header text per column, compared as a whole list with statisticsHeader().
    for (int column = 0; column < w.StringGrid1->columnCount(); ++column) {
        header << w.StringGrid1->horizontalHeaderItem(column)->text();
    }
    EXPECT_EQ(header, statisticsHeader());

    // A shorter file shows its own rows; nothing of the earlier one stays.
    const QString second =
        writeFile(QStringLiteral("kurz.csv"), "1,2,Kurz\n4,5,Ein Titel ohne Anf\xc3\xbchrungszeichen\n");
    w.backButton()->click();
    checkFile(second);
    ASSERT_EQ(w.StringGrid1->rowCount(), 2);
    // This line has only three fields, so gridRow fills the last three cells with empty strings.
    EXPECT_EQ(gridRow(0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Kurz"),
                                       QString(), QString(), QString()}));
    // Without quotes a title is split at its blanks.
    EXPECT_EQ(gridRow(1), (QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("Ein"),
                                       QStringLiteral("Titel"), QStringLiteral("ohne"),
                                       QString::fromUtf8("Anführungszeichen")}));

    // An empty file: the header alone.
    w.backButton()->click();
    // Zero rows, while the header columns remain.
    checkFile(writeFile(QStringLiteral("leer.csv"), QByteArray()));
    EXPECT_EQ(w.StringGrid1->rowCount(), 0);

    // A missing file is said, and shows no rows.
    w.backButton()->click();
    // The good file is loaded again first, so the zero rows that follow show that the old rows
    // were cleared, not merely never there.
    checkFile(first);
    ASSERT_EQ(w.StringGrid1->rowCount(), 3);
    const QString missing = tempPath(QStringLiteral("fehlt.csv"));
    // The expected text is string S(60401) with the missing path put into its placeholders, and it
    // must match exactly.
    dialogs().expectExactMessage(MsgType::Warning, fillPlaceholders(S(60401), missing));
    w.backButton()->click();
    checkFile(missing);
    EXPECT_EQ(w.StringGrid1->rowCount(), 0);
}

// Runs without show(). The button of the file edit goes through the dialog service, which answers
// with the prepared path.
TEST_F(StatisticsWizardTest, TheFileIsChosenThroughTheDialogService) {
    TfrmStatAssi& w = wizard();
    EXPECT_EQ(w.LMDFileSaveEdit1->fileName(), TfrmStatAssi::defaultFileName());
    EXPECT_TRUE(TfrmStatAssi::defaultFileName().endsWith(QStringLiteral("/Ausleihstatistik.csv")));
    const QString chosen = tempPath(QStringLiteral("gewählt.csv"));
    dialogs().expectFile(chosen, {}, FileDialogKind::Save);
    w.LMDFileSaveEdit1->button()->click();
    EXPECT_EQ(w.LMDFileSaveEdit1->fileName(), chosen);
    EXPECT_EQ(w.LMDFileSaveEdit1->request().defaultSuffix, QStringLiteral("csv"));
    EXPECT_FALSE(w.LMDFileSaveEdit1->request().overwritePrompt) << "the file is read, never replaced";
}

// The language file is looked up in the program folder once vorgaben.Sprache is 1033. TearDown
// unloads it and clears the folder again.
TEST_F(StatisticsWizardTest, TheWizardTranslatesItselfIntoEnglish) {
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    exec(QStringLiteral("UPDATE vorgaben SET Sprache = 1033"));
    show();
    TfrmStatAssi& w = wizard();
    // The translation may arrive after the window is shown, so the title is polled with waitFor
    // instead of being read once.
    ASSERT_TRUE(waitFor([&] { return w.windowTitle() == QStringLiteral("Statistics export wizard"); }));
    EXPECT_EQ(w.LMDButton1->text(), QStringLiteral("Start computing"));
    EXPECT_EQ(w.ComboBox1->itemText(6), QStringLiteral("Public library"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label5"))->text(),
              QStringLiteral("Step 2: Computing and saving the data"));
}

// run() blocks in the modal loop, so the checks are queued with later() and run inside it. They
// wait until the wizard is the top modal form, record that it is modal, and press Cancel to end
// the loop.
TEST_F(StatisticsWizardTest, TheStatisticsCommandShowsTheWizardModallyAndReleasesIt) {
    CommandRegistry commands(dm());
    registerReportsCommands(commands);
    bool shownModally = false;
    later([&] {
        ASSERT_TRUE(waitFor([] { return dynamic_cast<TfrmStatAssi*>(ui::Form::topModalForm()) != nullptr; }));
        auto* shown = static_cast<TfrmStatAssi*>(ui::Form::topModalForm());
        shownModally = shown->isShownModally();
        shown->wizardCancelButton()->click();
    });
    EXPECT_TRUE(commands.run(cmd::StatistikSenden));
    EXPECT_TRUE(shownModally);
    // After the loop ends, the registry keeps no form for this command.
    EXPECT_EQ(commands.existingForm<TfrmStatAssi>(cmd::StatistikSenden), nullptr);
}

} // namespace
} // namespace kolvu::test
