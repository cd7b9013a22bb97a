// The program vudadov itself: one instance per user, and a first start that
// makes its data folder.

#include "common/StringTable.h"
#include "platform/db/Database.h"
#include "platform/sys/InstanceLock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace kolvu::test {
namespace {

class AppStartTest : public KolvuTest {
protected:
    void SetUp() override {
        m_home = tempPath(QString::fromUtf8("Bücherei Süd"));
        qputenv("KOLVU_DATA_HOME", QFile::encodeName(m_home));
        // Boxes go to the error output: nobody is there to answer them.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KOLVU_DIALOGS"), QStringLiteral("none"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral(VUDADOV_EXECUTABLE));
    }
    void TearDown() override {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QString databaseFile() const { return m_home + QStringLiteral("/Kolvu/DATEN/kolvu.sqlite"); }

    QString m_home;
    QProcess m_process;
};

TEST_F(AppStartTest, ASecondStartIsRefused) {
    sys::FileInstanceLock first(QStringLiteral("KOLVU"));
    ASSERT_TRUE(first.tryAcquire());
    ASSERT_TRUE(first.lastError().isEmpty()) << first.lastError().toStdString();

    m_process.start();
    ASSERT_TRUE(m_process.waitForFinished(30000));
    EXPECT_NE(m_process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(m_process.readAllStandardError()).contains(S(64728)));
    // Refused before anything else: no data folder was made.
    EXPECT_FALSE(QFileInfo::exists(databaseFile()));
}

TEST_F(AppStartTest, AFirstStartMakesItsDataFolderAndHoldsTheLock) {
    m_process.start();
    ASSERT_TRUE(m_process.waitForStarted(30000));
    sys::FileInstanceLock probe(QStringLiteral("KOLVU"));
    // Running, the program holds the lock; it takes it before it makes the data folder.
    bool held = false;
    const QDeadlineTimer deadline(60000);
    while (m_process.state() == QProcess::Running && !held && !deadline.hasExpired()) {
        m_process.waitForReadyRead(100);
        held = QFileInfo::exists(databaseFile()) && !probe.tryAcquire();
        probe.release();
    }
    ASSERT_TRUE(held) << m_process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(databaseFile()));
}

// The system ends the program at shutdown: it closes its database as when its
// window closes, and its row in the session registry goes with it.
TEST_F(AppStartTest, EndedBySigtermItLeavesNoSessionBehind) {
    m_process.start();
    ASSERT_TRUE(m_process.waitForStarted(30000));
    const qint64 pid = m_process.processId();
    auto sessions = [&] {
        if (!QFileInfo::exists(databaseFile())) {
            return -1;
        }
        try {
            db::Database look;
            db::DatabaseOptions options;
            options.withoutLock = true;
            look.open(databaseFile(), options);
            if (!look.tableExists(QStringLiteral("kolvu_sessions"))) {
                return 0;
            }
            return look
                .selectValue(QStringLiteral("SELECT COUNT(*) FROM kolvu_sessions WHERE Pid = ?1"),
                             QVariantList{pid})
                .toInt();
        } catch (const db::Error&) {
            return -1; // being written
        }
    };
    const QDeadlineTimer deadline(60000);
    while (m_process.state() == QProcess::Running && sessions() != 1 && !deadline.hasExpired()) {
        m_process.waitForReadyRead(50);
    }
    ASSERT_EQ(sessions(), 1) << m_process.readAllStandardError().toStdString();

    m_process.terminate();
    ASSERT_TRUE(m_process.waitForFinished(30000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sessions(), 0);
}

} // namespace
} // namespace kolvu::test
