#pragma once
// How the computers that share a data folder keep each other out of the
// database file: POSIX byte-range locks where the folder's file system is
// known to be local, a lock directory beside the file (created atomically,
// which network file systems carry) everywhere else. The folder records its
// protocol, so that the file server opening it locally and its clients over
// the network use the same one: two protocols on one file corrupt it.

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

// The record as found; an empty or missing file counts as no record.
struct ProtocolRecord {
    bool present = false;
    std::optional<LockProtocol> protocol; // empty with present: a word this program does not know
    QString word;
};
ProtocolRecord readProtocolRecord(const QString& databaseFile);
// Writes the record. onlyIfAbsent: created only when there is none (false
// when another opener was first); else replaced in one step.
bool writeProtocolRecord(const QString& databaseFile, LockProtocol protocol, bool onlyIfAbsent,
                         QString* error = nullptr);

// What an opener does with the folder, from the record and where it stands.
struct ProtocolDecision {
    LockProtocol protocol = LockProtocol::Posix;
    bool writeRecord = false;
    // The folder changes to the dot lock: only while no other program has it
    // open, for those may be using POSIX locks (a local opener, or an older
    // program that records nothing).
    bool othersMustClose = false;
    bool refused = false; // the record names a protocol this program does not know
};
// networkUse: the folder is not known to be local, or the network control
// directory is set up (a shared installation).
ProtocolDecision decideProtocol(const ProtocolRecord& record, bool networkUse);

} // namespace kolvu::db
