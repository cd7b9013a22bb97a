// The language switch: the window's texts, the messages and the formats.

#include "tests/shell/MainWindowFixture.h"

#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/Formats.h"
#include "platform/ui/UiTexts.h"
#include "shell/FileDialogComponent.h"
#include "shell/TAboutDlg.h"
#include "shell/TfrmVorgaben.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace kolvu::test {
namespace {

// Every language test starts with the language files taken from the program folder and an
// administrator row in kind, so user management is in force. The data module is then logged in
// directly as MEIER with the admin right, so no login dialog runs.
class LanguageTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The base TearDown sets the folder back to empty and the UI language back to 1031, so a
        // test that ends in English leaves nothing behind.
        setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
        addAdministrator();
        dm().UserName = QStringLiteral("MEIER");
        dm().UserAdminRecht = true;
    }
    // A NULL Sprache reads as 0 through toInt.
    int storedLanguage() { return value(QStringLiteral("SELECT Sprache FROM vorgaben")).toInt(); }
    // The UPDATE has no WHERE, so it sets every row of vorgaben. An invalid QVariant writes NULL.
    void setStoredLanguage(const QVariant& id) {
        exec(QStringLiteral("UPDATE vorgaben SET Sprache = :s"), {{QStringLiteral("s"), id}});
    }
    // Checks one sample from each translated part: the window's buttons, menus and title, the
    // string table, the data module's texts, the date and number formats, the UI language id, the
    // checked menu entry, the about dialog and the save dialog filter.
    void expectGerman() {
        EXPECT_EQ(main().LMDSpeedButton5->text(), QStringLiteral("Ausleihe"));
        EXPECT_EQ(main().Button1->text(), QStringLiteral("Beenden"));
        EXPECT_EQ(main().menu(QStringLiteral("Datei1"))->title(), QStringLiteral("&Datei"));
        EXPECT_EQ(main().menuAction(QStringLiteral("N5"))->text(), QString::fromUtf8("&über Kolvu"));
        EXPECT_EQ(main().windowTitle(), QString::fromUtf8("Marbo Büchereiverwaltung"));
        // German is the built-in language, so the string table must give the built-in text and not
        // a loaded translation.
        EXPECT_EQ(S(64602), builtinText(64602));
        EXPECT_EQ(dm().AusleiheText, QStringLiteral("Ausleihe"));
        EXPECT_EQ(dm().RueckgabeText, QString::fromUtf8("Rückgabe"));
        // For 5 March 2024, German gives day.month.year ("05.03.2024") and English gives
        // month/day/year ("03/05/2024").
        EXPECT_EQ(Formats::formatDate(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
        // 1234.5 with one decimal has a comma in German and a point in English, with no thousands
        // separator in either.
        EXPECT_EQ(Formats::formatNumber(1234.5, 1), QStringLiteral("1234,5"));
        EXPECT_EQ(ui::uiLanguage(), 1031);
        EXPECT_TRUE(main().menuAction(QStringLiteral("Deutsch1"))->isChecked());
        EXPECT_EQ(main().LMDAboutDlg1->caption(), QString::fromUtf8("Über Kolvu"));
        EXPECT_EQ(main().LMDAboutDlg1->customButtonCaption(), QStringLiteral("Systeminfo"));
        EXPECT_TRUE(main().SaveDialog1->filter().startsWith(QStringLiteral("Marbo Datenaustausch|")));
    }
};

// The test switches to German first, so the baseline does not depend on the language the window
// starts in. Going back to German at the end proves that the switch restores every part and not
// just the first load.
TEST_F(LanguageTest, SwitchingToEnglishAndBackTranslatesTheWindowTheMessagesAndTheFormats) {
    makeMain();
    main().Deutsch1Click();
    expectGerman();

    main().English1Click();
    // The English switch writes its id into the settings row at once, without waiting for a save.
    EXPECT_EQ(storedLanguage(), 1033);
    EXPECT_EQ(main().LMDSpeedButton5->text(), QStringLiteral("Lend"));
    EXPECT_EQ(main().Button1->text(), QStringLiteral("Quit"));
    EXPECT_EQ(main().menu(QStringLiteral("Datei1"))->title(), QStringLiteral("&File"));
    EXPECT_EQ(main().menuAction(QStringLiteral("Autoren1"))->text(), QStringLiteral("&Authors"));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Marbo Library Management"));
    EXPECT_EQ(S(64602), QStringLiteral("You do not have the rights needed to lend or return books."));
    EXPECT_EQ(dm().AusleiheText, QStringLiteral("Loan"));
    EXPECT_EQ(Formats::formatDate(QDate(2024, 3, 5)), QStringLiteral("03/05/2024"));
    EXPECT_EQ(Formats::formatNumber(1234.5, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(ui::uiLanguage(), 1033);
    EXPECT_TRUE(main().menuAction(QStringLiteral("English1"))->isChecked());
    EXPECT_EQ(main().LMDAboutDlg1->caption(), QStringLiteral("About Kolvu"));
    EXPECT_EQ(main().LMDAboutDlg1->customButtonCaption(), QStringLiteral("System info"));
    EXPECT_TRUE(main().SaveDialog1->filter().startsWith(QStringLiteral("Marbo data exchange|")));
    // The hint of a command that is not there speaks the language too.
    EXPECT_EQ(main().menuAction(QStringLiteral("Inventur1"))->toolTip(), TomMain::notAvailableHint());
    EXPECT_TRUE(TomMain::notAvailableHint().startsWith(QStringLiteral("This function")));

    main().Deutsch1Click();
    EXPECT_EQ(storedLanguage(), 1031);
    expectGerman();
}

// stored is the Sprache value before activation, where an invalid QVariant stands for NULL.
// english tells which set of texts is expected.
struct StoredLanguageCase {
    const char* name;
    QVariant stored; // invalid: NULL
    bool english;
};
// Gives gtest the case name to print, instead of a byte dump of the struct.
void PrintTo(const StoredLanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredLanguageTest : public LanguageTest, public ::testing::WithParamInterface<StoredLanguageCase> {};

// FormActivate applies the stored language. Tracing the cases: 1033 gives English, while 1031,
// NULL and the unknown 1036 all leave German, the language the window starts in.
TEST_P(StoredLanguageTest, TheActivationAppliesTheStoredLanguage) {
    const StoredLanguageCase& c = GetParam();
    setStoredLanguage(c.stored.isValid() ? c.stored : QVariant());
    makeMain();
    main().FormActivate();
    if (c.english) {
        EXPECT_EQ(main().LMDSpeedButton5->text(), QStringLiteral("Lend"));
        EXPECT_EQ(Formats::formatDate(QDate(2024, 3, 5)), QStringLiteral("03/05/2024"));
    } else {
        EXPECT_EQ(main().LMDSpeedButton5->text(), QStringLiteral("Ausleihe"));
        EXPECT_EQ(Formats::formatDate(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
        EXPECT_EQ(S(64602), builtinText(64602));
    }
}

// The lambda uses the case name as the parameter suffix, for example …/French, so a failure names
// the stored value.
INSTANTIATE_TEST_SUITE_P(Stored, StoredLanguageTest,
                         ::testing::Values(StoredLanguageCase{"German", 1031, false},
                                           StoredLanguageCase{"English", 1033, true},
                                           StoredLanguageCase{"Empty", QVariant(), false},
                                           StoredLanguageCase{"French", 1036, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings form stays German, its notices speak the program's language.
TEST_F(LanguageTest, TheSettingsNoticesSpeakTheLanguage) {
    // The notices are static functions that read the language at call time, so each one is checked
    // after each switch.
    makeMain();
    main().English1Click();
    EXPECT_TRUE(TfrmVorgaben::restartNotice().startsWith(QStringLiteral("Some changes to the settings")))
        << TfrmVorgaben::restartNotice().toStdString();
    EXPECT_EQ(TfrmVorgaben::resetNotice(),
              QStringLiteral("The settings have been reset. Kolvu must be restarted."));
    main().Deutsch1Click();
    EXPECT_TRUE(
        TfrmVorgaben::restartNotice().startsWith(QStringLiteral("Einige Änderungen in den Vorgaben")));
    EXPECT_EQ(TfrmVorgaben::resetNotice(),
              QString::fromUtf8("Einstellungen wurden zurückgesetzt. Kolvu muss neu gestartet werden."));
}

// The window is switched to English, then an unknown id is stored and the window activated. The
// English texts and formats stay, and the unknown id is left in the row rather than overwritten.
TEST_F(LanguageTest, AnUnknownStoredLanguageKeepsWhatWasShown) {
    makeMain();
    main().English1Click();
    setStoredLanguage(1036);
    main().FormActivate();
    EXPECT_EQ(main().LMDSpeedButton5->text(), QStringLiteral("Lend"));
    EXPECT_EQ(Formats::formatDate(QDate(2024, 3, 5)), QStringLiteral("03/05/2024"));
    EXPECT_EQ(storedLanguage(), 1036);
}

} // namespace
} // namespace kolvu::test
