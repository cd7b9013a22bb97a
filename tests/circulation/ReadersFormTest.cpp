// The readers form as the librarian drives it: passwords, deletes, closing,
// the search as you type, bad input, the loan list, the grid's marked rows,
// the language, and the reader search dialog.

#include "tests/circulation/DeskFixture.h"
#include "tests/support/KeyboardWalk.h"

#include "bulkedit/TfrmMultiEdit.h"
#include "circulation/CirculationCommands.h"
#include "circulation/TfrmAusleihen.h"
#include "circulation/TfrmKinder.h"
#include "circulation/TfrmSelectKind.h"
#include "circulation/TfrmSucheLeser.h"
#include "commands/CommandIds.h"
#include "common/PasswordHash.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "platform/core/Settings.h"
#include "platform/ui/ScanEdit.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <optional>

namespace kolvu::test {
namespace {

// The queued work of a focus change (the checks on leaving an edit) has run.
void settle() {
    // Repeated, since events posted while earlier ones are handled wait for the next pass.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

class ReadersFormTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'F'"));
        // Each test starts with SpeichernFragen set to 'F' and three active readers: Paul in 3a,
        // Müller in 4b and Zander in L, with cards ending 015, 022 and 039, so the next card code
        // is 2000002000044.
        m_paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul"), QStringLiteral("3a"),
                            QStringLiteral("2000002000015")});
        m_mueller = addReader({QStringLiteral("Müller"), QStringLiteral("Jürgen"), QStringLiteral("4b"),
                               QStringLiteral("2000002000022")});
        m_zoe = addReader({QStringLiteral("Zander"), QStringLiteral("Zoë"), QStringLiteral("L"),
                           QStringLiteral("2000002000039")});
    }
    void TearDown() override {
        // The form is hidden before the registry that made it is dropped, and both before DeskTest
        // tears down.
        if (m_form && m_form->isVisible()) {
            m_form->hide();
        }
        m_commands.reset();
        DeskTest::TearDown();
    }

    // The form shown (without blocking, so that the test can drive it) and activated;
    // `before` sets the user's rights first.
    TfrmKinder& open(const std::function<void(TdmVudadov&)>& before = {}) {
        // The first open starts the desk and builds the registry and the form once; later opens in
        // the same test show that same form again.
        if (!m_commands) {
            start();
            m_commands = std::make_unique<CommandRegistry>(dm());
            registerCirculationCommands(*m_commands);
            m_form = m_commands->form<TfrmKinder>(cmd::Kinder);
        }
        // `before` runs on each open, so a loop can give every case its own rights.
        if (before) {
            before(dm());
        }
        // The activation puts the focus into the search edit: that is the sign it has run.
        if (QWidget* focused = m_form->focusWidget()) {
            focused->clearFocus();
        }
        // Shown again, the form is activated when the focus comes from another window.
        m_elsewhere.show();
        m_elsewhere.activateWindow();
        EXPECT_TRUE(waitFor([&] { return m_elsewhere.isActiveWindow(); }));
        m_form->show();
        m_form->activateWindow();
        EXPECT_TRUE(waitFor([&] { return m_form->isActiveWindow() && m_form->edFilter->hasFocus(); }));
        return *m_form;
    }
    TfrmKinder& form() { return *m_form; }
    // Unlike the logic test's helper this keeps the search filter, so the reader must be among the
    // rows shown.
    void standOn(int readerId) { ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), readerId)); }
    // Types into a control and leaves it for the next one, as the Tab key does.
    void typeAndLeave(QWidget* widget, const QString& text) {
        widget->setFocus();
        ASSERT_TRUE(waitFor([&] { return widget->hasFocus(); }));
        // In a line edit the selection makes the typed text replace the content.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->selectAll();
        }
        QTest::keyClicks(widget, text);
        QTest::keyClick(widget, Qt::Key_Tab);
        // The checks on leaving run queued after the Tab, so they are let run before the caller
        // looks.
        settle();
    }
    QVariant reader(int id, const char* column) {
        // Reads the column straight from the database, so it shows what was saved, not what the
        // form's dataset holds; the column name goes into the SQL text and must be a fixed one.
        return value(QStringLiteral("SELECT %1 FROM kind WHERE Id = :id").arg(QString::fromUtf8(column)),
                     {{QStringLiteral("id"), id}});
    }
    void grab(const QString& name, QWidget* window = nullptr) {
        // Screenshots are written only when KOLVU_READERS_SCREENSHOTS names a folder; otherwise
        // nothing happens.
        const QString folder = qEnvironmentVariable("KOLVU_READERS_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QApplication::processEvents();
            (window ? window : &form())->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    // Fits open()'s `before`, for tests that need every right.
    static void allRights(TdmVudadov& module) { module.SetAllRights(true); }

    int m_paul = 0, m_mueller = 0, m_zoe = 0;
    QWidget m_elsewhere;
    std::unique_ptr<CommandRegistry> m_commands;
    TfrmKinder* m_form = nullptr;
};

TEST_F(ReadersFormTest, TheMainWindowsCommandsOpenTheFormAndTheSearch) {
    start();
    CommandRegistry commands(dm());
    registerCirculationCommands(commands);
    ASSERT_TRUE(commands.isRegistered(cmd::Kinder));
    ASSERT_TRUE(commands.isRegistered(cmd::SucheLeser));
    for (const CommandId id : {cmd::Kinder, cmd::SucheLeser}) {
        bool seen = false;
        // The closure has to run while run() is blocked in the modal form: it finds that form as
        // the active modal widget, notes whether its title matches the command and closes it with
        // its cancel button.
        later([&] {
            ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* window = qobject_cast<ui::Form*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            seen = window->windowTitle() ==
                   (id == cmd::Kinder ? QStringLiteral("Leser") : QStringLiteral("Leser Suchen"));
            window->cancelButton()->click();
        });
        EXPECT_TRUE(commands.run(id));
        EXPECT_TRUE(seen) << id.key();
    }
    auto* readers = commands.existingForm<TfrmKinder>(cmd::Kinder);
    ASSERT_NE(readers, nullptr);
    // While the form exists the readers' scroll shows the hourglass through it.
    dm().tblKind.events().beforeScroll(dm().tblKind);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    dm().tblKind.events().afterScroll(dm().tblKind);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(readers->windowName(), QStringLiteral("Kinder"));
    for (const char* name :
         {"DBNavigator1", "DBNavigator2",  "ComboBox1",       "edFilter",       "CheckBox1",
          "tsDetails",    "tsTabelle",     "tsVudadov",       "tsHistory",      "tsBenutzerdaten",
          "TabSheet1",    "DBEdit1",       "DBEdit2",         "DBEdit9",        "DBEdit13",
          "DBEdit24",     "DBEdit25",      "DBMemo1",         "DBRadioGroup1",  "DBLookupComboBox1",
          "pwEdit",       "DBCBUserAdmin", "DBCheckBox3",     "edCreateuser",   "edUpdateUser",
          "DBGrid1",      "DBGrid2",       "DBGrid3",         "editRows",       "deleteRows",
          "Copy1",        "popupneu",      "Buchzurckgeben1", "Buchverlngern1", "Button1",
          "Button2",      "Button3",       "Button4",         "btnVerlaengern", "StatusBar1"}) {
        // Each listed name must resolve to a child object of the form.
        EXPECT_NE(readers->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

// ---- Passwords ---------------------------------------------------------------------------

TEST_F(ReadersFormTest, APasswordIsStoredOnlyFromAnEditableChangedEditAndOnlyAsAHash) {
    // Müller's row holds the hash of "alt", Paul's none; each case sets the rights and the user
    // afresh, stands on Müller and types into pwEdit on the user-data page. A changed entry in a
    // writable edit is asked for again and its hash stored on a match; the password already
    // stored, an empty edit, a read-only edit or a different confirmation leave the column as it
    // was.
    exec(QStringLiteral("UPDATE kind SET Username = 'paul', usergruppe = 2 WHERE Id = :id"),
         {{QStringLiteral("id"), m_paul}});
    exec(QStringLiteral("UPDATE kind SET Username = 'juergen', usergruppe = 2, Passwort = :p WHERE Id = :id"),
         {{QStringLiteral("id"), m_mueller}, {QStringLiteral("p"), hashPassword(QStringLiteral("alt"))}});
    struct Case {
        const char* what;
        bool userAdmin;
        bool ownRow;
        QString typed;
        std::optional<QString> confirmation; // std::nullopt: no confirmation box expected
        bool stored;
    } cases[] = {
        {"the password already stored", true, false, QStringLiteral("alt"), std::nullopt, false},
        {"his own row", false, true, QStringLiteral("neu1"), QStringLiteral("neu1"), true},
        {"another's row without the user administration", false, false, QStringLiteral("neu2"), std::nullopt,
         false},
        {"another's row with the user administration", true, false, QStringLiteral("neu3"),
         QStringLiteral("neu3"), true},
        {"tabbing through the empty edit", true, false, QString(), std::nullopt, false},
        {"a confirmation that differs", true, false, QStringLiteral("neu4"), QStringLiteral("neu5"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = reader(m_mueller, "Passwort").toString();
        open([&](TdmVudadov& module) {
            module.SetAllRights(false);
            module.AendernRecht = true;
            module.UserAdminRecht = c.userAdmin;
            module.UserID = c.ownRow ? m_mueller : m_paul;
            module.UserName = c.ownRow ? QStringLiteral("JUERGEN") : QStringLiteral("PAUL");
        });
        standOn(m_mueller);
        form().PageControl1->setCurrentWidget(form().tsBenutzerdaten);
        // The edit is writable only with the user administration or on the user's own row.
        EXPECT_EQ(form().pwEdit->isReadOnly(), !(c.userAdmin || c.ownRow));
        // The confirmation and any mismatch warning are queued before typing, as the check runs on
        // leaving the edit.
        if (c.confirmation) {
            dialogs().expectInput(*c.confirmation, QStringLiteral("Passwortprüfung"));
            if (*c.confirmation != c.typed) {
                dialogs().expectMessage(MsgType::Warning, QStringLiteral("stimmen nicht überein"));
            }
        }
        typeAndLeave(form().pwEdit, c.typed);
        EXPECT_TRUE(dialogs().pending().isEmpty());
        const QString after = reader(m_mueller, "Passwort").toString();
        if (c.stored) {
            // Stored means a hash that verifies against the typed text and differs from it.
            EXPECT_TRUE(verifyPassword(c.typed, after));
            EXPECT_NE(after, c.typed);
            // The round trip: he logs in with what was typed.
            EXPECT_TRUE(dm().getUserRights(QStringLiteral("juergen"), c.typed));
        } else {
            EXPECT_EQ(after, before);
        }
        // In every case nothing stays pending in the module and the row is not left in edit.
        EXPECT_TRUE(dm().PendingPassword.isEmpty());
        EXPECT_FALSE(dm().tblKind.isEditing());
        // Hidden so that the next case's open() activates the form afresh; the dialog record is
        // cleared for the next case.
        form().hide();
        dialogs().clear();
    }
}

// ---- Deleting marked rows ------------------------------------------------------------------

TEST_F(ReadersFormTest, DeletingMarkedRowsNeedsTheRightAndKeepsReadersWithLoans) {
    // Müller has a copy lent, and the marked rows are Müller and Paul. Nothing marked gives only
    // box 64757; a No to question 64754 still ends with 64757; without Schreibrecht the question
    // is followed by 64713; with the right and Yes, Paul goes and the closing message lists Müller
    // as not deleted.
    addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), m_mueller, testToday());
    struct Case {
        const char* what;
        bool right;
        bool mark;
        Button answer;
        QStringList boxes;
        QList<int> left;
    } cases[] = {
        {"nothing marked", true, false, Yes, {S(64757)}, {m_paul, m_mueller, m_zoe}},
        {"answered No", true, true, No, {S(64754), S(64757)}, {m_paul, m_mueller, m_zoe}},
        {"without the right", false, true, Yes, {S(64754), S(64713)}, {m_paul, m_mueller, m_zoe}},
        {"one reader with a copy lent",
         true,
         true,
         Yes,
         {S(64754), S(64755) + QStringLiteral("1") + S(64756) +
                        QStringLiteral("\r\n\r\nNicht gelöscht:\r\nMüller, Jürgen: ")},
         {m_mueller, m_zoe}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The form closes after each delete, so every case opens it again with its own right.
        open([&](TdmVudadov& module) {
            module.SetAllRights(true);
            module.Schreibrecht = c.right;
        });
        form().PageControl1->setCurrentWidget(form().tsTabelle);
        form().DBGrid1->clearSelectedRows();
        // A row is marked by standing on it and selecting the current row.
        if (c.mark) {
            for (int id : {m_mueller, m_paul}) {
                standOn(id);
                form().DBGrid1->setCurrentRowSelected(true);
            }
        }
        for (const QString& box : c.boxes) {
            // Only question 64754 gets the case's answer; every other box is acknowledged with Ok.
            dialogs().expectMessage(box, box == S(64754) ? c.answer : Ok);
        }
        form().deleteRowsClick();
        EXPECT_TRUE(dialogs().pending().isEmpty());
        EXPECT_FALSE(form().isVisible()); // the form closes in any case
        QList<int> left;
        // The rows left are read from the database in id order, as the cases list them.
        for (const QVariantList& row : sql().select(QStringLiteral("SELECT Id FROM kind ORDER BY Id")).rows) {
            left << row.value(0).toInt();
        }
        EXPECT_EQ(left, c.left);
        dialogs().clear();
    }
}

TEST_F(ReadersFormTest, TheReadersNotDeletedAreHeadedInTheLanguageShown) {
    // With English chosen, the list of readers kept is headed "Not deleted" from the language file
    // in the program folder; the guard unloads it and clears the folder even when a check fails,
    // so later tests see German again.
    addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), m_mueller, testToday());
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    const auto germanAgain = qScopeGuard([] {
        unloadLanguageFile();
        setLanguageFolder(QString());
    });
    open([](TdmVudadov& module) {
        module.SetAllRights(true);
        module.SetSprache(LanguageEnglish);
    });
    form().PageControl1->setCurrentWidget(form().tsTabelle);
    form().DBGrid1->clearSelectedRows();
    standOn(m_mueller);
    form().DBGrid1->setCurrentRowSelected(true);
    dialogs().expectMessage(S(64754), Yes);
    dialogs().expectMessage(QStringLiteral("\r\n\r\nNot deleted:\r\nMüller, Jürgen: "), Ok);
    form().deleteRowsClick();
    EXPECT_TRUE(dialogs().pending().isEmpty());
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Id = :id"), {{QStringLiteral("id"), m_mueller}})
            .toInt(),
        1);
}

// ---- Closing, the search and bad input -----------------------------------------------------------

TEST_F(ReadersFormTest, ClosingAsksAboutAnUnsavedEditBeforeTheSearchIsCleared) {
    // Yes runs before No: Yes saves its phone number and No discards its own, so after both passes
    // the column still holds the one from Yes. Either answer closes the form, empties the search
    // and leaves no edit open.
    for (const Button answer : {Yes, No}) {
        SCOPED_TRACE(answer == Yes ? "Yes" : "No");
        open(allRights);
        form().edFilter->setText(QStringLiteral("pup"));
        standOn(m_paul);
        form().PageControl1->setCurrentWidget(form().tsDetails);
        typeAndLeave(form().DBEdit7, answer == Yes ? QStringLiteral("0431 1") : QStringLiteral("0431 2"));
        ASSERT_TRUE(dm().tblKind.isEditing());
        dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("ohne zu speichern"), answer);
        form().close();
        EXPECT_TRUE(dialogs().pending().isEmpty());
        EXPECT_FALSE(form().isVisible());
        // No keeps what the Yes before has saved.
        EXPECT_EQ(reader(m_paul, "Telefon"), QStringLiteral("0431 1"));
        EXPECT_TRUE(form().edFilter->text().isEmpty());
        EXPECT_TRUE(dm().suchText().isEmpty());
        EXPECT_FALSE(dm().tblKind.isEditing());
    }
}

TEST_F(ReadersFormTest, ARefusedSaveKeepsTheSearchAndTheEdit) {
    // Müller's user name makes Paul's "JUERGEN" a duplicate, though the case differs. Changing the
    // search tries to save the edit; the refusal shows error 64716, puts the search text back to
    // "u" and keeps the edit with its phone number.
    exec(QStringLiteral("UPDATE kind SET Username = 'juergen' WHERE Id = :id"),
         {{QStringLiteral("id"), m_mueller}});
    open(allRights);
    form().edFilter->setText(QStringLiteral("u"));
    standOn(m_paul);
    form().PageControl1->setCurrentWidget(form().tsBenutzerdaten);
    // The user name is taken: the rule refuses to save and empties it.
    dialogs().expectMessage(MsgType::Error, S(64716));
    dm().tblKind.edit();
    dm().tblKind.fieldByName(QStringLiteral("Username")).setAsString(QStringLiteral("JUERGEN"));
    dm().tblKind.fieldByName(QStringLiteral("Telefon")).setAsString(QStringLiteral("123"));
    form().edFilter->setText(QStringLiteral("uz"));
    EXPECT_TRUE(dialogs().pending().isEmpty());
    EXPECT_EQ(form().edFilter->text(), QStringLiteral("u"));
    EXPECT_EQ(dm().suchText(), QStringLiteral("u"));
    EXPECT_TRUE(dm().tblKind.isEditing());
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Telefon")).asString(), QStringLiteral("123"));
    dm().tblKind.cancel();
}

TEST_F(ReadersFormTest, TheSearchAsYouTypeFindsNamesInAnyCaseWithUmlautsAndLiterally) {
    // Six readers, one inactive: every count below leaves out the inactive Mueller, so "er" finds
    // Müller and Zander and the empty search shows five. "mül" finds Müller but not Mueller, "0%"
    // only "100%" and "a_b" only "A_B", so "%" and "_" are matched as they stand.
    addReader({QStringLiteral("100%"), QStringLiteral("A_B")});
    addReader({QStringLiteral("1000"), QStringLiteral("AxB")});
    addReader(
        {QStringLiteral("Mueller"), QStringLiteral("Alt"), QStringLiteral("9a"), {}, QStringLiteral("F")});
    open();
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("mül"), 1},
        {QStringLiteral("MÜLLER"), 1},
        {QStringLiteral("jürgen"), 1},
        {QStringLiteral("zoë"), 1},
        {QStringLiteral("0%"), 1},
        {QStringLiteral("a_b"), 1},
        {QStringLiteral("er"), 2},
        {QStringLiteral("2000002000039"), 1},
        {QString(), 5},
    };
    for (const auto& [text, rows] : cases) {
        form().edFilter->setText(text);
        EXPECT_EQ(dm().tblKind.recordCount(), rows) << text.toStdString();
    }
}

