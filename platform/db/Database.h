#pragma once
// Database: the connection to the data folder's SQLite file, with statements,
// transactions and schema introspection.

#include "platform/db/Errors.h"
#include "platform/db/LockProtocol.h"
#include "platform/db/Values.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kolvu::db {

class DataSet;
class Database;
class SessionRegistry;

struct DatabaseOptions {
    int busyTimeoutMs = 5000;    // how long a locked database is waited for
    bool registerSession = true; // enter this connection in the session registry
    bool create = true;          // create the file when it does not exist
    bool readOnly = false;
    // The locking protocol to use instead of the folder's (a look at the file
    // before it is switched to another protocol; tests).
    std::optional<LockProtocol> protocol;
    // Reads without taking any lock (read-only): a look at a file whose lock
    // is held by a program that is gone.
    bool withoutLock = false;
};

// Result rows of select().
struct SqlRows {
    QStringList columns;
    QVector<QVariantList> rows;
    int size() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    int columnIndex(const QString& name) const; // ignores case; -1 when absent
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
};

// A column as PRAGMA table_info reports it.
struct ColumnInfo {
    QString name;
    QString declaredType; // "VARCHAR(30)"
    ColumnType type;      // read from the declared type
    bool notNull = false;
    QString defaultValue; // the SQL text of the default, empty when none
    int primaryKey = 0;   // 1-based position in the primary key, 0 when not
};

// A named index (PRAGMA index_list / index_xinfo).
struct IndexInfo {
    struct Column {
        QString name;
        bool descending = false;
        QString collation; // "BINARY", "NOCASE", ...
    };
    QString name;
    QString table;
    bool unique = false;
    bool primaryKey = false; // the automatic index of a PRIMARY KEY or UNIQUE clause
    QVector<Column> columns;
};

// A prepared statement. Read it to its end or let it go out of scope soon: an
// unfinished read keeps other computers from writing. The connection keeps the
// statements it prepared (by their text) and hands a kept one out again, reset
// and without bindings, when no other Statement is using it.
class Statement {
public:
    Statement(Database& database, const QString& sql);
    Statement(Database& database, const QByteArray& utf8Sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int parameterCount() const;
    QString parameterName(int index) const; // 1-based; ":name", or empty for "?"
    // 1-based position, or a name with or without ":" (ignoring case).
    void bind(int index, const QVariant& value);
    void bind(const QString& name, const QVariant& value);
    void bindAll(const QVariantList& positional);
    void bindAll(const QVariantMap& named); // names not in the statement are ignored
    void clearBindings();

    // Steps: true while a row is there; resets itself at the end.
    bool next();
    // Runs to the end and returns the rows changed.
    int exec();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclaredType(int column) const; // empty for expressions
    QVariant value(int column) const;             // qint64, double, QString, QByteArray or null
    bool isNull(int column) const;

    sqlite3_stmt* handle() const { return m_statement; }
    // Names the columns the statement gives: the same layout means the same
    // columns (another layout may still have them). Good after the first step.
    struct Layout {
        quint64 serial = 0; // the prepare that made the statement
        int reprepared = 0; // the times SQLite prepared it again for a changed schema
        bool operator==(const Layout&) const = default;
    };
    Layout layout() const;

private:
    Database* m_database = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QByteArray m_text;        // the key it is kept under for the next use
    quint64 m_generation = 0; // the connection's open that prepared it
    quint64 m_serial = 0;     // the prepare that made it
};

// One connection. Operations throw Error with a German message. The file uses
// the rollback journal with a full sync on every commit and no memory-mapped
// reads (nothing that needs one computer's memory: the file may lie on a
// share), foreign keys are off. The lock follows the data folder's protocol.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The full path of the file (the data folder's "kolvu.sqlite").
    void open(const QString& filePath, const DatabaseOptions& options = {});
    void close(); // closes the data sets that use it
    bool isOpen() const { return m_handle != nullptr; }
    // True when the open connection cannot write: opened read-only, or the file
    // may not be written (SQLite then opens it read-only).
    bool isReadOnly() const;
    const QString& filePath() const { return m_filePath; }
    sqlite3* handle() const { return m_handle; }
    static QString defaultFileName() { return QStringLiteral("kolvu.sqlite"); }

    // Statements. Params as in Statement::bindAll; rows changed is returned.
    // exec runs each statement of a text separated by ";".
    int exec(const QString& sql);
    int exec(const QString& sql, const QVariantMap& named);
    int exec(const QString& sql, const QVariantList& positional);
    SqlRows select(const QString& sql, const QVariantMap& named = {});
    SqlRows select(const QString& sql, const QVariantList& positional);
    // The first column of the first row; a null QVariant when there is none.
    QVariant selectValue(const QString& sql, const QVariantMap& named = {});
    QVariant selectValue(const QString& sql, const QVariantList& positional);
    qint64 lastInsertId() const;
    int changes() const;

    // Transactions; begin() inside a transaction opens a savepoint.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    bool inTransaction() const { return m_depth > 0; }
    // Names the moment inside the open write transaction: while it stays the
    // same, the file is as it was then (no other computer can write, and this
    // connection has changed no row since). Zero outside a transaction.
    struct WriteMark {
        quint64 epoch = 0;
        qint64 changes = 0;
        bool operator==(const WriteMark&) const = default;
    };
    WriteMark writeMark() const;

