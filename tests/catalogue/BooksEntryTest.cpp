// The books form as a librarian enters copies by keyboard and mouse: the
// pickers open their forms only when asked, the empty catalogue, the online
// lookup, the memos' Tab key, the tab order and the accelerators, and the
// search that closing ends.

#include "tests/catalogue/BooksFixture.h"
#include "tests/support/KeyboardWalk.h"
#include "tests/support/XlsxCells.h"

#include "common/StringTable.h"
#include "platform/sys/GridHandOver.h"
#include "platform/sys/SysFakes.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DataActions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace kolvu::test {
namespace {

using db::DataSetState;

class BooksEntryTest : public BooksTest {
protected:
    // Runs the action and closes every window that opens modally meanwhile
    // (a reference form through its "abbrechen"); their captions, in order.
    QStringList modalWindowsDuring(const std::function<void()>& action) {
        // A modal window runs its own event loop, so action() does not return while it is open;
        // this timer fires inside that loop every 20 ms, records the window's caption and closes
        // it.
        QStringList opened;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Only a modal window that is visible is recorded and closed.
            if (!modal || !modal->isVisible()) {
                return;
            }
            opened << modal->windowTitle();
            // Reference forms are closed through Button2, so their own cancel handling runs
            // instead of a bare close.
            if (auto* form = qobject_cast<ReferenceDataForm*>(modal)) {
                form->Button2->click();
            } else {
                modal->close();
            }
        });
        watch.start();
        action();
        // Also waits after the action returns, so a window that opens a little later is still
        // caught and closed.
        QTest::qWait(150);
        settle();
        return opened;
    }
    // Opens the picker's list by keyboard (Alt+Down).
    static void openList(ui::DBLookupComboBox* picker) {
        // The focus goes to the picker first so that Alt+Down reaches it; the wait ends once the
        // list is visible.
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(waitFor([&] { return picker->view()->isVisible(); }));
    }
    // Closes the open list with a key: Escape, or Return on the entry of this row.
    static void closeList(ui::DBLookupComboBox* picker, Qt::Key key, int row = 0) {
        QAbstractItemView* list = picker->view();
        // For Return the current index is set on the given row, in the picker's model column, so
        // Return picks that entry; Escape needs no row.
        if (key == Qt::Key_Return) {
            list->setCurrentIndex(list->model()->index(row, picker->modelColumn()));
        }
        QTest::keyClick(list, key);
        ASSERT_TRUE(waitFor([&] { return !list->isVisible(); }));
    }
    // Clicks at the centre of the tab, as a user would, so the tab bar's mouse handling runs
    // rather than a plain page switch.
    void clickTab(QWidget* page) {
        QTabBar* bar = books().PageControl1->tabBar();
        const int index = books().PageControl1->indexOf(page);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        settle();
    }
};

// ---- The pickers open their forms only when asked ----------------------------------------------

