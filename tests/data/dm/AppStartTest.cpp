// The program vudadov itself: one instance per user, and a first start that
// makes its data folder.

#include "common/StringTable.h"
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

} // namespace
} // namespace kolvu::test
