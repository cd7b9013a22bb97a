// The desk among the program's windows: its boxes stand above it, it works by
// keyboard alone, it speaks English, and it shows the current reader or nobody.

#include "tests/circulation/DeskFormFixture.h"

#include "circulation/DeskTexts.h"
#include "circulation/TfrmBarcode.h"
#include "circulation/TfrmSelectBuch.h"
#include "circulation/TfrmSelectKind.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "common/dialogs/TMenuButton.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBText.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <vector>

namespace kolvu::test {
namespace {

// A box as it stood when it came up.
struct BoxSeen {
    // The box's caption.
    QString title;
    // Null when the box has no parent widget.
    QWidget* parent = nullptr;
    bool keptOnTop = false;
    // The centre of the box's geometry, for comparing where it opened.
    QPoint centre;
};

// Answers the next `count` message boxes with their first button, noting how each stood.
void answerBoxes(int count, std::vector<BoxSeen>& seen) {
    // Each answer waits for a visible modal message box not yet marked "_seen". The mark keeps a
    // box still closing from being counted twice. The next answer is queued before the click, so
    // it is already waiting when the next box comes up. A count of 2 handles two boxes and a count
    // of 1 stops after one.
    later([count, &seen] {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitFor([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible() && box->property("_seen").isNull();
        }));
        box->setProperty("_seen", true);
        seen.push_back({box->windowTitle(), box->parentWidget(),
                        box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->geometry().center()});
        if (count > 1) {
            answerBoxes(count - 1, seen);
        }
        // The first button in the box's list is the one pressed.
        box->buttons().front()->click();
    });
}

// The window that stands for the main window.
class OtherWindow : public ui::Form {
public:
    OtherWindow() {
        // The object name is the one the program's main window carries.
        setObjectName(QStringLiteral("omMain"));
        // Wide enough for a box to open over it without reaching off the screen.
        setGeometry(40, 40, 700, 400);
    }
    // Counts each formActivate call, so the test can tell whether returning to the window
    // activated it again.
    int activations = 0;

protected:
    void formActivate() override { ++activations; }
};

class DeskWindowTest : public DeskFormTest {
protected:
    void TearDown() override {
        // Restores the scripted dialogs and the default language, so the next test does not
        // inherit real boxes or English.
        setDialogs(&dialogs());
        unloadLanguageFile();
        setLanguageFolder(QString());
        DeskFormTest::TearDown();
    }
    // Real boxes instead of the scripted ones.
    void showRealBoxes() { setDialogs(&m_qtDialogs); }
    // The reservation runs from the day before testToday to five days after it, so it is in force
    // today.
    void reserveForLea(int copy) {
        exec(QStringLiteral("UPDATE buch SET reserviertID = :r, reserviert_von = :von, reserviert_bis = :bis "
                            "WHERE Id = :id"),
             {{QStringLiteral("r"), m_lea},
              {QStringLiteral("von"), iso(testToday().addDays(-1))},
              {QStringLiteral("bis"), iso(testToday().addDays(5))},
              {QStringLiteral("id"), copy}});
    }
    // The language files are looked for in the program folder. The UPDATE sets the language on
    // every vorgaben row, and the desk takes it up when it is shown or activated again.
    void useLanguage(int language) {
        setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
        exec(QStringLiteral("UPDATE vorgaben SET Sprache = :s"), {{QStringLiteral("s"), language}});
    }
    // The librarian goes to another window and comes back to the desk: it activates again.
    void comeBackToDesk();
    // Null when no widget of the application has the focus.
    QWidget* focused() { return QApplication::focusWidget(); }
    // A scan while the widget has the focus: each key goes where the focus is then.
    void typeOnto(QWidget* widget, const QString& code) {
        ASSERT_TRUE(widget->hasFocus());
        for (QChar c : code) {
            QTest::keyClick(focused(), c.toLatin1());
        }
        QTest::keyClick(focused(), Qt::Key_Return);
    }

