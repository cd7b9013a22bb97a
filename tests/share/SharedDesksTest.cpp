// Two desks, each a program of its own with its own home, race for the same
// copies on one data folder: no copy is lent twice, every loan a desk
// confirmed is in the file with its log row, and the file stays sound. Here on
// a local folder; scripts/check-shared-folder.sh runs the same through two
// network mounts of one folder.

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace kolvu::test {
namespace {

struct RaceCase {
    const char* name;
    bool networkControlDirectory; // a shared installation: the dot lock
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class SharedDesksTest : public KolvuTest, public ::testing::WithParamInterface<RaceCase> {
protected:
    // Starts one desk program without waiting for it. Each number gets its own home, config and
    // data-home folders, so the two desks never share a settings file. Only the system ini named
    // by m_system is common to both, so it must be written before the first desk starts. The same
    // number always maps to the same home, so setup, race and check under number 0 reuse one home.
    QProcess* desk(int number, const QStringList& arguments) {
        const QString home = tempPath(QStringLiteral("home-%1").arg(number));
        QDir().mkpath(home);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("KOLVU_ENGINE_CONFIG"), home + QStringLiteral("/kolvu-engine.ini"));
        environment.insert(QStringLiteral("KOLVU_ENGINE_CONFIG_SYSTEM"), m_system);
        // The process is owned by m_processes, so it outlives this call and the caller can still
        // read its output. It is deleted with the fixture.
        auto* process = new QProcess;
        m_processes.emplace_back(process);
        process->setProcessEnvironment(environment);
        process->setProgram(QStringLiteral(SHARE_DESK_EXECUTABLE));
        process->setArguments(arguments);
        process->start();
        return process;
    }
    // Waits up to 120 s. EXPECT rather than ASSERT lets a timed-out desk still hand back its exit
    // code and output. The text is all of stdout followed by all of stderr, not interleaved.
    QString run(int number, const QStringList& arguments, int* exitCode) {
        QProcess* process = desk(number, arguments);
        EXPECT_TRUE(process->waitForFinished(120000));
        *exitCode = process->exitCode();
        return QString::fromUtf8(process->readAllStandardOutput() + process->readAllStandardError());
    }

    QString m_system;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Setup fills the data folder with 40 copies. Two desks then race 40 rounds each on the same
// folder. Finally a check reads both desks' out files against the data.
TEST_P(SharedDesksTest, TwoDesksRacingForTheSameCopiesLoseNothing) {
    const RaceCase& c = GetParam();
    // The data folder sits one level below "Schule", so NET_DIR can name that parent rather than
    // the data folder itself.
    const QString data = tempPath(QStringLiteral("Schule/DATEN"));
    // Both desks are given this one folder through --sync.
    const QString sync = tempPath(QStringLiteral("treffen"));
    QDir().mkpath(sync);
    m_system = tempPath(QStringLiteral("kolvu-engine-system.ini"));
    // The file is always created. In the local case it stays empty, with no NET_DIR entry.
    QFile system(m_system);
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    if (c.networkControlDirectory) {
        system.write("[DRIVERS.PARADOX.INIT]\nNET_DIR=\"" +
                     QFile::encodeName(tempPath(QStringLiteral("Schule"))) + "\"\n");
    }
    system.close();

    int code = 0;
    const QString made = run(0,
                             {QStringLiteral("setup"), QStringLiteral("--data"), data,
                              QStringLiteral("--copies"), QStringLiteral("40")},
                             &code);
    ASSERT_EQ(code, 0) << made.toStdString();
    QList<QProcess*> desks;
    QStringList outs;
    // Both desks are started before either is waited for, so they run at the same time and really
    // compete.
    for (int number = 0; number < 2; ++number) {
        outs << tempPath(QStringLiteral("desk-%1.txt").arg(number));
        desks << desk(number,
                      {QStringLiteral("race"), QStringLiteral("--data"), data, QStringLiteral("--desk"),
                       QString::number(number), QStringLiteral("--rounds"), QStringLiteral("40"),
                       QStringLiteral("--sync"), sync, QStringLiteral("--out"), outs.last()});
    }
    // The desks are waited for in order. A timeout stops the test before the check runs on
    // half-finished data.
    for (QProcess* process : desks) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    // The check reads both out files, passed as two separate --out options.
    const QString figures = run(0,
                                {QStringLiteral("check"), QStringLiteral("--data"), data,
                                 QStringLiteral("--out"), outs[0], QStringLiteral("--out"), outs[1]},
                                &code);
    EXPECT_EQ(code, 0) << figures.toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("lent by both desks: 0"))) << figures.toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("integrity_check: ok"))) << figures.toStdString();
    // The desks record in this file, beside the database, which locking method they used.
    EXPECT_EQ(QFile::exists(data + QStringLiteral("/kolvu.sqlite.sperrverfahren")), true);
    QFile record(data + QStringLiteral("/kolvu.sqlite.sperrverfahren"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // With a shared control directory the dot lock is expected; on the plain local folder, POSIX
    // locks.
    EXPECT_EQ(record.readAll().trimmed(),
              c.networkControlDirectory ? QByteArray("unix-dotfile") : QByteArray("unix-posix"));
}

// Two instances, named after RaceCase::name by the lambda, so each case shows under its own name.
INSTANTIATE_TEST_SUITE_P(Folders, SharedDesksTest,
                         ::testing::Values(RaceCase{"DotLockOfASharedInstallation", true},
                                           RaceCase{"PosixLocksOnALocalDisk", false}),
                         [](const ::testing::TestParamInfo<RaceCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kolvu::test
