// The start of the program vudadov on the sample library, as a librarian
// starts it: a fresh process on a copy of the library, measured until it is
// idle (no CPU time used for a while), with its peak resident memory; beside
// the same start on an empty database. Run with --log_rows=300000 for the
// goal's log.

#include "bench/BenchSupport.h"

#include "data/CreateDatabase.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kolvu::bench::Comparison;

// How long a process must use no CPU time to count as idle.
constexpr qint64 kIdleMs = 400;
constexpr qint64 kGiveUpMs = 60000;

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "kolvu_bench: %s\n", qPrintable(message));
    std::exit(1);
}

// User and system time of a process in seconds (every thread), -1 when it is gone.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    const double ticks = double(fields.at(11).toLongLong() + fields.at(12).toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The peak resident memory of a process in bytes.
double peakResidentBytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return double(line.mid(6).trimmed().split(' ').first().toLongLong()) * 1024.0;
        }
    }
    return -1;
}

struct StartFigures {
    double wallSeconds = 0; // until the last CPU time was used
    double cpuSeconds = 0;
    double peakBytes = 0;
};

// Starts vudadov on `library` (copied first) in its own settings, engine
// configuration and runtime folder, waits until it is idle, and ends it.
StartFigures startOnce(const QString& library) {
    QTemporaryDir home(kolvu::bench::workFolder() + QStringLiteral("/kolvu-start-XXXXXX"));
    if (!home.isValid()) {
        fail(QStringLiteral("no temporary folder"));
    }
    const QString data = home.filePath(QStringLiteral("Kolvu/DATEN"));
    QDir().mkpath(data);
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = QDir(data).filePath(kolvu::db::Database::defaultFileName());
    if (!QFile::copy(library, file)) {
        fail(QStringLiteral("cannot copy the library"));
    }
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KOLVU_DIALOGS"), QStringLiteral("none"));
    environment.insert(QStringLiteral("KOLVU_DATA_HOME"), home.path());
    environment.insert(QStringLiteral("KOLVU_SETTINGS_DIR"), home.filePath(QStringLiteral("settings")));
    environment.insert(QStringLiteral("KOLVU_ENGINE_CONFIG"), home.filePath(QStringLiteral("engine.ini")));
    environment.insert(QStringLiteral("KOLVU_ENGINE_CONFIG_SYSTEM"),
                       home.filePath(QStringLiteral("engine-system.ini")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    // KOLVU_BENCH_VUDADOV runs another build of the program (figures before a change).
    const QString other = qEnvironmentVariable("KOLVU_BENCH_VUDADOV");
    program.start(other.isEmpty() ? QStringLiteral(KOLVU_VUDADOV_PATH) : other, {});
    if (!program.waitForStarted()) {
        fail(QStringLiteral("vudadov does not start: ") + program.errorString());
    }
    const qint64 pid = program.processId();
    StartFigures figures;
    double lastCpu = -1;
    qint64 lastChange = 0;
    for (;;) {
        const double cpu = cpuSeconds(pid);
        const qint64 now = clock.elapsed();
        if (cpu < 0 || program.state() == QProcess::NotRunning) {
            fail(QStringLiteral("vudadov ended during its start"));
        }
        if (cpu != lastCpu) {
            lastCpu = cpu;
            lastChange = now;
            figures.wallSeconds = double(now) / 1000.0;
        } else if (now - lastChange >= kIdleMs) {
            break;
        }
        if (now > kGiveUpMs) {
            fail(QStringLiteral("vudadov is not idle after a minute"));
        }
        QThread::msleep(5);
    }
    figures.cpuSeconds = lastCpu;
    figures.peakBytes = peakResidentBytes(pid);
    program.kill();
    program.waitForFinished();
    return figures;
}

void reportStart(benchmark::State& state, const QString& library, const char* what) {
    StartFigures last;
    for (auto _ : state) {
        last = startOnce(library);
        state.SetIterationTime(last.wallSeconds);
    }
    state.counters["cpu_s"] = last.cpuSeconds;
    state.counters["peak_MB"] = last.peakBytes / 1e6;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %.2f s to idle, %.2f s of CPU, peak resident %.0f MB%s", what,
                  last.wallSeconds, last.cpuSeconds, last.peakBytes / 1e6,
                  std::string(what).find("empty") == std::string::npos
                      ? (last.peakBytes < 100e6 ? " (goal < 100 MB: met)" : " (goal < 100 MB: MISSED)")
                      : "");
    kolvu::bench::addSummaryNote(line);
}

void start_vudadov(benchmark::State& state) {
    reportStart(state, kolvu::bench::sampleLibrary(), "start on the sample library");
}

void start_vudadov_empty(benchmark::State& state) {
    static const QString empty = [] {
        static QTemporaryDir folder;
        const QString file = folder.filePath(kolvu::db::Database::defaultFileName());
        QString error;
        if (!folder.isValid() || !kolvu::createDatabase(file, &error)) {
            fail(QStringLiteral("no empty database: ") + error);
        }
        return file;
    }();
    reportStart(state, empty, "start on an empty database");
}

BENCHMARK(start_vudadov)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(start_vudadov_empty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

const bool kRegistered = [] {
    kolvu::bench::addComparison(
        {"start to idle", "start_vudadov", "start_vudadov_empty", Comparison::Goal::EngineAtMost, 1.0, {}});
    return true;
}();

} // namespace
