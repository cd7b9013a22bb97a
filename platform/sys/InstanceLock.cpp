/*
 * Keeps a second run of the program by the same user from starting. The constructor fixes the lock
 * file path, tryAcquire opens that file and takes a non-blocking exclusive flock on it, and
 * release or the destructor gives it up. Only a lock already held by another process makes
 * tryAcquire return false; any other failure is recorded in lastError and lets the start go on.
 * The open descriptor in m_fd is the whole lock state.
 */
#include "platform/sys/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kolvu::sys {

namespace {

QString runtimeDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        // Without a private runtime folder the shared temp folder is used, with the user's id in the name.
        dir = QDir::tempPath();
    }
    return dir;
}

} // namespace

FileInstanceLock::FileInstanceLock(const QString& name, const QString& directory) {
    const QString dir = directory.isEmpty() ? runtimeDirectory() : directory;
    // Example: name KOLVU for user id 1000 gives KOLVU-1000.lock, so each user locks a separate
    // file even in a shared folder.
    m_path = QDir(dir).filePath(QStringLiteral("%1-%2.lock").arg(name).arg(::getuid()));
}

FileInstanceLock::~FileInstanceLock() {
    release();
}

bool FileInstanceLock::tryAcquire() {
    // A repeated call while the lock is held succeeds without opening the file again.
    if (m_fd >= 0) {
        return true;
    }
    const QByteArray file = QFile::encodeName(m_path);
    // O_NOFOLLOW refuses a symbolic link in place of the lock file; O_CLOEXEC keeps the
    // descriptor, and with it the lock, out of programs started later from this one.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A lock that cannot be made must not keep the librarian from working.
        m_lastError = QString::fromLocal8Bit(std::strerror(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // EWOULDBLOCK is the only case that refuses the start; the descriptor is closed in every
        // failure case.
        if (error == EWOULDBLOCK) {
            return false;
        }
        m_lastError = QString::fromLocal8Bit(std::strerror(error));
        return true;
    }
    m_fd = fd;
    // The holder's process id is written as one line after emptying the file; a failed truncate or
    // write still leaves the lock held.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const auto written = ::write(m_fd, pid.constData(), static_cast<size_t>(pid.size()));
    }
    return true;
}

void FileInstanceLock::release() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace kolvu::sys