TEST_F(ReadersFormTest, TooLongAClassPostcodeOrYearIsRefusedAndTheEditKeepsIt) {
    // Each refused entry shows an error naming the field and, for class and year, its maximum, and
    // the edit keeps the text and the focus. Nothing reaches the database: after the cancel Paul's
    // class is still 3a.
    open(allRights);
    standOn(m_paul);
    struct Case {
        // A pointer to member, so each case names its edit on the form.
        ui::DBEdit* TfrmKinder::*edit;
        QString text;
        QString message;
    } cases[] = {
        {&TfrmKinder::DBEdit8, QStringLiteral("10a-Sport-1"),
         QStringLiteral("„Klasse“ ist zu lang: höchstens 10")},
        {&TfrmKinder::DBEdit5, QStringLiteral("D-24103 Kiel"), QStringLiteral("„PLZ“ ist zu lang")},
        {&TfrmKinder::DBEdit10, QStringLiteral("19999"),
         QStringLiteral("„Geb.- Jahr“ ist zu lang: höchstens 4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ui::DBEdit* edit = form().*c.edit;
        edit->setFocus();
        ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
        edit->selectAll();
        dialogs().expectMessage(MsgType::Error, c.message);
        QTest::keyClicks(edit, c.text);
        QTest::keyClick(edit, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(dialogs().pending().isEmpty());
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Escape);
    }
    dm().tblKind.cancel();
    EXPECT_EQ(reader(m_paul, "Klasse"), QStringLiteral("3a"));
}

TEST_F(ReadersFormTest, LeavingTheClassOrTheBarcodeChecksThem) {
    // The class "a10" gives error 64753 on leaving and "10a" passes; Müller's card code gives the
    // warning naming him. The row keeps both values as typed until the cancel.
    open(allRights);
    standOn(m_paul);
    dialogs().expectExactMessage(MsgType::Error, S(64753));
    typeAndLeave(form().DBEdit8, QStringLiteral("a10"));
    typeAndLeave(form().DBEdit8, QStringLiteral("10a"));
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("für den Leser Müller,Jürgen vergeben"));
    typeAndLeave(form().DBEdit9, QStringLiteral("2000002000022"));
    EXPECT_TRUE(dialogs().pending().isEmpty());
    // Both values stay as typed.
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Klasse")).asString(), QStringLiteral("10a"));
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Barcode")).asString(),
              QStringLiteral("2000002000022"));
    dm().tblKind.cancel();
}

