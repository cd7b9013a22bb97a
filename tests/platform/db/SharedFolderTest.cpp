// One data folder for several computers: the locking protocol decided for the
// folder and recorded there, the dot lock with its holder, a stale lock, the
// crash journal under the dot lock, and statement groups.

#include "DbFixture.h"

#include "platform/db/DotLock.h"
#include "platform/db/LockProtocol.h"
#include "platform/db/Messages.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/ThisProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kolvu::db::test {
namespace {

const FileSystemInfo kLocal{0xEF53, QStringLiteral("ext2/ext3/ext4"), true};
const FileSystemInfo kShare{0x65735546, QStringLiteral("FUSE (sshfs)"), false};

TEST(LockProtocolDecision, FollowsTheFileSystemTypeAndTheRecord) {
    struct TypeCase {
        qint64 type;
        bool local;
    };
    const TypeCase types[] = {
        {0xEF53, true},      {0x58465342, true},  {0x9123683E, true},  {0x01021994, true},
        {0x794C7630, true},  {0x2FC12FC1, true},  {0x4D44, true},      {0x6969, false},
        {0x517B, false},     {0xFF534D42, false}, {0xFE534D42, false}, {0x65735546, false},
        {0x01021997, false}, {0x00C36400, false}, {0x12345678, false},
    };
    for (const TypeCase& c : types) {
        EXPECT_EQ(fileSystemOfType(c.type).local, c.local) << std::hex << c.type;
    }

    auto recordOf = [](const char* word, std::optional<LockProtocol> protocol) {
        ProtocolRecord record;
        record.present = true;
        record.protocol = protocol;
        record.word = QString::fromLatin1(word);
        return record;
    };
    ProtocolRecord none;
    ProtocolRecord damaged;
    damaged.damaged = true;
    const ProtocolRecord posix = recordOf("unix-posix", LockProtocol::Posix);
    const ProtocolRecord dot = recordOf("unix-dotfile", LockProtocol::DotFile);
    const ProtocolRecord unknown = recordOf("unix-afp", std::nullopt);
    ProtocolRecord notPlain;
    notPlain.notPlainFile = true;
    using Refusal = ProtocolDecision::Refusal;
    auto useOf = [](bool network, bool dotLockSeen, bool posixUsersSeen, bool notKnown) {
        FolderUse use;
        use.network = network;
        use.dotLockSeen = dotLockSeen;
        use.posixUsersSeen = posixUsersSeen;
        use.unknown = notKnown;
        return use;
    };
    const FolderUse local = useOf(false, false, false, false);
    const FolderUse share = useOf(true, false, false, false);
    const FolderUse dotSeen = useOf(false, true, false, false);
    const FolderUse posixSeen = useOf(false, false, true, false);
    const FolderUse bothSeen = useOf(false, true, true, false);
    const FolderUse notKnown = useOf(false, false, false, true);
    const FolderUse shareNotKnown = useOf(true, false, false, true);
    struct DecisionCase {
        const char* name;
        ProtocolRecord record;
        FolderUse use;
        LockProtocol protocol;
        bool writeRecord;
        Refusal refused;
    };
    const DecisionCase decisions[] = {
        {"first use, local", none, local, LockProtocol::Posix, true, Refusal::None},
        {"first use, share", none, share, LockProtocol::DotFile, true, Refusal::None},
        {"local on a POSIX folder", posix, local, LockProtocol::Posix, false, Refusal::None},
        {"local on a POSIX folder beside other local programs", posix, posixSeen, LockProtocol::Posix, false,
         Refusal::None},
        {"local on a POSIX folder, who else is there unknown", posix, notKnown, LockProtocol::Posix, false,
         Refusal::None},
        {"share on a POSIX folder", posix, share, LockProtocol::DotFile, true, Refusal::None},
        {"share on a POSIX folder, who else is there unknown", posix, shareNotKnown, LockProtocol::DotFile,
         true, Refusal::OthersUnknown},
        {"local on a dot-lock folder", dot, local, LockProtocol::DotFile, false, Refusal::None},
        {"share on a dot-lock folder", dot, share, LockProtocol::DotFile, false, Refusal::None},
        {"unknown record", unknown, local, LockProtocol::Posix, false, Refusal::UnknownWord},
        {"something else in the record's place", notPlain, share, LockProtocol::Posix, false,
         Refusal::NotPlainFile},
        // The record replaced (an old copy of the folder) or lost while others work through the share.
        {"POSIX record, dot lock in use", posix, dotSeen, LockProtocol::DotFile, true, Refusal::None},
        {"record lost, dot lock in use", none, dotSeen, LockProtocol::DotFile, true, Refusal::None},
        {"record damaged, dot lock in use", damaged, dotSeen, LockProtocol::DotFile, true, Refusal::None},
        {"record damaged, alone", damaged, local, LockProtocol::Posix, true, Refusal::None},
        {"record lost, local programs only", none, posixSeen, LockProtocol::Posix, true, Refusal::None},
        {"record lost, who else is there unknown", none, notKnown, LockProtocol::DotFile, true,
         Refusal::OthersUnknown},
        {"record lost, both protocols in use", none, bothSeen, LockProtocol::DotFile, true,
         Refusal::OthersUsePosix},
    };
    for (const DecisionCase& c : decisions) {
        const ProtocolDecision d = decideProtocol(c.record, c.use);
        EXPECT_EQ(d.refused, c.refused) << c.name;
        if (c.refused == Refusal::None) {
            EXPECT_EQ(d.protocol, c.protocol) << c.name;
            EXPECT_EQ(d.writeRecord, c.writeRecord) << c.name;
        }
    }
}

TEST(LockProtocolDecision, ThisMachinesFolderIsMeasuredByStatfs) {
    QTemporaryDir dir;
    const FileSystemInfo info = fileSystemOf(dir.filePath(QStringLiteral("DATEN/nicht/da")));
    EXPECT_NE(info.type, 0);
    EXPECT_FALSE(info.name.isEmpty());
}

// A folder whose file system the test chooses.
class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        fileSystem = kLocal;
        setFileSystemProbe([this](const QString&) { return fileSystem; });
        dotlock::setBeatMs(20);
    }
    void TearDown() override {
        setFileSystemProbe(nullptr);
        dotlock::setBeatMs(5000);
        SessionRegistry::setStaleAfterSeconds(600);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("kolvu.sqlite")); }
    QString recordWord() const {
        QFile file(protocolRecordPath(path()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
    bool lockThere() const { return QFileInfo(lockDirectoryPath(path())).isDir(); }

    void createWith(Database& db) {
        db.open(path());
        db.exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY, v TEXT)"));
        db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('a')"));
    }

    // A session row as another computer's program leaves it, with a fresh heartbeat.
    void enterForeignSession(Database& db, const QString& host) {
        db.exec(
            QStringLiteral("INSERT INTO kolvu_sessions (Host, Pid, BootId, ProcessStart, Started, Heartbeat) "
                           "VALUES (?1, 4711, 'b', 's', '2024-03-01 08:00:00', "
                           "CAST(strftime('%s','now') AS INTEGER))"),
            QVariantList{host});
    }

    FileSystemInfo fileSystem;
    QTemporaryDir m_dir;
};

TEST_F(SharedFolderTest, TheFirstOpenerRecordsTheProtocolAndEveryLaterOneHonoursIt) {
    struct Case {
        const char* name;
        FileSystemInfo first;
        FileSystemInfo later;
        const char* word;
        LockProtocol protocol;
    };
    const Case cases[] = {
        {"local folder", kLocal, kLocal, "unix-posix", LockProtocol::Posix},
        {"first from the share, then on the server", kShare, kLocal, "unix-dotfile", LockProtocol::DotFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        QFile::remove(protocolRecordPath(path()));
        fileSystem = c.first;
        {
            Database first;
            createWith(first);
            EXPECT_EQ(first.lockProtocol(), c.protocol);
        }
        EXPECT_EQ(recordWord(), QString::fromLatin1(c.word));
        fileSystem = c.later;
        Database later;
        later.open(path());
        EXPECT_EQ(later.lockProtocol(), c.protocol);
        EXPECT_EQ(later.fileSystem().name, c.later.name);
        EXPECT_EQ(recordWord(), QString::fromLatin1(c.word));
        // The dot lock is a directory beside the file that names its holder while it is held.
        later.begin();
        later.exec(QStringLiteral("UPDATE t SET v = 'b'"));
        EXPECT_EQ(lockThere(), c.protocol == LockProtocol::DotFile);
        if (c.protocol == LockProtocol::DotFile) {
            const dotlock::Holder holder = dotlock::readHolder(path());
            EXPECT_EQ(holder.host, process::hostName());
            EXPECT_EQ(holder.pid, process::ownPid());
            EXPECT_LE(qAbs(holder.since.secsTo(QDateTime::currentDateTimeUtc())), 5);
        }
        later.commit();
        EXPECT_FALSE(lockThere());
    }
}

// A computer on the share finds the folder recorded for POSIX locks by the
// server, which opened it locally: the folder changes over only when nobody
// else has it open, for a POSIX lock and a dot lock do not see each other.
TEST_F(SharedFolderTest, AnOpenerWithAnotherProtocolIsRefusedWhileOthersWork) {
    Database server;
    createWith(server);
    ASSERT_EQ(recordWord(), QStringLiteral("unix-posix"));
    enterForeignSession(server, QStringLiteral("PC-Ausleihe"));

    fileSystem = kShare;
    Database client;
    try {
        client.open(path());
        FAIL() << "opened beside a program that uses POSIX locks";
    } catch (const Error& error) {
        EXPECT_TRUE(error.isLocked());
        EXPECT_TRUE(error.message().contains(QStringLiteral("PC-Ausleihe (PID 4711)")))
            << error.message().toStdString();
    }
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(recordWord(), QStringLiteral("unix-posix"));

    // The other computer closes; the server's own program closes too.
    server.exec(QStringLiteral("DELETE FROM kolvu_sessions WHERE Host = 'PC-Ausleihe'"));
    server.close();
    client.open(path());
    EXPECT_EQ(client.lockProtocol(), LockProtocol::DotFile);
    EXPECT_EQ(recordWord(), QStringLiteral("unix-dotfile"));
    client.close();

    // From now on the server opens the folder with the dot lock too.
    fileSystem = kLocal;
    server.open(path());
    EXPECT_EQ(server.lockProtocol(), LockProtocol::DotFile);
}

TEST_F(SharedFolderTest, ARecordOfAnUnknownProtocolIsRefused) {
    {
        Database db;
        createWith(db);
    }
    QFile record(protocolRecordPath(path()));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    record.write("unix-afp\n");
    record.close();
    Database db;
    try {
        db.open(path());
        FAIL() << "opened with a protocol it does not know";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("\"unix-afp\"")))
            << error.message().toStdString();
    }
    EXPECT_EQ(recordWord(), QStringLiteral("unix-afp"));
}

