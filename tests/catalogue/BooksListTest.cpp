// The books form's list side: the search with the list's filters and the
// extended search, the marked rows (bulk change, delete, copy), the red rows
// of delisted copies and the flags of the page "vormerken".

#include "tests/catalogue/BooksFixture.h"

#include "bulkedit/TfrmMultiEdit.h"
#include "catalogue/QueryControls.h"
#include "catalogue/TQueryDialog.h"
#include "catalogue/TQueryForm.h"
#include "common/StringTable.h"
#include "platform/ui/data/DBBitBox.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBNavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace kolvu::test {
namespace {

// Each test starts with Lisa as a reader and Ronja's Kind_id set to her, so Ronja is the copy that
// the lent-only cases below expect, and the one copy the delete test must keep.
class BooksListTest : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        lisa = addReader(QStringLiteral("Sommer"), QStringLiteral("Lisa"));
        exec(QStringLiteral("UPDATE buch SET Kind_id = :k WHERE Id = :id"),
             {{QStringLiteral("k"), lisa}, {QStringLiteral("id"), ronja}});
    }
    // Walks the whole dataset from first to eof and collects each Id. It then goes back to the
    // saved bookmark, so the row the form stands on is the same after the check as before it.
    QList<int> shown() {
        QList<int> ids;
        const db::Bookmark place = copies().bookmark();
        // The order of the list is the dataset's own order, so Michel, Momo, Ronja for a full
        // list.
        for (copies().first(); !copies().eof(); copies().next()) {
            ids << int(copyValue("Id"));
        }
        copies().gotoBookmark(place);
        return ids;
    }
    // Clears the grid's marks, then moves onto each copy and marks it. The order of the ids is the
    // order of the marks, and the clipboard case "marked rows in the order of the marks" depends
    // on that.
    void mark(std::initializer_list<int> ids) {
        books().DBGrid1->clearSelectedRows();
        for (int id : ids) {
            onCopy(id);
            books().DBGrid1->setCurrentRowSelected(true);
        }
    }
    // The extended search filled in: the rows of the window, then OK (or Cancel).
    void extendedSearch(const std::function<void(TQueryForm&)>& fill, bool ok = true) {
        // The fill is queued before Button2 is clicked. It then runs once the query window that
        // the click opens is visible, and it ends the window with OK or Cancel before the click
        // returns.
        later([&, ok] {
            TQueryForm* window = books().QueryDialog1->currentForm();
            ASSERT_TRUE(window);
            ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
            fill(*window);
            (ok ? window->BBOk : window->BBCancel)->click();
        });
        books().Button2->click();
    }
    // Finds the row by the exact text of its caption. It sets the operator and runs OperatorChange
    // before it reads the value control, so the row responds as it would to a user's choice. The
    // value control must be a QLineEdit, and ValueExit takes the typed value in. An unknown
    // caption fails the test instead of silently doing nothing.
    static void fillRow(TQueryForm& window, const char* caption, const char* op, const char* value) {
        for (const TQueryForm::Row& row : window.rows()) {
            if (row.caption && row.caption->text() == QString::fromUtf8(caption)) {
                row.box->setOperatorText(QString::fromUtf8(op));
                window.OperatorChange(row.box);
                auto* edit = qobject_cast<QLineEdit*>(row.box->ValueControl.data());
                ASSERT_TRUE(edit);
                edit->setText(QString::fromUtf8(value));
                window.ValueExit(edit);
                return;
            }
        }
        ADD_FAILURE() << "no row " << caption;
    }

    int lisa = 0;
};

// Titles in order: Michel (102), Momo (103), Ronja (101, lent to Lisa).

