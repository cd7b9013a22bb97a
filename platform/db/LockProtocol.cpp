#include "platform/db/LockProtocol.h"

#include "platform/db/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kolvu::db {

namespace {

FileSystemProbe& probeOverride() {
    static FileSystemProbe probe;
    return probe;
}

struct KnownFileSystem {
    qint64 type;
    const char* name;
    bool local;
};

// The statfs magic numbers of Linux (linux/magic.h and the file systems' own).
// A network or cluster file system, FUSE (whatever it reaches) and anything
// not listed take the dot lock: POSIX locks are only as good as the server's.
constexpr KnownFileSystem kFileSystems[] = {
    {0xEF53, "ext2/ext3/ext4", true},
    {0x58465342, "XFS", true},
    {0x9123683E, "Btrfs", true},
    {0x01021994, "tmpfs", true},
    {0x858458F6, "ramfs", true},
    {0x794C7630, "overlayfs", true},
    {0x2FC12FC1, "ZFS", true},
    {0xF2F52010, "F2FS", true},
    {0x52654973, "ReiserFS", true},
    {0x3153464A, "JFS", true},
    {0xCA451A4E, "bcachefs", true},
    {0x3434, "NILFS", true},
    {0x4D44, "FAT", true},
    {0x2011BAB0, "exFAT", true},
    {0x5346544E, "NTFS", true},
    {0x7366746E, "NTFS (ntfs3)", true},
    {0x482B, "HFS+", true},
    {0x9660, "ISO 9660", true},
    {0x15013346, "UDF", true},
    {0x73717368, "SquashFS", true},
    {0xE0F5E1E2, "EROFS", true},
    {0x6969, "NFS", false},
    {0x517B, "SMB", false},
    {0xFF534D42, "SMB/CIFS", false},
    {0xFE534D42, "SMB2/SMB3", false},
    {0x65735546, "FUSE", false},
    {0x01021997, "9p", false},
    {0x00C36400, "Ceph", false},
    {0x6B414653, "AFS", false},
    {0x5346414F, "OpenAFS", false},
    {0x73757245, "Coda", false},
    {0x564C, "NCP", false},
    {0x01161970, "GFS2", false},
    {0x7461636F, "OCFS2", false},
    {0x0BD00BD0, "Lustre", false},
    {0x20030528, "OrangeFS", false},
    {0x786F4256, "VirtualBox-Freigabe", false},
    {0x0187, "autofs", false},
};

// "\040" in a mount point is a blank.
QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QString::fromUtf8(out);
}

// The type the mount table gives the mount that holds the folder ("fuse.sshfs").
QString mountType(const QString& folder) {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString path = QFileInfo(folder).canonicalFilePath();
    QString best;
    QString type;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size()) {
            continue;
        }
        const QString point = unescapeMountField(fields.at(4));
        const bool holds =
            path == point || point == QLatin1String("/") || path.startsWith(point + QLatin1Char('/'));
        if (holds && point.size() >= best.size()) {
            best = point;
            type = QString::fromUtf8(fields.at(dash + 1));
        }
    }
    return type;
}

QString existingFolder(const QString& folder) {
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo(path).isDir() && path.size() > 1) {
        path = QFileInfo(path).absolutePath();
    }
    return path;
}

// A record is one short word; more than this is no record of ours.
constexpr qsizetype kRecordReadLimit = 256;
constexpr qsizetype kLongestWord = 64;

const QString kDotFileWord = QStringLiteral("unix-dotfile");
const QString kPosixWord = QStringLiteral("unix-posix");

} // namespace

FileSystemInfo fileSystemOfType(qint64 type) {
    for (const KnownFileSystem& known : kFileSystems) {
        if (known.type == type) {
            return {type, QString::fromUtf8(known.name), known.local};
        }
    }
    return {type, QStringLiteral("unbekannt (0x%1)").arg(quint64(type), 0, 16), false};
}

FileSystemInfo fileSystemOf(const QString& folder) {
    if (probeOverride()) {
        return probeOverride()(folder);
    }
    const QString existing = existingFolder(folder);
    struct statfs facts {};
    if (::statfs(QFile::encodeName(existing).constData(), &facts) != 0) {
        return {0, QStringLiteral("unbekannt"), false};
    }
    // f_type is signed on some systems: the magic numbers are 32-bit.
    FileSystemInfo info = fileSystemOfType(qint64(quint32(facts.f_type)));
    if (info.type == 0x65735546) {
        const QString type = mountType(existing);
        const qsizetype dot = type.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            info.name = QStringLiteral("FUSE (%1)").arg(type.mid(dot + 1));
        }
    }
    return info;
}

void setFileSystemProbe(FileSystemProbe probe) {
    probeOverride() = std::move(probe);
}

QString protocolRecordPath(const QString& databaseFile) {
    return databaseFile + QStringLiteral(".sperrverfahren");
}

QString lockDirectoryPath(const QString& databaseFile) {
    // SQLite names the lock after the file's full path with links resolved.
    const QString canonical = QFileInfo(databaseFile).canonicalFilePath();
    return (canonical.isEmpty() ? QFileInfo(databaseFile).absoluteFilePath() : canonical) +
           QStringLiteral(".lock");
}

