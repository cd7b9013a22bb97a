#include "platform/ui/ScanEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace kolvu::ui {

namespace {

// Focus that leaves for another window or a menu, or comes back from one, is no move between controls.
bool windowChange(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

ScanEdit::ScanEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_handling) {
            m_armed = true;
        }
    });
}

void ScanEdit::finishEntry() {
    if (!m_armed || m_handling) {
        return;
    }
    m_armed = false;
    m_handling = true;
    QPointer<ScanEdit> self(this);
    emit scanned(text());
    if (self) {
        m_handling = false;
    }
}

void ScanEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taken here, so that the scanner's Enter presses no button of the window.
        event->accept();
        finishEntry();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ScanEdit::focusInEvent(QFocusEvent* event) {
    if (!m_handling && !windowChange(event->reason())) {
        m_armed = true;
    }
    QLineEdit::focusInEvent(event);
}

void ScanEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!windowChange(event->reason())) {
        finishEntry();
    }
}

} // namespace kolvu::ui