TEST_F(SharedFolderTest, EveryConnectionUsesTheRollbackJournalAFullSyncAndNoMemoryMap) {
    for (const FileSystemInfo& where : {kLocal, kShare}) {
        SCOPED_TRACE(where.name.toStdString());
        QFile::remove(path());
        QFile::remove(protocolRecordPath(path()));
        fileSystem = where;
        Database db;
        createWith(db);
        EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA mmap_size")).toInt(), 0);
    }
}

// ---- The dot lock's holder -------------------------------------------------------------------

DatabaseOptions dotLocked(int busyMs = 5000) {
    DatabaseOptions options;
    options.protocol = LockProtocol::DotFile;
    options.registerSession = false;
    options.busyTimeoutMs = busyMs;
    return options;
}

// A computer that dies in the middle of a write: the changed pages have gone
// into the file, the old ones wait in the journal, the lock stays behind.
pid_t dieWhileWriting(const QString& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            Database db;
            db.open(file, dotLocked());
            db.exec(QStringLiteral("PRAGMA cache_size = 2"));
            db.begin();
            db.exec(QStringLiteral("UPDATE t SET v = 'halb geschrieben'"));
            ::kill(::getpid(), SIGKILL);
        } catch (const std::exception& error) {
            fprintf(stderr, "child: %s\n", error.what());
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(SharedFolderTest, AKilledHoldersLockIsNamedClearedAndItsHalfWriteRolledBack) {
    {
        Database db;
        db.open(path(), dotLocked());
        db.exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY, v TEXT)"));
        db.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO t (v) SELECT 'Zeile ' || i || ' ' || hex(randomblob(30)) FROM n"));
    }
    const pid_t dead = dieWhileWriting(path());
    ASSERT_TRUE(lockThere());
    ASSERT_TRUE(QFileInfo(path() + QStringLiteral("-journal")).size() > 0);

    const dotlock::Holder holder = dotlock::readHolder(path());
    EXPECT_EQ(holder.host, process::hostName());
    EXPECT_EQ(holder.pid, qint64(dead));
    EXPECT_TRUE(dotlock::holderGoneHere(holder));

    // A waiting program is told who holds the database, and since when.
    Database waiting;
    try {
        waiting.open(path(), dotLocked(60));
        FAIL() << "read past the lock";
    } catch (const Error& error) {
        EXPECT_TRUE(error.isLocked());
        EXPECT_TRUE(
            error.message().contains(QStringLiteral("von %1 benutzt (seit ").arg(process::hostName())))
            << error.message().toStdString();
    }

    QString why;
    ASSERT_TRUE(dotlock::clearStale(path(), holder.raw, &why)) << why.toStdString();
    EXPECT_FALSE(lockThere());
    waiting.open(path(), dotLocked());
    // The journal counts as hot under the dot lock too: the write is taken back.
    EXPECT_EQ(
        waiting.selectValue(QStringLiteral("SELECT COUNT(*) FROM t WHERE v = 'halb geschrieben'")).toInt(),
        0);
    EXPECT_EQ(waiting.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 3000);
    EXPECT_EQ(waiting.selectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-journal")));
}

// Writes a lock as another computer's program leaves it.
void forgeLock(const QString& file, const QByteArray& holderText) {
    ASSERT_TRUE(QDir().mkpath(lockDirectoryPath(file)));
    QFile holder(lockDirectoryPath(file) + QStringLiteral("/inhaber"));
    ASSERT_TRUE(holder.open(QIODevice::WriteOnly));
    holder.write(holderText);
}

TEST_F(SharedFolderTest, AnotherComputersLockIsStaleOnlyWhenItsBeatStandsStill) {
    Database db;
    createWith(db);
    db.close();
    const QByteArray pc2 =
        "host=PC-2\npid=1234\nboot=x\nstart=1\nsince=2024-03-01T10:41:00Z\nbeat=000000000007\n";
    forgeLock(path(), pc2);

    dotlock::Watch watch(path());
    EXPECT_EQ(watch.look().host, QStringLiteral("PC-2"));
    EXPECT_FALSE(watch.stale());
    EXPECT_FALSE(dotlock::holderGoneHere(watch.holder()));
    while (!watch.stale() && watch.unchangedMs() < 10 * dotlock::staleAfterMs()) {
        QThread::msleep(5);
        watch.look();
    }
    EXPECT_TRUE(watch.stale());
    EXPECT_GE(watch.unchangedMs(), dotlock::staleAfterMs());

    // Only the lock that was judged goes: one taken meanwhile stays.
    QString why;
    EXPECT_FALSE(dotlock::clearStale(path(), "host=PC-3\n", &why));
    EXPECT_TRUE(lockThere());
    EXPECT_EQ(dotlock::readHolder(path()).raw, pc2);
    EXPECT_TRUE(dotlock::clearStale(path(), pc2, &why)) << why.toStdString();
    EXPECT_FALSE(lockThere());
    EXPECT_TRUE(
        QDir(m_dir.path()).entryList({QStringLiteral("*.lock*")}, QDir::Dirs | QDir::Files).isEmpty());
}

TEST_F(SharedFolderTest, ALiveHolderBeatsWhileItKeepsTheLock) {
    Database holderDb;
    holderDb.open(path(), dotLocked());
    holderDb.exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY, v TEXT)"));
    // A long transaction: the UI thread is busy, the beat goes on.
    holderDb.begin();
    holderDb.exec(QStringLiteral("INSERT INTO t (v) VALUES ('lang')"));
    dotlock::Watch watch(path());
    watch.look();
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 3 * dotlock::staleAfterMs()) {
        QThread::msleep(5);
        watch.look();
        ASSERT_FALSE(watch.stale()) << "after " << watched.elapsed() << " ms";
    }
    holderDb.commit();
    EXPECT_FALSE(watch.look().locked);
}