TEST_F(ReadersFormTest, APastedNameWithATabIsSavedWithoutIt) {
    // The pasted tab becomes a blank and the trailing line break is dropped, and Button2 then
    // saves that to the database.
    open(allRights);
    standOn(m_paul);
    form().DBEdit2->setFocus();
    ASSERT_TRUE(waitFor([&] { return form().DBEdit2->hasFocus(); }));
    form().DBEdit2->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("Pu\tpil\r\n"));
    QTest::keyClick(form().DBEdit2, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form().DBEdit2, Qt::Key_Tab);
    form().Button2->click();
    EXPECT_EQ(reader(m_paul, "Name"), QStringLiteral("Pu pil"));
}

TEST_F(ReadersFormTest, TabWalksTheDetailsColumnByColumnAndLeavesTheRemarks) {
    open(allRights);
    standOn(m_paul);
    exec(QStringLiteral("UPDATE kind SET MaxVudadovInd = 'T' WHERE Id = :id"),
         {{QStringLiteral("id"), m_paul}});
    form().Button4->click(); // "aktualisieren": the own limit's edit shows
    // Paul is located again after Button4's reload, so the details show his row with the own
    // limit's edit.
    standOn(m_paul);
    settle();
    const QStringList forward =
        QStringLiteral("DBEdit2 DBEdit3 DBEdit4 DBEdit5 DBEdit6 DBEdit7 DBEdit11 DBEdit12 DBMemo1 DBEdit8 "
                       "DBEdit9 Button1 DBEdit10 DBRadioGroup1/M DBCheckBox1 DBCheckBox2 DBEdit1")
            .split(u' ');
    // The walk is compared as a whole, so adding or moving a control on the page changes this
    // list.
    EXPECT_EQ(tabStops(form().DBEdit2, form().tsDetails), forward);
    // The remarks take no TAB: Tab goes on to the class.
    form().DBMemo1->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form().DBMemo1, QStringLiteral("liest gern"));
    QTest::keyClick(form().DBMemo1, Qt::Key_Tab);
    EXPECT_TRUE(form().DBEdit8->hasFocus());
    EXPECT_EQ(form().DBMemo1->toPlainText(), QStringLiteral("liest gern"));
    dm().tblKind.cancel();
    // Accelerators: "Speichern und beenden", "abbrechen", "neu".
    EXPECT_EQ(QKeySequence::mnemonic(form().Button2->text()), QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(QKeySequence::mnemonic(form().Button3->text()), QKeySequence(Qt::ALT | Qt::Key_B));
    EXPECT_EQ(QKeySequence::mnemonic(form().Button1->text()), QKeySequence(Qt::ALT | Qt::Key_N));
    // Ctrl+Insert in an edit or the remarks copies the text selected; nothing is inserted.
    for (QWidget* field : std::initializer_list<QWidget*>{form().edFilter, form().DBEdit2, form().DBMemo1}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // The clipboard is emptied so that only the Ctrl+Insert can fill it.
        QApplication::clipboard()->clear();
        field->setFocus();
        QString selected;
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            // edFilter starts empty and gets text typed; the detail edit and the memo have text of
            // their own.
            if (edit == form().edFilter) {
                QTest::keyClicks(edit, QStringLiteral("Pu"));
            }
            edit->selectAll();
            selected = edit->selectedText();
        } else {
            auto* memo = qobject_cast<QPlainTextEdit*>(field);
            ASSERT_NE(memo, nullptr);
            memo->setPlainText(QStringLiteral("liest gern"));
            memo->selectAll();
            selected = memo->textCursor().selectedText();
        }
        ASSERT_FALSE(selected.isEmpty());
        QTest::keyClick(field, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), selected);
        // Ctrl+Insert in a text field must not start a new reader.
        EXPECT_NE(dm().tblKind.state(), db::DataSetState::Insert);
    }
    form().edFilter->clear();
    // Setting the memo's text may have started an edit; it is cancelled before the grid is used.
    if (dm().tblKind.isEditing()) {
        dm().tblKind.cancel();
    }
    // Elsewhere, from the grid: a new reader.
    form().PageControl1->setCurrentWidget(form().tsTabelle);
    form().DBGrid1->setFocus();
    // In the grid, Ctrl+Insert does insert a row.
    QTest::keyClick(form().DBGrid1, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(dm().tblKind.state(), db::DataSetState::Insert);
    dm().tblKind.cancel();
    form().PageControl1->setCurrentWidget(form().tsDetails);
    form().DBEdit2->setFocus();
    // Alt+N reaches Button1, which fills in the next card code.
    QTest::keyClick(form().DBEdit2, Qt::Key_N, Qt::AltModifier);
    // The button clicks itself a moment later, as a click with the mouse would look.
    EXPECT_TRUE(waitFor([&] { return form().DBEdit9->text() == QStringLiteral("2000002000044"); }));
    dm().tblKind.cancel();
}

