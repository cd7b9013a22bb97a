#include "platform/db/Table.h"
#include "platform/db/Messages.h"

#include "platform/db/DataSetPrivate.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/GermanText.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SqliteFunctions.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace kolvu::db {

namespace {

// SQLite's order of storage classes: NULL, numbers, text, blobs.
int storageClass(const CellView& cell) {
    switch (cell.tag) {
    case CellView::Null:
        return 0;
    case CellView::Integer:
    case CellView::Real:
        return 1;
    case CellView::Text:
        return 2;
    default:
        return 3;
    }
}

int bytesCompare(const CellView& a, const CellView& b) {
    const int result = std::memcmp(a.data, b.data, std::min(a.size, b.size));
    if (result != 0) {
        return result < 0 ? -1 : 1;
    }
    return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
}

// SQLite's NOCASE: ASCII letters folded, every other byte as it is.
int asciiFoldedCompare(const CellView& a, const CellView& b) {
    const quint32 n = std::min(a.size, b.size);
    for (quint32 i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a.data[i]);
        unsigned char y = static_cast<unsigned char>(b.data[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x + 32);
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y + 32);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
}

constexpr int kBatch = 128; // row ids in one statement of bulk work

QString idPlaceholders(int first) {
    // Made once for each first parameter: bulk work asks for the same few again and again.
    static std::map<int, QString> made;
    QString& marks = made[first];
    if (marks.isEmpty()) {
        QStringList list;
        for (int i = 0; i < kBatch; ++i) {
            list.append(QStringLiteral("?%1").arg(first + i));
        }
        marks = list.join(QStringLiteral(", "));
    }
    return marks;
}

// Binds a batch of keys from parameter `first` on; missing places repeat the last key.
void bindBatch(Statement& statement, int first, const QList<qint64>& keys, qsizetype from) {
    const qsizetype count = std::min<qsizetype>(kBatch, keys.size() - from);
    for (int i = 0; i < kBatch; ++i) {
        statement.bind(first + i, keys.at(from + std::min<qsizetype>(i, count - 1)));
    }
}

} // namespace

struct Table::Impl {
    QString table; // the name in the database
    QVector<ColumnInfo> columns;
    QStringList columnNames() const {
        QStringList names;
        for (const ColumnInfo& column : columns) {
            names.append(column.name);
        }
        return names;
    }
    std::vector<OrderColumn> order;
    QString columnList;    // "\"a\", \"b\""
    QByteArray rowByIdSql; // one row by its row id, for the reads around an edit
    // The row an edit read inside a write transaction, and when: its post need
    // not compare it with the file again while nothing could change it.
    qint64 rereadKey = 0;
    Database::WriteMark rereadAt;
    // The UPDATE and INSERT texts by the columns they write ('1' for each).
    QHash<QByteArray, QByteArray> updateTexts;
    QHash<QByteArray, QByteArray> insertTexts;
    QString orderBy;
    QVariantList lastMasterValues;
    bool paged = false;            // the last open read the rows paged
    QStringList pagedOrders;       // indexes whose columns a paged read keeps
    QStringList pagedColumns;      // further columns it keeps
    std::vector<bool> keptColumns; // of the last paged read
    // The orders left last, with the rows in them, while nothing changes.
    struct KeptOrder {
        QString orderBy;
        quint64 rowsVersion = 0;
        Database::FileStamp stamp;
        std::vector<DataSet::Row*> rows;
    };
    std::vector<KeptOrder> keptOrders;
    // The file as it was when the rows were read, kept while only this table
    // writes to it: the rows in memory then hold what the file holds.
    Database::FileStamp readStamp;
    bool readStampValid = false;
    template <typename Write> void written(Database& database, const Write& write) {
        const Database::FileStamp before = database.fileStamp();
        write();
        if (readStampValid && before == readStamp) {
            readStamp = database.fileStamp();
        } else {
            readStampValid = false;
        }
    }
    // Comparison statements for collations the engine cannot compare itself.
    std::map<QString, std::unique_ptr<Statement>> collators;
    // A read in pieces (readRowsInPart) under way.
    struct PartialRead {
        bool begun = false;
        int tries = 0;             // reads in pieces given up because the file was written to
        Database::FileStamp stamp; // the file when it began
        bool paged = false;
        std::vector<int> present; // paged: each column's place in the statement
        QByteArray sql;           // one piece: the rows after a row id
        qint64 lastKey = 0;
        bool allRead = false;
    };
    PartialRead partial;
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
    if (!rowsRead()) {
        resolveSchema(); // the read to come takes the order; a missing index is said now
        const Impl::PartialRead& part = m_impl->partial;
        if (part.begun && part.paged) {
            // Paged rows read so far hold the cells of the orders they were read for.
            for (const OrderColumn& column : m_impl->order) {
                if (size_t(column.column) >= part.present.size() || part.present[size_t(column.column)] < 0) {
                    dropPartialRead();
                    break;
                }
            }
        }
        return;
    }
    checkBrowseMode();
    keepOrderLeft();
    resolveSchema();
    if (!takeKeptOrder() && !reorderRows()) {
        resync(true);
    }
}

void Table::keepOrderLeft() {
    Impl& impl = *m_impl;
    // Two orders are kept: a librarian switches between a couple of them.
    Impl::KeptOrder left;
    left.orderBy = impl.orderBy;
    left.rowsVersion = rowsVersion();
    left.stamp = database()->fileStamp();
    const size_t count = rowCount();
    left.rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        left.rows.push_back(rowAt(i));
    }
    auto& kept = impl.keptOrders;
    kept.erase(
        std::remove_if(kept.begin(), kept.end(),
                       [&left](const Impl::KeptOrder& order) { return order.orderBy == left.orderBy; }),
        kept.end());
    kept.insert(kept.begin(), std::move(left));
    if (kept.size() > 2) {
        kept.pop_back();
    }
}

bool Table::takeKeptOrder() {
    Impl& impl = *m_impl;
    const auto at =
        std::find_if(impl.keptOrders.begin(), impl.keptOrders.end(),
                     [&impl](const Impl::KeptOrder& order) { return order.orderBy == impl.orderBy; });
    // The same rows with the same cells, and nothing written to the file since: the same order.
    if (at == impl.keptOrders.end() || at->rowsVersion != rowsVersion() ||
        !(at->stamp == database()->fileStamp())) {
        return false;
    }
    setRowOrder(at->rows);
    return true;
}

void Table::setPagedOrders(const QStringList& indexNames) {
    checkInactive("Behaltene Sortierungen setzen");
    m_impl->pagedOrders = indexNames;
}

void Table::setPagedColumns(const QStringList& columnNames) {
    checkInactive("Behaltene Spalten setzen");
    m_impl->pagedColumns = columnNames;
}

std::vector<bool> Table::columnsHeldUnread() const {
    return m_impl->paged ? keptColumns() : std::vector<bool>();
}

namespace {

// Rows by their key: an array over the range of the keys where they lie close
// together (row ids mostly do), else a sorted list.
class RowsByKey {
public:
    using Row = DataSet::Row;
    void add(qint64 key, Row* row) { m_entries.emplace_back(key, row); }
    void index() {
        if (m_entries.empty()) {
            return;
        }
        const auto [low, high] =
            std::minmax_element(m_entries.begin(), m_entries.end(),
                                [](const Entry& a, const Entry& b) { return a.first < b.first; });
        m_first = low->first;
        const quint64 span = quint64(high->first - low->first) + 1;
        if (span <= 4 * m_entries.size() + 1024) {
            m_direct.assign(size_t(span), nullptr);
            for (const Entry& entry : m_entries) {
                m_direct[size_t(entry.first - m_first)] = entry.second;
            }
        } else {
            std::sort(m_entries.begin(), m_entries.end(),
                      [](const Entry& a, const Entry& b) { return a.first < b.first; });
        }
    }
    Row* find(qint64 key) const {
        if (!m_direct.empty()) {
            const quint64 at = quint64(key - m_first);
            return key >= m_first && at < m_direct.size() ? m_direct[size_t(at)] : nullptr;
        }
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                         [](const Entry& entry, qint64 k) { return entry.first < k; });
        return at != m_entries.end() && at->first == key ? at->second : nullptr;
    }

private:
    using Entry = std::pair<qint64, Row*>;
    std::vector<Entry> m_entries;
    std::vector<Row*> m_direct;
    qint64 m_first = 0;
};

} // namespace

