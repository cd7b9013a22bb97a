#include "platform/db/DotLock.h"

#include "platform/db/Messages.h"

#include "platform/db/LockProtocol.h"
#include "platform/db/ThisProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sqlite3.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace kolvu::db::dotlock {

namespace {

constexpr const char* kHolderFile = "/inhaber";
constexpr qsizetype kHolderReadLimit = 4096;
constexpr const char* kVfsName = "kolvu-dotfile";
constexpr int kStaleBeats = 3;
// The beat's digits, written in place: the file never changes its length.
constexpr int kBeatDigits = 12;

// A write waits for a proof of ownership when the last one is older than
// this; well within the stale time, also when tests shorten the beat.
constexpr qint64 kProofMs = 1000;
qint64 proofMs();
// The control by which a connection asks its database file whether its lock was lost.
constexpr int kLostLockControl = 0x4b4c;

std::atomic<int> g_beatMs{5000};
std::atomic<Clock> g_clock{nullptr};
std::atomic<bool> g_nameCacheSeen{false};
std::atomic<quint64> g_proofs{0};
std::atomic<MakeDirectory> g_makeDirectory{nullptr};
std::atomic<quint64> g_locksTaken{0};
std::atomic<quint64> g_reads{0};
std::atomic<quint64> g_writes{0};
std::atomic<quint64> g_syncs{0};

// Milliseconds on a clock that goes on through a suspend: a laptop closed in
// the middle of a loan comes back with its proof as old as the pause.
qint64 clockNow() {
    if (const Clock clock = g_clock.load()) {
        return clock();
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A file opened through the wrapper: the file of unix-none follows it in
// memory. The lock itself is the directory this layer makes and removes.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
    int level;        // the lock SQLite holds as far as it knows
    bool mainDb;      // only the database file itself is locked
    const char* name; // SQLite keeps the name until the file is closed
    int look;         // a descriptor of its own on the database file, for the cache (-1: none)
    qint64 waitSince; // when the running attempt to take the lock began (ms of the keeper's clock), 0: none
    qint64 lastTry;
    bool announced;   // this file's wait is announced by the marker it made
    qint64 lastProbe; // when the running wait last asked whether the share shows removed folders
    // Ownership, also set by the beat thread: when the lock was last known to
    // be this take's (clockNow), and whether it was found taken away.
    qint64 provenAt;
    int lost;
    int lostUntold;  // the loss is still to be told with the error it causes
    ShimFile* owner; // a journal: the database file whose lock guards it; nullptr: unguarded
    // Another's marker as first seen: one that stands longer than any desk waits is ignored.
    qint64 markerSeenSince;
    ino_t markerIno;
    struct timespec markerChanged;
};

bool lockLost(ShimFile* file) {
    return std::atomic_ref<int>(file->lost).load() != 0;
}

void markLost(ShimFile* file) {
    std::atomic_ref<int>(file->lost).store(1);
    std::atomic_ref<int>(file->lostUntold).store(1);
}

qint64 provenAt(ShimFile* file) {
    return std::atomic_ref<qint64>(file->provenAt).load();
}

void markProven(ShimFile* file, qint64 at) {
    std::atomic_ref<qint64>(file->provenAt).store(at);
}

// The holder file of one lock this process holds.
struct HeldLock {
    std::string database; // the database file's name as SQLite gave it
    std::string path;     // ".../kolvu.sqlite.lock/inhaber"
    QByteArray head;      // what the file holds before the beat's digits: this take's alone
    quint64 beat = 0;
    qint64 takenMs = 0;
};

// Whether the holder file still begins as this take wrote it.
enum class Proof { Owned, Lost, Unknown };

Proof readProof(int fd, const QByteArray& head) {
    QByteArray found(head.size(), Qt::Uninitialized);
    const ssize_t got = ::pread(fd, found.data(), size_t(found.size()), 0);
    if (got < 0) {
        return Proof::Unknown;
    }
    return got == head.size() && found == head ? Proof::Owned : Proof::Lost;
}

int openHolderFile(const std::string& path, int flags) {
    // Without O_CREAT: a file that is gone is not made again. Not blocking on
    // whatever a stranger left in its place.
    return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

Proof proveHolder(const HeldLock& held, int flags, int* keepFd = nullptr) {
    ++g_proofs;
    const int fd = openHolderFile(held.path, flags);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? Proof::Lost : Proof::Unknown;
    }
    struct stat facts {};
    const Proof proof =
        ::fstat(fd, &facts) == 0 && !S_ISREG(facts.st_mode) ? Proof::Lost : readProof(fd, held.head);
    if (keepFd && proof == Proof::Owned) {
        *keepFd = fd;
    } else {
        ::close(fd);
    }
    return proof;
}

// Renews the beat of the locks this process holds, on a thread of its own:
// the holder also beats while a long transaction or a question keeps the UI
// thread busy, so that only a dead holder stands still. A beat first proves
// that the lock is still this take's; one taken away is marked lost.
class Keeper {
public:
    static Keeper& instance() {
        static Keeper* keeper = new Keeper; // lives to the end: locks may be released at exit
        return *keeper;
    }

    void hold(ShimFile* file, const std::string& lockDir, qint64 tookAt) {
        HeldLock held;
        held.database = file->name;
        held.path = lockDir + kHolderFile;
        // The token tells this take from any other, also one of this process
        // on the same file and a file rewritten by somebody to name it.
        const QString token = QStringLiteral("%1%2")
                                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        held.head = QStringLiteral("host=%1\npid=%2\nboot=%3\nstart=%4\nsince=%5\ntoken=%6\nbeat=")
                        .arg(process::hostName())
                        .arg(process::ownPid())
                        .arg(process::bootId(), process::startTime(process::ownPid()),
                             QDateTime::currentDateTimeUtc().toString(Qt::ISODate), token)
                        .toUtf8();
        const QByteArray text = held.head + beatText(0) + '\n';
        std::lock_guard<std::mutex> guard(m_mutex);
        // A holder file that cannot be written leaves the lock unnamed; it still locks.
        const int fd = ::open(held.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
            ::close(fd);
        }
        held.takenMs = m_clock.elapsed();
        std::atomic_ref<int>(file->lost).store(0);
        std::atomic_ref<int>(file->lostUntold).store(0);
        markProven(file, tookAt);
        m_held[file] = std::move(held);
        if (!m_running) {
            m_running = true;
            std::thread([this] { run(); }).detach();
        }
        m_wake->notify_all();
    }

    // Proves again that the lock is this take's, read from the share.
    bool prove(ShimFile* file) {
        const qint64 started = clockNow();
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_held.find(file);
        if (found == m_held.end() || lockLost(file)) {
            return false;
        }
        switch (proveHolder(found->second, O_RDONLY)) {
        case Proof::Owned:
            markProven(file, started);
            return true;
        case Proof::Lost:
            markLost(file);
            return false;
        case Proof::Unknown:
            return false; // unreadable for now: nothing is written on a guess
        }
        return false;
    }

    // Before the lock directory goes: it must be empty, and it must be this
    // take's. False when the directory is another's now: it stays.
    bool release(ShimFile* file) {
        const qint64 started = clockNow();
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_held.find(file);
        if (found == m_held.end()) {
            return false;
        }
        bool ours = !lockLost(file);
        if (ours && started - provenAt(file) > proofMs()) {
            ours = proveHolder(found->second, O_RDONLY) != Proof::Lost;
            if (!ours) {
                markLost(file);
            }
        }
        if (ours) {
            ::unlink(found->second.path.c_str());
        }
        m_held.erase(found);
        return ours;
    }

    // The database file that holds the lock for a journal: SQLite names a
    // connection's journal in the same block as its database file, so the
    // name is that connection's own also when another connection of this
    // process opened the same file.
    ShimFile* holderOf(const char* database) {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto& [file, held] : m_held) {
            if (file->name == database) {
                return file;
            }
        }
        for (const auto& [file, held] : m_held) {
            if (held.database == database && !lockLost(file)) {
                return file;
            }
        }
        return nullptr;
    }

    qint64 clockMs() const { return m_clock.elapsed(); }

private:
    Keeper() {
        m_clock.start();
        // A child of fork has none of the parent's locks and no beating thread.
        pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                       [] {
                           Keeper& keeper = instance();
                           keeper.m_held.clear();
                           keeper.m_running = false;
                           // The parent's thread waited on the old one: its state means nothing here.
                           keeper.m_wake = new std::condition_variable;
                           keeper.m_mutex.unlock();
                       });
    }