TEST_F(ReadersFormTest, NeuAndANewReaderGetTheNextCardCode) {
    // Button1 and the navigator's Insert both give 2000002000044: the highest card, 2000002000039,
    // plus one in its first twelve digits, with check digit 4.
    open(allRights);
    standOn(m_paul);
    form().Button1->click();
    EXPECT_EQ(form().DBEdit9->text(), QStringLiteral("2000002000044"));
    dm().tblKind.cancel();
    form().DBNavigator2->btnClick(ui::NavButton::Insert);
    EXPECT_EQ(dm().tblKind.state(), db::DataSetState::Insert);
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Barcode")).asString(),
              QStringLiteral("2000002000044"));
    dm().tblKind.cancel();
}

TEST_F(ReadersFormTest, AFormThatIsNotActiveIsLeftAlone) {
    // With another window active, an insert on tblKind gets no card code from the form and its
    // status line is not updated.
    open(allRights);
    m_elsewhere.activateWindow();
    ASSERT_TRUE(waitFor([&] { return m_elsewhere.isActiveWindow(); }));
    const QString status = form().StatusText->text();
    standOn(m_zoe);
    dm().tblKind.insert();
    // No card from the form, and its status line still tells of the reader it showed.
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Barcode")).asString(), QString());
    EXPECT_EQ(form().StatusText->text(), status);
    dm().tblKind.cancel();
}

