// The flag box: check boxes for the possible bits, their captions and
// places, and the value following the boxes and the boxes the value.

#include "platform/ui/BitBox.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace kolvu::ui {
namespace {

TEST(BitBoxTest, ANewBoxHasTheDefaultCaptionsAndNoBoxes) {
    TBitBox box;
    ASSERT_EQ(box.Captions().size(), 16);
    EXPECT_EQ(box.Captions().first(), QStringLiteral("(Bit0)"));
    EXPECT_EQ(box.Captions().last(), QStringLiteral("(Bit15)"));
    EXPECT_TRUE(box.checkBoxes().isEmpty());
    EXPECT_EQ(box.Numeric(), 0);
    EXPECT_EQ(box.Columns(), 1);
    EXPECT_EQ(box.ItemHeight(), 15);
    box.setColumns(0);
    EXPECT_EQ(box.Columns(), 1);
}

TEST(BitBoxTest, BoxesArePlacedByTheirRules) {
    struct Place {
        int bit, left, top, width;
    };
    struct Case {
        const char* name;
        int columns;
        TWordSet possible;
        int boxHeight;
        std::vector<Place> places;
    };
    // Box width 200, item height 20.
    const std::vector<Case> cases = {
        {"one column", 1, wordSet({Bit0, Bit2}), 84, {{0, 10, 20, 185}, {2, 10, 40, 185}}},
        {"two columns",
         2,
         wordSet({Bit1, Bit3, Bit4}),
         64,
         {{1, 10, 20, 185}, {3, 110, 20, 85}, {4, 10, 40, 185}}},
        {"two columns, four boxes",
         2,
         wordSet({Bit0, Bit1, Bit2, BitF}),
         64,
         {{0, 10, 20, 185}, {1, 110, 20, 85}, {2, 10, 40, 185}, {15, 110, 40, 85}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitBox box;
        box.resize(200, 10);
        box.setColumns(c.columns);
        box.setItemHeight(20);
        box.setPossible(c.possible);
        EXPECT_EQ(box.height(), c.boxHeight);
        ASSERT_EQ(box.checkBoxes().size(), qsizetype(c.places.size()));
        for (const Place& p : c.places) {
            QCheckBox* check = box.checkBox(p.bit);
            ASSERT_NE(check, nullptr) << p.bit;
            EXPECT_EQ(check->geometry(), QRect(p.left, p.top, p.width, 20)) << p.bit;
            EXPECT_EQ(check->text(), TBitBox::defaultCaption(p.bit));
        }
    }
}

TEST(BitBoxTest, ValueCaptionsAndBoxesFollowEachOther) {
    TBitBox box;
    box.resize(200, 10);
    box.setNumeric(0x0005);
    box.setPossible(wordSet({Bit0, Bit1, Bit2, Bit7}));
    QCheckBox* first = box.checkBox(0);
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(box.checkBox(1)->isChecked());
    EXPECT_TRUE(box.checkBox(2)->isChecked());

    // The same Possible builds nothing anew; Selected only updates the boxes.
    box.setPossible(wordSet({Bit0, Bit1, Bit2, Bit7}));
    EXPECT_EQ(box.checkBox(0), first);
    std::vector<QCheckBox*> changed;
    QObject::connect(&box, &TBitBox::changed, [&](QCheckBox* sender) { changed.push_back(sender); });
    box.setSelected(wordSet({Bit1, Bit7}));
    EXPECT_EQ(box.checkBox(0), first);
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(box.checkBox(1)->isChecked());
    EXPECT_TRUE(box.checkBox(7)->isChecked());
    EXPECT_EQ(changed.size(), 4u); // every box whose state changed counts as clicked

    // A click changes the value.
    changed.clear();
    QTest::mouseClick(box.checkBox(2), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(box.Numeric(), wordSet({Bit1, Bit2, Bit7}));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.front(), box.checkBox(2));

    // A short caption list is padded; the boxes take their lines.
    box.setCaptions({QStringLiteral("Lesenacht"), QStringLiteral("Klasse 3b")});
    ASSERT_EQ(box.Captions().size(), 16);
    EXPECT_EQ(box.checkBox(0)->text(), QStringLiteral("Lesenacht"));
    EXPECT_EQ(box.checkBox(1)->text(), QStringLiteral("Klasse 3b"));
    EXPECT_EQ(box.checkBox(7)->text(), QStringLiteral("(Bit7)"));

    // Fewer bits: the boxes of the others go.
    box.setPossible(wordSet({Bit7}));
    EXPECT_EQ(box.checkBoxes().size(), 1);
    EXPECT_EQ(box.checkBox(0), nullptr);
}

} // namespace
} // namespace kolvu::ui