TEST_F(BooksListTest, TheSearchAndTheListsFiltersCombine) {
    // Ronja and Momo get flags 2, and only Momo gets PMark 'T'. This lets the cases tell CheckBox1
    // ({momo, ronja}) apart from CheckBox1 together with cbSpezial ({momo}).
    exec(QStringLiteral("UPDATE buch SET flags = 2 WHERE Id IN (:a, :b)"),
         {{QStringLiteral("a"), ronja}, {QStringLiteral("b"), momo}});
    exec(QStringLiteral("UPDATE buch SET PMark = 'T' WHERE Id = :id"), {{QStringLiteral("id"), momo}});
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        const char* what;
        const char* search;
        bool lent, marked, special;
        QList<int> ids;
    };
    // The cases run in order, and each clicks only the boxes that differ, so every case starts
    // from the state the one before left. Worked example: "mo" matches only Momo, and lent-only
    // keeps only Ronja, so together they show nothing. "103" matches Momo exactly, but neither 101
    // nor 102.
    const QList<Case> cases = {
        {"everything", "", false, false, false, {michel, momo, ronja}},
        {"a title part", "m", false, false, false, {michel, momo}},
        {"an inventory number exactly", "103", false, false, false, {momo}},
        {"lent only", "", true, false, false, {ronja}},
        {"lent and a search", "mo", true, false, false, {}},
        {"marked on 'vormerken'", "", false, true, false, {momo, ronja}},
        {"marked and special", "", false, true, true, {momo}},
        {"marked, special and a search", "ronja", false, true, true, {}},
        {"everything again", "", false, false, false, {michel, momo, ronja}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.edFilter->setText(QString::fromUtf8(c.search));
        // Clicked only when the state differs, because a click toggles the box instead of setting
        // it.
        if (form.cbNurausgeliehene->isChecked() != c.lent) {
            form.cbNurausgeliehene->click();
        }
        if (form.CheckBox1->isChecked() != c.marked) {
            form.CheckBox1->click();
        }
        if (form.cbSpezial->isChecked() != c.special) {
            form.cbSpezial->click();
        }
        EXPECT_EQ(shown(), c.ids);
    }
}

TEST_F(BooksListTest, AnExtendedSearchHoldsWithTheLentOnlyFilterAndEndsWithTheSearchText) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    form.edFilter->setText(QStringLiteral("Momo"));
    // The condition Inventarnummer1 < 103 keeps Michel (102) and Ronja (101), and it empties the
    // search text "Momo".
    extendedSearch([](TQueryForm& window) { fillRow(window, "Inventarnummer1", "<", "103"); });
    EXPECT_TRUE(form.edFilter->text().isEmpty()) << "the condition replaces the search text";
    EXPECT_EQ(shown(), (QList<int>{michel, ronja}));
    // Lent-only narrows the condition's two rows to Ronja. Unticking it brings Michel back, so the
    // condition was kept underneath the flag.
    form.cbNurausgeliehene->click();
    EXPECT_EQ(shown(), QList<int>{ronja}) << "lent only and the condition";
    form.cbNurausgeliehene->click();
    EXPECT_EQ(shown(), (QList<int>{michel, ronja})) << "the condition stays when the flag goes";
    // Cancelling the search ends it; the flags ticked later filter alone.
    extendedSearch([](TQueryForm&) {}, false);
    EXPECT_TRUE(copies().filter().isEmpty());
    EXPECT_EQ(shown(), (QList<int>{michel, momo, ronja}));
    form.cbNurausgeliehene->click();
    EXPECT_EQ(shown(), QList<int>{ronja});
    // A search text replaces the condition.
    form.cbNurausgeliehene->click();
    // Momo (103) fails the condition < 103. Seeing it as the only row after the text is typed
    // shows that the text replaced the condition instead of combining with it.
    extendedSearch([](TQueryForm& window) { fillRow(window, "Inventarnummer1", "<", "103"); });
    form.edFilter->setText(QStringLiteral("Momo"));
    EXPECT_EQ(shown(), QList<int>{momo});
}

TEST_F(BooksListTest, TheSearchSavesAnEditFirstAndARefusedOneKeepsTheSearch) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    // An edit left open on Momo must be stored before the search runs. Both the stored Stichwort
    // and the filtered list are checked.
    copies().edit();
    copies().fieldByName(QStringLiteral("Stichwort")).setAsString(QStringLiteral("Zeit"));
    form.edFilter->setText(QStringLiteral("Mo"));
    EXPECT_EQ(stored(momo, "Stichwort").toString(), QStringLiteral("Zeit"));
    EXPECT_EQ(shown(), QList<int>{momo});
    // Changed on another computer meanwhile: the save is refused, the search stays.
    onCopy(momo);
    copies().edit();
    copies().fieldByName(QStringLiteral("Stichwort")).setAsString(QStringLiteral("Raum"));
    // The row changes in the database under the open edit, so the form's save is refused with an
    // error box. The search text then falls back to "Mo", and the edit stays open.
    exec(QStringLiteral("UPDATE buch SET Stichwort = 'anderswo' WHERE Id = :id"),
         {{QStringLiteral("id"), momo}});
    dialogs().expectMessage(MsgType::Error, QStringLiteral("anderen Arbeitsplatz"));
    form.edFilter->setText(QStringLiteral("Michel"));
    EXPECT_EQ(form.edFilter->text(), QStringLiteral("Mo"));
    EXPECT_TRUE(copies().isEditing());
    // Cancelled so the open edit does not carry into the fixture's teardown.
    copies().cancel();
}

// ---- Marked rows ----------------------------------------------------------------------------