bool Table::reorderRows() {
    const Impl& impl = *m_impl;
    if (!sameColumnsAs(columns(), schemaColumns())) {
        return false;
    }
    for (const OrderColumn& column : impl.order) {
        // A paged row holds only the cells it kept from its first read.
        if (impl.paged &&
            (size_t(column.column) >= impl.keptColumns.size() || !impl.keptColumns[size_t(column.column)])) {
            return false;
        }
    }
    const size_t count = rowCount();
    RowsByKey byKey;
    for (size_t i = 0; i < count; ++i) {
        Row* row = rowAt(i);
        byKey.add(rowKey(*row), row);
    }
    byKey.index();
    // The file's index gives the new order as row ids, cheaper than comparing
    // the rows; rows another computer added since are read, those it deleted
    // go. The rows as read must then stand in order (a row changed elsewhere
    // may not), else they are all read again.
    std::vector<qint64> order;
    order.reserve(count);
    std::vector<qint64> added;
    {
        QVariantList binds;
        const QString where = masterWhere(&binds);
        Statement statement(
            *database(), QStringLiteral("SELECT rowid FROM %1").arg(Database::quoteIdentifier(impl.table)) +
                             where + QStringLiteral(" ORDER BY ") + impl.orderBy);
        statement.bindAll(binds);
        sqlite3_stmt* raw = statement.handle();
        while (statement.next()) {
            const qint64 key = sqlite3_column_int64(raw, 0);
            order.push_back(key);
            if (!byKey.find(key)) {
                added.push_back(key);
            }
        }
    }
    std::vector<Row*> fresh; // the rows read for the keys added
    if (!added.empty() && impl.paged) {
        return false; // read as the paged read reads them
    }
    if (!added.empty()) {
        // A few rows at most, in statements of a page each.
        RowSink sink;
        sink.setColumns(schemaColumns());
        for (size_t from = 0; from < added.size(); from += kBatch) {
            QList<qint64> batch(added.begin() + qsizetype(from),
                                added.begin() + qsizetype(std::min(added.size(), from + kBatch)));
            Statement statement(*database(), selectList() + QStringLiteral(" WHERE rowid IN (") +
                                                 idPlaceholders(1) + QLatin1Char(')'));
            bindBatch(statement, 1, batch, 0);
            sqlite3_stmt* raw = statement.handle();
            while (statement.next()) {
                sink.addRow(sqlite3_column_int64(raw, 0), raw, 1);
            }
        }
        for (size_t i = 0; i < sink.count(); ++i) {
            fresh.push_back(sink.row(i));
        }
        appendRows(sink);
    }
    RowsByKey freshByKey;
    for (Row* row : fresh) {
        freshByKey.add(rowKey(*row), row);
    }
    freshByKey.index();
    std::vector<Row*> ordered;
    ordered.reserve(order.size());
    for (const qint64 key : order) {
        if (Row* row = byKey.find(key)) {
            ordered.push_back(row);
        } else if (Row* read = freshByKey.find(key)) {
            ordered.push_back(read);
        }
    }
    // Rows that hold what the file holds stand in the file's order; any
    // other must be compared. The rows lie apart in memory now: each is
    // fetched a few steps ahead.
    const bool asFile = added.empty() && impl.readStampValid && impl.readStamp == database()->fileStamp();
    constexpr size_t kAhead = 8;
    for (size_t i = 1; !asFile && i < ordered.size(); ++i) {
        if (i + 2 * kAhead < ordered.size()) {
            __builtin_prefetch(ordered[i + 2 * kAhead]);
        }
        if (i + kAhead < ordered.size()) {
            __builtin_prefetch(ordered[i + kAhead]->cells);
        }
        if (compareRows(*ordered[i - 1], *ordered[i]) >= 0) {
            return false;
        }
    }
    setRowOrder(ordered);
    return true;
}

std::optional<std::vector<DataSet::Row*>> Table::rowsInFileOrder(const Order& order,
                                                                 const std::vector<Row*>& rows, bool asFile) {
    RowsByKey byKey;
    for (Row* row : rows) {
        byKey.add(rowKey(*row), row);
    }
    byKey.index();
    std::vector<Row*> ordered;
    ordered.reserve(rows.size());
    {
        QVariantList binds;
        const QString where = masterWhere(&binds);
        Statement statement(
            *database(),
            QStringLiteral("SELECT rowid FROM %1").arg(Database::quoteIdentifier(m_impl->table)) + where +
                QStringLiteral(" ORDER BY ") + order.orderBy);
        statement.bindAll(binds);
        sqlite3_stmt* raw = statement.handle();
        while (statement.next()) {
            Row* row = byKey.find(sqlite3_column_int64(raw, 0));
            if (!row || ordered.size() == rows.size()) {
                statement.reset();
                return std::nullopt; // a row the read does not hold
            }
            ordered.push_back(row);
        }
    }
    if (ordered.size() != rows.size()) {
        return std::nullopt;
    }
    // Rows that may hold other cells than the file must stand in that order as compared in memory too.
    constexpr size_t kAhead = 8;
    for (size_t i = 1; !asFile && i < ordered.size(); ++i) {
        if (i + kAhead < ordered.size()) {
            __builtin_prefetch(ordered[i + kAhead]->cells);
        }
        if (compareRowsBy(order.columns, *ordered[i - 1], *ordered[i]) >= 0) {
            return std::nullopt;
        }
    }
    return ordered;
}

bool Table::prepareOrder(const QString& indexName) {
    checkActive();
    ensureRows();
    Impl& impl = *m_impl;
    const Order order = orderOf(indexName, {});
    if (order.orderBy == impl.orderBy) {
        return true;
    }
    for (const OrderColumn& column : order.columns) {
        // A paged row holds only the cells it kept from its first read.
        if (impl.paged &&
            (size_t(column.column) >= impl.keptColumns.size() || !impl.keptColumns[size_t(column.column)])) {
            return false;
        }
    }
    const Database::FileStamp stamp = database()->fileStamp();
    std::vector<Row*> rows;
    rows.reserve(rowCount());
    for (size_t i = 0; i < rowCount(); ++i) {
        rows.push_back(rowAt(i));
    }
    const bool asFile = impl.readStampValid && impl.readStamp == stamp;
    std::optional<std::vector<Row*>> ordered = rowsInFileOrder(order, rows, asFile);
    if (!ordered || !(database()->fileStamp() == stamp)) {
        return false;
    }
    Impl::KeptOrder ready;
    ready.orderBy = order.orderBy;
    ready.rowsVersion = rowsVersion();
    ready.stamp = stamp;
    ready.rows = std::move(*ordered);
    auto& kept = impl.keptOrders;
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&ready](const Impl::KeptOrder& one) { return one.orderBy == ready.orderBy; }),
               kept.end());
    // Behind the orders the user left: those stay kept as they were.
    if (kept.size() >= 2) {
        kept.pop_back();
    }
    kept.push_back(std::move(ready));
    return true;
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

void Table::setPagedAbove(int rows) {
    checkInactive("Seitenweises Lesen setzen");
    m_pagedAbove = rows;
}

bool Table::paged() const {
    ensureRows();
    return active() && m_impl->paged;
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
        throw Error(message(msg::NoTableName, name()));
    }
    if (m_exclusive) {
        SessionRegistry* sessions = database()->sessions();
        if (sessions && sessions->othersOpen()) {
            throw Error(message(msg::NotExclusive, m_tableName, sessions->describeOthers()));
        }
    }
}

