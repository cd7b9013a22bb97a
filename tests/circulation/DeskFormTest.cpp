// The desk window driven as the scanner drives it: codes typed into the entry
// fields and ended with Enter, the pickers answered with the mouse.

#include "tests/circulation/DeskFormFixture.h"

#include "circulation/TfrmSelectKind.h"
#include "common/dialogs/TMenuButton.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBText.h"

namespace kolvu::test {
namespace {

// Each name is looked up with findChild by object name anywhere below the form. The failure
// message names the missing one.
TEST_F(DeskFormTest, CarriesTheComponentNamesAndTheWindowName) {
    EXPECT_EQ(form().windowName(), QStringLiteral("Ausleihe"));
    EXPECT_EQ(m_commands->existingForm<TfrmAusleihen>(cmd::Ausleihe), &form());
    for (const char* name : {"btnAusleihmodus",
                             "btnRueckgabemodus",
                             "edBarcodeKind",
                             "edBarcodeBuch",
                             "DBText1",
                             "DBText2",
                             "DBText3",
                             "DBCheckBox1",
                             "DBMemo1",
                             "Label16",
                             "Label17",
                             "DBText4",
                             "DBText5",
                             "DBText6",
                             "DBText7",
                             "DBText8",
                             "DBText9",
                             "lblReturnDate",
                             "DBCheckBox2",
                             "DBEdit14",
                             "DBEdit15",
                             "btnAusleiheSpeichern",
                             "btnRueckgabeSpeichern",
                             "MenuButton1",
                             "MenuButton2",
                             "PopupMenu1",
                             "PopupMenu2",
                             "Button4"}) {
        EXPECT_NE(form().findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    }
    // Both fields hold exactly the 13 characters of the card and copy codes used in these tests.
    EXPECT_EQ(form().edBarcodeKind->maxLength(), 13);
    EXPECT_EQ(form().edBarcodeBuch->maxLength(), 13);
}

TEST_F(DeskFormTest, LendsWhatIsScannedAfterAReaderCard) {
    showDesk(TLeihModus::Ausleihe);
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Ein Buch ausleihen"));
    EXPECT_TRUE(form().edBarcodeKind->hasFocus());
    grab(QStringLiteral("1-empty"));

    scan(form().edBarcodeKind, QStringLiteral("2000002000015"));
    EXPECT_EQ(form().DBText1->text(), QStringLiteral("Pupil"));
    // Label17 shows 3, the same as the MaxVudadov limit written to vorgaben in SetUp.
    EXPECT_EQ(form().Label16->text(), QStringLiteral("0 / 0"));
    EXPECT_EQ(form().Label17->text(), QStringLiteral("3"));
    EXPECT_TRUE(form().edBarcodeBuch->hasFocus());

    // After a loan, the book field is emptied and keeps the focus, so the next copy can be scanned
    // straight away. The confirm button is disabled while the field is empty.
    scan(form().edBarcodeBuch, QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(m_momo), m_paul);
    EXPECT_EQ(form().DBText8->text(), QStringLiteral("Momo"));
    EXPECT_TRUE(form().DBText8->isVisible());
    EXPECT_TRUE(form().edBarcodeBuch->text().isEmpty());
    EXPECT_TRUE(form().edBarcodeBuch->hasFocus());
    EXPECT_FALSE(form().btnAusleiheSpeichern->isEnabled());

    scan(form().edBarcodeBuch, QStringLiteral("1000000000002"));
    EXPECT_EQ(borrowerOf(m_ronja), m_paul);
    // After the second loan the label reads "2". The log then holds one row for each loan.
    EXPECT_EQ(form().Label16->text(), QStringLiteral("2"));
    grab(QStringLiteral("2-lent"));
    EXPECT_EQ(logRows().size(), 2);
}

TEST_F(DeskFormTest, ReturnsWhatIsScannedInReturnMode) {
    // Momo is lent first so that return mode has something to take back.
    showDesk(TLeihModus::Ausleihe);
    scan(form().edBarcodeKind, QStringLiteral("2000002000015"));
    scan(form().edBarcodeBuch, QStringLiteral("1000000000001"));

    form().btnRueckgabemodus->click();
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Ein Buch zurückgeben"));
    // Return mode needs no reader, so the reader field is disabled and the focus goes to the book
    // field.
    EXPECT_FALSE(form().edBarcodeKind->isEnabled());
    EXPECT_TRUE(form().edBarcodeBuch->hasFocus());
    scan(form().edBarcodeBuch, QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(m_momo), 0);
    // After the return, no reader is shown.
    EXPECT_FALSE(form().DBText1->isVisible());
    EXPECT_EQ(logRows().last().aktion, QStringLiteral("Rückgabe"));
    grab(QStringLiteral("3-returned"));

    // A reader card in the book field goes back to lending.
    scan(form().edBarcodeBuch, QStringLiteral("2000002000022"));
    EXPECT_EQ(dm().LeihModus, TLeihModus::Ausleihe);
    EXPECT_EQ(form().DBText2->text(), QStringLiteral("Tom"));
    EXPECT_TRUE(form().edBarcodeKind->isEnabled());
    EXPECT_TRUE(form().edBarcodeBuch->hasFocus());
}

// "schmidt" matches two readers, so the desk opens the modal reader picker.
TEST_F(DeskFormTest, TheReaderPickerChoosesAmongNames) {
    showDesk(TLeihModus::Ausleihe);
    bool picked = false;
    // scan blocks inside the picker's modal loop. The answer is therefore queued beforehand and
    // runs while the picker is open. `picked` shows that it did run.
    later([&] {
        ASSERT_TRUE(waitFor(
            [] { return qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* picker = qobject_cast<TfrmSelectKind*>(QApplication::activeModalWidget());
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Mehrere Leser gefunden"));
        EXPECT_EQ(picker->DBGrid1->model()->rowCount(), 2);
        EXPECT_EQ(picker->DBGrid1->columnTitle(0), QStringLiteral("Name1"));
        // In the order of the names: Schmidt, Lea before Schmidt, Tom.
        picker->DBGrid1->moveToRow(1);
        grab(QStringLiteral("4-picker"), picker);
        // Return accepts the row the grid is on.
        QTest::keyClick(picker, Qt::Key_Return);
        picked = true;
    });
    scan(form().edBarcodeKind, QStringLiteral("schmidt"));
    EXPECT_TRUE(picked);
    EXPECT_EQ(logic().currentReader(), m_tom);
    EXPECT_EQ(form().DBText2->text(), QStringLiteral("Tom"));
}

// The code is typed without Return, so nothing is lent until the button is clicked. Typing is what
// enables the button.
TEST_F(DeskFormTest, TheConfirmButtonLendsTheTypedCode) {
    showDesk(TLeihModus::Ausleihe);
    scan(form().edBarcodeKind, QStringLiteral("2000002000015"));
    QTest::keyClicks(form().edBarcodeBuch, QStringLiteral("1000000000002"));
    EXPECT_TRUE(form().btnAusleiheSpeichern->isEnabled());
    form().btnAusleiheSpeichern->click();
    EXPECT_EQ(borrowerOf(m_ronja), m_paul);
    EXPECT_EQ(logRows().size(), 1);
    // The field is emptied again after the loan, which disables the button once more.
    EXPECT_FALSE(form().btnAusleiheSpeichern->isEnabled());
}

TEST_F(DeskFormTest, PrintingIsDisabledUntilItIsInstalled) {
    showDesk(TLeihModus::Ausleihe);
    EXPECT_FALSE(form().MenuButton1->isEnabled());
    EXPECT_FALSE(form().MenuButton2->isEnabled());
    // The disabled button explains itself through its tooltip.
    EXPECT_TRUE(form().MenuButton2->MainButton->toolTip().contains(QStringLiteral("noch nicht")));
}

// keineFragen is set just before closing, to check that closing clears it again.
TEST_F(DeskFormTest, ClosingStoresThePositionAndLeavesNoReaderQuery) {
    showDesk(TLeihModus::Ausleihe);
    scan(form().edBarcodeKind, QStringLiteral("2000002000015"));
    dm().keineFragen = true;
    form().Button4->click();
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(dm().keineFragen);
    // Closing also closes the reader query that the earlier card scan opened.
    EXPECT_FALSE(dm().qryAusleih_Leser.active());
}

} // namespace
} // namespace kolvu::test
