#pragma once
// What the benchmarks of kolvu_bench share: their own command-line options, the
// cached sample library, a plain sqlite3 connection, and the summary that sets
// each engine benchmark beside its plain sqlite3 twin.

#include "bench/LibraryGenerator.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <string>
#include <vector>

struct sqlite3;

namespace kolvu::bench {

// Removes kolvu_bench's own options from argv before Google Benchmark reads it:
//   --copies=N     copies of the sample library (default 50000)
//   --readers=N    its readers (default: three for every fifty copies)
//   --log_rows=N   rows of its loan log (default 30000)
// Returns false (with a message on stderr) on a bad value.
bool takeBenchOptions(int* argc, char** argv);

// The parameters of the run's sample library (the defaults and --log_rows).
const LibraryParameters& benchParameters();
// The cached sample library of the run, generated on first use (it says so on
// stderr); ends the program with a message when it cannot be made.
const QString& sampleLibrary();

// Where the benchmarks put their writable copies of the library: $KOLVU_BENCH_WORK,
// else tmpfs where the machine has one (a commit's flush to a busy disk would
// decide every figure), else the temporary folder.
QString workFolder();

// A read-only plain sqlite3 connection to a file, closed with the object.
class PlainConnection {
public:
    explicit PlainConnection(const QString& file);
    ~PlainConnection();
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;
    sqlite3* handle() const { return m_db; }
    // The first column of the statement's first row as text; empty when none.
    QString firstText(const QString& sql) const;

private:
    sqlite3* m_db = nullptr;
};

// How an engine benchmark and its plain twin are judged in the summary.
struct Comparison {
    enum class Goal {
        None,
        RatioAtMost,  // engine time / plain time <= limit
        EngineAtMost, // engine time per iteration <= limit seconds
    };
    std::string title;  // "open tblBuch": the summary line reads "ratio open tblBuch: 1.73 ..."
    std::string engine; // benchmark names
    std::string plain;
    Goal goal = Goal::None;
    double limit = 0;
    std::string note; // printed below the line when not empty
};

// Adds a line to the summary (benchmark files call it from a static initialiser).
void addComparison(Comparison comparison);
// Adds a free text line to the summary (query plans and the like).
void addSummaryNote(const std::string& note);
// Sets the summary line kept under key, replacing what an earlier run of the
// same benchmark said (the last run has the most iterations).
void setSummaryNote(const std::string& key, const std::string& note);

// The console output of Google Benchmark followed by the summary of the comparisons.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter(); // in colour on a terminal only
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;
};

// Google Benchmark over the rest of argv with the summary reporter; the exit
// code for main (2 on an argument it does not know).
int runWithSummary(int* argc, char** argv);

} // namespace kolvu::bench
