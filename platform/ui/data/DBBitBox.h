#pragma once
// TdbBitBox: the flag box bound to an integer field of a data source.

#include "platform/ui/BitBox.h"
#include "platform/ui/data/FieldLink.h"

namespace kolvu::ui {

// Shows the low 16 bits of the field; a click on a box writes the field at
// once (putting the data set into edit state; the form's post or cancel ends
// the edit). Bits above the sixteenth are kept. While the field cannot be
// changed, a click is taken back. ReadOnly follows the editing state.
class TdbBitBox : public TBitBox {
    Q_OBJECT

public:
    explicit TdbBitBox(QWidget* parent = nullptr);
    explicit TdbBitBox(const QString& title, QWidget* parent = nullptr);

    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    db::DataSource* DataSource() const { return m_link.dataSource(); }
    void setDataSource(db::DataSource* source) { m_link.bind(source, m_link.fieldName()); }
    const QString& DataField() const { return m_link.fieldName(); }
    void setDataField(const QString& fieldName) { m_link.bind(m_link.dataSource(), fieldName); }
    db::Field* field() const { return m_link.field(); }

protected:
    void CheckBoxClick(QCheckBox* sender) override;

private:
    void init();
    void DataChange();
    void UpdateData();

    FieldLink m_link;
};

} // namespace kolvu::ui
