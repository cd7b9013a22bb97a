/*
 * Binds a check box to a text field. display ticks the box when the field text matches any
 * ';'-separated entry of m_checked, ignoring case. A click is routed through nextCheckState: a box
 * that cannot change redisplays the field. Otherwise the box toggles, the change is marked
 * modified and written at once, and reset is called when writing fails. onWrite writes the first
 * entry of the checked or the unchecked values.
 */
#include "platform/ui/data/DBCheckBox.h"

#include "platform/db/Field.h"

#include <QStringList>

namespace kolvu::ui {

namespace {

QString firstValue(const QString& values) {
    // Example: "T;t" gives "T". A string without ';' is returned whole.
    return values.section(QLatin1Char(';'), 0, 0);
}

} // namespace

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent) {
    init();
}

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    init();
}

void DBCheckBox::init() {
    m_link.onDisplay = [this] { display(); };
    m_link.onWrite = [this] {
        if (db::Field* f = m_link.field()) {
            f->setAsString(firstValue(isChecked() ? m_checked : m_unchecked));
        }
    };
}

void DBCheckBox::setValues(const QString& checked, const QString& unchecked) {
    m_checked = checked;
    m_unchecked = unchecked;
    // The box is redisplayed so that new values apply to the current record straight away.
    display();
}

void DBCheckBox::display() {
    db::Field* f = m_link.field();
    bool on = false;
    if (f && !f->isNull()) {
        const QString value = f->asString();
        // Example: with m_checked "J;j;Y" a field holding "y" shows ticked, and a later tick
        // writes "J".
        const QStringList accepted = m_checked.split(QLatin1Char(';'));
        for (const QString& candidate : accepted) {
            if (value.compare(candidate, Qt::CaseInsensitive) == 0) {
                on = true;
                break;
            }
        }
    }
    setChecked(on);
}

void DBCheckBox::nextCheckState() {
    if (isReadOnly() || !m_link.startChange()) {
        // Redisplaying undoes nothing that was clicked, since the toggle has not happened yet. It
        // shows the field's current value again.
        display();
        return;
    }
    QCheckBox::nextCheckState();
    m_link.setModified();
    if (!m_link.writeShowingErrors()) {
        m_link.reset();
    }
}

} // namespace kolvu::ui
