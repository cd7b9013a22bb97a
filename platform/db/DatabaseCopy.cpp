/*
 * Makes and checks copies of the database file. copyDatabase opens or creates the target through
 * its own SQLite handle and runs SQLite's online backup from the source's connection in one step.
 * The step is retried while the source is busy or locked, up to the source's busy timeout. The
 * session table is then emptied in the copy, and any failure removes the half-written target
 * before the Error is thrown. checkDatabaseFile opens a file read-only, without a session, and
 * returns the first problem line of SQLite's check.
 */
#include "platform/db/DatabaseCopy.h"

#include "platform/db/Messages.h"
#include "platform/db/SqliteFunctions.h"

#include "platform/db/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <sqlite3.h>

namespace kolvu::db {

namespace {

// The engine table of the session registry (SessionRegistry.cpp).
const QString kSessionTable = QStringLiteral("kolvu_sessions");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The rollback journal goes as well, so nothing of an earlier copy stays beside the target.
void removeCopy(const QString& file) {
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
}

} // namespace

void copyDatabase(Database& source, const QString& targetFile) {
    if (!source.isOpen()) {
        throw Error(message(msg::DatabaseNotOpen));
    }
    // Any earlier file at the target is removed first, so the backup always writes into a fresh,
    // empty database.
    removeCopy(targetFile);
    // From here on, each failure removes what was written and builds an Error that carries the
    // SQLite code; the callers throw it.
    auto failed = [&](const QString& detail, int code) {
        removeCopy(targetFile);
        return Error(message(msg::CopyFailed, shown(targetFile), detail), code);
    };

    sqlite3* target = nullptr;
    const QByteArray name = QDir::toNativeSeparators(targetFile).toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may hand back a handle even when it fails, so its message is read before
        // the handle is closed; closing a null handle does nothing.
        const QString detail = target ? QString::fromUtf8(sqlite3_errmsg(target)) : QString();
        sqlite3_close_v2(target);
        throw failed(detail, rc);
    }
    // The copy's indexes name the German collations.
    registerSqliteFunctions(target);
    // Closes the target on every exit below, the throws included, and only after the backup has
    // been finished.
    struct CloseTarget {
        sqlite3* handle;
        ~CloseTarget() { sqlite3_close_v2(handle); }
    } closeTarget{target};

    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source.handle(), "main");
    if (!backup) {
        throw failed(QString::fromUtf8(sqlite3_errmsg(target)), sqlite3_errcode(target));
    }
    // All pages in one step: the copy is one state of the file, and no other
    // computer's write in the middle makes it start again.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        // Only busy and locked codes repeat, every 20 ms until the source's busy timeout; with
        // 5000 ms that is about 250 tries. Any other code, SQLITE_DONE included, ends the loop.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < source.busyTimeoutMs()) {
            sqlite3_sleep(20);
            continue;
        }
        break;
    }
    // Finish runs on every path, before rc is judged.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // A copy still blocked after the timeout gets the program's own message instead of
        // SQLite's text.
        const QString detail = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                                   ? message(msg::CopyLocked)
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        throw failed(detail, rc);
    }
    // The copy carries the source's session table, but the sessions open on the source are not open on it.
    if (source.tableExists(kSessionTable)) {
        const QByteArray forget = QStringLiteral("DELETE FROM %1").arg(kSessionTable).toUtf8();
        rc = sqlite3_exec(target, forget.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            throw failed(QString::fromUtf8(sqlite3_errmsg(target)), rc);
        }
    }
}

QString checkDatabaseFile(const QString& file, FileCheck check) {
    try {
        Database probe;
        DatabaseOptions options;
        options.create = false;
        options.readOnly = true;
        options.registerSession = false;
        probe.open(file, options);
        const SqlRows rows =
            probe.select(check == FileCheck::Quick ? QStringLiteral("PRAGMA quick_check")
                                                   : QStringLiteral("PRAGMA integrity_check(1)"));
        // A check that yields no row at all counts as a problem, reported with a fixed text.
        const QString report = rows.isEmpty() ? QStringLiteral("keine Antwort") : rows.value(0, 0).toString();
        if (report == QLatin1String("ok")) {
            return {};
        }
        // Lines that begin with *** are skipped and the first other line is returned; when every
        // line begins so, the whole report is returned.
        for (const QString& line : report.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("***"))) {
                return line;
            }
        }
        return report;
    } catch (const Error& error) {
        return error.message();
    }
}

void forgetSessions(Database& copy) {
    // A copy without a session table is left untouched.
    if (copy.tableExists(kSessionTable)) {
        copy.exec(QStringLiteral("DELETE FROM %1").arg(kSessionTable));
    }
}

} // namespace kolvu::db
