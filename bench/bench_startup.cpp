// The start of the program vudadov on the sample library, as a librarian
// starts it: a fresh process on a copy of the library, measured until its main
// window is shown and its event loop idle (the program says so when
// KOLVU_REPORT_IDLE is set), with its CPU time and peak resident memory then,
// and once more when it has read ahead what it reads after the start; beside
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kolvu::bench::Comparison;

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
    double wallSeconds = 0; // until the main window stood idle
    double cpuSeconds = 0;
    double peakBytes = 0;
    // The same once the start's reading ahead is done.
    double loadedCpuSeconds = 0;
    double loadedPeakBytes = 0;
    // The longest turn of its event loop while it read ahead; -1 when the program does not say.
    double longestTurnMs = -1;
    // With the click on "Bücher": until that form stood shown and answering.
    double booksWallSeconds = 0;
};

// What the program is asked to do once its main window stands idle.
enum class Start { Idle, Books };

// Starts vudadov on `library` (copied first) in its own settings, engine
// configuration and runtime folder, waits until it is idle and has read ahead
// (Start::Books: until its books form, opened by a click on "Bücher" at once,
// answers), and ends it.
StartFigures startOnce(const QString& library, Start what = Start::Idle) {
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
    environment.insert(QStringLiteral("KOLVU_REPORT_IDLE"),
                       what == Start::Books ? QStringLiteral("books") : QStringLiteral("1"));

    QProcess program;
    program.setProcessEnvironment(environment);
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
    // The program's lines "idle" (main window shown, event loop idle), "longest
    // turn N ms" and "loaded", or "books".
    QByteArray said;
    bool idle = false;
    for (;;) {
        if (program.state() == QProcess::NotRunning) {
            fail(QStringLiteral("vudadov ended during its start"));
        }
        program.waitForReadyRead(5);
        said += program.readAllStandardOutput();
        if (!idle && said.contains("idle\n")) {
            idle = true;
            figures.wallSeconds = double(clock.elapsed()) / 1000.0;
            figures.cpuSeconds = cpuSeconds(pid);
            figures.peakBytes = peakResidentBytes(pid);
        }
        if (what == Start::Books && said.contains("no books button\n")) {
            fail(QStringLiteral("vudadov has no button \"Bücher\""));
        }
        if (what == Start::Books && said.contains("books\n")) {
            figures.booksWallSeconds = double(clock.elapsed()) / 1000.0;
            break;
        }
        if (what == Start::Idle && idle && said.contains("loaded\n")) {
            figures.loadedCpuSeconds = cpuSeconds(pid);
            figures.loadedPeakBytes = peakResidentBytes(pid);
            const qsizetype at = said.indexOf("longest turn ");
            if (at >= 0) {
                figures.longestTurnMs = said.mid(at + 13).split(' ').value(0).toDouble();
            }
            break;
        }
        if (clock.elapsed() > kGiveUpMs) {
            fail(QStringLiteral("vudadov does not say it is ready after a minute"));
        }
    }
    program.kill();
    program.waitForFinished();
    return figures;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

const QString& emptyLibrary() {
    static const QString empty = [] {
        static QTemporaryDir folder;
        const QString file = folder.filePath(kolvu::db::Database::defaultFileName());
        QString error;
        if (!folder.isValid() || !kolvu::createDatabase(file, &error)) {
            fail(QStringLiteral("no empty database: ") + error);
        }
        return file;
    }();
    return empty;
}

// The CPU time is what the goal speaks of (the wall time on a shared machine waits for others too).
void reportStart(benchmark::State& state, const QString& library, const char* what, bool goals) {
    std::vector<double> wall, cpu, peak, loadedCpu, loadedPeak;
    double longestTurn = -1;
    for (auto _ : state) {
        const StartFigures figures = startOnce(library);
        state.SetIterationTime(figures.cpuSeconds);
        wall.push_back(figures.wallSeconds);
        cpu.push_back(figures.cpuSeconds);
        peak.push_back(figures.peakBytes);
        loadedCpu.push_back(figures.loadedCpuSeconds);
        loadedPeak.push_back(figures.loadedPeakBytes);
        longestTurn = std::max(longestTurn, figures.longestTurnMs);
    }
    state.counters["wall_s"] = median(wall);
    state.counters["peak_MB"] = median(peak) / 1e6;
    state.counters["loaded_cpu_s"] = median(loadedCpu);
    state.counters["loaded_peak_MB"] = median(loadedPeak) / 1e6;
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: %.3f s of CPU to the idle main window%s (%.2f s wall), peak resident %.0f MB%s; "
                  "read ahead after: %.3f s of CPU, peak %.0f MB (medians of %zu starts)",
                  what, median(cpu),
                  goals ? (median(cpu) < 0.5 ? " (goal < 0.5 s: met)" : " (goal < 0.5 s: MISSED)") : "",
                  median(wall), median(peak) / 1e6,
                  goals ? (median(peak) < 100e6 ? " (goal < 100 MB: met)" : " (goal < 100 MB: MISSED)") : "",
                  median(loadedCpu), median(loadedPeak) / 1e6, cpu.size());
    kolvu::bench::setSummaryNote(what, line);
    if (goals) {
        state.counters["longest_turn_ms"] = longestTurn;
        if (longestTurn < 0) {
            std::snprintf(line, sizeof line,
                          "longest turn of the event loop while reading ahead: not reported");
        } else {
            std::snprintf(line, sizeof line,
                          "longest turn of the event loop while reading ahead: %.0f ms, the longest of %zu "
                          "starts (goal < 100 ms: %s)",
                          longestTurn, cpu.size(), longestTurn < 100 ? "met" : "MISSED");
        }
        kolvu::bench::setSummaryNote("longest turn", line);
    }
}

