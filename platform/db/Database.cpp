/*
 * Wraps one SQLite connection: it opens the file with a lock protocol chosen per folder, reuses
 * prepared statements through a per-connection least-recently-used cache, nests transactions as
 * savepoints, caches schema answers by schema version and turns result codes into user messages. A
 * Statement gives its handle back to the cache only while the connection's generation is
 * unchanged. Under the dot-file protocol a StatementGroup lets statements share one transaction
 * that joinGroup opens lazily and that ends at a write, at the group's end or when the event loop
 * is about to block. Attached data sets hear of closing and of rollbacks that undo their posts.
 */
#include "platform/db/Database.h"
#include "platform/db/Messages.h"

#include "platform/db/DataSet.h"
#include "platform/db/DotLock.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/db/ThisProcess.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QUrl>
#include <algorithm>
#include <list>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

namespace kolvu::db {

namespace {

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

// Strips one leading ':', '@' or '$', so ':id', '@id', '$id' and 'id' all compare equal.
QString normalizedParameterName(const QString& name) {
    return name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) ||
                   name.startsWith(QLatin1Char('$'))
               ? name.mid(1)
               : name;
}

// bindableValue picks the storage class: 64-bit integers bind as int64, doubles as double, byte
// arrays as blob and every other type as UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the bytes,
// because the local QByteArray dies at the end of its case.
int bindOne(sqlite3_stmt* statement, int index, const QVariant& input) {
    const QVariant value = bindableValue(input);
    if (value.isNull()) {
        return sqlite3_bind_null(statement, index);
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Binds the named values to the statement's parameters of the same name (ignoring case).
void bindNamed(const Database& database, sqlite3_stmt* statement, const QVariantMap& named) {
    if (named.isEmpty()) {
        return;
    }
    // Parameters are numbered from 1. An anonymous '?' has no name and is skipped; a parameter
    // without a matching key keeps whatever it held, and of several keys that match, only the
    // first in the map's order is bound.
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
        const QString name =
            normalizedParameterName(QString::fromUtf8(sqlite3_bind_parameter_name(statement, i)));
        if (name.isEmpty()) {
            continue;
        }
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            if (normalizedParameterName(it.key()).compare(name, Qt::CaseInsensitive) == 0) {
                database.check(bindOne(statement, i, it.value()));
                break;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------- SqlRows

int SqlRows::columnIndex(const QString& name) const {
    // Case-insensitive, first match wins; -1 when absent, which value() then turns into an invalid
    // QVariant through QVariantList::value.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant SqlRows::value(int row, int column) const {
    if (row < 0 || row >= rows.size()) {
        return {};
    }
    // QVariantList::value also gives an invalid QVariant for a column out of range, so neither
    // index can throw here.
    return rows.at(row).value(column);
}

QVariant SqlRows::value(int row, const QString& column) const {
    return value(row, columnIndex(column));
}

// ---------------------------------------------------------------- Statement

// The statements a connection keeps, free for the next Statement of the same
// text; the least recently used goes when there are too many.
struct Database::StatementCache {
    // Once more texts than this are kept, giveBack finalizes the least recently returned one.
    static constexpr size_t kLimit = 200;
    struct Entry {
        QByteArray sql;
        sqlite3_stmt* statement;
        quint64 serial; // which prepare made it
    };
    std::list<Entry> entries; // most recently returned first
    struct TextHash {
        // Hashes the raw bytes, so the map keys on QByteArray directly without a conversion.
        size_t operator()(const QByteArray& sql) const noexcept {
            return std::hash<std::string_view>()(std::string_view(sql.constData(), size_t(sql.size())));
        }
    };
    // Points at the list node, so a lookup by text unlinks its entry in constant time; takeCached,
    // giveBack and eviction each change both containers together.
    std::unordered_map<QByteArray, std::list<Entry>::iterator, TextHash> bySql;
    sqlite3_stmt* schemaVersion = nullptr; // PRAGMA schema_version, outside the cache

    ~StatementCache() {
        for (const Entry& entry : entries) {
            sqlite3_finalize(entry.statement);
        }
        // sqlite3_finalize on nullptr does nothing, so a schema statement never prepared needs no
        // check.
        sqlite3_finalize(schemaVersion);
    }
};

int Database::schemaVersion() const {
    if (!isOpen()) {
        throw Error(message(msg::DatabaseNotOpen));
    }
    // joinGroup is not const; the cast lets a const schema question still join an open group
    // transaction before it reads.
    const_cast<Database*>(this)->joinGroup();
    sqlite3_stmt*& statement = m_statements->schemaVersion;
    // Prepared once per connection and kept outside the least-recently-used list, so eviction
    // never drops it.
    if (!statement) {
        check(sqlite3_prepare_v3(m_handle, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &statement,
                                 nullptr));
    }
    const int rc = sqlite3_step(statement);
    const int version = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    // Reset before check may throw, so a failing step does not leave the statement busy for the
    // next call.
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW) {
        check(rc);
    }
    return version;
}

sqlite3_stmt* Database::takeCached(const QByteArray& sql, quint64* serial) {
    // SQLite prepares a kept statement again when the schema changed (at its
    // first step: its columns are only then those of the file).
    const auto found = m_statements->bySql.find(sql);
    // On a miss a fresh serial is handed out for the statement the caller is about to prepare; on
    // a hit the stored serial comes back, so one prepared handle always reports one serial. A hit
    // is taken out of the cache while in use, so two Statements of the same text never share a
    // handle.
    if (found == m_statements->bySql.end()) {
        *serial = ++m_prepareSerial;
        return nullptr;
    }
    sqlite3_stmt* statement = found->second->statement;
    *serial = found->second->serial;
    m_statements->entries.erase(found->second);
    m_statements->bySql.erase(found);
    return statement;
}

void Database::giveBack(sqlite3_stmt* statement, const QByteArray& sql, quint64 serial) {
    // Reset and unbound first, so a kept statement holds no lock and none of its last values; this
    // happens even when it is finalized below.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    StatementCache& cache = *m_statements;
    if (sql.isEmpty()) {
        sqlite3_finalize(statement);
        return;
    }
    // try_emplace tells whether the text is free; only then is the handle kept.
    const auto [slot, added] = cache.bySql.try_emplace(sql);
    if (!added) {
        sqlite3_finalize(statement); // another of the same text is kept already
        return;
    }
    // New entries go to the front, so the back is the least recently returned. For example,
    // keeping a 201st text drops the back entry and finalizes its statement.
    cache.entries.push_front({sql, statement, serial});
    slot->second = cache.entries.begin();
    if (cache.entries.size() > StatementCache::kLimit) {
        const StatementCache::Entry& oldest = cache.entries.back();
        cache.bySql.erase(oldest.sql);
        sqlite3_finalize(oldest.statement);
        cache.entries.pop_back();
    }
}

// Converted to UTF-8 once; the bytes are also the cache key.
Statement::Statement(Database& database, const QString& sql) : Statement(database, utf8(sql)) {}

Statement::Statement(Database& database, const QByteArray& text) : m_database(&database), m_text(text) {
    if (!database.isOpen()) {
        throw Error(message(msg::DatabaseNotOpen));
    }
    database.joinGroup();
    // Compared in the destructor: open and close both raise the generation, so a handle from an
    // earlier connection is never put into the new one's cache.
    m_generation = database.m_generation;
    m_statement = database.takeCached(text, &m_serial);
    if (m_statement) {
        return;
    }
    const char* tail = nullptr;
    // Only the first statement of the text is prepared; exec(QString) walks texts of several.
    const int rc = sqlite3_prepare_v3(database.handle(), text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_statement, &tail);
    database.check(rc);
    // A text of only white space or comments prepares with SQLITE_OK but yields no statement.
    if (!m_statement) {
        throw Error(message(msg::EmptyStatement));
    }
}

Statement::~Statement() {
    // Kept for the next use while its connection is still the one that prepared it.
    if (m_statement && m_database->isOpen() && m_database->m_generation == m_generation) {
        m_database->giveBack(m_statement, m_text, m_serial);
    } else {
        sqlite3_finalize(m_statement);
    }
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(m_statement);
}

QString Statement::parameterName(int index) const {
    return QString::fromUtf8(sqlite3_bind_parameter_name(m_statement, index));
}

void Statement::bind(int index, const QVariant& value) {
    m_database->check(bindOne(m_statement, index, value));
}

void Statement::bind(const QString& name, const QVariant& value) {
    // Every parameter whose stripped name matches gets the value, for example both ':id' and '@id'
    // for 'id'. Unlike bindAll with a map, a name the statement lacks throws.
    const QString wanted = normalizedParameterName(name);
    bool found = false;
    for (int i = 1; i <= parameterCount(); ++i) {
        if (normalizedParameterName(parameterName(i)).compare(wanted, Qt::CaseInsensitive) == 0) {
            bind(i, value);
            found = true;
        }
    }
    if (!found) {
        throw Error(message(msg::ParameterNotInStatement, wanted));
    }
}

void Statement::bindAll(const QVariantList& positional) {
    // More values than parameters throw; fewer leave the rest unbound, and those read as NULL
    // after a fresh prepare or the clearing in giveBack.
    if (positional.size() > parameterCount()) {
        throw Error(message(msg::TooManyParameters));
    }
    for (int i = 0; i < positional.size(); ++i) {
        bind(i + 1, positional.at(i));
    }
}

void Statement::bindAll(const QVariantMap& named) {
    bindNamed(*m_database, m_statement, named);
}

void Statement::clearBindings() {
    sqlite3_clear_bindings(m_statement);
}

bool Statement::next() {
    // At the end of the rows or on an error the statement is reset before check may throw; after
    // SQLITE_DONE, afterStatement may end a group transaction that this statement wrote in.
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    sqlite3_reset(m_statement);
    if (rc != SQLITE_DONE) {
        m_database->check(rc);
    }
    m_database->afterStatement(m_statement);
    return false;
}

int Statement::exec() {
    while (next()) {
    }
    // sqlite3_changes reports the connection's most recently completed INSERT, UPDATE or DELETE,
    // which for a statement that writes nothing is an earlier one's count.
    return sqlite3_changes(m_database->handle());
}

void Statement::reset() {
    sqlite3_reset(m_statement);
}

Statement::Layout Statement::layout() const {
    // The serial names the prepare that made the handle and the reprepare counter rises each time
    // SQLite compiled it again after a schema change, so the pair changes whenever the result
    // columns may have changed.
    return {m_serial, sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0)};
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

QString Statement::columnDeclaredType(int column) const {
    return QString::fromUtf8(sqlite3_column_decltype(m_statement, column));
}

QVariant Statement::value(int column) const {
    // The storage type of the current row chooses the QVariant type, so one column can give
    // different types from row to row; NULL gives an invalid QVariant.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QByteArray(data, sqlite3_column_bytes(m_statement, column));
    }
    default:
        return {};
    }
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// ---------------------------------------------------------------- Database

Database::Database() = default;

Database::~Database() {
    // Disconnected first, so the aboutToBlock handler can no longer reach this object while it is
    // taken down.
    QObject::disconnect(m_groupRelease);
    close();
    // Data sets may outlive the connection (members destroyed in any order).
    for (DataSet* set : m_dataSets) {
        set->m_database = nullptr;
    }
}

namespace {

QString shownFolder(const QString& filePath) {
    return QDir::toNativeSeparators(QFileInfo(filePath).absolutePath());
}

// What the folder shows of the other programs on the file. The session
// table is read through POSIX locks, which they may be using, and read only:
// a journal of a dot-lock holder's write must never be rolled back from here.
FolderUse folderUse(const QString& filePath, bool network, bool recordLost) {
    FolderUse use;
    use.network = network;
    const QByteArray lock = QFile::encodeName(lockDirectoryPath(filePath));
    struct stat facts {};
    auto lockThere = [&] { return ::lstat(lock.constData(), &facts) == 0; };
    use.dotLockSeen = lockThere();
    // A missing or empty file has no session table to read, so only the lock folder counts.
    if (!QFileInfo(filePath).isFile() || QFileInfo(filePath).size() == 0) {
        return use;
    }
    DatabaseOptions options;
    options.readOnly = true;
    options.protocol = LockProtocol::Posix;
    const OtherSessions others = otherSessionsOn(filePath, options);
    // Busy: somebody works on the file through POSIX locks right now. Any
    // other failure is the opening's to report; a dot-lock holder's write
    // (whose journal the look must not touch) shows by its lock folder.
    use.unknown = others.errorCode == SQLITE_BUSY || others.errorCode == SQLITE_LOCKED;
    use.unknownWhy = others.error;
    QStringList posixUsers;
    for (const SessionInfo& info : others.sessions) {
        const bool here = info.host == process::hostName();
        // A session that recorded the dot-file protocol counts as a dot-lock user whatever its
        // host.
        if (info.protocol == lockProtocolWord(LockProtocol::DotFile)) {
            use.dotLockSeen = true;
            continue;
        }
        // An older program's session records no protocol. Without the record,
        // another computer's may be a dot-lock user come over the network; and
        // an older program may have used POSIX locks there.
        if (info.protocol.isEmpty() && !here && recordLost) {
            use.dotLockSeen = true;
        }
        // Every session not recorded as dot-file is listed as a POSIX user, including those also
        // taken as possible dot-lock users above.
        use.posixUsersSeen = true;
        posixUsers << QStringLiteral("%1 (PID %2)").arg(info.host).arg(info.pid);
    }
    use.posixUsers = posixUsers.join(QStringLiteral(", "));
    // A dot-lock holder that came while the table was read.
    use.dotLockSeen = use.dotLockSeen || lockThere();
    return use;
}

// The folder's protocol for this opener; records it where the folder has none
// or must change to the dot lock. Error when the folder cannot be used so.
LockProtocol folderProtocol(const QString& filePath, const DatabaseOptions& options,
                            FileSystemInfo* fileSystem) {
    using Refusal = ProtocolDecision::Refusal;
    const QFileInfo file(filePath);
    *fileSystem = fileSystemOf(file.absolutePath());
    // The folder counts as shared when its file system is not local or a network directory is
    // configured.
    const bool network = !fileSystem->local || !EngineConfig::netDir().isEmpty();
    // Repeated only after removing a damaged record or after losing the race for a first record,
    // each at most while attempt is below 3, so at most four rounds.
    for (int attempt = 0;; ++attempt) {
        const ProtocolRecord record = readProtocolRecord(filePath);
        FolderUse use;
        use.network = network;
        // Other programs are looked at only when the record says they matter; otherwise the use
        // carries just the network flag.
        if (othersMatter(record)) {
            use = folderUse(filePath, network, !record.present);
        }
        const ProtocolDecision decision = decideProtocol(record, use);
        switch (decision.refused) {
        case Refusal::None:
            break;
        case Refusal::UnknownWord:
            throw Error(message(msg::UnknownLockProtocol, shownFolder(filePath), record.word),
                        SQLITE_CANTOPEN);
        case Refusal::NotPlainFile:
            throw Error(message(msg::RecordNotPlainFile,
                                QDir::toNativeSeparators(protocolRecordPath(file.absoluteFilePath()))),
                        SQLITE_CANTOPEN);
        case Refusal::OthersUsePosix:
            throw Error(message(msg::OthersUseOtherProtocol, shownFolder(filePath), use.posixUsers),
                        SQLITE_BUSY);
        case Refusal::OthersUnknown:
            throw Error(message(msg::OthersNotKnown, shownFolder(filePath), use.unknownWhy), SQLITE_BUSY);
        }
        const bool fileThere = QFileInfo::exists(filePath);
        // Nothing is written when the decision needs no record or this opener could not leave one:
        // read-only, a missing folder, or a file that is absent and will not be created.
        if (!decision.writeRecord || options.readOnly || !file.absoluteDir().exists() ||
            (!fileThere && !options.create)) {
            return decision.protocol;
        }
        if (record.damaged && attempt < 3) {
            // Taken away, then created as a first record: of two openers that
            // found it damaged, one records and the other follows.
            removeDamagedRecord(filePath, record);
            continue;
        }
        QString error;
        // The third argument asks for a first record; failing while a record now exists means
        // another opener wrote it, which the next round reads.
        if (writeProtocolRecord(filePath, decision.protocol, !record.present, &error)) {
            return decision.protocol;
        }
        if (!record.present && attempt < 3 && QFileInfo::exists(protocolRecordPath(filePath))) {
            continue; // another computer recorded first: its record holds
        }
        if (decision.protocol == LockProtocol::Posix) {
            return decision.protocol; // a local folder nobody may write is shared with nobody
        }
        throw Error(message(msg::CannotRecordLockProtocol, shownFolder(filePath), error), SQLITE_CANTOPEN);
    }
}

} // namespace

void Database::open(const QString& filePath, const DatabaseOptions& options) {
    if (isOpen()) {
        close();
    }
    FileSystemInfo fileSystem;
    // A protocol given by the caller, or opening without a lock, skips reading and writing the
    // folder's record; then only the file system is looked up.
    const bool decided = options.protocol || options.withoutLock;
    const LockProtocol protocol = options.protocol ? *options.protocol
                                  : decided        ? LockProtocol::Posix
                                                   : folderProtocol(filePath, options, &fileSystem);
    if (decided) {
        fileSystem = fileSystemOf(QFileInfo(filePath).absolutePath());
    }
    const char* vfs = nullptr;
    if (protocol == LockProtocol::DotFile) {
        vfs = dotlock::vfsName();
        if (!vfs) {
            throw Error(
                message(msg::CannotRecordLockProtocol, shownFolder(filePath), message(msg::DotLockMissing)),
                SQLITE_CANTOPEN);
        }
    }
    // Opening without a lock is always read-only, and the URI form carries nolock and mode to
    // SQLite.
    const bool readOnly = options.readOnly || options.withoutLock;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (options.create && !readOnly) {
        flags |= SQLITE_OPEN_CREATE;
    }
    const QString nativePath = QDir::toNativeSeparators(filePath);
    QByteArray name = nativePath.toUtf8();
    if (options.withoutLock) {
        name = QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toEncoded() + "?nolock=1&mode=ro";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* handle = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves the connection without SQLite's own mutex, so it must be used by
    // one thread at a time.
    const int rc = sqlite3_open_v2(name.constData(), &handle, flags | SQLITE_OPEN_NOMUTEX, vfs);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may return a handle even when it fails; its message is taken before that
        // handle is closed.
        const QString detail = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
        sqlite3_close_v2(handle);
        throw Error(message(msg::CannotOpenNamedFile, nativePath, detail), rc);
    }
    m_handle = handle;
    m_filePath = filePath;
    m_protocol = protocol;
    m_fileSystem = fileSystem;
    // Statements still holding handles of an earlier connection now finalize them instead of
    // giving them back.
    ++m_generation;
    m_statements = std::make_unique<StatementCache>();
    m_schema.reset();
    // Results stay primary codes; the 0xff masks elsewhere still hold if extended codes arrive.
    sqlite3_extended_result_codes(m_handle, 0);
    m_busyTimeoutMs = options.busyTimeoutMs;
    // busyWait gets this object back as its context on every retry.
    sqlite3_busy_handler(m_handle, &Database::busyWait, this);
    try {
        DatabaseOptions effective = options;
        effective.readOnly = readOnly;
        configure(effective);
        // The opening's reads and the session's entry take the lock once.
        StatementGroup group(*this);
        // Fails early when the file is no database.
        selectValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!registerSqliteFunctions(m_handle)) {
            throw Error(message(msg::FunctionsNotRegistered));
        }
        if (options.registerSession && !readOnly) {
            m_sessions = std::make_unique<SessionRegistry>(*this);
            try {
                m_sessions->registerSelf();
            } catch (const Error& error) {
                // A busy or read-only file still opens; the heartbeat enters the session later.
                // A damaged or failing one does not: the start must hear of it.
                const int code = error.code() & 0xff;
                // The mask reduces an extended code to its primary one, for example
                // SQLITE_BUSY_SNAPSHOT to SQLITE_BUSY.
                if (code != SQLITE_BUSY && code != SQLITE_LOCKED && code != SQLITE_READONLY) {
                    throw;
                }
                qWarning().noquote() << "kolvu::db: Sitzung nicht eingetragen:" << error.message();
            }
        }
    } catch (...) {
        // Undoes the opening so the object holds no handle, no cache and no path again before the
        // error goes on.
        m_groupOpen = false;
        m_depth = 0;
        m_sessions.reset();
        m_statements.reset();
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        m_filePath.clear();
        throw;
    }
}

void Database::configure(const DatabaseOptions& options) {
    // Every connection of the program is set up here, and only here.
    // No statement can write the schema itself or pages of the file (SQL files come from users).
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // The rollback journal works on a shared folder; WAL needs shared memory
    // on one host, memory-mapped reads a cache the share keeps coherent.
    if (!options.readOnly) {
        selectValue(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    exec(QStringLiteral("PRAGMA mmap_size=0"));
    exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
}

int Database::busyWait(void* database, int count) {
    // SQLite passes a count of 0 on the first retry of each wait, which restarts the clock;
    // returning 0 gives up with SQLITE_BUSY once busyTimeoutMs has passed.
    auto* self = static_cast<Database*>(database);
    if (count == 0) {
        self->m_busyClock.start();
    }
    if (self->m_busyClock.elapsed() >= self->m_busyTimeoutMs) {
        return 0;
    }
    // Another desk holds the lock for milliseconds: short waits first, so that
    // the lock is taken soon after it is free; then fewer trips to the server.
    sqlite3_sleep(count < 20 ? 1 : count < 60 ? 2 : 5);
    return 1;
}

bool Database::isReadOnly() const {
    // 0 for a closed connection: sqlite3_db_readonly gives 1 only for a read-only main database.
    return m_handle && sqlite3_db_readonly(m_handle, "main") == 1;
}

void Database::close() {
    if (!m_handle) {
        return;
    }
    // What follows runs without the group: the session's row goes at once.
    m_groupBusy = true;
    // A copy, since databaseGone may detach its data set and so change m_dataSets.
    const std::vector<DataSet*> sets = m_dataSets;
    for (DataSet* set : sets) {
        set->databaseGone();
    }
    // Every open level is rolled back; a rollback that throws ends the loop by setting the depth
    // to 0.
    while (m_depth > 0) {
        try {
            rollback();
        } catch (const Error&) {
            m_depth = 0;
        }
    }
    m_groupOpen = false;
    if (m_sessions) {
        try {
            m_sessions->unregisterSelf();
        } catch (const Error&) {
            // A stale row is cleaned up by the next program that checks.
        }
        m_sessions.reset();
    }
    m_statements.reset();
    m_schema.reset();
    // Raised again, so Statements still alive finalize their handles instead of giving them to a
    // closed cache.
    ++m_generation;
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    m_filePath.clear();
    m_groupBusy = false;
}

int Database::exec(const QString& sql) {
    return exec(sql, QVariantMap());
}

int Database::exec(const QString& sql, const QVariantMap& named) {
    if (!isOpen()) {
        throw Error(message(msg::DatabaseNotOpen));
    }
    // Runs every statement of the text in order, binding the same named values to each. Only the
    // first statement is looked up in the cache.
    joinGroup();
    const QByteArray text = utf8(sql);
    const char* cursor = text.constData();
    const char* end = cursor + text.size();
    // Only spaces, tabs, line breaks and ';' count as blank, so a text with a trailing comment
    // counts as several statements and is not kept.
    const auto blank = [end](const char* from) {
        for (const char* c = from; c < end; ++c) {
            if (*c != ' ' && *c != '\n' && *c != '\r' && *c != '\t' && *c != ';') {
                return false;
            }
        }
        return true;
    };
    int changed = 0;
    bool first = true;
    quint64 serial = 0;
    while (cursor < end) {
        // A cached statement came from a one-statement text; tail stays end, so the loop finishes
        // after it.
        sqlite3_stmt* raw = first ? takeCached(text, &serial) : nullptr;
        const char* tail = end;
        if (!raw) {
            check(sqlite3_prepare_v3(m_handle, cursor, int(end - cursor),
                                     first ? SQLITE_PREPARE_PERSISTENT : 0, &raw, &tail));
        }
        // A text of one statement keeps it for the next time.
        const bool keep = first && blank(tail);
        first = false;
        cursor = tail;
        if (!raw) {
            continue; // white space or a comment
        }
        // Finalized or kept on every path.
        struct Holder {
            Database* database;
            sqlite3_stmt* s;
            bool keep;
            quint64 serial;
            const QByteArray& sql;
            ~Holder() {
                if (keep) {
                    database->giveBack(s, sql, serial);
                } else {
                    sqlite3_finalize(s);
                }
            }
        } holder{this, raw, keep, serial, text};
        // Each statement binds from the whole map; keys it does not name are ignored.
        bindNamed(*this, raw, named);
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(raw);
        }
        check(rc);
        // Each statement overwrites the count, so the result is what sqlite3_changes reports after
        // the last one.
        changed = sqlite3_changes(m_handle);
        afterStatement(raw);
    }
    return changed;
}

int Database::exec(const QString& sql, const QVariantList& positional) {
    // Goes through Statement, so only the first statement of the text runs here.
    Statement statement(*this, sql);
    statement.bindAll(positional);
    return statement.exec();
}

namespace {
SqlRows readAll(Statement& statement) {
    SqlRows result;
    // The columns after the first step: it takes in a schema changed elsewhere.
    bool more = statement.next();
    const int count = statement.columnCount();
    for (int i = 0; i < count; ++i) {
        result.columns.append(statement.columnName(i));
    }
    // The first row was already read above, so each round takes its values before the next step.
    for (; more; more = statement.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            row.append(statement.value(i));
        }
        result.rows.append(row);
    }
    return result;
}
} // namespace

SqlRows Database::select(const QString& sql, const QVariantMap& named) {
    Statement statement(*this, sql);
    statement.bindAll(named);
    return readAll(statement);
}

SqlRows Database::select(const QString& sql, const QVariantList& positional) {
    Statement statement(*this, sql);
    statement.bindAll(positional);
    return readAll(statement);
}

namespace {
QVariant firstValue(Statement& statement) {
    QVariant value;
    // With a row, the statement is reset right after the first value, so it neither runs to its
    // end nor keeps its read lock; without one, next already reset it and the value stays invalid.
    if (statement.next()) {
        value = statement.value(0);
        statement.reset();
    }
    return value;
}
} // namespace

QVariant Database::selectValue(const QString& sql, const QVariantMap& named) {
    Statement statement(*this, sql);
    statement.bindAll(named);
    return firstValue(statement);
}

QVariant Database::selectValue(const QString& sql, const QVariantList& positional) {
    Statement statement(*this, sql);
    statement.bindAll(positional);
    return firstValue(statement);
}

qint64 Database::lastInsertId() const {
    // 0 for a closed connection instead of touching a null handle.
    return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0;
}

int Database::changes() const {
    return m_handle ? sqlite3_changes(m_handle) : 0;
}

void Database::begin() {
    // joinGroup may already have made the depth 1; the caller's outermost begin then becomes
    // savepoint kolvu_sp1, which commit releases and rollback rolls back to.
    joinGroup();
    if (m_depth == 0) {
        // Takes the write lock at once, so a busy database is waited for here
        // and never half-way through the work.
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Each new outermost transaction starts a new epoch for writeMark.
        ++m_writeEpoch;
    } else {
        exec(QStringLiteral("SAVEPOINT kolvu_sp%1").arg(m_depth));
    }
    ++m_depth;
}

Database::FileStamp Database::fileStamp() const {
    if (!m_handle) {
        return {};
    }
    // data_version counts the commits of other connections, total_changes this one's writes.
    sqlite3_stmt* statement = nullptr;
    qint64 version = 0;
    // Prepared fresh, outside the cache; a failing prepare or step leaves the version at 0.
    if (sqlite3_prepare_v2(m_handle, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        version = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return {version, sqlite3_total_changes64(m_handle)};
}

void Database::beginGroup() {
    // Only the outermost call connects to aboutToBlock; nested calls just count.
    if (m_groupLevel++ > 0) {
        return;
    }
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        m_groupRelease = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            // The user is asked or the program waits: nobody else waits for that.
            if (m_groupOpen && m_depth == 1 && !m_groupBusy) {
                try {
                    leaveGroupTransaction();
                } catch (const Error& error) {
                    qWarning().noquote() << "kolvu::db:" << error.message();
                }
            }
        });
    }
}

void Database::endGroup() {
    // An endGroup without a matching beginGroup is ignored.
    if (m_groupLevel == 0 || --m_groupLevel > 0) {
        return;
    }
    QObject::disconnect(m_groupRelease);
    if (m_groupOpen && m_depth == 1) {
        leaveGroupTransaction();
    }
}

void Database::joinGroup() {
    // POSIX locks cost nothing to take, and readers share them: a group would only make others wait.
    if (m_groupLevel == 0 || m_groupBusy || !m_handle || m_protocol != LockProtocol::DotFile) {
        return;
    }
    if (m_groupOpen && sqlite3_get_autocommit(m_handle)) {
        // An SQL text ended the transaction itself.
        m_groupOpen = false;
        m_depth = 0;
        m_writtenInTransaction.clear();
    }
    // Nothing to open while a group or caller transaction runs, or while SQL text opened one of
    // its own.
    if (m_groupOpen || m_depth > 0 || !sqlite3_get_autocommit(m_handle)) {
        return;
    }
    // Set while exec runs, so the joinGroup inside exec returns at once instead of opening a
    // second transaction.
    m_groupBusy = true;
    const auto done = qScopeGuard([this] { m_groupBusy = false; });
    // The write lock at once: a read lock taken first could not become a write
    // lock while another program waits to write (SQLite would give up at once).
    exec(isReadOnly() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    ++m_writeEpoch;
    m_depth = 1;
    m_groupOpen = true;
}

void Database::leaveGroupTransaction() {
    if (!m_groupOpen || m_depth != 1) {
        return;
    }
    m_groupBusy = true;
    const auto done = qScopeGuard([this] { m_groupBusy = false; });
    // Skipped when SQL text already ended the transaction.
    if (!sqlite3_get_autocommit(m_handle)) {
        exec(QStringLiteral("COMMIT")); // on failure the transaction stays, as a failed commit leaves it
    }
    m_groupOpen = false;
    m_depth = 0;
    m_writtenInTransaction.clear();
}

void Database::afterStatement(sqlite3_stmt* statement) {
    // Only at depth 1, the group's own level, so writes inside a caller's transaction never end
    // it; a write ends the group transaction at once, while reads keep it open.
    if (m_groupOpen && m_depth == 1 && !m_groupBusy && !sqlite3_stmt_readonly(statement)) {
        leaveGroupTransaction();
    }
}

Database::WriteMark Database::writeMark() const {
    // Empty outside a transaction. The epoch changes at each outermost begin, group begin and
    // rollback, and total_changes with each row this connection writes, so two equal marks show
    // nothing was written or undone between them.
    if (m_depth == 0 || !m_handle) {
        return {};
    }
    return {m_writeEpoch, sqlite3_total_changes64(m_handle)};
}

void Database::commit() {
    if (m_depth == 0) {
        throw Error(message(msg::NoTransaction));
    }
    if (m_depth == 1) {
        // A failing COMMIT throws before the depth drops, so the transaction still counts as open.
        exec(QStringLiteral("COMMIT"));
        m_writtenInTransaction.clear();
    } else {
        exec(QStringLiteral("RELEASE kolvu_sp%1").arg(m_depth - 1));
        // What a released savepoint wrote now belongs to the level around it.
        for (Written& written : m_writtenInTransaction) {
            if (written.depth == m_depth) {
                written.depth = m_depth - 1;
            }
        }
        // Moving entries down can leave two equal ones, for example {set, 2} becoming {set, 1}
        // next to an existing {set, 1}.
        dropDuplicateWrites();
    }
    --m_depth;
    // Inside a group the caller's outermost transaction is committed as without one.
    if (m_groupOpen && m_depth == 1) {
        leaveGroupTransaction();
    }
}

void Database::rollback() {
    if (m_depth == 0) {
        throw Error(message(msg::NoTransaction));
    }
    // What was read before may be undone now.
    ++m_writeEpoch;
    // The depth drops before the SQL runs, so a failing rollback still leaves this level closed.
    --m_depth;
    if (m_depth == 0) {
        m_groupOpen = false;
        // Skipped when SQLite already rolled the transaction back on its own after an error.
        if (!sqlite3_get_autocommit(m_handle)) {
            exec(QStringLiteral("ROLLBACK"));
        }
    } else {
        exec(QStringLiteral("ROLLBACK TO kolvu_sp%1").arg(m_depth));
        // ROLLBACK TO leaves the savepoint on the stack, so it is released as well to match the
        // begin that made it.
        exec(QStringLiteral("RELEASE kolvu_sp%1").arg(m_depth));
    }
    // Data sets that posted inside what was undone show what the file holds
    // again; the others keep their rows (re-reading a large table for each
    // rolled-back savepoint of a bulk run would cost more than the run).
    std::vector<DataSet*> undone;
    for (auto it = m_writtenInTransaction.begin(); it != m_writtenInTransaction.end();) {
        // Entries deeper than the new depth were written in the undone part; each data set is
        // collected once.
        if (it->depth > m_depth) {
            if (std::find(undone.begin(), undone.end(), it->dataSet) == undone.end()) {
                undone.push_back(it->dataSet);
            }
            it = m_writtenInTransaction.erase(it);
        } else {
            ++it;
        }
    }
    for (DataSet* set : undone) {
        // Only data sets still attached are told.
        if (std::find(m_dataSets.begin(), m_dataSets.end(), set) != m_dataSets.end()) {
            set->afterRollback();
        }
    }
}

void Database::attach(DataSet* dataSet) {
    if (std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end()) {
        m_dataSets.push_back(dataSet);
    }
}

void Database::detach(DataSet* dataSet) {
    // Its pending write entries go too, so a later rollback never calls a detached data set.
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
    m_writtenInTransaction.erase(std::remove_if(m_writtenInTransaction.begin(), m_writtenInTransaction.end(),
                                                [dataSet](const Written& w) { return w.dataSet == dataSet; }),
                                 m_writtenInTransaction.end());
}

void Database::wrotePost(DataSet* dataSet) {
    // Nothing is recorded outside a transaction; inside, at most one entry per data set and depth,
    // for example three posts at depth 2 leave one {set, 2}.
    if (m_depth == 0) {
        return;
    }
    const Written entry{dataSet, m_depth};
    if (std::find(m_writtenInTransaction.begin(), m_writtenInTransaction.end(), entry) ==
        m_writtenInTransaction.end()) {
        m_writtenInTransaction.push_back(entry);
    }
}

void Database::dropDuplicateWrites() {
    std::vector<Written> kept;
    kept.reserve(m_writtenInTransaction.size());
    for (const Written& written : m_writtenInTransaction) {
        if (std::find(kept.begin(), kept.end(), written) == kept.end()) {
            kept.push_back(written);
        }
    }
    m_writtenInTransaction = std::move(kept);
}

// The answers of the schema questions for one schema version of the file.
struct Database::SchemaCache {
    // -1 matches no real schema version, so the first use always fills the cache.
    int version = -1;
    std::optional<QStringList> tables;
    QHash<QString, QString> resolved; // the asked name in lower case -> the table's name (empty: none)
    QHash<QString, QVector<ColumnInfo>> columns; // by the table's name
    QHash<QString, QVector<IndexInfo>> indexes;
};

Database::SchemaCache& Database::schemaCache() const {
    if (!m_schema) {
        m_schema = std::make_unique<SchemaCache>();
    }
    // Read on every call and compared: when any connection changes the schema, every cached answer
    // is dropped at once.
    const int version = schemaVersion();
    if (version != m_schema->version) {
        *m_schema = SchemaCache();
        m_schema->version = version;
    }
    return *m_schema;
}

QStringList Database::tables() const {
    SchemaCache& cache = schemaCache();
    if (cache.tables) {
        return *cache.tables;
    }
    auto* self = const_cast<Database*>(this);
    // 'sqlite\_%' with '\' as the escape matches a literal underscore, so SQLite's own tables are
    // left out while a name such as 'sqliteX' stays.
    const SqlRows rows = self->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                                     "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QStringList names;
    for (const QVariantList& row : rows.rows) {
        names.append(row.value(0).toString());
    }
    cache.tables = names;
    return names;
}

QString Database::resolveTable(const QString& tableOrFileName) const {
    const QString wanted = tableNameFromFileName(tableOrFileName);
    // An empty name is neither asked for nor cached.
    if (wanted.isEmpty()) {
        return {};
    }
    SchemaCache& cache = schemaCache();
    if (const auto found = cache.resolved.constFind(wanted); found != cache.resolved.cend()) {
        return found.value();
    }
    auto* self = const_cast<Database*>(this);
    const QString name =
        self->selectValue(QStringLiteral(
                              "SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=?1 LIMIT 1"),
                          QVariantList{wanted})
            .toString();
    // Empty answers are cached too, so a missing table is asked for once per schema version.
    cache.resolved.insert(wanted, name);
    return name;
}

bool Database::tableExists(const QString& tableOrFileName) const {
    return !resolveTable(tableOrFileName).isEmpty();
}

QString Database::quoteIdentifier(const QString& name) {
    // Embedded double quotes are doubled, for example a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QVector<ColumnInfo> Database::columns(const QString& tableOrFileName) const {
    const QString table = resolveTable(tableOrFileName);
    QVector<ColumnInfo> result;
    if (table.isEmpty()) {
        return result;
    }
    SchemaCache& cache = schemaCache();
    if (const auto found = cache.columns.constFind(table); found != cache.columns.cend()) {
        return found.value();
    }
    auto* self = const_cast<Database*>(this);
    const SqlRows rows = self->select(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    // Counted first because a column is the rowid alias only as the sole key column declared
    // INTEGER; in a two-column key the pk values are 1 and 2, and neither column counts.
    int keyColumns = 0;
    for (const QVariantList& row : rows.rows) {
        if (row.value(5).toInt() > 0) {
            ++keyColumns;
        }
    }
    for (const QVariantList& row : rows.rows) {
        ColumnInfo info;
        // table_info's row is cid, name, type, notnull, dflt_value, pk; a NULL default becomes an
        // empty string.
        info.name = row.value(1).toString();
        info.declaredType = row.value(2).toString();
        info.notNull = row.value(3).toInt() != 0;
        info.defaultValue = row.value(4).toString();
        info.primaryKey = row.value(5).toInt();
        const bool rowidKey =
            keyColumns == 1 && info.primaryKey == 1 &&
            info.declaredType.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        info.type = columnTypeFromDeclared(info.declaredType, rowidKey);
        result.append(info);
    }
    cache.columns.insert(table, result);
    return result;
}

QVector<IndexInfo> Database::indexes(const QString& tableOrFileName) const {
    const QString table = resolveTable(tableOrFileName);
    QVector<IndexInfo> result;
    if (table.isEmpty()) {
        return result;
    }
    SchemaCache& cache = schemaCache();
    if (const auto found = cache.indexes.constFind(table); found != cache.indexes.cend()) {
        return found.value();
    }
    auto* self = const_cast<Database*>(this);
    const SqlRows list = self->select(QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdentifier(table)));
    // Looked up by name rather than position; a column that is missing gives -1 and so invalid
    // values.
    const int nameColumn = list.columnIndex(QStringLiteral("name"));
    const int uniqueColumn = list.columnIndex(QStringLiteral("unique"));
    const int originColumn = list.columnIndex(QStringLiteral("origin"));
    for (int i = 0; i < list.size(); ++i) {
        IndexInfo info;
        info.name = list.value(i, nameColumn).toString();
        info.table = table;
        info.unique = list.value(i, uniqueColumn).toInt() != 0;
        // Only origin 'c', an index from CREATE INDEX, is false here, so indexes from a PRIMARY
        // KEY or UNIQUE constraint both count as primaryKey.
        info.primaryKey = originColumn >= 0 && list.value(i, originColumn).toString() != QLatin1String("c");
        const SqlRows columns =
            self->select(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdentifier(info.name)));
        const int keyColumn = columns.columnIndex(QStringLiteral("key"));
        for (int c = 0; c < columns.size(); ++c) {
            // index_xinfo also lists the rowid and other auxiliary columns with key 0; only key
            // columns are kept.
            if (columns.value(c, keyColumn).toInt() == 0) {
                continue;
            }
            IndexInfo::Column column;
            column.name = columns.value(c, QStringLiteral("name")).toString();
            column.descending = columns.value(c, QStringLiteral("desc")).toInt() != 0;
            column.collation = columns.value(c, QStringLiteral("coll")).toString();
            info.columns.append(column);
        }
        result.append(info);
    }
    cache.indexes.insert(table, result);
    return result;
}

std::optional<IndexInfo> Database::findIndex(const QString& tableOrFileName, const QString& indexName) const {
    const QVector<IndexInfo> all = indexes(tableOrFileName);
    const QString table = resolveTable(tableOrFileName);
    for (const IndexInfo& info : all) {
        if (info.name.compare(indexName, Qt::CaseInsensitive) == 0) {
            return info;
        }
    }
    // After the exact name, ignoring case, the table's name joined to it by '__', '_' or '.', in
    // that order; index 'nr' on table 'orders' also finds 'orders__nr'.
    for (const QString& prefixed :
         {table + QStringLiteral("__") + indexName, table + QLatin1Char('_') + indexName,
          table + QLatin1Char('.') + indexName}) {
        for (const IndexInfo& info : all) {
            if (info.name.compare(prefixed, Qt::CaseInsensitive) == 0) {
                return info;
            }
        }
    }
    return std::nullopt;
}

QString lockedMessage(const QString& dotLockedFile) {
    // With a dot-locked file the holder recorded in the lock folder is named with the time it took
    // the lock, HH:mm when that was today and with the date otherwise. A lock that is a file gets
    // its own message; anything else the generic one.
    if (!dotLockedFile.isEmpty()) {
        const dotlock::Holder holder = dotlock::readHolder(dotLockedFile);
        if (holder.notFolder) {
            return message(msg::LockIsAFile, QDir::toNativeSeparators(lockDirectoryPath(dotLockedFile)));
        }
        const QString host = holder.shownHost();
        if (!host.isEmpty()) {
            const QDateTime since = holder.since.toLocalTime();
            const QString when = since.date() == QDate::currentDate()
                                     ? since.toString(QStringLiteral("HH:mm"))
                                     : since.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
            return message(msg::LockedBy, host, when);
        }
    }
    return message(msg::Locked);
}

QString Database::errorMessage(int resultCode, const QString& context) const {
    // sqlite3_errmsg gives the connection's last error; without a handle sqlite3_errstr gives the
    // generic text for the code.
    const QString detail = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle))
                                    : QString::fromUtf8(sqlite3_errstr(resultCode));
    QString text;
    // An error that follows a lock taken away while this program did not answer comes from that.
    if (m_handle && m_protocol == LockProtocol::DotFile && dotlock::takeLostLock(m_handle)) {
        text = message(msg::LockLost);
        return context.isEmpty() ? text : context + QStringLiteral(": ") + text;
    }
    // Masked, so each extended code shares its primary code's message.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = lockedMessage(m_protocol == LockProtocol::DotFile ? m_filePath : QString());
        break;
    case SQLITE_CONSTRAINT:
        text = message(msg::Constraint, detail);
        break;
    case SQLITE_READONLY:
        text = message(msg::ReadOnlyFile);
        break;
    case SQLITE_CANTOPEN:
        text = message(msg::CannotOpenFile, detail);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        text = message(msg::Damaged, detail);
        break;
    case SQLITE_FULL:
        text = message(msg::DiskFull);
        break;
    case SQLITE_IOERR:
        text = message(msg::ReadWriteError, detail);
        break;
    default:
        text = message(msg::DatabaseError, detail);
        break;
    }
    return context.isEmpty() ? text : context + QStringLiteral(": ") + text;
}

