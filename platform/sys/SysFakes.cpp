#include "platform/sys/SysFakes.h"

#include "platform/sys/SysTexts.h"

#include <QDir>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace kolvu::sys {

// Unqueued requests look like a program that started, ended by itself and exited with 0.
FakeProcessRunner::FakeProcessRunner() {
    defaultResult.started = true;
    defaultResult.finished = true;
    defaultResult.exitCode = 0;
}

ProcessResult FakeProcessRunner::run(const ProcessRequest& request) {
    requests << request;
    // Queued results are used in order, one per request; once the queue is empty every request
    // gets defaultResult.
    if (results.empty()) {
        return defaultResult;
    }
    ProcessResult next = results.front();
    results.pop_front();
    return next;
}

bool FakeShellOpener::open(const QString& target) {
    opened << target;
    return result;
}

MailResult FakeMailTransport::compose(const MailMessage& message) {
    calls << Call{true, message};
    return result;
}

MailResult FakeMailTransport::send(const MailMessage& message) {
    calls << Call{false, message};
    return result;
}

bool FakeInstanceLock::tryAcquire() {
    ++attempts;
    // Each attempt reads heldElsewhere at that moment, so a test can free the lock between
    // attempts; attempts counts every call.
    m_held = !heldElsewhere;
    return m_held;
}

// Writes through to the disk until the layer's bytes are used up, then fails as a full disk does.
class LimitedWriteFile final : public WriteFile {
public:
    LimitedWriteFile(std::unique_ptr<WriteFile> disk, LimitedFileLayer& layer, QString path)
        : m_disk(std::move(disk)), m_layer(layer), m_path(std::move(path)) {}

    bool write(const char* data, qint64 size) override {
        if (m_full) {
            return false;
        }
        qint64 allowed = size;
        // Example: with 10 bytes left, a 25-byte write puts the first 10 on disk, marks the file
        // full and returns false; every later write or seek then fails.
        if (m_layer.bytesLeft >= 0 && allowed > m_layer.bytesLeft) {
            allowed = m_layer.bytesLeft;
            m_full = true;
        }
        if (allowed > 0 && !m_disk->write(data, allowed)) {
            return false;
        }
        // bytesWritten grows even without a limit; bytesLeft only when one is set.
        m_layer.bytesWritten += allowed;
        if (m_layer.bytesLeft >= 0) {
            m_layer.bytesLeft -= allowed;
        }
        return !m_full;
    }
    bool seek(qint64 position) override { return !m_full && m_disk->seek(position); }
    qint64 position() const override { return m_disk->position(); }
    bool commit() override {
        const bool ok = m_disk->commit();
        // The disk file is committed even when full, but a full file always reports failure.
        return ok && !m_full;
    }
    QString errorText() const override {
        if (m_full) {
            // Once full, the error names the file with a no-space code; before that, the disk's
            // own text is given.
            return fileErrorText(sysText(txt::FileNotWritten, {QDir::toNativeSeparators(m_path)}), ENOSPC);
        }
        return m_disk->errorText();
    }

private:
    std::unique_ptr<WriteFile> m_disk;
    LimitedFileLayer& m_layer;
    QString m_path;
    bool m_full = false;
};

bool LimitedFileLayer::readOnly(const QString& path) const {
    const QString clean = QDir::cleanPath(path);
    for (const QString& folder : readOnlyFolders) {
        const QString root = QDir::cleanPath(folder);
        // Matches whole path parts only: folder /data/ro covers /data/ro/a but not /data/rofile.
        if (clean == root || clean.startsWith(root + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<WriteFile> LimitedFileLayer::create(const QString& path, QString* error) {
    if (readOnly(path)) {
        if (error) {
            *error = fileErrorText(sysText(txt::FileNotCreated, {QDir::toNativeSeparators(path)}), EROFS);
        }
        return nullptr;
    }
    std::unique_ptr<WriteFile> disk = m_disk.create(path, error);
    if (!disk) {
        return nullptr;
    }
    return std::make_unique<LimitedWriteFile>(std::move(disk), *this, path);
}

bool LimitedFileLayer::makeFolder(const QString& path, QString* error) {
    // A folder that already exists below a write-protected one is passed on to the disk layer.
    if (readOnly(path) && !QDir(path).exists()) {
        if (error) {
            *error = fileErrorText(sysText(txt::FolderNotCreated, {QDir::toNativeSeparators(path)}), EROFS);
        }
        return false;
    }
    return m_disk.makeFolder(path, error);
}

bool LimitedFileLayer::rename(const QString& from, const QString& to, QString* error) {
    // Either end lying in a write-protected folder refuses the rename.
    if (readOnly(from) || readOnly(to)) {
        if (error) {
            *error = fileErrorText(QStringLiteral("%1 konnte nicht in %2 umbenannt werden")
                                       .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)),
                                   EROFS);
        }
        return false;
    }
    return m_disk.rename(from, to, error);
}

std::unique_ptr<WriteFile> KillingLayer::create(const QString& path, QString* error) {
    step();
    return m_disk.create(path, error);
}

bool KillingLayer::rename(const QString& from, const QString& to, QString* error) {
    step();
    return m_disk.rename(from, to, error);
}

void KillingLayer::step() {
    // Counts down once per create or rename; makeFolder and sync do not count. Example: with at 3,
    // the third such call kills the process before it reaches the disk.
    if (--m_left == 0) {
        ::kill(::getpid(), SIGKILL);
    }
}

} // namespace kolvu::sys
