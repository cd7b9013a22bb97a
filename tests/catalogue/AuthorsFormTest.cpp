// The authors form: the start with a new author, discarding it again, the
// search, the rights, the delete guard, the keys, the closing and its window.

#include "tests/catalogue/CatalogueFixture.h"

#include "common/StringTable.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kolvu::test {
namespace {

using db::DataSetState;
using ui::NavButton;

class AuthorsFormTest : public CatalogueTest {
protected:
    // Every check reads the form's editing state and current row from this table, so the form's
    // actions and the assertions see the same data.
    db::Table& table() { return dm().tblAutor; }
    QString currentName() { return table().fieldByName(QStringLiteral("Name")).asString(); }
    // Binds the name as parameter :n, so names such as "Preußler" go through unchanged; 0 means
    // the name was never stored, 1 that it was stored once.
    int stored(const QString& name) {
        return count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name = :n"),
                     {{QStringLiteral("n"), name}});
    }
    // Total number of authors, used to prove that a cancel brings the count back to where it
    // started.
    int authorCount() { return count(QStringLiteral("SELECT COUNT(*) FROM autor")); }
    // Opens the form as the books form does for "neuer Autor".
    void openForNewAuthor() {
        // The flag is set before showing because the showing decides from it whether an insert
        // with the placeholder "Neuer Autor" begins; without it the form opens in Browse.
        dm().Neuanlage = true;
        showAndActivate(authors());
    }
};

TEST_F(AuthorsFormTest, ANewAuthorStartsFromThePlaceholderOncePerShowing) {
    start();
    openForNewAuthor();
    TfrmAutor& form = authors();
    // Right after showing, the table is in Insert and nothing is stored yet; the placeholder lives
    // only in the pending row.
    EXPECT_EQ(table().state(), DataSetState::Insert);
    EXPECT_EQ(form.DBEdit2->text(), QStringLiteral("Neuer Autor"));
    EXPECT_EQ(form.PageControl1->currentWidget(), form.tsDetails);
    // The name edit has the focus with the placeholder selected: typing replaces it.
    EXPECT_TRUE(form.DBEdit2->hasFocus());
    EXPECT_EQ(form.DBEdit2->selectedText(), QStringLiteral("Neuer Autor"));

    // Coming back from another window starts no second one (that would store the first).
    leaveAndComeBack(authors());
    // Still Insert and no stored placeholder: a fresh insert on reactivation would post the
    // pending row first, and a "Neuer Autor" row would appear in the table.
    EXPECT_EQ(table().state(), DataSetState::Insert);
    EXPECT_EQ(stored(QStringLiteral("Neuer Autor")), 0);

    // Entering the name edit empties the placeholder; what is typed is saved.
    form.DBEdit1->setFocus();
    form.DBEdit2->setFocus();
    EXPECT_EQ(form.DBEdit2->text(), QString());
    QTest::keyClicks(form.DBEdit2, QStringLiteral("Preußler"));
    form.DBEdit1->setFocus();
    QTest::keyClicks(form.DBEdit1, QStringLiteral("Otfried"));
    // Button1 posts the pending row and closes the form with Ok, so "Preußler" is stored exactly
    // once.
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(stored(QStringLiteral("Preußler")), 1);
    // The books form takes the author the table stands on.
    EXPECT_EQ(currentName(), QStringLiteral("Preußler"));
    // newRecordId equals the Id field of the current row, which after the post is the row just
    // stored.
    EXPECT_EQ(form.newRecordId(), table().fieldByName(QStringLiteral("Id")).asLargeInt());
}

