#pragma once
// DBComboBox: a combo box of fixed items bound to a text field.

#include "platform/ui/data/DataControl.h"

#include <QComboBox>

namespace kolvu::ui {

// Editable by default: the user picks an item or types any text. A picked item
// is written at once; typed text when the user leaves the box or a post asks
// for it. Not editable (setEditable(false)), it shows the item equal to the
// field's text, or none. Read-only boxes open no list and take no keys.
class DBComboBox : public QComboBox, public DataControl<> {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    DBComboBox(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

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

    bool m_readOnly = false;
    bool m_committing = false;
};

} // namespace kolvu::ui
