/*
 * Keeps a kolvu_sessions table in the database, with one row for each process that has it open:
 * host, pid, boot id, process start, start time, heartbeat and lock protocol. registerSelf adds
 * this process's row, and a timer refreshes its heartbeat every minute, entering it again if
 * another process has deleted it. others() lists the other rows and deletes those that isStale
 * judges gone, either by a process check on the same host or by heartbeat age elsewhere.
 * otherSessionsOn opens a separate probe connection to list who works on a file, reporting
 * failures that might hide a session.
 */
#include "platform/db/SessionRegistry.h"

#include "platform/db/Database.h"
#include "platform/db/LockProtocol.h"
#include "platform/db/ThisProcess.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>
#include <sqlite3.h>

namespace kolvu::db {

namespace {

// Process-wide and shared by every registry; it applies only to sessions on other hosts.
int g_staleAfterSeconds = 10 * 60;
constexpr int kHeartbeatSeconds = 60;
// A heartbeat must never keep the user waiting on another computer's long write.
constexpr int kHeartbeatBusyMs = 200;

// Unix seconds computed by SQLite; heartbeats are written and "now" is read with this same
// expression.
const QString kNow = QStringLiteral("CAST(strftime('%s','now') AS INTEGER)");

} // namespace

SessionRegistry::SessionRegistry(Database& database, QObject* parent)
    : QObject(parent), m_database(database) {}

SessionRegistry::~SessionRegistry() = default;

int SessionRegistry::heartbeatIntervalSeconds() {
    return kHeartbeatSeconds;
}

int SessionRegistry::staleAfterSeconds() {
    return g_staleAfterSeconds;
}

void SessionRegistry::setStaleAfterSeconds(int seconds) {
    g_staleAfterSeconds = seconds;
}

void SessionRegistry::ensureTable() {
    m_database.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS kolvu_sessions ("
                       "Id INTEGER PRIMARY KEY AUTOINCREMENT, Host TEXT, Pid INTEGER, BootId TEXT, "
                       "ProcessStart TEXT, Started TEXT, Heartbeat INTEGER, Sperrverfahren TEXT)"));
    // An older program's table: each session says how it locks, so that an
    // opener that finds the folder's record lost knows what the others use.
    if (!hasProtocolColumn()) {
        m_database.exec(QStringLiteral("ALTER TABLE kolvu_sessions ADD COLUMN Sperrverfahren TEXT"));
    }
}

