#include "platform/db/Bulk.h"

#include "platform/db/Database.h"
#include "platform/db/SqlAdapter.h"

#include <sqlite3.h>

namespace kolvu::db {

// ---------------------------------------------------------------- RowChange

RowChange::RowChange(qint64 key, QStringList columns, std::vector<QVariant> old)
    : m_key(key), m_columns(std::move(columns)), m_old(std::move(old)), m_new(m_old.size()),
      m_set(m_old.size(), false) {}

int RowChange::indexOf(const QString& column) const {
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
        throw Error(QStringLiteral("Feld '%1' nicht gefunden.").arg(column));
    }
    return index;
}

QVariant RowChange::oldValue(const QString& column) const {
    return m_old[size_t(checkedIndex(column))];
}

QVariant RowChange::value(const QString& column) const {
    const size_t index = size_t(checkedIndex(column));
    return m_set[index] ? m_new[index] : m_old[index];
}

bool RowChange::isSet(const QString& column) const {
    return m_set[size_t(checkedIndex(column))];
}

void RowChange::setValue(const QString& column, const QVariant& stored) {
    const size_t index = size_t(checkedIndex(column));
    m_new[index] = stored;
    m_set[index] = true;
}

std::vector<std::pair<int, QVariant>> RowChange::assignments() const {
    std::vector<std::pair<int, QVariant>> result;
    for (size_t i = 0; i < m_set.size(); ++i) {
        if (m_set[i]) {
            result.emplace_back(int(i), m_new[i]);
        }
    }
    return result;
}

// ---------------------------------------------------------------- UnitOfWork

UnitOfWork::UnitOfWork(Database& database) : m_database(database) {
    m_database.begin();
}

UnitOfWork::~UnitOfWork() {
    if (m_open) {
        try {
            m_database.rollback();
        } catch (const Error&) {
            // The transaction ends with the connection.
        }
    }
}

namespace {

// Errors of the file rather than of a row: the whole unit cannot go on.
bool fileError(const Error& error) {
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

} // namespace

bool UnitOfWork::step(const std::function<void()>& work) {
    if (!m_open) {
        throw Error(QStringLiteral("Die Arbeit ist schon abgeschlossen."));
    }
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
        if (fileError(error)) {
            throw;
        }
        m_messages.append(error.message());
    }
    ++m_refused;
    return false;
}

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
    return m_atEnd || m_rows == 0 ? QVariant() : m_statement->value(column);
}

QVariant Cursor::value(const QString& column) const {
    const int index = columnIndex(column);
    if (index < 0) {
        throw Error(QStringLiteral("Feld '%1' nicht gefunden.").arg(column));
    }
    return value(index);
}

} // namespace kolvu::db