void Database::check(int resultCode, const QString& context) const {
    // SQLITE_OK, SQLITE_ROW and SQLITE_DONE are success; anything else throws with the message and
    // the unmasked code.
    if (resultCode == SQLITE_OK || resultCode == SQLITE_ROW || resultCode == SQLITE_DONE) {
        return;
    }
    throw Error(errorMessage(resultCode, context), resultCode);
}

// ---------------------------------------------------------------- Transaction

StatementGroup::StatementGroup(Database& database) : m_database(database) {
    m_database.beginGroup();
}

StatementGroup::~StatementGroup() {
    try {
        m_database.endGroup();
    } catch (const Error& error) {
        // Only reads are left to commit: giving them up loses nothing.
        qWarning().noquote() << "kolvu::db:" << error.message();
        // endGroup throws when the closing COMMIT fails; the level still open is then rolled back
        // only when it is depth 1 and the database no longer reports a group.
        if (m_database.transactionDepth() == 1 && !m_database.inGroup()) {
            try {
                m_database.rollback();
            } catch (const Error&) {
            }
        }
    }
}

Transaction::Transaction(Database& database) : m_database(database) {
    m_database.begin();
}

Transaction::~Transaction() {
    // Still open when neither commit nor rollback ran, for example after an exception.
    if (m_open) {
        try {
            m_database.rollback();
        } catch (const Error&) {
            // Nothing more can be done in a destructor; the transaction ends with the connection.
        }
    }
}

void Transaction::commit() {
    if (!m_open) {
        return;
    }
    // m_open stays true if commit throws, so the destructor still rolls back.
    m_database.commit();
    m_open = false;
}

void Transaction::rollback() {
    if (!m_open) {
        return;
    }
    // Cleared before the call, so a rollback that throws is not tried again by the destructor.
    m_open = false;
    m_database.rollback();
}

} // namespace kolvu::db