// ---- A holder that did not answer ------------------------------------------------------------

// The clock of the proofs of ownership, moved by the test.
std::atomic<qint64> g_testNow{1000000};
qint64 testNow() {
    return g_testNow.load();
}

struct TestClock {
    TestClock() { dotlock::setClock(testNow); }
    ~TestClock() { dotlock::setClock(nullptr); }
};

void makeTableOfTwo(const QString& file) {
    Database db;
    db.open(file, dotLocked());
    db.exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY, v TEXT)"));
    db.exec(QStringLiteral("INSERT INTO t (Id, v) VALUES (1, 'vorher'), (2, 'zwei')"));
}

void rewriteHolderFile(const QString& file, const QByteArray& text) {
    QFile holder(lockDirectoryPath(file) + QStringLiteral("/inhaber"));
    ASSERT_TRUE(holder.open(QIODevice::WriteOnly | QIODevice::Truncate));
    holder.write(text);
}

const QByteArray kDeadProcessOfPc2 =
    "host=PC-2\npid=4711\nboot=x\nstart=1\nsince=2024-03-01T10:41:00Z\nbeat=000000000001\n";

// A holder stops answering in the middle of a transaction (a laptop's lid
// closed, a paused machine, a hung share), and its lock is taken away. When
// it answers again, more than the proof's interval later on its clock, its
// next write proves ownership, finds the lock another's, and fails: nothing
// it kept in memory reaches the file, the lock stays as it is now, and the
// holder goes on with the lock taken afresh.
TEST_F(SharedFolderTest, AHolderWhoseLockWasTakenAwayWritesNothingAndGoesOnWithALockTakenAfresh) {
    const TestClock clock;
    dotlock::setBeatMs(60000); // no beat in between: only the proofs before the writes
    enum class TakenAway { Cleared, HeldByAnother, RewrittenToNameAnother };
    struct Case {
        const char* name;
        TakenAway what;
    };
    const Case cases[] = {
        {"cleared and used by another desk", TakenAway::Cleared},
        {"cleared and held by another desk", TakenAway::HeldByAnother},
        {"holder file rewritten to name a dead process of another computer",
         TakenAway::RewrittenToNameAnother},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        makeTableOfTwo(path());
        Database holder;
        holder.open(path(), dotLocked(200));
        holder.exec(QStringLiteral("PRAGMA cache_size = 2")); // pages go to the file before the commit
        holder.begin();
        holder.exec(QStringLiteral("UPDATE t SET v = 'eingefroren' WHERE Id = 1"));
        // Within the interval a write asks nothing more of the share.
        const quint64 proofs = dotlock::trips().proofs;
        g_testNow += dotlock::proofIntervalMs() / 2;
        holder.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO t (Id, v) SELECT i, 'eingefroren ' || hex(randomblob(40)) FROM n"));
        EXPECT_EQ(dotlock::trips().proofs, proofs);

        const dotlock::Holder frozen = dotlock::readHolder(path());
        ASSERT_TRUE(frozen.locked);
        Database other;
        if (c.what == TakenAway::RewrittenToNameAnother) {
            rewriteHolderFile(path(), kDeadProcessOfPc2);
        } else {
            QString why;
            ASSERT_TRUE(dotlock::clearStale(path(), frozen.raw, &why)) << why.toStdString();
            other.open(path(), dotLocked());
            other.exec(QStringLiteral("UPDATE t SET v = 'vom anderen' WHERE Id = 1"));
            if (c.what == TakenAway::HeldByAnother) {
                other.begin();
                other.exec(QStringLiteral("UPDATE t SET v = 'offen' WHERE Id = 2"));
            }
        }
        const QByteArray lockNow = dotlock::readHolder(path()).raw;

        g_testNow += dotlock::proofIntervalMs() + 1;
        try {
            holder.commit();
            FAIL() << "committed under a lock taken away";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), message(msg::LockLost));
        }
        EXPECT_GT(dotlock::trips().proofs, proofs);
        // The failed transaction is given up as a caller gives it up; in the file there is nothing of it.
        EXPECT_NO_THROW(holder.rollback());
        EXPECT_EQ(lockThere(), c.what != TakenAway::Cleared);
        EXPECT_EQ(dotlock::readHolder(path()).raw, lockNow);

        if (c.what == TakenAway::HeldByAnother) {
            other.commit();
        }
        if (c.what == TakenAway::RewrittenToNameAnother) {
            QString why;
            ASSERT_TRUE(dotlock::clearStale(path(), kDeadProcessOfPc2, &why)) << why.toStdString();
        }
        // The lock taken afresh shows the file as the other desk left it.
        const QString first = c.what == TakenAway::RewrittenToNameAnother ? QStringLiteral("vorher")
                                                                          : QStringLiteral("vom anderen");
        EXPECT_EQ(holder.selectValue(QStringLiteral("SELECT v FROM t WHERE Id = 1")).toString(), first);
        EXPECT_EQ(holder.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
        EXPECT_EQ(holder.selectValue(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        holder.exec(QStringLiteral("UPDATE t SET v = 'danach' WHERE Id = 2"));
        EXPECT_FALSE(lockThere());
        other.close();
        holder.close();
        Database after;
        after.open(path(), dotLocked());
        EXPECT_EQ(after.selectValue(QStringLiteral("SELECT v FROM t WHERE Id = 2")).toString(),
                  QStringLiteral("danach"));
    }
}

// The beat thread finds the lock taken away while the holder's UI thread is
// busy: the next write fails at once, without waiting for the interval.
TEST_F(SharedFolderTest, TheBeatMarksALockTakenAwayLost) {
    const TestClock clock;
    makeTableOfTwo(path());
    Database holder;
    holder.open(path(), dotLocked());
    holder.begin();
    holder.exec(QStringLiteral("UPDATE t SET v = 'eingefroren' WHERE Id = 1"));
    QString why;
    ASSERT_TRUE(dotlock::clearStale(path(), dotlock::readHolder(path()).raw, &why)) << why.toStdString();
    const quint64 proofs = dotlock::trips().proofs;
    QElapsedTimer waited;
    waited.start();
    while (dotlock::trips().proofs == proofs && waited.elapsed() < 5000) {
        QThread::msleep(5);
    }
    EXPECT_THROW(holder.commit(), Error);
    EXPECT_FALSE(lockThere());
    EXPECT_EQ(holder.selectValue(QStringLiteral("SELECT v FROM t WHERE Id = 1")).toString(),
              QStringLiteral("vorher"));
}

// A real holder, stopped as a closed laptop is, longer than the stale time:
// the other program clears its lock and writes; the holder, continued, fails
// its commit and the other's work stays.
TEST_F(SharedFolderTest, AHolderStoppedLongerThanTheStaleTimeDoesNotWriteOverTheOthersWork) {
    makeTableOfTwo(path());
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 1;
        try {
            Database db;
            db.open(path(), dotLocked());
            db.exec(QStringLiteral("PRAGMA cache_size = 2"));
            db.begin();
            db.exec(QStringLiteral("UPDATE t SET v = 'eingefroren' WHERE Id = 1"));
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
            char byte = 0;
            [[maybe_unused]] const ssize_t heard = ::read(go[0], &byte, 1);
            try {
                db.commit();
                code = 2; // written under a lock it lost
            } catch (const Error& error) {
                code = error.message() == message(msg::LockLost) ? 0 : 3;
            }
        } catch (const std::exception&) {
            code = 4;
        }
        ::_exit(code);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGSTOP);
    dotlock::Watch watch(path());
    watch.look();
    QElapsedTimer waited;
    waited.start();
    while (!watch.stale() && waited.elapsed() < 10000) {
        QThread::msleep(5);
        watch.look();
    }
    ASSERT_TRUE(watch.stale());
    QString why;
    ASSERT_TRUE(dotlock::clearStale(path(), watch.holder().raw, &why)) << why.toStdString();
    Database other;
    other.open(path(), dotLocked());
    other.exec(QStringLiteral("UPDATE t SET v = 'vom anderen' WHERE Id = 1"));
    other.begin();
    other.exec(QStringLiteral("UPDATE t SET v = 'offen' WHERE Id = 2"));
    ::kill(child, SIGCONT);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(lockThere());
    other.commit();
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT group_concat(v, ',') FROM t ORDER BY Id")).toString(),
              QStringLiteral("vom anderen,offen"));
    EXPECT_EQ(other.selectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    for (int fd : {ready[0], ready[1], go[0], go[1]}) {
        ::close(fd);
    }
}

