#include "platform/db/LockProtocol.h"

#include "platform/db/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

ProtocolRecord readProtocolRecord(const QString& databaseFile) {
    ProtocolRecord record;
    QFile file(protocolRecordPath(databaseFile));
    if (!file.open(QIODevice::ReadOnly)) {
        return record;
    }
    const QString word = QString::fromUtf8(file.readLine(256)).trimmed();
    if (word.isEmpty()) {
        return record; // a record cut off while it was written is none
    }
    record.present = true;
    record.word = word;
    if (word == kDotFileWord) {
        record.protocol = LockProtocol::DotFile;
    } else if (word == kPosixWord) {
        record.protocol = LockProtocol::Posix;
    }
    return record;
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

ProtocolDecision decideProtocol(const ProtocolRecord& record, bool networkUse) {
    ProtocolDecision decision;
    if (record.present && !record.protocol) {
        decision.refused = true;
        return decision;
    }
    if (record.present && *record.protocol == LockProtocol::DotFile) {
        decision.protocol = LockProtocol::DotFile;
        return decision;
    }
    if (networkUse) {
        decision.protocol = LockProtocol::DotFile;
        decision.writeRecord = true;
        decision.othersMustClose = true;
        return decision;
    }
    decision.protocol = LockProtocol::Posix;
    decision.writeRecord = !record.present;
    return decision;
}

} // namespace kolvu::db
