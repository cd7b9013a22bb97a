#pragma once
// A shared table of the data module made ready for work on any of its rows.

#include "platform/db/Table.h"

namespace kolvu {

// For its lifetime the table shows all its rows: its filter is off (the forms'
// search and marks stay as they are and come back afterwards), and, with
// quietControls, its controls hear of the work once at its end, not of every
// row. Afterwards an unposted edit is dropped, and the table's filter, its row
// and its controls are back as they were, however the work ends. A closed
// table is opened for the work and closed again.
class AllRowsOf {
public:
    explicit AllRowsOf(db::Table& table, bool quietControls = false);
    ~AllRowsOf();
    AllRowsOf(const AllRowsOf&) = delete;
    AllRowsOf& operator=(const AllRowsOf&) = delete;

private:
    db::Table& m_table;
    bool m_opened = false;
    bool m_filtered = false;
    bool m_quiet = false;
    db::Bookmark m_place;
};

} // namespace kolvu
