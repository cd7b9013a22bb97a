/*
 * A line edit for dates with a calendar popup, opened from a trailing icon, Alt+Down or F4. Text
 * is parsed and formatted through Formats; the popup is built on first use and placed below the
 * field, kept within the screen. Typing and calendar picks both end in dateEdited: a pick sets the
 * date and emits through calendarPicked(), while typing emits on editingFinished only when the
 * text differs from the last emitted or set text and parses. m_lastEmitted is what keeps the same
 * text from being emitted twice.
 */
#include "platform/ui/data/DateEdit.h"

#include "platform/core/Clock.h"
#include "platform/core/Formats.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace kolvu::ui {

QIcon calendarIcon(const QPalette& palette) {
    // A 16x16 icon drawn in the palette's text and highlight colours: a frame, a filled top band
    // and a grid of dots.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(palette.color(QPalette::Text));
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, palette.color(QPalette::Highlight));
    for (int x = 4; x <= 12; x += 4) {
        for (int y = 8; y <= 12; y += 3) {
            p.drawPoint(x, y);
        }
    }
    return QIcon(pixmap);
}

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* open = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Kalender"));
    connect(open, &QAction::triggered, this, &DateEdit::showCalendar);
    connect(this, &QLineEdit::editingFinished, this, &DateEdit::typingFinished);
}

QDate DateEdit::date() const {
    // Empty text means no date, an invalid QDate; otherwise the trimmed text is parsed, and text
    // that does not parse also gives an invalid date.
    return isEmpty() ? QDate() : Formats::parseDate(text().trimmed());
}

void DateEdit::setDate(const QDate& date) {
    setText(date.isValid() ? Formats::formatDate(date) : QString());
    // Recorded as emitted, so an editingFinished on this unchanged text emits nothing.
    m_lastEmitted = text();
}

bool DateEdit::hasAcceptableText() const {
    return isEmpty() || date().isValid();
}

QCalendarWidget* DateEdit::calendar() {
    if (!m_calendar) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        // A click picks the date; Enter in the calendar does too.
        auto pick = [this](QDate picked) {
            // A pick arriving after the popup was hidden does nothing, so clicked and activated
            // firing for the same pick act only once.
            if (!calendarVisible()) {
                return;
            }
            hideCalendar();
            // A read-only field closes the calendar without changing its date.
            if (isReadOnly()) {
                return;
            }
            setDate(picked);
            calendarPicked(picked);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    return m_calendar;
}

void DateEdit::showCalendar() {
    if (isReadOnly() || !isEnabled()) {
        return;
    }
    QCalendarWidget* cal = calendar();
    const QDate shown = date();
    // Opens on the shown date, or on today when the field is empty or does not parse.
    cal->setSelectedDate(shown.isValid() ? shown : Clock::today());
    m_popup->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // The x position is clamped so the popup's right edge stays on screen; qMax keeps the
        // bound from falling left of the area when the popup is wider than it.
        pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() - m_popup->width())));
        // Without room below, the popup goes above the field instead.
        if (pos.y() + m_popup->height() > area.bottom()) {
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        }
    }
    m_popup->move(pos);
    m_popup->show();
    cal->setFocus();
}

void DateEdit::hideCalendar() {
    if (m_popup) {
        m_popup->hide();
    }
}

bool DateEdit::calendarVisible() const {
    return m_popup && m_popup->isVisible();
}

void DateEdit::calendarPicked(const QDate& picked) {
    emit dateEdited(picked);
}

void DateEdit::typingFinished() {
    // Nothing changed since the last emission, as when focus leaves right after a pick whose
    // setDate() recorded the text.
    if (text() == m_lastEmitted) {
        return;
    }
    m_lastEmitted = text();
    // Text that does not parse is recorded but not emitted, so leaving the same wrong text again
    // stays silent.
    if (hasAcceptableText()) {
        emit dateEdited(date());
    }
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    // Modifiers must match exactly, so Alt+Shift+Down goes on to the line edit.
    if ((event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) ||
        (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        showCalendar();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kolvu::ui
