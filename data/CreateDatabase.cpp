/*
 * Writes a new SQLite database in one go. It first checks that the target path is given and free,
 * creates the folder, and reserves a uniquely named hidden temporary file beside the target.
 * TemporaryDatabase then fills that file with the schema statements and default rows inside one
 * transaction. Only after the commit and a successful close is the temporary file renamed onto the
 * target and kept. Every earlier return lets TemporaryDatabase's destructor close the connection
 * and delete the temporary file and its journal; messages go through setError.
 */
#include "data/CreateDatabase.h"

#include "common/StringTable.h"
#include "data/Schema.h"
#include "platform/db/SqliteFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace kolvu {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Lets callers pass a null pointer when they need no message.
void setError(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

// Closes the connection and removes the temporary file with its journal
// unless the file was handed over.
class TemporaryDatabase {
public:
    explicit TemporaryDatabase(QString path) : m_path(std::move(path)) {}
    // Closing first releases the file before it is deleted; keep() turns the removals off.
    ~TemporaryDatabase() {
        close();
        if (!m_keep) {
            QFile::remove(m_path);
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
    }
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;

    bool open() {
        // The indexes name the German collations: the connection must know them.
        return sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
               db::registerSqliteFunctions(m_db);
    }
    // sqlite3_close accepts a null handle, so this may run both explicitly and from the
    // destructor; the handle is reset so the second call does nothing.
    bool close() {
        int rc = sqlite3_close(m_db);
        m_db = nullptr;
        return rc == SQLITE_OK;
    }
    // m_db is null only when SQLite could not allocate a handle at all, or after close(); in both
    // cases no SQLite message is available.
    QString lastError() const {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }
    bool exec(const QString& sql) {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool insert(const schema::Row& row);
    void keep() { m_keep = true; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
    bool m_keep = false;
};

// Invalid, null and empty-string values bind as SQL NULL; doubles and floats bind as REAL. Every
// other type goes through toLongLong as INTEGER, so 0.10 stays REAL while 100 and 1031 become
// integers.
bool bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.isEmpty()) {
            return sqlite3_bind_null(stmt, index) == SQLITE_OK;
        }
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this branch
        // returns.
        return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble()) == SQLITE_OK;
    default:
        return sqlite3_bind_int64(stmt, index, value.toLongLong()) == SQLITE_OK;
    }
}

bool TemporaryDatabase::insert(const schema::Row& row) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, schema::insertSql(row).toUtf8().constData(), -1, &stmt, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    bool ok = true;
    // Parameters are 1-based and follow the column order insertSql wrote; binding stops at the
    // first failure.
    for (int i = 0; ok && i < row.values.size(); ++i) {
        ok = bindValue(stmt, i + 1, row.values[i].second);
    }
    ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
    // After a successful prepare the statement is finalized on every path.
    sqlite3_finalize(stmt);
    return ok;
}

// Makes the rename itself durable.
void syncFolder(const QString& folder) {
    // Opening the folder itself and fsyncing it flushes the directory entry; a failed open is
    // ignored because the file is already in place.
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString currentSchemaVersion() {
    return QString::fromUtf8(schema::kVersionText);
}

int currentSchemaVersionScaled() {
    // Rounding keeps a product that lands just below 1600000 in binary floating point from
    // truncating to 1599999.
    return int(std::lround(schema::kVersion * 1000000.0));
}

bool createDatabase(const QString& file, QString* error) {
    return createDatabase(file, CreateDatabaseOptions{}, error);
}

bool createDatabase(const QString& file, const CreateDatabaseOptions& options, QString* error) {
    return detail::writeDatabase(file, schema::ddl(), schema::defaultRows(options.reportFolder), error);
}

bool detail::writeDatabase(const QString& file, const QStringList& statements, const QList<schema::Row>& rows,
                           QString* error) {
    // A blank or whitespace-only path is refused before the file system is touched.
    if (file.trimmed().isEmpty()) {
        setError(error, S(60857));
        return false;
    }
    const QFileInfo target(file);
    // A dangling symbolic link, for which exists() is false, is refused as well.
    if (target.exists() || target.isSymLink()) {
        setError(error, S(60856, shown(target.absoluteFilePath())));
        return false;
    }
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) {
        setError(error, S(60855, shown(folder)));
        return false;
    }

    QString tempPath;
    {
        // The hidden name lies in the target folder, so the final rename stays on one file system;
        // "data.db" gives a name like ".data.db-ab12Cd.tmp".
        QTemporaryFile temp(folder + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral("-XXXXXX.tmp"));
        if (!temp.open()) {
            setError(error, S(60854, shown(folder), temp.errorString()));
            return false;
        }
        // The QTemporaryFile closes at the end of the block, but its empty file stays for SQLite
        // to open.
        temp.setAutoRemove(false);
        tempPath = temp.fileName();
    }

    TemporaryDatabase db(tempPath);
    auto fail = [&](const QString& reason) {
        setError(error, S(60853, shown(target.absoluteFilePath()), reason));
        return false;
    };
    if (!db.open()) {
        return fail(db.lastError());
    }
    // DELETE mode keeps the journal as the separate "-journal" file the destructor removes; BEGIN
    // IMMEDIATE takes the write lock at once.
    if (!db.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) ||
        !db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return fail(db.lastError());
    }
    for (const QString& sql : statements) {
        if (!db.exec(sql)) {
            return fail(db.lastError());
        }
    }
    for (const schema::Row& row : rows) {
        if (!db.insert(row)) {
            // The program's table name is appended, as "message (Medientyp)", to show which
            // default row failed.
            return fail(QStringLiteral("%1 (%2)").arg(db.lastError(), row.table));
        }
    }
    if (!db.exec(QStringLiteral("COMMIT"))) {
        return fail(db.lastError());
    }
    // The connection must be closed before the rename. After close() lastError would give only the
    // null-handle text, so a fixed message is used instead.
    if (!db.close()) {
        return fail(S(60852));
    }

    QFile temp(tempPath);
    // QFile::rename does not overwrite, so a file that appeared at the target in the meantime
    // makes this fail.
    if (!temp.rename(target.absoluteFilePath())) {
        return fail(temp.errorString());
    }
    // The temporary path no longer exists after the rename; keep() only spares the destructor its
    // removals.
    db.keep();
    syncFolder(folder);
    return true;
}

} // namespace kolvu
