// The media-types form: read-only without the rights, the colour column,
// choosing a chart colour and deleting the marked rows.

#include "tests/catalogue/CatalogueFixture.h"

#include "common/StringTable.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DataSetModel.h"

#include <QAction>
#include <QImage>
#include <QStyleOptionViewItem>

namespace kolvu::test {
namespace {

using ui::NavButton;

// Helpers for the media-types form over dm().tblMedientyp. An ASSERT inside one of these void
// helpers only returns from the helper, so the calling test goes on after a failure has been
// recorded.
class MediaTypesFormTest : public CatalogueTest {
protected:
    db::Table& table() { return dm().tblMedientyp; }
    void show() {
        mediaTypes().showNonModal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mediaTypes()));
    }
    // Counts the rows in the database itself, not in the grid, so deletions are seen even after
    // the form has closed.
    int typeCount() { return count(QStringLiteral("SELECT COUNT(*) FROM medientyp")); }
    // The background the grid gives the cell of a type's column.
    QColor background(int typeId, const char* field) {
        // Asks the form's own draw handler for the background, so no real painting is needed. The
        // handler gets a fresh option for the matching cell, and the brush colour it leaves there
        // is returned.
        TfrmMedientyp& form = mediaTypes();
        ui::DataSetModel* model = form.DBGrid1->dataModel();
        const int column = form.DBGrid1->columnOfField(QString::fromUtf8(field));
        // The grid row is found by comparing column 0 with the id. When no row matches, an invalid
        // QColor is returned, and it compares unequal to white, so a wrong id shows up as a
        // failure.
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toInt() == typeId) {
                QStyleOptionViewItem option;
                form.DBGrid1DrawColumnCell(option, model->index(row, column));
                return option.backgroundBrush.color();
            }
        }
        return {};
    }
    // Marks the rows of these types in the grid.
    void mark(std::initializer_list<int> ids) {
        // For each id, locate makes that record the current one, and then the current grid row is
        // selected. If one locate fails, the ids after it stay unmarked.
        TfrmMedientyp& form = mediaTypes();
        for (int id : ids) {
            ASSERT_TRUE(table().locate(QStringLiteral("ID"), id));
            form.DBGrid1->setCurrentRowSelected(true);
        }
    }
};

// Runs three cases on one form: neither right, only VorgabenRecht, and only UserAdminRecht. The
// form is shown afresh in each case.
TEST_F(MediaTypesFormTest, OnlyTheSettingsOrUserAdministrationMayChangeTypes) {
    start();
    struct Case {
        const char* name;
        bool vorgaben, userAdmin;
        bool editable;
    };
    for (const Case& c : {Case{"every other right", false, false, false}, Case{"settings", true, false, true},
                          Case{"user administration", false, true, true}}) {
        SCOPED_TRACE(c.name);
        // Every right is granted first, so the two flags below are the only difference between the
        // cases.
        dm().SetAllRights(true);
        dm().VorgabenRecht = c.vorgaben;
        dm().UserAdminRecht = c.userAdmin;
        show();
        TfrmMedientyp& form = mediaTypes();
        EXPECT_EQ(form.editable(), c.editable);
        EXPECT_EQ(form.DBGrid1->isReadOnly(), !c.editable);
        // Only the buttons that change data follow the rights. Navigation buttons such as Next
        // stay enabled in every case.
        for (NavButton button : {NavButton::Insert, NavButton::Delete, NavButton::Edit, NavButton::Post}) {
            EXPECT_EQ(form.DBNavigator1->buttonAllowed(button), c.editable);
        }
        EXPECT_TRUE(form.DBNavigator1->isButtonEnabled(NavButton::Next)) << "moving stays";
        EXPECT_EQ(form.DeleteRows->isEnabled(), c.editable);
        EXPECT_EQ(form.DiagrammfarbefrStatistikauswhlen1->isEnabled(), c.editable);
        // The form is closed here so that the next case opens it again under its own rights.
        form.close();
    }
}