void Table::afterClosed() {
    // The comparison statements belong to the connection, which may close next.
    m_impl->collators.clear();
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
        throw Error(message(msg::NoSuchTable, m_tableName));
    }
    Impl& impl = *m_impl;
    impl.table = table;
    impl.columns = db.columns(table);
    impl.collators.clear();
    QStringList quoted;
    for (const ColumnInfo& column : impl.columns) {
        quoted.append(Database::quoteIdentifier(column.name));
    }
    impl.columnList = quoted.join(QStringLiteral(", "));
    impl.rowByIdSql = (selectList() + QStringLiteral(" WHERE rowid = ?1")).toUtf8();
    impl.updateTexts.clear();
    impl.insertTexts.clear();

    const Order order = orderOf(m_indexName, m_indexFieldNames);
    impl.order = order.columns;
    impl.orderBy = order.orderBy;
}

Table::Order Table::orderOf(const QString& indexName, const QString& fieldNames) const {
    const Impl& impl = *m_impl;
    const Database& db = *database();
    const auto columnOf = [&impl](const QString& name) {
        for (int i = 0; i < impl.columns.size(); ++i) {
            if (impl.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return -1;
    };
    Order made;
    std::vector<OrderColumn>& order = made.columns;
    if (!indexName.trimmed().isEmpty()) {
        const std::optional<IndexInfo> index = db.findIndex(impl.table, indexName.trimmed());
        if (!index) {
            throw Error(message(msg::NoSuchIndex, indexName, m_tableName));
        }
        for (const IndexInfo::Column& column : index->columns) {
            const int c = columnOf(column.name);
            if (c >= 0) {
                order.push_back({c, column.collation.toUpper(), column.descending});
            }
        }
    } else if (!fieldNames.trimmed().isEmpty()) {
        for (const QString& name : splitFieldNames(fieldNames)) {
            const int c = columnOf(name);
            if (c < 0) {
                throw Error(message(msg::NoSuchField, this->name(), name));
            }
            order.push_back({c, QStringLiteral("BINARY"), false});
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
                order.push_back({key.second, QStringLiteral("BINARY"), false});
            }
        }
    }
    QStringList orderBy;
    for (const OrderColumn& column : order) {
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
    made.orderBy = orderBy.join(QStringLiteral(", "));
    return made;
}

bool Table::rowidOrder(const std::vector<OrderColumn>& order) const {
    if (order.empty()) {
        return true;
    }
    // The rowid's own column (INTEGER PRIMARY KEY): whole numbers, whatever the collation.
    const ColumnInfo& column = m_impl->columns.at(order.front().column);
    return order.size() == 1 && !order.front().descending && column.primaryKey > 0 &&
           column.type.type == FieldType::AutoInc;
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
        throw Error(message(msg::DetailFieldsDoNotFit, name()));
    }
    DataSet* masterSet = master()->dataSet();
    QStringList terms;
    for (qsizetype i = 0; i < masters.size(); ++i) {
        binds->append(masterSet->active() ? masterSet->fieldByName(masters.at(i)).storedValue() : QVariant());
        terms.append(QStringLiteral("%1 = ?").arg(Database::quoteIdentifier(details.at(i))));
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

std::vector<DataSet::Column> Table::schemaColumns() const {
    std::vector<Column> columns;
    columns.reserve(size_t(m_impl->columns.size()));
    for (const ColumnInfo& info : m_impl->columns) {
        Column column;
        column.name = info.name;
        column.declaredType = info.declaredType;
        column.type = info.type;
        column.primaryKey = info.primaryKey > 0;
        columns.push_back(column);
    }
    return columns;
}

bool Table::readColumns(RowSink& sink) {
    resolveSchema();
    sink.setColumns(schemaColumns());
    return true;
}

void Table::readRows(RowSink& sink) {
    resolveSchema();
    Impl& impl = *m_impl;
    impl.keptOrders.clear(); // their rows go with this read
    impl.readStamp = database()->fileStamp();
    impl.readStampValid = true;
    sink.setColumns(schemaColumns());
    QVariantList binds;
    const QString where = masterWhere(&binds);
    impl.lastMasterValues = binds;
    impl.paged = false;
    if (m_pagedAbove >= 0) {
        const QString table = Database::quoteIdentifier(impl.table);
        const qint64 count =
            m_pagedAbove == 0
                ? 1
                : database()
                      ->selectValue(QStringLiteral("SELECT count(*) FROM ") + table + where, binds)
                      .toLongLong();
        if (count > m_pagedAbove) {
            readPagedRows(sink, where, binds);
            return;
        }
    }
    Statement statement(*database(), selectList() + where + QStringLiteral(" ORDER BY ") + impl.orderBy);
    statement.bindAll(binds);
    sqlite3_stmt* raw = statement.handle();
    while (statement.next()) {
        sink.addRow(sqlite3_column_int64(raw, 0), raw, 1);
    }
}

QStringList Table::pagedSelection(std::vector<int>* present) {
    Impl& impl = *m_impl;
    // The order columns only (and those of the orders kept), each in its cell;
    // the others stay NULL until read.
    present->assign(size_t(impl.columns.size()), -1);
    QStringList names{QStringLiteral("rowid")};
    auto keep = [&](int column) {
        if (column >= 0 && (*present)[size_t(column)] < 0) {
            (*present)[size_t(column)] = int(names.size());
            names.append(Database::quoteIdentifier(impl.columns.at(column).name));
        }
    };
    for (const OrderColumn& column : impl.order) {
        keep(column.column);
    }
    for (const QString& indexName : impl.pagedOrders) {
        if (const std::optional<IndexInfo> index = database()->findIndex(impl.table, indexName)) {
            for (const IndexInfo::Column& column : index->columns) {
                for (int c = 0; c < impl.columns.size(); ++c) {
                    if (impl.columns.at(c).name.compare(column.name, Qt::CaseInsensitive) == 0) {
                        keep(c);
                    }
                }
            }
        }
    }
    for (const QString& name : impl.pagedColumns) {
        for (int c = 0; c < impl.columns.size(); ++c) {
            if (impl.columns.at(c).name.compare(name, Qt::CaseInsensitive) == 0) {
                keep(c);
            }
        }
    }
    impl.keptColumns.assign(present->size(), false);
    for (size_t c = 0; c < present->size(); ++c) {
        impl.keptColumns[c] = (*present)[c] >= 0;
    }
    return names;
}

void Table::readPagedRows(RowSink& sink, const QString& where, const QVariantList& binds) {
    Impl& impl = *m_impl;
    impl.paged = true;
    std::vector<int> present;
    const QStringList names = pagedSelection(&present);
    Statement statement(
        *database(), QStringLiteral("SELECT %1 FROM %2")
                             .arg(names.join(QStringLiteral(", ")), Database::quoteIdentifier(impl.table)) +
                         where + QStringLiteral(" ORDER BY ") + impl.orderBy);
    statement.bindAll(binds);
    sqlite3_stmt* raw = statement.handle();
    while (statement.next()) {
        sink.addPartialRow(sqlite3_column_int64(raw, 0), raw, present);
    }
}

// ---------------------------------------------------------------- reading in pieces

namespace {
// Rows of one statement of a read in pieces: a few milliseconds of work.
constexpr int kSliceRows = 1024;
// Reads in pieces that another computer's writes spoilt before the read is made at once.
constexpr int kPartialTries = 3;
} // namespace

bool Table::readRowsInPart(RowSink& sink, const QDeadlineTimer& until) {
    Impl& impl = *m_impl;
    Impl::PartialRead& part = impl.partial;
    if (!part.begun) {
        QVariantList binds;
        if (!masterWhere(&binds).isEmpty() || part.tries >= kPartialTries) {
            // A detail's rows, or a file written to under every try: at once.
            impl.partial = {};
            sink.clearRows();
            readRows(sink);
            return true;
        }
        beginPartialRead(sink);
    }
    while (!part.allRead) {
        readSlice(sink);
        if (!part.allRead && until.hasExpired()) {
            return false;
        }
    }
    bool sound = true;
    if (!rowidOrder(impl.order)) {
        std::vector<Row*> rows;
        rows.reserve(sink.count());
        for (size_t i = 0; i < sink.count(); ++i) {
            rows.push_back(sink.row(i));
        }
        std::optional<std::vector<Row*>> ordered = rowsInFileOrder({impl.order, impl.orderBy}, rows, true);
        sound = ordered.has_value();
        if (sound) {
            sink.setOrder(std::move(*ordered));
        }
    }
    // Each piece was a statement of its own: they are one read when nothing was written meanwhile.
    sound = sound && database()->fileStamp() == part.stamp;
    if (!sound && until.isForever()) {
        // Needed now: one read at once, not the pieces again.
        impl.partial = {};
        sink.clearRows();
        readRows(sink);
        return true;
    }
    if (!sound) {
        const int tries = part.tries + 1;
        impl.partial = {};
        impl.partial.tries = tries;
        sink.clearRows();
        return false;
    }
    impl.readStamp = part.stamp;
    impl.readStampValid = true;
    impl.paged = part.paged;
    impl.lastMasterValues.clear();
    impl.partial = {};
    return true;
}

void Table::partialReadDropped() {
    m_impl->partial = {};
}

void Table::beginPartialRead(RowSink& sink) {
    resolveSchema();
    Impl& impl = *m_impl;
    Impl::PartialRead& part = impl.partial;
    impl.keptOrders.clear();
    sink.clearRows();
    sink.setColumns(schemaColumns());
    part.stamp = database()->fileStamp();
    const QString table = Database::quoteIdentifier(impl.table);
    part.paged = m_pagedAbove == 0 ||
                 (m_pagedAbove > 0 &&
                  database()->selectValue(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong() >
                      m_pagedAbove);
    // Slices of row ids: each statement finds its first row through the table's own tree.
    const QString columns = part.paged ? pagedSelection(&part.present).join(QStringLiteral(", "))
                                       : QStringLiteral("rowid, ") + impl.columnList;
    part.sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid > ?1 ORDER BY rowid LIMIT %3")
                   .arg(columns, table)
                   .arg(kSliceRows)
                   .toUtf8();
    part.lastKey = std::numeric_limits<qint64>::min();
    part.allRead = false;
    part.begun = true;
}

void Table::readSlice(RowSink& sink) {
    Impl::PartialRead& part = m_impl->partial;
    Statement statement(*database(), part.sql);
    statement.bind(1, part.lastKey);
    sqlite3_stmt* raw = statement.handle();
    int rows = 0;
    while (statement.next()) {
        const qint64 key = sqlite3_column_int64(raw, 0);
        if (part.paged) {
            sink.addPartialRow(key, raw, part.present);
        } else {
            sink.addRow(key, raw, 1);
        }
        part.lastKey = key;
        ++rows;
    }
    part.allRead = rows < kSliceRows;
}

std::optional<std::vector<qint64>> Table::keysHolding(int column, const QVariant& value) const {
    const Impl& impl = *m_impl;
    if (column < 0 || column >= impl.columns.size()) {
        return std::nullopt;
    }
    const QString& name = impl.columns.at(column).name;
    // An index that begins with the column; its collation must be one under
    // which equal texts are equal (every collation of the file is).
    QString collation;
    bool indexed = false;
    for (const IndexInfo& index : database()->indexes(impl.table)) {
        if (!index.columns.isEmpty() && index.columns.first().name.compare(name, Qt::CaseInsensitive) == 0) {
            collation = index.columns.first().collation;
            indexed = true;
            break;
        }
    }
    if (!indexed) {
        return std::nullopt;
    }
    QVariantList binds;
    QString where = masterWhere(&binds);
    where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    const QString quoted = Database::quoteIdentifier(name);
    const int at = int(binds.size()) + 1;
    // The index's collation lets it serve; the plain comparison keeps the match exact.
    where += collation.isEmpty() || collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("%1 = ?%2").arg(quoted).arg(at)
                 : QStringLiteral("%1 = ?%2 COLLATE %3 AND %1 = ?%2").arg(quoted).arg(at).arg(collation);
    binds.append(value);
    Statement statement(*database(),
                        QStringLiteral("SELECT rowid FROM %1").arg(Database::quoteIdentifier(impl.table)) +
                            where);
    statement.bindAll(binds);
    std::vector<qint64> keys;
    while (statement.next()) {
        keys.push_back(sqlite3_column_int64(statement.handle(), 0));
    }
    return keys;
}

namespace {
constexpr size_t kPage = 128;
}

void Table::loadPage(Row& row) {
    const size_t index = rowIndex(row);
    const size_t count = rowCount();
    std::vector<Row*> page;
    if (index < count && rowAt(index) == &row) {
        const size_t from = index / kPage * kPage;
        for (size_t i = from; i < std::min(count, from + kPage); ++i) {
            Row* other = rowAt(i);
            if (!rowLoaded(*other)) {
                page.push_back(other);
            }
        }
    } else {
        page.push_back(&row); // a row outside the order (cannot be): read it alone
    }
    readPage(page);
}

void Table::loadRows(const std::vector<Row*>& rows) {
    for (size_t from = 0; from < rows.size(); from += kPage) {
        const std::vector<Row*> page(rows.begin() + std::ptrdiff_t(from),
                                     rows.begin() + std::ptrdiff_t(std::min(rows.size(), from + kPage)));
        readPage(page);
    }
}

std::vector<bool> Table::keptColumns() const {
    std::vector<bool> kept(size_t(m_impl->columns.size()), false);
    for (const OrderColumn& column : m_impl->order) {
        kept[size_t(column.column)] = true;
    }
    for (size_t c = 0; c < kept.size() && c < m_impl->keptColumns.size(); ++c) {
        kept[c] = kept[c] || m_impl->keptColumns[c];
    }
    return kept;
}

void Table::fillRow(Row& target, sqlite3_stmt* statement, CellEncoder& encoder,
                    const std::vector<bool>& isOrder) {
    encoder.begin();
    for (int c = 0; c < int(isOrder.size()); ++c) {
        // The order columns (and the kept ones) as they were read: the row keeps its place in each order.
        if (isOrder[size_t(c)]) {
            encoder.addCell(storedCell(target, c));
        } else {
            encoder.addColumn(statement, c + 1);
        }
    }
    completeRow(target, &encoder);
}

void Table::loadUnreadRows() {
    if (!m_impl->paged) {
        return;
    }
    std::vector<Row*> unread;
    for (size_t i = 0; i < rowCount(); ++i) {
        if (!rowLoaded(*rowAt(i))) {
            unread.push_back(rowAt(i));
        }
    }
    if (unread.size() <= kPage) {
        loadRows(unread);
        return;
    }
    // One statement over the file, in its own order, instead of a statement a page.
    QVariantList binds;
    Statement statement(*database(), selectList() + masterWhere(&binds));
    statement.bindAll(binds);
    const std::vector<bool> isOrder = keptColumns();
    CellEncoder encoder;
    sqlite3_stmt* raw = statement.handle();
    while (statement.next()) {
        Row* target = rowWithKey(sqlite3_column_int64(raw, 0));
        if (target && !rowLoaded(*target)) {
            fillRow(*target, raw, encoder, isOrder);
        }
    }
    // Rows deleted on another computer meanwhile read as empty, as in a page.
    for (Row* row : unread) {
        if (!rowLoaded(*row)) {
            completeRow(*row, nullptr);
        }
    }
}

void Table::readPage(const std::vector<Row*>& page) {
    if (page.empty()) {
        return;
    }
    QHash<qint64, Row*> byKey;
    for (Row* r : page) {
        byKey.insert(rowKey(*r), r);
    }
    // One statement of a fixed size, kept by the connection; missing places repeat a key.
    static const QString placeholders = [] {
        QStringList marks;
        for (size_t i = 1; i <= kPage; ++i) {
            marks.append(QStringLiteral("?%1").arg(i));
        }
        return marks.join(QStringLiteral(", "));
    }();
    Statement statement(*database(),
                        selectList() + QStringLiteral(" WHERE rowid IN (") + placeholders + QLatin1Char(')'));
    for (size_t i = 0; i < kPage; ++i) {
        statement.bind(int(i) + 1, rowKey(*page[std::min(i, page.size() - 1)]));
    }
    const std::vector<bool> isOrder = keptColumns();
    CellEncoder encoder;
    sqlite3_stmt* raw = statement.handle();
    while (statement.next()) {
        Row* target = byKey.take(sqlite3_column_int64(raw, 0));
        if (!target) {
            continue;
        }
        fillRow(*target, raw, encoder, isOrder);
    }
    // Rows deleted on another computer meanwhile read as empty; an edit says they are gone.
    for (Row* gone : byKey) {
        completeRow(*gone, nullptr);
    }
}

QString Table::prefixRanges(const std::vector<FilterExpression::RequiredPrefix>& prefixes, int firstParameter,
                            std::vector<QByteArray>* bounds) const {
    const Impl& impl = *m_impl;
    const QVector<IndexInfo> indexes = database()->indexes(impl.table);
    for (const FilterExpression::RequiredPrefix& required : prefixes) {
        const QString& name = impl.columns.at(required.column).name;
        // An index that begins with the column, ordered by bytes with or without ASCII case.
        bool noCase = false;
        bool usable = false;
        for (const IndexInfo& index : indexes) {
            if (index.columns.isEmpty() ||
                index.columns.first().name.compare(name, Qt::CaseInsensitive) != 0) {
                continue;
            }
            const QString& collation = index.columns.first().collation;
            if (collation.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0) {
                usable = noCase = true;
                break;
            }
            if (!required.folded && (collation.isEmpty() ||
                                     collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)) {
                usable = true;
            }
        }
        if (!usable) {
            continue;
        }
        // Under NOCASE the bounds are compared in ASCII lower case.
        const QByteArray prefix = noCase ? required.prefix.toLower() : required.prefix;
        const QString column =
            Database::quoteIdentifier(name) + (noCase ? QStringLiteral(" COLLATE NOCASE") : QString());
        // Values that are no text (numbers lie below every text, blobs above),
        // and texts that begin with the prefix.
        QStringList terms{column + QStringLiteral(" < ''"), column + QStringLiteral(" >= x''")};
        const auto range = [&](const QByteArray& from, const QByteArray& to) {
            const int n = firstParameter + int(bounds->size());
            terms.append(QStringLiteral("(%1 >= ?%2 AND %1 < ?%3)").arg(column).arg(n).arg(n + 1));
            bounds->push_back(from);
            bounds->push_back(to);
        };
        QByteArray next = prefix;
        next.back() = char(next.back() + 1);
        range(prefix, next);
        if (required.folded) {
            // A character that is not ASCII may fold to ASCII letters ("ß" to
            // "ss"): texts that reach one (lead bytes C2 to F4) before the
            // prefix ends, matching it so far.
            for (qsizetype k = 0; k < prefix.size(); ++k) {
                range(prefix.left(k) + char(0xC2), prefix.left(k) + char(0xF5));
            }
        }
        return QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return {};
}

std::optional<std::vector<qint64>> Table::keysKeptByFile(const FilterExpression* expression,
                                                         const StoredFilter* stored,
                                                         const std::vector<int>& storedColumns,
                                                         bool caseInsensitive, bool partialCompare) {
    Impl& impl = *m_impl;
    if (!impl.paged) {
        return std::nullopt;
    }
    auto columnList = [&impl](const std::vector<int>& columns, QString* list) {
        for (const int column : columns) {
            if (column < 0 || column >= impl.columns.size()) {
                return false; // a calculated or looked-up field: the rows decide
            }
            *list += QStringLiteral(", ") + Database::quoteIdentifier(impl.columns.at(column).name);
        }
        return true;
    };
    // The filter's own evaluator, on the values as a read of the row would store them.
    class Keeps : public SqlRowFilter {
    public:
        Keeps(const FilterExpression& filter, bool ci, bool partial, size_t fields)
            : m_filter(filter), m_ci(ci), m_partial(partial), m_cells(fields) {}
        bool keeps(int count, sqlite3_value** values) override {
            return m_filter.matchesSlotCells(m_cells.read(count, values), m_ci, m_partial);
        }

    private:
        const FilterExpression& m_filter;
        bool m_ci;
        bool m_partial;
        SqlValueCells m_cells;
    };
    class KeepsStored : public SqlRowFilter {
    public:
        KeepsStored(const StoredFilter& filter, size_t fields) : m_filter(filter), m_cells(fields) {}
        bool keeps(int count, sqlite3_value** values) override {
            return m_filter.accepts(StoredCells(m_cells.read(count, values), count));
        }

    private:
        const StoredFilter& m_filter;
        SqlValueCells m_cells;
    };
    QVariantList binds;
    QString where = masterWhere(&binds);
    std::vector<std::pair<int, SqlRowFilter*>> filters; // parameter, filter
    std::unique_ptr<Keeps> keeps;
    std::unique_ptr<KeepsStored> keepsStored;
    std::vector<QByteArray> bounds;
    int next = int(binds.size()) + 1;
    auto term = [&](const std::vector<int>& columns, SqlRowFilter* filter) {
        QString arguments;
        if (!columnList(columns, &arguments)) {
            return false;
        }
        where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        where += QStringLiteral("kolvu_row_filter(?%1%2)").arg(next).arg(arguments);
        filters.emplace_back(next++, filter);
        return true;
    };
    if (expression) {
        keeps = std::make_unique<Keeps>(*expression, caseInsensitive, partialCompare,
                                        expression->slotColumns().size());
        if (!term(expression->slotColumns(), keeps.get())) {
            return std::nullopt;
        }
    }
    if (stored && *stored) {
        keepsStored = std::make_unique<KeepsStored>(*stored, storedColumns.size());
        if (!term(storedColumns, keepsStored.get())) {
            return std::nullopt;
        }
    }
    if (filters.empty()) {
        return std::nullopt;
    }
    const int firstBound = next;
    if (expression) {
        where +=
            prefixRanges(expression->requiredPrefixes(caseInsensitive, partialCompare), firstBound, &bounds);
    }
    Statement statement(*database(),
                        QStringLiteral("SELECT rowid FROM %1").arg(Database::quoteIdentifier(impl.table)) +
                            where);
    statement.bindAll(binds);
    for (const auto& [parameter, filter] : filters) {
        sqlite3_bind_pointer(statement.handle(), parameter, filter, kSqlRowFilterType, nullptr);
    }
    for (size_t i = 0; i < bounds.size(); ++i) {
        // Raw bytes: a bound may end in a lead byte alone.
        sqlite3_bind_text(statement.handle(), firstBound + int(i), bounds[i].constData(),
                          int(bounds[i].size()), SQLITE_TRANSIENT);
    }
    std::vector<qint64> keys;
    while (statement.next()) {
        keys.push_back(sqlite3_column_int64(statement.handle(), 0));
    }
    return keys;
}

// The statement of one row by its key, stepped onto the row; false when it is gone.
bool Table::readRowByKey(qint64 key, std::vector<QVariant>* values) {
    Statement statement(*database(), m_impl->rowByIdSql);
    statement.bind(1, key);
    if (!statement.next()) {
        return false;
    }
    values->clear();
    const int count = int(m_impl->columns.size());
    values->reserve(size_t(count));
    for (int i = 1; i <= count; ++i) {
        values->push_back(statement.value(i));
    }
    statement.reset();
    return true;
}

bool Table::rereadRow(Row& row) {
    Statement statement(*database(), m_impl->rowByIdSql);
    statement.bind(1, rowKey(row));
    m_impl->rereadKey = 0;
    if (!statement.next()) {
        return false;
    }
    if (!rowEquals(row, statement.handle(), 1)) {
        setRowCells(row, statement.handle(), 1);
    }
    statement.reset();
    if (const Database::WriteMark mark = database()->writeMark(); mark.epoch != 0) {
        m_impl->rereadKey = rowKey(row);
        m_impl->rereadAt = mark;
    }
    return true;
}

// Inside the post's transaction, which holds the write lock: does the file
// still hold the row as it was read? Compared as read, so a value that does
// not survive a round trip (odd bytes in a text) cannot block the row for good.
bool Table::rowAsRead(Row& row, bool* exists) {
    Statement statement(*database(), m_impl->rowByIdSql);
    statement.bind(1, rowKey(row));
    *exists = statement.next();
    const bool same = *exists && rowEquals(row, statement.handle(), 1);
    statement.reset();
    return same;
}

void Table::writeUpdate(Row& row, const std::vector<QVariant>& values, const std::vector<bool>& changed) {
    Impl& impl = *m_impl;
    QByteArray columns(qsizetype(changed.size()), '0');
    QVariantList binds;
    for (size_t i = 0; i < changed.size(); ++i) {
        if (changed[i]) {
            binds.append(values[i]);
            columns[qsizetype(i)] = '1';
        }
    }
    if (binds.isEmpty()) {
        return;
    }
    const Database::WriteMark mark = database()->writeMark();
    const bool readUnderLock = mark.epoch != 0 && impl.rereadKey == rowKey(row) && impl.rereadAt == mark;
    bool exists = false;
    if (!readUnderLock && !rowAsRead(row, &exists)) {
        throw Error(changedElsewhereMessage());
    }
    binds.append(rowKey(row));
    QByteArray& sql = impl.updateTexts[columns];
    if (sql.isEmpty()) {
        QStringList sets;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i) == '1') {
                sets.append(QStringLiteral("%1 = ?%2")
                                .arg(Database::quoteIdentifier(impl.columns.at(int(i)).name))
                                .arg(sets.size() + 1));
            }
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                  .arg(Database::quoteIdentifier(impl.table), sets.join(QStringLiteral(", ")))
                  .arg(binds.size())
                  .toUtf8();
    }
    impl.written(*database(), [&] {
        Statement statement(*database(), sql);
        statement.bindAll(binds);
        statement.exec();
    });
}

qint64 Table::writeInsert(const std::vector<QVariant>& values, const std::vector<bool>& assigned) {
    Impl& impl = *m_impl;
    QByteArray columns(qsizetype(values.size()), '0');
    QVariantList binds;
    for (size_t i = 0; i < values.size(); ++i) {
        if (assigned[i] || !values[i].isNull()) {
            binds.append(values[i]);
            columns[qsizetype(i)] = '1';
        }
    }
    QByteArray& sql = impl.insertTexts[columns];
    if (sql.isEmpty()) {
        QStringList names;
        QStringList placeholders;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i) == '1') {
                names.append(Database::quoteIdentifier(impl.columns.at(int(i)).name));
                placeholders.append(QStringLiteral("?%1").arg(names.size()));
            }
        }
        const QString table = Database::quoteIdentifier(impl.table);
        sql = (names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, names.join(QStringLiteral(", ")),
                                          placeholders.join(QStringLiteral(", "))))
                  .toUtf8();
    }
    impl.written(*database(), [&] {
        Statement statement(*database(), sql);
        statement.bindAll(binds);
        statement.exec();
    });
    return database()->lastInsertId();
}

