// The binding every control bound to one field shares: the source and field it
// names, rebinding either half, and no field while there is none to show.

#include "platform/db/Field.h"
#include "platform/ui/data/DBBitBox.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBComboBox.h"
#include "platform/ui/data/DBDateEdit.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBImage.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBRadioGroup.h"
#include "platform/ui/data/DBText.h"
#include "tests/platform/ui/data/DbUiFixture.h"

namespace kolvu::ui::testing {
namespace {

// The field of the fixture's table each kind of control is made for.
template <class Control> constexpr const char* kFieldOf = "Titel";
// Each control kind is given a field whose type it shows. DBEdit and DBText keep the default
// Titel.
template <> constexpr const char* kFieldOf<DBDateEdit> = "Datum";
template <> constexpr const char* kFieldOf<DBMemo> = "Bemerkungen";
template <> constexpr const char* kFieldOf<DBCheckBox> = "IstSchulbuch";
template <> constexpr const char* kFieldOf<DBComboBox> = "Geschlecht";
template <> constexpr const char* kFieldOf<DBRadioGroup> = "Geschlecht";
template <> constexpr const char* kFieldOf<DBLookupComboBox> = "Medientyp";
template <> constexpr const char* kFieldOf<TdbBitBox> = "Medientyp";
template <> constexpr const char* kFieldOf<DBImage> = "Bild";

template <class Control> class DataControlTest : public DbUiTest {
protected:
    QString fieldName() const { return QLatin1String(kFieldOf<Control>); }
    QString boundName(const Control& control) const {
        // Gives an empty name when the control has no field, so a comparison with the field name
        // fails instead of dereferencing null.
        return control.field() ? control.field()->name() : QString();
    }
};

using Controls = ::testing::Types<DBEdit, DBDateEdit, DBMemo, DBText, DBCheckBox, DBComboBox, DBRadioGroup,
                                  DBLookupComboBox, TdbBitBox, DBImage>;
// Runs each test below once for every control type in Controls.
TYPED_TEST_SUITE(DataControlTest, Controls);

TYPED_TEST(DataControlTest, NamesItsSourceAndFieldAndRebindsEitherHalf) {
    TypeParam control;
    // A default-constructed control has no binding.
    EXPECT_EQ(control.field(), nullptr);
    control.bind(this->source.get(), this->fieldName());
    EXPECT_EQ(control.dataSource(), this->source.get());
    EXPECT_EQ(control.dataField(), this->fieldName());
    EXPECT_EQ(this->boundName(control), this->fieldName());

    this->table->close();
    // Closing the table drops the field pointer. Reopening finds the field again by its kept name.
    EXPECT_EQ(control.field(), nullptr);
    this->table->open();
    EXPECT_EQ(this->boundName(control), this->fieldName());

    // An empty field name unbinds the field but keeps the source.
    control.setDataField(QString());
    EXPECT_EQ(control.field(), nullptr);
    EXPECT_EQ(control.dataSource(), this->source.get());
    control.setDataField(this->fieldName());
    EXPECT_EQ(this->boundName(control), this->fieldName());

    // A null source also drops the field but keeps its name, so setting the source again is enough
    // to rebind.
    control.setDataSource(nullptr);
    EXPECT_EQ(control.field(), nullptr);
    EXPECT_EQ(control.dataField(), this->fieldName());
    control.setDataSource(this->source.get());
    EXPECT_EQ(this->boundName(control), this->fieldName());
}

TYPED_TEST(DataControlTest, ASourceDeletedFirstLeavesTheControlUnbound) {
    TypeParam control;
    control.bind(this->source.get(), this->fieldName());
    // The source is destroyed while the control is still bound to it.
    this->source.reset();
    EXPECT_EQ(control.dataSource(), nullptr);
    EXPECT_EQ(control.field(), nullptr);
    // Only the source and field pointers go; the field name stays for a later setDataSource.
    EXPECT_EQ(control.dataField(), this->fieldName());
}

} // namespace
} // namespace kolvu::ui::testing
