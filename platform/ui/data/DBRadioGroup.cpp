/*
 * Keeps a group of radio buttons in step with one field through the control's field link. The
 * link's display callback checks the button whose value equals the field's text, and a click goes
 * through choose(), which starts a change, marks the link modified and writes the checked button's
 * value back through the onWrite callback. Buttons are rebuilt from the captions whenever the
 * items or the column count change, and each rebuild reapplies the read-only state and redisplays
 * the field. A button's id is its index in the captions, which links itemIndex(), valueOf() and
 * the grid position.
 */
#include "platform/ui/data/DBRadioGroup.h"

#include "platform/db/Field.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace kolvu::ui {

DBRadioGroup::DBRadioGroup(QWidget* parent) : QGroupBox(parent) {
    init();
}

DBRadioGroup::DBRadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    init();
}

void DBRadioGroup::init() {
    m_group = new QButtonGroup(this);
    m_layout = new QGridLayout(this);
    m_link.onDisplay = [this] { display(); };
    m_link.onStateChange = [this] { updateState(); };
    // The write reads whichever button is checked at write time, so choose() must check its button
    // before writeShowingErrors() runs.
    m_link.onWrite = [this] {
        if (db::Field* f = m_link.field()) {
            f->setAsString(valueOf(itemIndex()));
        }
    };
    // itemClicked is emitted only when choose() managed to write the value; a refused or failed
    // write resets the link and emits nothing.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (choose(id)) {
            emit itemClicked(id);
        }
    });
}

void DBRadioGroup::setItems(const QStringList& captions) {
    m_items = captions;
    rebuild();
}

void DBRadioGroup::setValues(const QStringList& values) {
    m_values = values;
    display();
}

void DBRadioGroup::setColumns(int columns) {
    // Fewer than one column is raised to one, so the row count in rebuild() never divides by zero.
    m_columns = qMax(1, columns);
    rebuild();
}

void DBRadioGroup::rebuild() {
    const auto old = m_group->buttons();
    for (QAbstractButton* button : old) {
        m_group->removeButton(button);
        delete button;
    }
    // Rows are rounded up: 5 items in 2 columns give 3 rows, so item 3 lands at row 3 % 3 = 0,
    // column 3 / 3 = 1.
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* button = new QRadioButton(m_items.at(i), this);
        // The id is the caption's index, which is what checkedId() later reports as itemIndex().
        m_group->addButton(button, i);
        // Filled column by column, so that stored layouts keep their order.
        m_layout->addWidget(button, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    }
    updateState();
    display();
}

// Values win by index and captions fill in past their end: values {"A"} with captions {"x","y"}
// give "A" for 0 and "y" for 1; -1, meaning nothing checked, gives an empty string.
QString DBRadioGroup::valueOf(int index) const {
    if (index < 0) {
        return {};
    }
    if (index < m_values.size()) {
        return m_values.at(index);
    }
    return index < m_items.size() ? m_items.at(index) : QString();
}

int DBRadioGroup::itemIndex() const {
    return m_group->checkedId();
}

QString DBRadioGroup::value() const {
    return valueOf(itemIndex());
}

void DBRadioGroup::display() {
    db::Field* f = m_link.field();
    const QString current = f ? f->asString() : QString();
    int found = -1;
    // A null field matches no button, not even one whose value is empty, and a missing field
    // leaves found at -1 so every button is cleared.
    for (int i = 0; i < m_items.size() && f && !f->isNull(); ++i) {
        if (valueOf(i) == current) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        m_group->button(found)->setChecked(true);
        return;
    }
    // An exclusive group cannot be emptied by unchecking its button.
    m_group->setExclusive(false);
    for (QAbstractButton* button : m_group->buttons()) {
        button->setChecked(false);
    }
    m_group->setExclusive(true);
}

void DBRadioGroup::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    updateState();
}

// Locking blocks mouse input and focus on each button rather than disabling it.
void DBRadioGroup::updateState() {
    const bool locked = isReadOnly();
    for (QAbstractButton* button : m_group->buttons()) {
        button->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
        button->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    }
}

bool DBRadioGroup::setItemIndex(int index) {
    // Out-of-range indexes are refused before m_group->button(), which has no button for them.
    if (index < 0 || index >= m_items.size()) {
        return false;
    }
    m_group->button(index)->setChecked(true);
    return choose(index);
}

bool DBRadioGroup::choose(int index) {
    // A read-only control or a data set that will not start a change refuses the choice; every
    // failure path resets the link.
    if (isReadOnly() || !m_link.startChange()) {
        m_link.reset();
        return false;
    }
    if (QAbstractButton* button = m_group->button(index)) {
        button->setChecked(true);
    }
    // Marked modified first, so that the link's write runs onWrite with the button checked just
    // above.
    m_link.setModified();
    if (!m_link.writeShowingErrors()) {
        m_link.reset();
        return false;
    }
    return true;
}

} // namespace kolvu::ui
