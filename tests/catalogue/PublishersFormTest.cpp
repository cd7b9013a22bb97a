// The publishers form: the new publisher, its copies and authors, the status
// bar, the delete guard and the keys that wait for a form without focus.

#include "tests/catalogue/CatalogueFixture.h"

#include "common/StringTable.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DBText.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kolvu::test {
namespace {

using db::DataSetState;
using ui::NavButton;

// Helpers for the publishers form over dm().tblVerlag. The count is read from the database, so it
// sees posts and deletions at once.
class PublishersFormTest : public CatalogueTest {
protected:
    db::Table& table() { return dm().tblVerlag; }
    int publisherCount() { return count(QStringLiteral("SELECT COUNT(*) FROM verlag")); }
};

TEST_F(PublishersFormTest, ANewPublisherIsReadyForItsNameAndCancellingLeavesNone) {
    start();
    const int before = publisherCount();
    // Neuanlage is set before the form is shown, so that it opens in Insert state on the tsDetails
    // page.
    dm().Neuanlage = true;
    showAndActivate(publishers());
    TfrmVerlag& form = publishers();
    EXPECT_EQ(table().state(), DataSetState::Insert);
    EXPECT_EQ(form.PageControl1->currentWidget(), form.tsDetails);
    // The activation puts the focus into the name edit, which empties the placeholder.
    EXPECT_TRUE(form.DBEdit1->hasFocus());
    EXPECT_EQ(form.DBEdit1->text(), QString());
    QTest::keyClicks(form.DBEdit1, QStringLiteral("Carlsen"));
    // Posting writes the new publisher to the database straight away, so the count grows by one
    // before the form is left.
    ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Post));
    EXPECT_EQ(publisherCount(), before + 1);

    // Button2 ends the form with Cancel. The test expects this to remove the publisher that was
    // already posted, leaving no 'Carlsen' row behind.
    form.Button2->click();
    EXPECT_EQ(form.modalResult(), ui::ModalResult::Cancel);
    EXPECT_EQ(publisherCount(), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM verlag WHERE Name = 'Carlsen'")), 0);
}

TEST_F(PublishersFormTest, ThePagesListThePublishersCopiesAndAuthorsAndTheStatusCounts) {
    // Both new copies belong to Oetinger and carry new inventory numbers, 104 and 105. Oetinger
    // gains a second copy of a title it already had, and a title by Funke.
    addCopy(QStringLiteral("Ronja Räubertochter"), lindgren, oetinger, 104); // the same title again
    addCopy(QStringLiteral("Tintenherz"), funke, oetinger, 105);
    start();
    showAndActivate(publishers());
    TfrmVerlag& form = publishers();
    // In name order: Oetinger, Thienemann.
    table().first();
    ASSERT_EQ(table().fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Oetinger"));
    EXPECT_EQ(form.DBText1->text(), QStringLiteral("Oetinger, Hamburg"));
    // The repeated title still counts twice, because the rows differ in their inventory numbers.
    // That brings Oetinger's copies to 4.
    EXPECT_EQ(form.qryVudadov.recordCount(), 4); // distinct rows: the inventory numbers differ
    EXPECT_EQ(form.qryAutoren.recordCount(), 2); // Funke, Lindgren once each
    // Funke is expected on the first row of qryAutoren, ahead of Lindgren.
    EXPECT_EQ(form.qryAutoren.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Funke"));
    EXPECT_EQ(form.statusText->text(), QStringLiteral("Satz 1 von 2"));

    // Moving the publisher table to Thienemann refreshes both detail queries and the status text.
    table().next();
    EXPECT_EQ(form.qryVudadov.recordCount(), 1);
    EXPECT_EQ(form.qryVudadov.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Momo"));
    EXPECT_EQ(form.qryAutoren.fieldByName(QStringLiteral("Vorname")).asString(), QStringLiteral("Michael"));
    EXPECT_EQ(form.statusText->text(), QStringLiteral("Satz 2 von 2"));

    // Closing the form is expected to deactivate both detail queries.
    form.close();
    EXPECT_FALSE(form.qryVudadov.active());
    EXPECT_FALSE(form.qryAutoren.active());
}

// Thienemann still has a copy. Its deletion is confirmed with Yes, is then refused with an error,
// and btnClick reports false, so both publishers remain.
TEST_F(PublishersFormTest, APublisherWithCopiesIsKept) {
    start();
    showAndActivate(publishers());
    TfrmVerlag& form = publishers();
    ASSERT_TRUE(table().locate(QStringLiteral("Id"), thienemann));
    // The confirmation is matched on a part of its text only, while the error must match its whole
    // text.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("löschen"), Yes);
    dialogs().expectExactMessage(MsgType::Error, S(64707, QStringLiteral("1")));
    EXPECT_FALSE(form.DBNavigator2->btnClick(NavButton::Delete));
    EXPECT_EQ(publisherCount(), 2);
}

TEST_F(PublishersFormTest, TheKeysActOnlyWhileNoControlHasTheFocus) {
    start();
    showAndActivate(publishers());
    TfrmVerlag& form = publishers();
    table().first();
    ASSERT_TRUE(form.DBEdit1->hasFocus());
    // PageDown sent to the focused edit leaves the record where it is. Sent to the form with no
    // control in focus, it moves from record 1 to record 2.
    QTest::keyClick(form.DBEdit1, Qt::Key_PageDown);
    EXPECT_EQ(table().recNo(), 1);
    form.setFocus();
    QTest::keyClick(&form, Qt::Key_PageDown);
    EXPECT_EQ(table().recNo(), 2);

    // Ctrl+Insert in the edits copies the text selected; nothing is inserted.
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{form.DBEdit1, form.EdFilter}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        // The clipboard is cleared first, so its text afterwards can only come from this key
        // press.
        QApplication::clipboard()->clear();
        edit->setFocus();
        if (edit == form.EdFilter) {
            QTest::keyClicks(edit, QStringLiteral("Thien"));
        }
        edit->selectAll();
        const QString selected = edit->selectedText();
        ASSERT_FALSE(selected.isEmpty());
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), selected);
        // Staying in Browse shows that the key press did not start an insert.
        EXPECT_EQ(table().state(), DataSetState::Browse);
    }
    // EdFilter is emptied again before the form-level key press, so the text typed into it does
    // not remain.
    form.EdFilter->clear();
    // Without a control in focus: a new publisher, its name typed at once.
    form.setFocus();
    // The same Ctrl+Insert with the form itself in focus starts an insert. It also moves the focus
    // to DBEdit1, so the typed name lands there.
    QTest::keyClick(&form, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(table().state(), DataSetState::Insert);
    EXPECT_TRUE(form.DBEdit1->hasFocus());
    QTest::keyClicks(form.DBEdit1, QStringLiteral("Carlsen"));
    EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("Carlsen"));
    // The insert is cancelled, so the test leaves no new publisher behind.
    table().cancel();
}

} // namespace
} // namespace kolvu::test