TEST_F(BooksEntryTest, APickerOpensItsFormOnlyWhenItsEmptyEntryIsChosen) {
    // The added copy then has both ids set to NULL, so it has neither author nor publisher.
    const int bare = addCopy(QStringLiteral("Ohne Autor und Verlag"), 0, 0, 104);
    exec(QStringLiteral("UPDATE buch SET Autor_id = NULL, Verlag_id = NULL WHERE Id = :id"),
         {{QStringLiteral("id"), bare}});
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(bare);
    // With Verlag_id NULL, the publisher picker shows the text of S(64765).
    ASSERT_EQ(form.RxDBLookupCombo2->currentText(), S(64765));

    // Another page hides the pickers: nothing opens, the copy stays as stored.
    EXPECT_EQ(modalWindowsDuring([&] { clickTab(form.tsTabelle); }), QStringList());
    EXPECT_EQ(copies().state(), DataSetState::Browse);
    clickTab(form.tsDetail);

    // The list opened and closed with Escape: nothing opens either, for both pickers.
    for (ui::DBLookupComboBox* picker : {form.RxDBLookupCombo1, form.RxDBLookupCombo2}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        EXPECT_EQ(modalWindowsDuring([&] {
                      openList(picker);
                      closeList(picker, Qt::Key_Escape);
                  }),
                  QStringList());
        EXPECT_EQ(copies().state(), DataSetState::Browse);
    }

    // The empty entry chosen with Return opens the publishers form, which is cancelled.
    const QStringList asked = modalWindowsDuring([&] {
        openList(form.RxDBLookupCombo2);
        closeList(form.RxDBLookupCombo2, Qt::Key_Return, 0);
    });
    EXPECT_EQ(asked, QStringList{QStringLiteral("Verlage")});
    EXPECT_TRUE(stored(bare, "Verlag_id").isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM verlag")), 2) << "no new publisher is left behind";
    // The choice may have left the copy in editing; it is cancelled so that the next step starts
    // from Browse.
    if (copies().isEditing()) {
        copies().cancel();
    }

    // "abbrechen" after a list was opened and closed: the form closes and nothing opens.
    EXPECT_EQ(modalWindowsDuring([&] {
                  openList(form.RxDBLookupCombo2);
                  closeList(form.RxDBLookupCombo2, Qt::Key_Escape);
                  QTest::mouseClick(form.Button4, Qt::LeftButton);
              }),
              QStringList());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), 4);
}

TEST_F(BooksEntryTest, NeuerAutorByKeyboardTakesTheNameTypedAndGivesItToTheCopy) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    // Row 0 of the author list is chosen below with Return, which opens the authors form modally.
    openList(form.RxDBLookupCombo1);
    // Types as soon as the authors form stands with the focus in its name edit (inside its modal loop).
    bool typed = false;
    // The typist runs inside the authors form's modal loop and types only once, as soon as the
    // form is visible and its name edit has the focus; Alt+S then saves and closes it.
    QTimer typist;
    typist.setInterval(20);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!typed && authorsForm().isVisible() && authorsForm().DBEdit2->hasFocus()) {
            typed = true;
            QTest::keyClicks(authorsForm().DBEdit2, QStringLiteral("Pressler"));
            QTest::keyClick(authorsForm().DBEdit2, Qt::Key_S, Qt::AltModifier);
        }
    });
    typist.start();
    // After 5 s without typing, the authors form is cancelled, so the test fails instead of
    // waiting forever in the modal loop.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (!typed && authorsForm().isVisible()) {
            authorsForm().Button2->click();
        }
    });
    giveUp.start(5000);
    closeList(form.RxDBLookupCombo1, Qt::Key_Return, 0);
    // The wait ends once the name was typed and the authors form has closed again.
    ASSERT_TRUE(waitFor([&] { return typed && !authorsForm().isVisible(); }));
    settle();
    // The new author "Pressler" is stored, the copy momo points at it, and no "Neuer Autor"
    // placeholder is left.
    const qint64 pressler =
        value(QStringLiteral("SELECT Id FROM autor WHERE Name = 'Pressler'")).toLongLong();
    EXPECT_GT(pressler, 0);
    EXPECT_EQ(stored(momo, "Autor_id").toLongLong(), pressler);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name = 'Neuer Autor'")), 0);
}

// ---- The empty catalogue ------------------------------------------------------------------------

// How the catalogue became empty.
enum class Emptied { NeverFilledNoPublisher, EveryCopyDeletedInTheForm };

// GoogleTest prints parameter values through PrintTo, so failures name the case in words.
void PrintTo(Emptied e, std::ostream* os) {
    *os << (e == Emptied::NeverFilledNoPublisher ? "never filled, no publisher"
                                                 : "every copy deleted in the form");
}

class BooksOnAnEmptyCatalogue : public BooksEntryTest, public ::testing::WithParamInterface<Emptied> {};