TEST_F(AuthorsFormTest, CancellingDiscardsOnlyTheNewAuthor) {
    start();
    // Taken once before all cases; every case must bring the count back to it, so a row left
    // behind by one case also fails the following ones.
    const int before = authorCount();
    // forNew sets the flag before showing; postFirst stores the placeholder through the navigator
    // before the cancel, so the cancel must remove a stored row, not just drop a pending one.
    struct Case {
        const char* name;
        bool forNew;
        bool postFirst;
    };
    for (const Case& c : {Case{"new, not posted", true, false}, Case{"new, posted meanwhile", true, true},
                          Case{"an edit of an existing author", false, false}}) {
        SCOPED_TRACE(c.name);
        dm().Neuanlage = c.forNew;
        showAndActivate(authors());
        TfrmAutor& form = authors();
        // The edit case appends "x" to the existing name "Ende"; moving the focus on writes it to
        // the field and puts the table into Edit, while "Endex" must never reach the database.
        if (!c.forNew) {
            ASSERT_TRUE(table().locate(QStringLiteral("Id"), ende));
            form.DBEdit2->setFocus();
            QTest::keyClicks(form.DBEdit2, QStringLiteral("x"));
            form.DBEdit1->setFocus();
            EXPECT_EQ(table().state(), DataSetState::Edit);
        } else if (c.postFirst) {
            // The post stores the placeholder, raising the count by one and giving newRecordId a
            // positive Id.
            ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Post));
            EXPECT_EQ(authorCount(), before + 1);
            EXPECT_GT(form.newRecordId(), 0);
            // Then an existing author is edited and saved.
            ASSERT_TRUE(table().locate(QStringLiteral("Id"), funke));
            table().edit();
            table().fieldByName(QStringLiteral("Vorname")).setAsString(QStringLiteral("C."));
            table().post();
        }
        // Button2 closes with Cancel; in all three cases the table leaves editing, the count
        // returns to before, and "Ende" stays stored unchanged.
        form.Button2->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.modalResult(), ui::ModalResult::Cancel);
        EXPECT_FALSE(table().isEditing());
        EXPECT_EQ(authorCount(), before);
        EXPECT_EQ(stored(QStringLiteral("Neuer Autor")), 0);
        EXPECT_EQ(stored(QStringLiteral("Endex")), 0);
        EXPECT_EQ(stored(QStringLiteral("Ende")), 1);
    }
    // Runs after all cases, so it shows that the Vorname saved in the second case survived its
    // cancel and the one that followed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Vorname = 'C.'")), 1)
        << "the other author's saved change stays";
}

TEST_F(AuthorsFormTest, TheSearchNarrowsTheAuthorsAndEmptyingItShowsAllAgain) {
    start();
    showAndActivate(authors());
    TfrmAutor& form = authors();
    // The fixture holds exactly three authors; the shown counts below are relative to that.
    const int all = table().recordCount();
    ASSERT_EQ(all, 3);
    // The steps run in order and carry their state: CheckBox1 stays checked from the fourth step
    // into the fifth, and the last step unchecks it. The text search ignores case ("CORN" finds a
    // first name) and combines with the checkbox: "" checked shows 1, "nde" checked shows 0.
    struct Step {
        const char* text;
        bool marked;
        int shown;
    };
    // "nd" is in "Lindgren" and "Ende"; "corn" in a first name only.
    for (const Step& s : {Step{"nd", false, 2}, Step{"CORN", false, 1}, Step{"", false, 3}, Step{"", true, 1},
                          Step{"nde", true, 0}, Step{"", false, 3}}) {
        SCOPED_TRACE(s.text);
        form.EdFilter->setText(QString::fromUtf8(s.text));
        // Clicks only when the state differs, so the checkbox toggles exactly where a step changes
        // it.
        if (form.CheckBox1->isChecked() != s.marked) {
            form.CheckBox1->click();
        }
        EXPECT_EQ(table().recordCount(), s.shown);
    }
}

TEST_F(AuthorsFormTest, TheRightsDecideWhatCanBeChanged) {
    start();
    struct Case {
        const char* name;
        // The two rights under test; editable, insert and post are the expected results: either
        // right makes the fields editable, inserting and deleting need schreiben, posting needs
        // aendern.
        bool schreiben, aendern;
        bool editable, insert, post;
    };
    for (const Case& c :
         {Case{"no rights", false, false, false, false, false},
          Case{"create only", true, false, true, true, false},
          Case{"change only", false, true, true, false, true}, Case{"both", true, true, true, true, true}}) {
        SCOPED_TRACE(c.name);
        // All rights are cleared first, so only the two set below are granted in each case.
        dm().SetAllRights(false);
        dm().Schreibrecht = c.schreiben;
        dm().AendernRecht = c.aendern;
        showAndActivate(authors());
        TfrmAutor& form = authors();
        EXPECT_EQ(form.DBEdit2->readOnlyByCode(), !c.editable);
        // Editable fields are shown bold, so read-only and bold always come out opposite.
        EXPECT_EQ(form.DBEdit2->font().bold(), c.editable);
        EXPECT_EQ(form.DBMemo1->readOnlyByCode(), !c.editable);
        EXPECT_EQ(form.DBCheckBox1->isReadOnly(), !c.editable);
        EXPECT_EQ(form.DBGrid1->isReadOnly(), !c.editable);
        EXPECT_EQ(form.DBNavigator2->buttonAllowed(NavButton::Insert), c.insert);
        // Delete is expected to follow the same right as Insert, both false in "change only".
        EXPECT_EQ(form.DBNavigator2->buttonAllowed(NavButton::Delete), c.insert);
        EXPECT_EQ(form.DBNavigator2->buttonAllowed(NavButton::Post), c.post);
        // The keys go through DBNavigator1 and meet the same rights.
        EXPECT_EQ(form.DBNavigator1->buttonAllowed(NavButton::Insert), c.insert);
        // Closed so that the next case shows the form again with its own rights.
        form.close();
    }
}