bool SessionRegistry::hasProtocolColumn() const {
    for (const ColumnInfo& column : m_database.columns(QStringLiteral("kolvu_sessions"))) {
        if (column.name.compare(QLatin1String("Sperrverfahren"), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

void SessionRegistry::registerSelf() {
    // The table is created and stale rows are purged before this process's row is inserted; its id
    // is kept for heartbeats and deletion.
    startHeartbeat();
    ensureTable();
    others(); // clears stale rows on the way
    const qint64 pid = process::ownPid();
    m_database.exec(
        QStringLiteral("INSERT INTO kolvu_sessions (Host, Pid, BootId, ProcessStart, Started, Heartbeat, "
                       "Sperrverfahren) VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%d %H:%M:%S','now'), %1, ?5)")
            .arg(kNow),
        QVariantList{process::hostName(), pid, process::bootId(), process::startTime(pid),
                     lockProtocolWord(m_database.lockProtocol())});
    m_ownId = m_database.lastInsertId();
}

void SessionRegistry::startHeartbeat() {
    // Needs a Qt application object to drive the timer, and is created only once, so calling
    // registerSelf again from heartbeat adds no second timer.
    if (QCoreApplication::instance() && !m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kHeartbeatSeconds * 1000);
        connect(m_timer, &QTimer::timeout, this, [this] {
            try {
                heartbeat();
            } catch (const Error&) {
                // The next beat tries again.
            }
        });
        m_timer->start();
    }
}

void SessionRegistry::unregisterSelf() {
    if (m_timer) {
        // The timer is stopped first: a beat after m_ownId is set to 0 would otherwise register
        // the session again.
        m_timer->stop();
    }
    if (m_ownId > 0 && m_database.isOpen()) {
        m_database.exec(QStringLiteral("DELETE FROM kolvu_sessions WHERE Id = ?1"), QVariantList{m_ownId});
    }
    m_ownId = 0;
}

void SessionRegistry::heartbeat() {
    // Skipped while a transaction is open, so no heartbeat write falls inside it.
    if (!m_database.isOpen() || m_database.inTransaction()) {
        return;
    }
    const int usual = m_database.busyTimeoutMs();
    m_database.setBusyTimeoutMs(kHeartbeatBusyMs);
    // The usual busy timeout comes back when the guard leaves scope, even if an error is thrown.
    const auto restore = qScopeGuard([&] { m_database.setBusyTimeoutMs(usual); });
    try {
        const int changed =
            m_ownId <= 0
                ? 0
                : m_database.exec(
                      QStringLiteral("UPDATE kolvu_sessions SET Heartbeat = %1 WHERE Id = ?1").arg(kNow),
                      QVariantList{m_ownId});
        // Nothing updated means the row is gone or no id is held; registerSelf then runs with the
        // short busy timeout still set.
        if (changed == 0) {
            // Another program took this session for stale (a long sleep): enter it again.
            registerSelf();
        }
    } catch (const Error& error) {
        // The low byte of an extended SQLite code is its primary code; busy and locked only skip
        // this beat.
        if ((error.code() & 0xff) != SQLITE_BUSY && (error.code() & 0xff) != SQLITE_LOCKED) {
            throw;
        }
    }
}

bool SessionRegistry::isStale(const QString& host, qint64 pid, const QString& boot, const QString& start,
                              qint64 heartbeat, qint64 now) const {
    // On this host, process::goneHere decides from pid, boot id and start time; elsewhere only the
    // heartbeat age counts. With now 1000, heartbeat 300 and the default 600 s, 700 > 600, so the
    // session is stale.
    if (host == process::hostName()) {
        return process::goneHere(host, pid, boot, start);
    }
    return now - heartbeat > g_staleAfterSeconds;
}

QList<SessionInfo> SessionRegistry::others() {
    QList<SessionInfo> result;
    if (!m_database.isOpen() || !m_database.tableExists(QStringLiteral("kolvu_sessions"))) {
        return result;
    }
    const qint64 now = m_database.selectValue(QStringLiteral("SELECT %1").arg(kNow)).toLongLong();
    // An older table without the column yields NULL there, so info.protocol is empty.
    const QString protocol = hasProtocolColumn() ? QStringLiteral("Sperrverfahren") : QStringLiteral("NULL");
    const SqlRows rows =
        m_database.select(QStringLiteral("SELECT Id, Host, Pid, BootId, ProcessStart, Started, Heartbeat, %1 "
                                         "FROM kolvu_sessions WHERE Id <> ?1")
                              .arg(protocol),
                          QVariantList{m_ownId});
    QVariantList stale;
    for (const QVariantList& row : rows.rows) {
        SessionInfo info;
        info.id = row.value(0).toLongLong();
        info.host = row.value(1).toString();
        info.pid = row.value(2).toLongLong();
        const qint64 beat = row.value(6).toLongLong();
        // Stale rows are only collected here and deleted after every row has been read.
        if (isStale(info.host, info.pid, row.value(3).toString(), row.value(4).toString(), beat, now)) {
            stale.append(info.id);
            continue;
        }
        info.started = dateTimeFromIso(row.value(5).toString());
        info.started.setTimeSpec(Qt::UTC);
        info.heartbeat = QDateTime::fromSecsSinceEpoch(beat, Qt::UTC);
        info.protocol = row.value(7).toString();
        result.append(info);
    }
    // Each deletion is tried on its own; a failure leaves that row for the next call.
    for (const QVariant& id : stale) {
        try {
            m_database.exec(QStringLiteral("DELETE FROM kolvu_sessions WHERE Id = ?1"), QVariantList{id});
        } catch (const Error&) {
            // Left for the next check; it does not count as open anyway.
        }
    }
    return result;
}

namespace {

QString namesOf(const QList<SessionInfo>& sessions) {
    // Formats each session as "host (PID n)", joined by commas.
    QStringList lines;
    for (const SessionInfo& info : sessions) {
        lines.append(QStringLiteral("%1 (PID %2)").arg(info.host).arg(info.pid));
    }
    return lines.join(QStringLiteral(", "));
}

} // namespace

QString SessionRegistry::describeOthers() {
    return namesOf(others());
}

QString OtherSessions::names() const {
    return namesOf(sessions);
}

OtherSessions otherSessionsOn(const QString& filePath, const DatabaseOptions& options) {
    OtherSessions result;
    try {
        Database probe;
        // A copy of the options with registerSession and create cleared is used for the probe.
        DatabaseOptions look = options;
        look.registerSession = false;
        look.create = false;
        probe.open(filePath, look);
        SessionRegistry sessions(probe);
        for (const SessionInfo& info : sessions.others()) {
            // Leaves out a row that has this process's host and pid.
            if (info.host != process::hostName() || info.pid != process::ownPid()) {
                result.sessions.append(info);
            }
        }
    } catch (const Error& error) {
        // A file that cannot be read as a database at all is no database
        // anybody works on; every other failure (busy, the network, rights)
        // may have hidden somebody.
        const int code = error.code() & 0xff;
        // Corrupt or not-a-database files give an empty result with no error; any other failure is
        // reported with its primary code.
        if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) {
            result.error = error.message();
            result.errorCode = code;
        }
    }
    return result;
}

} // namespace kolvu::db
