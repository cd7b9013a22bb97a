// The data-aware flag box: the field's bits shown, a click written at once.

#include "platform/db/Field.h"
#include "platform/ui/data/DBBitBox.h"
#include "tests/platform/ui/data/DbUiFixture.h"

#include <QCheckBox>
#include <QTest>

namespace kolvu::ui::testing {
namespace {

using db::DataSetState;

class DbBitBoxTest : public DbUiTest {
protected:
    // Uses a real mouse click at a fixed point inside the bit's check box, so the box's own click
    // handling runs instead of a setter on the value.
    void click(TdbBitBox& box, int bit) {
        QTest::mouseClick(box.checkBox(bit), Qt::LeftButton, {}, QPoint(5, 8));
    }
    // The box over "Medientyp" (an integer column) with the bits 0 .. 3.
    void prepare(TdbBitBox& box) {
        box.resize(200, 10);
        // Only bits 0 to 3 get check boxes, which is why every check in these tests loops over
        // `bit < 4`.
        box.setPossible(wordSet({Bit0, Bit1, Bit2, Bit3}));
        // Binding comes after the possible bits are set; the box then shows the current record at
        // once, which is Alpha with Medientyp 2.
        box.bind(source.get(), QStringLiteral("Medientyp"));
    }
};

TEST_F(DbBitBoxTest, ShowsTheLowSixteenBitsOfTheField) {
    // Gives Delta a bit above the box's sixteen: 65536 + 9 = 65545, of which the box keeps only
    // 65545 & 0xFFFF = 9.
    db.exec(QStringLiteral("UPDATE buch SET Medientyp = 65536 + 9 WHERE Id = 4"));
    // The UPDATE goes past the data set, so the table reloads to see it.
    table->refresh();
    TdbBitBox box;
    prepare(box);
    struct Row {
        qint64 id;
        quint16 shown;
    };
    // Alpha 2, Beta 1, Gamma NULL, Delta 65545.
    for (const Row& row : {Row{1, 2}, Row{2, 1}, Row{3, 0}, Row{4, 9}}) {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(table->locate(QStringLiteral("Id"), row.id));
        EXPECT_EQ(box.Numeric(), row.shown);
        for (int bit = 0; bit < 4; ++bit) {
            // Each box mirrors one bit of the shown value; for Alpha, 2 = 0b0010 checks bit 1
            // alone, and for Gamma's NULL no box is checked.
            EXPECT_EQ(box.checkBox(bit)->isChecked(), bool((row.shown >> bit) & 1)) << bit;
        }
        EXPECT_EQ(table->state(), DataSetState::Browse) << "showing a record changes nothing";
    }
    // While the table browses, the box reports itself read-only; a click is what moves the table
    // into Edit.
    EXPECT_TRUE(box.ReadOnly());
}

TEST_F(DbBitBoxTest, AClickWritesTheFieldAtOnce) {
    TdbBitBox box;
    prepare(box);
    ASSERT_TRUE(table->locate(QStringLiteral("Id"), 2)); // Medientyp 1
    // Setting bit 2 on 1 gives 1 | 4 = 5, which reaches the field before any post.
    click(box, 2);
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_FALSE(box.ReadOnly());
    EXPECT_EQ(field("Medientyp").asInteger(), 5);
    // Clearing bit 0 from 5 leaves 4.
    click(box, 0);
    EXPECT_EQ(field("Medientyp").asInteger(), 4);
    table->post();
    EXPECT_EQ(stored(2, "Medientyp").toInt(), 4);
    EXPECT_TRUE(box.ReadOnly());

    // Bits above the box's sixteen stay.
    db.exec(QStringLiteral("UPDATE buch SET Medientyp = 65536 + 1 WHERE Id = 1"));
    table->refresh();
    ASSERT_TRUE(table->locate(QStringLiteral("Id"), 1));
    // The stored 65537 gains bit 3 (8), and the bit at 65536 survives the write, giving 65545.
    click(box, 3);
    table->post();
    EXPECT_EQ(stored(1, "Medientyp").toInt(), 65536 + 1 + 8);

    // A field change from elsewhere updates the boxes.
    table->edit();
    // The box follows a change made through the field from code, with no post.
    field("Medientyp").setAsInteger(6);
    EXPECT_EQ(box.Numeric(), 6);
    EXPECT_TRUE(box.checkBox(1)->isChecked());
    EXPECT_FALSE(box.checkBox(0)->isChecked());
    table->cancel();
    // Cancel brings back the record's 65545, which is shown as its low sixteen bits, 9.
    EXPECT_EQ(box.Numeric(), 9);
}

TEST_F(DbBitBoxTest, AClickOnAFieldThatCannotChangeIsTakenBack) {
    TdbBitBox box;
    prepare(box);
    ASSERT_TRUE(table->locate(QStringLiteral("Id"), 2));
    field("Medientyp").setReadOnly(true);
    // The click reaches the box, but the read-only field makes the box undo it, so the table never
    // leaves Browse.
    click(box, 2);
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_FALSE(box.checkBox(2)->isChecked());
    EXPECT_EQ(box.Numeric(), 1);
}

TEST_F(DbBitBoxTest, ADataSourceThatGoesAwayLeavesTheBoxUnbound) {
    TdbBitBox box;
    prepare(box);
    // Destroys the data source while the box is still bound to it; the box must drop its pointer
    // rather than keep using it.
    source.reset();
    EXPECT_EQ(box.DataSource(), nullptr);
    click(box, 3); // no field: only the value changes
    // The box keeps Alpha's last shown 2, and bit 3 adds 8, so 2 | 8 = 10.
    EXPECT_EQ(box.Numeric(), 2 | 8);
}

} // namespace
} // namespace kolvu::ui::testing