QString lockProtocolText(LockProtocol protocol) {
    return message(protocol == LockProtocol::DotFile ? msg::DotLockProtocol : msg::PosixLockProtocol);
}

QString lockProtocolWord(LockProtocol protocol) {
    return protocol == LockProtocol::DotFile ? kDotFileWord : kPosixWord;
}

SmallFile readSmallFile(const QString& path, qsizetype limit) {
    SmallFile file;
    const QByteArray name = QFile::encodeName(path);
    struct stat facts {};
    if (::lstat(name.constData(), &facts) != 0) {
        // There, but not to be looked at, counts as there and unreadable.
        file.exists = errno != ENOENT && errno != ENOTDIR;
        file.plain = file.exists;
        return file;
    }
    file.exists = true;
    if (!S_ISREG(facts.st_mode)) {
        return file;
    }
    // What was looked at may be replaced before it is opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        file.plain = errno != ELOOP;
        return file;
    }
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) {
        file.plain = true;
        file.bytes.resize(limit);
        const ssize_t got = ::read(fd, file.bytes.data(), size_t(limit));
        file.readable = got >= 0;
        file.bytes.resize(got >= 0 ? qsizetype(got) : 0);
    }
    ::close(fd);
    return file;
}

namespace {

ProtocolRecord readRecordFile(const QString& file) {
    ProtocolRecord record;
    const SmallFile found = readSmallFile(file, kRecordReadLimit);
    if (!found.exists) {
        return record;
    }
    if (!found.plain) {
        record.notPlainFile = true;
        return record;
    }
    if (!found.readable) {
        record.damaged = true;
        return record;
    }
    record.raw = found.bytes;
    const QByteArray word = record.raw.trimmed();
    // One word of letters, digits and dashes, as every version writes it.
    const bool wellFormed =
        !word.isEmpty() && word.size() <= kLongestWord && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        });
    if (!wellFormed) {
        record.damaged = true;
        return record;
    }
    record.present = true;
    record.word = QString::fromLatin1(word);
    if (record.word == kDotFileWord) {
        record.protocol = LockProtocol::DotFile;
    } else if (record.word == kPosixWord) {
        record.protocol = LockProtocol::Posix;
    }
    return record;
}

} // namespace

ProtocolRecord readProtocolRecord(const QString& databaseFile) {
    return readRecordFile(protocolRecordPath(databaseFile));
}

bool writeProtocolRecord(const QString& databaseFile, LockProtocol protocol, bool onlyIfAbsent,
                         QString* error) {
    const QString path = protocolRecordPath(databaseFile);
    const QByteArray text = (lockProtocolWord(protocol) + QLatin1Char('\n')).toUtf8();
    auto fail = [&](const QString& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    if (onlyIfAbsent) {
        // O_EXCL: of two computers that come first at once, one records.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            return fail(QString::fromLocal8Bit(strerror(errno)));
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return written && synced ? true : fail(message(msg::LockFileNotWritten));
    }
    // Replaced by a rename, so that a reader never finds it half written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        return fail(file.errorString());
    }
    return true;
}

bool removeDamagedRecord(const QString& databaseFile, const ProtocolRecord& record) {
    const QString path = protocolRecordPath(databaseFile);
    // Renamed first: of two openers that found it damaged only one gets it,
    // and a record written meanwhile is put back.
    const QString aside =
        path + QStringLiteral("-defekt-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(aside);
    if (::rename(from.constData(), to.constData()) != 0) {
        return errno == ENOENT;
    }
    const ProtocolRecord found = readRecordFile(aside);
    if (found.damaged && found.raw == record.raw) {
        QFile::remove(aside);
        return true;
    }
    // Another opener wrote a record after the look: it holds.
    ::rename(to.constData(), from.constData());
    return false;
}

bool othersMatter(const ProtocolRecord& record) {
    if (record.notPlainFile) {
        return false;
    }
    return !record.present || record.protocol == LockProtocol::Posix;
}

ProtocolDecision decideProtocol(const ProtocolRecord& record, const FolderUse& use) {
    using Refusal = ProtocolDecision::Refusal;
    ProtocolDecision decision;
    if (record.notPlainFile) {
        decision.refused = Refusal::NotPlainFile;
        return decision;
    }
    if (record.present && !record.protocol) {
        decision.refused = Refusal::UnknownWord;
        return decision;
    }
    if (record.present && *record.protocol == LockProtocol::DotFile) {
        decision.protocol = LockProtocol::DotFile;
        return decision;
    }
    // A record lost while others may work on the file never leads to POSIX
    // locks: whoever came over the network uses the dot lock.
    const bool lost = !record.present;
    const bool toDotLock = use.network || use.dotLockSeen || (lost && use.unknown);
    if (!toDotLock) {
        decision.protocol = LockProtocol::Posix;
        decision.writeRecord = lost;
        return decision;
    }
    // The folder changes to the dot lock only while nobody may be using POSIX
    // locks on it, for a POSIX lock and a dot lock do not see each other.
    if (use.posixUsersSeen) {
        decision.refused = Refusal::OthersUsePosix;
    } else if (use.unknown) {
        decision.refused = Refusal::OthersUnknown;
    }
    decision.protocol = LockProtocol::DotFile;
    decision.writeRecord = true;
    return decision;
}

} // namespace kolvu::db