// The hourglass while the readers scroll; the cursor shown before comes back, an
// hourglass left behind does not, and only the form's own cursor is taken away.
TEST_F(ReadersFormTest, TheScrollShowsTheHourglassAndBringsBackTheCursorShownBefore) {
    open(allRights);
    standOn(m_paul);
    struct Case {
        std::optional<Qt::CursorShape> before; // set by someone else before the scroll
        std::optional<Qt::CursorShape> after;  // shown after it
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {Qt::WaitCursor, Qt::WaitCursor}, // the other's hourglass, the form's own gone
        {Qt::IBeamCursor, Qt::IBeamCursor},
    };
    QObject receiver;
    std::optional<Qt::CursorShape> during;
    // readersScrolling is emitted during the scroll; the receiver records the override cursor at
    // that moment.
    QObject::connect(&dm(), &TdmVudadov::readersScrolling, &receiver, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        during = cursor ? std::optional(cursor->shape()) : std::nullopt;
    });
    for (const Case& c : cases) {
        // The trace shows the cursor set before, BlankCursor standing for none.
        SCOPED_TRACE(int(c.before.value_or(Qt::BlankCursor)));
        if (c.before) {
            QApplication::setOverrideCursor(*c.before);
        }
        during.reset();
        // first() then next() makes the readers scroll.
        dm().tblKind.first();
        dm().tblKind.next();
        EXPECT_EQ(during, std::optional(Qt::WaitCursor));
        const QCursor* cursor = QApplication::overrideCursor();
        EXPECT_EQ(cursor ? std::optional(cursor->shape()) : std::nullopt, c.after);
        // The test takes back its own cursor; after its WaitCursor nothing remains, so the form
        // popped only its own hourglass.
        if (c.before) {
            QApplication::restoreOverrideCursor();
        }
        if (c.before == Qt::WaitCursor) {
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    }
}

