/*
 * Builds the search dialog's controls as Qt widgets that also inherit TQFieldInfo, so the dialog
 * can reach any value control's field name and type through fieldInfo. The combo boxes are
 * editable without adding what is typed as an item. The radio group keeps its buttons in a
 * QButtonGroup whose ids are the item positions. The operator box reports user input through typed
 * and picked, while setOperatorText changes it without signals.
 */
#include "catalogue/QueryControls.h"

#include "catalogue/TQDateEdit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>

namespace kolvu {

TQEdit::TQEdit(QWidget* parent) : QLineEdit(parent) {}

TQComboBox::TQComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // NoInsert keeps typed text out of the item list, so the list stays the offered values.
    setInsertPolicy(QComboBox::NoInsert);
}

TQCheckBox::TQCheckBox(QWidget* parent) : QCheckBox(parent) {
    setTristate(true);
    // New check boxes start grey, asking for nothing.
    setCheckState(Qt::PartiallyChecked);
}

TQRadioGroup::TQRadioGroup(QWidget* parent) : QGroupBox(parent), m_group(new QButtonGroup(this)) {
    new QHBoxLayout(this);
}

void TQRadioGroup::setItems(const QStringList& captions) {
    for (QAbstractButton* button : m_group->buttons()) {
        m_group->removeButton(button);
        // Old buttons are deleted, not only removed from the group, so they leave the layout too.
        delete button;
    }
    for (const QString& caption : captions) {
        auto* button = new QRadioButton(caption, this);
        // The id is the group's size before adding, so the ids run 0, 1, 2 in caption order and
        // match positions in Values.
        m_group->addButton(button, int(m_group->buttons().size()));
        layout()->addWidget(button);
    }
}

QStringList TQRadioGroup::items() const {
    QStringList captions;
    for (QAbstractButton* button : m_group->buttons()) {
        captions << button->text();
    }
    return captions;
}

int TQRadioGroup::itemIndex() const {
    // Returns -1 when no button is checked.
    return m_group->checkedId();
}

void TQRadioGroup::setItemIndex(int index) {
    // An exclusive group never lets go of its checked button: choosing none needs that off for a moment.
    m_group->setExclusive(false);
    // For example, setItemIndex(-1) matches no id and unchecks every button.
    for (QAbstractButton* button : m_group->buttons()) {
        button->setChecked(m_group->id(button) == index);
    }
    m_group->setExclusive(true);
}

QList<QAbstractButton*> TQRadioGroup::buttons() const {
    return m_group->buttons();
}

TOpComboBox::TOpComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, typed text is never completed to an item behind the user's back.
    setCompleter(nullptr);
    // textEdited and activated are emitted only for user actions, which is how typed and picked
    // ignore text set by the program.
    connect(lineEdit(), &QLineEdit::textEdited, this, &TOpComboBox::typed);
    connect(this, &QComboBox::activated, this, &TOpComboBox::picked);
}

void TOpComboBox::setOperatorText(const QString& text) {
    const QSignalBlocker block(this);
    const int at = findText(text, Qt::MatchExactly);
    if (at >= 0) {
        setCurrentIndex(at);
    } else {
        // With no exact item, the index is cleared so it cannot point at an operator other than
        // the text shown.
        setCurrentIndex(-1);
    }
    setEditText(text);
}

QStringList TOpComboBox::shownOperators() const {
    QStringList shown;
    for (int i = 0; i < count(); ++i) {
        shown << itemText(i);
    }
    return shown;
}

TQFieldInfo* fieldInfo(QWidget* control) {
    // Each cast converts to the TQFieldInfo base of that class; the order of the tests does not
    // matter because the classes are distinct.
    if (auto* edit = qobject_cast<TQEdit*>(control)) {
        return edit;
    }
    if (auto* date = qobject_cast<TQDateEdit*>(control)) {
        return date;
    }
    if (auto* combo = qobject_cast<TQComboBox*>(control)) {
        return combo;
    }
    if (auto* check = qobject_cast<TQCheckBox*>(control)) {
        return check;
    }
    if (auto* radio = qobject_cast<TQRadioGroup*>(control)) {
        return radio;
    }
    return nullptr;
}

} // namespace kolvu