TEST_F(AuthorsFormTest, AnAuthorWithCopiesIsKeptOneWithoutGoes) {
    start();
    showAndActivate(authors());
    TfrmAutor& form = authors();
    ASSERT_TRUE(table().locate(QStringLiteral("Id"), lindgren));
    // The confirmation is answered Yes; the error then names the 2 books that use Lindgren, and
    // btnClick returns false because the delete is refused.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("löschen"), Yes);
    dialogs().expectExactMessage(MsgType::Error,
                                 QStringLiteral("Dieser Autor wird noch in 2 Büchern verwendet "
                                                "und kann daher nicht gelöscht werden."));
    EXPECT_FALSE(form.DBNavigator2->btnClick(NavButton::Delete));
    EXPECT_EQ(stored(QStringLiteral("Lindgren")), 1);

    // Funke has no copies, so after the same confirmation the delete goes through and the row is
    // gone.
    ASSERT_TRUE(table().locate(QStringLiteral("Id"), funke));
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("löschen"), Yes);
    EXPECT_TRUE(form.DBNavigator2->btnClick(NavButton::Delete));
    EXPECT_EQ(stored(QStringLiteral("Funke")), 0);
}

TEST_F(AuthorsFormTest, TheKeysActBeforeTheControlWithTheFocus) {
    start();
    showAndActivate(authors());
    TfrmAutor& form = authors();
    table().first();
    const QString first = currentName();
    form.DBMemo1->setFocus();
    // PageDown in the memo moves the table to another author instead of scrolling the memo, which
    // shows the form handles the key before the memo does.
    QTest::keyClick(form.DBMemo1, Qt::Key_PageDown);
    EXPECT_NE(currentName(), first);
    // Ctrl+PageUp goes back to the first author, which the next check relies on.
    QTest::keyClick(form.DBMemo1, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(currentName(), first);
    QTest::keyClick(form.DBMemo1, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(currentName(), first) << "the modifiers must match exactly";

    // dis_en_able reapplies the rights after the change, so Ctrl+Insert is refused and the table
    // stays in Browse.
    dm().Schreibrecht = false;
    form.dis_en_able(true);
    QTest::keyClick(form.DBMemo1, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(table().state(), DataSetState::Browse) << "inserting needs the right to create";
    dm().Schreibrecht = true;
    form.dis_en_able(true);
    QTest::keyClick(form.DBMemo1, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(table().state(), DataSetState::Insert);
    // Cancelled so that each later Ctrl+Insert begins a new insert from Browse.
    table().cancel();

    // From the table page or the search edit: the new author's name is typed at once.
    for (QWidget* from : std::initializer_list<QWidget*>{form.DBGrid1, form.EdFilter}) {
        SCOPED_TRACE(from->objectName().toStdString());
        if (from == form.DBGrid1) {
            // DBGrid1 stands on the table page, so that page is made current before the grid can
            // take the focus.
            form.PageControl1->setCurrentWidget(form.tsTabelle);
        }
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Insert, Qt::ControlModifier);
        ASSERT_EQ(table().state(), DataSetState::Insert);
        EXPECT_EQ(form.PageControl1->currentWidget(), form.tsDetails);
        EXPECT_TRUE(form.DBEdit2->hasFocus());
        // Typed into whatever has the focus, so the check shows that the focus really moved to
        // DBEdit2 and that "Pressler" replaced the whole placeholder.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Pressler"));
        EXPECT_EQ(form.DBEdit2->text(), QStringLiteral("Pressler"));
        table().cancel();
    }
}

TEST_F(AuthorsFormTest, ClosingAnEditAsksWhetherToSave) {
    start();
    struct Case {
        const char* name;
        const char* typed;
        Button answer;
        bool closes;
        // typed replaces the whole name of "Ende"; answer is given to the save question; stored is
        // the name expected in the database afterwards.
        const char* stored;
    };
    for (const Case& c : {Case{"no drops the change", "Endlich", No, true, "Ende"},
                          Case{"a refused save keeps the form open", "", Yes, false, "Ende"},
                          Case{"yes saves", "Endres", Yes, true, "Endres"}}) {
        SCOPED_TRACE(c.name);
        showAndActivate(authors());
        TfrmAutor& form = authors();
        ASSERT_TRUE(table().locate(QStringLiteral("Id"), ende));
        form.DBEdit2->setFocus();
        // Select all and Backspace empty the name first, so an empty typed string leaves it blank.
        form.DBEdit2->selectAll();
        QTest::keyClick(form.DBEdit2, Qt::Key_Backspace);
        QTest::keyClicks(form.DBEdit2, QString::fromUtf8(c.typed));
        // Leaving the edit writes the text to the field, so the close sees a changed record and
        // asks.
        form.DBEdit1->setFocus();
        dialogs().expectExactMessage(MsgType::Confirmation, S(64691), c.answer);
        if (!c.closes) {
            dialogs().expectMessage(MsgType::Error, QStringLiteral("Name"));
        }
        form.close();
        EXPECT_EQ(form.isVisible(), !c.closes);
        // Exactly one row with id ende and the expected name: "Ende" after No and after the failed
        // save, "Endres" after Yes.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Id = :id AND Name = :n"),
                        {{QStringLiteral("id"), ende}, {QStringLiteral("n"), QString::fromUtf8(c.stored)}}),
                  1);
        // The form that stayed open is still editing; cancelling and closing again lets the next
        // case start from Browse with the form hidden.
        if (!c.closes) {
            EXPECT_TRUE(table().isEditing());
            table().cancel();
            form.close();
        }
    }
}

TEST_F(AuthorsFormTest, ClosingKeepsTheRecordFoundAndStoresThePosition) {
    start();
    showAndActivate(authors());
    TfrmAutor& form = authors();
    // The search narrows the table to Funke, which becomes the current row.
    form.EdFilter->setText(QStringLiteral("funke"));
    ASSERT_EQ(currentName(), QStringLiteral("Funke"));
    form.move(120, 90);
    form.resize(600, 450);
    // After closing, the search text is empty and all 3 authors are shown, yet the table still
    // stands on Funke; the position is stored under 'Autor' with the size 600 × 450.
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.EdFilter->text(), QString());
    EXPECT_EQ(table().recordCount(), 3);
    EXPECT_EQ(currentName(), QStringLiteral("Funke"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fenster WHERE WindowName = 'Autor' AND Width = 600 "
                                   "AND Height = 450")),
              1);
    // The query of the author's copies is no longer active after closing.
    EXPECT_FALSE(dm().qryVudadov_zu_Autor.active());

    // A new form takes the stored size.
    endAuthors();
    // A form built after the old one has ended reads the stored size when it is created.
    TfrmAutor again(dm());
    again.ensureCreated();
    EXPECT_EQ(again.size(), QSize(600, 450));
}

