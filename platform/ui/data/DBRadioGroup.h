#pragma once
// DBRadioGroup: a group of radio buttons bound to a field, one value per button.

#include "platform/ui/data/DataControl.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

namespace kolvu::ui {

// Each button stands for a value (values(), or its caption when no values are
// given); the button of the field's value is checked, none for any other value.
// A click writes the button's value into the field at once.
class DBRadioGroup : public QGroupBox, public DataControl<> {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget* parent = nullptr);
    explicit DBRadioGroup(const QString& title, QWidget* parent = nullptr);

    void setItems(const QStringList& captions);
    const QStringList& items() const { return m_items; }
    void setValues(const QStringList& values);
    const QStringList& values() const { return m_values; }
    void setColumns(int columns);
    int columns() const { return m_columns; }

    // The checked button, -1 for none.
    int itemIndex() const;
    // Checks the button as the user would (writes its value).
    bool setItemIndex(int index);
    // The value of the checked button; empty for none.
    QString value() const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly || !m_link.canModify(); }

signals:
    // A button was clicked (after its value was written); OnClick.
    void itemClicked(int index);

private:
    void init();
    void rebuild();
    void display();
    void updateState();
    QString valueOf(int index) const;
    bool choose(int index);

    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    QButtonGroup* m_group = nullptr;
    QGridLayout* m_layout = nullptr;
    bool m_readOnly = false;
};

} // namespace kolvu::ui
