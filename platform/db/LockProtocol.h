#pragma once
// How the computers that share a data folder keep each other out of the
// database file: POSIX byte-range locks where the folder's file system is
// known to be local, a lock directory beside the file (created atomically,
// which network file systems carry) everywhere else. The folder records its
// protocol, so that the file server opening it locally and its clients over
// the network use the same one: two protocols on one file corrupt it.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace kolvu::db {

enum class LockProtocol { Posix, DotFile };

// The file system a folder lies on, from statfs.
struct FileSystemInfo {
    qint64 type = 0; // statfs f_type
    QString name;    // "ext4", "NFS", "FUSE (sshfs)", ...
    bool local = false;
};

// What a statfs type number says; an unknown number is not local.
FileSystemInfo fileSystemOfType(qint64 type);
// The file system of the folder (the nearest existing one); the mount table
// names the FUSE file system. Tests replace the answer with setFileSystemProbe.
FileSystemInfo fileSystemOf(const QString& folder);
using FileSystemProbe = std::function<FileSystemInfo(const QString& folder)>;
void setFileSystemProbe(FileSystemProbe probe); // nullptr: statfs

// Beside the database file "kolvu.sqlite": the record of the folder's
// protocol and the lock directory of the dot-lock protocol.
QString protocolRecordPath(const QString& databaseFile);
QString lockDirectoryPath(const QString& databaseFile);
// The protocol's name as system information shows it.
QString lockProtocolText(LockProtocol protocol);
// The word the record holds for the protocol.
QString lockProtocolWord(LockProtocol protocol);

// A small file as a stranger may have left it: looked at before it is opened,
// opened without blocking and without following a link, read only when it is
// a plain file.
struct SmallFile {
    bool exists = false;
    bool plain = false;    // a plain file, not a folder, pipe, link or device
    bool readable = false; // plain, and it could be read
    QByteArray bytes;      // at most limit bytes
};
SmallFile readSmallFile(const QString& path, qsizetype limit);

// The record as found. A missing one is no record; an empty one (a crash
// between creating and writing it), one that holds no protocol word or that
// cannot be read is damaged and is written again. Something that is not a
// plain file in its place is refused: it is never opened for long.
struct ProtocolRecord {
    bool present = false;
    std::optional<LockProtocol> protocol; // empty with present: a word this program does not know
    QString word;
    bool damaged = false;
    bool notPlainFile = false;
    QByteArray raw; // the bytes found, so that only this damaged record is taken away
};
ProtocolRecord readProtocolRecord(const QString& databaseFile);
// Writes the record. onlyIfAbsent: created only when there is none (false
// when another opener was first); else replaced in one step.
bool writeProtocolRecord(const QString& databaseFile, LockProtocol protocol, bool onlyIfAbsent,
                         QString* error = nullptr);
// Takes a damaged record away, so that a new one is created as a first one:
// only when it still holds what was read. False when another opener changed it.
bool removeDamagedRecord(const QString& databaseFile, const ProtocolRecord& record);

// What the folder shows of the other programs on the file, for an opener
// that would use POSIX locks.
struct FolderUse {
    // The folder is not known to be local, or the network control directory
    // is set up (a shared installation).
    bool network = false;
    // A lock folder (or anything in its place), a session of another
    // computer or one that records the dot lock.
    bool dotLockSeen = false;
    // A session that may use POSIX locks: one that records them, or an older
    // program's that records no protocol.
    bool posixUsersSeen = false;
    // Who else works on the file could not be found out.
    bool unknown = false;
    QString posixUsers; // their names, for the message
    QString unknownWhy; // why they could not be found out
};

// What an opener does with the folder, from the record and where it stands.
struct ProtocolDecision {
    enum class Refusal { None, UnknownWord, NotPlainFile, OthersUsePosix, OthersUnknown };
    LockProtocol protocol = LockProtocol::Posix;
    bool writeRecord = false;
    Refusal refused = Refusal::None;
};
// Whether the decision depends on what the folder shows of the other
// programs (FolderUse's last three): only where POSIX locks are in question.
bool othersMatter(const ProtocolRecord& record);
ProtocolDecision decideProtocol(const ProtocolRecord& record, const FolderUse& use);

} // namespace kolvu::db
