#include "platform/db/Table.h"

#include "platform/db/DataSetPrivate.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/SessionRegistry.h"

#include <map>

namespace kolvu::db {

namespace {

// SQLite's order of storage classes: NULL, numbers, text, blobs.
int storageClass(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
    case QMetaType::Double:
        return 1;
    case QMetaType::QString:
        return 2;
    default:
        return 3;
    }
}

int asciiFoldedCompare(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z') {
            x = char16_t(x + 32);
        }
        if (y >= u'A' && y <= u'Z') {
            y = char16_t(y + 32);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

struct Table::Impl {
    QString table; // the name in the database
    QVector<ColumnInfo> columns;
    std::vector<OrderColumn> order;
    QString columnList; // "\"a\", \"b\""
    QString orderBy;
    QVariantList lastMasterValues;
    // Comparison statements for collations the engine cannot compare itself.
    std::map<QString, std::unique_ptr<Statement>> collators;
    // One row by its key, read for every edit and post: prepared once while the columns stay.
    std::unique_ptr<Statement> rowByKey;
};

Table::Table(Database* database, const QString& tableName)
    : m_tableName(tableName), m_impl(std::make_unique<Impl>()) {
    setName(tableName);
    if (database) {
        setDatabase(database);
    }
}

Table::~Table() {
    setMaster(nullptr);
    m_impl->collators.clear();
    m_impl->rowByKey.reset();
}

void Table::setTableName(const QString& tableName) {
    checkInactive("Tabellenname setzen");
    if (name().isEmpty() || name() == m_tableName) {
        setName(tableName);
    }
    m_tableName = tableName;
}

QString Table::resolvedTableName() const {
    if (!m_impl->table.isEmpty()) {
        return m_impl->table;
    }
    return database() && database()->isOpen() ? database()->resolveTable(m_tableName)
                                              : tableNameFromFileName(m_tableName);
}

void Table::setIndexName(const QString& indexName) {
    m_indexName = indexName;
    m_indexFieldNames.clear();
    changeOrder();
}

void Table::setIndexFieldNames(const QString& fieldNames) {
    m_indexFieldNames = fieldNames;
    m_indexName.clear();
    changeOrder();
}

void Table::changeOrder() {
    if (!active()) {
        return;
    }
    checkBrowseMode();
    // While the file holds the same rows, only their new order is read: reading
    // every column of a large table again would make each change of order slow.
    resolveSchema();
    const Impl& impl = *m_impl;
    bool sameColumns = size_t(impl.columns.size()) == columns().size();
    for (size_t i = 0; sameColumns && i < columns().size(); ++i) {
        sameColumns = impl.columns.at(qsizetype(i)).name == columns()[i].name;
    }
    if (sameColumns) {
        QVariantList binds;
        const QString where = masterWhere(&binds);
        Statement statement(*database(),
                            QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3")
                                .arg(Database::quoteIdentifier(impl.table), where, impl.orderBy));
        statement.bindAll(binds);
        std::vector<qint64> keys;
        keys.reserve(size_t(recordCount()) + 16);
        sqlite3_stmt* raw = statement.handle();
        while (statement.next()) {
            keys.push_back(sqlite3_column_int64(raw, 0));
        }
        if (binds == impl.lastMasterValues && reorderRows(keys)) {
            return;
        }
    }
    resync(true);
}

QStringList Table::indexFields() const {
    QStringList names;
    for (const OrderColumn& column : m_impl->order) {
        if (column.column >= 0 && column.column < m_impl->columns.size()) {
            names.append(m_impl->columns.at(column.column).name);
        }
    }
    return names;
}

void Table::setExclusive(bool exclusive) {
    checkInactive("Exklusiv öffnen");
    m_exclusive = exclusive;
}

void Table::setReadOnly(bool readOnly) {
    checkInactive("Schreibschutz setzen");
    m_readOnly = readOnly;
}

void Table::setMasterSource(DataSource* source) {
    setMaster(source);
}

void Table::masterRecordChanged() {
    if (!active() || m_masterFields.trimmed().isEmpty()) {
        return;
    }
    QVariantList binds;
    masterWhere(&binds);
    if (binds != m_impl->lastMasterValues) {
        reopenForMaster();
    }
}

void Table::setMasterFields(const QString& fieldNames) {
    m_masterFields = fieldNames;
    if (active()) {
        reopenForMaster();
    }
}

void Table::setDetailFields(const QString& fieldNames) {
    m_detailFields = fieldNames;
    if (active()) {
        reopenForMaster();
    }
}

void Table::checkBeforeOpen() {
    if (m_tableName.trimmed().isEmpty()) {
        throw Error(QStringLiteral("%1: Es ist keine Tabelle angegeben.").arg(name()));
    }
    if (m_exclusive) {
        SessionRegistry* sessions = database()->sessions();
        if (sessions && sessions->othersOpen()) {
            throw Error(
                QStringLiteral("Die Tabelle \"%1\" kann nicht exklusiv geöffnet werden, weil die Datenbank "
                               "noch an einem anderen Arbeitsplatz geöffnet ist (%2).")
                    .arg(m_tableName, sessions->describeOthers()));
        }
    }
}

void Table::afterClosed() {
    // The comparison statements belong to the connection, which may close next.
    m_impl->collators.clear();
    m_impl->rowByKey.reset();
}

void Table::initNewRecord() {
    // A new detail row belongs to the master's record.
    QVariantList binds;
    if (masterWhere(&binds).isEmpty()) {
        return;
    }
    QStringList details = splitFieldNames(m_detailFields);
    if (details.isEmpty()) {
        details = splitFieldNames(m_masterFields);
    }
    for (qsizetype i = 0; i < details.size(); ++i) {
        if (!binds.at(i).isNull()) {
            fieldByName(details.at(i)).setValue(binds.at(i));
        }
    }
}

void Table::resolveSchema() {
    Database& db = *database();
    const QString table = db.resolveTable(m_tableName);
    if (table.isEmpty()) {
        throw Error(QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(m_tableName));
    }
    Impl& impl = *m_impl;
    impl.table = table;
    impl.columns = db.columns(table);
    impl.collators.clear();
    impl.rowByKey.reset();
    QStringList quoted;
    for (const ColumnInfo& column : impl.columns) {
        quoted.append(Database::quoteIdentifier(column.name));
    }
    impl.columnList = quoted.join(QStringLiteral(", "));

    const auto columnOf = [&impl](const QString& name) {
        for (int i = 0; i < impl.columns.size(); ++i) {
            if (impl.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return -1;
    };
    impl.order.clear();
    if (!m_indexName.trimmed().isEmpty()) {
        const std::optional<IndexInfo> index = db.findIndex(table, m_indexName.trimmed());
        if (!index) {
            throw Error(QStringLiteral("Der Index \"%1\" der Tabelle \"%2\" existiert nicht.")
                            .arg(m_indexName, m_tableName));
        }
        for (const IndexInfo::Column& column : index->columns) {
            const int c = columnOf(column.name);
            if (c >= 0) {
                impl.order.push_back({c, column.collation.toUpper(), column.descending});
            }
        }
    } else if (!m_indexFieldNames.trimmed().isEmpty()) {
        for (const QString& name : splitFieldNames(m_indexFieldNames)) {
            const int c = columnOf(name);
            if (c < 0) {
                throw Error(QStringLiteral("%1: Feld '%2' nicht gefunden.").arg(this->name(), name));
            }
            impl.order.push_back({c, QStringLiteral("BINARY"), false});
        }
    } else {
        // Key order: a declared key that is not the rowid, else the rowid.
        bool rowidKey = false;
        for (int i = 0; i < impl.columns.size(); ++i) {
            if (impl.columns.at(i).primaryKey > 0 && impl.columns.at(i).type.type == FieldType::AutoInc) {
                rowidKey = true;
            }
        }
        if (!rowidKey) {
            std::vector<std::pair<int, int>> keys;
            for (int i = 0; i < impl.columns.size(); ++i) {
                if (impl.columns.at(i).primaryKey > 0) {
                    keys.emplace_back(impl.columns.at(i).primaryKey, i);
                }
            }
            std::sort(keys.begin(), keys.end());
            for (const auto& key : keys) {
                impl.order.push_back({key.second, QStringLiteral("BINARY"), false});
            }
        }
    }
    QStringList orderBy;
    for (const OrderColumn& column : impl.order) {
        QString term = Database::quoteIdentifier(impl.columns.at(column.column).name);
        if (!column.collation.isEmpty() && column.collation != QLatin1String("BINARY")) {
            term += QStringLiteral(" COLLATE ") + column.collation;
        }
        if (column.descending) {
            term += QStringLiteral(" DESC");
        }
        orderBy.append(term);
    }
    orderBy.append(QStringLiteral("rowid"));
    impl.orderBy = orderBy.join(QStringLiteral(", "));
}

QString Table::selectList() const {
    return QStringLiteral("SELECT rowid, %1 FROM %2")
        .arg(m_impl->columnList, Database::quoteIdentifier(m_impl->table));
}

QString Table::masterWhere(QVariantList* binds) const {
    binds->clear();
    if (!master() || !master()->dataSet() || m_masterFields.trimmed().isEmpty()) {
        return {};
    }
    const QStringList masters = splitFieldNames(m_masterFields);
    QStringList details = splitFieldNames(m_detailFields);
    if (details.isEmpty()) {
        details = masters;
    }
    if (details.size() != masters.size()) {
        throw Error(QStringLiteral("%1: Die Detailfelder passen nicht zu den Masterfeldern.").arg(name()));
    }
    DataSet* masterSet = master()->dataSet();
    QStringList terms;
    for (qsizetype i = 0; i < masters.size(); ++i) {
        binds->append(masterSet->active() ? masterSet->fieldByName(masters.at(i)).storedValue() : QVariant());
        terms.append(QStringLiteral("%1 = ?").arg(Database::quoteIdentifier(details.at(i))));
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

Table::ReadResult Table::readRows() {
    resolveSchema();
    Impl& impl = *m_impl;
    ReadResult result;
    result.columns.reserve(size_t(impl.columns.size()));
    for (const ColumnInfo& info : impl.columns) {
        Column column;
        column.name = info.name;
        column.declaredType = info.declaredType;
        column.type = info.type;
        column.primaryKey = info.primaryKey > 0;
        result.columns.push_back(column);
    }
    QVariantList binds;
    const QString where = masterWhere(&binds);
    impl.lastMasterValues = binds;
    Statement statement(*database(), selectList() + where + QStringLiteral(" ORDER BY ") + impl.orderBy);
    statement.bindAll(binds);
    const int count = int(impl.columns.size());
    CellReader cells(count);
    sqlite3_stmt* raw = statement.handle();
    while (statement.next()) {
        std::vector<QVariant> values;
        values.reserve(size_t(count));
        for (int i = 1; i <= count; ++i) {
            values.push_back(cells.read(raw, i, i - 1));
        }
        result.rows.push_back(makeRow(sqlite3_column_int64(raw, 0), std::move(values)));
    }
    return result;
}

bool Table::readRowByKey(qint64 key, std::vector<QVariant>* values) {
    std::unique_ptr<Statement>& statement = m_impl->rowByKey;
    if (!statement) {
        statement =
            std::make_unique<Statement>(*database(), selectList() + QStringLiteral(" WHERE rowid = ?1"));
    }
    statement->reset();
    statement->bind(1, key);
    if (!statement->next()) {
        return false;
    }
    values->clear();
    const int count = int(m_impl->columns.size());
    values->reserve(size_t(count));
    for (int i = 1; i <= count; ++i) {
        values->push_back(statement->value(i));
    }
    statement->reset();
    return true;
}

bool Table::rereadRow(Row& row) {
    std::vector<QVariant> values;
    if (!readRowByKey(rowKey(row), &values)) {
        return false;
    }
    setRowValues(row, std::move(values));
    return true;
}

// Inside the post's transaction, which holds the write lock: does the file
// still hold the row as it was read? Compared as read, so a value that does
// not survive a round trip (odd bytes in a text) cannot block the row for good.
bool Table::rowAsRead(Row& row, bool* exists) {
    std::vector<QVariant> now;
    *exists = readRowByKey(rowKey(row), &now);
    return *exists && now == rowValues(row);
}

void Table::writeUpdate(Row& row, const std::vector<QVariant>& values, const std::vector<bool>& changed) {
    const Impl& impl = *m_impl;
    QStringList sets;
    QVariantList binds;
    for (size_t i = 0; i < changed.size(); ++i) {
        if (changed[i]) {
            binds.append(values[i]);
            sets.append(QStringLiteral("%1 = ?%2")
                            .arg(Database::quoteIdentifier(impl.columns.at(int(i)).name))
                            .arg(binds.size()));
        }
    }
    if (sets.isEmpty()) {
        return;
    }
    bool exists = false;
    if (!rowAsRead(row, &exists)) {
        throw Error(changedElsewhereMessage());
    }
    binds.append(rowKey(row));
    Statement& statement = database()->cachedStatement(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
            .arg(Database::quoteIdentifier(impl.table), sets.join(QStringLiteral(", ")))
            .arg(binds.size()));
    statement.bindAll(binds);
    statement.exec();
}

qint64 Table::writeInsert(const std::vector<QVariant>& values, const std::vector<bool>& assigned) {
    const Impl& impl = *m_impl;
    QStringList names;
    QStringList placeholders;
    QVariantList binds;
    for (size_t i = 0; i < values.size(); ++i) {
        if (assigned[i] || !values[i].isNull()) {
            binds.append(values[i]);
            names.append(Database::quoteIdentifier(impl.columns.at(int(i)).name));
            placeholders.append(QStringLiteral("?%1").arg(binds.size()));
        }
    }
    const QString table = Database::quoteIdentifier(impl.table);
    const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(table, names.join(QStringLiteral(", ")),
                                                   placeholders.join(QStringLiteral(", ")));
    Statement statement(*database(), sql);
    statement.bindAll(binds);
    statement.exec();
    return database()->lastInsertId();
}

void Table::writeDelete(Row& row) {
    bool exists = false;
    if (rowAsRead(row, &exists)) {
        database()->exec(
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(Database::quoteIdentifier(m_impl->table)),
            QVariantList{rowKey(row)});
    } else if (exists) {
        throw Error(changedElsewhereMessage());
    }
    // A row deleted elsewhere already is what the user wanted.
}

int Table::compareRows(const Row& a, const Row& b) const {
    const std::vector<QVariant>& x = rowValues(a);
    const std::vector<QVariant>& y = rowValues(b);
    for (const OrderColumn& column : m_impl->order) {
        const QVariant& u = x[size_t(column.column)];
        const QVariant& v = y[size_t(column.column)];
        int result = 0;
        const int cu = storageClass(u);
        const int cv = storageClass(v);
        if (cu != cv) {
            result = cu < cv ? -1 : 1;
        } else if (cu == 1) {
            const double du = u.toDouble();
            const double dv = v.toDouble();
            if (u.typeId() == QMetaType::LongLong && v.typeId() == QMetaType::LongLong) {
                result = u.toLongLong() < v.toLongLong() ? -1 : (u.toLongLong() > v.toLongLong() ? 1 : 0);
            } else {
                result = du < dv ? -1 : (du > dv ? 1 : 0);
            }
        } else if (cu == 2) {
            const QString su = u.toString();
            const QString sv = v.toString();
            if (column.collation.isEmpty() || column.collation == QLatin1String("BINARY")) {
                // UTF-8 byte order equals code point order.
                result = QString::compare(su, sv, Qt::CaseSensitive);
                result = result < 0 ? -1 : (result > 0 ? 1 : 0);
            } else if (column.collation == QLatin1String("NOCASE")) {
                result = asciiFoldedCompare(su, sv);
            } else {
                auto& statement = m_impl->collators[column.collation];
                if (!statement) {
                    statement = std::make_unique<Statement>(
                        *database(), QStringLiteral("SELECT (?1 < ?2 COLLATE %1), (?1 = ?2 COLLATE %1)")
                                         .arg(column.collation));
                }
                statement->bind(1, su);
                statement->bind(2, sv);
                statement->next();
                result = statement->value(0).toLongLong() ? -1 : (statement->value(1).toLongLong() ? 0 : 1);
                statement->reset();
            }
        } else if (cu == 3) {
            const QByteArray bu = u.toByteArray();
            const QByteArray bv = v.toByteArray();
            result = bu < bv ? -1 : (bv < bu ? 1 : 0);
        }
        if (result != 0) {
            return column.descending ? -result : result;
        }
    }
    return DataSet::compareRows(a, b);
}

void Table::emptyTable() {
    if (!database() || !database()->isOpen()) {
        throw Error(QStringLiteral("%1: Die Datenbank ist nicht geöffnet.").arg(name()));
    }
    if (active()) {
        checkBrowseMode();
    }
    const QString table = database()->resolveTable(m_tableName);
    if (table.isEmpty()) {
        throw Error(QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(m_tableName));
    }
    Transaction transaction(*database());
    database()->exec(QStringLiteral("DELETE FROM %1").arg(Database::quoteIdentifier(table)));
    transaction.commit();
    if (active()) {
        resync(false);
    }
}

} // namespace kolvu::db
