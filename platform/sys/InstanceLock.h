#pragma once
// The guard against a second start of the program by the same user on one computer.

#include <QString>

namespace kolvu::sys {

// Held for the whole run by the first instance; the recording fake in SysFakes.h stands in for it in tests.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // True when this instance holds the lock now (also when it held it already).
    virtual bool tryAcquire() = 0;
    virtual void release() = 0;
    virtual bool isHeld() const = 0;
};

// An advisory lock (flock) on a file in the user's runtime folder. The system
// drops it when the process ends, however it ends, so no stale lock remains.
class FileInstanceLock final : public InstanceLock {
public:
    // directory empty: the user's runtime folder ($XDG_RUNTIME_DIR, else a private one below the temp
    // folder).
    explicit FileInstanceLock(const QString& name = QStringLiteral("KOLVU"), const QString& directory = {});
    ~FileInstanceLock() override;
    FileInstanceLock(const FileInstanceLock&) = delete;
    FileInstanceLock& operator=(const FileInstanceLock&) = delete;

    bool tryAcquire() override;
    void release() override;
    bool isHeld() const override { return m_fd >= 0; }

    QString path() const { return m_path; }
    // Why the lock file could not be used; such a failure does not stop the start.
    QString lastError() const { return m_lastError; }

private:
    QString m_path;
    QString m_lastError;
    int m_fd = -1;
};

} // namespace kolvu::sys