// The wall time from the launch until the books form, opened by a click on
// "Bücher" as soon as the main window stands idle, is shown and answers
// (the read-ahead running meanwhile); the program's first-start boxes are part of it.
std::vector<double> booksStarts(benchmark::State& state, const QString& library) {
    std::vector<double> wall;
    for (auto _ : state) {
        const StartFigures figures = startOnce(library, Start::Books);
        state.SetIterationTime(figures.booksWallSeconds);
        wall.push_back(figures.booksWallSeconds);
    }
    state.counters["wall_s"] = median(wall);
    return wall;
}

double g_booksEmptyWall = -1;

void start_to_books_form(benchmark::State& state) {
    const double wall = median(booksStarts(state, kolvu::bench::sampleLibrary()));
    // The goal is set for 50,000 copies; a larger library is measured against it too.
    const int copies = kolvu::bench::benchParameters().copies;
    char floor[64] = "not run";
    if (g_booksEmptyWall >= 0) {
        std::snprintf(floor, sizeof floor, "%.3f s", g_booksEmptyWall);
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "launch to a books form that answers (wall, from outside): %.3f s at %d copies "
                  "(goal < 1 s at 50,000: %s); floor, the same on an empty database: %s",
                  wall, copies, wall < 1.0 ? "met" : "MISSED", floor);
    kolvu::bench::setSummaryNote("launch to a books form", line);
}

void start_to_books_form_empty(benchmark::State& state) {
    g_booksEmptyWall = median(booksStarts(state, emptyLibrary()));
}

void start_vudadov(benchmark::State& state) {
    reportStart(state, kolvu::bench::sampleLibrary(), "start on the sample library", true);
}

void start_vudadov_empty(benchmark::State& state) {
    reportStart(state, emptyLibrary(), "start on an empty database", false);
}

// Timed: the CPU time of each start until its main window stands idle.
BENCHMARK(start_vudadov)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(start_vudadov_empty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The floor first, so that the summary line can name it.
BENCHMARK(start_to_books_form_empty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(start_to_books_form)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const bool kRegistered = [] {
    kolvu::bench::addComparison({"start to the idle main window (CPU)",
                                 "start_vudadov",
                                 "start_vudadov_empty",
                                 Comparison::Goal::EngineAtMost,
                                 0.5,
                                 {}});
    return true;
}();

} // namespace