    static QByteArray beatText(quint64 beat) {
        return QByteArray::number(beat).rightJustified(kBeatDigits, '0');
    }

    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake->wait_for(lock, std::chrono::milliseconds(std::max(1, g_beatMs.load())));
            const qint64 now = m_clock.elapsed();
            for (auto& [file, held] : m_held) {
                if (now - held.takenMs < g_beatMs.load() || lockLost(file)) {
                    continue;
                }
                const qint64 started = clockNow();
                int fd = -1;
                // Read and written through one descriptor: a file that another
                // holder made anew meanwhile is never written into.
                const Proof proof = proveHolder(held, O_RDWR, &fd);
                if (proof == Proof::Lost) {
                    markLost(file);
                    continue;
                }
                if (proof == Proof::Owned) {
                    const QByteArray text = beatText(++held.beat);
                    [[maybe_unused]] const ssize_t written =
                        ::pwrite(fd, text.constData(), size_t(text.size()), off_t(held.head.size()));
                    ::close(fd);
                    markProven(file, started);
                }
                held.takenMs = now;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable* m_wake = new std::condition_variable;
    bool m_running = false;
    std::map<ShimFile*, HeldLock> m_held;
    QElapsedTimer m_clock;
};

// ---- This program's mark on this computer -------------------------------------------
// While the program may hold a dot lock it keeps a file of its own locked
// (flock) in the user's private runtime folder. The flock goes with the
// program however it ends, so a mark that is there and no longer locked
// proves that the program it names is gone; nobody on the share can make one.

bool privateFolder(const QByteArray& path) {
    struct stat facts {};
    return ::lstat(path.constData(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == ::getuid() &&
           (facts.st_mode & 077) == 0;
}

QByteArray markFolder() {
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !privateFolder(base)) {
        base = QFile::encodeName(QDir::tempPath()) + "/kolvu-" + QByteArray::number(::getuid());
        ::mkdir(base.constData(), 0700);
        if (!privateFolder(base)) {
            return {};
        }
    }
    const QByteArray folder = base + "/kolvu-sperren";
    ::mkdir(folder.constData(), 0700);
    return privateFolder(folder) ? folder : QByteArray();
}

QByteArray markPath(qint64 pid, const QString& start) {
    const bool digits = !start.isEmpty() && start.size() <= 20 &&
                        std::all_of(start.begin(), start.end(), [](QChar c) { return c.isDigit(); });
    if (pid <= 0 || !digits) {
        return {};
    }
    const QByteArray folder = markFolder();
    return folder.isEmpty() ? QByteArray() : folder + '/' + QByteArray::number(pid) + '-' + start.toLatin1();
}

std::mutex g_markMutex;
pid_t g_markedPid = 0;
std::string g_markFile;

void markThisProcess() {
    std::lock_guard<std::mutex> guard(g_markMutex);
    if (g_markedPid == ::getpid()) {
        return;
    }
    const QByteArray path = markPath(::getpid(), process::startTime(::getpid()));
    if (path.isEmpty()) {
        return;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    // The descriptor stays open to the end: its flock is the mark.
    static const bool cleanedAtExit = [] {
        std::atexit([] {
            if (g_markedPid == ::getpid() && !g_markFile.empty()) {
                ::unlink(g_markFile.c_str());
            }
        });
        return true;
    }();
    Q_UNUSED(cleanedAtExit);
    g_markedPid = ::getpid();
    g_markFile = path.toStdString();
}

// The program that the holder file names left its mark here, and the mark's flock is gone with it.
bool markLeftByGoneProgram(const Holder& holder) {
    const QByteArray path = markPath(holder.pid, holder.processStart);
    struct stat facts {};
    if (path.isEmpty() || ::lstat(path.constData(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
        facts.st_uid != ::getuid()) {
        return false;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool gone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return gone;
}

// ---- The file layer -----------------------------------------------------------

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

ShimFile* shim(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file);
}

sqlite3_file* inner(sqlite3_file* file) {
    return shim(file)->real;
}

const sqlite3_io_methods* innerMethods(sqlite3_file* file) {
    return inner(file)->pMethods;
}

std::string lockDirOf(const ShimFile* self) {
    return std::string(self->name) + ".lock";
}

// Gives the lock back: the directory goes only while it is this take's. A
// lock taken away while this program did not answer is another's now.
int releaseLock(ShimFile* self) {
    self->level = SQLITE_LOCK_NONE;
    if (!Keeper::instance().release(self)) {
        return SQLITE_OK;
    }
    if (::rmdir(lockDirOf(self).c_str()) != 0 && errno != ENOENT) {
        return SQLITE_IOERR_UNLOCK;
    }
    return SQLITE_OK;
}

// Before a write, sync or truncate of the database file or its journal (and
// before a read, which would mix another's pages with this one's): the lock
// is still this take's. Proven again from the share when the last proof is
// older than a second; within that no other program can have judged it stale.
bool owned(ShimFile* self) {
    ShimFile* owner = self->owner;
    if (!owner) {
        return true;
    }
    if (lockLost(owner) || owner->level == SQLITE_LOCK_NONE) {
        return false;
    }
    if (clockNow() - provenAt(owner) <= proofMs()) {
        return true;
    }
    return Keeper::instance().prove(owner);
}

void withdrawMarker(ShimFile* self);

int shimClose(sqlite3_file* file) {
    ShimFile* self = shim(file);
    if (self->mainDb && self->level > SQLITE_LOCK_NONE) {
        releaseLock(self);
    }
    if (self->look >= 0) {
        ::close(self->look);
        self->look = -1;
    }
    if (self->mainDb) {
        withdrawMarker(self);
    }
    return innerMethods(file)->xClose(inner(file));
}

// The lock is this computer's now: what it keeps of the file in memory may be
// older than what another computer wrote meanwhile. A network file system
// keeps the pages and the size of a file that stays open; they are dropped
// and asked afresh, so that SQLite reads the other computer's change counter
// and pages instead of its own last ones.
void forgetCachedFile(ShimFile* self) {
    if (self->look < 0) {
        return;
    }
    ::posix_fadvise(self->look, 0, 0, POSIX_FADV_DONTNEED);
    struct statx facts {};
    ::statx(self->look, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &facts);
}

int shimRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    ++g_reads;
    // Reads without a lock (the file's first bytes at opening) are nobody's business.
    if (shim(file)->owner && shim(file)->owner->level > SQLITE_LOCK_NONE && !owned(shim(file))) {
        return SQLITE_IOERR_READ;
    }
    return innerMethods(file)->xRead(inner(file), buffer, amount, offset);
}

int shimWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    ++g_writes;
    if (!owned(shim(file))) {
        return SQLITE_IOERR_WRITE;
    }
    return innerMethods(file)->xWrite(inner(file), buffer, amount, offset);
}

int shimTruncate(sqlite3_file* file, sqlite3_int64 size) {
    if (!owned(shim(file))) {
        return SQLITE_IOERR_TRUNCATE;
    }
    return innerMethods(file)->xTruncate(inner(file), size);
}

int shimSync(sqlite3_file* file, int flags) {
    ++g_syncs;
    if (!owned(shim(file))) {
        return SQLITE_IOERR_FSYNC;
    }
    return innerMethods(file)->xSync(inner(file), flags);
}

int shimFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return innerMethods(file)->xFileSize(inner(file), size);
}

// The directory is the whole lock: every level above none is the same lock,
// so only the first one makes a trip to the file server (unix-dotfile would
// touch the directory's time on every step up).
// The lock directory has no queue: a desk that scans without a pause would
// take it again each time before a waiting one polls. A program that has
// waited a while says so with a marker beside the lock; a program that comes
// fresh to a marked lock stands back for a moment, so that the waiting one
// gets its turn. A marker left behind costs each newcomer one short wait,
// after which it takes the lock and removes the marker.
constexpr qint64 kAnnounceAfterMs = 10;
constexpr qint64 kStandBackMs = 60;
constexpr qint64 kNewAttemptAfterMs = 200;
// Longer than a desk waits for the lock before it asks the user (and takes its marker back).
qint64 markerForgottenAfterMs() {
    return std::min<qint64>(6000, staleAfterMs());
}

std::string markerOf(const ShimFile* self) {
    return std::string(self->name) + ".lock-wartet";
}

void withdrawMarker(ShimFile* self) {
    if (self->announced) {
        ::rmdir(markerOf(self).c_str());
        self->announced = false;
    }
}

// A waiting program's marker is a folder it made; anything else in its place
// is nobody's and goes. One that cannot be removed (a folder with something
// in it) holds nobody back for longer than a desk waits.
bool markerHoldsBack(ShimFile* self, const std::string& marker, qint64 now) {
    struct stat facts {};
    if (::lstat(marker.c_str(), &facts) != 0) {
        self->markerSeenSince = 0;
        return false;
    }
    if (!S_ISDIR(facts.st_mode)) {
        ::unlink(marker.c_str());
        return false;
    }
    if (self->markerSeenSince == 0 || facts.st_ino != self->markerIno ||
        facts.st_ctim.tv_sec != self->markerChanged.tv_sec ||
        facts.st_ctim.tv_nsec != self->markerChanged.tv_nsec) {
        self->markerSeenSince = now;
        self->markerIno = facts.st_ino;
        self->markerChanged = facts.st_ctim;
    }
    return now - self->markerSeenSince < markerForgottenAfterMs();
}

// The lock is taken by creating its directory, which is atomic on every share.
int makeLockFolder(ShimFile* self) {
    const std::string folder = lockDirOf(self);
    const MakeDirectory make = g_makeDirectory.load();
    if ((make ? make(folder.c_str(), 0777) : ::mkdir(folder.c_str(), 0777)) == 0) {
        return SQLITE_OK;
    }
    const int error = errno;
    if (error == EEXIST) {
        return SQLITE_BUSY;
    }
    // Some shares (SMB through FUSE) answer EIO when the directory is there
    // already: that is a held lock, not a broken disk.
    struct stat facts {};
    if (::lstat(folder.c_str(), &facts) == 0) {
        return SQLITE_BUSY;
    }
    switch (error) {
    case EINTR:
    case EAGAIN:
    case EBUSY:
    case ETIMEDOUT:
    case ENOLCK:
        return SQLITE_BUSY;
    case EACCES:
    case EPERM:
        return SQLITE_PERM;
    default:
        return SQLITE_IOERR_LOCK;
    }
}

// A share that keeps showing a removed directory (sshfs's cache of names)
// shows a waiting program the lock long after it was given back. Asked of the
// server itself (setting the directory's times, which nobody reads), a lock
// that the share shows and the server does not have gives it away; twice, so
// that a lock given back and taken again in between is not taken for it.
void probeNameCache(ShimFile* self) {
    const std::string folder = lockDirOf(self);
    for (int i = 0; i < 2; ++i) {
        struct stat facts {};
        if (::lstat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) {
            return;
        }
        if (::utimensat(AT_FDCWD, folder.c_str(), nullptr, 0) == 0 || errno != ENOENT) {
            return;
        }
    }
    g_nameCacheSeen = true;
}

constexpr qint64 kProbeEveryMs = 1000;

int takeLock(ShimFile* self) {
    const qint64 now = Keeper::instance().clockMs();
    if (self->waitSince == 0 || now - self->lastTry > kNewAttemptAfterMs) {
        // A wait given up earlier takes its marker back: nobody waits any more.
        withdrawMarker(self);
        self->waitSince = now;
    }
    self->lastTry = now;
    const qint64 waited = now - self->waitSince;
    const std::string marker = markerOf(self);
    if (!self->announced && waited < kStandBackMs && markerHoldsBack(self, marker, now)) {
        return SQLITE_BUSY;
    }
    const int rc = makeLockFolder(self);
    if (rc == SQLITE_BUSY && waited >= kAnnounceAfterMs && !self->announced) {
        self->announced = ::mkdir(marker.c_str(), 0755) == 0;
    }
    if (rc == SQLITE_BUSY && waited >= kProbeEveryMs && now - self->lastProbe >= kProbeEveryMs &&
        !g_nameCacheSeen.load()) {
        self->lastProbe = now;
        probeNameCache(self);
    }
    if (rc == SQLITE_OK) {
        if (self->announced || waited >= kStandBackMs) {
            ::rmdir(marker.c_str());
        }
        self->waitSince = 0;
        self->announced = false;
    }
    return rc;
}

int shimLock(sqlite3_file* file, int level) {
    ShimFile* self = shim(file);
    if (!self->mainDb) {
        return innerMethods(file)->xLock(inner(file), level);
    }
    if (self->level == SQLITE_LOCK_NONE) {
        const qint64 started = clockNow();
        const int rc = takeLock(self);
        if (rc != SQLITE_OK) {
            return rc;
        }
        ++g_locksTaken;
        Keeper::instance().hold(self, lockDirOf(self), started);
        forgetCachedFile(self);
    } else if (lockLost(self)) {
        return SQLITE_IOERR_LOCK; // nothing more under a lock that is gone
    }
    if (level > self->level) {
        self->level = level;
    }
    return SQLITE_OK;
}

int shimUnlock(sqlite3_file* file, int level) {
    ShimFile* self = shim(file);
    if (!self->mainDb) {
        return innerMethods(file)->xUnlock(inner(file), level);
    }
    if (level == SQLITE_LOCK_NONE && self->level > SQLITE_LOCK_NONE) {
        return releaseLock(self);
    }
    if (level < self->level) {
        self->level = level;
    }
    return SQLITE_OK;
}

// Another program may be writing while the lock directory exists. While this
// connection holds the lock nobody else can hold any: a journal left by a
// crash then counts as hot and is rolled back.
int shimCheckReservedLock(sqlite3_file* file, int* reserved) {
    ShimFile* self = shim(file);
    if (!self->mainDb) {
        return innerMethods(file)->xCheckReservedLock(inner(file), reserved);
    }
    if (self->level == SQLITE_LOCK_NONE) {
        *reserved = ::access(lockDirOf(self).c_str(), F_OK) == 0 ? 1 : 0;
        return SQLITE_OK;
    }
    *reserved = self->level > SQLITE_LOCK_SHARED ? 1 : 0;
    return SQLITE_OK;
}

int shimFileControl(sqlite3_file* file, int op, void* arg) {
    ShimFile* self = shim(file);
    if (op == kLostLockControl && self->mainDb) {
        *static_cast<int*>(arg) = std::atomic_ref<int>(self->lostUntold).exchange(0);
        return SQLITE_OK;
    }
    return innerMethods(file)->xFileControl(inner(file), op, arg);
}

int shimSectorSize(sqlite3_file* file) {
    return innerMethods(file)->xSectorSize(inner(file));
}

int shimDeviceCharacteristics(sqlite3_file* file) {
    return innerMethods(file)->xDeviceCharacteristics(inner(file));
}

int shimShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return innerMethods(file)->xShmMap(inner(file), region, size, extend, out);
}

int shimShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return innerMethods(file)->xShmLock(inner(file), offset, n, flags);
}