TEST_P(BooksOnAnEmptyCatalogue, NeuerAutorAndNeuerVerlagBeginNoCopy) {
    // Never filled: every copy and every publisher is deleted before the form starts.
    if (GetParam() == Emptied::NeverFilledNoPublisher) {
        exec(QStringLiteral("DELETE FROM buch"));
        exec(QStringLiteral("DELETE FROM verlag"));
    }
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    // Deleted in the form: each copy is removed through runDataAction until the table is empty,
    // while authors and publishers stay.
    if (GetParam() == Emptied::EveryCopyDeletedInTheForm) {
        // Authors and publishers stay, so a new copy could pass the rules.
        while (!copies().isEmpty()) {
            ASSERT_TRUE(ui::runDataAction([&] { copies().remove(); }));
        }
        settle();
    }
    // The empty entries chosen from the lists, as the user does: no form, no copy.
    for (ui::DBLookupComboBox* picker : {form.RxDBLookupCombo1, form.RxDBLookupCombo2}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        EXPECT_EQ(modalWindowsDuring([&] {
                      openList(picker);
                      closeList(picker, Qt::Key_Return, 0);
                  }),
                  QStringList());
        EXPECT_EQ(copies().state(), DataSetState::Browse);
    }
    // The handlers themselves, as a list closed on the empty entry runs them: nothing to give the author.
    for (bool author : {true, false}) {
        SCOPED_TRACE(author ? "author" : "publisher");
        EXPECT_EQ(modalWindowsDuring(
                      [&] { author ? form.RxDBLookupCombo1CloseUp() : form.RxDBLookupCombo2CloseUp(); }),
                  QStringList());
    }
    EXPECT_EQ(copies().state(), DataSetState::Browse);
    // Post stays disabled and buch has no rows, so no copy was begun, and the form remains open.
    EXPECT_FALSE(form.DBNavigator2->isButtonEnabled(ui::NavButton::Post));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), 0);
    EXPECT_TRUE(form.isVisible());
}

// Runs the empty-catalogue test once for each way the catalogue became empty.
INSTANTIATE_TEST_SUITE_P(Books, BooksOnAnEmptyCatalogue,
                         ::testing::Values(Emptied::NeverFilledNoPublisher,
                                           Emptied::EveryCopyDeletedInTheForm));

// ---- Keyboard -------------------------------------------------------------------------------------

TEST_F(BooksEntryTest, TabWalksTheDetailsInTheOrderTheFieldsStand) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo); // neither lent nor reserved: "jetzt zurückgeben" and "Reservierung löschen" are off
    // The expected Tab order on the details page, compared with the focus walk from DBEdit1
    // forward and from btnBild backward, reversed.
    const QStringList forward =
        QStringLiteral("DBEdit1 DBEdit3 DBMemo1 RxDBLookupCombo1 RxDBLookupCombo2 DBEdit2 DBEdit11 DBEdit4 "
                       "DBEdit12 DBEdit13 DBEdit16 DBEdit17 RxDBLookupCombo3 DBCBSchulbuch DBCheckBox2 "
                       "btnAusleihe btnReservieren DBCBAusgelistet btnBild")
            .split(u' ');
    EXPECT_EQ(tabStops(form.DBEdit1, form.tsDetail), forward);
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(tabStops(form.btnBild, form.tsDetail, true), backward);
    // After the last field the buttons below: "Speichern und beenden" first.
    form.btnBild->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.btnBild, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Button3);

    // Typed after Stichwörter, the year lands in Jahr.
    form.DBEdit4->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.DBEdit4, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2019"));
    EXPECT_EQ(form.DBEdit12->text(), QStringLiteral("2019"));
    copies().cancel();
}

