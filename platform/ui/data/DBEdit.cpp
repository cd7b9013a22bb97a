/*
 * Binds a QLineEdit to a field through m_link: onDisplay fills the edit from the field and onWrite
 * writes its text back with setText. While the edit has the focus and the field can be modified,
 * it shows the field's asString; otherwise it shows displayText, so focus changes switch between
 * the two. Focus and key events pass through the link around the base handling.
 */
#include "platform/ui/data/DBEdit.h"

#include "platform/db/Field.h"

#include <QFocusEvent>

namespace kolvu::ui {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), DataControl(this) {
    init();
}

DBEdit::DBEdit(db::DataSource* source, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), DataControl(this) {
    init();
    bind(source, fieldName);
}

void DBEdit::init() {
    m_link.onDisplay = [this] {
        db::Field* f = m_link.field();
        if (!f) {
            // With no field the edit is emptied, and only when it holds text.
            if (!text().isEmpty()) {
                setText(QString());
            }
            return;
        }
        const QString shown = hasFocus() && m_link.canModify() ? f->asString() : f->displayText();
        // An edit showing its text already is not repainted.
        if (shown != text()) {
            setText(shown);
        }
    };
    m_link.onWrite = [this] {
        if (db::Field* f = m_link.field()) {
            f->setText(text());
        }
    };
}

void DBEdit::focusInEvent(QFocusEvent* event) {
    // The link sees the focus before the base class handles it and again after.
    m_link.focusIn(event);
    QLineEdit::focusInEvent(event);
    m_link.afterFocusIn(event);
    // Coming back from a menu or another window is no entering.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        emit entered();
    }
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    m_link.focusOut(event);
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (!m_link.keyPress(event)) {
        QLineEdit::keyPressEvent(event);
    }
}

} // namespace kolvu::ui
