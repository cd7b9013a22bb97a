// The controls the data forms build alike: each under its name, bound to the
// builder's source, its texts read as UTF-8; the parts a form lays out with them.

#include "platform/ui/data/FormBuilder.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "tests/platform/ui/data/DbUiFixture.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolvu::ui::testing {
namespace {

// Adds the medientyp list with its source, and a bare QWidget as the form that the built controls
// are parented to.
class FormBuilderTest : public DbUiTest {
protected:
    void SetUp() override {
        DbUiTest::SetUp();
        types = std::make_unique<db::Table>(&db, QStringLiteral("medientyp"));
        types->open();
        typeSource = std::make_unique<db::DataSource>(types.get());
        form = std::make_unique<QWidget>();
    }
    void TearDown() override {
        // The form, and with it every built control, is destroyed before the sources those
        // controls are bound to.
        form.reset();
        typeSource.reset();
        types.reset();
        DbUiTest::TearDown();
    }
    std::unique_ptr<db::Table> types;
    std::unique_ptr<db::DataSource> typeSource;
    std::unique_ptr<QWidget> form;
};

TEST_F(FormBuilderTest, BoundControlsTakeTheirNameFieldAndParent) {
    // The builder parents each control to the given widget and binds it to the given source by the
    // field named in the call.
    const FormBuilder b(form.get(), source.get());
    struct Case {
        QWidget* control;
        db::Field* bound;
        const char* name;
        const char* field;
    };
    DBEdit* edit = b.edit("DBEdit1", "Titel");
    // The caption is passed as UTF-8 bytes, and its "ü" must come through unchanged.
    DBCheckBox* check = b.check("DBCBSchulbuch", "Ausleihe durchführen", "IstSchulbuch");
    DBMemo* memo = b.memo("DBMemo1", "Bemerkungen");
    // The arguments name the list source, its key field Id, and the shown field TypS.
    DBLookupComboBox* lookup = b.lookup("RxDBLookupCombo3", "Medientyp", typeSource.get(), "Id", "TypS");
    const Case cases[] = {
        {edit, edit->field(), "DBEdit1", "Titel"},
        {check, check->field(), "DBCBSchulbuch", "IstSchulbuch"},
        {memo, memo->field(), "DBMemo1", "Bemerkungen"},
        {lookup, lookup->field(), "RxDBLookupCombo3", "Medientyp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->objectName(), QLatin1String(c.name));
        EXPECT_EQ(c.control->parentWidget(), form.get()) << c.name;
        ASSERT_NE(c.bound, nullptr) << c.name;
        EXPECT_EQ(c.bound->name(), QLatin1String(c.field)) << c.name;
    }
    EXPECT_EQ(edit->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(lookup->currentText(), QStringLiteral("CD")) << "the list's TypS of Alpha's Medientyp 2";
    EXPECT_EQ(check->text(), QStringLiteral("Ausleihe durchführen"));
    EXPECT_TRUE(check->isChecked()) << "T is the checked value unless another is named";

    QLabel* label = b.label("Label16", "Lesehäufigkeit", edit);
    EXPECT_EQ(label->objectName(), QStringLiteral("Label16"));
    EXPECT_EQ(label->text(), QStringLiteral("Lesehäufigkeit"));
    EXPECT_EQ(label->buddy(), edit);
    // Without a third argument, the label gets no buddy.
    EXPECT_EQ(b.label("Label15", "Erstaufnahme")->buddy(), nullptr);

    QLineEdit* shown = b.display("edBis");
    EXPECT_EQ(shown->objectName(), QStringLiteral("edBis"));
    // display creates an unbound, read-only line edit with the given name.
    EXPECT_TRUE(shown->isReadOnly());
    QLineEdit* filter = b.filterEdit(label);
    EXPECT_EQ(filter->objectName(), QStringLiteral("edFilter"));
    EXPECT_TRUE(filter->isClearButtonEnabled());
    // The filter edit takes over as the label's buddy, replacing the edit set above.
    EXPECT_EQ(label->buddy(), filter);
}

TEST_F(FormBuilderTest, ACheckBoxWritesTheValuesItIsGiven) {
    DBCheckBox* listed =
        FormBuilder(form.get(), source.get()).check("DBCheckBox2", "gelistet", "Antolin", "J", "N");
    EXPECT_TRUE(listed->isChecked()) << "Alpha is listed: J";
    listed->click();
    table->post();
    EXPECT_EQ(stored(1, "Antolin").toString(), QStringLiteral("N"));
    listed->click();
    table->post();
    EXPECT_EQ(stored(1, "Antolin").toString(), QStringLiteral("J"));
}

TEST_F(FormBuilderTest, AMemoGivenLinesIsThatHighAndOtherwiseFree) {
    const FormBuilder b(form.get(), source.get());
    DBMemo* three = b.memo("DBMemo2", "Titel", 3);
    DBMemo* two = b.memo("DBMemo4", "Titel", 2);
    DBMemo* free = b.memo("DBMemo1", "Bemerkungen");
    const int line = three->fontMetrics().lineSpacing();
    // A memo given n lines is fixed at n line spacings plus 12. With a spacing of 16, three lines
    // give 16 · 3 + 12 = 60 for both the minimum and the maximum height.
    EXPECT_EQ(three->minimumHeight(), line * 3 + 12);
    EXPECT_EQ(three->maximumHeight(), line * 3 + 12);
    EXPECT_EQ(two->maximumHeight(), line * 2 + 12);
    EXPECT_EQ(free->minimumHeight(), 0);
    // A memo given no line count keeps Qt's default limits, 0 and QWIDGETSIZE_MAX.
    EXPECT_EQ(free->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(FormBuilderTest, GridsOfTheFormsRowsChooseSeveralAndOwnTheirMenu) {
    auto* page = new QWidget(form.get());
    // The builder is parented to the page, which is itself a child of the form.
    const FormBuilder b(page, source.get());
    const QList<GridColumn> columns{column("Titel", nullptr, 140), column("Datum", "Ausleihdatum")};
    const RowsGrid rows =
        b.rowsGrid({"DBGrid1", "PopupTabelle", "editRows", "deleteRows", "Copy1"}, columns, form.get());
    EXPECT_EQ(rows.grid->objectName(), QStringLiteral("DBGrid1"));
    EXPECT_EQ(rows.grid->parentWidget(), page);
    EXPECT_EQ(rows.grid->columns(), columns);
    // The grid over the form's own rows allows several rows to be selected and is not read-only;
    // its menu is shown on request.
    EXPECT_TRUE(rows.grid->multiSelect());
    EXPECT_FALSE(rows.grid->isReadOnly());
    EXPECT_EQ(rows.grid->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(rows.menu->objectName(), QStringLiteral("PopupTabelle"));
    EXPECT_EQ(rows.menu->parent(), form.get()) << "the form's menu, not the page's";
    const QList<QAction*> expected{rows.edit, rows.remove, rows.copy};
    // The menu holds exactly the three actions, in the order edit, delete, copy.
    EXPECT_EQ(rows.menu->actions(), expected);
    const std::pair<QAction*, const char*> items[] = {
        {rows.edit, "&Ändern der markierten Zeilen"},
        {rows.remove, "&Löschen der markierten Zeilen"},
        {rows.copy, "&Kopieren nach Excel oder in Zwischenablage"},
    };
    for (const auto& [action, caption] : items) {
        // The captions are passed as UTF-8, each with an "&" marking its shortcut letter.
        EXPECT_EQ(action->text(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(rows.edit->objectName(), QStringLiteral("editRows"));
    EXPECT_EQ(rows.copy->objectName(), QStringLiteral("Copy1"));

    DBGrid* shown = b.shownGrid("DBGrid3", columns);
    // The shown grid is the opposite kind: read-only with single selection, over the same columns.
    EXPECT_TRUE(shown->isReadOnly());
    EXPECT_FALSE(shown->multiSelect());
    EXPECT_EQ(shown->columns(), columns);
}

TEST_F(FormBuilderTest, TheStampsPageShowsWhoAndWhenAndTakesNothing) {
    // A small table with the two date columns that the stamp edits are bound to.
    db.exec(QStringLiteral("CREATE TABLE kind (Id INTEGER PRIMARY KEY, CreateDate DATE, UpdateDate DATE)"));
    db.exec(QStringLiteral("INSERT INTO kind VALUES (1, '2024-03-01', '2024-04-02')"));
    db::Table readers(&db, QStringLiteral("kind"));
    readers.open();
    db::DataSource readersSource(&readers);
    auto* tabs = new QTabWidget(form.get());
    // The last argument is the number of the first label. The labels of both boxes are numbered on
    // from it, so 18 and 19 go to the created box and 20 and 21 to the changed box.
    const StampsPage stamps = addStampsPage(tabs, "TabSheet1", &readersSource, "DBEdit24", "DBEdit25", 18);
    EXPECT_EQ(stamps.page->objectName(), QStringLiteral("TabSheet1"));
    // The page is added as the first tab, with the caption "Erfassung".
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Erfassung"));

    // One row per group box: its object name, title, user and date edit names, bound date field,
    // and the number of its first label.
    const struct {
        const StampBox& stamp;
        const char* box;
        const char* caption;
        const char* user;
        const char* date;
        const char* field;
        int firstLabel;
    } cases[] = {
        {stamps.created, "GroupBox2", "Erstellt", "edCreateuser", "DBEdit24", "CreateDate", 18},
        {stamps.changed, "GroupBox3", "geändert", "edUpdateUser", "DBEdit25", "UpdateDate", 20},
    };
    for (const auto& c : cases) {
        const StampBox& stamp = c.stamp;
        EXPECT_EQ(stamp.box->objectName(), QLatin1String(c.box));
        EXPECT_EQ(stamp.box->parentWidget(), stamps.page);
        EXPECT_EQ(stamp.box->title(), QString::fromUtf8(c.caption));
        EXPECT_EQ(stamp.user->objectName(), QLatin1String(c.user));
        EXPECT_EQ(stamp.date->objectName(), QLatin1String(c.date));
        EXPECT_EQ(stamp.user->parentWidget(), stamp.box);
        ASSERT_NE(stamp.date->field(), nullptr) << c.date;
        EXPECT_EQ(stamp.date->field()->name(), QLatin1String(c.field));
        EXPECT_FALSE(stamp.user->isEnabled());
        // Both edits are disabled, so the page shows the stamps without taking input.
        EXPECT_FALSE(stamp.date->isEnabled());
        auto* rows = qobject_cast<QFormLayout*>(stamp.box->layout());
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->rowCount(), 2);
        const std::pair<QWidget*, const char*> expected[] = {{stamp.user, "von"}, {stamp.date, "am"}};
        for (int row = 0; row < 2; ++row) {
            auto* label = qobject_cast<QLabel*>(rows->itemAt(row, QFormLayout::LabelRole)->widget());
            ASSERT_NE(label, nullptr);
            // The label numbers follow from firstLabel: for the changed box, 20 + 0 gives
            // "Label20" for "von" and 20 + 1 gives "Label21" for "am".
            EXPECT_EQ(label->objectName(), QStringLiteral("Label%1").arg(c.firstLabel + row));
            EXPECT_EQ(label->text(), QLatin1String(expected[row].second));
            EXPECT_EQ(rows->itemAt(row, QFormLayout::FieldRole)->widget(), expected[row].first);
        }
    }
    auto* column = qobject_cast<QVBoxLayout*>(stamps.page->layout());
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->count(), 3);
    EXPECT_EQ(column->itemAt(0)->widget(), stamps.created.box);
    EXPECT_EQ(column->itemAt(1)->widget(), stamps.changed.box);
    // A trailing spacer takes the leftover height below the boxes.
    EXPECT_NE(column->itemAt(2)->spacerItem(), nullptr) << "the boxes stand at the top";
    delete tabs; // before the source its edits are bound to
}

TEST_F(FormBuilderTest, TheFormsFrameHoldsPagesButtonsAndStatus) {
    // Builds two navigators over the builder's source: one for moving between records and one for
    // changing them.
    const Navigators navigators = FormBuilder(form.get(), source.get()).navigators();
    EXPECT_EQ(navigators.move->objectName(), QStringLiteral("DBNavigator1"));
    EXPECT_EQ(navigators.change->objectName(), QStringLiteral("DBNavigator2"));
    for (NavButton button : {NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last}) {
        EXPECT_TRUE(navigators.move->isButtonVisible(button));
        EXPECT_FALSE(navigators.change->isButtonVisible(button));
    }
    for (NavButton button : {NavButton::Insert, NavButton::Delete, NavButton::Post, NavButton::Cancel}) {
        EXPECT_FALSE(navigators.move->isButtonVisible(button));
        EXPECT_TRUE(navigators.change->isButtonVisible(button));
    }
    // Neither Edit nor Refresh is shown on the change navigator, along with the moving buttons.
    EXPECT_FALSE(navigators.change->isButtonVisible(NavButton::Edit));
    EXPECT_FALSE(navigators.change->isButtonVisible(NavButton::Refresh));

    auto* panel = new QWidget(form.get());
    QList<QPushButton*> buttons;
    for (const char* name : {"Button3", "Button1", "Button4"}) {
        auto* button = new QPushButton(panel);
        button->setObjectName(QLatin1String(name));
        // Every button starts with autoDefault on, so the check below shows that layOutButtons
        // switches it off.
        button->setAutoDefault(true);
        buttons << button;
    }
    // The first list goes to the left and the second to the right, with a spacer between them: 1 +
    // 1 + 2 = 4 items.
    layOutButtons(panel, {buttons[0]}, {buttons[1], buttons[2]});
    auto* row = qobject_cast<QHBoxLayout*>(panel->layout());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 4);
    EXPECT_EQ(row->itemAt(0)->widget(), buttons[0]);
    EXPECT_NE(row->itemAt(1)->spacerItem(), nullptr) << "the gap between the left and the right buttons";
    EXPECT_EQ(row->itemAt(2)->widget(), buttons[1]);
    EXPECT_EQ(row->itemAt(3)->widget(), buttons[2]);
    for (QPushButton* button : buttons) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }

    QStatusBar* bar = makeStatusBar(form.get());
    EXPECT_EQ(bar->objectName(), QStringLiteral("StatusBar1"));
    // The status bar is named StatusBar1 and has no size grip.
    EXPECT_FALSE(bar->isSizeGripEnabled());
    QLabel* field = addStatusField(bar, 1);
    EXPECT_EQ(field->textFormat(), Qt::PlainText);
    field->setText(QStringLiteral("<b>Momo</b>"));
    // The field shows plain text, so markup is kept as literal characters instead of being
    // rendered as bold.
    EXPECT_EQ(field->text(), QStringLiteral("<b>Momo</b>"));

    auto* pages = new QTabWidget(form.get());
    // addPage creates the page with the given object name and adds it as a tab under the given
    // caption.
    QWidget* details = addPage(pages, "tsDetails", "Bücher");
    EXPECT_EQ(details->objectName(), QStringLiteral("tsDetails"));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Bücher"));
    auto* top = new QWidget(form.get());
    // The form is stacked top to bottom: the widgets above, then the pages, then the widgets
    // below.
    layOutForm(form.get(), {top}, pages, {panel, bar});
    auto* stack = qobject_cast<QVBoxLayout*>(form->layout());
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->count(), 4);
    const QList<QWidget*> order{top, pages, panel, bar};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stack->itemAt(i)->widget(), order[i]);
        // Only the pages have a stretch of 1, so any extra height goes to them. All other items
        // keep a stretch of 0.
        EXPECT_EQ(stack->stretch(i), i == 1 ? 1 : 0) << "only the pages take the room left";
    }
    // The margins are 6 on the left, top and right, and 0 at the bottom, where the status bar
    // sits.
    EXPECT_EQ(stack->contentsMargins(), QMargins(6, 6, 6, 0));
}

} // namespace
} // namespace kolvu::ui::testing