void Table::writeDelete(Row& row) {
    bool exists = false;
    if (rowAsRead(row, &exists)) {
        m_impl->written(*database(), [&] {
            database()->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1")
                                 .arg(Database::quoteIdentifier(m_impl->table)),
                             QVariantList{rowKey(row)});
        });
    } else if (exists) {
        throw Error(changedElsewhereMessage());
    }
    // A row deleted elsewhere already is what the user wanted.
}

bool Table::keyOrdered() const {
    // Ordered by the row id itself (an index on the INTEGER PRIMARY KEY) is key order too.
    const std::vector<OrderColumn>& order = m_impl->order;
    return order.empty() || (order.size() == 1 && !order.front().descending &&
                             m_impl->columns.at(order.front().column).type.type == FieldType::AutoInc);
}

int Table::compareRows(const Row& a, const Row& b) const {
    return compareRowsBy(m_impl->order, a, b);
}

int Table::compareRowsBy(const std::vector<OrderColumn>& order, const Row& a, const Row& b) const {
    for (const OrderColumn& column : order) {
        const CellView u = storedCell(a, column.column);
        const CellView v = storedCell(b, column.column);
        int result = 0;
        const int cu = storageClass(u);
        const int cv = storageClass(v);
        if (cu != cv) {
            result = cu < cv ? -1 : 1;
        } else if (cu == 1) {
            if (u.tag == CellView::Integer && v.tag == CellView::Integer) {
                const qint64 iu = u.integer();
                const qint64 iv = v.integer();
                result = iu < iv ? -1 : (iu > iv ? 1 : 0);
            } else {
                const double du = u.tag == CellView::Integer ? double(u.integer()) : u.real();
                const double dv = v.tag == CellView::Integer ? double(v.integer()) : v.real();
                result = du < dv ? -1 : (du > dv ? 1 : 0);
            }
        } else if (cu == 2) {
            result = compareText(column.collation, u, v);
        } else if (cu == 3) {
            result = bytesCompare(u, v);
        }
        if (result != 0) {
            return column.descending ? -result : result;
        }
    }
    return DataSet::compareRows(a, b);
}