// SMB through FUSE answers EIO instead of EEXIST when the lock directory is there.
int mkdirAnsweringEio(const char* path, unsigned int mode) {
    if (::mkdir(path, mode_t(mode)) == 0) {
        return 0;
    }
    errno = EIO;
    return -1;
}

int mkdirAlwaysFailing(const char*, unsigned int) {
    errno = EIO;
    return -1;
}

TEST_F(SharedFolderTest, AnIoErrorOnCreatingTheLockIsABusyLockWhileTheLockIsThere) {
    makeTableOfTwo(path());
    struct Restore {
        ~Restore() { dotlock::setMakeDirectory(nullptr); }
    } restore;
    Database holder;
    holder.open(path(), dotLocked());
    holder.begin();
    holder.exec(QStringLiteral("UPDATE t SET v = 'gehalten' WHERE Id = 1"));
    dotlock::setMakeDirectory(mkdirAnsweringEio);
    Database waiting;
    try {
        waiting.open(path(), dotLocked(60));
        FAIL() << "read past the lock";
    } catch (const Error& error) {
        EXPECT_TRUE(error.isLocked()) << error.message().toStdString();
    }
    holder.commit();
    waiting.open(path(), dotLocked(60));
    EXPECT_EQ(waiting.selectValue(QStringLiteral("SELECT v FROM t WHERE Id = 1")).toString(),
              QStringLiteral("gehalten"));
    // An error that stays while no lock directory is there is one of the disk or the share.
    dotlock::setMakeDirectory(mkdirAlwaysFailing);
    try {
        waiting.selectValue(QStringLiteral("SELECT v FROM t WHERE Id = 1"));
        FAIL() << "read without a lock";
    } catch (const Error& error) {
        EXPECT_FALSE(error.isLocked()) << error.message().toStdString();
        EXPECT_EQ(error.code() & 0xff, SQLITE_IOERR) << error.message().toStdString();
    }
}

