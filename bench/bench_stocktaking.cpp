// A stock-taking scan on the sample library of 50,000 copies: find the copy,
// record it and count the summary afresh, as the window does after each scan;
// beside the same statements through the engine's thin statement layer.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "catalogue/StockTaking.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/db/Database.h"

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::fail;
using kolvu::bench::StartedLibrary;
namespace db = kolvu::db;

// The barcode of the next copy on the shelf that no scan has recorded yet today
// (in this benchmark or its floor): a copy recorded again the same day changes
// nothing in the file, which would leave the commit with nothing to write.
// When every one is used the scans move on a day and record them again; the
// clock shows the scans' day until restoreLibraryDay().
QString nextShelfCode() {
    static const QStringList codes = [] {
        const db::SqlRows rows = StartedLibrary::instance().other().select(QStringLiteral(
            "SELECT Barcode FROM buch WHERE COALESCE(Kind_id, 0) = 0 AND Barcode IS NOT NULL AND InvDatum IS "
            "NULL "
            "AND Barcode IN (SELECT Barcode FROM buch GROUP BY Barcode HAVING COUNT(*) = 1) ORDER BY Id"));
        QStringList list;
        for (const QVariantList& row : rows.rows) {
            list << row.value(0).toString();
        }
        return list;
    }();
    static qsizetype next = 0;
    static QDateTime day = kolvu::Clock::now();
    if (codes.isEmpty()) {
        fail(QStringLiteral("no copies on the shelf to record"));
    }
    if (next >= codes.size()) {
        day = day.addDays(1);
        next = 0;
    }
    kolvu::Clock::set(day);
    return codes.at(next++);
}

// The library's own day, as the other benchmarks expect it.
void restoreLibraryDay() {
    kolvu::Clock::set(QDateTime(kolvu::bench::benchParameters().referenceDate, QTime(10, 0)));
}

void stocktaking_scan(benchmark::State& state) {
    kolvu::TdmVudadov& dm = StartedLibrary::instance().dm();
    dm.AendernRecht = true;
    kolvu::StockTaking stock(dm);
    for (auto _ : state) {
        const kolvu::StockScan scan = stock.scan(nextShelfCode());
        if (scan.outcome != kolvu::StockScan::Recorded) {
            state.SkipWithError("a scan did not record its copy");
            return;
        }
        benchmark::DoNotOptimize(stock.counters());
    }
    restoreLibraryDay();
    if (StartedLibrary::instance().boxes().shown > 0) {
        state.SkipWithError("a box was shown during the scans (see above)");
    }
}

void plain_stocktaking_scan(benchmark::State& state) {
    db::Database& database = StartedLibrary::instance().other();
    db::Statement find(
        database, QStringLiteral("SELECT Id FROM buch WHERE Barcode = ?1 COLLATE NOCASE AND Barcode = ?1"));
    db::Statement record(database, QStringLiteral("UPDATE buch SET InvDatum = ?1 WHERE Id = ?2"));
    db::Statement count(database,
                        QStringLiteral("SELECT COUNT(*), COUNT(InvDatum), SUM(COALESCE(Kind_id, 0) > 0), "
                                       "SUM((COALESCE(flags, 0) & 256) <> 0) FROM buch"));
    for (auto _ : state) {
        find.bind(1, nextShelfCode());
        const QString today = kolvu::Clock::today().toString(Qt::ISODate);
        const qint64 id = find.next() ? find.value(0).toLongLong() : 0;
        find.reset();
        database.begin();
        record.bind(1, today);
        record.bind(2, id);
        record.exec();
        database.commit();
        count.next();
        benchmark::DoNotOptimize(count.value(0));
        count.reset();
    }
    restoreLibraryDay();
}

BENCHMARK(stocktaking_scan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(500);
BENCHMARK(plain_stocktaking_scan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(500);

const bool kRegistered = [] {
    kolvu::bench::addComparison({"stock-taking scan", "stocktaking_scan", "plain_stocktaking_scan",
                                 Comparison::Goal::EngineAtMost, 10e-3,
                                 "find the copy, record it in one transaction, count the summary"});
    return true;
}();

} // namespace