TEST_F(BooksEntryTest, TabLeavesTheTitleMemoWithoutATab) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    form.DBMemo1->setFocus(Qt::TabFocusReason);
    form.DBMemo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.DBMemo1, QStringLiteral(" oder die Zeitdiebe"));
    // Tab moves the focus on to the author picker instead of putting a tab character into the
    // title.
    QTest::keyClick(form.DBMemo1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.RxDBLookupCombo1);
    QTest::keyClick(form.RxDBLookupCombo1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.DBMemo1);
    // Tab with Shift held goes back to DBEdit3 like Backtab does.
    QTest::keyClick(form.DBMemo1, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.DBEdit3);
    ASSERT_TRUE(ui::runDataAction([&] { copies().post(); }));
    // The stored title is exactly the typed one, with no tab character in it.
    EXPECT_EQ(stored(momo, "Titel").toString(), QStringLiteral("Momo oder die Zeitdiebe"));
}

TEST_F(BooksEntryTest, TheButtonsHaveTheirAccelerators) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        QPushButton* button;
        QKeySequence keys;
    };
    const Case cases[] = {
        {form.Button3, QKeySequence(Qt::ALT | Qt::Key_S)},
        {form.Button4, QKeySequence(Qt::ALT | Qt::Key_B)},
        {form.btnAusleihe, QKeySequence(Qt::ALT | Qt::Key_A)},
        {form.btnReservieren, QKeySequence(Qt::ALT | Qt::Key_R)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // The mnemonic comes from the "&" in the button text, so each button answers the Alt key
        // given here.
        EXPECT_EQ(QKeySequence::mnemonic(c.button->text()), c.keys);
    }
    // No other button of the form answers the same keys.
    QList<QKeySequence> taken;
    // Every button of the form is checked: a second button with the same mnemonic fails with its
    // name.
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        const QKeySequence keys = QKeySequence::mnemonic(button->text());
        if (!keys.isEmpty()) {
            EXPECT_FALSE(taken.contains(keys)) << button->objectName().toStdString();
            taken << keys;
        }
    }
    // Alt+S saves the copy being changed and closes the form.
    onCopy(momo);
    form.DBEdit13->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form.DBEdit13, QStringLiteral("E-1"));
    // Alt+S reaches Button3 from a field: the label "E-1" is saved to RLabel and the form closes.
    QTest::keyClick(form.DBEdit13, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(stored(momo, "RLabel").toString(), QStringLiteral("E-1"));
}

// ---- The list --------------------------------------------------------------------------------------

TEST_F(BooksEntryTest, ClosingEndsAnExtendedSearch) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    // What the extended search leaves: a condition, and the search text empty.
    ASSERT_TRUE(
        ui::runDataAction([&] { dm().SetzeFilter(copies(), QStringLiteral("Titel = 'Momo'"), true); }));
    ASSERT_EQ(copies().recordCount(), 1);
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    ASSERT_FALSE(form.isVisible());
    showBooks();
    // Shown again after closing, the table lists all 3 copies and the search is empty.
    EXPECT_EQ(copies().recordCount(), 3);
    EXPECT_TRUE(form.edFilter->text().isEmpty());
}

TEST_F(BooksEntryTest, OnTheOnlyRowASearchLeavesTheNavigatorGoesNowhere) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    auto enabled = [&](ui::NavButton button) { return form.DBNavigator1->button(button)->isEnabled(); };
    form.edFilter->setFocus(Qt::TabFocusReason);
    // Typing "Ronja" narrows the table to one copy, so every navigation button must be disabled.
    QTest::keyClicks(form.edFilter, QStringLiteral("Ronja"));
    settle();
    ASSERT_EQ(copies().recordCount(), 1);
    for (ui::NavButton button :
         {ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last}) {
        EXPECT_FALSE(enabled(button)) << int(button);
    }
    // All rows again: on the first, only forward.
    form.edFilter->clear();
    settle();
    copies().first();
    settle();
    EXPECT_FALSE(enabled(ui::NavButton::Prior));
    EXPECT_TRUE(enabled(ui::NavButton::Next));
    EXPECT_TRUE(enabled(ui::NavButton::Last));
}