void shimShmBarrier(sqlite3_file* file) {
    innerMethods(file)->xShmBarrier(inner(file));
}

int shimShmUnmap(sqlite3_file* file, int deleteFlag) {
    return innerMethods(file)->xShmUnmap(inner(file), deleteFlag);
}

int shimFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return innerMethods(file)->xFetch(inner(file), offset, amount, out);
}

int shimUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    return innerMethods(file)->xUnfetch(inner(file), offset, pointer);
}

void fillMethods(const sqlite3_io_methods* real) {
    g_methods = sqlite3_io_methods{};
    g_methods.iVersion = std::min(real->iVersion, 3);
    g_methods.xClose = shimClose;
    g_methods.xRead = shimRead;
    g_methods.xWrite = shimWrite;
    g_methods.xTruncate = shimTruncate;
    g_methods.xSync = shimSync;
    g_methods.xFileSize = shimFileSize;
    g_methods.xLock = shimLock;
    g_methods.xUnlock = shimUnlock;
    g_methods.xCheckReservedLock = shimCheckReservedLock;
    g_methods.xFileControl = shimFileControl;
    g_methods.xSectorSize = shimSectorSize;
    g_methods.xDeviceCharacteristics = shimDeviceCharacteristics;
    if (g_methods.iVersion >= 2) {
        g_methods.xShmMap = shimShmMap;
        g_methods.xShmLock = shimShmLock;
        g_methods.xShmBarrier = shimShmBarrier;
        g_methods.xShmUnmap = shimShmUnmap;
    }
    if (g_methods.iVersion >= 3) {
        g_methods.xFetch = shimFetch;
        g_methods.xUnfetch = shimUnfetch;
    }
}

