/*
 * Carries out three kinds of bulk work on the database. RowChange holds one row's old values, read
 * from a vector or fetched lazily through an OldValues source, and its new assignments, which a
 * rule reads and extends. UnitOfWork opens a transaction in its constructor and runs each step in
 * a Transaction of its own, so a refused step is undone alone; the destructor rolls back unless
 * commit() ran. Cursor steps its statement once while it is built to learn the column names, and
 * hands that first row out on the first next().
 */
#include "platform/db/Bulk.h"

#include "platform/db/Messages.h"

#include "platform/db/Database.h"
#include "platform/db/SqlAdapter.h"

#include <algorithm>
#include <sqlite3.h>

namespace kolvu::db {

// ---------------------------------------------------------------- RowChange

RowChange::RowChange(qint64 key, QStringList columns, std::vector<QVariant> old)
    : m_key(key), m_columns(std::move(columns)), m_old(std::move(old)) {}

// The source is held by pointer, not owned, so it must outlive this RowChange; m_old stays empty
// and old() asks the source instead.
RowChange::RowChange(qint64 key, QStringList columns, const OldValues* old, ColumnIndex index)
    : m_key(key), m_columns(std::move(columns)), m_source(old), m_index(std::move(index)) {}

// Each name goes in twice, as spelt and lower-cased: columns "Titel" and "ID" give the keys Titel,
// titel, ID and id. When two columns differ only in case, the lower-case key keeps the later one,
// because insert overwrites.
RowChange::ColumnIndex RowChange::indexOfColumns(const QStringList& columns) {
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < columns.size(); ++i) {
        index->insert(columns.at(i), i);
        index->insert(columns.at(i).toLower(), i);
    }
    return index;
}

// With an index, "TITEL" misses the exact lookup and is lower-cased to "titel", which is found.
// Without one, a case-insensitive scan returns the first match.
int RowChange::indexOf(const QString& column) const {
    if (m_index) {
        // As the schema spells it, mostly; else ignoring case.
        const auto exact = m_index->constFind(column);
        return exact != m_index->cend() ? *exact : m_index->value(column.toLower(), -1);
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

int RowChange::checkedIndex(const QString& column) const {
    const int index = indexOf(column);
    if (index < 0) {
        throw Error(message(msg::BulkNoSuchField, column));
    }
    return index;
}

// A place outside the vector gives a null QVariant rather than an error.
QVariant RowChange::old(int index) const {
    if (m_source) {
        return m_source->value(m_key, index);
    }
    return size_t(index) < m_old.size() ? m_old[size_t(index)] : QVariant();
}

// A linear search over the assignments in the order they were set; a row usually sets only a few
// columns.
const std::pair<int, QVariant>* RowChange::assigned(int index) const {
    for (const auto& entry : m_new) {
        if (entry.first == index) {
            return &entry;
        }
    }
    return nullptr;
}

QVariant RowChange::oldValue(const QString& column) const {
    return old(checkedIndex(column));
}

QVariant RowChange::value(const QString& column) const {
    return value(checkedIndex(column));
}

// The assigned value wins over the old one, so a rule sees the values as they would be written.
QVariant RowChange::value(int column) const {
    const std::pair<int, QVariant>* set = assigned(column);
    return set ? set->second : old(column);
}

bool RowChange::isSet(const QString& column) const {
    return assigned(checkedIndex(column)) != nullptr;
}

void RowChange::setValue(const QString& column, const QVariant& stored) {
    setValue(checkedIndex(column), stored);
}

// Setting a column again overwrites its entry in place, so each column appears at most once in
// m_new and keeps the position of its first setting.
void RowChange::setValue(int index, const QVariant& stored) {
    for (auto& entry : m_new) {
        if (entry.first == index) {
            entry.second = stored;
            return;
        }
    }
    m_new.emplace_back(index, stored);
}

// The result is a sorted copy: setting column 5 and then column 2 gives [(2, ...), (5, ...)]. The
// places are unique, so the unstable sort cannot reorder equal ones.
std::vector<std::pair<int, QVariant>> RowChange::assignments() const {
    std::vector<std::pair<int, QVariant>> result = m_new;
    std::sort(result.begin(), result.end(),
              [](const std::pair<int, QVariant>& a, const std::pair<int, QVariant>& b) {
                  return a.first < b.first;
              });
    return result;
}

// ---------------------------------------------------------------- UnitOfWork

UnitOfWork::UnitOfWork(Database& database) : m_database(database) {
    // A failing begin() throws out of the constructor, so no destructor runs and nothing is rolled
    // back.
    m_database.begin();
}

// Errors are swallowed because a destructor must not throw.
UnitOfWork::~UnitOfWork() {
    if (m_open) {
        try {
            m_database.rollback();
        } catch (const Error&) {
            // The transaction ends with the connection.
        }
    }
}

bool UnitOfWork::isFileError(const Error& error) {
    // Masking with 0xff turns an extended SQLite result code into its primary code, so, for
    // example, every IOERR variant reaches the SQLITE_IOERR case.
    switch (error.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

bool UnitOfWork::step(const std::function<void()>& work) {
    if (!m_open) {
        throw Error(message(msg::WorkFinished));
    }
    // Each step gets its own Transaction. Rolling it back undoes only this step's writes and
    // leaves the unit open.
    Transaction savepoint(m_database);
    try {
        work();
        savepoint.commit();
        ++m_done;
        return true;
    } catch (const Abort&) {
        savepoint.rollback();
    } catch (const Error& error) {
        savepoint.rollback();
        if (isFileError(error)) {
            // The step's savepoint is already undone; the outer transaction stays open until the
            // destructor rolls it back.
            throw;
        }
        m_messages.append(error.message());
    }
    ++m_refused;
    return false;
}

// m_open is cleared only after Database::commit succeeds. A failing commit leaves the unit open,
// and the destructor then rolls back.
void UnitOfWork::commit() {
    if (!m_open) {
        return;
    }
    m_database.commit();
    m_open = false;
}

// ---------------------------------------------------------------- Cursor

Cursor::Cursor(Database& database, const QString& sql, const QVariantMap& params)
    : m_statement(std::make_unique<Statement>(database, adaptSql(sql))) {
    m_statement->bindAll(params);
    // The names after the first step: it takes in a schema changed elsewhere.
    m_pending = m_statement->next();
    m_atEnd = !m_pending;
    for (int i = 0; i < m_statement->columnCount(); ++i) {
        m_names.append(m_statement->columnName(i));
    }
}

Cursor::~Cursor() = default;

bool Cursor::next() {
    if (m_atEnd) {
        return false;
    }
    // The first call hands out the row stepped to in the constructor without stepping again; later
    // calls step the statement.
    if (m_pending || m_statement->next()) {
        m_pending = false;
        ++m_rows;
        return true;
    }
    m_atEnd = true;
    return false;
}

int Cursor::columnCount() const {
    return int(m_names.size());
}

QString Cursor::columnName(int column) const {
    return m_names.value(column);
}

int Cursor::columnIndex(const QString& name) const {
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant Cursor::value(int column) const {
    // Before the first next() and after the end, every column reads as null.
    return m_atEnd || m_rows == 0 ? QVariant() : m_statement->value(column);
}

QVariant Cursor::value(const QString& column) const {
    const int index = columnIndex(column);
    // Unlike columnIndex(), an unknown name throws instead of giving -1.
    if (index < 0) {
        throw Error(message(msg::BulkNoSuchField, column));
    }
    return value(index);
}

} // namespace kolvu::db
