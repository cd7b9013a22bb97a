// The start-up's look at the database file: a missing or empty file, the check
// after a crash, what a failed opening means (another computer's lock, a file
// that cannot be read, damage, an old schema), and the wait for a lock.

#include "data/TdmVudadov.h"

#include "common/StringTable.h"
#include "data/CreateDatabase.h"
#include "platform/core/DialogService.h"
#include "platform/db/DotLock.h"
#include "platform/db/LockProtocol.h"
#include "platform/db/Messages.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/ThisProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

namespace kolvu {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A connection that enters no session and creates nothing: a look at the file.
db::DatabaseOptions probeOptions(const db::DatabaseOptions& usual) {
    db::DatabaseOptions options = usual;
    options.registerSession = false;
    options.create = false;
    return options;
}

QString whenText(const QDateTime& utc) {
    const QDateTime since = utc.toLocalTime();
    return since.date() == QDate::currentDate() ? since.toString(QStringLiteral("HH:mm"))
                                                : since.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// The first line of an integrity report that names a problem.
QString firstProblem(const db::SqlRows& rows) {
    for (const QVariantList& row : rows.rows) {
        for (const QString& line : row.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("***"))) {
                return line;
            }
        }
    }
    return rows.isEmpty() ? QStringLiteral("keine Antwort") : QString();
}

bool isIoError(int code) {
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_NOLFS:
    case SQLITE_AUTH:
    case SQLITE_PROTOCOL:
    case SQLITE_READONLY:
        return true;
    default:
        return false;
    }
}

bool isDamage(int code) {
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

} // namespace

// ---- The file before anything opens it ---------------------------------------------

bool TdmVudadov::journalLeftByCrash() const {
    const QString file = DatabaseFile();
    const QFileInfo journal(file + QStringLiteral("-journal"));
    if (file.isEmpty() || !journal.isFile() || journal.size() == 0) {
        return false;
    }
    // With the dot lock a journal beside a held lock is the holder's own work.
    // A lock whose holder is gone from this computer is no holder.
    const db::dotlock::Holder holder = db::dotlock::readHolder(file);
    return !holder.locked || db::dotlock::holderGoneHere(holder);
}

QString TdmVudadov::CheckDatabaseIntegrity() {
    try {
        db::Database probe;
        probe.open(DatabaseFile(), probeOptions(Database1Options));
        return firstProblem(probe.select(QStringLiteral("PRAGMA integrity_check(10)")));
    } catch (const db::Error& error) {
        // A check that breaks off on damage has found it too.
        if (isDamage(error.code())) {
            return QString::fromUtf8(sqlite3_errstr(error.code()));
        }
        throw;
    }
}

QString TdmVudadov::damagedText(const QString& problem) const {
    return S(60834, shown(DatabaseFile()), problem);
}

void TdmVudadov::checkAfterCrash() {
    m_damageProvenNow = false;
    // After a crash, and again after damage was found at this start (the
    // reorganisation may not have mended it).
    if (!journalLeftByCrash() && !m_damageFound) {
        return;
    }
    // The check's first read rolls the cut-off write back; nothing else is
    // written before the file is known to be sound.
    const QString problem = CheckDatabaseIntegrity();
    m_damageFound = !problem.isEmpty();
    if (m_damageFound) {
        m_damageProvenNow = true;
        throw db::Error(damagedText(problem), SQLITE_CORRUPT);
    }
}

bool TdmVudadov::DatabaseFileMissingOrEmpty() const {
    const QString file = DatabaseFile();
    if (file.isEmpty()) {
        return false; // no alias: OpenDatabase says so
    }
    const QFileInfo info(file);
    return !info.exists() || (info.isFile() && info.size() == 0);
}

