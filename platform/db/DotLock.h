#pragma once
// The dot-lock protocol: the lock is a directory "<file>.lock" beside the
// file (created atomically on every network file system), the same one that
// SQLite's unix-dotfile layer makes. This layer keeps it over SQLite's unix
// file layer without locks, so that the lock names its holder, shows that the
// holder still runs, is never written under once it was taken away, and so
// that a journal left by a crash is rolled back.
//
// The lock directory holds one file, "inhaber": the holder's computer,
// process, boot and the time the lock was taken, a token of this take, and a
// beat that a live holder renews while it keeps the lock. A holder killed or
// switched off leaves both behind; its beat then stands still.

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

struct sqlite3;

namespace kolvu::db::dotlock {

// The file layer to open a connection with; nullptr when this SQLite has no unix-none.
const char* vfsName();

struct Holder {
    bool locked = false;    // the lock directory, or something else in its place, is there
    bool notFolder = false; // a file (or anything but a folder) lies in the lock's place
    QString host;
    qint64 pid = 0;
    QString bootId;
    QString processStart;
    QDateTime since; // when the lock was taken (UTC)
    QByteArray raw;  // the holder file as read: the same bytes mean no beat since
    bool named() const { return !host.isEmpty(); }
    // The computer's name as a box may show it: without control or
    // direction characters, at most 64 characters. Empty: nobody to name.
    QString shownHost() const;
};

// The lock of the database file as it stands now.
Holder readHolder(const QString& databaseFile);
// The holder was a program of this computer, in this boot, and is gone: the
// lock is stale for sure. Proven by the program's own mark on this computer
// (which goes with the program), not by what the holder file says alone:
// anybody on the share can write that file.
bool holderGoneHere(const Holder& holder);

// Looks at a lock again and again: a holder whose file does not change for
// a few beats does not answer any more.
class Watch {
public:
    explicit Watch(QString databaseFile);
    // Reads the lock; a changed holder file starts the time anew.
    const Holder& look();
    const Holder& holder() const { return m_holder; }
    // Milliseconds the holder's file has stood as it is while it was watched.
    qint64 unchangedMs() const;
    // The holder has let several beats pass (or is gone from this computer).
    bool stale() const;

private:
    QString m_file;
    Holder m_holder;
    QElapsedTimer m_since;
};

// Takes a stale lock away: only the lock whose holder file still reads as
// raw is removed (so that a lock taken meanwhile stays). False with a German
// reason when it was not removed.
bool clearStale(const QString& databaseFile, const QByteArray& raw, QString* error);

// A holder proves that the lock is still its own before it writes, syncs or
// truncates the database file or its journal, when its last proof is older
// than this (milliseconds of a clock that goes on through a suspend): the
// holder file still holds what this take wrote, its token included. A lock
// found taken away (the holder did not answer for the stale time) is lost:
// nothing more is written through that connection, its transaction fails
// and is rolled back in memory, and the next statement takes the lock afresh.
qint64 proofIntervalMs();
// The clock of the proofs (milliseconds); nullptr: CLOCK_BOOTTIME. Tests move it.
using Clock = qint64 (*)();
void setClock(Clock clock);
// The connection lost its lock since this was last asked: the error it got comes from that.
bool takeLostLock(sqlite3* connection);

// How the lock directory is created (nullptr: mkdir); tests give the answers of other shares.
using MakeDirectory = int (*)(const char* path, unsigned int mode);
void setMakeDirectory(MakeDirectory make);

// A wait for the lock found that the share keeps showing a lock directory
// that is gone on the server (sshfs's cache of names): every hand-over then
// waits for that cache. Tests set it.
bool nameCacheSeen();
void setNameCacheSeen(bool seen);

// How often a holder renews its beat (milliseconds); tests shorten it.
int beatMs();
void setBeatMs(int ms);
// How long a holder's file must stand still before the lock counts as stale.
qint64 staleAfterMs();

// What this process asked of the file server through the dot lock's file
// layer: each lock taken (and given back), each read, write and sync of a
// database file or its journal is at least one round trip on a share.
struct Trips {
    quint64 locks = 0;
    quint64 reads = 0;
    quint64 writes = 0;
    quint64 syncs = 0;
    quint64 proofs = 0; // the holder file read to prove ownership (beats included)
};
Trips trips();
quint64 locksTaken();

} // namespace kolvu::db::dotlock
