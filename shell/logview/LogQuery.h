#pragma once
// The statement of the log window: the loan log with copy and reader, filtered.

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace kolvu::db {
class Query;
}

namespace kolvu {

// What the log window filters by.
struct LogFilter {
    QDate from;              // inclusive; invalid: no lower bound
    QDate to;                // inclusive; invalid: no upper bound
    QString inventoryNumber; // as typed; blank: every copy
    bool loans = true;       // "Ausleihe" ticked
    bool returns = true;     // "Rückgabe" ticked
    bool operator==(const LogFilter& other) const = default;
};

// The conditions of a filter on the log (alias p), every value a parameter.
struct LogConditions {
    QString sql; // "p.Datum >= :von AND ..."; "1 = 1" without conditions
    QVariantMap params;
};
LogConditions logConditions(const LogFilter& filter);

// Puts the log statement into a query and opens it, reading only what the
// window shows: the newest rows that match (a page) and, after each refresh,
// the rows written since; older rows join in front when asked for. The log
// ids grow in the order of writing and are never reused, so "every row from
// the first shown id on" is exactly the rows shown plus the new ones.
class LogQuery {
public:
    static constexpr int DefaultPageRows = 1000;

    explicit LogQuery(db::Query& query) : m_query(query) {}

    void setPageRows(int rows) { m_pageRows = rows > 0 ? rows : 1; }
    int pageRows() const { return m_pageRows; }

    // The newest page of rows matching the filter; the last row is current.
    void rebuild(const LogFilter& filter);
    // Rows written since the last read appear (only they are read); the last row is current.
    void refresh();
    // Puts up to as many older matching rows in front as are shown (at least a
    // page), staying on the current row; returns how many came.
    int loadOlder();
    // Whether older matching rows may exist that are not shown.
    bool hasOlder() const { return m_hasOlder; }
    const LogFilter& filter() const { return m_filter; }
    // The smallest log id read (rows before it are not shown).
    qint64 firstId() const { return m_firstId; }
    // The statement as it was put into the query (for the benchmark and tests).
    static QString statement(const LogConditions& conditions);

private:
    struct Page {
        qint64 minId = 0;
        int count = 0;
    };
    // The `limit` newest matching rows with an id below `before` (0: no bound).
    Page newestRows(qint64 before, int limit) const;
    qint64 nextId() const;
    qint64 newestId() const;
    void reopen(bool toLast);

    db::Query& m_query;
    int m_pageRows = DefaultPageRows;
    LogFilter m_filter;
    LogConditions m_conditions;
    qint64 m_firstId = 0;
    qint64 m_readUpTo = 0; // the newest log id when the rows were last read
    bool m_hasOlder = false;
    bool m_built = false;
};

} // namespace kolvu