// A program that waited marks the lock, so that a newcomer stands back and the
// waiting one gets its turn; a mark left behind by a program that is gone
// holds up nobody for long.
TEST_F(SharedFolderTest, AWaitingMarkLeftBehindHoldsUpANewcomerOnlyBriefly) {
    Database db;
    db.open(path(), dotLocked());
    db.exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY, v TEXT)"));
    const QString mark = path() + QStringLiteral(".lock-wartet");
    ASSERT_TRUE(QDir().mkdir(mark));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
    EXPECT_GE(timer.elapsed(), 40);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(QFileInfo::exists(mark));
    timer.restart();
    db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
    EXPECT_LT(timer.elapsed(), 40);
}

// A look at the other programs that fails, a busy file included, says so: nobody may take it for "none".
TEST_F(SharedFolderTest, ALookAtTheOtherProgramsThatFailsIsNoAnswer) {
    Database db;
    createWith(db);
    enterForeignSession(db, QStringLiteral("PC-Ausleihe"));
    DatabaseOptions options;
    options.busyTimeoutMs = 30;
    const OtherSessions seen = otherSessionsOn(path(), options);
    EXPECT_TRUE(seen.error.isEmpty()) << seen.error.toStdString();
    EXPECT_EQ(seen.names(), QStringLiteral("PC-Ausleihe (PID 4711)"));

    db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const OtherSessions busy = otherSessionsOn(path(), options);
    EXPECT_FALSE(busy.error.isEmpty());
    EXPECT_FALSE(busy.alone());
    db.exec(QStringLiteral("ROLLBACK"));
}

