#pragma once
// DBComboBox: a combo box of fixed items bound to a text field.

#include "platform/ui/data/FieldLink.h"

#include <QComboBox>

namespace kolvu::ui {

// Editable by default: the user picks an item or types any text. A picked item
// is written at once; typed text when the user leaves the box or a post asks
// for it. Not editable (setEditable(false)), it shows the item equal to the
// field's text, or none. Read-only boxes open no list and take no keys.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    DBComboBox(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void bind(db::DataSource* source, const QString& fieldName);
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }

    void setEditable(bool editable);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly || !m_link.canModify(); }

    bool commit();
    void showPopup() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void init();
    void display();
    void updateState();
    void picked(int index);
    void typed();

    FieldLink m_link;
    bool m_readOnly = false;
    bool m_committing = false;
};

} // namespace kolvu::ui
