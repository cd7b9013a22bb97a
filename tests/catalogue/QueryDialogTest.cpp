// The search window over the books form's template grid: its rows, the row
// editing, the date field with its calendar, OK, Cancel and Help.

#include "catalogue/QueryControls.h"
#include "catalogue/TCalForm.h"
#include "catalogue/TQDateEdit.h"
#include "catalogue/TQueryDialog.h"
#include "catalogue/TQueryForm.h"

#include "common/Translate.h"
#include "platform/ui/UiTexts.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "tests/catalogue/QueryRows.h"
#include "tests/data/rules/RulesFixture.h"

#include "tests/support/TestEnvironment.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace kolvu::test {
namespace {

// The value control can be something other than a line edit, such as a check box or a combo. For
// those, an empty text is returned, so one check can cover every row.
QString lineTextOf(QWidget* control) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    return edit ? edit->text() : QString();
}

// With a delay of 0 and qApp as context, the action runs once control returns to an event loop. In
// these tests that is the modal loop that Execute (or a calendar) starts, so the action can work
// on the open window.
void later(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

// The columns of the books form's hidden template grid, in its order.
QList<ui::GridColumn> templateColumns() {
    // Each pair holds a field name and a column title. Where the title is empty, the row caption
    // is expected to be the field name: the Barcode row is captioned "Barcode".
    const std::pair<const char*, const char*> columns[] = {
        {"Medientyp", "Medientyp (Zahl)"},
        {"Inventarnummer", "Inventarnummer1"},
        {"Titel", "Titel1"},
        {"Barcode", ""},
        {"ISBN", ""},
        {"preis", "Preis1"},
        {"Jahr", "Erscheinungsjahr"},
        {"RLabel", ""},
        {"Datum", "Aufnahmedatum"},
        {"Stichwort", "Stichwort1"},
        {"IstSchulbuch", "ist Schulbuch"},
        {"Schulfach", "Schulfach1"},
        {"Antolin", "Antolinbuch"},
        {"Antolin_Seit", "Antolin_Seit1"},
        {"Antolingelesen", "Antolin_Lesehäufigkeit"},
        {"lesealter", "Lesealter1"},
        {"Freitext1", "Freitext11"},
        {"Freitext2", "Freitext21"},
        {"Freitext3", "Freitext31"},
        {"Freitext4", "Freitext41"},
        {"Freitext5", "Freitext51"},
    };
    QList<ui::GridColumn> list;
    for (const auto& [field, title] : columns) {
        ui::GridColumn column;
        column.fieldName = q(field);
        column.title = q(title);
        list << column;
    }
    return list;
}

class QueryDialogTest : public RulesTest {
protected:
    // German formats (1031) are set before the dialog is created. The template grid is laid over
    // dsBuch and given the columns above.
    void SetUp() override {
        RulesTest::SetUp();
        grantAllRights();
        Formats::setForLanguage(1031);
        grid = std::make_unique<ui::DBGrid>(&dm().dsBuch);
        grid->setColumns(templateColumns());
        dialog = std::make_unique<TQueryDialog>();
    }
    void TearDown() override {
        // The dialog goes first, and then the cached window is cleared, so the next test builds
        // its window afresh. Language and formats go back to 1031, because some tests switch them
        // to 1033.
        dialog.reset();
        TQueryDialog::clearCache();
        grid.reset();
        Formats::setForLanguage(1031);
        ui::setUiLanguage(1031);
        unloadLanguageFile();
        setLanguageFolder(QString());
        RulesTest::TearDown();
    }

    // Runs the dialog on the template grid; work runs while the window is shown and closes it.
    bool execute(const std::function<void(TQueryForm&)>& work) {
        bool ran = false;
        // The work is queued before Execute blocks, so it runs inside the dialog's own loop. If
        // the work leaves the window open, Cancel is clicked so that Execute can return.
        later([&] {
            ran = true;
            TQueryForm& window = *dialog->currentForm();
            work(window);
            if (window.isVisible()) {
                ADD_FAILURE() << "the window was left open";
                window.BBCancel->click();
            }
        });
        const bool ok = dialog->Execute(grid.get());
        // ran shows that Execute really entered a loop and ran the queued work. Without it, a run
        // that returned at once would pass unnoticed.
        EXPECT_TRUE(ran);
        return ok;
    }

    // The row is found by its caption text. If no row matches, a failure is recorded and a single
    // shared empty Row is returned, so the caller still gets a reference.
    static const TQueryForm::Row& row(TQueryForm& window, const char* caption) {
        for (const TQueryForm::Row& r : window.rows()) {
            if (r.caption && r.caption->text() == q(caption)) {
                return r;
            }
        }
        static const TQueryForm::Row none;
        ADD_FAILURE() << "no row " << caption;
        return none;
    }
    // Yields null when the row's value control is not a line edit.
    static QLineEdit* valueOf(TQueryForm& window, const char* caption) {
        return qobject_cast<QLineEdit*>(row(window, caption).box->ValueControl.data());
    }
    // Yields null when the row has no second control, which means no range is open.
    static QLineEdit* secondOf(TQueryForm& window, const char* caption) {
        return qobject_cast<QLineEdit*>(row(window, caption).box->SecondControl.data());
    }
    // The user picks an operator from the list.
    static void pick(TQueryForm& window, const char* caption, const char* op) {
        // The operator text is set, and then OperatorChange is called directly, just as the
        // combo's own change would call it.
        TOpComboBox* box = row(window, caption).box;
        box->setOperatorText(q(op));
        window.OperatorChange(box);
    }
    // The user types a value and leaves the field.
    static void type(TQueryForm& window, QLineEdit* field, const QString& text) {
        // ValueExit is called directly after setText, as leaving the field would call it, so no
        // real focus change is needed.
        field->setText(text);
        window.ValueExit(field);
    }
    static void focusThrough(QWidget* widget) {
        // Sends a focus-in and then a focus-out to the widget only. The widget's own focus
        // handling runs, while the real focus stays where it was.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &in);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }

    std::unique_ptr<ui::DBGrid> grid;
    std::unique_ptr<TQueryDialog> dialog;
};

TEST_F(QueryDialogTest, TheTemplateGridGivesOneRowPerColumn) {
    dialog->QueryString = q("vorher");
    // Cancel makes Execute return false and sets QueryResult to 2. The QueryString set before the
    // run ("vorher") stays as it was.
    EXPECT_FALSE(execute([](TQueryForm& window) {
        QStringList captions;
        for (const TQueryForm::Row& r : window.rows()) {
            captions << r.caption->text();
        }
        EXPECT_EQ(
            captions.join(u'|'),
            q("Medientyp (Zahl)|Inventarnummer1|Titel1|Barcode|ISBN|Preis1|Erscheinungsjahr|RLabel|"
              "Aufnahmedatum|Stichwort1|ist Schulbuch|Schulfach1|Antolinbuch|Antolin_Seit1|"
              "Antolin_Lesehäufigkeit|Lesealter1|Freitext11|Freitext21|Freitext31|Freitext41|Freitext51"));
        EXPECT_EQ(window.windowTitle(), q("Query Dialog"));
        EXPECT_TRUE(qobject_cast<TQDateEdit*>(row(window, "Aufnahmedatum").box->ValueControl.data()));
        EXPECT_TRUE(qobject_cast<TQDateEdit*>(row(window, "Antolin_Seit1").box->ValueControl.data()));
        EXPECT_TRUE(qobject_cast<TQEdit*>(row(window, "Titel1").box->ValueControl.data()));
        const QStringList text = row(window, "ist Schulbuch").box->shownOperators();
        // The "ist Schulbuch" row offers 9 operators and the price row 8. The ninth, "beginnt
        // mit", has the code "="; the next test shows it adds a trailing '*' to the value.
        EXPECT_EQ(text.size(), 9);
        EXPECT_EQ(text.value(8), q("beginnt mit"));
        EXPECT_EQ(row(window, "Preis1").box->shownOperators().size(), 8);
        EXPECT_EQ(row(window, "Titel1").box->OperatorCodes.value(8), q("="));
        EXPECT_TRUE(window.rgTypUnd->isChecked());
        window.BBCancel->click();
        EXPECT_EQ(window.QueryResult, 2);
    }));
    EXPECT_EQ(dialog->QueryString, q("vorher"));
}

TEST_F(QueryDialogTest, SeveralFilledRowsBecomeOneCondition) {
    EXPECT_TRUE(execute([](TQueryForm& window) {
        pick(window, "Titel1", "beginnt mit");
        type(window, valueOf(window, "Titel1"), q("harry"));
        pick(window, "Preis1", "zwischen");
        type(window, valueOf(window, "Preis1"), q("10"));
        type(window, secondOf(window, "Preis1"), q("20,5"));
        // Typing into the date field with no operator sets "=". Picking ">" afterwards replaces
        // it, so the date ends up with ">".
        type(window, valueOf(window, "Aufnahmedatum"), q("31.12.2023")); // "=" by itself
        pick(window, "Aufnahmedatum", ">");
        window.BBOk->click();
    }));
    EXPECT_EQ(dialog->QueryString,
              q("Titel = 'harry*' and preis >=  '10' and preis <=  '20,5' and Datum > '12.31.2023' "));
    EXPECT_EQ(dialog->Relationship, rlAnd);

    // The same rows again, the entries kept, joined with "ODER".
    EXPECT_TRUE(execute([](TQueryForm& window) {
        EXPECT_EQ(valueOf(window, "Titel1")->text(), q("harry"));
        window.rgTypOder->click();
        window.BBOk->click();
    }));
    EXPECT_EQ(dialog->Relationship, rlOr);
    EXPECT_EQ(dialog->QueryString,
              q("Titel = 'harry*' or (preis >=  '10' and preis <=  '20,5') or Datum > '12.31.2023' "));
}

TEST_F(QueryDialogTest, NothingFilledIsAnEmptyCondition) {
    dialog->QueryString = q("vorher");
    EXPECT_TRUE(execute([](TQueryForm& window) {
        // Tabbing through an empty date field asks for nothing.
        focusThrough(valueOf(window, "Aufnahmedatum"));
        EXPECT_TRUE(valueOf(window, "Aufnahmedatum")->text().isEmpty());
        EXPECT_TRUE(row(window, "Aufnahmedatum").box->currentText().isEmpty());
        window.BBOk->click();
    }));
    // An OK with nothing filled in still returns true. It replaces the earlier QueryString with an
    // empty one.
    EXPECT_EQ(dialog->QueryString, QString());
}

TEST_F(QueryDialogTest, ClearDialogStartsEveryRunEmpty) {
    dialog->ClearDialog = true;
    EXPECT_TRUE(execute([](TQueryForm& window) {
        type(window, valueOf(window, "Titel1"), q("Emil"));
        window.BBOk->click();
    }));
    EXPECT_EQ(dialog->QueryString, q("Titel = 'Emil'"));
    // With ClearDialog set, no window is cached for the grid after the run. The next run builds a
    // new window, so "Emil" is gone.
    EXPECT_EQ(TQueryDialog::cachedForm(TQueryDialog::SourceKind::Grid), nullptr);
    EXPECT_FALSE(execute([](TQueryForm& window) {
        EXPECT_TRUE(valueOf(window, "Titel1")->text().isEmpty());
        window.BBCancel->click();
    }));
}

// After the help the run ends as cancelled: the condition stays as it was and
// the entries wait in the window for the next run.
TEST_F(QueryDialogTest, HelpIsShownAndEndsTheRunAsCancelled) {
    EXPECT_TRUE(execute([](TQueryForm& window) {
        type(window, valueOf(window, "Titel1"), q("Emil"));
        window.BBOk->click();
    }));
    // The help message is matched on its beginning. Further down, the last shown message is
    // checked for a line from the middle of the help.
    dialogs().expectMessage(MsgType::Information, q("Die erweiteret Suche bietet Ihnen folgende"));
    EXPECT_FALSE(execute([](TQueryForm& window) {
        type(window, valueOf(window, "Titel1"), q("Momo"));
        window.BitBtn1->click();
        EXPECT_FALSE(window.isVisible());
        // The help closes the window with QueryResult 0, and Execute returns false. The third run
        // then still finds "Momo" in the cached window.
        EXPECT_EQ(window.QueryResult, 0);
    }));
    EXPECT_EQ(dialog->QueryString, q("Titel = 'Emil'"));
    ASSERT_FALSE(dialogs().shown().isEmpty());
    EXPECT_TRUE(dialogs().shown().last().text.contains(q("Mit einer Suche \"< 1\" finden Sie alle Daten")));
    EXPECT_FALSE(execute([](TQueryForm& window) {
        EXPECT_EQ(valueOf(window, "Titel1")->text(), q("Momo"));
        window.BBCancel->click();
    }));
}

TEST_F(QueryDialogTest, RangesSplitTheFieldAndJoinItAgain) {
    EXPECT_FALSE(execute([](TQueryForm& window) {
        QLineEdit* price = valueOf(window, "Preis1");
        // The full width is read before the split. With "zwischen", the first field shrinks to
        // full / 2 - 2 and the second sits 2 pixels to its right on the same line. For example, a
        // full width of 200 gives 98, with the second field starting at x + 100.
        const int full = price->width();
        pick(window, "Preis1", "zwischen");
        QLineEdit* to = secondOf(window, "Preis1");
        ASSERT_TRUE(to);
        EXPECT_EQ(price->width(), full / 2 - 2);
        EXPECT_EQ(to->x(), price->x() + price->width() + 2);
        EXPECT_EQ(to->y(), price->y());
        // The second field's FieldName is the column's field name with "2" appended.
        EXPECT_EQ(static_cast<TQEdit*>(to)->FieldName, q("preis2"));
        // Leaving the empty "to" field ends the range.
        type(window, price, q("10"));
        // Leaving the "to" field empty removes the second field, gives the first its full width
        // back and clears the operator, even though the first field holds "10".
        type(window, to, QString());
        EXPECT_EQ(secondOf(window, "Preis1"), nullptr);
        EXPECT_EQ(price->width(), full);
        EXPECT_TRUE(row(window, "Preis1").box->currentText().isEmpty());
        // "=" after "nicht zwischen" gives the field its width back.
        pick(window, "Preis1", "nicht zwischen");
        EXPECT_TRUE(secondOf(window, "Preis1"));
        pick(window, "Preis1", "=");
        EXPECT_EQ(secondOf(window, "Preis1"), nullptr);
        EXPECT_EQ(price->width(), full);
        // A date row splits into two date fields.
        pick(window, "Aufnahmedatum", "zwischen");
        EXPECT_TRUE(qobject_cast<TQDateEdit*>(row(window, "Aufnahmedatum").box->SecondControl.data()));
        window.BBCancel->click();
    }));
}

TEST_F(QueryDialogTest, LeavingAFieldSetsOrClearsItsOperator) {
    EXPECT_FALSE(execute([](TQueryForm& window) {
        TOpComboBox* box = row(window, "Titel1").box;
        // A value in a row without an operator gets "=". Emptying the value clears whichever
        // operator is set, here ">".
        type(window, valueOf(window, "Titel1"), q("Emil"));
        EXPECT_EQ(box->currentText(), q("="));
        pick(window, "Titel1", ">");
        type(window, valueOf(window, "Titel1"), QString());
        EXPECT_TRUE(box->currentText().isEmpty());
        // The first field of a range left empty keeps the range.
        pick(window, "Preis1", "zwischen");
        // In a range, it is the first field that is left empty here. The operator and the second
        // field remain.
        type(window, valueOf(window, "Preis1"), QString());
        EXPECT_EQ(row(window, "Preis1").box->currentText(), q("zwischen"));
        EXPECT_TRUE(secondOf(window, "Preis1"));
        window.BBCancel->click();
    }));
}

// Each keystroke is checked: ">" and then ">=" pass, while a single letter is
// no operator of the list, whether or not one begins with it.
TEST_F(QueryDialogTest, TypedOperatorsAreCheckedAsTheyAreTyped) {
    // this is captured so that dialogs() can be reached from inside the queued work.
    EXPECT_FALSE(execute([this](TQueryForm& window) {
        TOpComboBox* box = row(window, "Preis1").box;
        QTest::keyClicks(box, q(">="));
        EXPECT_EQ(box->currentText(), q(">="));
        EXPECT_TRUE(dialogs().shown().isEmpty());
        for (const char* letter : {"z", "x"}) {
            SCOPED_TRACE(letter);
            // The box is emptied before each letter and before Cancel, so a rejected text from one
            // step does not carry into the next.
            box->setOperatorText(QString());
            // The error is expected once for each letter. The pending list must be empty after the
            // key press, which shows that the message came during the typing itself.
            dialogs().expectExactMessage(MsgType::Error, q("Invalid Operator. Please choose from list."));
            QTest::keyClicks(box, q(letter));
            EXPECT_TRUE(dialogs().pending().isEmpty());
            EXPECT_EQ(box->currentText(), q(letter)) << "the letter stays in the box";
            EXPECT_FALSE(secondOf(window, "Preis1"));
        }
        box->setOperatorText(QString());
        window.BBCancel->click();
    }));
}

TEST_F(QueryDialogTest, AValueThatDoesNotFitItsTypeIsRefused) {
    dialogs().expectExactMessage(MsgType::Error, q("Not a Valid Number. Field Type is Integer."));
    EXPECT_FALSE(execute([](TQueryForm& window) {
        window.activateWindow();
        QLineEdit* number = valueOf(window, "Inventarnummer1");
        // "1,5" is no whole number, so leaving the inventory field raises the integer error.
        // waitFor keeps the window open until that expected message has been shown.
        type(window, number, q("1,5"));
        EXPECT_TRUE(waitFor([] { return TestEnvironment::current().dialogs().pending().isEmpty(); }));
        window.BBCancel->click();
    }));
}

TEST_F(QueryDialogTest, OkNamesTheRowItCannotReadAndStaysOpen) {
    // The three messages are expected in this order, one for each failed OK. After each of them,
    // the window must still be visible.
    dialogs().expectExactMessage(MsgType::Plain, q("Invalid Date or Date/Time.\nPlease Re-enter."));
    dialogs().expectMessage(MsgType::Warning, q("beide Werte"));
    dialogs().expectExactMessage(MsgType::Error, q("Not a Valid Number. Field Type is Float/Currency"));
    EXPECT_TRUE(execute([](TQueryForm& window) {
        QLineEdit* date = valueOf(window, "Aufnahmedatum");
        // 31.02.2024 does not exist, so OK is refused with the date message. 29.02.2024 exists in
        // that leap year and is accepted later.
        date->setText(q("31.02.2024")); // a day that does not exist, OK pressed with Enter
        pick(window, "Aufnahmedatum", "=");
        window.BBOk->click();
        EXPECT_TRUE(window.isVisible());
        date->setText(q("29.02.2024"));
        pick(window, "Preis1", "zwischen");
        valueOf(window, "Preis1")->setText(q("5"));
        // A range with only its first value makes OK warn that both values are needed.
        window.BBOk->click();
        EXPECT_TRUE(window.isVisible());
        // A thousands separator in "1.000,5" makes the float check fail, while "1000,5" passes.
        secondOf(window, "Preis1")->setText(q("1.000,5"));
        window.BBOk->click();
        EXPECT_TRUE(window.isVisible());
        secondOf(window, "Preis1")->setText(q("1000,5"));
        window.BBOk->click();
    }));
    // The price condition comes before the date condition, just as the price column comes before
    // the date column in the template grid.
    EXPECT_EQ(dialog->QueryString, q("preis >=  '5' and preis <=  '1000,5' and Datum = '02.29.2024' "));
}

TEST_F(QueryDialogTest, ClearingTheFormResetsEveryRow) {
    // The SQL query type with AllowIn and AllowNull is needed for the "in" and "is null" operators
    // used below.
    dialog->QueryType = qtSQL;
    dialog->SQLOptions.AllowIn = true;
    dialog->SQLOptions.AllowNull = true;
    EXPECT_FALSE(execute([](TQueryForm& window) {
        type(window, valueOf(window, "Titel1"), q("Emil"));
        pick(window, "Preis1", "zwischen");
        type(window, valueOf(window, "Preis1"), q("1"));
        type(window, valueOf(window, "Aufnahmedatum"), q("1.1.2024"));
        // A date row switched to a list shows a plain edit, and its date field again afterwards.
        pick(window, "Aufnahmedatum", "in");
        QLineEdit* list = valueOf(window, "Aufnahmedatum");
        EXPECT_TRUE(qobject_cast<TQEdit*>(list));
        auto* date = qobject_cast<TQDateEdit*>(row(window, "Aufnahmedatum").box->SecondControl.data());
        ASSERT_TRUE(date);
        EXPECT_FALSE(date->isVisible());
        pick(window, "Aufnahmedatum", "=");
        EXPECT_EQ(valueOf(window, "Aufnahmedatum"), date);
        EXPECT_EQ(date->text(), q("1.1.2024"));
        EXPECT_TRUE(date->isVisible());
        // With "is null" an empty field keeps its operator.
        pick(window, "Stichwort1", "is null");
        type(window, valueOf(window, "Stichwort1"), QString());
        EXPECT_EQ(row(window, "Stichwort1").box->currentText(), q("is null"));
        // Antolin_Seit1 is left under "in" on purpose, so that ClearForm must give it back its
        // date edit.
        pick(window, "Antolin_Seit1", "in");

        window.ClearForm();
        // After ClearForm, every row must have an empty operator and no second control, and its
        // visible value control must hold no text.
        for (const TQueryForm::Row& r : window.rows()) {
            EXPECT_TRUE(r.box->currentText().isEmpty()) << r.caption->text().toStdString();
            EXPECT_EQ(r.box->SecondControl, nullptr) << r.caption->text().toStdString();
            EXPECT_TRUE(lineTextOf(r.box->ValueControl).isEmpty()) << r.caption->text().toStdString();
            EXPECT_TRUE(r.box->ValueControl->isVisible()) << r.caption->text().toStdString();
        }
        EXPECT_TRUE(qobject_cast<TQDateEdit*>(row(window, "Antolin_Seit1").box->ValueControl.data()));
        window.BBCancel->click();
    }));
}

// A window whose building failed stays cached as far as it was built: the
// next run on a grid shows those rows.
TEST_F(QueryDialogTest, AWindowWhoseBuildingFailedIsKeptAsFarAsItWasBuilt) {
    QList<ui::GridColumn> columns = templateColumns();
    ui::GridColumn unknown;
    unknown.fieldName = q("Unbekannt");
    // The column that cannot be built is placed fourth, right after Titel. Building stops there,
    // and only the first three rows are made.
    columns.insert(3, unknown);
    grid->setColumns(columns);
    dialogs().expectMessage(BoxMatch{MsgType::Plain, {}, q("Error Creating Query Dialog"), q("Query Dialog")},
                            Ok);
    // The build error is answered with Ok. Execute then returns false, yet a window stays cached
    // for the grid.
    EXPECT_FALSE(dialog->Execute(grid.get()));
    ASSERT_NE(TQueryDialog::cachedForm(TQueryDialog::SourceKind::Grid), nullptr);
    grid->setColumns(templateColumns());
    EXPECT_FALSE(execute([](TQueryForm& window) {
        EXPECT_EQ(window.rows().size(), 3u);
        EXPECT_EQ(window.rows().back().caption->text(), q("Titel1"));
        // The field area must be tall enough to hold the last of the rows that were built.
        EXPECT_GE(window.FldArea->height(), window.rows().back().box->geometry().bottom());
        window.BBCancel->click();
    }));
}

TEST_F(QueryDialogTest, TheDateFieldShowsItsFormatAndRefusesNoDates) {
    dialogs().expectExactMessage(MsgType::Plain, q("Invalid Date or Date/Time.\nPlease Re-enter."));
    EXPECT_FALSE(execute([](TQueryForm& window) {
        auto* date = static_cast<TQDateEdit*>(valueOf(window, "Aufnahmedatum"));
        EXPECT_EQ(date->placeholderText(), q("TT.MM.JJJJ"));
        date->setFocus();
        // A typed lowercase 'x' shows as an uppercase 'X', and pasting with Ctrl+V leaves the text
        // as it was.
        QTest::keyClicks(date, q("1.1.24x"));
        EXPECT_EQ(date->text(), q("1.1.24X"));
        QApplication::clipboard()->setText(q("99"));
        QTest::keyClick(date, Qt::Key_V, Qt::ControlModifier); // pasting does nothing
        EXPECT_EQ(date->text(), q("1.1.24X"));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // Only the focus-out checks the text. "1.1.24X" is no date, so the plain date message is
        // shown.
        QApplication::sendEvent(date, &out);
        EXPECT_TRUE(waitFor([] { return TestEnvironment::current().dialogs().pending().isEmpty(); }));
        window.BBCancel->click();
    }));
    // Both the interface language and the formats are switched to 1033, so the placeholder follows
    // the English date order.
    ui::setUiLanguage(1033);
    Formats::setForLanguage(1033);
    EXPECT_FALSE(execute([](TQueryForm& window) {
        EXPECT_EQ(valueOf(window, "Aufnahmedatum")->placeholderText(), q("MM/DD/YYYY"));
        window.BBCancel->click();
    }));
}

TEST_F(QueryDialogTest, TheCalendarPicksADayOrLeavesTheFieldAlone) {
    EXPECT_FALSE(execute([](TQueryForm& window) {
        auto* date = static_cast<TQDateEdit*>(valueOf(window, "Aufnahmedatum"));
        date->setText(q("05.01.2024"));
        // This action is queued before CalButtonClick, so it runs inside the calendar's modal loop
        // and works on the top modal form.
        later([] {
            auto* calendar = qobject_cast<TCalForm*>(ui::Form::topModalForm());
            ASSERT_TRUE(calendar);
            EXPECT_EQ(calendar->CCalendar->selectedDate(), QDate(2024, 1, 5));
            EXPECT_EQ(calendar->windowTitle(), q("Choose Date"));
            EXPECT_EQ(calendar->SBMonthNext->autoRepeatDelay(), 500);
            EXPECT_EQ(calendar->SBMonthNext->autoRepeatInterval(), 125);
            EXPECT_EQ(calendar->CCalendar->firstDayOfWeek(), Qt::Sunday);
            calendar->SBMonthNext->click();
            calendar->SBYearPrior->click();
            // The test starts from 05.01.2024, read day-first as 5 January 2024. Next month gives
            // 5 February 2024, and prior year gives 5 February 2023.
            EXPECT_EQ(calendar->DatePanel->text(), q("Sonntag, Februar 05, 2023"));
            // Return accepts the picked day, which the field then shows day-first as 05.02.2023.
            QTest::keyClick(calendar->CCalendar, Qt::Key_Return);
        });
        date->CalButtonClick();
        EXPECT_EQ(date->text(), q("05.02.2023"));
        later([] {
            auto* calendar = qobject_cast<TCalForm*>(ui::Form::topModalForm());
            ASSERT_TRUE(calendar);
            calendar->SBMonthNext->click();
            // Escape closes the calendar without taking the month change, so the field keeps
            // 05.02.2023.
            QTest::keyClick(calendar, Qt::Key_Escape);
        });
        date->CalButtonClick();
        EXPECT_EQ(date->text(), q("05.02.2023"));
        window.BBCancel->click();
    }));
}

TEST_F(QueryDialogTest, TheWindowFollowsTheLanguage) {
    // The language folder is pointed at the program directory, so that the English texts can be
    // loaded. TearDown empties it again.
    setLanguageFolder(q(KOLVU_PROGRAM_DIR));
    EXPECT_FALSE(execute([](TQueryForm& window) {
        type(window, valueOf(window, "Titel1"), q("Emil"));
        window.BBCancel->click();
    }));
    // A switch of the language builds the rows anew, so their captions can follow it.
    ui::setUiLanguage(1033);
    // The help message, shown in English this time, is expected once BitBtn1 is clicked in this
    // run.
    dialogs().expectMessage(MsgType::Information, q("The extended search offers you these entries:"));
    EXPECT_FALSE(execute([](TQueryForm& window) {
        EXPECT_TRUE(valueOf(window, "Titel1")->text().isEmpty());
        EXPECT_EQ(window.BBClearForm->text(), q("&Clear form"));
        EXPECT_EQ(window.rgTypOder->text(), q("OR"));
        EXPECT_EQ(window.QueryHeader->sections().join(u'|'), q("Field name|Operator|Search term"));
        EXPECT_EQ(window.rangeText(), q("For \"zwischen\" and \"nicht zwischen\" please enter both values."));
        EXPECT_EQ(window.helpText().size(), 16);
        EXPECT_EQ(window.helpText().value(12), q("A search \"< 1\" finds all entries without a media type."));
        // The operators of the search stay as they are.
        EXPECT_EQ(row(window, "Titel1").box->shownOperators().value(8), q("beginnt mit"));
        window.BitBtn1->click();
    }));
    // Switching back to 1031 rebuilds the rows once more, with German texts.
    ui::setUiLanguage(1031);
    EXPECT_FALSE(execute([](TQueryForm& window) {
        EXPECT_EQ(window.BBClearForm->text(), q("&Formular leeren"));
        EXPECT_EQ(window.QueryHeader->sections().join(u'|'), q("Feldname|Operator|Suchbegriff"));
        EXPECT_EQ(
            window.helpText().value(12),
            q("Mit einer Suche \"< 1\" finden Sie alle Daten, bei denen kein Medientyp eingegeben ist."));
        window.BBCancel->click();
    }));
}

// The data set path gives a row per searchable field; the form path a row per
// captioned data-aware control, check boxes among them.
TEST_F(QueryDialogTest, DataSetAndFormSources) {
    // Given the media-type table, the dialog makes rows from the table's fields, so "Bezeichnung"
    // and "ID" must be among the captions.
    later([this] {
        TQueryForm& window = *dialog->currentForm();
        QStringList captions;
        for (const TQueryForm::Row& r : window.rows()) {
            captions << r.caption->text();
        }
        EXPECT_TRUE(captions.contains(q("Bezeichnung")));
        EXPECT_TRUE(captions.contains(q("ID")));
        window.BBCancel->click();
    });
    EXPECT_FALSE(dialog->Execute(&dm().tblMedientyp));

    ui::Form source;
    auto* titleLabel = new QLabel(q("Titel:"), &source);
    auto* title = new ui::DBEdit(&dm().dsBuch, q("Titel"), &source);
    titleLabel->setBuddy(title);
    auto* schoolLabel = new QLabel(q("Schulbuch:"), &source);
    auto* school = new ui::DBCheckBox(&source);
    school->bind(&dm().dsBuch, q("IstSchulbuch"));
    schoolLabel->setBuddy(school);
    // A label without a buddy gets no row, so the form source yields exactly two rows.
    new QLabel(q("ohne Feld"), &source);
    later([this] {
        TQueryForm& window = *dialog->currentForm();
        ASSERT_EQ(window.rows().size(), 2u);
        auto* check = qobject_cast<TQCheckBox*>(window.rows()[1].value.data());
        ASSERT_TRUE(check);
        // The check box starts partially checked. Once it is checked, the condition gets
        // "IstSchulbuch =  'T'".
        EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
        check->setCheckState(Qt::Checked);
        type(window, qobject_cast<QLineEdit*>(window.rows()[0].box->ValueControl.data()), q("Emil"));
        window.BBOk->click();
    });
    EXPECT_TRUE(dialog->Execute(&source));
    EXPECT_EQ(dialog->QueryString, q("Titel = 'Emil' and IstSchulbuch =  'T'"));
}

// With orTag the rows of a data set follow the fields' tags and those of a
// form the labels' tags: equal tags in reverse order, a tag beyond the items
// left out.
TEST_F(QueryDialogTest, TheRowsCanFollowTheTags) {
    dialog->FieldOrder = orTag;
    const auto captions = [](TQueryForm& window) {
        QStringList shown;
        for (const TQueryForm::Row& r : window.rows()) {
            shown << r.caption->text();
        }
        return shown;
    };
    db::DataSet& types = dm().tblMedientyp;
    const std::vector<db::Field*>& fields = types.fields();
    ASSERT_GE(fields.size(), 3u);
    for (db::Field* field : fields) {
        // Every field gets tag 100 here, and then three of them are given low tags.
        field->setTag(100); // beyond the fields: left out
    }
    // The fields with tag 0 come first, and they come in reverse order: fields[2], then fields[1].
    // The field with tag 1 follows. The fields left at 100 are left out.
    fields[0]->setTag(1);
    fields[1]->setTag(0);
    fields[2]->setTag(0);
    QStringList fromFields;
    later([&] {
        fromFields = captions(*dialog->currentForm());
        dialog->currentForm()->BBCancel->click();
    });
    EXPECT_FALSE(dialog->Execute(&types));
    EXPECT_EQ(fromFields,
              (QStringList{fields[2]->displayLabel(), fields[1]->displayLabel(), fields[0]->displayLabel()}));
    // The tags go back to 0, so later tests on this table see their default tags.
    for (db::Field* field : fields) {
        field->setTag(0);
    }

    ui::Form source;
    // Each call builds a label with a DBEdit as its buddy, and sets the label's "Tag" property.
    const auto row = [&](const char* caption, const char* column, int tag) {
        auto* label = new QLabel(q(caption), &source);
        label->setBuddy(new ui::DBEdit(&dm().dsBuch, q(column), &source));
        label->setProperty("Tag", tag);
    };
    row("Titel:", "Titel", 2);
    row("ISBN:", "ISBN", 0);
    row("Barcode:", "Barcode", 2);
    row("Jahr:", "Jahr", 500);
    QStringList fromLabels;
    later([&] {
        fromLabels = captions(*dialog->currentForm());
        dialog->currentForm()->BBCancel->click();
    });
    EXPECT_FALSE(dialog->Execute(&source));
    // The labels with tags 0, 2, 2 and 500 give this order: ISBN (tag 0) first, then the two tag-2
    // labels with Barcode before Titel, and Jahr (tag 500) left out.
    EXPECT_EQ(fromLabels, (QStringList{q("ISBN:"), q("Barcode:"), q("Titel:")}));
}

} // namespace
} // namespace kolvu::test
