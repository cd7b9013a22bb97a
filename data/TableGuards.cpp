/*
 * Readies a table for work on all its rows and restores it afterwards: the constructor notes
 * whether it opened the table, its filter and its row, and the destructor undoes each.
 */
#include "data/TableGuards.h"

#include "platform/db/Errors.h"

namespace kolvu {

AllRowsOf::AllRowsOf(db::Table& table, bool quietControls) : m_table(table) {
    if (!m_table.active()) {
        m_table.open();
        m_opened = true;
    } else {
        m_table.checkBrowseMode();
        m_place = m_table.bookmark();
    }
    m_filtered = m_table.filtered();
    if (m_filtered) {
        m_table.setFiltered(false);
    }
    if (quietControls) {
        m_table.disableControls();
        m_quiet = true;
    }
}

AllRowsOf::~AllRowsOf() {
    db::guarded([this] {
        if (!m_table.active()) {
            return;
        }
        if (m_table.isEditing()) {
            m_table.cancel();
        }
        // A table this guard opened is simply closed, so its filter and row need no restoring.
        if (m_opened) {
            m_table.close();
            return;
        }
        if (m_table.filtered() != m_filtered) {
            m_table.setFiltered(m_filtered);
        }
        if (m_place.valid) {
            m_table.gotoBookmark(m_place);
        }
    });
    // Runs in a guarded call of its own, so the controls come back even when the restoring above
    // fails.
    if (m_quiet) {
        db::guarded([this] { m_table.enableControls(); });
    }
}

} // namespace kolvu