TEST_F(BooksEntryTest, TheSpreadsheetHasTheGridsTitlesAndReckonsWithNumbersPricesAndDates) {
    // Momo gets a price, a date and an ISBN with a leading zero, so the export can be checked for
    // numbers, dates and text.
    exec(QStringLiteral(
             "UPDATE buch SET preis = 12.95, Datum = '2024-03-01', ISBN = '0123456789' WHERE Id = :id"),
         {{QStringLiteral("id"), momo}});
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    clickTab(form.tsTabelle);
    // Only momo's row is selected, so row 1 of the sheet is momo's row.
    form.DBGrid1->clearSelectedRows();
    onCopy(momo);
    form.DBGrid1->setCurrentRowSelected(true);
    // The faked process answers "calc.desktop", and with that answer the file is handed to the
    // shell, which records one opened path inside the documents folder.
    sys::ProcessResult calc;
    calc.started = calc.finished = true;
    calc.output = "calc.desktop";
    env().processes().defaultResult = calc;
    dialogs().expectExactMessage(MsgType::Confirmation, S(64747), Ok);
    form.KopierennachExceloderinZwischenablage1Click();
    ASSERT_EQ(env().shell().opened.size(), 1);
    const QString file = env().shell().opened.first();
    EXPECT_TRUE(file.startsWith(sys::documentsFolder()));
    const std::optional<XlsxContent> sheet = readXlsx(file);
    ASSERT_TRUE(sheet);
    const QStringList titles = sheet->rows.value(0);
    // Looks up the title's column in row 0 and takes row 1 of the given table; rows, kinds and
    // formats share the column index, and a missing title yields an empty string.
    auto cell = [&](const char* title, const QList<QStringList>& table) {
        return table.value(1).value(titles.indexOf(QString::fromUtf8(title)));
    };
    // The titles the grid shows, never the fields' names.
    for (const char* title : {"Typ", "Autor", "Titel", "Inventarnr.", "Preis", "Datum", "ISBN"}) {
        EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << title;
    }
    EXPECT_FALSE(titles.contains(QStringLiteral("LookupAutor")));
    EXPECT_EQ(cell("Autor", sheet->rows), QStringLiteral("Ende, Michael"));
    EXPECT_EQ(cell("Preis", sheet->rows), QStringLiteral("12.95"));
    EXPECT_EQ(cell("Preis", sheet->kinds), QStringLiteral("number"));
    EXPECT_EQ(cell("Preis", sheet->formats), QStringLiteral("#,##0.00 \"€\""));
    EXPECT_EQ(cell("Inventarnr.", sheet->kinds), QStringLiteral("number"));
    EXPECT_EQ(cell("Datum", sheet->rows), QStringLiteral("45352")); // 2024-03-01
    EXPECT_EQ(cell("Datum", sheet->formats), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(cell("ISBN", sheet->rows), QStringLiteral("0123456789")) << "a code keeps its leading zero";
    EXPECT_EQ(cell("ISBN", sheet->kinds), QStringLiteral("text"));
    // The clipboard has the same titles.
    EXPECT_TRUE(QGuiApplication::clipboard()
                    ->text()
                    .section(QStringLiteral("\r\n"), 0, 0)
                    .contains(QStringLiteral("\tAutor\t")));

    // Without a program for the file: where it was saved follows the message.
    calc.output = "\n";
    env().processes().defaultResult = calc;
    dialogs().expectExactMessage(MsgType::Confirmation, S(64747), Ok);
    dialogs().expectExactMessage(
        MsgType::Error,
        S(64751) + QStringLiteral("\n\r") +
            S(60600, QDir::toNativeSeparators(sys::documentsFolder() + QStringLiteral("Grid Data 2.xlsx"))));
    form.KopierennachExceloderinZwischenablage1Click();
    EXPECT_TRUE(QFileInfo::exists(sys::documentsFolder() + QStringLiteral("Grid Data 2.xlsx")));
}

// ---- The online lookup of a new copy ---------------------------------------------------------------

TEST_F(BooksEntryTest, WithoutTheWebServiceLeavingTheIsbnStartsNoLookupAndTheTypingStays) {
    startBooks();
    int lookups = 0;
    BookLookupHooks lookup;
    lookup.showLookup = [&] { ++lookups; };
    // The lookup hook counts calls; it stays registered while this object lives.
    ScopedFormHooks<BookLookupHooks> registered(dm().formHooks.bookLookup, lookup);
    showBooks();
    TfrmVudadov& form = books();
    // Connected, but no service is configured in this test, so no lookup may start.
    form.isConnected = [] { return true; };
    form.LookupMode = 0;
    onCopy(momo);
    form.DBEdit1->setFocus();
    // Ctrl+Insert starts a new copy and puts the focus on DBEdit2; one Tab then reaches the ISBN
    // edit DBEdit11.
    QTest::keyClick(form.DBEdit1, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(copies().state(), DataSetState::Insert);
    ASSERT_TRUE(form.DBEdit2->hasFocus());
    QTest::keyClick(form.DBEdit2, Qt::Key_Tab);
    QTest::keyClicks(form.DBEdit11, QStringLiteral("9783789142970"));
    // Leaving the ISBN and typing on: no window opens, the status shows S(60601), "Raeuber" lands
    // in DBEdit4, and the new copy is still being inserted.
    const QStringList opened = modalWindowsDuring([&] {
        QTest::keyClick(form.DBEdit11, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Raeuber"));
        settle();
    });
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(form.StatusLookup->text(), S(60601));
    EXPECT_EQ(form.DBEdit4->text(), QStringLiteral("Raeuber"));
    EXPECT_EQ(copies().state(), DataSetState::Insert);
    copies().cancel();
}

TEST_F(BooksEntryTest, WithTheWebServiceWhatWasTypedBeforeTheLookupIsSavedWithTheCopy) {
    startBooks();
    int lookups = 0;
    QString yearSeen;
    BookLookupHooks lookup;
    // "Schließen" of the lookup form saves the copy as it stands.
    lookup.showLookup = [&] {
        ++lookups;
        yearSeen = books().DBEdit12->text();
        copies().post();
    };
    ScopedFormHooks<BookLookupHooks> registered(dm().formHooks.bookLookup, lookup);
    showBooks();
    TfrmVudadov& form = books();
    form.isConnected = [] { return true; };
    form.isServiceConfigured = [] { return true; };
    form.LookupMode = 0;
    onCopy(momo);
    form.DBEdit1->setFocus();
    QTest::keyClick(form.DBEdit1, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(copies().state(), DataSetState::Insert);
    form.DBEdit1->setFocus();
    // The inventory number 204 finds the new copy in the database afterwards.
    QTest::keyClicks(form.DBEdit1, QStringLiteral("204"));
    form.DBEdit11->setFocus();
    QTest::keyClicks(form.DBEdit11, QStringLiteral("9783789142970"));
    // Tab to Stichwörter and Jahr and typed on before the lookup's window comes.
    QTest::keyClick(form.DBEdit11, Qt::Key_Tab);
    QTest::keyClick(form.DBEdit4, Qt::Key_Tab);
    QTest::keyClicks(form.DBEdit12, QStringLiteral("2019"));
    settle();
    ASSERT_EQ(lookups, 1);
    EXPECT_EQ(yearSeen, QStringLiteral("2019"));
    // The stored copy 204 has the year typed before the lookup, and the edit still shows it.
    const QVariant year = value(QStringLiteral("SELECT Jahr FROM buch WHERE Inventarnummer = 204"));
    EXPECT_EQ(year.toString(), QStringLiteral("2019"));
    EXPECT_EQ(form.DBEdit12->text(), QStringLiteral("2019"));
}

} // namespace
} // namespace kolvu::test