// ---- Loan list ----------------------------------------------------------------------------------------

TEST_F(ReadersFormTest, TheButtonExtendsTheOneCopyOfAReaderFromAnyPage) {
    // Paul holds one copy, Müller two.
    const int momo =
        addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), m_paul, testToday().addDays(-5));
    addLentCopy(QStringLiteral("Ronja"), QStringLiteral("1000000000002"), m_mueller, testToday());
    addLentCopy(QStringLiteral("Emil"), QStringLiteral("1000000000003"), m_mueller, testToday());
    open(allRights);
    standOn(m_mueller);
    EXPECT_FALSE(form().btnVerlaengern->isEnabled()); // two copies: only from the loan list
    standOn(m_paul);
    EXPECT_TRUE(form().btnVerlaengern->isEnabled());
    // The confirmation and the message after it name the copy's title between string-table texts.
    dialogs().expectMessage(MsgType::Confirmation, S(64779) + QStringLiteral("\r\nMomo\r\n") + S(64780), Yes);
    dialogs().expectMessage(MsgType::Information, S(64781) + QStringLiteral("\r\nMomo\r\n") + S(64782));
    form().btnVerlaengern->click();
    EXPECT_TRUE(dialogs().pending().isEmpty());
    EXPECT_EQ(loanDateOf(momo), iso(testToday()));
    // The extension logged a return and a loan.
    EXPECT_EQ(logRows().size(), 2);
    EXPECT_FALSE(dm().qryVudadov.active()); // open only while its page is shown

    form().PageControl1->setCurrentWidget(form().tsVudadov);
    ASSERT_TRUE(dm().qryVudadov.active());
    EXPECT_EQ(form().DBGrid2->model()->rowCount(), 1);
    // PopUpBuchGridPopup sets the menu's items from the loan list: the return is offered while the
    // list has a row.
    form().PopUpBuchGridPopup();
    EXPECT_TRUE(form().Buchzurckgeben1->isEnabled());
    form().Buchzurckgeben1Click();
    EXPECT_EQ(borrowerOf(momo), 0);
    EXPECT_EQ(form().DBGrid2->model()->rowCount(), 0);
    form().PopUpBuchGridPopup();
    EXPECT_FALSE(form().Buchzurckgeben1->isEnabled());
    // With no copy left, the extend button is off too.
    EXPECT_FALSE(form().btnVerlaengern->isEnabled());
    form().PageControl1->setCurrentWidget(form().tsHistory);
    EXPECT_FALSE(dm().qryVudadov.active());
    // One row for each day, action and copy: the two returns of today are one.
    EXPECT_EQ(form().DBGrid3->model()->rowCount(), 2);
}