    ui::QtDialogs m_qtDialogs;
};

void DeskWindowTest::comeBackToDesk() {
    // The other window is local, so it closes again when this helper returns.
    OtherWindow other;
    other.showNonModal();
    ASSERT_TRUE(waitFor([&] { return other.isActiveWindow(); }));
    form().activateWindow();
    ASSERT_TRUE(waitFor([&] { return form().isActiveWindow(); }));
    // Lets the desk handle its activation before the test reads the window.
    QApplication::processEvents();
}

// ---- Boxes above the desk ------------------------------------------------------------

TEST_F(DeskWindowTest, BothBoxesOfAReservedCopyBroughtBackStandOverTheDesk) {
    // Ronja is not lent, but it is reserved for Lea. Bringing it back therefore raises an error
    // box and then a set-aside notice.
    reserveForLea(m_ronja);
    showRealBoxes();
    showDesk(TLeihModus::Rueckgabe);
    std::vector<BoxSeen> seen;
    // Both answers are queued before the scan, because the scan blocks in the first box.
    answerBoxes(2, seen);
    scan(form().edBarcodeBuch, QStringLiteral("1000000000002"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, desk::returnErrorCaption());
    EXPECT_EQ(seen[1].title, QStringLiteral("Information")); // the set-aside notice
    for (const BoxSeen& box : seen) {
        // Each box belongs to the desk, so the window manager keeps it over the desk.
        EXPECT_EQ(box.parent, &form()) << box.title.toStdString();
    }
    // The next scan goes into the desk again.
    EXPECT_TRUE(waitFor([&] { return form().isActiveWindow() && form().edBarcodeBuch->hasFocus(); }));
}

// This window takes the part of the main window. One activation is counted when it is shown and a
// second after the desk has been open.
TEST_F(DeskWindowTest, ABoxOfAnotherWindowStandsApartAboveTheDeskAndGivesTheFocusBack) {
    OtherWindow main;
    main.showNonModal();
    ASSERT_TRUE(waitFor([&] { return main.activations == 1; }));
    showDesk(TLeihModus::Ausleihe);
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.activations == 2; }));

    showRealBoxes();
    std::vector<BoxSeen> seen;
    answerBoxes(1, seen);
    // A warning raised with no desk context, while the other window is active.
    showWarning(S(64604));
    ASSERT_EQ(seen.size(), 1u);
    // A window manager keeps a box over the window it belongs to, never over a window kept
    // on top: this one belongs to no window, keeps itself on top and opens over the main window.
    EXPECT_EQ(seen[0].parent, nullptr);
    EXPECT_TRUE(seen[0].keptOnTop);
    // Manhattan distance of at most 4 pixels between the box's centre and the other window's
    // centre.
    EXPECT_LE((seen[0].centre - main.geometry().center()).manhattanLength(), 4);
    EXPECT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    // Several event passes give any late activation a chance to arrive before the count is
    // checked.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    // Coming back from the box is no activation (which would show the box again).
    EXPECT_EQ(main.activations, 2);
}

// The picker must be both kept on top and transient for the desk's window, so it stays over the
// desk.
TEST_F(DeskWindowTest, PickersAndPromptKeepThemselvesOnTopAndBelongToTheDesk) {
    showDesk(TLeihModus::Ausleihe);
    bool checked = false;
    later([&] {
        ASSERT_TRUE(waitFor([] { return qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget()); }));
        auto* picker = qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget());
        EXPECT_TRUE(picker->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_NE(picker->windowHandle(), nullptr);
        EXPECT_EQ(picker->windowHandle()->transientParent(), form().windowHandle());
        checked = true;
        // Button2 closes the picker; the English test shows it as "cancel".
        picker->Button2->click();
    });
    scan(form().edBarcodeKind, QStringLiteral("schmidt"));
    EXPECT_TRUE(checked);
}

// ---- What the desk shows -------------------------------------------------------------

TEST_F(DeskWindowTest, AfterACancelledReaderPickerACopyScanShowsNobody) {
    // Paul is made the current reader and borrows Momo first, so the test can show that cancelling
    // the picker really clears him.
    showDesk(TLeihModus::Ausleihe);
    scan(form().edBarcodeKind, QStringLiteral("2000002000015"));
    scan(form().edBarcodeBuch, QStringLiteral("1000000000001"));
    ASSERT_EQ(borrowerOf(m_momo), m_paul);

    later([] {
        ASSERT_TRUE(waitFor([] { return qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget()); }));
        auto* picker = qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget());
        // The grid moves to a row before Escape, so the test shows that Escape discards that row
        // rather than taking it.
        picker->DBGrid1->moveToRow(1);
        QTest::keyClick(picker->DBGrid1, Qt::Key_Escape);
    });
    scan(form().edBarcodeKind, QStringLiteral("schmidt"));
    EXPECT_EQ(logic().currentReader(), 0);

    // With no current reader, a copy scan must raise this box and lend nothing.
    expectBox(desk::wrongEntryCaption(), desk::noCurrentReaderText());
    scan(form().edBarcodeBuch, QStringLiteral("1000000000002"));
    EXPECT_EQ(borrowerOf(m_ronja), 0);
    for (ui::DBText* text : {form().DBText1, form().DBText2, form().DBText3}) {
        EXPECT_TRUE(text->text().isEmpty())
            << text->objectName().toStdString() << ": " << text->text().toStdString();
    }
    EXPECT_TRUE(form().Label16->text().isEmpty());
    EXPECT_TRUE(form().Label17->text().isEmpty());
    // The focus goes back to the reader field, waiting for a card.
    EXPECT_TRUE(waitFor([&] { return form().edBarcodeKind->hasFocus(); }));
}

