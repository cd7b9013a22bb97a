/*
 * Binds a DateEdit to a date field through m_link: init installs onDisplay, which fills the edit
 * from the field, and onWrite, which turns the edit back into the field's value or throws an
 * error. The event overrides hand focus and keys to the link around the base handling. A date
 * picked in the calendar starts a change, marks it modified and commits at once, without waiting
 * for the user to leave.
 */
#include "platform/ui/data/DBDateEdit.h"

#include "platform/core/Placeholders.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"

namespace kolvu::ui {

DBDateEdit::DBDateEdit(QWidget* parent) : DateEdit(parent), DataControl(this) {
    init();
}

DBDateEdit::DBDateEdit(db::DataSource* source, const QString& fieldName, QWidget* parent)
    : DateEdit(parent), DataControl(this) {
    init();
    bind(source, fieldName);
}

QString DBDateEdit::invalidDateText(const QString& text) {
    return fillPlaceholders(QStringLiteral("'#1#' ist kein gültiges Datum."), text);
}

void DBDateEdit::init() {
    m_link.setLimitToFieldWidth(false);
    m_link.onDisplay = [this] {
        db::Field* f = m_link.field();
        // A missing field or a NULL value shows an empty, invalid date.
        setDate(f && !f->isNull() ? f->asDate() : QDate());
    };
    m_link.onWrite = [this] {
        db::Field* f = m_link.field();
        if (!f) {
            return;
        }
        if (isEmpty()) {
            f->clear();
        } else if (date().isValid()) {
            f->setAsDate(date());
        } else {
            // Neither empty nor a valid date: the trimmed text is refused with the message from
            // invalidDateText.
            throw db::Error(invalidDateText(text().trimmed()));
        }
    };
}

void DBDateEdit::calendarPicked(const QDate& picked) {
    // When no change can be started, the link is reset and the picked date is dropped.
    if (!m_link.startChange()) {
        m_link.reset();
        return;
    }
    setDate(picked);
    m_link.setModified();
    if (m_link.commit()) {
        // The base handling runs only after the write succeeded.
        DateEdit::calendarPicked(picked);
    }
}

void DBDateEdit::focusInEvent(QFocusEvent* event) {
    m_link.focusIn(event);
    DateEdit::focusInEvent(event);
    m_link.afterFocusIn(event);
}

void DBDateEdit::focusOutEvent(QFocusEvent* event) {
    DateEdit::focusOutEvent(event);
    m_link.focusOut(event);
}

void DBDateEdit::keyPressEvent(QKeyEvent* event) {
    if (!m_link.keyPress(event)) {
        DateEdit::keyPressEvent(event);
    }
}

} // namespace kolvu::ui
