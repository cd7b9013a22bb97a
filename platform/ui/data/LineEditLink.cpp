/*
 * Binds a line edit to a field: the first keystroke starts a change through FieldLink, Enter or
 * losing the focus writes it, and Escape puts the field's text back. The read-only flag and the
 * length limit are recomputed on construction, on each change of the data set's state and when set
 * by code.
 */
#include "platform/ui/data/LineEditLink.h"

#include "platform/db/Field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace kolvu::ui {

LineEditLink::LineEditLink(QLineEdit* edit) : FieldLink(edit), m_edit(edit) {
    // Whether the edit may be changed depends on the data set's state, so both limits are
    // recomputed on every change of it.
    onStateChange = [this] { updateState(); };
    connect(edit, &QLineEdit::textEdited, this, &LineEditLink::userEdited);
    connect(edit, &QLineEdit::returnPressed, this, &LineEditLink::commit);
    updateState();
}

void LineEditLink::setReadOnlyByCode(bool readOnly) {
    m_readOnly = readOnly;
    updateState();
}

void LineEditLink::updateState() {
    if (!m_edit) {
        return;
    }
    m_edit->setReadOnly(m_readOnly || !canModify());
    db::Field* f = field();
    const bool limited = m_limitToWidth && f && f->type() == db::FieldType::String && f->size() > 0;
    // 32767 is the line edit's own default limit, so a field without a width is not cut off.
    m_edit->setMaxLength(limited ? f->size() : 32767);
}

void LineEditLink::userEdited() {
    // Only the first keystroke of a change starts it; later ones just change the text.
    if (modified()) {
        return;
    }
    if (m_edit->isReadOnly() || !startChange()) {
        // A refused change puts the field's text back, dropping what was typed.
        reset();
        return;
    }
    setModified();
}

bool LineEditLink::commit() {
    // A nested call while the write is running returns true at once rather than writing a second
    // time.
    if (m_committing || !modified()) {
        return true;
    }
    m_committing = true;
    const bool ok = writeShowingErrors();
    m_committing = false;
    if (!ok && m_edit) {
        m_edit->selectAll();
        m_edit->setFocus();
    }
    return ok;
}

void LineEditLink::focusIn(QFocusEvent*) {
    if (!modified()) {
        reset(); // the editable text instead of the display text
    }
}

void LineEditLink::afterFocusIn(QFocusEvent* event) {
    if (!m_autoSelect && event->reason() != Qt::PopupFocusReason) {
        m_edit->deselect();
    }
}

void LineEditLink::focusOut(QFocusEvent* event) {
    // Focus moving to a popup leaves the pending change unwritten.
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    // The display text comes back only after a successful write with nothing left pending.
    if (commit() && !modified()) {
        reset(); // the display text again
    }
}

bool LineEditLink::keyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && modified()) {
        reset();
        m_edit->selectAll();
        event->accept();
        return true;
    }
    return false;
}

} // namespace kolvu::ui