TEST_F(AuthorsFormTest, TheFormSizeSettingScalesTheStoredWindowAndItsContents) {
    start();
    // Stored window of 300 × 200; with Scalefactor 150 the form is expected at 450 × 300, with 100
    // unchanged.
    exec(QStringLiteral("INSERT INTO Fenster (WindowName, XPos, YPos, Width, Height) "
                        "VALUES ('Autor', 10, 10, 300, 200)"));
    // The unscaled point size, to which each scaled font is compared.
    const qreal designPoints = QApplication::font().pointSizeF();
    for (const auto& [factor, size] : {std::pair{150, QSize(450, 300)}, std::pair{100, QSize(300, 200)}}) {
        SCOPED_TRACE(factor);
        dm().Scalefactor = factor;
        // Each pass builds a new form, so each scaling starts from the stored size and does not
        // build on the previous pass.
        TfrmAutor form(dm());
        form.ensureCreated();
        EXPECT_EQ(form.size(), size);
        // Both the form's font and the search edit's font are scaled, e.g. 150 gives one and a
        // half times the design points.
        EXPECT_DOUBLE_EQ(form.font().pointSizeF(), designPoints * factor / 100);
        EXPECT_DOUBLE_EQ(form.EdFilter->font().pointSizeF(), designPoints * factor / 100);
    }
}

TEST_F(AuthorsFormTest, TheCopiesPageListsTheAuthorsCopiesAndOpensTheBooksForm) {
    start();
    showAndActivate(authors());
    TfrmAutor& form = authors();
    ASSERT_TRUE(table().locate(QStringLiteral("Id"), lindgren));
    // This query follows the author row: after locating lindgren it is active with that author's 2
    // copies.
    db::Query& copies = dm().qryVudadov_zu_Autor;
    ASSERT_TRUE(copies.active());
    EXPECT_EQ(copies.recordCount(), 2);
    int shown = 0;
    // Replaced by a counter, so the double-click opens no real books form and the test only counts
    // calls.
    form.showBooksForm = [&] { ++shown; };
    form.PageControl1->setCurrentWidget(form.tsVudadov);
    ASSERT_TRUE(copies.locate(QStringLiteral("id"), ronja));
    // The handler puts tblBuch on the chosen copy ronja under the index "buchid" and calls
    // showBooksForm once.
    form.RxDBGrid1DblClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Id")).asLargeInt(), ronja);
    EXPECT_EQ(dm().tblBuch.indexName().toLower(), QStringLiteral("buchid"));
}

} // namespace
} // namespace kolvu::test
