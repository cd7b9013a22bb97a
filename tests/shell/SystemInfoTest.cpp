// The system information: the readers of /proc on fixture texts, the facts of
// this machine, the window's four pages, its language, and the about box's button.

#include "tests/shell/MainWindowFixture.h"

#include "common/Translate.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/LockProtocol.h"
#include "shell/ShellCommands.h"
#include "shell/SystemFacts.h"
#include "shell/TAboutDlg.h"
#include "shell/TfrmSystemInfo.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace kolvu::test {
namespace {

TEST(SystemFacts, MemoryFiguresFromMeminfo) {
    // Each case gives the text of a meminfo file and the three total/available pairs it must
    // yield. Physical memory comes from MemTotal and MemAvailable, the virtual figures from
    // CommitLimit less Committed_AS, and the page file from SwapTotal and SwapFree.
    const struct Case {
        const char* name;
        const char* text;
        MemoryFigures physical, virtualMemory, pageFile;
    } cases[] = {
        {"a machine with swap",
         "MemTotal:       16318480 kB\nMemFree:         1000000 kB\nMemAvailable:    8000000 kB\n"
         "SwapTotal:       2097148 kB\nSwapFree:        2000000 kB\nCommitLimit:    10256388 kB\n"
         "Committed_AS:    6256388 kB\n",
         {16318480, 8000000},
         {10256388, 4000000},
         {2097148, 2000000}},
        {"no swap",
         "MemTotal: 4000 kB\nMemAvailable: 1000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n",
         {4000, 1000},
         {},
         {}},
        {"more committed than allowed", "CommitLimit: 1000 kB\nCommitted_AS: 5000 kB\n", {}, {1000, 0}, {}},
        {"damaged figures", "MemTotal: viel kB\nMemAvailable: -5 kB\nSwapTotal\n", {}, {}, {}},
        {"empty", "", {}, {}, {}},
    };
    // SCOPED_TRACE puts the case's name on every failing expectation inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the first case, virtual available is 10256388 - 6256388 = 4000000. When more is
        // committed than allowed, 1000 - 5000 gives 0 rather than a negative figure. Unreadable
        // numbers, a negative figure, a line without a colon or an empty text all leave every
        // figure at zero.
        const MemoryStatus status = parseMeminfo(QByteArray(c.text));
        EXPECT_EQ(status.physical.total, c.physical.total);
        EXPECT_EQ(status.physical.available, c.physical.available);
        EXPECT_EQ(status.virtualMemory.total, c.virtualMemory.total);
        EXPECT_EQ(status.virtualMemory.available, c.virtualMemory.available);
        EXPECT_EQ(status.pageFile.total, c.pageFile.total);
        EXPECT_EQ(status.pageFile.available, c.pageFile.available);
    }
    // The available figure comes first, then "/ ", the total and " kBytes"; the window's memory
    // labels are checked against the same shape.
    EXPECT_EQ(memoryText({16318480, 8000000}), QStringLiteral("8000000/ 16318480 kBytes"));
}

// The processor type is taken from "model name" on x86, "Hardware" on the board and "cpu model" on
// MIPS. A text with none of these keys gives an empty string.
TEST(SystemFacts, TheProcessorsNameFromCpuinfo) {
    const struct Case {
        const char* text;
        const char* type;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ "
         "1.60GHz\n",
         "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"},
        {"processor\t: 0\nBogoMIPS\t: 108.00\nHardware\t: BCM2835\nModel\t: Raspberry Pi 4\n", "BCM2835"},
        {"system type\t\t: MT7621\nprocessor\t\t: 0\ncpu model\t\t: MIPS 1004Kc V2.15\n",
         "MIPS 1004Kc V2.15"},
        {"processor\t: 0\nflags\t: fpu\n", ""},
    };
    for (const Case& c : cases) {
        // The whole fixture text is streamed into the failure message, so a failing case can be
        // told apart.
        EXPECT_EQ(parseProcessorType(QByteArray(c.text)), QString::fromUtf8(c.type)) << c.text;
    }
}