int Table::compareText(const QString& collation, const CellView& u, const CellView& v) const {
    if (collation.isEmpty() || collation == QLatin1String("BINARY")) {
        // UTF-8 byte order is code point order, as SQLite compares.
        return bytesCompare(u, v);
    }
    if (collation == QLatin1String("NOCASE")) {
        return asciiFoldedCompare(u, v);
    }
    if (collation == QLatin1String(kClassNameCollation)) {
        return classNameCompareUtf8(u.data, int(u.size), v.data, int(v.size));
    }
    if (collation == QLatin1String("GERMAN") || collation == QLatin1String("GERMAN_NOCASE")) {
        const int result =
            germanCompareUtf8(u.data, int(u.size), v.data, int(v.size), collation == QLatin1String("GERMAN"));
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    auto& statement = m_impl->collators[collation];
    if (!statement) {
        statement = std::make_unique<Statement>(
            *database(), QStringLiteral("SELECT (?1 < ?2 COLLATE %1), (?1 = ?2 COLLATE %1)").arg(collation));
    }
    statement->bind(1, QString::fromUtf8(u.data, qsizetype(u.size)));
    statement->bind(2, QString::fromUtf8(v.data, qsizetype(v.size)));
    statement->next();
    const int result = statement->value(0).toLongLong() ? -1 : (statement->value(1).toLongLong() ? 0 : 1);
    statement->reset();
    return result;
}

// ---------------------------------------------------------------- bulk work

struct Table::Current {
    QSet<qint64> found;
    QList<qint64> changed; // the file holds other values than the table read
    QHash<qint64, std::vector<QVariant>> values;
};

Table::Current Table::readCurrent(const QList<qint64>& keys, bool withValues) {
    Current current;
    const QString sql =
        selectList() + QStringLiteral(" WHERE rowid IN (") + idPlaceholders(1) + QLatin1Char(')');
    const int count = int(m_impl->columns.size());
    for (qsizetype from = 0; from < keys.size(); from += kBatch) {
        Statement statement(*database(), sql);
        bindBatch(statement, 1, keys, from);
        sqlite3_stmt* raw = statement.handle();
        while (statement.next()) {
            const qint64 key = sqlite3_column_int64(raw, 0);
            current.found.insert(key);
            const Row* read = rowWithKey(key);
            if (read && !rowEquals(*read, raw, 1)) {
                current.changed.append(key);
            }
            if (withValues) {
                std::vector<QVariant> values;
                values.reserve(size_t(count));
                for (int i = 1; i <= count; ++i) {
                    values.push_back(statement.value(i));
                }
                current.values.insert(key, std::move(values));
            }
        }
    }
    return current;
}

void Table::rereadWritten(const QList<qint64>& keys) {
    const QString sql =
        selectList() + QStringLiteral(" WHERE rowid IN (") + idPlaceholders(1) + QLatin1Char(')');
    for (qsizetype from = 0; from < keys.size(); from += kBatch) {
        Statement statement(*database(), sql);
        bindBatch(statement, 1, keys, from);
        sqlite3_stmt* raw = statement.handle();
        while (statement.next()) {
            if (Row* row = rowWithKey(sqlite3_column_int64(raw, 0)); row && !rowEquals(*row, raw, 1)) {
                setRowCells(*row, raw, 1);
            }
        }
    }
}

namespace {

QString changedElsewhereInBulk(qsizetype rows) {
    return message(msg::ChangedElsewhereInBulk, QString::number(rows));
}

// "a" = ?1, "b" = ?2: the columns' new values from the first parameter on.
QString setList(const QStringList& names, const std::vector<std::pair<int, QVariant>>& columns) {
    QStringList sets;
    for (size_t i = 0; i < columns.size(); ++i) {
        sets.append(
            QStringLiteral("%1 = ?%2").arg(Database::quoteIdentifier(names.at(columns[i].first))).arg(i + 1));
    }
    return sets.join(QStringLiteral(", "));
}

} // namespace

namespace {

// The columns and values a row is to get, as bytes: rows with the same go in one statement.
QByteArray valuesSignature(const std::vector<std::pair<int, QVariant>>& columns) {
    QByteArray signature;
    auto add = [&signature](const auto& value) {
        signature.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
    };
    for (const auto& [column, value] : columns) {
        add(column);
        if (value.isNull()) {
            signature.append('N');
        } else if (value.typeId() == QMetaType::LongLong) {
            signature.append('I');
            add(value.toLongLong());
        } else if (value.typeId() == QMetaType::Double) {
            signature.append('R');
            add(value.toDouble());
        } else {
            const QByteArray bytes =
                value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            signature.append(value.typeId() == QMetaType::QByteArray ? 'B' : 'T');
            add(qint64(bytes.size()));
            signature.append(bytes);
        }
    }
    return signature;
}

} // namespace

BulkResult Table::changeRows(const QList<qint64>& keys, const QVariantMap& values, const RowRule& rule) {
    checkActive();
    checkBrowseMode();
    if (!canModify()) {
        throw Error(message(msg::DataSetReadOnly, name()));
    }
    const Impl& impl = *m_impl;
    const QStringList names = impl.columnNames();
    // The new values in their stored form.
    std::vector<std::pair<int, QVariant>> assigned;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const Field& field = fieldByName(it.key());
        const int column = int(names.indexOf(field.name()));
        if (field.kind() != FieldKind::Data || column < 0) {
            throw Error(message(msg::FieldWithoutColumn, name(), field.name()));
        }
        if (field.readOnly() || field.type() == FieldType::AutoInc) {
            throw Error(message(msg::FieldReadOnly, field.displayLabel()));
        }
        QVariant stored;
        QString error;
        if (!storedValue(field.type(), field.size(), it.value(), &stored, &error)) {
            throw Error(message(msg::ValueOfField, error, field.displayLabel()));
        }
        assigned.emplace_back(column, stored);
    }
    BulkResult result;
    if (keys.isEmpty()) {
        return result;
    }
    const QString table = Database::quoteIdentifier(impl.table);
    // Rows that get the same values, written together.
    struct Group {
        std::vector<std::pair<int, QVariant>> assigned;
        QList<qint64> keys;
        CellEncoder stored; // the values as the file stores them, once written together
        bool together = false;
    };
    std::vector<Group> groups;
    QList<qint64> reread;             // rows written one by one: read again after the commit
    QHash<qint64, QString> refused;   // refused rows, their messages
    QHash<qint64, QStringList> notes; // what the rule noted on a row
    QSet<qint64> changedElsewhere;    // rows another computer changed since they were read
    const Database::FileStamp stampBefore = database()->fileStamp();
    {
        UnitOfWork work(*database());
        if (!rule) {
            if (assigned.empty()) {
                const Current current = readCurrent(keys, false);
                const qsizetype gone = std::count_if(keys.begin(), keys.end(), [&current](qint64 key) {
                    return !current.found.contains(key);
                });
                if (!current.changed.isEmpty() || gone > 0) {
                    throw Error(changedElsewhereInBulk(current.changed.size() + gone));
                }
                result.written = int(keys.size());
            } else {
                Group& group = groups.emplace_back();
                group.assigned = assigned;
                group.keys = writeChecked(keys, assigned, group.stored);
                group.together = true;
                result.written = int(group.keys.size());
            }
        } else {
            // Each row as the file holds it now, as an edit re-reads its row: one
            // deleted meanwhile is refused, one changed gets the values over the file's.
            // A row that holds what the table read gives its values from memory;
            // while nothing but this table has written since its read, they all do.
            Current current;
            if (m_impl->readStampValid && m_impl->readStamp == database()->fileStamp()) {
                QList<qint64> unread;
                for (const qint64 key : keys) {
                    if (rowWithKey(key)) {
                        current.found.insert(key);
                    } else {
                        unread.append(key);
                    }
                }
                if (!unread.isEmpty()) {
                    current.found.unite(readCurrent(unread, false).found);
                }
            } else {
                current = readCurrent(keys, false);
            }
            changedElsewhere = QSet<qint64>(current.changed.begin(), current.changed.end());
            QList<qint64> fromFile = current.changed;
            for (const qint64 key : keys) {
                if (current.found.contains(key) && !rowWithKey(key)) {
                    fromFile.append(key);
                }
            }
            const Current readAgain = fromFile.isEmpty() ? Current() : readCurrent(fromFile, true);
            struct Old final : RowChange::OldValues {
                const Table* table = nullptr;
                const Current* file = nullptr;
                QVariant value(qint64 key, int column) const override {
                    if (const auto it = file->values.constFind(key); it != file->values.cend()) {
                        return size_t(column) < it->size() ? it->at(size_t(column)) : QVariant();
                    }
                    const Row* row = table->rowWithKey(key);
                    return row ? table->rowValue(*row, column) : QVariant();
                }
            } old;
            old.table = this;
            old.file = &readAgain;
            // Every row's rule first: the rows it lets through and the values they get.
            std::map<QByteArray, size_t> groupOf;
            QSet<qint64> seen;
            const RowChange::ColumnIndex index = RowChange::indexOfColumns(names);
            for (const qint64 key : keys) {
                if (seen.contains(key)) {
                    continue;
                }
                seen.insert(key);
                if (!current.found.contains(key)) {
                    refused.insert(key, changedElsewhereMessage());
                    continue;
                }
                RowChange change(key, names, &old, index);
                for (const auto& [column, value] : assigned) {
                    change.setValue(names.at(column), value);
                }
                try {
                    rule(change);
                } catch (const Abort&) {
                    refused.insert(key, QString());
                    continue;
                } catch (const Error& error) {
                    if (UnitOfWork::isFileError(error)) {
                        throw;
                    }
                    refused.insert(key, error.message());
                    continue;
                }
                if (!change.notes().isEmpty()) {
                    notes.insert(key, change.notes());
                }
                std::vector<std::pair<int, QVariant>> columns = change.assignments();
                if (columns.empty()) {
                    ++result.written; // nothing to write for it
                    continue;
                }
                const auto [at, added] = groupOf.emplace(valuesSignature(columns), groups.size());
                if (added) {
                    groups.emplace_back().assigned = std::move(columns);
                }
                groups[at->second].keys.append(key);
            }
            for (Group& group : groups) {
                {
                    UnitOfWork attempt(*database());
                    group.together =
                        attempt.step([&] { writeChecked(group.keys, group.assigned, group.stored, true); });
                    if (group.together) {
                        attempt.commit();
                    }
                }
                if (group.together) {
                    result.written += int(group.keys.size());
                    continue;
                }
                // The file refused the statement: each row alone, so that only the one refused stays as it
                // was.
                const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                           .arg(table, setList(names, group.assigned))
                                           .arg(group.assigned.size() + 1);
                for (const qint64 key : group.keys) {
                    const qsizetype messagesBefore = work.messages().size();
                    if (work.step([&] {
                            Statement statement(*database(), update);
                            for (size_t i = 0; i < group.assigned.size(); ++i) {
                                statement.bind(int(i) + 1, group.assigned[i].second);
                            }
                            statement.bind(int(group.assigned.size()) + 1, key);
                            statement.exec();
                        })) {
                        ++result.written;
                        reread.append(key);
                    } else {
                        refused.insert(key, work.messages().size() > messagesBefore
                                                ? work.messages().constLast()
                                                : QString());
                    }
                }
            }
        }
        work.commit();
    }
    // The rows written are this table's: its memory holds them as the file does.
    if (m_impl->readStampValid && stampBefore == m_impl->readStamp) {
        m_impl->readStamp = database()->fileStamp();
    } else {
        m_impl->readStampValid = false;
    }
    // Refusals and notices in the order of the rows.
    QSet<qint64> told;
    for (const qint64 key : keys) {
        if (told.contains(key)) {
            continue;
        }
        told.insert(key);
        if (const auto it = refused.constFind(key); it != refused.cend()) {
            ++result.refused;
            result.refusals.append({key, *it});
            if (!it->isEmpty()) {
                result.messages.append(*it);
            }
        } else if (const auto noted = notes.constFind(key); noted != notes.cend()) {
            for (const QString& text : *noted) {
                result.notices.append({key, text});
            }
        }
    }
    afterBulkWrite([&] {
        rereadWritten(reread);
        const int count = int(names.size());
        CellEncoder encoder;
        for (const Group& group : groups) {
            if (!group.together) {
                continue;
            }
            if (group.stored.cellCount() != int(group.assigned.size()) || !changedElsewhere.isEmpty()) {
                rereadWritten(group.keys);
                continue;
            }
            // A changed row's other cells are those read: the as-read check saw them in the file.
            std::vector<std::pair<int, int>> cells; // column, cell of group.stored; in column order
            for (size_t i = 0; i < group.assigned.size(); ++i) {
                cells.emplace_back(group.assigned[i].first, int(i));
            }
            std::sort(cells.begin(), cells.end());
            for (const qint64 key : group.keys) {
                Row* row = rowWithKey(key);
                if (!row) {
                    continue;
                }
                if (!rowLoaded(*row)) {
                    loadPage(*row); // read after the commit: the new cells
                    continue;
                }
                const bool wide = row->has(Row::Wide);
                bool same = true;
                encoder.begin();
                int next = 0;
                for (const auto& [column, cell] : cells) {
                    const CellView now = group.stored.cell(cell);
                    const CellView before = storedCell(*row, column);
                    same = same && now.tag == before.tag && now.bytes() == before.bytes();
                    encoder.addCells(row->cells, wide, count, next, column);
                    encoder.addCell(now);
                    next = column + 1;
                }
                if (!same) {
                    encoder.addCells(row->cells, wide, count, next, count);
                    setRowCells(*row, encoder);
                }
            }
        }
    });
    return result;
}