bool TdmVudadov::offerMissingDatabase() {
    const QString file = DatabaseFile();
    const bool empty = QFileInfo::exists(file);
    const QString what = empty ? S(60111, shown(file)) : S(60110, shown(file));
    const bool restoreOffered = answered(&TdmVudadov::restoreWanted);
    if (restoreOffered && ask(what + QStringLiteral("\n\n") + S(60112), Yes | No, MsgType::Warning) == Yes) {
        db::guarded([this] {
            runStep(&TdmVudadov::mainWindowWanted, "main window");
            emit restoreWanted();
        });
        if (!DatabaseFileMissingOrEmpty()) {
            return true;
        }
    }
    const QString question = (restoreOffered ? QString() : what + QStringLiteral("\n\n")) + S(60113);
    if (ask(question, Yes | No, restoreOffered ? MsgType::Confirmation : MsgType::Warning) == Yes) {
        // Only now, by the user's choice, the empty file makes room for the new one.
        QString error;
        if ((!empty || QFile::remove(file)) && createDatabase(file, &error)) {
            return true;
        }
        if (error.isEmpty()) {
            error = QStringLiteral("%1 kann nicht ersetzt werden").arg(shown(file));
        }
        showError(S(60126, error));
    }
    showInfo(S(60118, shown(file)));
    return false;
}

DataFolderFacts TdmVudadov::DataFolderLocking() const {
    DataFolderFacts facts;
    const QString file = DatabaseFile();
    if (file.isEmpty()) {
        return facts;
    }
    if (Database1.isOpen()) {
        facts.fileSystem = Database1.fileSystem().name;
        if (db::dotlock::nameCacheSeen()) {
            facts.fileSystem += QStringLiteral(" – ") + S(60142);
        }
        facts.lockProtocol = db::lockProtocolText(Database1.lockProtocol());
        return facts;
    }
    facts.fileSystem = db::fileSystemOf(DataFolder()).name;
    const db::ProtocolRecord record = db::readProtocolRecord(file);
    facts.lockProtocol = record.protocol ? db::lockProtocolText(*record.protocol) : record.word;
    return facts;
}

// ---- A failed opening ------------------------------------------------------------------

db::OtherSessions TdmVudadov::othersOnTheDatabase() {
    return db::otherSessionsOn(DatabaseFile(), probeOptions(Database1Options));
}

TdmVudadov::LoadResult TdmVudadov::classifyLoadError(const db::Error& error) {
    closeAfterLoadError();
    m_loadError = error.message();
    if (error.isLocked()) {
        return LoadResult::Locked;
    }
    if (isIoError(error.code())) {
        return LoadResult::Unreadable;
    }
    if (isDamage(error.code()) && !m_damageProvenNow) {
        // Only the check proves damage; a read that failed on the way may have met a file being written.
        try {
            const QString problem = CheckDatabaseIntegrity();
            if (problem.isEmpty()) {
                return LoadResult::Unreadable;
            }
            m_damageFound = true;
            m_loadError = damagedText(problem);
        } catch (const db::Error& again) {
            m_loadError = again.message();
            return again.isLocked() ? LoadResult::Locked : LoadResult::Unreadable;
        }
    }
    // Damage and an old schema are mended by the reorganisation, and only
    // while no other program works on the file.
    // Alone means proven alone: a look that failed (busy included) may have missed somebody.
    const db::OtherSessions others = othersOnTheDatabase();
    if (!others.error.isEmpty()) {
        m_loadError = S(60128, shown(DataFolder()), others.error);
        return LoadResult::Locked;
    }
    if (!others.alone()) {
        m_loadError = S(60104, shown(DataFolder()), others.names());
        return LoadResult::Locked;
    }
    return LoadResult::Failed;
}

bool TdmVudadov::askAgainWhileUnreadable(const QString& reason) {
    return ask(S(60117, shown(DataFolder()), reason) + QStringLiteral("\n\n") + S(60105), Retry | Cancel,
               MsgType::Warning) == Retry;
}

// ---- A locked database ------------------------------------------------------------------