TEST_F(BooksListTest, TheMenuFollowsTheRights) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        const char* what;
        bool schreiben, aendern;
        bool change, remove;
    };
    for (const Case& c :
         {Case{"every right", true, true, true, true}, Case{"create only", true, false, false, true},
          Case{"change only", false, true, false, false}}) {
        SCOPED_TRACE(c.what);
        // All rights are cleared first, so each case holds exactly the two rights it names. The
        // table shows that "change" needs both rights and "delete" needs Schreibrecht, while
        // copying is always offered.
        dm().SetAllRights(false);
        dm().Schreibrecht = c.schreiben;
        dm().AendernRecht = c.aendern;
        // The popup handler is called directly, so the enabled states are recomputed without
        // opening the menu.
        form.PopupMenu1Popup();
        EXPECT_EQ(form.editSelected->isEnabled(), c.change);
        EXPECT_EQ(form.DelSelected->isEnabled(), c.remove);
        EXPECT_TRUE(form.KopierennachExceloderinZwischenablage1->isEnabled());
    }
    // The delete itself refuses without the right, whatever the menu showed.
    mark({michel});
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("unwiderruflich"), Yes);
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    form.DelSelectedClick();
    EXPECT_TRUE(stored(michel, "Id").isValid());
}

TEST_F(BooksListTest, DeletingMarkedRowsKeepsTheLentOnesAndCountsBoth) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    // Nothing marked: no question.
    dialogs().expectExactMessage(MsgType::Information, S(64743));
    form.DelSelectedClick();
    // No at the question.
    mark({michel, ronja, momo});
    // Answering No still ends with the same information box. The count of three rows shows that
    // nothing was deleted.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("unwiderruflich"), No);
    dialogs().expectExactMessage(MsgType::Information, S(64743));
    form.DelSelectedClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), 3);
    // Yes: two deleted, the lent one kept.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("unwiderruflich"), Yes);
    // The counts 2 and 1 fill S(64742): Michel and Momo are deleted, and Ronja, lent since SetUp,
    // is kept.
    dialogs().expectExactMessage(MsgType::Information, S(64742, QStringLiteral("2"), QStringLiteral("1")));
    form.DelSelectedClick();
    EXPECT_EQ(shown(), QList<int>{ronja});
    // After the delete, the marks are gone except at most the current row.
    EXPECT_TRUE(form.DBGrid1->selectedRows().size() <= 1);
}

TEST_F(BooksListTest, ABulkChangeCountsTheRowsChangedAndNotChanged) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    // The table page is chosen first, so the last check can show that the bulk change does not
    // switch pages.
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    mark({michel, ronja});
    onCopy(momo); // the row the grid stands on is changed too
    // Deleted on another computer meanwhile: that row cannot be changed.
    exec(QStringLiteral("DELETE FROM buch WHERE Id = :id"), {{QStringLiteral("id"), ronja}});
    bool shownModally = false;
    // Queued before editSelectedClick because that call shows the dialog modally and returns only
    // once btnOKClick has closed it.
    later([&] {
        auto* dialog = form.findChild<TfrmMultiEdit*>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitFor([&] { return dialog->isVisible(); }));
        shownModally = dialog->isShownModally();
        EXPECT_EQ(dialog->Modus, TfrmMultiEdit::ModusBuch());
        grab(QStringLiteral("bulk-change-1031"), dialog);
        dialog->cbSchulfach->click();
        // The tab inside the typed text is stored as a space, as the expected value "Deutsch
        // Klasse 3" shows.
        dialog->edSchulfach->setText(QStringLiteral("Deutsch\tKlasse 3"));
        dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("unwiderruflich ändern"), Yes);
        dialogs().expectMessage(MsgType::Information,
                                QStringLiteral("Es wurden 2 Datensätze geändert, 1 nicht geändert."));
        dialog->btnOKClick();
    });
    form.editSelectedClick();
    EXPECT_TRUE(shownModally);
    EXPECT_EQ(stored(michel, "Schulfach").toString(), QStringLiteral("Deutsch Klasse 3"));
    EXPECT_EQ(stored(momo, "Schulfach").toString(), QStringLiteral("Deutsch Klasse 3"));
    EXPECT_EQ(form.PageControl1->currentWidget(), form.tsTabelle);
}