TEST(SystemFacts, ThisMachineIsDescribed) {
    // Reads the real machine, so only shapes and bounds are checked, never fixed values.
    const SystemFacts facts = readSystemFacts();
    EXPECT_FALSE(facts.computerName.isEmpty());
    EXPECT_FALSE(facts.currentUser.isEmpty());
    EXPECT_GE(facts.processors, 1);
    EXPECT_FALSE(facts.processorType.isEmpty());
    EXPECT_FALSE(facts.platform.isEmpty());
    EXPECT_FALSE(facts.version.isEmpty());
    EXPECT_FALSE(facts.defaultLanguage.isEmpty());
    EXPECT_FALSE(facts.timeZone.isEmpty());
    EXPECT_TRUE(facts.rootFolder.startsWith(QLatin1Char('/'))) << facts.rootFolder.toStdString();
    EXPECT_TRUE(QDir(facts.tempFolder).exists());
    // The printer list must match Qt's list exactly, including when it is empty.
    EXPECT_EQ(facts.printers, QPrinterInfo::availablePrinterNames());
    const MemoryStatus memory = readMemoryStatus();
    EXPECT_GT(memory.physical.total, 0);
    // Available memory can never exceed the total.
    EXPECT_LE(memory.physical.available, memory.physical.total);
}

// Builds the system information window on demand, from the fixture's data module, and owns it.
class SystemInfoTest : public MainWindowTest {
protected:
    void TearDown() override {
        // The form is destroyed before the base fixture's teardown runs, since it was created from
        // dm().
        m_window.reset();
        MainWindowTest::TearDown();
    }
    TfrmSystemInfo& window() {
        if (!m_window) {
            // Created only on first use, so a test can change settings such as the language before
            // the form reads them.
            m_window.reset(ui::createForm<TfrmSystemInfo>(dm()));
        }
        return *m_window;
    }
    void showAndActivate() {
        window().showNonModal();
        // These ASSERTs only leave this helper, so the caller goes on even when one fails; the
        // failure is still recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        // The memory gauges start following only after the window is shown; later checks on memory
        // labels depend on this.
        ASSERT_TRUE(waitFor([&] { return window().followsMemory(); }));
    }

private:
    std::unique_ptr<TfrmSystemInfo> m_window;
};

TEST_F(SystemInfoTest, EveryPageShowsValuesOfThisMachine) {
    showAndActivate();
    TfrmSystemInfo& w = window();
    // Without a language setting the window keeps its German title.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("System-Informationen"));
    EXPECT_EQ(w.PageControl1->count(), 4);
    for (QLabel* value :
         {w.LabelComputerName,      w.LabelCurrentUser,     w.LabelProcessorNumber, w.LabelProcessorType,
          w.LabelPlatform,          w.LabelVersion,         w.LabelBuild,           w.LabelExtension,
          w.LabelRegisteredCompany, w.LabelRegisteredOwner, w.LabelScreenWidth,     w.LabelScreenHeight,
          w.LabelColorDepth,        w.LabelDefaultLanguage, w.LabelTimeZone,        w.LabelTimeDiff,
          w.LabelWinPath,           w.LabelSysPath,         w.LabelTempPath,        w.LabelDataFileSystem,
          w.LabelLockProtocol}) {
        // The object name is printed so that an empty label can be identified.
        EXPECT_FALSE(value->text().isEmpty()) << value->objectName().toStdString();
    }
    EXPECT_TRUE(w.LabelScreenWidth->text().endsWith(QStringLiteral(" Pixel")));
    EXPECT_TRUE(w.LabelColorDepth->text().endsWith(QStringLiteral(" bit")));
    EXPECT_TRUE(w.LabelTimeDiff->text().endsWith(QStringLiteral(" min")));
    // Matches the output of memoryText, such as "8000000/ 16318480 kBytes".
    const QRegularExpression memory(QStringLiteral("^\\d+/ \\d+ kBytes$"));
    for (QLabel* label : {w.memLabel1, w.memLabel2, w.memLabel3}) {
        EXPECT_TRUE(memory.match(label->text()).hasMatch()) << label->text().toStdString();
    }
    EXPECT_GT(w.LMDProgressFill1->maximum(), 0);
    EXPECT_LE(w.LMDProgressFill1->value(), w.LMDProgressFill1->maximum());
    // Without printers the list is empty, and nothing breaks.
    EXPECT_EQ(w.MemoPrinters->toPlainText(), QPrinterInfo::availablePrinterNames().join(QLatin1Char('\n')));
}

