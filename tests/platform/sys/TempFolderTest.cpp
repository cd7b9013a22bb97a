// The private temporary area: folders held while a process lives, and what a
// killed process left taken away at a later start, and nothing else.

#include "platform/sys/TempFolder.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kolvu;

namespace {

class TempFolderTest : public test::KolvuTest {
protected:
    QString root() { return env().rootDir() + QStringLiteral("/tmp"); }

    QString folder(const QString& relative, bool withFile = true) {
        const QString path = root() + u'/' + relative;
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        if (withFile) {
            QFile file(path + QStringLiteral("/zeilen.txt"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("Zeile\n");
        }
        return path;
    }

    // The folder's lock as a process leaves it that was killed while it held it.
    void killedHolder(const QString& path) {
        const QString lockPath = path + u'/' + sys::HeldTempFolder::lockFileName();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ended without a word, as a kill ends it: the lock file stays.
            QLockFile lock(lockPath);
            _exit(lock.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(QFileInfo::exists(lockPath));
    }
};

} // namespace

TEST_F(TempFolderTest, AHeldFolderIsLockedWhileItLivesAndGoneAfter) {
    QString path;
    {
        sys::HeldTempFolder held(QStringLiteral("import"));
        ASSERT_TRUE(held.isValid()) << held.errorString().toStdString();
        path = held.path();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("import-")));
        EXPECT_TRUE(QFileInfo::exists(held.filePath(sys::HeldTempFolder::lockFileName())));
        // A later start finds it held by a living process.
        EXPECT_EQ(
            sys::removeLeftTempFolders(QStringLiteral("import"), QFileInfo(sys::privateTempDir()).path()), 0);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(TempFolderTest, OnlyFoldersLeftByAKilledHolderAreRemoved) {
    const QString outside = folder(QStringLiteral("Fotos"));
    struct Case {
        const char* path;
        bool killed;  // the lock of a holder gone; else none, or one held (below)
        bool removed; // what the start does with it
    };
    const Case cases[] = {
        {"kolvu-Ab12Cd/import-Xy34Zw", true, true},
        {"kolvu-Ab12Cd/import-Noloc1", false, false}, // no lock: not one of ours
        {"kolvu-Ab12Cd/andere-Qw12Er", true, false},  // another prefix
        {"kolvu-Ab12Cd/import-zu-lang", true, false}, // not a name the program makes
        {"fremd-Ab12Cd/import-Xy34Zw", true, false},  // not a private area
        {"kolvu-Ef56Gh/import-Mn78Op", true, true},
    };
    for (const Case& c : cases) {
        const QString path = folder(QString::fromUtf8(c.path));
        if (c.killed) {
            killedHolder(path);
        }
    }
    // Held by a living process.
    const QString held = folder(QStringLiteral("kolvu-Ab12Cd/import-Held01"));
    QLockFile living(held + u'/' + sys::HeldTempFolder::lockFileName());
    ASSERT_TRUE(living.tryLock(0));
    // A link named like a folder of ours, to a folder with a dead holder's lock: not followed.
    const QString target = folder(QStringLiteral("Ziel"));
    killedHolder(target);
    ASSERT_TRUE(QFile::link(target, root() + QStringLiteral("/kolvu-Ab12Cd/import-Link01")));
    // A folder of ours with a link inside: the link goes, not what it points to.
    const QString withLink = folder(QStringLiteral("kolvu-Ab12Cd/import-Link02"));
    killedHolder(withLink);
    ASSERT_TRUE(QFile::link(outside, withLink + QStringLiteral("/Fotos")));

    EXPECT_EQ(sys::removeLeftTempFolders(QStringLiteral("import"), root()), 3);
    for (const Case& c : cases) {
        EXPECT_EQ(QFileInfo::exists(root() + u'/' + QString::fromUtf8(c.path)), !c.removed) << c.path;
    }
    EXPECT_TRUE(QFileInfo::exists(held + QStringLiteral("/zeilen.txt")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/zeilen.txt")));
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/kolvu-Ab12Cd/import-Link01")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(withLink));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/zeilen.txt")));
    // The areas themselves stay.
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/kolvu-Ef56Gh")));
}
