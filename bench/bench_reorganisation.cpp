// The reorganisation of the sample library as the menu runs it (check of the
// file, compaction, upgrade's every-run block, the named indexes of seven
// tables, the data sets closed and opened again), once per iteration, beside
// the floor of the same file work with sqlite3, once per iteration too:
// integrity_check, VACUUM and the same index drops and creates;
// and the log check over the whole loan log (run with --log_rows=300000).

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "common/StringTable.h"
#include "data/Reorganisation.h"
#include "data/Schema.h"
#include "data/TdmVudadov.h"

#include <sqlite3.h>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::fail;
using kolvu::bench::StartedLibrary;
namespace db = kolvu::db;

// The closing message of the reorganisation is the one box it shows.
class ClosingMessage : public kolvu::DialogService {
public:
    // Every box is answered Ok so that the reorganisation runs to its end; any box whose text is
    // not S(64723) is counted as unexpected and its text written to stderr.
    kolvu::Button message(const kolvu::MessageRequest& request) override {
        if (request.text != kolvu::S(64723)) {
            std::fprintf(stderr, "kolvu_bench: unexpected box \"%s\"\n", qPrintable(request.text));
            ++unexpected;
        }
        return kolvu::Ok;
    }
    // Any input or file prompt counts as unexpected and gets no answer: nullopt here, an empty
    // string below.
    std::optional<QString> input(const kolvu::InputRequest&) override {
        ++unexpected;
        return std::nullopt;
    }
    QString file(const kolvu::FileRequest&) override {
        ++unexpected;
        return {};
    }
    // Read by reorganisation() once its loop is over.
    int unexpected = 0;
};

// Stops the whole run through fail with the statement and SQLite's text, or "?" when SQLite gave
// none; the message SQLite allocated is freed first.
void plainExec(sqlite3* handle, const QString& sql) {
    char* message = nullptr;
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "?");
        sqlite3_free(message);
        fail(QStringLiteral("%1: %2").arg(sql, text));
    }
}

// ClosingMessage answers the boxes only for the timed loop; a db::Abort from Reindex ends the
// measurement at once with an error.
void reorganisation(benchmark::State& state) {
    StartedLibrary& library = StartedLibrary::instance();
    ClosingMessage boxes;
    kolvu::setDialogs(&boxes);
    for (auto _ : state) {
        try {
            library.dm().Reindex();
        } catch (const db::Abort&) {
            state.SkipWithError("the reorganisation stopped (see above)");
            break;
        }
    }
    // The library's own box service is set back before the check, so the benchmarks after this one
    // count their boxes there again.
    kolvu::setDialogs(&library.boxes());
    if (boxes.unexpected > 0) {
        state.SkipWithError("a box was shown during the reorganisation (see above)");
    }
}

// The statement list is built once, outside the timing: for each reorganised table all its drops,
// then all its creates, so each index name is free again before it is created.
void floor_reorganisation(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    QStringList indexes;
    for (const kolvu::reorg::ReorganisedTable& table : kolvu::reorg::reorganisedTables()) {
        for (const kolvu::schema::Index& index : table.table->indexes) {
            indexes << QStringLiteral("DROP INDEX IF EXISTS %1")
                           .arg(db::Database::quoteIdentifier(
                               kolvu::schema::physicalIndexName(*table.table, index)));
        }
        for (const kolvu::schema::Index& index : table.table->indexes) {
            indexes << kolvu::schema::createIndexSql(*table.table, index);
        }
    }
    for (auto _ : state) {
        plainExec(plain, QStringLiteral("PRAGMA integrity_check"));
        // VACUUM cannot run inside a transaction, so it comes before BEGIN.
        plainExec(plain, QStringLiteral("VACUUM"));
        // BEGIN IMMEDIATE takes the write lock at once, and every drop and create of the seven
        // tables is committed together.
        plainExec(plain, QStringLiteral("BEGIN IMMEDIATE"));
        for (const QString& sql : indexes) {
            plainExec(plain, sql);
        }
        plainExec(plain, QStringLiteral("COMMIT"));
    }
}

void log_check(benchmark::State& state) {
    StartedLibrary& library = StartedLibrary::instance();
    // The log's size is counted before the timing, so the result shows how many rows the check
    // went over.
    state.counters["log_rows"] =
        double(library.other().selectValue(QStringLiteral("SELECT COUNT(*) FROM protokoll")).toLongLong());
    for (auto _ : state) {
        library.dm().PruefeStatistik();
    }
    if (library.boxes().shown > 0) {
        state.SkipWithError("a box was shown during the log check (see above)");
    }
}

// The same marking as one plain statement over the whole log.
void floor_log_check(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    // LEAD gives each log entry the next action of the same book, ordered by Id, and the join
    // keeps only books still in buch. For example, with book 7 at Id 1 Ausleihe, Id 2 Ausleihe and
    // Id 3 Rückgabe, only Id 1 is marked.
    const QString mark = QString::fromUtf8(
        "UPDATE protokoll SET Aktion = 'Ohne_Rückgabe' WHERE Id IN (SELECT Id FROM (SELECT p.Id, p.Aktion, "
        "LEAD(p.Aktion) OVER (PARTITION BY p.Buch_id ORDER BY p.Id) AS Folgende FROM protokoll p JOIN buch b "
        "ON b.Id = p.Buch_id) WHERE Aktion = 'Ausleihe' AND Folgende = 'Ausleihe')");
    for (auto _ : state) {
        plainExec(plain, QStringLiteral("BEGIN IMMEDIATE"));
        plainExec(plain, mark);
        plainExec(plain, QStringLiteral("COMMIT"));
    }
}

// Each runs exactly three iterations timed by the wall clock, so time spent waiting on the file
// counts.
BENCHMARK(reorganisation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(floor_reorganisation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(log_check)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(floor_log_check)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Runs at static initialisation: the reorganisation may take at most 2.0 times its floor and at
// most 10.0 on its own, and the log check at most 3.0.
const bool kRegistered = [] {
    kolvu::bench::addComparison(
        {"reorganisation", "reorganisation", "floor_reorganisation", Comparison::Goal::RatioAtMost, 2.0,
         "floor: integrity_check, VACUUM, the seven tables' index drops and creates"});
    kolvu::bench::addComparison({"reorganisation, whole", "reorganisation", "floor_reorganisation",
                                 Comparison::Goal::EngineAtMost, 10.0, ""});
    kolvu::bench::addComparison({"log check", "log_check", "floor_log_check", Comparison::Goal::EngineAtMost,
                                 3.0, "floor: the same marking as one statement over the whole log"});
    return true;
}();

} // namespace