// ---- Marked rows ---------------------------------------------------------------------------------------

TEST_F(ReadersFormTest, TheBulkChangeIncludesTheCurrentRowAndKeepsThePage) {
    open(allRights);
    // Zoë is marked and Paul is only the current row; editRowsClick opens the bulk dialog in
    // reader mode with both, so two rows get the new place and Müller none. The form keeps its
    // page afterwards.
    form().PageControl1->setCurrentWidget(form().tsTabelle);
    standOn(m_zoe);
    form().DBGrid1->setCurrentRowSelected(true);
    standOn(m_paul);
    bool ran = false;
    // The closure drives the modal dialog while editRowsClick waits on it: it ticks the place,
    // types it, answers the question and expects the report of two rows changed.
    later([&] {
        ASSERT_TRUE(waitFor(
            [] { return qobject_cast<TfrmMultiEdit*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* dialog = qobject_cast<TfrmMultiEdit*>(QApplication::activeModalWidget());
        EXPECT_EQ(dialog->Modus, TfrmMultiEdit::ModusKind());
        EXPECT_TRUE(waitFor([&] { return dialog->PanelKind->isVisible(); }));
        dialog->cbOrt->click();
        dialog->edOrt->setText(QStringLiteral("Plön"));
        grab(QStringLiteral("bulk-change"), dialog);
        dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("unwiderruflich"), Yes);
        dialogs().expectMessage(MsgType::Information,
                                QStringLiteral("Es wurden 2 Datensätze geändert, 0 nicht geändert."));
        dialog->btnOK->click();
        ran = true;
    });
    form().editRowsClick();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialogs().pending().isEmpty());
    EXPECT_EQ(reader(m_zoe, "Ort"), QStringLiteral("Plön"));
    EXPECT_EQ(reader(m_paul, "Ort"), QStringLiteral("Plön"));
    EXPECT_TRUE(reader(m_mueller, "Ort").isNull());
    EXPECT_TRUE(form().SeiteBeibehalten);
}

TEST_F(ReadersFormTest, CopyingTheGridPutsItsRowsOnTheClipboard) {
    open();
    // The question naming "an Excel übergeben" is answered Cancel, and the clipboard is filled
    // anyway.
    dialogs().expectMessage(QStringLiteral("an Excel übergeben"), Cancel);
    form().Copy1Click();
    // Four lines: the header and the three readers in name order, Müller first; a trailing line
    // break would make a fifth.
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Name\tVorname\tBarcode\tKlasse\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Müller\tJürgen\t2000002000022\t4b\t")));
}

// ---- Sort, layout and language ----------------------------------------------------------------------------

TEST_F(ReadersFormTest, SortAndLayoutAreKeptAndTheTitlesFollowTheLanguage) {
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    const auto germanAgain = qScopeGuard([] {
        unloadLanguageFile();
        setLanguageFolder(QString());
    });
    open();
    // At first no sort is chosen and the table uses its name index; entry 3 switches to BarcodeID.
    // Closing stores the choice and the column layout, and the titles on each later open follow
    // the language set before it.
    EXPECT_EQ(form().ComboBox1->currentIndex(), -1);
    EXPECT_EQ(dm().tblKind.indexName().toLower(), QStringLiteral("nameid"));
    form().ComboBox1->setCurrentIndex(3);
    form().ComboBox1Change();
    EXPECT_EQ(dm().tblKind.indexName(), QStringLiteral("BarcodeID"));
    QList<ui::GridColumn> columns = form().DBGrid1->columns();
    columns.move(1, 0); // Vorname first
    form().DBGrid1->setColumns(columns);
    form().close();
    EXPECT_EQ(userSettings()->value(TfrmKinder::SortSettingName()).toInt(), 3);
    const auto stored = ui::loadGridLayout(TfrmKinder::GridSettingName());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(0).fieldName, QStringLiteral("Vorname"));

    dm().SetSprache(LanguageEnglish);
    // The index is changed behind the form, so the next open has to put back the stored sort.
    dm().tblKind.setIndexName(QStringLiteral("Kindid"));
    open();
    EXPECT_EQ(dm().tblKind.indexName(), QStringLiteral("BarcodeID"));
    EXPECT_EQ(form().PageControl1->tabText(1), QStringLiteral("Table"));
    EXPECT_EQ(form().DBGrid1->columns().value(0).fieldName, QStringLiteral("Vorname"));
    EXPECT_EQ(form().DBGrid1->columnTitle(0), QStringLiteral("First name"));
    EXPECT_EQ(form().DBGrid1->columnTitle(1), QStringLiteral("Name"));
    grab(QStringLiteral("english-table"));
    form().close();

    dm().SetSprache(LanguageGerman);
    open();
    EXPECT_EQ(form().PageControl1->tabText(1), QStringLiteral("Tabelle"));
    EXPECT_EQ(form().DBGrid1->columnTitle(5), QStringLiteral("Geb.Jahr"));
}

