/*
 * Runs an SQL statement with named ":name" parameters as a read-only data set. setSql finds the
 * parameter names in the text, keeping each known parameter's type and set value by name. readRows
 * sends the text through the SQL adapter and binds each parameter from its own value or, when it
 * was not set, from the master's field of the same name. It names each row by a row-id column when
 * every row holds a distinct integer there, and otherwise by its position. Column layouts are
 * cached for each prepared layout, up to eight, most recently used first. appendRows re-runs the
 * open query for more rows, and execSQL runs a statement that gives no rows.
 */
#include "platform/db/Query.h"
#include "platform/db/Messages.h"

#include "platform/db/DataSetPrivate.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"

#include "platform/db/SqlAdapter.h"

#include <QSet>
#include <algorithm>
#include <sqlite3.h>

namespace kolvu::db {

namespace {

QString adapted(const QString& sql) {
    return adaptSql(sql);
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The ":name" parameters of a statement, in order, each once (ignoring case).
QStringList parameterNames(const QString& sql) {
    QStringList names;
    const qsizetype n = sql.size();
    // Quoted text, bracketed names and both kinds of SQL comment are skipped, so a colon inside
    // them is no parameter: "a = ':x' AND b = :Id OR c = :id" gives only "Id".
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const QChar quote = c;
            ++i;
            while (i < n && sql.at(i) != quote) {
                ++i;
            }
        } else if (c == QLatin1Char('[')) {
            while (i < n && sql.at(i) != QLatin1Char(']')) {
                ++i;
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n')) {
                ++i;
            }
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(sql.at(i) == QLatin1Char('*') && sql.at(i + 1) == QLatin1Char('/'))) {
                ++i;
            }
            // Leaves i on the closing '/', which the loop's ++i then steps past.
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql.at(i + 1)) &&
                   !sql.at(i + 1).isDigit()) {
            // A digit right after the colon means no name, so ":1" is left alone.
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql.at(end))) {
                ++end;
            }
            const QString name = sql.mid(i + 1, end - i - 1);
            bool known = false;
            for (const QString& existing : names) {
                known = known || existing.compare(name, Qt::CaseInsensitive) == 0;
            }
            if (!known) {
                names.append(name);
            }
            // The loop's ++i then resumes at the first character after the name.
            i = end - 1;
        }
    }
    return names;
}

} // namespace

// ---------------------------------------------------------------- Param

void Param::setValue(const QVariant& value) {
    m_value = value;
    m_bound = true;
}

void Param::setAsString(const QString& value) {
    m_type = FieldType::String;
    setValue(value);
}

void Param::setAsInteger(int value) {
    m_type = FieldType::Integer;
    // Stored as qint64, the same as setAsLargeInt.
    setValue(qint64(value));
}

void Param::setAsLargeInt(qint64 value) {
    m_type = FieldType::Integer;
    setValue(value);
}

void Param::setAsFloat(double value) {
    m_type = FieldType::Float;
    setValue(value);
}

