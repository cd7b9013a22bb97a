#pragma once
// TdbBitBox: the flag box bound to an integer field of a data source.

#include "platform/ui/BitBox.h"
#include "platform/ui/data/DataControl.h"

namespace kolvu::ui {

// Shows the low 16 bits of the field; a click on a box writes the field at
// once (putting the data set into edit state; the form's post or cancel ends
// the edit). Bits above the sixteenth are kept. While the field cannot be
// changed, a click is taken back. ReadOnly follows the editing state.
class TdbBitBox : public TBitBox, public DataControl<> {
    Q_OBJECT

public:
    explicit TdbBitBox(QWidget* parent = nullptr);
    explicit TdbBitBox(const QString& title, QWidget* parent = nullptr);

    db::DataSource* DataSource() const { return dataSource(); }
    const QString& DataField() const { return dataField(); }

protected:
    void CheckBoxClick(QCheckBox* sender) override;

private:
    void init();
    void DataChange();
    void UpdateData();
};

} // namespace kolvu::ui
