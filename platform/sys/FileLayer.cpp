/*
 * Implements the file layer with POSIX calls: DiskFileLayer uses open, mkdir, rename and syncfs,
 * and turns each failure's errno into a German message through fileErrorText. The files it creates
 * are DiskWriteFile objects. These collect small writes in a buffer of kBufferSize bytes and pass
 * them to the descriptor only when the buffer would overflow, on seek, or on commit. The first
 * failing system call stores its errno; after that, every write and seek returns false and
 * errorText reports that first reason. fileLayer returns the layer given to setFileLayer, or else
 * one static DiskFileLayer.
 */
#include "platform/sys/FileLayer.h"

#include "platform/sys/SysTexts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kolvu::sys {

namespace {

// Set by setFileLayer and not owned; null selects the static disk layer.
FileLayer* g_layer = nullptr;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Writes go out in large pieces: an archive is written by many small calls.
constexpr qint64 kBufferSize = 256 * 1024;

class DiskWriteFile final : public WriteFile {
public:
    DiskWriteFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) { m_buffer.reserve(kBufferSize); }
    // Closes without flushing, so bytes still in the buffer are dropped when commit never ran.
    ~DiskWriteFile() override {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    bool write(const char* data, qint64 size) override {
        // After one failure the file stays failed, and nothing more reaches the descriptor.
        if (m_errno != 0) {
            return false;
        }
        // Example: with 200 KiB buffered, a 100 KiB write would exceed 256 KiB, so the 200 KiB go
        // out first and the 100 KiB are then buffered.
        if (qint64(m_buffer.size()) + size > kBufferSize && !flushBuffer()) {
            return false;
        }
        // A write of kBufferSize or more bypasses the buffer, which is empty at this point, so the
        // bytes still land in order.
        if (size >= kBufferSize) {
            return writeOut(data, size);
        }
        m_buffer.append(data, size);
        return true;
    }

    bool seek(qint64 position) override {
        // Buffered bytes belong to the old position, so they are written out before moving.
        if (m_errno != 0 || !flushBuffer()) {
            return false;
        }
        if (::lseek(m_fd, off_t(position), SEEK_SET) < 0) {
            return fail(errno);
        }
        m_filePosition = position;
        return true;
    }

    // m_filePosition counts only bytes handed to the descriptor; the buffered bytes follow them.
    qint64 position() const override { return m_filePosition + qint64(m_buffer.size()); }

    bool commit() override {
        if (m_fd < 0) {
            // A second commit does not close again; it only reports whether the first one and
            // earlier writes succeeded.
            return m_errno == 0;
        }
        bool ok = m_errno == 0 && flushBuffer();
        // close can report a delayed write error; it is recorded only when nothing failed before,
        // so the first reason is kept.
        if (::close(m_fd) != 0 && ok) {
            ok = fail(errno);
        }
        m_fd = -1;
        return ok;
    }

    QString errorText() const override {
        return fileErrorText(sysText(txt::FileNotWritten, {shown(m_path)}), m_errno);
    }

private:
    bool flushBuffer() {
        if (m_buffer.isEmpty()) {
            return true;
        }
        const bool ok = writeOut(m_buffer.constData(), m_buffer.size());
        // The buffer is cleared even after a failed write; the stored errno then blocks later
        // writes.
        m_buffer.clear();
        return ok;
    }

    bool writeOut(const char* data, qint64 size) {
        // ::write may take fewer bytes than asked, so the loop continues from where it stopped and
        // retries after a signal interruption (EINTR).
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(size));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return fail(errno);
            }
            data += written;
            size -= written;
            m_filePosition += written;
        }
        return true;
    }

    bool fail(int error) {
        m_errno = error;
        return false;
    }

    int m_fd = -1;
    QString m_path;
    QByteArray m_buffer;
    qint64 m_filePosition = 0;
    int m_errno = 0;
};

} // namespace

std::unique_ptr<WriteFile> DiskFileLayer::create(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC empties an existing file. O_CLOEXEC keeps the descriptor out of started processes.
    // The mode 0644 is further reduced by the umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) {
            *error = fileErrorText(sysText(txt::FileNotCreated, {shown(path)}), errno);
        }
        return nullptr;
    }
    return std::make_unique<DiskWriteFile>(fd, path);
}

bool DiskFileLayer::makeFolder(const QString& path, QString* error) {
    QString partial;
    // Each missing folder on the way is made, so that the reason of a failure is the real one.
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        // Example: "/a/b" splits into "", "a", "b"; the empty first part is skipped, then "/a" and
        // "/a/b" are made. A relative "x/y" gives "x", then "x/y".
        partial += (i == 0 ? QString() : QStringLiteral("/")) + parts.at(i);
        if (partial.isEmpty()) {
            continue;
        }
        const QByteArray native = QFile::encodeName(partial);
        // EEXIST is accepted, so parts that already exist are passed over.
        if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST) {
            if (error) {
                *error = fileErrorText(sysText(txt::FolderNotCreated, {shown(partial)}), errno);
            }
            return false;
        }
    }
    return true;
}

bool DiskFileLayer::rename(const QString& from, const QString& to, QString* error) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error) {
            *error = fileErrorText(
                QStringLiteral("%1 konnte nicht in %2 umbenannt werden").arg(shown(from), shown(to)), errno);
        }
        return false;
    }
    return true;
}

bool DiskFileLayer::sync(const QString& path, QString* error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // syncfs flushes the whole file system holding path, which is why one call covers many files
    // and renames.
    if (fd < 0 || ::syncfs(fd) != 0) {
        // errno is saved before close, which could change it.
        const int reason = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        if (error) {
            *error = fileErrorText(sysText(txt::NotFlushed, {shown(path)}), reason);
        }
        return false;
    }
    ::close(fd);
    return true;
}

FileLayer& fileLayer() {
    // Created on the first call and used whenever no layer is set.
    static DiskFileLayer disk;
    return g_layer ? *g_layer : disk;
}

void setFileLayer(FileLayer* layer) {
    g_layer = layer;
}

QString fileErrorText(const QString& message, int errorNumber) {
    QString reason;
    switch (errorNumber) {
    // A full disk and an exhausted quota both get the disk-full reason.
    case ENOSPC:
    case EDQUOT:
        reason = sysText(txt::DiskFull);
        break;
    case EROFS:
        reason = sysText(txt::DiskReadOnly);
        break;
    case EACCES:
    case EPERM:
        reason = sysText(txt::NoWriteRight);
        break;
    case ENOENT:
        reason = sysText(txt::NoFolder);
        break;
    case EXDEV:
        reason = sysText(txt::OtherDisk);
        break;
    default:
        // Any other errno gets the system's own text, with a period added to match the German
        // reasons.
        reason = QString::fromLocal8Bit(std::strerror(errorNumber)) + QLatin1Char('.');
        break;
    }
    return message + QStringLiteral(": ") + reason;
}

} // namespace kolvu::sys