void Param::setAsDate(const QDate& value) {
    m_type = FieldType::Date;
    // An invalid date is kept as a null variant, so it binds NULL.
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

void Param::setAsDateTime(const QDateTime& value) {
    m_type = FieldType::DateTime;
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

void Param::clear() {
    m_value = QVariant();
    // Still marked bound, so a cleared parameter binds NULL instead of taking the master's field.
    m_bound = true;
}

QVariant Param::bindValue() const {
    // Untyped values pass through bindableValue as they are. Typed ones are converted by
    // storedValue, and a failed conversion throws ValueOfParameter with the parameter's name and
    // the conversion's error text.
    if (m_type == FieldType::Unknown) {
        return bindableValue(m_value);
    }
    QVariant stored;
    QString error;
    if (!storedValue(m_type, 0, m_value, &stored, &error)) {
        throw Error(message(msg::ValueOfParameter, m_name, error));
    }
    return stored;
}

// ---------------------------------------------------------------- Query

Query::Query(Database* database, const QString& sql) {
    if (database) {
        setDatabase(database);
    }
    setSql(sql);
}

Query::~Query() {
    setMaster(nullptr);
}

const QByteArray& Query::adaptedSql() const {
    // Rebuilt when the text changed or the cached bytes are empty. The mutable members let const
    // callers refill the cache.
    if (m_adaptedFor != m_sql || m_adapted.isEmpty()) {
        m_adapted = adapted(m_sql).toUtf8();
        m_adaptedFor = m_sql;
    }
    return m_adapted;
}

const Query::Layout& Query::layoutOf(const Statement& statement) {
    constexpr size_t kKept = 8; // the texts one query switches between (the desk's look-ups)
    const Statement::Layout key = statement.layout();
    const auto found = std::find_if(m_layouts.begin(), m_layouts.end(),
                                    [&](const Layout& layout) { return layout.statement == key; });
    if (found != m_layouts.end()) {
        // A hit moves to the front: with A, B, C cached, a hit on C gives C, A, B, so the entry
        // dropped beyond eight is the least recently used.
        std::rotate(m_layouts.begin(), found, found + 1);
        return m_layouts.front();
    }
    Layout layout;
    layout.statement = key;
    const int count = statement.columnCount();
    QStringList taken;
    for (int i = 0; i < count; ++i) {
        Column column;
        const QString base = statement.columnName(i);
        QString unique = base;
        // "Name", "Name_1", "Name_2": predictable names for a join's equal column names.
        for (int n = 1; taken.contains(unique, Qt::CaseInsensitive); ++n) {
            // Taken names are compared ignoring case, so "name" after "Name" becomes "name_1".
            unique = QStringLiteral("%1_%2").arg(base).arg(n);
        }
        taken.append(unique);
        column.name = unique;
        column.declaredType = statement.columnDeclaredType(i);
        column.type = columnTypeFromDeclared(column.declaredType);
        layout.columns.push_back(column);
    }
    // -1 when no column holds its table's row id.
    layout.keyColumn = rowIdColumn(statement.handle());
    m_layouts.insert(m_layouts.begin(), std::move(layout));
    if (m_layouts.size() > kKept) {
        m_layouts.pop_back();
    }
    return m_layouts.front();
}

void Query::setSql(const QString& sql) {
    // Closed first, because the open rows belong to the old statement.
    close();
    m_sql = sql;
    std::vector<Param> params;
    // findParam still searches the old list here, since m_params is replaced only at the end. A
    // value that was never set is not carried over, and names gone from the text are dropped.
    for (const QString& name : parameterNames(sql)) {
        if (Param* existing = findParam(name)) {
            Param kept = *existing;
            params.push_back(Param(name));
            params.back().setType(kept.type());
            if (kept.bound()) {
                params.back().setValue(kept.value());
            }
        } else {
            params.emplace_back(name);
        }
    }
    m_params = std::move(params);
}

Param* Query::findParam(const QString& name) {
    // A leading ':' is dropped, so ":Id" and "id" find the same parameter.
    const QString wanted = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (Param& param : m_params) {
        if (param.name().compare(wanted, Qt::CaseInsensitive) == 0) {
            return &param;
        }
    }
    return nullptr;
}

Param& Query::paramByName(const QString& name) {
    Param* param = findParam(name);
    if (!param) {
        throw Error(message(msg::NoSuchParameter, this->name(), name));
    }
    return *param;
}

void Query::setMasterSource(DataSource* source) {
    setMaster(source);
}

// The value a parameter gets: its own when set, else the master's field of the same name.
namespace {
QVariant masterValue(DataSource* master, const Param& param, bool* found) {
    *found = false;
    // A set parameter, no master, or an inactive master leaves found false, and the caller binds
    // the parameter's own value.
    if (param.bound() || !master || !master->dataSet() || !master->dataSet()->active()) {
        return {};
    }
    const Field* field = master->dataSet()->findField(param.name());
    if (!field) {
        return {};
    }
    *found = true;
    const QVariant value = field->storedValue();
    // A missing id binds as 0, so "Id <> :Id" works for a new record.
    if (value.isNull() && isIntegerType(field->type())) {
        return qint64(0);
    }
    return value;
}
} // namespace

QVariantList Query::masterParamValues() const {
    // One entry per parameter, in order, with null for those the master does not fill; readRows
    // keeps it for comparison.
    QVariantList values;
    for (const Param& param : m_params) {
        bool found = false;
        values.append(masterValue(master(), param, &found));
    }
    return values;
}

void Query::masterRecordChanged() {
    if (!active()) {
        return;
    }
    const QVariantList values = masterParamValues();
    // Unchanged master values mean the rows would be the same, so nothing is read.
    if (values == m_lastMasterValues) {
        return;
    }
    // Read again without closing: nothing hangs on a detail's close and open.
    reopenForMaster();
}

void Query::bindParams(void* handle) const {
    auto* statement = static_cast<Statement*>(handle);
    // SQLite numbers parameters from 1. The name's first character (the prefix) is cut off, and
    // names shorter than two characters, such as a plain "?", are skipped. A name with no matching
    // Param stays unbound.
    for (int i = 1; i <= statement->parameterCount(); ++i) {
        QString name = statement->parameterName(i);
        if (name.size() < 2) {
            continue;
        }
        name = name.mid(1);
        for (const Param& param : m_params) {
            if (param.name().compare(name, Qt::CaseInsensitive) != 0) {
                continue;
            }
            bool fromMaster = false;
            const QVariant fromMasterValue = masterValue(master(), param, &fromMaster);
            statement->bind(i, fromMaster ? fromMasterValue : param.bindValue());
            break;
        }
    }
}

void Query::readRows(RowSink& sink) {
    // A text of only whitespace counts as no statement.
    if (m_sql.trimmed().isEmpty()) {
        throw Error(message(msg::QueryWithoutStatement, name()));
    }
    Statement statement(*database(), adaptedSql());
    const int count = statement.columnCount();
    // A statement without result columns, such as an UPDATE, belongs to execSQL.
    if (count == 0) {
        throw Error(message(msg::StatementWithoutRows, name()));
    }
    bindParams(&statement);
    // Recorded after binding, so masterRecordChanged can tell whether a re-read is needed.
    m_lastMasterValues = masterParamValues();
    // The first step prepares the statement again when another computer changed
    // the schema: only then do its columns say what the rows hold.
    bool more = statement.next();
    const Layout& layout = layoutOf(statement);
    sink.setColumns(layout.columns);
    sqlite3_stmt* raw = statement.handle();
    // A row is named by the value of a column that holds its table's row id, when
    // the rows have one each: a bookmark then finds its row after a re-read too.
    const int keyColumn = layout.keyColumn;
    QSet<qint64> keys;
    bool keyed = keyColumn >= 0;
    qint64 ordinal = 0;
    // Keying stops at the first row whose key column is not an integer or repeats an earlier
    // value. With ids 5, 9, 5 the third row ends it, and all three rows are renumbered 1 to 3
    // below.
    for (; more; more = statement.next()) {
        ++ordinal;
        qint64 key = ordinal;
        if (keyed) {
            if (sqlite3_column_type(raw, keyColumn) == SQLITE_INTEGER) {
                key = sqlite3_column_int64(raw, keyColumn);
                if (keys.contains(key)) {
                    keyed = false;
                } else {
                    keys.insert(key);
                }
            } else {
                keyed = false;
            }
        }
        sink.addRow(key, raw, 0);
    }
    if (!keyed) {
        for (size_t i = 0; i < sink.count(); ++i) {
            sink.row(i)->key = qint64(i + 1);
        }
    }
    // Remembered for appendRows, which must name new rows the same way.
    m_keyColumn = keyed ? keyColumn : -1;
}

int Query::appendRows(const QVariantMap& parameterValues) {
    // Needs an open query in browse mode.
    checkActive();
    checkBrowseMode();
    Statement statement(*database(), adaptedSql());
    bindParams(&statement);
    for (auto it = parameterValues.cbegin(); it != parameterValues.cend(); ++it) {
        // Bound after bindParams, so a value given here replaces the parameter's own or the
        // master's.
        statement.bind(it.key(), bindableValue(it.value()));
    }
    RowSink sink;
    sink.setColumns(columns());
    sqlite3_stmt* raw = statement.handle();
    // Positions continue after the present rows: with 20 rows, the first new row gets key 21.
    qint64 ordinal = qint64(rowCount());
    while (statement.next()) {
        // For keyed rows, a row without an integer id, or whose id is already present, is skipped.
        if (m_keyColumn >= 0) {
            if (sqlite3_column_type(raw, m_keyColumn) != SQLITE_INTEGER) {
                continue;
            }
            const qint64 key = sqlite3_column_int64(raw, m_keyColumn);
            if (hasRowWithKey(key)) {
                continue;
            }
            sink.addRow(key, raw, 0);
        } else {
            sink.addRow(++ordinal, raw, 0);
        }
    }
    const int added = int(sink.count());
    // DataSet::appendRows is called only when there is something to add.
    if (added > 0) {
        DataSet::appendRows(sink);
    }
    return added;
}

int Query::rowIdColumn(sqlite3_stmt* statement) const {
    // Returns the first column that comes straight from an AutoInc column of its table.
    // Expressions have no table or origin name and are passed over.
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const char* table = sqlite3_column_table_name(statement, i);
        const char* origin = sqlite3_column_origin_name(statement, i);
        if (!table || !origin) {
            continue;
        }
        for (const ColumnInfo& column : database()->columns(QString::fromUtf8(table))) {
            if (column.type.type == FieldType::AutoInc &&
                column.name.compare(QString::fromUtf8(origin), Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
    }
    return -1;
}

int Query::compareRows(const Row& a, const Row& b) const {
    // A query's rows stay in the order it read them.
    const quint32 x = rowOrdinal(a);
    const quint32 y = rowOrdinal(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int Query::execSQL() {
    if (!database() || !database()->isOpen()) {
        // The message is prefixed with the query's name.
        throw Error(name() + QStringLiteral(": ") + message(msg::DatabaseNotOpen));
    }
    QVariantMap named;
    // Every parameter goes in by name, from the master when it fills it, and exec binds them by
    // name.
    for (const Param& param : m_params) {
        bool fromMaster = false;
        const QVariant fromMasterValue = masterValue(master(), param, &fromMaster);
        named.insert(param.name(), fromMaster ? fromMasterValue : param.bindValue());
    }
    return database()->exec(QString::fromUtf8(adaptedSql()), named);
}

} // namespace kolvu::db