// A journal is deleted only under its database file's lock: the deletion of a
// journal is a commit, and after a lock was lost the journal is another's.
int shimDelete(sqlite3_vfs*, const char* name, int syncDir) {
    static const std::string suffix = "-journal";
    const std::string path = name ? name : "";
    if (path.size() > suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        ShimFile journal{};
        journal.owner = Keeper::instance().holderOf(sqlite3_filename_database(name));
        if (!journal.owner || !owned(&journal)) {
            return SQLITE_IOERR_DELETE;
        }
    }
    return g_real->xDelete(g_real, name, syncDir);
}

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    ShimFile* self = shim(file);
    self->base.pMethods = nullptr;
    self->real = reinterpret_cast<sqlite3_file*>(self + 1);
    self->level = SQLITE_LOCK_NONE;
    self->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    self->name = name;
    self->mainDb = self->mainDb && name != nullptr;
    self->look = -1;
    self->waitSince = 0;
    self->lastTry = 0;
    self->announced = false;
    self->lastProbe = 0;
    self->provenAt = 0;
    self->lost = 0;
    self->lostUntold = 0;
    self->markerSeenSince = 0;
    self->owner = nullptr;
    if (self->mainDb) {
        markThisProcess();
        self->owner = self;
    } else if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && name != nullptr) {
        // Opened while its database file holds the lock: that lock guards it.
        self->owner = Keeper::instance().holderOf(sqlite3_filename_database(name));
    }
    const int rc = g_real->xOpen(g_real, name, self->real, flags, outFlags);
    if (rc == SQLITE_OK && self->mainDb) {
        // No POSIX locks are in play under the dot lock: a second descriptor is harmless.
        self->look = ::open(name, O_RDONLY | O_CLOEXEC);
    }
    if (self->real->pMethods) {
        static std::once_flag filled;
        std::call_once(filled, [&] { fillMethods(self->real->pMethods); });
        self->base.pMethods = &g_methods;
    }
    return rc;
}