QList<qint64> Table::writeChecked(const QList<qint64>& keys,
                                  const std::vector<std::pair<int, QVariant>>& assigned, CellEncoder& stored,
                                  bool compared) {
    const Impl& impl = *m_impl;
    const QStringList names = impl.columnNames();
    QList<qint64> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The rows are compared inside the UPDATE, with the cells of the read.
    for (const qint64 key : distinct) {
        if (Row* row = rowWithKey(key); row && !rowLoaded(*row) && !compared) {
            loadPage(*row);
        }
    }
    struct Check final : RowCheck {
        Table* table = nullptr;
        bool holdsAsRead(qint64 key, int count, sqlite3_value** values) override {
            const Row* row = table->rowWithKey(key);
            // A row the table has not read need only be there.
            return !row || (count == int(table->columns().size()) && table->rowEquals(*row, values));
        }
    } check;
    check.table = this;
    const QString table = Database::quoteIdentifier(impl.table);
    const int firstKey = int(assigned.size()) + 1;
    const int checkAt = firstKey + kBatch;
    // No RETURNING: it costs SQLite a third more on a large table, and every row gets the same values.
    // Rows compared with the file in this unit of work already (which holds the
    // file's write lock) need not be compared again.
    Statement update(
        *database(),
        compared ? QStringLiteral("UPDATE %1 SET %2 WHERE rowid IN (%3)")
                       .arg(table, setList(names, assigned), idPlaceholders(firstKey))
                 : QStringLiteral("UPDATE %1 SET %2 WHERE rowid IN (%3) AND kolvu_as_read(?%4, rowid, %5)")
                       .arg(table, setList(names, assigned), idPlaceholders(firstKey))
                       .arg(checkAt)
                       .arg(impl.columnList));
    qsizetype changed = 0;
    for (qsizetype from = 0; from < distinct.size(); from += kBatch) {
        for (size_t i = 0; i < assigned.size(); ++i) {
            update.bind(int(i) + 1, assigned[i].second);
        }
        bindBatch(update, firstKey, distinct, from);
        if (!compared) {
            bindRowCheck(update.handle(), checkAt, &check);
        }
        changed += update.exec();
    }
    // Rows another computer changed or deleted were left alone: the caller's unit of work undoes the others.
    if (changed < distinct.size()) {
        throw Error(changedElsewhereInBulk(distinct.size() - changed));
    }
    // Every row holds the same values now; one row tells how the file stores them (a read of a
    // REAL column gives a whole number as a double, a number in a text column is text).
    QStringList assignedNames;
    for (const auto& [column, value] : assigned) {
        assignedNames.append(Database::quoteIdentifier(names.at(column)));
    }
    Statement read(*database(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                    .arg(assignedNames.join(QStringLiteral(", ")), table));
    read.bind(1, distinct.front());
    stored.begin();
    if (read.next()) {
        for (int i = 0; i < int(assigned.size()); ++i) {
            stored.addColumn(read.handle(), i);
        }
        read.reset();
    }
    return distinct;
}

BulkResult Table::deleteRows(const QList<qint64>& keys, const RowRule& rule) {
    checkActive();
    checkBrowseMode();
    if (!canModify()) {
        throw Error(message(msg::DataSetReadOnly, name()));
    }
    BulkResult result;
    if (keys.isEmpty()) {
        return result;
    }
    const Impl& impl = *m_impl;
    const QStringList names = impl.columnNames();
    const QString table = Database::quoteIdentifier(impl.table);
    QList<qint64> deleted;
    const Database::FileStamp stampBefore = database()->fileStamp();
    {
        UnitOfWork work(*database());
        const Current current = readCurrent(keys, bool(rule));
        if (!current.changed.isEmpty()) {
            throw Error(changedElsewhereInBulk(current.changed.size()));
        }
        // A row deleted elsewhere already is what the user wanted.
        QList<qint64> present;
        for (const qint64 key : keys) {
            if (current.found.contains(key)) {
                present.append(key);
            }
        }
        if (!rule) {
            const QString sql =
                QStringLiteral("DELETE FROM %1 WHERE rowid IN (%2)").arg(table, idPlaceholders(1));
            for (qsizetype from = 0; from < present.size(); from += kBatch) {
                Statement remove(*database(), sql);
                bindBatch(remove, 1, present, from);
                result.written += remove.exec();
            }
            deleted = keys;
        } else {
            for (const qint64 key : present) {
                RowChange change(key, names, current.values.value(key));
                if (work.step([&] {
                        rule(change);
                        database()->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(table),
                                         QVariantList{key});
                    })) {
                    deleted.append(key);
                }
            }
            result.written = work.done();
            result.refused = work.refused();
            result.messages = work.messages();
        }
        work.commit();
    }
    if (m_impl->readStampValid && stampBefore == m_impl->readStamp) {
        m_impl->readStamp = database()->fileStamp();
    } else {
        m_impl->readStampValid = false;
    }
    afterBulkWrite([&] {
        for (const qint64 key : deleted) {
            if (Row* row = rowWithKey(key)) {
                dropRow(*row);
            }
        }
    });
    return result;
}

void Table::emptyTable() {
    if (!database() || !database()->isOpen()) {
        throw Error(name() + QStringLiteral(": ") + message(msg::DatabaseNotOpen));
    }
    if (active()) {
        checkBrowseMode();
    }
    const QString table = database()->resolveTable(m_tableName);
    if (table.isEmpty()) {
        throw Error(message(msg::NoSuchTable, m_tableName));
    }
    Transaction transaction(*database());
    database()->exec(QStringLiteral("DELETE FROM %1").arg(Database::quoteIdentifier(table)));
    transaction.commit();
    if (active()) {
        resync(false);
    }
}

} // namespace kolvu::db