TEST_F(MediaTypesFormTest, TheColourCellShowsTheStoredColourAndWhiteForAnythingElse) {
    // The update runs before start, so the form reads the changed colours. ID 1 is NULL, ID 2
    // holds a colour name, ID 3 holds a hex text, ID 4 holds a text that is no colour, and every
    // other ID holds clBtnFace.
    exec(QStringLiteral("UPDATE medientyp SET colour = CASE ID WHEN 1 THEN NULL WHEN 2 THEN 'clRed' "
                        "WHEN 3 THEN '$00563412' WHEN 4 THEN 'kein Farbname' ELSE 'clBtnFace' END"));
    start();
    show();
    EXPECT_EQ(background(1, "colour"), QColor(Qt::white));
    EXPECT_EQ(background(2, "colour"), QColor(255, 0, 0));
    // The expectation reads the hex text with its lowest byte as red: '$00563412' gives red 0x12,
    // green 0x34 and blue 0x56.
    EXPECT_EQ(background(3, "colour"), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(background(4, "colour"), QColor(Qt::white));
    // clBtnFace is also expected to paint as white, just like NULL and the unreadable text.
    EXPECT_EQ(background(5, "colour"), QColor(Qt::white));
    EXPECT_EQ(background(2, "Bezeichnung"), QColor(Qt::white)) << "other cells are white";
    // Painting the grid with the bad texts raises nothing.
    const QImage shot = mediaTypes().DBGrid1->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(MediaTypesFormTest, AChosenChartColourIsStoredAsText) {
    start();
    show();
    TfrmMedientyp& form = mediaTypes();
    ASSERT_TRUE(table().locate(QStringLiteral("ID"), 3));
    QColor offered;
    // The colour dialog's Execute is replaced by a lambda. The lambda records the colour the
    // dialog was opened with, picks (0xA6, 0xCA, 0xF0) and confirms.
    form.ColorDialog1.Execute = [&](TfrmMedientyp::TColorDialog& dialog) {
        offered = dialog.Color;
        dialog.Color = QColor(0xA6, 0xCA, 0xF0);
        return true;
    };
    form.DiagrammfarbefrStatistikauswhlen1->trigger();
    // Type 3 has no usable stored colour, so the dialog is expected to start from white.
    EXPECT_EQ(offered, QColor(Qt::white));
    // The chosen colour must already be posted: the table is back out of edit mode, and the
    // database holds the colour's name rather than its numbers.
    EXPECT_FALSE(table().isEditing());
    EXPECT_EQ(value(QStringLiteral("SELECT colour FROM medientyp WHERE ID = 3")).toString(),
              QStringLiteral("clSkyBlue"));

    // The second run cancels the dialog. The colour it was opened with shows that the stored name
    // "clSkyBlue" is read back as (0xA6, 0xCA, 0xF0), and cancelling leaves the stored text
    // unchanged.
    form.ColorDialog1.Execute = [&](TfrmMedientyp::TColorDialog& dialog) {
        offered = dialog.Color;
        return false;
    };
    form.DiagrammfarbefrStatistikauswhlen1->trigger();
    EXPECT_EQ(offered, QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(value(QStringLiteral("SELECT colour FROM medientyp WHERE ID = 3")).toString(),
              QStringLiteral("clSkyBlue"));
}

// Runs three cases on the DeleteRows action. Every case ends with the form closed and type 2 still
// present.
TEST_F(MediaTypesFormTest, DeletingMarkedRowsSkipsTypesInUseAndCloses) {
    start();
    struct Case {
        const char* name;
        std::initializer_list<int> marked;
        Button answer;
        const char* message;
        int remaining;
    };
    // The count is taken once, before any case runs. The cases that delete nothing must leave
    // exactly this many rows.
    const int all = typeCount();
    // Type 2 ("Buch") is used by every copy.
    for (const Case& c :
         {Case{"nothing marked", {}, NoButton, "Vorgang abgebrochen", all},
          Case{"answered No", {3, 4}, No, "Vorgang abgebrochen", all},
          Case{"three marked, one in use", {2, 3, 4}, Yes, "Es wurden 2 Datensätze gelöscht.", all - 2}}) {
        SCOPED_TRACE(c.name);
        // The form is shown again in each case, because the DeleteRows action of the previous case
        // closed it.
        show();
        TfrmMedientyp& form = mediaTypes();
        mark(c.marked);
        // The warning question is expected only when rows are marked. With nothing marked, the
        // form goes straight to the cancellation message.
        if (c.answer != NoButton) {
            dialogs().expectExactMessage(MsgType::Warning, TfrmMedientyp::deleteQuestion(), c.answer);
        }
        dialogs().expectMessage(MsgType::Information, QString::fromUtf8(c.message));
        form.DeleteRows->trigger();
        EXPECT_FALSE(form.isVisible());
        // In the last case, types 3 and 4 go and type 2 stays because it is in use. So 2 of the 3
        // marked rows are deleted, which leaves all - 2.
        EXPECT_EQ(typeCount(), c.remaining);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM medientyp WHERE ID = 2")).toInt(), 1);
    }
}

} // namespace
} // namespace kolvu::test
