#pragma once
// SessionRegistry: which programs have the database open, on this and other computers.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

namespace kolvu::db {

class Database;

// One open connection as the engine table "kolvu_sessions" records it.
struct SessionInfo {
    qint64 id = 0;
    QString host;
    qint64 pid = 0;
    QDateTime started;   // UTC
    QDateTime heartbeat; // UTC, written every heartbeat interval
    QString protocol;    // the locking protocol's word; empty in an older program's row
};

// The other programs on a file, as a connection of its own finds them in the
// session table, this process left out. error: they could not be found out
// (the file busy, the network, rights): nobody may then take the file for
// unused. A file damaged so that it cannot be read as a database names nobody.
struct OtherSessions {
    QList<SessionInfo> sessions;
    QString error;
    int errorCode = 0; // SQLite's primary result code of the failure
    bool alone() const { return sessions.isEmpty() && error.isEmpty(); }
    // "Rechner (PID 123)" lines, for a message.
    QString names() const;
};

// Each open Database enters a row in the engine table "kolvu_sessions" and
// removes it when it closes. Rows of a dead process on this computer (pid
// gone, reused or from before a reboot) and rows of other computers whose
// heartbeat is older than staleAfter are removed as stale. Exclusive work
// (reorganisation, restore, school-year change) refuses while othersOpen().
struct DatabaseOptions;
OtherSessions otherSessionsOn(const QString& filePath, const DatabaseOptions& options);

class SessionRegistry : public QObject {
    Q_OBJECT
public:
    explicit SessionRegistry(Database& database, QObject* parent = nullptr);
    ~SessionRegistry() override;

    void registerSelf();
    void unregisterSelf();
    qint64 ownId() const { return m_ownId; }

    // Writes this session's heartbeat (the timer does it while an event loop runs).
    void heartbeat();
    // The other live sessions; stale rows are removed on the way.
    QList<SessionInfo> others();
    bool othersOpen() { return !others().isEmpty(); }
    // "Rechner (PID 123)" lines of the other sessions, for a message.
    QString describeOthers();

    static int heartbeatIntervalSeconds();
    static int staleAfterSeconds();
    // Tests shorten the stale time.
    static void setStaleAfterSeconds(int seconds);

private:
    void ensureTable();
    bool hasProtocolColumn() const;
    void startHeartbeat();
    bool isStale(const QString& host, qint64 pid, const QString& bootId, const QString& processStart,
                 qint64 heartbeat, qint64 now) const;

    Database& m_database;
    qint64 m_ownId = 0;
    QTimer* m_timer = nullptr;
};

} // namespace kolvu::db