// ---- Keyboard alone ------------------------------------------------------------------

TEST_F(DeskWindowTest, TabReachesTheButtonsAndEnterPressesTheFocusedOne) {
    // Tab starts from the reader field, which has the focus.
    showDesk(TLeihModus::Ausleihe);
    ASSERT_TRUE(form().edBarcodeKind->hasFocus());
    // Disabled buttons (no copy entered, printing not installed, the mode in force) are passed over.
    const QList<QWidget*> expected{form().edBarcodeBuch, form().Button4, form().btnRueckgabemodus,
                                   form().edBarcodeKind};
    // Each Tab must land on the next enabled widget in order and then wrap round to the reader
    // field.
    for (QWidget* next : expected) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused(), next) << (focused() ? focused()->objectName().toStdString() : "nothing");
    }
    // Three Tabs from the reader field go through the book field and Button4 to the return-mode
    // button.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), form().btnRueckgabemodus);
    // Return presses the focused button. The desk switches to return mode and moves the focus to
    // the book field.
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(dm().LeihModus, TLeihModus::Rueckgabe);
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Ein Buch zurückgeben"));
    EXPECT_TRUE(form().edBarcodeBuch->hasFocus());
}

TEST_F(DeskWindowTest, AKeyForEachModeAndTheCaptionsKeys) {
    // One key press and the mode and focus it must lead to.
    struct Step {
        QKeySequence keys;
        TLeihModus mode;
        ui::ScanEdit* focus;
    };
    showDesk(TLeihModus::Ausleihe);
    // F3 and F2 switch the mode directly. Alt+Z and Alt+A are the keys of the two mode buttons'
    // captions.
    const Step steps[] = {
        {QKeySequence(Qt::Key_F3), TLeihModus::Rueckgabe, form().edBarcodeBuch},
        {QKeySequence(Qt::Key_F2), TLeihModus::Ausleihe, form().edBarcodeKind},
        {QKeySequence(Qt::ALT | Qt::Key_Z), TLeihModus::Rueckgabe, form().edBarcodeBuch},
        {QKeySequence(Qt::ALT | Qt::Key_A), TLeihModus::Ausleihe, form().edBarcodeKind},
        // The key of the mode in force changes nothing.
        {QKeySequence(Qt::Key_F2), TLeihModus::Ausleihe, form().edBarcodeKind},
    };
    for (const Step& step : steps) {
        // Each key is sent to whatever has the focus after the previous step.
        QTest::keySequence(focused(), step.keys);
        // A caption's key presses its button with a short visible delay.
        EXPECT_TRUE(waitFor([&] { return dm().LeihModus == step.mode && focused() == step.focus; }))
            << step.keys.toString().toStdString();
    }
}

// Button4 is the button that closes the desk. A scan that lands on it must not press it.
TEST_F(DeskWindowTest, ACodeTypedOnAButtonGoesIntoTheWaitingField) {
    showDesk(TLeihModus::Ausleihe);
    form().Button4->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form().Button4->hasFocus());
    // The digits go on into the reader field and the Return ends the card there, so the desk stays
    // open.
    typeOnto(form().Button4, QStringLiteral("2000002000015"));
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(logic().currentReader(), m_paul);
    EXPECT_TRUE(form().edBarcodeBuch->hasFocus());

    form().btnRueckgabemodus->setFocus(Qt::TabFocusReason);
    // The code lands on the return-mode button, yet the mode stays lending and the copy is lent to
    // Paul.
    typeOnto(form().btnRueckgabemodus, QStringLiteral("1000000000001"));
    EXPECT_EQ(dm().LeihModus, TLeihModus::Ausleihe);
    EXPECT_EQ(borrowerOf(m_momo), m_paul);
}

TEST_F(DeskWindowTest, EscapeClosesTheDeskAsAbbrechenDoes) {
    // showDesk opens the desk again in each pass, so each mode is closed once with Escape.
    for (TLeihModus mode : {TLeihModus::Ausleihe, TLeihModus::Rueckgabe}) {
        showDesk(mode);
        QTest::keyClick(focused(), Qt::Key_Escape);
        EXPECT_FALSE(form().isVisible());
        EXPECT_FALSE(dm().keineFragen);
    }
}

// ---- English -------------------------------------------------------------------------