qint64 proofMs() {
    return proofIntervalMs();
}

} // namespace

const char* vfsName() {
    static const bool registered = [] {
        // The unix file layer without locks: this layer keeps the lock itself.
        g_real = sqlite3_vfs_find("unix-none");
        if (!g_real) {
            return false;
        }
        g_vfs = *g_real;
        g_vfs.zName = kVfsName;
        g_vfs.pNext = nullptr;
        g_vfs.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
        g_vfs.xOpen = shimOpen;
        g_vfs.xDelete = shimDelete;
        return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    }();
    return registered ? kVfsName : nullptr;
}

// ---- Looking at a lock ------------------------------------------------------------

Holder readHolder(const QString& databaseFile) {
    Holder holder;
    const QString folder = lockDirectoryPath(databaseFile);
    struct stat facts {};
    if (::lstat(QFile::encodeName(folder).constData(), &facts) != 0) {
        return holder;
    }
    holder.locked = true;
    if (!S_ISDIR(facts.st_mode)) {
        // A file in the lock's place locks every program out as a lock would;
        // its bytes (or its kind) tell whether somebody still changes it.
        holder.notFolder = true;
        const SmallFile file = readSmallFile(folder, kHolderReadLimit);
        holder.raw = file.plain ? file.bytes : "mode=" + QByteArray::number(facts.st_mode, 8);
        return holder;
    }
    const SmallFile file = readSmallFile(folder + QString::fromLatin1(kHolderFile), kHolderReadLimit);
    if (!file.readable) {
        return holder;
    }
    holder.raw = file.bytes;
    for (const QByteArray& line : holder.raw.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) {
            continue;
        }
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (key == "host") {
            holder.host = value;
        } else if (key == "pid") {
            holder.pid = value.toLongLong();
        } else if (key == "boot") {
            holder.bootId = value;
        } else if (key == "start") {
            holder.processStart = value;
        } else if (key == "since") {
            holder.since = QDateTime::fromString(value, Qt::ISODate);
        }
    }
    return holder;
}

