#pragma once
// Recording stand-ins for the system services, for tests: they start nothing.

#include "platform/sys/FileLayer.h"
#include "platform/sys/InstanceLock.h"
#include "platform/sys/MailTransport.h"
#include "platform/sys/ProcessRunner.h"
#include "platform/sys/Shell.h"

#include <QList>
#include <QStringList>
#include <deque>

namespace kolvu::sys {

// Records every request; answers from a queue of results, then with defaultResult.
class FakeProcessRunner final : public ProcessRunner {
public:
    FakeProcessRunner();
    ProcessResult run(const ProcessRequest& request) override;
    void queueResult(const ProcessResult& result) { results.push_back(result); }

    QList<ProcessRequest> requests;
    std::deque<ProcessResult> results;
    ProcessResult defaultResult; // started, finished, exit code 0
};

// Records every target; answers with result.
class FakeShellOpener final : public ShellOpener {
public:
    bool open(const QString& target) override;

    QStringList opened;
    bool result = true;
};

// Records every mail with the way it was sent; answers with result.
class FakeMailTransport final : public MailTransport {
public:
    struct Call {
        bool composed = false; // true: shown in the mail program; false: sent in the background
        MailMessage message;
    };
    MailResult compose(const MailMessage& message) override;
    MailResult send(const MailMessage& message) override;

    QList<Call> calls;
    MailResult result = MailResult::Success;
};

// A lock that another instance may be said to hold.
class FakeInstanceLock final : public InstanceLock {
public:
    bool tryAcquire() override;
    void release() override { m_held = false; }
    bool isHeld() const override { return m_held; }

    bool heldElsewhere = false;
    int attempts = 0;

private:
    bool m_held = false;
};

// The disk's layer with a disk that runs full after a number of bytes and
// folders that refuse writing, as a full USB stick or a read-only share would.
class LimitedFileLayer final : public FileLayer {
public:
    std::unique_ptr<WriteFile> create(const QString& path, QString* error) override;
    bool makeFolder(const QString& path, QString* error) override;
    bool rename(const QString& from, const QString& to, QString* error) override;
    bool sync(const QString& path, QString* error) override { return m_disk.sync(path, error); }

    // Bytes that may still be written (all files together); negative: no limit.
    qint64 bytesLeft = -1;
    // Folders below which nothing can be created, made or renamed (write-protected).
    QStringList readOnlyFolders;
    // Bytes written so far through this layer.
    qint64 bytesWritten = 0;

private:
    friend class LimitedWriteFile;
    bool readOnly(const QString& path) const;
    DiskFileLayer m_disk;
};

// The disk's layer in a program that is killed (SIGKILL) before its n-th new file or rename.
class KillingLayer final : public FileLayer {
public:
    explicit KillingLayer(int at) : m_left(at) {}
    std::unique_ptr<WriteFile> create(const QString& path, QString* error) override;
    bool makeFolder(const QString& path, QString* error) override { return m_disk.makeFolder(path, error); }
    bool rename(const QString& from, const QString& to, QString* error) override;
    bool sync(const QString& path, QString* error) override { return m_disk.sync(path, error); }

private:
    void step();
    DiskFileLayer m_disk;
    int m_left;
};

} // namespace kolvu::sys
