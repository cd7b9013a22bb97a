// The form size setting: a form's fonts, control sizes, spacing and freely
// placed controls follow it, once, whatever how often the form is placed.

#include "platform/ui/ContentScale.h"
#include "platform/ui/Form.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using kolvu::testing::uiApp;
using kolvu::ui::Form;

namespace {

// A form with each kind of size a form has: a layout with margins and
// spacing, a button of fixed width, a label with a font of its own, a table,
// a spin box (whose inner edit is its own) and a panel of freely placed rows.
class ScaledForm : public Form {
public:
    ScaledForm() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(6);
        button = new QPushButton(QStringLiteral("OK"), this);
        button->setFixedWidth(80);
        button->setIconSize(QSize(16, 16));
        layout->addWidget(button);
        heading = new QLabel(QStringLiteral("Titel"), this);
        QFont big = heading->font();
        big.setPointSize(14);
        heading->setFont(big);
        layout->addWidget(heading);
        plain = new QLabel(QStringLiteral("Name"), this);
        layout->addWidget(plain);
        spin = new QSpinBox(this);
        layout->addWidget(spin);
        auto* model = new QStandardItemModel(2, 2, this);
        table = new QTableView(this);
        table->setModel(model);
        table->verticalHeader()->setDefaultSectionSize(20);
        table->setColumnWidth(0, 100);
        layout->addWidget(table);
        panel = new QWidget(this);
        panel->setMinimumHeight(60);
        layout->addWidget(panel);
        row = new QLineEdit(panel);
        row->setGeometry(5, 10, 120, 22);
        auto* spaced = new QHBoxLayout;
        spaced->addSpacing(12);
        layout->addLayout(spaced);
        resize(300, 400);
    }
    QPushButton* button;
    QLabel* heading;
    QLabel* plain;
    QSpinBox* spin;
    QTableView* table;
    QWidget* panel;
    QLineEdit* row;
};

class ContentScaleTest : public ::testing::Test {
protected:
    void SetUp() override { uiApp(); }
};

TEST_F(ContentScaleTest, EverySizeOfTheContentsFollowsTheFactorOnce) {
    ScaledForm form;
    const qreal basePoints = form.font().pointSizeF();
    const QSize spinEditSize = form.spin->findChild<QLineEdit*>()->minimumSize();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Placing the form a second time at the same size changes nothing.
        kolvu::ui::scaleContents(form, 150, 100);
        EXPECT_EQ(kolvu::ui::contentScale(form), 150);
        EXPECT_DOUBLE_EQ(form.font().pointSizeF(), basePoints * 1.5);
        EXPECT_DOUBLE_EQ(form.plain->font().pointSizeF(), basePoints * 1.5);
        EXPECT_DOUBLE_EQ(form.heading->font().pointSizeF(), 21.0);
        EXPECT_EQ(form.button->minimumWidth(), 120);
        EXPECT_EQ(form.button->maximumWidth(), 120);
        EXPECT_EQ(form.button->iconSize(), QSize(24, 24));
        EXPECT_EQ(form.layout()->contentsMargins(), QMargins(15, 12, 15, 12));
        EXPECT_EQ(form.layout()->spacing(), 9);
        EXPECT_EQ(form.table->verticalHeader()->defaultSectionSize(), 30);
        EXPECT_EQ(form.table->columnWidth(0), 150);
        EXPECT_DOUBLE_EQ(form.table->font().pointSizeF(), basePoints * 1.5);
        // A table's header follows, though it does not always take the table's font.
        EXPECT_DOUBLE_EQ(form.table->horizontalHeader()->font().pointSizeF(), basePoints * 1.5);
        EXPECT_EQ(form.panel->minimumHeight(), 90);
        EXPECT_EQ(form.row->geometry(), QRect(8, 15, 180, 33));
        // The spin box's own edit is left to the spin box.
        EXPECT_EQ(form.spin->findChild<QLineEdit*>()->minimumSize(), spinEditSize);
    }
    auto* spaced = qobject_cast<QHBoxLayout*>(form.layout()->itemAt(form.layout()->count() - 1)->layout());
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->itemAt(0)->spacerItem()->sizeHint().width(), 18);

    // Another factor is reached from the design, not from the last one.
    kolvu::ui::scaleContents(form, 100, 100);
    EXPECT_EQ(kolvu::ui::contentScale(form), 100);
    EXPECT_DOUBLE_EQ(form.font().pointSizeF(), basePoints);
    EXPECT_DOUBLE_EQ(form.heading->font().pointSizeF(), 14.0);
    EXPECT_EQ(form.button->minimumWidth(), 80);
    EXPECT_EQ(form.row->geometry(), QRect(5, 10, 120, 22));
    EXPECT_EQ(form.layout()->contentsMargins(), QMargins(10, 8, 10, 8));
    kolvu::ui::scaleContents(form, 75, 100);
    EXPECT_EQ(form.button->minimumWidth(), 60);
    EXPECT_EQ(form.row->geometry(), QRect(4, 8, 90, 17));
}

TEST_F(ContentScaleTest, AStoredPlaceScalesTheFormAndNoStoredPlaceLeavesItAtItsDesign) {
    int factor = 125;
    bool stored = true;
    Form::setWindowStore({}, [&](const QString&, const Form::ScaleFn& scaleBy) -> std::optional<QRect> {
        if (!stored) {
            return std::nullopt;
        }
        scaleBy(factor, 100);
        return QRect(40, 40, 300, 400);
    });
    ScaledForm form;
    form.setWindowName(QStringLiteral("Vudadov"));
    const qreal basePoints = form.font().pointSizeF();
    // Shown several times, placed each time: the form does not grow with every showing.
    for (int showing = 0; showing < 3; ++showing) {
        ASSERT_TRUE(form.loadWindowPosition());
        EXPECT_DOUBLE_EQ(form.font().pointSizeF(), basePoints * 1.25) << showing;
        EXPECT_EQ(form.button->minimumWidth(), 100) << showing;
    }
    // The setting changed meanwhile: the next placing follows it.
    factor = 100;
    ASSERT_TRUE(form.loadWindowPosition());
    EXPECT_DOUBLE_EQ(form.font().pointSizeF(), basePoints);

    stored = false;
    ScaledForm fresh;
    fresh.setWindowName(QStringLiteral("Vudadov"));
    EXPECT_FALSE(fresh.loadWindowPosition());
    EXPECT_EQ(kolvu::ui::contentScale(fresh), 100);
    EXPECT_EQ(fresh.button->minimumWidth(), 80);
    Form::setWindowStore({}, {});
}

} // namespace
