// The readers form over the sample library (3,000 readers by default, run
// once more with --readers=30000): one keystroke of the search as you type,
// with the filter and the grid's refresh, beside the same LIKE in plain
// sqlite3; and a bulk change of 1,000 readers' class, each row through the
// rules in one transaction, beside one plain UPDATE of those rows.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "catalogue/BulkChange.h"
#include "circulation/TfrmKinder.h"
#include "data/TdmVudadov.h"
#include "platform/ui/data/DBGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::StartedLibrary;
namespace db = kolvu::db;

constexpr int kBulkRows = 1000;

// Two texts that differ by one keystroke, each found in many names.
const QString kTyped[] = {QStringLiteral("schm"), QStringLiteral("schmi")};

// The form on its table page, shown, with every right (no box may appear).
kolvu::TfrmKinder& readersForm() {
    static std::unique_ptr<kolvu::TfrmKinder> form = [] {
        kolvu::TdmVudadov& dm = StartedLibrary::instance().dm();
        dm.SetAllRights(true);
        auto created = std::make_unique<kolvu::TfrmKinder>(dm, [] { return nullptr; });
        created->ensureCreated();
        created->resize(1000, 700);
        created->show();
        created->PageControl1->setCurrentWidget(created->tsTabelle);
        QApplication::processEvents();
        return created;
    }();
    return *form;
}

int g_engineRows = -1;
int g_plainRows = -1;

void readers_search_keystroke_engine(benchmark::State& state) {
    kolvu::TfrmKinder& form = readersForm();
    int i = 0;
    for (auto _ : state) {
        form.edFilter->setText(kTyped[i++ % 2]);
        // The grid shows the rows found.
        QApplication::processEvents();
    }
    g_engineRows = StartedLibrary::instance().dm().tblKind.recordCount();
    state.counters["rows"] = g_engineRows;
    form.edFilter->clear();
}
BENCHMARK(readers_search_keystroke_engine)->Unit(benchmark::kMillisecond);

void readers_search_keystroke_plain(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(plain,
                       "SELECT Id, Name, Vorname, Barcode, Klasse, Geschlecht, GebJahr, plz, Ort, Strasse, "
                       "Telefon, Markiert, MaxVudadov, MaxVudadovInd FROM kind WHERE aktiv = 'T' AND "
                       "(Name || ' ' || Vorname || ' ' || COALESCE(Barcode, '')) LIKE ?1 "
                       "ORDER BY Name, Vorname",
                       -1, &statement, nullptr);
    int i = 0;
    for (auto _ : state) {
        const QByteArray pattern = (QStringLiteral("%") + kTyped[i++ % 2] + QStringLiteral("%")).toUtf8();
        sqlite3_bind_text(statement, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < 14; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            }
            ++rows;
        }
        sqlite3_reset(statement);
        g_plainRows = rows;
    }
    sqlite3_finalize(statement);
    state.counters["rows"] = g_plainRows;
}
BENCHMARK(readers_search_keystroke_plain)->Unit(benchmark::kMillisecond);

// The first kBulkRows readers in the table's order.
QList<db::Bookmark> bulkRows(db::Table& readers) {
    QList<db::Bookmark> rows;
    for (readers.first(); !readers.eof() && rows.size() < kBulkRows; readers.next()) {
        rows << readers.bookmark();
    }
    return rows;
}

QString className(int run) {
    return run % 2 ? QStringLiteral("5a") : QStringLiteral("5b");
}

void readers_bulk_change_class_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = StartedLibrary::instance().dm();
    dm.SetAllRights(true);
    dm.keineFragen = true; // the dialog asks once for the whole run
    dm.tblKind.refresh();
    const QList<db::Bookmark> rows = bulkRows(dm.tblKind);
    int run = 0;
    int changed = 0;
    for (auto _ : state) {
        const QString klasse = className(run++);
        kolvu::BulkRun bulk(dm.tblKind, [](const db::DataSet&) { return QString(); });
        const kolvu::BulkOutcome outcome = bulk.change(
            rows, [&](db::DataSet& row) { row.fieldByName(QStringLiteral("Klasse")).setAsString(klasse); });
        changed = outcome.done;
    }
    dm.keineFragen = false;
    state.counters["changed"] = changed;
}
BENCHMARK(readers_bulk_change_class_engine)->Unit(benchmark::kMillisecond);

void readers_bulk_change_class_plain(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    // The same rows: the first ones in name order.
    const std::string update =
        "UPDATE kind SET Klasse = ?1 WHERE Id IN (SELECT Id FROM kind WHERE aktiv = 'T' "
        "ORDER BY Name COLLATE NOCASE, Vorname COLLATE NOCASE LIMIT " +
        std::to_string(kBulkRows) + ")";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(plain, update.c_str(), -1, &statement, nullptr);
    int run = 0;
    for (auto _ : state) {
        const QByteArray klasse = className(run++).toUtf8();
        sqlite3_exec(plain, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(statement, 1, klasse.constData(), int(klasse.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(statement);
    state.counters["changed"] = sqlite3_changes(plain);
}
BENCHMARK(readers_bulk_change_class_plain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!kolvu::bench::takeBenchOptions(&argc, argv)) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool large = kolvu::bench::benchParameters().readers > 10000;
    Comparison keystroke;
    keystroke.title = "search keystroke";
    keystroke.engine = "readers_search_keystroke_engine";
    keystroke.plain = "readers_search_keystroke_plain";
    keystroke.goal = Comparison::Goal::EngineAtMost;
    keystroke.limit = large ? 0.030 : 0.010;
    keystroke.note = large ? "goal at 30,000 readers: under 30 ms" : "goal at 3,000 readers: under 10 ms";
    kolvu::bench::addComparison(keystroke);
    Comparison bulk;
    bulk.title = "bulk change of 1,000 readers' class";
    bulk.engine = "readers_bulk_change_class_engine";
    bulk.plain = "readers_bulk_change_class_plain";
    bulk.goal = Comparison::Goal::RatioAtMost;
    bulk.limit = 3.0;
    kolvu::bench::addComparison(bulk);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    kolvu::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