bool TdmVudadov::mayClearForeignLock() {
    if (UserAdminRecht) {
        return true;
    }
    // Nobody may be logged in yet (the start): the users are read past the
    // lock, which nobody holds any more.
    try {
        db::Database look;
        db::DatabaseOptions options = probeOptions(Database1Options);
        options.withoutLock = true;
        look.open(DatabaseFile(), options);
        const QString admins = UserAdministratorsFromWhere();
        if (look.selectValue(QStringLiteral("SELECT COUNT(*) ") + admins).toInt() == 0) {
            return true; // without user management everybody has every right
        }
        InputRequest request;
        request.caption = S(60121);
        request.prompt = S(60119);
        const std::optional<QString> name = dialogs().input(request);
        if (!name || name->trimmed().isEmpty()) {
            return false;
        }
        request.prompt = S(60120);
        request.password = true;
        const std::optional<QString> password = dialogs().input(request);
        if (!password) {
            return false;
        }
        const db::SqlRows rows =
            look.select(QStringLiteral("SELECT kind.Passwort ") + admins +
                            QStringLiteral(" AND kind.aktiv = 'T' AND UPPER(kind.Username) = ?1"),
                        QVariantList{name->trimmed().toUpper()});
        for (const QVariantList& row : rows.rows) {
            if (TypedPasswordMatches(*password, row.value(0).toString())) {
                return true;
            }
        }
        showWarning(S(60122));
    } catch (const db::Error& error) {
        showError(error.message());
    }
    return false;
}

void TdmVudadov::TellShareNameCacheOnce() {
    if (m_nameCacheTold || !db::dotlock::nameCacheSeen()) {
        return;
    }
    m_nameCacheTold = true;
    showInfo(S(60141, shown(DataFolder())));
}

bool TdmVudadov::AskWhileLocked(const QString& reason, bool atStart) {
    TellShareNameCacheOnce();
    const QString file = DatabaseFile();
    db::dotlock::Watch watch(file);
    for (;;) {
        const db::dotlock::Holder& holder = watch.look();
        if (!holder.locked) {
            // Not the dot lock, or free again.
            const QString text = atStart && reason == db::message(db::msg::Locked)
                                     ? lockedMessage()
                                     : reason + QStringLiteral("\n\n") + S(60105);
            return ask(text, Retry | Cancel, MsgType::Warning) == Retry;
        }
        if (db::dotlock::holderGoneHere(holder)) {
            // Left by a program of this computer that is gone: nobody to ask.
            QString error;
            if (db::dotlock::clearStale(file, holder.raw, &error)) {
                return true;
            }
        }
        // Who holds it, as the box may name it; a file in the lock's place names nobody.
        const QString host = holder.notFolder ? QString() : holder.shownHost();
        QString text = db::lockedMessage(file) + QStringLiteral("\n\n") + S(60105);
        const bool stale = watch.stale();
        text += QStringLiteral("\n\n") +
                (host.isEmpty() ? (stale ? S(60129) : S(60130)) : (stale ? S(60106, host) : S(60107, host)));
        const Button answer = ask(text, Retry | Ignore | Cancel, MsgType::Warning);
        if (answer == Retry) {
            return true;
        }
        if (answer != Ignore) {
            return false;
        }
        if (!stale) {
            // Watch the holder's beat for a while: a live holder renews it.
            QElapsedTimer waited;
            waited.start();
            const QByteArray first = holder.raw;
            while (!watch.stale() && waited.elapsed() < db::dotlock::staleAfterMs() + 1000) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                QThread::msleep(50);
                watch.look();
                if (!watch.holder().locked) {
                    return true; // free again
                }
                if (watch.holder().raw != first) {
                    break;
                }
            }
            if (!watch.stale()) {
                showInfo(host.isEmpty() ? S(60131) : S(60108, host));
                continue;
            }
        }
        if (!mayClearForeignLock()) {
            showWarning(S(60109));
            continue;
        }
        const db::dotlock::Holder& judged = watch.holder();
        const QString since = judged.since.isValid() ? whenText(judged.since) : S(60133);
        const QString question = host.isEmpty() ? S(60132, since) : S(60115, host, since);
        if (ask(question, Yes | No, MsgType::Confirmation) != Yes) {
            continue;
        }
        QString error;
        if (db::dotlock::clearStale(file, judged.raw, &error)) {
            return true;
        }
        showError(S(60116, error));
    }
}

} // namespace kolvu