// ---- Reader search ----------------------------------------------------------------------------------------

TEST_F(ReadersFormTest, TheReaderSearchChoosesOneReaderOrNobody) {
    // Paula joins Paul as a second "Pupil".
    const int paula = addReader({QStringLiteral("Pupil"), QStringLiteral("Paula")});
    start();
    struct Case {
        const char* what;
        QString name;
        QString barcode;
        std::optional<int> pick; // the picker's choice among several, std::nullopt for "abbrechen"
        int chosen;
        bool closed;
    } cases[] = {
        {"one reader, by his barcode", {}, QStringLiteral("2000002000022"), std::nullopt, m_mueller, true},
        {"several, the second picked", QStringLiteral("pupil"), {}, 1, paula, true},
        {"several, none picked", QStringLiteral("pupil"), {}, std::nullopt, 0, false},
        {"nobody of that name", QStringLiteral("Niemand"), {}, std::nullopt, 0, false},
        {"nothing entered", {}, {}, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmSucheLeser search(dm());
        int offered = 0;
        // pickReader stands in for the picker: it gets the matches, chooses by moving the query
        // and returns whether a reader was chosen.
        search.pickReader = [&](db::Query& readers) {
            offered = readers.recordCount();
            // The real picker is shown only to take screenshots; the choice still comes from the
            // case.
            if (!qEnvironmentVariableIsEmpty("KOLVU_READERS_SCREENSHOTS")) {
                TfrmSelectKind picker(dm(), readers, &search);
                picker.show();
                waitFor([&] { return picker.isVisible(); });
                grab(QStringLiteral("search-picker"), &picker);
                grab(QStringLiteral("search"), &search);
            }
            if (!c.pick) {
                return false;
            }
            readers.first();
            // Index 1 from the first row is the second match, Paula.
            readers.moveBy(*c.pick);
            return true;
        };
        search.show();
        ASSERT_TRUE(waitFor([&] { return search.isVisible(); }));
        search.edName->setText(c.name);
        search.edBarcode->setText(c.barcode);
        search.btnSucheClick();
        EXPECT_EQ(search.GewaehlterLeserId, c.chosen);
        EXPECT_EQ(search.LeserUebernommen, c.closed);
        EXPECT_EQ(search.isVisible(), !c.closed);
        // The picker is asked only when several readers match: for "pupil" it gets Paul and Paula;
        // a single match is taken without it, and no match leaves it uncalled.
        EXPECT_EQ(offered, c.name == QStringLiteral("pupil") ? 2 : 0);
        EXPECT_EQ(search.lblLeser->text().contains(QStringLiteral("Name:    Pupil,Paula\n")),
                  c.chosen == paula);
        // Without a choice the label keeps its template with every value empty.
        EXPECT_EQ(search.lblLeser->text() ==
                      QStringLiteral("Barcode: \nName:    ,\nOrt:      \nStraße:  \nEMail:   "),
                  c.chosen == 0);
        search.hide();
    }
    // No case, not even a name nobody has, shows a message.
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

} // namespace
} // namespace kolvu::test
