/*
 * Keeps one control in step with one field of a data source. bind() connects the source's
 * dataChanged, stateChanged and updateData signals to private handlers, which call the control's
 * onDisplay, onWrite and onStateChange callbacks. m_modified marks a change the control holds but
 * has not written. m_holdDisplay stops redisplay while startChange() puts the data set into edit
 * state, so text the user has typed is not replaced. A change is announced with startChange()
 * before and setModified() after, and it is written by write() or when the source sends
 * updateData.
 */
#include "platform/ui/data/FieldLink.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/data/DataActions.h"

namespace kolvu::ui {

FieldLink::FieldLink(QObject* parent) : QObject(parent) {}

void FieldLink::bind(db::DataSource* source, const QString& fieldName) {
    // Without this, signals from the previous source would still reach this link after a rebind.
    if (m_source) {
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = source;
    m_fieldName = fieldName;
    m_modified = false;
    if (source) {
        connect(source, &db::DataSource::dataChanged, this, &FieldLink::dataChanged);
        connect(source, &db::DataSource::stateChanged, this, &FieldLink::stateChanged);
        connect(source, &db::DataSource::updateData, this, &FieldLink::updateData);
    }
    refresh();
}

db::DataSet* FieldLink::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

db::Field* FieldLink::field() const {
    db::DataSet* set = dataSet();
    // A closed data set counts as having no field, so every caller that uses field() treats it as
    // unbound.
    if (!set || !set->active() || m_fieldName.isEmpty()) {
        return nullptr;
    }
    return set->findField(m_fieldName);
}

bool FieldLink::active() const {
    db::DataSet* set = dataSet();
    return set && set->active();
}

bool FieldLink::editing() const {
    db::DataSet* set = dataSet();
    return set && set->isEditing();
}

bool FieldLink::canModify() const {
    db::Field* f = field();
    return f && dataSet()->canModify() && !f->readOnly() && f->kind() == db::FieldKind::Data &&
           f->type() != db::FieldType::AutoInc;
}

bool FieldLink::startChange() {
    if (!canModify()) {
        return false;
    }
    // When the set is already in edit state, edit() is not called and the display hold is not
    // needed.
    if (editing()) {
        return true;
    }
    bool entered = false;
    // edit() can emit dataChanged and stateChanged. Without the hold, those handlers would
    // redisplay the field and clear m_modified, which would drop the user's typing.
    m_holdDisplay = true;
    const bool ran = runDataAction([&] { entered = m_source->edit(); });
    m_holdDisplay = false;
    return ran && entered && editing();
}

void FieldLink::write() {
    // Nothing pending, no callback or no field means there is nothing to do, and the flag stays as
    // it is.
    if (!m_modified || !onWrite || !field()) {
        return;
    }
    if (!editing() && !startChange()) {
        return;
    }
    // The flag is cleared before onWrite runs. If onWrite throws, the flag is set again, so the
    // change stays pending and the exception goes on to the caller.
    m_modified = false;
    try {
        onWrite();
    } catch (...) {
        m_modified = true;
        throw;
    }
}

bool FieldLink::writeShowingErrors() {
    return runDataAction([this] { write(); });
}

void FieldLink::reset() {
    m_modified = false;
    display();
}

void FieldLink::refresh() {
    if (onStateChange) {
        onStateChange();
    }
    reset();
}

void FieldLink::display() {
    if (!m_holdDisplay && onDisplay) {
        onDisplay();
    }
}

void FieldLink::dataChanged(db::Field* changed) {
    db::Field* own = field();
    // Calculated and lookup fields may follow any other field's change.
    if (changed == nullptr || changed == own || (own && own->kind() != db::FieldKind::Data)) {
        // During startChange() the pending flag is kept. display() is also held back then.
        if (!m_holdDisplay) {
            m_modified = false;
        }
        display();
    }
}

void FieldLink::stateChanged() {
    if (onStateChange) {
        onStateChange();
    }
    // Leaving edit state (post, cancel, close) ends whatever was pending here.
    if (!editing() && !m_holdDisplay) {
        reset();
    }
}

void FieldLink::updateData() {
    write();
}

} // namespace kolvu::ui
