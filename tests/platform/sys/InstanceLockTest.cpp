/*
 * Checks FileInstanceLock, which lets one holder per name and folder have the lock at a time, both
 * inside one process and against a forked child. A FileInstanceLock built without arguments puts
 * its lock file in XDG_RUNTIME_DIR, and that file carries no read or write permission for others.
 * If the lock file cannot be created, tryAcquire still succeeds and the problem is recorded in
 * lastError.
 */
#include "platform/sys/InstanceLock.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kolvu;
using sys::FileInstanceLock;

namespace {
class InstanceLockTest : public test::KolvuTest {};
} // namespace

TEST_F(InstanceLockTest, OnlyOneHolderAtATime) {
    const QString dir = env().rootDir();
    FileInstanceLock first(QStringLiteral("KOLVU"), dir);
    FileInstanceLock second(QStringLiteral("KOLVU"), dir);
    EXPECT_TRUE(first.tryAcquire());
    // Acquiring again while already holding the lock succeeds, so the holder may call tryAcquire
    // repeatedly.
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.isHeld());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isHeld());
    // release frees the lock for the other object that has the same name and folder.
    first.release();
    EXPECT_TRUE(second.tryAcquire());
    EXPECT_TRUE(QFileInfo(second.path()).fileName().startsWith(QStringLiteral("KOLVU-")));
}

TEST_F(InstanceLockTest, AnotherProcessIsRefusedWhileTheLockIsHeld) {
    FileInstanceLock held(QStringLiteral("KOLVU"), env().rootDir());
    ASSERT_TRUE(held.tryAcquire());
    const QByteArray path = held.path().toLocal8Bit();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileInstanceLock other(QStringLiteral("KOLVU"), env().rootDir());
        // The child exits with 1 only if it got the lock, so an exit status of 0 in the parent
        // means the second process was refused.
        _exit(other.tryAcquire() ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process got the lock";
}

TEST_F(InstanceLockTest, LivesInTheUsersRuntimeFolder) {
    FileInstanceLock lock;
    EXPECT_TRUE(lock.path().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/')));
    EXPECT_TRUE(lock.tryAcquire());
    // The lock file may have neither the read bit nor the write bit set for others.
    EXPECT_EQ(QFileInfo(lock.path()).permissions() & (QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(InstanceLockTest, ALockFileThatCannotBeMadeDoesNotStopTheStart) {
    FileInstanceLock lock(QStringLiteral("KOLVU"), env().path(QStringLiteral("fehlt/nicht/da")));
    // Failing to create the file does not count as a rival instance: tryAcquire reports success,
    // and only lastError shows the problem.
    EXPECT_TRUE(lock.tryAcquire());
    EXPECT_FALSE(lock.lastError().isEmpty());
}