TEST_F(SystemInfoTest, ChangingThePageFillsEveryValueAgainAndTheGaugesFollowWhileShown) {
    showAndActivate();
    TfrmSystemInfo& w = window();
    w.LabelComputerName->setText(QStringLiteral("alt"));
    w.memLabel1->setText(QStringLiteral("alt"));
    // Changing the page refills the labels on every page, not just the new one, so the computer
    // name on the first page is restored from the host name.
    w.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(w.LabelComputerName->text(), QSysInfo::machineHostName());
    EXPECT_NE(w.memLabel1->text(), QStringLiteral("alt"));
    w.memLabel2->setText(QStringLiteral("alt"));
    // memLabel2 is overwritten after the page change, so only the memory timer can replace it;
    // three intervals give the timer room to fire at least once.
    EXPECT_TRUE(waitFor([&] { return w.memLabel2->text() != QStringLiteral("alt"); },
                        3 * TfrmSystemInfo::kMemoryInterval));
    w.Button1->click();
    // Closing with Button1 both hides the window and stops the memory timer.
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.followsMemory());
}

// Which file system the data lie on and how the computers sharing them lock it.
TEST_F(SystemInfoTest, ShowsTheDataFoldersFileSystemAndLockingProtocol) {
    showAndActivate();
    TfrmSystemInfo& w = window();
    // Shows the name from fileSystemOf for the data folder as it stands.
    EXPECT_EQ(w.LabelDataFileSystem->text(), db::fileSystemOf(dm().DataFolder()).name);
    EXPECT_FALSE(w.LabelDataFileSystem->text().isEmpty());
    // A local data folder uses POSIX locking.
    EXPECT_EQ(w.LabelLockProtocol->text(), db::lockProtocolText(db::LockProtocol::Posix));
    // Set up for several computers, the folder takes the dot lock when it is opened next.
    dm().Database1.close();
    ASSERT_TRUE(db::EngineConfig::setNetDir(rootDir()));
    dm().OpenDatabase();
    // Called directly because no page change happens here to refresh the labels.
    w.PageControl1Change();
    EXPECT_EQ(w.LabelLockProtocol->text(), db::lockProtocolText(db::LockProtocol::DotFile));
    EXPECT_TRUE(w.LabelLockProtocol->text().contains(QStringLiteral("unix-dotfile")));
}

TEST_F(SystemInfoTest, TheWindowTranslatesItselfIntoEnglish) {
    // The language folder and Sprache 1033 are set before window() first creates the form, which
    // reads them as it is built.
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    exec(QStringLiteral("UPDATE vorgaben SET Sprache = 1033"));
    showAndActivate();
    TfrmSystemInfo& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("System information"));
    EXPECT_EQ(w.PageControl1->tabText(2), QStringLiteral("Memory"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Computer name"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label25"))->text(), QStringLiteral("Locking method"));
    // Translating the captions must leave the values filled.
    EXPECT_FALSE(w.LabelComputerName->text().isEmpty());
}

TEST_F(SystemInfoTest, TheAboutBoxButtonShowsItModally) {
    registerShellCommands(commands());
    makeMain();
    bool shownModally = false;
    // Info1Click blocks in the about box's modal loop, so the steps against the box are queued to
    // run inside that loop.
    QTimer::singleShot(0, &main(), [&] {
        ASSERT_TRUE(waitFor([&] { return main().LMDAboutDlg1->shownBox() != nullptr; }));
        ui::Form* box = main().LMDAboutDlg1->shownBox();
        auto* custom = box->findChild<QPushButton*>(QStringLiteral("btnCustom"));
        ASSERT_TRUE(custom->isEnabled());
        // Clicking btnCustom opens the system information modally and blocks as well, so closing
        // it has to be queued before the click.
        later([&] {
            ASSERT_TRUE(
                waitFor([] { return dynamic_cast<TfrmSystemInfo*>(ui::Form::topModalForm()) != nullptr; }));
            auto* info = static_cast<TfrmSystemInfo*>(ui::Form::topModalForm());
            shownModally = info->isShownModally();
            info->Button1->click();
        });
        custom->click();
        // Closing the about box with Ok lets Info1Click return to the test.
        box->done(ui::ModalResult::Ok);
    });
    main().Info1Click();
    EXPECT_TRUE(shownModally);
}

} // namespace
} // namespace kolvu::test
