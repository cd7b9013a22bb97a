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
        if (!handling_) {
            armed_ = true;
        }
    });
}

void ScanEdit::finishEntry() {
    if (!armed_ || handling_) {
        return;
    }
    armed_ = false;
    handling_ = true;
    QPointer<ScanEdit> self(this);
    emit scanned(text());
    if (self) {
        handling_ = false;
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
    if (!handling_ && !windowChange(event->reason())) {
        armed_ = true;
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
