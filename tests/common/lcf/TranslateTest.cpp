// Translating forms by component name, putting German back, and where files are read from.

#include "common/Translate.h"
#include "common/Lcf.h"
#include "common/StringTable.h"
#include "tests/common/lcf/FixtureForms.h"
#include "tests/common/lcf/LcfFixtures.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

// Resource holding the fixture form's own entries, named by its class name in upper case.
const QString kFormResource = QStringLiteral("TFRMFIXTURE");

// Joins the group's radio button texts in child order with '|', so one string shows both which
// item changed and whether a button was added.
QString radioTexts(TfrmFixture& f) {
    QStringList texts;
    for (QRadioButton* b : f.radios->findChildren<QRadioButton*>()) {
        texts.append(b->text());
    }
    return texts.join(u'|');
}

// Loads a file holding the given English entries for the fixture form.
void loadEntries(const LanguageFolder& folder, QList<LcfWriter::FormEntry> own,
                 QList<LcfWriter::FormEntry> base = {}) {
    // The default two-language fixture is used, so englishEntry's text lands in the second slot,
    // the one LanguageEnglish reads here.
    LcfFixture file;
    file.forms[kFormResource] = std::move(own);
    if (!base.isEmpty()) {
        file.forms[QStringLiteral("TFRMFIXTUREBASE")] = std::move(base);
    }
    folder.write(file.build());
    // A load that finds the file and its language returns 1; this ASSERT leaves only this helper,
    // so the caller goes on after a failure.
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
}

