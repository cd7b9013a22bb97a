/*
 * Binds a combo box's text to a field. It is editable by default, with NoInsert so that typed text
 * never becomes an item. There are two ways to write. Picking an item writes at once. Typing only
 * starts the change and marks it modified, and commit writes the text when the focus leaves,
 * except when the focus moves to the box's own popup. Esc with a change pending calls reset. A
 * read-only box blocks the popup, the wheel and keys that would change the item.
 */
#include "platform/ui/data/DBComboBox.h"

#include "platform/db/Field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace kolvu::ui {

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent) {
    init();
}

DBComboBox::DBComboBox(db::DataSource* source, const QString& fieldName, QWidget* parent)
    : QComboBox(parent) {
    init();
    bind(source, fieldName);
}

void DBComboBox::init() {
    m_link.onDisplay = [this] { display(); };
    m_link.onStateChange = [this] { updateState(); };
    m_link.onWrite = [this] {
        if (db::Field* f = m_link.field()) {
            f->setText(currentText());
        }
    };
    connect(this, &QComboBox::activated, this, &DBComboBox::picked);
    setEditable(true);
}

void DBComboBox::setEditable(bool editable) {
    QComboBox::setEditable(editable);
    if (editable && lineEdit()) {
        setInsertPolicy(QComboBox::NoInsert);
        // UniqueConnection keeps repeated setEditable(true) calls from connecting typed more than
        // once.
        connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::typed, Qt::UniqueConnection);
    }
    updateState();
    display();
}

void DBComboBox::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    updateState();
}

void DBComboBox::updateState() {
    if (lineEdit()) {
        lineEdit()->setReadOnly(isReadOnly());
        db::Field* f = m_link.field();
        // The edit's length is limited to the size of a string field. Otherwise it is 32767,
        // QLineEdit's default.
        lineEdit()->setMaxLength(f && f->type() == db::FieldType::String && f->size() > 0 ? f->size()
                                                                                          : 32767);
    }
}

void DBComboBox::display() {
    db::Field* f = m_link.field();
    const QString text = f ? f->asString() : QString();
    // MatchFixedString compares ignoring case. Text that is not in the list gives -1.
    const int index = findText(text, Qt::MatchFixedString);
    if (isEditable()) {
        setCurrentIndex(text.isEmpty() ? -1 : index);
        // The edit text is set after the index, because setCurrentIndex replaces it with the
        // item's text. This way the field's exact text is shown even when it differs in case from
        // the item or is not an item at all.
        setEditText(text);
    } else {
        setCurrentIndex(index);
    }
}

void DBComboBox::picked(int) {
    // The picked text is read before startChange and put back into the edit afterwards, so
    // onWrite, which writes currentText, writes the picked item.
    const QString chosen = currentText();
    if (isReadOnly() || !m_link.startChange()) {
        m_link.reset();
        return;
    }
    if (isEditable()) {
        setEditText(chosen);
    }
    m_link.setModified();
    if (!m_link.writeShowingErrors()) {
        m_link.reset();
    }
}

void DBComboBox::typed() {
    // Only the first keystroke starts the change; later ones find it already modified.
    if (m_link.modified()) {
        return;
    }
    if (isReadOnly() || !m_link.startChange()) {
        m_link.reset();
        return;
    }
    m_link.setModified();
}

bool DBComboBox::commit() {
    // m_committing keeps commit from being re-entered while a write is running, for instance by a
    // focus-out during it. With nothing pending, commit succeeds.
    if (m_committing || !m_link.modified()) {
        return true;
    }
    m_committing = true;
    const bool ok = m_link.writeShowingErrors();
    m_committing = false;
    return ok;
}

void DBComboBox::showPopup() {
    if (!isReadOnly()) {
        QComboBox::showPopup();
    }
}

void DBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the box's own popup takes the focus with PopupFocusReason, and that must not write a
    // half-finished entry.
    if (event->reason() != Qt::PopupFocusReason) {
        commit();
    }
}

void DBComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_link.modified()) {
        m_link.reset();
        // The Esc press is consumed, so undoing the pending entry does not also reach the form.
        event->accept();
        return;
    }
    if (isReadOnly()) {
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            break;
        default:
            // Arrows, letters and the like would change the item.
            if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                event->accept();
                return;
            }
        }
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::wheelEvent(QWheelEvent* event) {
    if (isReadOnly()) {
        // The wheel event is ignored rather than consumed, so it goes on to the parent, for
        // example a scroll area.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace kolvu::ui