// ---- What a crash, a restore or another computer leaves in the data folder -------------------

// One case each: what lies beside the file, and what an opener (or a look at
// the lock) must make of it.
TEST_F(SharedFolderTest, StrangeFilesBesideTheDatabaseAreMendedOrRefusedAtOnce) {
    enum class Outcome {
        DotLockRecorded, // opens with the dot lock, the record says so again
        PosixRecorded,   // opens with POSIX locks, the record says so again
        RefusedNamingIt, // refused at once, the message names what lies there
        LockFileCleared, // a file in the lock's place is named and taken away by the stale lock's question
        MarkerIgnored,   // a marker that cannot be removed holds nobody back for long
        NameShownClean,  // the holder's name is shown without control characters, cut short
        NotGoneForSure,  // a holder file naming this computer proves nothing by itself
    };
    const QString record = protocolRecordPath(path());
    const QString lock = lockDirectoryPath(path());
    auto writeFile = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    struct Case {
        const char* name;
        bool anotherDeskWorks; // a desk on the share has the file open with the dot lock
        std::function<void()> make;
        Outcome outcome;
    };
    const Case cases[] = {
        {"record missing while a desk works on the share", true, [&] { QFile::remove(record); },
         Outcome::DotLockRecorded},
        {"record empty while a desk works on the share", true, [&] { writeFile(record, ""); },
         Outcome::DotLockRecorded},
        {"record empty, nobody else", false, [&] { writeFile(record, ""); }, Outcome::PosixRecorded},
        {"record garbage", true, [&] { writeFile(record, QByteArray("\x00\xff\x1bunix", 7) + "\n\n"); },
         Outcome::DotLockRecorded},
        {"record replaced by an old copy", true, [&] { writeFile(record, "unix-posix\n"); },
         Outcome::DotLockRecorded},
        {"record missing, a lock folder there", false,
         [&] {
             QFile::remove(record);
             forgeLock(path(), "host=PC-2\npid=1\n");
         },
         Outcome::DotLockRecorded},
        {"record a directory", true,
         [&] {
             QFile::remove(record);
             ASSERT_TRUE(QDir().mkpath(record + QStringLiteral("/x")));
         },
         Outcome::RefusedNamingIt},
        {"record a FIFO", false,
         [&] {
             QFile::remove(record);
             ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0644), 0);
         },
         Outcome::RefusedNamingIt},
        {"record a link", false,
         [&] {
             QFile::remove(record);
             writeFile(m_dir.filePath(QStringLiteral("anderswo")), "unix-posix\n");
             ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("anderswo")), record));
         },
         Outcome::RefusedNamingIt},
        {"lock a plain file", false, [&] { writeFile(lock, "irgendwas"); }, Outcome::LockFileCleared},
        {"marker a file", false, [&] { writeFile(path() + QStringLiteral(".lock-wartet"), "x"); },
         Outcome::MarkerIgnored},
        {"marker a folder with something in it", false,
         [&] { ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral(".lock-wartet/x"))); },
         Outcome::MarkerIgnored},
        {"holder named with control and direction characters", false,
         [&] {
             forgeLock(path(), "host=PC\x1b[2J\xe2\x80\xae"
                               "2\x07\n" +
                                   QByteArray(10000, 'A') + "\npid=1\n");
         },
         Outcome::NameShownClean},
        {"holder file naming this computer and a process that does not run", false,
         [&] {
             forgeLock(
                 path(),
                 QStringLiteral("host=%1\npid=999999999\nboot=%2\nstart=12345\nsince=2024-03-01T10:41:00Z\n")
                     .arg(process::hostName(), process::bootId())
                     .toUtf8());
         },
         Outcome::NotGoneForSure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_dir.path()));
        fileSystem = kLocal;
        {
            Database first;
            createWith(first);
        }
        // The other desk reached the folder through the share, changed it to
        // the dot lock and works there (its program is not this one).
        if (c.anotherDeskWorks) {
            fileSystem = kShare;
            Database desk;
            desk.open(path());
            ASSERT_EQ(desk.lockProtocol(), LockProtocol::DotFile);
            desk.exec(QStringLiteral("INSERT INTO kolvu_sessions (Host, Pid, BootId, ProcessStart, Started, "
                                     "Heartbeat, Sperrverfahren) VALUES ('PC-Ausleihe', 4711, 'b', 's', "
                                     "'2024-03-01 08:00:00', CAST(strftime('%s','now') AS INTEGER), "
                                     "'unix-dotfile')"));
            fileSystem = kLocal;
        }
        c.make();
        QElapsedTimer timer;
        timer.start();
        switch (c.outcome) {
        case Outcome::DotLockRecorded:
        case Outcome::PosixRecorded: {
            const LockProtocol expected =
                c.outcome == Outcome::DotLockRecorded ? LockProtocol::DotFile : LockProtocol::Posix;
            Database server;
            if (QFileInfo(lock).isDir()) {
                // Another holds the lock now: the opener waits for it with the dot lock.
                DatabaseOptions options;
                options.busyTimeoutMs = 50;
                EXPECT_THROW(server.open(path(), options), Error);
            } else {
                server.open(path());
                EXPECT_EQ(server.lockProtocol(), expected);
                server.exec(QStringLiteral("INSERT INTO t (v) VALUES ('Server')"));
            }
            EXPECT_EQ(recordWord(), lockProtocolWord(expected));
            EXPECT_TRUE(
                QDir(m_dir.path()).entryList({QStringLiteral("*-defekt-*")}, QDir::AllEntries).isEmpty());
            break;
        }
        case Outcome::RefusedNamingIt: {
            Database server;
            try {
                server.open(path());
                ADD_FAILURE() << "opened beside " << c.name;
            } catch (const Error& error) {
                EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(record)))
                    << error.message().toStdString();
            }
            EXPECT_LT(timer.elapsed(), 2000);
            EXPECT_TRUE(QFileInfo(record).exists() || QFileInfo(record).isSymLink());
            break;
        }
        case Outcome::LockFileCleared: {
            dotlock::Watch watch(path());
            const dotlock::Holder& holder = watch.look();
            EXPECT_TRUE(holder.locked);
            EXPECT_TRUE(holder.notFolder);
            Database waiting;
            try {
                waiting.open(path(), dotLocked(30));
                ADD_FAILURE() << "read past the file in the lock's place";
            } catch (const Error& error) {
                EXPECT_TRUE(error.isLocked());
                EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(lock)))
                    << error.message().toStdString();
            }
            QString why;
            EXPECT_TRUE(dotlock::clearStale(path(), holder.raw, &why)) << why.toStdString();
            EXPECT_FALSE(QFileInfo::exists(lock));
            waiting.open(path(), dotLocked());
            EXPECT_EQ(waiting.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
            break;
        }
        case Outcome::MarkerIgnored: {
            Database db;
            db.open(path(), dotLocked());
            db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
            QThread::msleep(2 * dotlock::staleAfterMs());
            db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
            timer.restart();
            for (int i = 0; i < 10; ++i) {
                db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('x')"));
            }
            // Standing back for each of them would take 600 ms.
            EXPECT_LT(timer.elapsed(), 300);
            break;
        }
        case Outcome::NameShownClean: {
            const dotlock::Holder holder = dotlock::readHolder(path());
            const QString shown = holder.shownHost();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("PC[2J2"))) << shown.toStdString();
            EXPECT_LE(shown.size(), 64);
            Database waiting;
            try {
                waiting.open(path(), dotLocked(30));
                ADD_FAILURE() << "read past the lock";
            } catch (const Error& error) {
                const QString text = error.message();
                EXPECT_TRUE(text.contains(shown)) << text.toStdString();
                EXPECT_FALSE(text.contains(QChar(0x1b)));
                EXPECT_FALSE(text.contains(QChar(0x202e)));
                EXPECT_FALSE(text.contains(QChar(0x07)));
                EXPECT_LT(text.size(), 300);
            }
            break;
        }
        case Outcome::NotGoneForSure: {
            dotlock::Watch watch(path());
            EXPECT_FALSE(dotlock::holderGoneHere(watch.look()));
            EXPECT_FALSE(watch.stale());
            break;
        }
        }
        // Nothing put aside stays behind.
        EXPECT_TRUE(
            QDir(m_dir.path()).entryList({QStringLiteral("*.lock-alt-*")}, QDir::AllEntries).isEmpty());
    }
}