    // Schema. Table names ignore case; file names map as tableNameFromFileName().
    QStringList tables() const;
    // The existing table's own name for a table or file name; empty when absent.
    QString resolveTable(const QString& tableOrFileName) const;
    bool tableExists(const QString& tableOrFileName) const;
    QVector<ColumnInfo> columns(const QString& tableOrFileName) const;
    QVector<IndexInfo> indexes(const QString& tableOrFileName) const;
    // A named index of the table, ignoring case. As SQLite index names are
    // global to the file, "buch__ISBN" (or "buch_ISBN") is found for the name
    // "ISBN" of table buch.
    std::optional<IndexInfo> findIndex(const QString& tableOrFileName, const QString& indexName) const;
    // Identifier in double quotes for SQL text.
    static QString quoteIdentifier(const QString& name);
    // The file's schema version: it changes with every change to a table or an index.
    int schemaVersion() const;

    // The open programs (D8). Null when the database is closed.
    SessionRegistry* sessions() const { return m_sessions.get(); }

    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    // How long a locked database is waited for from now on.
    void setBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }

    // The folder's locking protocol this connection uses, and the file system it lies on.
    LockProtocol lockProtocol() const { return m_protocol; }
    const FileSystemInfo& fileSystem() const { return m_fileSystem; }

    // A group runs the statements until its end in one transaction that holds
    // the write lock, so that a series of short reads and writes (a scan at the
    // desk) takes the database's lock once instead of once a statement: on a
    // share every lock is a round trip to the server. Every write is committed
    // as soon as it is done, as outside a group; the lock is given back while
    // the program waits for the user (the event loop is about to sleep), and
    // the next statement takes it again. Groups nest. Only the dot lock is
    // worth it: POSIX locks are taken without a trip and shared by readers.
    void beginGroup();
    void endGroup();
    bool inGroup() const { return m_groupLevel > 0; }

    // Throws Error for an SQLite result code that is not OK/ROW/DONE.
    void check(int resultCode, const QString& context = {}) const;
    // The German message for the connection's last error.
    QString errorMessage(int resultCode, const QString& context = {}) const;

private:
    friend class DataSet;
    friend class Statement;
    friend class Transaction;
    void attach(DataSet* dataSet);
    void detach(DataSet* dataSet);
    void wrotePost(DataSet* dataSet);
    // A kept statement for the text, taken out of the cache; nullptr when none is
    // free. *serial: the prepare that made it, or the one to make it now.
    sqlite3_stmt* takeCached(const QByteArray& sql, quint64* serial);
    // Puts a statement back (reset) for the next use of its text.
    void giveBack(sqlite3_stmt* statement, const QByteArray& sql, quint64 serial);
    // What the schema questions answer, valid while the schema version stays.
    struct SchemaCache;
    SchemaCache& schemaCache() const;
    void dropDuplicateWrites();
    void configure(const DatabaseOptions& options);
    // Takes the group's transaction when a group wants one and none is open.
    void joinGroup();
    // Commits the group's transaction (nothing of a caller's is open inside it).
    void leaveGroupTransaction();
    // A statement that wrote at the group's level is committed at once.
    void afterStatement(sqlite3_stmt* statement);
    static int busyWait(void* database, int count);

    sqlite3* m_handle = nullptr;
    QString m_filePath;
    int m_depth = 0;
    int m_busyTimeoutMs = 5000;
    std::vector<DataSet*> m_dataSets;
    // The data sets that posted inside the open transaction, with the savepoint
    // depth they posted at, so that a rollback re-reads only what it undid.
    struct Written {
        DataSet* dataSet = nullptr;
        int depth = 0;
        bool operator==(const Written& other) const = default;
    };
    std::vector<Written> m_writtenInTransaction;
    std::unique_ptr<SessionRegistry> m_sessions;
    quint64 m_generation = 0; // counts the opens, so a statement of an earlier one is not kept
    quint64 m_prepareSerial = 0;
    quint64 m_writeEpoch = 0; // a new one with each write transaction and each rollback
    struct StatementCache;
    std::unique_ptr<StatementCache> m_statements;
    mutable std::unique_ptr<SchemaCache> m_schema;
    LockProtocol m_protocol = LockProtocol::Posix;
    FileSystemInfo m_fileSystem;
    QElapsedTimer m_busyClock;
    int m_groupLevel = 0;
    bool m_groupOpen = false; // the outermost transaction is the group's
    bool m_groupBusy = false; // the group's own statements run, or the connection closes
    QMetaObject::Connection m_groupRelease;
};

// Scoped group (Database::beginGroup).
class StatementGroup {
public:
    explicit StatementGroup(Database& database);
    ~StatementGroup();
    StatementGroup(const StatementGroup&) = delete;
    StatementGroup& operator=(const StatementGroup&) = delete;

private:
    Database& m_database;
};

// The message for a locked database: with the dot lock it names the computer
// that holds the lock and since when (an empty file: the plain message).
QString lockedMessage(const QString& dotLockedFile);

// Scoped transaction: rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Database& m_database;
    bool m_open = true;
};

} // namespace kolvu::db