TEST_F(DeskWindowTest, TheEnglishDeskAndItsPickersAndBackToGerman) {
    // A school book with inventory number 777 and no barcode. Lending it by that number makes the
    // desk ask for a barcode.
    const int schoolBook =
        addCopy({QStringLiteral("Mathe 3"), {}, {}, 777, 2, QStringLiteral("T")}); // no barcode
    useLanguage(LanguageEnglish);
    showDesk(TLeihModus::Ausleihe);
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Lend a book"));
    EXPECT_EQ(form().btnAusleihmodus->text(), QStringLiteral("&lend"));
    EXPECT_EQ(form().btnRueckgabemodus->toolTip(), QStringLiteral("Key F3"));
    EXPECT_EQ(form().GroupBox1->title(), QStringLiteral("Reader"));
    EXPECT_EQ(form().edBarcodeKind->placeholderText(), QStringLiteral("Scan the reader card or type a name"));
    EXPECT_EQ(form().findChild<QLabel*>(QStringLiteral("Label10"))->text(), QStringLiteral("Return date:"));
    EXPECT_EQ(form().btnAusleiheSpeichern->text(), QStringLiteral("&Confirm loan"));
    EXPECT_EQ(form().MenuButton1->MainButton->text(), QStringLiteral("Loan &slip"));
    EXPECT_EQ(form().MenuButton2->MainButton->text(), QStringLiteral("Recei&pt"));
    EXPECT_TRUE(form().MenuButton2->MainButton->toolTip().startsWith(QStringLiteral("Printing is not")));
    EXPECT_EQ(form().PopupMenu1->actions().at(1)->text(), QStringLiteral("Pre&view"));
    EXPECT_EQ(form().Button4->text(), QStringLiteral("ca&ncel"));

    bool pickerSeen = false;
    later([&] {
        // The picker's English texts are waited for rather than read as soon as the picker
        // appears.
        ASSERT_TRUE(waitFor([] { return qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget()); }));
        auto* picker = qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget());
        ASSERT_TRUE(waitFor([picker] { return picker->windowTitle() == u"Several readers found"; }));
        EXPECT_TRUE(picker->Label1->text().startsWith(QStringLiteral("Several readers")));
        EXPECT_EQ(picker->DBGrid1->columnTitle(0), QStringLiteral("Surname"));
        EXPECT_EQ(picker->DBGrid1->columnTitle(3), QStringLiteral("Year of birth"));
        EXPECT_EQ(picker->Button2->text(), QStringLiteral("cancel"));
        pickerSeen = true;
        picker->DBGrid1->moveToRow(1); // Tom, after Lea in the order of the names
        picker->Button1->click();
    });
    scan(form().edBarcodeKind, QStringLiteral("schmidt"));
    EXPECT_TRUE(pickerSeen);
    ASSERT_EQ(logic().currentReader(), m_tom);

    bool promptSeen = false;
    // The barcode prompt is modal like the picker, so it is answered from a queued closure too.
    later([&] {
        ASSERT_TRUE(waitFor([] { return qobject_cast<TfrmBarcode*>(QApplication::activeModalWidget()); }));
        auto* prompt = qobject_cast<TfrmBarcode*>(QApplication::activeModalWidget());
        ASSERT_TRUE(waitFor([prompt] { return prompt->windowTitle() == u"Barcode"; }));
        EXPECT_TRUE(prompt->Label1->text().startsWith(QStringLiteral("The book has no barcode.")));
        promptSeen = true;
        QTest::keyClicks(prompt->Edit1, QStringLiteral("2000001000777"));
        QTest::keyClick(prompt->Edit1, Qt::Key_Return);
    });
    // The book is found by its number 777. Once the prompt has been answered, it is lent to Tom,
    // the current reader.
    scan(form().edBarcodeBuch, QStringLiteral("777"));
    EXPECT_TRUE(promptSeen);
    EXPECT_EQ(borrowerOf(schoolBook), m_tom);

    // The focus is waited for after the modal prompt closes, before F3 is sent to the focused
    // widget.
    ASSERT_TRUE(waitFor([&] { return focused() != nullptr; }));
    QTest::keyClick(focused(), Qt::Key_F3);
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Return a book"));

    // The language is written while the desk stays open. Only activating it again brings back the
    // German texts.
    useLanguage(LanguageGerman);
    comeBackToDesk();
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Ein Buch zurückgeben"));
    EXPECT_EQ(form().btnAusleihmodus->text(), QStringLiteral("&ausleihen"));
    EXPECT_EQ(form().GroupBox1->title(), QStringLiteral("Leser"));
    EXPECT_EQ(form().MenuButton2->MainButton->text(), QStringLiteral("B&eleg"));
    EXPECT_TRUE(
        form().MenuButton2->MainButton->toolTip().startsWith(QStringLiteral("Drucken ist noch nicht")));
}

} // namespace
} // namespace kolvu::test