QString Holder::shownHost() const {
    // A name from the share is a stranger's: nothing in it may steer the
    // box's lines or their direction, nor fill it.
    constexpr qsizetype kLongestName = 64;
    QString shown;
    qsizetype characters = 0;
    for (const char32_t code : host.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned ||
            category == QChar::Other_PrivateUse || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            continue;
        }
        if (characters++ == kLongestName) {
            break;
        }
        shown += QString::fromUcs4(&code, 1);
    }
    return shown.trimmed();
}

bool holderGoneHere(const Holder& holder) {
    return holder.named() && !holder.notFolder &&
           process::goneInThisBoot(holder.host, holder.pid, holder.bootId, holder.processStart) &&
           markLeftByGoneProgram(holder);
}

Watch::Watch(QString databaseFile) : m_file(std::move(databaseFile)) {}

const Holder& Watch::look() {
    Holder now = readHolder(m_file);
    if (!m_since.isValid() || now.locked != m_holder.locked || now.raw != m_holder.raw) {
        m_since.start();
    }
    m_holder = std::move(now);
    return m_holder;
}

qint64 Watch::unchangedMs() const {
    return m_since.isValid() ? m_since.elapsed() : 0;
}

bool Watch::stale() const {
    if (!m_holder.locked) {
        return false;
    }
    return holderGoneHere(m_holder) || unchangedMs() >= staleAfterMs();
}