struct EntryCase {
    const char* name;
    const char* key;
    const char* text;
    std::function<QString(TfrmFixture&)> read;
    const char* expected;
    // Optional change to the form before translating; by default nothing.
    std::function<void(TfrmFixture&)> prepare = [](TfrmFixture&) {};
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryTest : public ::testing::TestWithParam<EntryCase> {
protected:
    // Widgets need a QApplication, made once for the whole run.
    void SetUp() override { ensureApplication(); }
};

TEST_P(EntryTest, SetsTheTextTheKeyNames) {
    const EntryCase& c = GetParam();
    // Declared before the form, so the form is destroyed first and the folder's destructor then
    // unloads the file.
    LanguageFolder folder;
    loadEntries(folder, {englishEntry(c.key, QString::fromUtf8(c.text))});
    TfrmFixture form;
    c.prepare(form);
    EXPECT_TRUE(TranslateComponent(&form));
    EXPECT_EQ(c.read(form), QString::fromUtf8(c.expected));
}

auto buttonText = [](TfrmFixture& f) { return f.button->text(); };
auto memoText = [](TfrmFixture& f) { return f.memo->toPlainText(); };

// Keys are Component-Property; names match in any case, and the form is reached by its own name.
// Items(n), Lines(n) and Columns<n> count from 0 and only change existing entries, so Items(2) on
// two radios, Lines(3) on three lines or Columns<3> on three columns change nothing. Columns take
// angle brackets, so Columns(1) is ignored, and text after a second dash is dropped. Unknown
// components, properties or parts, and components inside another window, keep their German text.
INSTANTIATE_TEST_SUITE_P(
    Keys, EntryTest,
    ::testing::Values(
        EntryCase{"ButtonCaption", "Button1-Caption", "Quit", buttonText, "Quit"},
        EntryCase{"FormCaption", "frmFixture-Caption", "Test", [](TfrmFixture& f) { return f.windowTitle(); },
                  "Test"},
        EntryCase{"FormNameInAnyCase", "FRMFIXTURE-Caption", "Test",
                  [](TfrmFixture& f) { return f.windowTitle(); }, "Test"},
        EntryCase{"ComponentNameInAnyCase", "button1-Caption", "Quit", buttonText, "Quit"},
        EntryCase{"LabelCaption", "Label1-Caption", "Surname", [](TfrmFixture& f) { return f.label->text(); },
                  "Surname"},
        EntryCase{"CheckBoxCaption", "CheckBox1-Caption", "marked only",
                  [](TfrmFixture& f) { return f.check->text(); }, "marked only"},
        EntryCase{"GroupBoxCaption", "RadioGroup1-Caption", "Sort order",
                  [](TfrmFixture& f) { return f.radios->title(); }, "Sort order"},
        EntryCase{"HintIsTheToolTip", "Button1-Hint", "Ends the program",
                  [](TfrmFixture& f) { return f.button->toolTip(); }, "Ends the program"},
        EntryCase{"RadioItem", "RadioGroup1-Items(1)", "Author", radioTexts, "Titel|Author"},
        EntryCase{"RadioItemBeyondTwoLines", "RadioGroup1-Items(2)", "Year", radioTexts, "Titel|Autor"},
        EntryCase{"RadioItemThirdOfThree", "RadioGroup1-Items(2)", "Year", radioTexts, "Titel|Autor|Year",
                  [](TfrmFixture& f) {
                      // Adds a third radio so that index 2 exists; the expected text shows it is
                      // then replaced.
                      f.radios->layout()->addWidget(new QRadioButton(QStringLiteral("Jahr"), f.radios));
                  }},
        EntryCase{"ComboItem", "ComboBox1-Items(1)", "in front",
                  [](TfrmFixture& f) { return f.combo->itemText(1); }, "in front"},
        EntryCase{"MemoThirdLine", "Memo1-Lines(2)", "Line 3", memoText, "Zeile 1\nZeile 2\nLine 3"},
        EntryCase{"MemoLineBeyondTheEnd", "Memo1-Lines(3)", "Line 4", memoText, "Zeile 1\nZeile 2\nZeile 3"},
        EntryCase{"TabSheetCaption", "TabSheet1-Caption", "General",
                  [](TfrmFixture& f) { return f.pages->tabText(0); }, "General"},
        EntryCase{"GridColumnTitle", "DBGrid1-Columns<1>.Title.Caption", "Author",
                  [](TfrmFixture& f) { return f.grid->horizontalHeaderItem(1)->text(); }, "Author"},
        EntryCase{"GridColumnBeyondTheEnd", "DBGrid1-Columns<3>.Title.Caption", "Price",
                  [](TfrmFixture& f) { return QString::number(f.grid->columnCount()); }, "3"},
        EntryCase{"MenuCaption", "Datei1-Caption", "&File", [](TfrmFixture& f) { return f.menu->title(); },
                  "&File"},
        EntryCase{"MenuEntryCaption", "Autoren1-Caption", "&Authors",
                  [](TfrmFixture& f) { return f.action->text(); }, "&Authors"},
        EntryCase{"PartOfAComposedControl", "MenuButton1-MainButton.Caption", "Receipt",
                  [](TfrmFixture& f) { return f.composedPart->text(); }, "Receipt"},
        EntryCase{"PartNameInAnyCase", "MenuButton1-mainbutton.Caption", "Receipt",
                  [](TfrmFixture& f) { return f.composedPart->text(); }, "Receipt"},
        EntryCase{"UnknownPartOfAComposedControl", "MenuButton1-MenuButton.Caption", "Receipt",
                  [](TfrmFixture& f) { return f.composedPart->text(); }, "Beleg"},
        EntryCase{"StatusPanel", "StatusBar1-Panels<0>.Text", "Ready",
                  [](TfrmFixture& f) { return f.panel->text(); }, "Ready"},
        EntryCase{"OwnedDialogCaption", "Dialog1-Caption", "Question",
                  [](TfrmFixture& f) { return f.dialog->windowTitle(); }, "Question"},
        EntryCase{"NotInsideAnotherWindow", "Button2-Caption", "Inside",
                  [](TfrmFixture& f) { return f.dialogButton->text(); }, "Innen"},
        EntryCase{"UnknownComponent", "Nobody-Caption", "Quit", buttonText, "Beenden"},
        EntryCase{"UnknownProperty", "Button1-Font.Name", "Arial", buttonText, "Beenden"},
        EntryCase{"RoundBracketBeforeTheEnd", "DBGrid1-Columns(1).Title.Caption", "Author",
                  [](TfrmFixture& f) { return f.grid->horizontalHeaderItem(1)->text(); }, "Autor"},
        EntryCase{"NoNumberInTheBrackets", "Memo1-Lines(x)", "Line", memoText, "Zeile 1\nZeile 2\nZeile 3"},
        EntryCase{"SecondDashEndsThePath", "Button1-Caption-old", "Quit", buttonText, "Quit"},
        EntryCase{"NoPropertyPath", "Button1", "Quit", buttonText, "Beenden"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    // Each test gets a fresh folder, unloaded and reset when the fixture ends.
    LanguageFolder folder;
};

// The form's own resource is applied over its ancestor's: the ancestor's Button1 entry loses,
// while Label1, found only in the ancestor, still applies.
TEST_F(TranslateTest, OwnClassWinsOverTheAncestor) {
    loadEntries(folder, {englishEntry("Button1-Caption", QStringLiteral("Own"))},
                {englishEntry("Button1-Caption", QStringLiteral("Base")),
                 englishEntry("Label1-Caption", QStringLiteral("Base label"))});
    TfrmFixture form;
    EXPECT_TRUE(TranslateComponent(&form));
    EXPECT_EQ(form.button->text(), QStringLiteral("Own"));
    EXPECT_EQ(form.label->text(), QStringLiteral("Base label"));
}

// Duplicate keys within one class are applied from last to first, so the first entry written is
// the one left on the label.
TEST_F(TranslateTest, EntriesOfOneClassApplyFromLastToFirst) {
    loadEntries(folder, {englishEntry("Label1-Caption", QStringLiteral("First")),
                         englishEntry("Label1-Caption", QStringLiteral("Second"))});
    TfrmFixture form;
    TranslateComponent(&form);
    EXPECT_EQ(form.label->text(), QStringLiteral("First"));
}

// Without a resource for the form's own class, TranslateComponent returns false and does not apply
// the ancestor's entries either.
TEST_F(TranslateTest, FalseAndNothingAppliedWithoutAResourceForTheOwnClass) {
    LcfFixture file;
    file.forms[QStringLiteral("TFRMFIXTUREBASE")] = {englishEntry("Button1-Caption", QStringLiteral("Base"))};
    folder.write(file.build());
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    TfrmFixture form;
    EXPECT_FALSE(TranslateComponent(&form));
    EXPECT_EQ(form.button->text(), QStringLiteral("Beenden"));
}

// An own resource with no entries still counts as found.
TEST_F(TranslateTest, EmptyOwnResourceIsTrue) {
    loadEntries(folder, {});
    TfrmFixture form;
    EXPECT_TRUE(TranslateComponent(&form));
}

// No file is loaded in this test, so TranslateComponent has nothing to read and the form keeps its
// texts.
TEST_F(TranslateTest, FalseWithoutAnOpenFile) {
    TfrmFixture form;
    EXPECT_FALSE(TranslateComponent(&form));
    EXPECT_EQ(form.button->text(), QStringLiteral("Beenden"));
}

TEST_F(TranslateTest, EntryWithoutTextForTheLanguageIsSkipped) {
    // The entry has a text only in the first slot; English reads the second, which is empty, so
    // Button1 keeps its German caption.
    loadEntries(folder, {{"Button1-Caption", {QStringLiteral("Ende"), std::nullopt}}});
    TfrmFixture form;
    EXPECT_TRUE(TranslateComponent(&form));
    EXPECT_EQ(form.button->text(), QStringLiteral("Beenden"));
}

TEST_F(TranslateTest, GermanAfterEnglishPutsTheFormsTextsBack) {
    LcfFixture file;
    file.languages = {1033};
    file.strings[64728] = {QStringLiteral("Kolvu cannot run twice")};
    file.forms[kFormResource] = {
        {"Button1-Caption", {QStringLiteral("Quit")}},
        {"Label1-Caption", {QStringLiteral("Surname")}},
        {"TabSheet1-Caption", {QStringLiteral("General")}},
        {"DBGrid1-Columns<0>.Title.Caption", {QStringLiteral("Title")}},
        {"Datei1-Caption", {QStringLiteral("&File")}},
        {"Memo1-Lines(0)", {QStringLiteral("Line 1")}},
    };
    folder.write(file.build());
    TfrmFixture form;
    EXPECT_TRUE(applyLanguage(&form, LanguageEnglish));
    EXPECT_TRUE(applyLanguage(&form, LanguageEnglish)); // activated again: the design texts stay known
    EXPECT_EQ(form.button->text(), QStringLiteral("Quit"));
    EXPECT_EQ(S(64728), QStringLiteral("Kolvu cannot run twice"));
    // Changed after translating, so the switch back must keep it.
    form.label->setText(QStringLiteral("Müller")); // the program's own later text

    EXPECT_FALSE(applyLanguage(&form, LanguageGerman));
    EXPECT_EQ(form.button->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(form.pages->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(form.grid->horizontalHeaderItem(0)->text(), QStringLiteral("Titel"));
    EXPECT_EQ(form.menu->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(form.memo->toPlainText(), QStringLiteral("Zeile 1\nZeile 2\nZeile 3"));
    EXPECT_EQ(form.label->text(), QStringLiteral("Müller"));
    EXPECT_EQ(S(64728), builtinText(64728));
    EXPECT_EQ(currentLanguageFile(), nullptr);
}

// Loading German, which returns 0, and unloading both remove the message override, so S falls back
// to the built-in text.
TEST_F(TranslateTest, SwitchingBackToGermanRemovesTheMessageOverride) {
    folder.write(LcfFixture::english().build());
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    EXPECT_EQ(S(64728), QStringLiteral("Kolvu cannot run twice"));
    EXPECT_EQ(LoadLanguageFile(languageFileName(), LanguageGerman), 0);
    EXPECT_EQ(S(64728), builtinText(64728));

    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    unloadLanguageFile();
    EXPECT_EQ(S(64728), builtinText(64728));
}

TEST_F(TranslateTest, FileListingGermanWithoutTextsKeepsTheProgramsTexts) {
    LcfFixture file;
    // The file lists two languages but gives a text only in the second slot. German loads with 1,
    // yet S keeps the built-in text, so German reads the empty first slot and an empty slot sets
    // no override.
    file.strings[64728] = {std::nullopt, QStringLiteral("Kolvu cannot run twice")};
    folder.write(file.build());
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageGerman), 1);
    EXPECT_EQ(S(64728), builtinText(64728));
}

// Clearing the setting makes the program's own directory the language folder.
TEST(LanguageFolderTest, IsTheProgramsFolderUnlessSet) {
    ensureApplication();
    setLanguageFolder(QString());
    EXPECT_EQ(languageFolder(), QCoreApplication::applicationDirPath());
}

// The name is looked up only in the language folder. An absolute path, a path relative to that
// folder that leads elsewhere, and a bare name while the current directory holds the file all
// return -1 and leave the override unset. The same bytes load once written into the folder.
TEST(LanguageFolderTest, FileInAnotherFolderIsNotRead) {
    ensureApplication();
    LanguageFolder programFolder; // empty
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray file = LcfFixture::english().build();
    {
        QFile out(elsewhere.filePath(languageFileName()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    const QString relative =
        QDir(programFolder.path()).relativeFilePath(elsewhere.filePath(languageFileName()));
    for (const QString& name : {elsewhere.filePath(languageFileName()), relative, languageFileName()}) {
        const QString before = QDir::currentPath();
        // With the current directory pointing at the file, a lookup against it would succeed; it
        // is restored after each try so later tests are unaffected.
        QDir::setCurrent(elsewhere.path());
        EXPECT_EQ(LoadLanguageFile(name, LanguageEnglish), -1) << qPrintable(name);
        QDir::setCurrent(before);
        EXPECT_EQ(S(64728), builtinText(64728));
    }
    programFolder.write(file);
    EXPECT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
}

} // namespace
} // namespace kolvu::test