TEST_F(BooksListTest, CopyingPutsTheMarkedRowsOrAllShownOnTheClipboard) {
    startBooks();
    // The title holds a tab and a newline, which are the clipboard's own cell and row separators.
    // The expected text has them as spaces.
    exec(QStringLiteral("UPDATE buch SET Titel = 'Michel\taus\nLönneberga' WHERE Id = :id"),
         {{QStringLiteral("id"), michel}});
    // Refreshed so the dataset holds the changed title before the form shows it.
    copies().refresh();
    showBooks();
    TfrmVudadov& form = books();
    QList<ui::GridColumn> columns;
    for (const char* field : {"Titel", "Inventarnummer"}) {
        columns << ui::GridColumn{QString::fromUtf8(field), {}};
    }
    // Only two columns are shown. The header and every row end each cell with a tab, and rows are
    // joined with \r\n.
    form.DBGrid1->setColumns(columns);
    const QString header = QStringLiteral("Titel\tInventarnummer\t");
    struct Case {
        const char* what;
        QList<int> marked;
        const char* search;
        QString text;
    };
    // With marks, the rows follow the order of the marks (Momo before Michel). Without marks,
    // every row the search shows is copied, and "o" matches Momo and Ronja but not Michel.
    const Case cases[] = {
        {"marked rows in the order of the marks",
         {momo, michel},
         "",
         header + QStringLiteral("\r\nMomo\t103\t\r\nMichel aus Lönneberga\t102\t")},
        {"all rows the search shows",
         {},
         "o",
         header + QStringLiteral("\r\nMomo\t103\t\r\nRonja Räubertochter\t101\t")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.edFilter->setText(QString::fromUtf8(c.search));
        form.DBGrid1->clearSelectedRows();
        for (int id : c.marked) {
            onCopy(id);
            form.DBGrid1->setCurrentRowSelected(true);
        }
        // The confirmation S(64747) is answered with Cancel, and the clipboard is still checked.
        // So in this test Cancel at that question does not stop the copy.
        dialogs().expectExactMessage(MsgType::Confirmation, S(64747), Cancel);
        form.KopierennachExceloderinZwischenablage1Click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
    }
}

// ---- Red rows and flags ---------------------------------------------------------------------------

TEST_F(BooksListTest, ADelistedCopyIsDrawnRed) {
    exec(QStringLiteral("UPDATE buch SET ausgelistet = 'T' WHERE Id = :id"), {{QStringLiteral("id"), momo}});
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    ui::DBGrid& grid = *form.DBGrid1;
    // Each row's cell in column 2 is drawn through onDrawColumnCell directly. That column holds
    // the title, and its background must be red exactly when the title is Momo, the one delisted
    // copy.
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        QStyleOptionViewItem option;
        grid.onDrawColumnCell(option, grid.model()->index(row, 2));
        const QString title = grid.model()->index(row, 2).data().toString();
        EXPECT_EQ(option.backgroundBrush.color() == QColor(Qt::red), title == QStringLiteral("Momo"))
            << title.toStdString();
    }
    grab(QStringLiteral("table-red"));
}

TEST_F(BooksListTest, TheFlagsPageOffersTheNamedFlags) {
    // Only FlagName2 leads to an offered box. Possible holds bit 1 alone, box 0 for 'freies Feld
    // 1' does not exist, and a NULL FlagName3 offers nothing.
    exec(QStringLiteral(
        "UPDATE vorgaben SET FlagName1 = 'freies Feld 1', FlagName2 = 'Lesekiste', FlagName3 = NULL"));
    // flags 2 is bit 1, so Momo's box 1 starts ticked.
    exec(QStringLiteral("UPDATE buch SET flags = 2 WHERE Id = :id"), {{QStringLiteral("id"), momo}});
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    form.PageControl1->setCurrentWidget(form.tsVormerken);
    ui::TdbBitBox& flags = *form.dbBitBox1;
    EXPECT_EQ(flags.Possible(), ui::TWordSet(1u << 1));
    ASSERT_NE(flags.checkBox(1), nullptr);
    EXPECT_EQ(flags.checkBox(1)->text(), QStringLiteral("Lesekiste"));
    EXPECT_TRUE(flags.checkBox(1)->isChecked());
    EXPECT_EQ(flags.checkBox(0), nullptr);
    grab(QStringLiteral("flags"));
    // A flag named later is offered the next time the page is shown.
    exec(QStringLiteral("UPDATE vorgaben SET FlagName3 = 'Klasse 4'"));
    // Leaving the page and coming back re-reads the names, so the newly named FlagName3 adds bit 2
    // to Possible.
    form.PageControl1->setCurrentWidget(form.tsDetail);
    form.PageControl1->setCurrentWidget(form.tsVormerken);
    EXPECT_EQ(flags.Possible(), ui::TWordSet((1u << 1) | (1u << 2)));
    // Ticking box 2 adds bit 2 (4) to bit 1 (2), so the posted value is 2 | 4 = 6.
    flags.checkBox(2)->click();
    ASSERT_TRUE(form.DBNavigator2->btnClick(ui::NavButton::Post));
    EXPECT_EQ(stored(momo, "flags").toInt(), 6);
}

} // namespace
} // namespace kolvu::test
