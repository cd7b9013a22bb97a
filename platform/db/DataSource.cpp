/*
 * Relays one data set's record, field, state and update-data notifications to Qt signals and to
 * the data module's handlers, and tells detail data sets when their master moves or goes away. The
 * data set registers the source through setDataSet and drives it through the private send calls,
 * each of which a disabled source drops. Details are held as callback pairs, at most one entry per
 * detail data set.
 */
#include "platform/db/DataSource.h"

#include <algorithm>

namespace kolvu::db {

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent) {
    setDataSet(dataSet);
}

DataSource::~DataSource() {
    if (m_dataSet) {
        m_dataSet->unregisterSource(this);
    }
    // Copied and cleared before the callbacks run, so a masterGone that reaches back into
    // removeDetail finds an empty list rather than the one being iterated.
    const std::vector<Detail> details = m_details;
    m_details.clear();
    for (const Detail& detail : details) {
        if (detail.masterGone) {
            detail.masterGone();
        }
    }
}

void DataSource::setDataSet(DataSet* dataSet) {
    // The same data set again gives no unregister and register pair and no signals.
    if (dataSet == m_dataSet) {
        return;
    }
    if (m_dataSet) {
        m_dataSet->unregisterSource(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->registerSource(this);
    }
    emit stateChanged();
    // nullptr stands for the whole record, so controls read everything again after the switch.
    emit dataChanged(nullptr);
}

void DataSource::dataSetDestroyed() {
    // Only the pointer is dropped; unlike setDataSet, nothing is unregistered here.
    m_dataSet = nullptr;
    emit stateChanged();
}

void DataSource::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    emit stateChanged();
    if (m_enabled) {
        emit dataChanged(nullptr);
    }
}

DataSetState DataSource::state() const {
    return m_dataSet && m_enabled ? m_dataSet->state() : DataSetState::Inactive;
}

bool DataSource::edit() {
    if (!m_dataSet || !m_enabled) {
        return false;
    }
    if (m_autoEdit && m_dataSet->state() == DataSetState::Browse) {
        m_dataSet->edit();
    }
    return m_dataSet->isEditing();
}

void DataSource::addDetail(DataSet* detail, std::function<void()> masterChanged,
                           std::function<void()> masterGone) {
    // An existing entry for the same detail is replaced, so each detail is called once per change.
    removeDetail(detail);
    m_details.push_back({detail, std::move(masterChanged), std::move(masterGone)});
}

void DataSource::removeDetail(DataSet* detail) {
    m_details.erase(std::remove_if(m_details.begin(), m_details.end(),
                                   [detail](const Detail& d) { return d.dataSet == detail; }),
                    m_details.end());
}

void DataSource::sendDataChange(Field* field) {
    if (!m_enabled) {
        return;
    }
    // Details first, so the data module's handler already sees them follow the master.
    if (!field) {
        // A copy, so a masterChanged callback that adds or removes details cannot invalidate the
        // loop.
        const std::vector<Detail> details = m_details;
        for (const Detail& detail : details) {
            detail.masterChanged();
        }
    }
    emit dataChanged(field);
    if (onDataChange) {
        onDataChange(*this, field);
    }
}

void DataSource::sendStateChange() {
    if (!m_enabled) {
        return;
    }
    emit stateChanged();
    if (onStateChange) {
        onStateChange(*this);
    }
}

void DataSource::sendUpdateData() {
    if (!m_enabled) {
        return;
    }
    emit updateData();
    if (onUpdateData) {
        onUpdateData(*this);
    }
}

} // namespace kolvu::db