// ---- Statement groups ------------------------------------------------------------------------

TEST_F(SharedFolderTest, AGroupTakesTheLockOnceWritesAtOnceAndLetsGoWhileTheProgramWaits) {
    Database db;
    db.open(path(), dotLocked());
    db.exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY, v TEXT)"));
    Database other;
    other.open(path(), dotLocked(2000));

    const quint64 before = dotlock::locksTaken();
    db.beginGroup();
    for (int i = 0; i < 5; ++i) {
        db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
    }
    EXPECT_EQ(dotlock::locksTaken() - before, 1u);
    EXPECT_TRUE(lockThere());
    // A write is committed as soon as it is done: another program sees it at once.
    db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('geschrieben')"));
    EXPECT_FALSE(lockThere());
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    {
        Transaction transaction(db);
        db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('zwei')"));
        db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('drei')"));
        EXPECT_TRUE(lockThere());
        transaction.commit();
    }
    EXPECT_FALSE(lockThere());
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 3);

    // While the program waits for the user the lock is free.
    db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(lockThere());
    bool freeWhileWaiting = false;
    QEventLoop waiting;
    QTimer::singleShot(30, &waiting, [&] {
        freeWhileWaiting =
            !lockThere() && other.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt() == 3;
        waiting.quit();
    });
    waiting.exec();
    EXPECT_TRUE(freeWhileWaiting);
    db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
    EXPECT_TRUE(lockThere());
    db.endGroup();
    EXPECT_FALSE(lockThere());
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(SharedFolderTest, ARolledBackTransactionInsideAGroupLeavesNothing) {
    Database db;
    db.open(path(), dotLocked());
    db.exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY, v TEXT)"));
    {
        StatementGroup group(db);
        db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
        {
            Transaction transaction(db);
            db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('weg')"));
        }
        EXPECT_TRUE(db.inTransaction()); // the group's own, reads only
        db.selectValue(QStringLiteral("SELECT COUNT(*) FROM t"));
    }
    EXPECT_FALSE(db.inTransaction());
    Database other;
    other.open(path(), dotLocked());
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
}

} // namespace
} // namespace kolvu::db::test