namespace {

// Empties a folder that was put aside and removes it: the holder file, and
// whatever a file server left inside (a file still open elsewhere is kept
// under another name by sshfs and NFS until it is closed).
bool removeAside(const QString& aside) {
    const QByteArray name = QFile::encodeName(aside);
    struct stat facts {};
    if (::lstat(name.constData(), &facts) != 0) {
        return true;
    }
    if (!S_ISDIR(facts.st_mode)) {
        return ::unlink(name.constData()) == 0;
    }
    return QDir(aside).removeRecursively();
}

// Folders put aside by a clearing that broke off (the program ended between
// the rename and the removal) are removed once they are old. Their age is
// told by the file server's clock alone: the data folder's own time, just
// changed by the rename, against theirs.
void sweepOldAsides(const QString& lock) {
    const QFileInfo lockInfo(lock);
    struct stat folder {};
    if (::stat(QFile::encodeName(lockInfo.absolutePath()).constData(), &folder) != 0) {
        return;
    }
    constexpr time_t kOldAfterSeconds = 60;
    QDirIterator found(lockInfo.absolutePath(), {lockInfo.fileName() + QStringLiteral("-alt-*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (found.hasNext()) {
        const QString aside = found.next();
        struct stat facts {};
        if (::lstat(QFile::encodeName(aside).constData(), &facts) == 0 &&
            folder.st_mtime - facts.st_mtime > kOldAfterSeconds) {
            removeAside(aside);
        }
    }
}

} // namespace

bool clearStale(const QString& databaseFile, const QByteArray& raw, QString* error) {
    const QString lock = lockDirectoryPath(databaseFile);
    // Renamed first: of two computers that clear at once only one gets it, and
    // what it got is checked before anything goes.
    const QString aside =
        lock + QStringLiteral("-alt-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    const QByteArray from = QFile::encodeName(lock);
    const QByteArray to = QFile::encodeName(aside);
    const Holder judged = readHolder(databaseFile);
    if (::rename(from.constData(), to.constData()) != 0) {
        if (errno == ENOENT) {
            return true; // released meanwhile
        }
        if (error) {
            *error = QString::fromLocal8Bit(strerror(errno));
        }
        return false;
    }
    struct stat facts {};
    const bool folder = ::lstat(to.constData(), &facts) == 0 && S_ISDIR(facts.st_mode);
    const SmallFile found =
        readSmallFile(folder ? aside + QString::fromLatin1(kHolderFile) : aside, kHolderReadLimit);
    const QByteArray foundRaw =
        folder || found.plain ? found.bytes : "mode=" + QByteArray::number(facts.st_mode, 8);
    if (foundRaw != raw) {
        // Another holder took the lock after the look: it is given back. Where
        // a third took it meanwhile, the one put aside has lost it anyway.
        if (::rename(to.constData(), from.constData()) != 0) {
            removeAside(aside);
        }
        if (error) {
            *error = message(msg::LockTakenMeanwhile);
        }
        return false;
    }
    const bool removed = removeAside(aside);
    sweepOldAsides(lock);
    if (!removed) {
        if (error) {
            *error = message(msg::LockFolderNotRemoved, QDir::toNativeSeparators(aside));
        }
        return false;
    }
    // A program of this computer proven gone: its mark goes with its lock.
    if (holderGoneHere(judged) && judged.raw == raw) {
        const QByteArray mark = markPath(judged.pid, judged.processStart);
        if (!mark.isEmpty()) {
            ::unlink(mark.constData());
        }
    }
    return true;
}

int beatMs() {
    return g_beatMs.load();
}

void setBeatMs(int ms) {
    g_beatMs = std::max(1, ms);
}

qint64 staleAfterMs() {
    return qint64(kStaleBeats) * g_beatMs.load() + g_beatMs.load() / 2;
}

quint64 locksTaken() {
    return g_locksTaken.load();
}

Trips trips() {
    return {g_locksTaken.load(), g_reads.load(), g_writes.load(), g_syncs.load(), g_proofs.load()};
}

void setClock(Clock clock) {
    g_clock = clock;
}

qint64 proofIntervalMs() {
    return std::min(kProofMs, staleAfterMs() / 4);
}

void setMakeDirectory(MakeDirectory make) {
    g_makeDirectory = make;
}

bool nameCacheSeen() {
    return g_nameCacheSeen.load();
}

void setNameCacheSeen(bool seen) {
    g_nameCacheSeen = seen;
}

bool takeLostLock(sqlite3* connection) {
    int lost = 0;
    return connection && sqlite3_file_control(connection, "main", kLostLockControl, &lost) == SQLITE_OK &&
           lost != 0;
}

} // namespace kolvu::db::dotlock
