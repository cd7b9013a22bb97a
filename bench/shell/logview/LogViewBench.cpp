// The desk refreshes the log window after every loan and return, on logs of up
// to 300,000 rows and often over a shared folder: a refresh must read only the
// rows the window shows and the new ones, never the whole log again. The
// "WholeStatement" runs read the whole range the filter names, as a plain
// reopen of the log query does, for comparison.

#include "data/CreateDatabase.h"
#include "data/LogWords.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Values.h"
#include "shell/logview/LogQuery.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

using kolvu::LogFilter;
using kolvu::LogQuery;
using kolvu::LogWords;
namespace db = kolvu::db;

constexpr int kLogRows = 300000;
constexpr int kCopies = 5000;
constexpr int kReaders = 1000;
constexpr int kRowsPerDay = 60;

// The sample library: copies, readers and a log of 60 rows a day up to "today".
struct Library {
    QTemporaryDir folder;
    db::Database database;
    QDate today;

    Library() {
        const QString file = QDir(folder.path()).filePath(db::Database::defaultFileName());
        QString error;
        if (!folder.isValid() || !kolvu::createDatabase(file, &error)) {
            std::abort();
        }
        db::DatabaseOptions options;
        options.registerSession = false;
        database.open(file, options);
        const QDate first(2010, 1, 1);
        today = first.addDays((kLogRows - 1) / kRowsPerDay);
        database.exec(QStringLiteral("BEGIN"));
        for (int i = 1; i <= kCopies; ++i) {
            database.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES (:t, :i)"),
                          QVariantMap{{QStringLiteral("t"), QStringLiteral("Titel %1").arg(i)},
                                      {QStringLiteral("i"), i}});
        }
        for (int i = 1; i <= kReaders; ++i) {
            database.exec(
                QStringLiteral(
                    "INSERT INTO kind (Name, Vorname, Klasse, aktiv) VALUES (:n, 'Vorname', '3a', 'T')"),
                QVariantMap{{QStringLiteral("n"), QStringLiteral("Name %1").arg(i)}});
        }
        for (int i = 0; i < kLogRows; ++i) {
            addRow(first.addDays(i / kRowsPerDay), i);
        }
        database.exec(QStringLiteral("COMMIT"));
    }

    void addRow(const QDate& datum, int i) {
        database.exec(
            QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES (:d, :a, :k, :b)"),
            QVariantMap{{QStringLiteral("d"), db::isoDate(datum)},
                        {QStringLiteral("a"), i % 2 ? LogWords::ausleihe() : LogWords::rueckgabe()},
                        {QStringLiteral("k"), i % kReaders + 1},
                        {QStringLiteral("b"), i % kCopies + 1}});
    }
};

Library& library() {
    static auto* instance = new Library; // made once, on first use
    return *instance;
}

LogFilter todaysLog() {
    LogFilter filter;
    filter.from = filter.to = library().today;
    return filter;
}

LogFilter wholeLog() {
    return LogFilter{};
}

LogFilter oneCopy() {
    LogFilter filter;
    filter.inventoryNumber = QStringLiteral("4711");
    return filter;
}

// Opening the window or changing a filter.
void rebuild(benchmark::State& state, const LogFilter& filter) {
    db::Query query(&library().database);
    LogQuery log(query);
    for (auto _ : state) {
        log.rebuild(filter);
        benchmark::DoNotOptimize(query.recordCount());
    }
    state.counters["rows"] = query.recordCount();
}

// The desk writes a row (not timed), then the window refreshes.
void refreshAfterEntry(benchmark::State& state, const LogFilter& filter) {
    Library& lib = library();
    db::Query query(&lib.database);
    LogQuery log(query);
    log.rebuild(filter);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lib.addRow(lib.today, ++i);
        state.ResumeTiming();
        log.refresh();
        benchmark::DoNotOptimize(query.recordCount());
    }
    state.counters["rows"] = query.recordCount();
}

// A plain reopen of the statement over the whole range the filter names.
void wholeStatement(benchmark::State& state, const LogFilter& filter) {
    const kolvu::LogConditions conditions = kolvu::logConditions(filter);
    db::Query query(&library().database, LogQuery::statement(conditions));
    for (auto it = conditions.params.cbegin(); it != conditions.params.cend(); ++it) {
        query.paramByName(it.key()).setValue(it.value());
    }
    query.paramByName(QStringLiteral("abId")).setValue(0);
    for (auto _ : state) {
        query.close();
        query.open();
        query.last();
        benchmark::DoNotOptimize(query.recordCount());
    }
    state.counters["rows"] = query.recordCount();
}

BENCHMARK_CAPTURE(rebuild, Today, todaysLog())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rebuild, WholeLog, wholeLog())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rebuild, OneCopy, oneCopy())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refreshAfterEntry, Today, todaysLog())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refreshAfterEntry, WholeLog, wholeLog())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeStatement, Today, todaysLog())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeStatement, WholeLog, wholeLog())->Unit(benchmark::kMillisecond);

} // namespace
