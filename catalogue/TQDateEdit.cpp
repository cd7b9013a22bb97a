/*
 * A line edit for query dates whose text is read and written through readQueryDate and
 * writeQueryDate in the effective edit pattern, with a calendar tool button laid over its right
 * end. The button, Alt+Down and F4 all go through CalButtonClick. Leaving the field with
 * unreadable text posts checkAfterLeaving to the event loop; that check beeps, shows the message
 * and takes the focus back. Paste and cut are blocked by key, by middle button and in the context
 * menu.
 */
#include "catalogue/TQDateEdit.h"

#include "catalogue/QueryDates.h"
#include "catalogue/TCalForm.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/ui/UiTexts.h"
#include "platform/ui/data/DateEdit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace kolvu {

namespace {

// One refused date at a time: a second field left meanwhile waits for its own turn.
bool g_checking = false;

} // namespace

// NoFocus keeps a click on the button from taking focus out of the edit, so opening the calendar
// does not fire the leave check.
TQDateEdit::TQDateEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    CalButton = new QToolButton(this);
    CalButton->setObjectName(QStringLiteral("CalButton"));
    CalButton->setIcon(ui::calendarIcon(palette()));
    CalButton->setFocusPolicy(Qt::NoFocus);
    CalButton->setCursor(Qt::ArrowCursor);
    CalButton->setAutoRaise(true);
    connect(CalButton, &QToolButton::clicked, this, &TQDateEdit::CalButtonClick);
    placeButton();
}

QString TQDateEdit::effectiveEditFormat() const {
    if (!EditFormat.isEmpty()) {
        return EditFormat;
    }
    const FormatSettings& formats = Formats::current();
    return ShowTime ? formats.shortDateFormat + u' ' + formats.shortTimeFormat : formats.shortDateFormat;
}

QString TQDateEdit::outputFormat() const {
    return Formats::toQtPattern(ShowTime ? DateTimeFormat : DateFormat);
}

// Blank or whitespace-only text is no value rather than a wrong one, which is why the leave checks
// test emptiness and value() separately.
std::optional<QDateTime> TQDateEdit::value() const {
    if (text().trimmed().isEmpty()) {
        return std::nullopt;
    }
    return readQueryDate(text(), effectiveEditFormat(), ShowTime);
}

void TQDateEdit::refreshFormatHint() {
    setPlaceholderText(datePatternHint(effectiveEditFormat(), ui::uiLanguage() == 1033));
}

QString TQDateEdit::invalidDateText() {
    return QStringLiteral("Invalid Date or Date/Time.\nPlease Re-enter.");
}

// An empty or unreadable field leaves CalDate as TCalForm's constructor set it. Without ShowTime
// the picked time is reset to midnight. The text is written in the edit pattern, not DateFormat,
// so that value() can read it back.
void TQDateEdit::CalButtonClick() {
    TCalForm calendar(window());
    if (const auto shown = value()) {
        calendar.CalDate = *shown;
    }
    calendar.ShowTime = ShowTime;
    calendar.DisplayFormat = ShowTime ? CalDateTimeFormat : CalDateFormat;
    if (calendar.DisplayFormat.isEmpty()) {
        calendar.DisplayFormat = QStringLiteral("dddd, mmmm dd, yyyy");
    }
    calendar.centreOnDesktop();
    if (calendar.showModal() == ui::ModalResult::Ok) {
        QDateTime picked = calendar.CalDate;
        if (!ShowTime) {
            picked.setTime(QTime(0, 0));
        }
        setText(writeQueryDate(picked, effectiveEditFormat()));
        DateValue = picked;
        setFocus(Qt::OtherFocusReason);
    }
}

void TQDateEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Returning from a popup such as the context menu keeps the user's selection; any other entry
    // selects everything so that typing replaces the date.
    if (event->reason() != Qt::PopupFocusReason) {
        selectAll();
    }
}

void TQDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window coming to the front does not leave the field.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        return;
    }
    if (!text().trimmed().isEmpty() && !value()) {
        // The box and the focus wait until the focus change has finished.
        QTimer::singleShot(0, this, &TQDateEdit::checkAfterLeaving);
    }
}

void TQDateEdit::checkAfterLeaving() {
    // The conditions are tested again because the field may have been hidden or its text changed
    // before the timer fired. While g_checking is set, another field's check returns without
    // showing a box.
    if (g_checking || !isVisible() || text().trimmed().isEmpty() || value()) {
        return;
    }
    g_checking = true;
    QApplication::beep();
    showMessage(invalidDateText());
    g_checking = false;
    if (isVisible()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void TQDateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier) ||
        (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ShiftModifier)) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) ||
        (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        CalButtonClick();
        return;
    }
    const QString typed = event->text();
    // Lowercase letters are inserted as capitals unless Ctrl is held, so shortcuts such as Ctrl+A
    // still reach QLineEdit. Text that equals its uppercase form, such as digits and separators,
    // takes the normal path.
    if (!typed.isEmpty() && typed != typed.toUpper() && !(event->modifiers() & Qt::ControlModifier)) {
        insert(typed.toUpper());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The middle button pastes X11's selection: ignored like every other paste.
void TQDateEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TQDateEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TQDateEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Cut and paste are found by their standard object names and are disabled, not removed. The
    // menu deletes itself when closed because popup does not block.
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-cut") ||
            action->objectName() == QLatin1String("edit-paste")) {
            action->setEnabled(false);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TQDateEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TQDateEdit::placeButton() {
    // The button is a scrollbar's width plus 4 and is inset 1 pixel at top, right and bottom.
    // Example: a 16-pixel extent on a 22-pixel-high edit gives a 20×20 button at x = width − 21.
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    CalButton->setGeometry(this->width() - width - 1, 1, width, std::max(0, height() - 2));
    // The text ends two pixels left of the button.
    setTextMargins(0, 0, width + 2, 0);
}

} // namespace kolvu
