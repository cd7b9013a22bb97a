#include "tests/support/TestEnvironment.h"

#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/sys/Shell.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace kolvu;
using kolvu::test::TestEnvironment;

namespace {

class TestEnvironmentTest : public test::KolvuTest {};

} // namespace

TEST_F(TestEnvironmentTest, EveryPathPointsIntoTheTestsOwnFolder) {
    const QString root = env().rootDir();
    ASSERT_TRUE(QDir(root).exists());
    EXPECT_TRUE(QDir(dataDir()).exists());
    EXPECT_TRUE(QDir(dataDir()).isEmpty());
    EXPECT_TRUE(dataDir().endsWith(QStringLiteral("/Kolvu/DATEN")));
    for (const char* name :
         {"KOLVU_SETTINGS_DIR", "KOLVU_ENGINE_CONFIG", "KOLVU_ENGINE_CONFIG_SYSTEM", "KOLVU_DATA_HOME",
          "KOLVU_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        EXPECT_TRUE(qEnvironmentVariable(name).startsWith(root + QLatin1Char('/'))) << name;
    }
    EXPECT_EQ(qEnvironmentVariable("KOLVU_ENGINE_CONFIG"), env().engineConfigPath());
    EXPECT_EQ(tempPath(QStringLiteral("a.txt")), root + QStringLiteral("/a.txt"));
}

TEST_F(TestEnvironmentTest, TheClockStandsOnTheTestDay) {
    EXPECT_EQ(Clock::today(), test::testToday());
    setToday(QDate(2030, 1, 2));
    EXPECT_EQ(Clock::now(), QDateTime(QDate(2030, 1, 2), QTime(10, 0)));
}

TEST_F(TestEnvironmentTest, DialogsAndOutsideProgramsAreStandIns) {
    EXPECT_EQ(&kolvu::dialogs(), &dialogs());
    EXPECT_TRUE(sys::shell().open(QStringLiteral("https://example.org/")));
    EXPECT_EQ(env().shell().opened, QStringList{QStringLiteral("https://example.org/")});
    // TestMain must have made a full QApplication, not only a core application, so widget tests
    // can run.
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
}

TEST_F(TestEnvironmentTest, UnexpectedBoxesFailTheTest) {
    EXPECT_NONFATAL_FAILURE(showInfo(QStringLiteral("Hallo")), "Unexpected message box");
}

TEST_F(TestEnvironmentTest, BoxesLeftPendingFailTheTest) {
    dialogs().expectMessage(QStringLiteral("nie gezeigt"));
    // The macro catches the failure that end() adds for the box never shown. begin() inside the
    // block leaves a fresh environment for the rest of the test.
    EXPECT_NONFATAL_FAILURE(
        {
            TestEnvironment::end();
            TestEnvironment::begin();
        },
        "nie gezeigt");
}

TEST_F(TestEnvironmentTest, TheEnvironmentIsGivenBackAfterTheTest) {
    const QString inside = qEnvironmentVariable("KOLVU_SETTINGS_DIR");
    const QString root = env().rootDir();
    TestEnvironment::end();
    // These are read between end() and begin(), because begin() sets the variables and the clock
    // again.
    const QString after = qEnvironmentVariable("KOLVU_SETTINGS_DIR");
    const bool rootGone = !QDir(root).exists();
    const bool clockFree = Clock::now() != QDateTime(test::testToday(), QTime(10, 0));
    TestEnvironment::begin();
    EXPECT_NE(after, inside);
    EXPECT_TRUE(rootGone);
    EXPECT_TRUE(clockFree);
}
