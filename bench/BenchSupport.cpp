/*
 * Holds the benchmark binary's shared state in function-local statics: the sample library
 * parameters, the registered comparisons, free summary notes, per-repetition timings and reported
 * medians. takeBenchOptions must run before sampleLibrary is first used, because the library is
 * generated once from the parameters it sets. It must also run before runWithSummary, whose
 * argument check would otherwise see the kolvu_bench options and return 2. While the benchmarks
 * run, SummaryReporter::ReportRuns records per-iteration seconds or median aggregates by function
 * name. Finalize then pairs each comparison's engine and plain medians into ratio lines with goal
 * verdicts, followed by the notes.
 */
#include "bench/BenchSupport.h"
#include "platform/db/SqliteFunctions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace kolvu::bench {

namespace {

// A function-local static is built on its first call, so it is ready for whichever file reaches it
// first, whatever the order of static initialisation.
LibraryParameters& parameters() {
    static LibraryParameters p;
    return p;
}

// Benchmark files fill this from static initialisers through addComparison, so it must exist on
// first call rather than at namespace-scope initialisation.
std::vector<Comparison>& comparisons() {
    static std::vector<Comparison> all;
    return all;
}

// Lines printed after all comparison lines, in the order they were first added.
std::vector<std::string>& notes() {
    static std::vector<std::string> all;
    return all;
}

// Seconds per iteration of each repetition of each benchmark.
std::map<std::string, std::vector<double>>& results() {
    // Keyed by Google Benchmark's function name, so every repetition of one benchmark appends to
    // the same vector.
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// The "median" aggregates, when only those are reported.
std::map<std::string, double>& medians() {
    static std::map<std::string, double> all;
    return all;
}

// The median of the repetitions, which a busy machine disturbs least; -1 when not run.
double median(const std::string& name) {
    // A reported median aggregate wins over the raw values. Otherwise the raw values are sorted:
    // {3, 1, 2} gives 2, and {4, 1, 3, 2} averages the two middle values into 2.5.
    if (const auto aggregate = medians().find(name); aggregate != medians().end()) {
        return aggregate->second;
    }
    const auto found = results().find(name);
    if (found == results().end() || found->second.empty()) {
        // -1 tells Finalize to leave out the comparison; no real timing is negative.
        return -1;
    }
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string duration(double seconds) {
    char text[64];
    // One millisecond and above is printed in ms, anything smaller in us: 0.0025 prints "2.50 ms"
    // and 0.0000004 prints "0.40 us".
    if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    }
    return text;
}

} // namespace

namespace {

// "--name=N" with N in [low, high]: true with *value set when argument is that option.
bool numberOption(const char* argument, const char* prefix, long low, long high, long* value, bool* bad) {
    const size_t length = std::strlen(prefix);
    // Returns false only when the prefix does not match. An argument carrying the prefix counts as
    // taken even with a bad value, so it never reaches Google Benchmark.
    if (std::strncmp(argument, prefix, length) != 0) {
        return false;
    }
    char* end = nullptr;
    *value = std::strtol(argument + length, &end, 10);
    // A bad value is an empty number, trailing characters or a value out of range: "--copies=abc"
    // stops end at the start, "--copies=5x" leaves 'x', and "--copies=0" is below 1.
    if (end == argument + length || *end != '\0' || *value < low || *value > high) {
        std::fprintf(stderr, "kolvu_bench: %s erwartet eine Zahl von %ld bis %ld.\n", prefix, low, high);
        *bad = true;
    }
    return true;
}

} // namespace

bool takeBenchOptions(int* argc, char** argv) {
    // Kept arguments are packed to the front of argv, starting after argv[0], which always stays.
    int kept = 1;
    bool bad = false;
    bool readersGiven = false;
    for (int i = 1; i < *argc; ++i) {
        long value = 0;
        if (numberOption(argv[i], "--log_rows=", 0, 10000000, &value, &bad)) {
            parameters().logRows = int(value);
        } else if (numberOption(argv[i], "--copies=", 1, LibraryGenerator::kMaxCopies, &value, &bad)) {
            parameters().copies = int(value);
        } else if (numberOption(argv[i], "--readers=", 1, LibraryGenerator::kMaxReaders, &value, &bad)) {
            parameters().readers = int(value);
            readersGiven = true;
        } else {
            // Anything not ours moves down to the next kept slot, so Google Benchmark sees only
            // its own options, still in their order.
            argv[kept++] = argv[i];
        }
    }
    // The default is computed after the loop, so it uses the final --copies whatever the order of
    // the options. 50000 copies give 50000 * 3 / 50 = 3000 readers. 10 copies give 0, raised to 1.
    // The product is computed in 64 bits before the division.
    if (!readersGiven) {
        // A school keeps about three readers for every fifty copies.
        parameters().readers = std::max(1, int(qint64(parameters().copies) * 3 / 50));
    }
    *argc = kept;
    // A bad value does not stop the scan, so every bad option gets its message before false is
    // returned.
    return !bad;
}

const LibraryParameters& benchParameters() {
    return parameters();
}

const QString& sampleLibrary() {
    // The lambda runs once, on the first call; later calls return the same path.
    static const QString file = [] {
        const LibraryGenerator generator(parameters());
        QElapsedTimer timer;
        timer.start();
        QString error;
        const QString path = generator.cachedDatabase(&error);
        // An empty path means failure. The benchmarks cannot run without the library, so the
        // program ends here.
        if (path.isEmpty()) {
            std::fprintf(stderr, "kolvu_bench: %s\n", error.toUtf8().constData());
            std::exit(1);
        }
        // Stays quiet when the path was ready within 100 ms; only a slower start is reported, with
        // its time in seconds.
        if (timer.elapsed() > 100) {
            std::fprintf(stderr, "kolvu_bench: sample library generated in %.1f s: %s\n",
                         timer.elapsed() / 1000.0, QFile::encodeName(path).constData());
        }
        return path;
    }();
    return file;
}

QString workFolder() {
    const QString configured = qEnvironmentVariable("KOLVU_BENCH_WORK");
    // An explicit $KOLVU_BENCH_WORK wins even if the folder does not exist.
    if (!configured.isEmpty()) {
        return configured;
    }
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // /dev/shm is used only when it is a writable directory; otherwise the temporary folder is
    // used.
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

PlainConnection::PlainConnection(const QString& file) {
    // Opened read-only, so a benchmark using this connection cannot change the shared sample
    // library.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "kolvu_bench: %s\n", sqlite3_errmsg(m_db));
        std::exit(1);
    }
    // Registers the same SQL functions the engine uses, so statements that call them also run on
    // the plain twin.
    db::registerSqliteFunctions(m_db);
}

PlainConnection::~PlainConnection() {
    sqlite3_close(m_db);
}

QString PlainConnection::firstText(const QString& sql) const {
    sqlite3_stmt* statement = nullptr;
    QString result;
    // When preparing fails, or the statement returns no row, result stays empty; finalizing a
    // statement that was never prepared is a no-op in sqlite3.
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return result;
}

void addComparison(Comparison comparison) {
    comparisons().push_back(std::move(comparison));
}

void addSummaryNote(const std::string& note) {
    notes().push_back(note);
}

void setSummaryNote(const std::string& key, const std::string& note) {
    static std::map<std::string, std::size_t> lines;
    // The first call for a key appends the note and remembers its index; later calls overwrite
    // that line. The note thus keeps the place where it first appeared, and only the last run's
    // text is printed.
    const auto [line, added] = lines.emplace(key, notes().size());
    if (added) {
        notes().push_back(note);
    } else {
        notes()[line->second] = note;
    }
}

// Tabular output in colour only when stdout is a terminal, so redirected output carries no escape
// codes.
SummaryReporter::SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    // The console output comes first; the recording below only adds to it.
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred) {
            continue;
        }
        // real_accumulated_time is in seconds, so dividing by the iteration count gives seconds
        // per iteration: 0.5 s over 1000 iterations gives 0.0005.
        if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
            results()[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                            double(run.iterations));
        } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            // GetAdjustedRealTime is in the run's time unit. Dividing by the unit's multiplier
            // converts it back to seconds, as median expects: 2.5 with milliseconds (multiplier
            // 1000) becomes 0.0025.
            medians()[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::string out;
    out += "\nSummary (engine beside plain sqlite3 in the same run; medians of the repetitions):\n";
    for (const Comparison& c : comparisons()) {
        const double engine = median(c.engine);
        const double plain = median(c.plain);
        // Either side missing from the results means it did not run, so the comparison is left out
        // instead of printing a ratio from -1.
        if (engine < 0 || plain < 0) {
            continue; // filtered out by --benchmark_filter
        }
        // Below 1 the engine is faster. An engine median of 1.73 ms beside a plain 1.00 ms gives
        // 1.73; with RatioAtMost and a limit of 2 that prints "met".
        const double ratio = engine / plain;
        char line[512];
        std::snprintf(line, sizeof line, "ratio %s: %.2f (engine %s, plain %s", c.title.c_str(), ratio,
                      duration(engine).c_str(), duration(plain).c_str());
        out += line;
        switch (c.goal) {
        case Comparison::Goal::None:
            break;
        case Comparison::Goal::RatioAtMost:
            std::snprintf(line, sizeof line, "; goal ratio <= %.2f: %s", c.limit,
                          ratio <= c.limit ? "met" : "MISSED");
            out += line;
            break;
        // Here limit is in seconds and the engine must be strictly below it; an equal time prints
        // "MISSED".
        case Comparison::Goal::EngineAtMost:
            std::snprintf(line, sizeof line, "; goal engine < %s: %s", duration(c.limit).c_str(),
                          engine < c.limit ? "met" : "MISSED");
            out += line;
            break;
        }
        out += ")\n";
        if (!c.note.empty()) {
            out += "  " + c.note + "\n";
        }
    }
    for (const std::string& note : notes()) {
        out += note + "\n";
    }
    GetOutputStream() << out << std::flush;
}

int runWithSummary(int* argc, char** argv) {
    benchmark::Initialize(argc, argv);
    // Any argument Google Benchmark did not consume ends the run with 2 before a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(*argc, argv)) {
        return 2;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace kolvu::bench
