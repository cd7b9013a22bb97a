// The dataset engine over the sample library, each benchmark beside the same
// work done with plain sqlite3 calls: opening tblBuch, the shared search filter
// of the copies (as the program applies it), and Locate of a copy by its barcode.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "data/TdmVudadov.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <chrono>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::LibraryGenerator;
using kolvu::bench::PlainConnection;
using kolvu::bench::sampleLibrary;
namespace db = kolvu::db;

// What the search box of the books form types.
const QString kSearchText = QStringLiteral("ABC");
constexpr int kProbes = 1024; // barcodes scanned in turn by the Locate benchmarks

// The connection the engine benchmarks share, as the program keeps one.
db::Database& engineDatabase() {
    static db::Database database;
    if (!database.isOpen()) {
        db::DatabaseOptions options;
        options.registerSession = false; // keeps the cached file free of session rows
        options.create = false;
        database.open(sampleLibrary(), options);
    }
    return database;
}

const PlainConnection& plainDatabase() {
    static const PlainConnection connection(sampleLibrary());
    return connection;
}

// tblBuch as the data module sets it up: paged above as many copies as the program.
void setUpTblBuch(db::Table& table) {
    table.setName(QStringLiteral("tblBuch"));
    table.setTableName(QStringLiteral("buch.db"));
    table.setIndexName(QStringLiteral("Buchid"));
    kolvu::TdmVudadov::SetUpCopiesReading(table);
}

// Every column of buch in table order, for the plain statements.
QString buchColumns() {
    QStringList names;
    for (const db::ColumnInfo& column : engineDatabase().columns(QStringLiteral("buch"))) {
        names << db::Database::quoteIdentifier(column.name);
    }
    return names.join(QStringLiteral(", "));
}

// A prepared plain statement, finalized with the object.
class PlainStatement {
public:
    explicit PlainStatement(const QString& sql) {
        if (sqlite3_prepare_v2(plainDatabase().handle(), sql.toUtf8().constData(), -1, &m_statement,
                               nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "kolvu_bench: %s\n", sqlite3_errmsg(plainDatabase().handle()));
            std::exit(1);
        }
    }
    ~PlainStatement() { sqlite3_finalize(m_statement); }
    PlainStatement(const PlainStatement&) = delete;
    PlainStatement& operator=(const PlainStatement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }
    void bindText(int index, const QByteArray& utf8) {
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Reads every column of the current row the cheapest way sqlite3 allows.
std::int64_t readColumns(sqlite3_stmt* statement, int columns) {
    std::int64_t sum = 0;
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
            sum += sqlite3_column_int64(statement, c);
            break;
        case SQLITE_FLOAT:
            sum += std::int64_t(sqlite3_column_double(statement, c));
            break;
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_column_text(statement, c);
            sum += sqlite3_column_bytes(statement, c) + text[0];
            break;
        }
        case SQLITE_BLOB:
            sum += sqlite3_column_bytes(statement, c);
            break;
        default:
            break;
        }
    }
    return sum;
}

// The barcodes the Locate benchmarks look for: copies spread over the whole table.
std::vector<QString> probeBarcodes() {
    std::vector<QString> codes;
    kolvu::bench::Rng rng(42);
    for (int i = 0; i < kProbes; ++i) {
        codes.push_back(LibraryGenerator::copyBarcode(rng.below(kolvu::bench::benchParameters().copies)));
    }
    return codes;
}

// Closes the table outside the measured time. The allocator defers the work of
// freeing its two million values until the next large allocation, which
// would land in the next open; malloc_trim does that work here.
void closeUnmeasured(benchmark::State& state, db::Table& table) {
    state.PauseTiming();
    table.close();
    malloc_trim(0);
    state.ResumeTiming();
}

// ---------------------------------------------------------------- (a) open tblBuch

// The resident memory of the process, in bytes: what an open adds to it is
// the memory its rows take (the close before gave its memory back).
double heapInUse() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The open as the program makes it at this size (paged above 100,000 copies),
// walked to the end; with the memory the rows take, as the store counts it (its
// cells, the rows, their orders and indexes), and the resident memory the open adds.
void open_tblBuch_engine(benchmark::State& state) {
    db::Table tblBuch(&engineDatabase());
    setUpTblBuch(tblBuch);
    int rows = 0;
    double resident = 0;
    double held = 0;
    bool paged = false;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapInUse();
        state.ResumeTiming();
        tblBuch.open();
        rows = 0;
        while (!tblBuch.eof()) {
            ++rows;
            tblBuch.next();
        }
        state.PauseTiming();
        resident = heapInUse() - before;
        held = double(tblBuch.rowMemory());
        paged = tblBuch.paged();
        state.ResumeTiming();
        closeUnmeasured(state, tblBuch);
    }
    state.counters["rows"] = rows;
    state.counters["held_per_row"] = rows > 0 ? held / rows : 0;
    state.counters["resident_per_row"] = rows > 0 ? resident / rows : 0;
    if (rows > 0) {
        char line[240];
        std::snprintf(line, sizeof line,
                      "open tblBuch%s: %.0f bytes a row held by the rows (goal < 500: %s), %.0f bytes "
                      "resident a row",
                      paged ? " (paged: row ids only)" : "", held / rows,
                      held / rows < 500 ? "met" : "MISSED", resident / rows);
        kolvu::bench::setSummaryNote("open tblBuch memory", line);
    }
}

// The open as the data module makes it for a catalogue above 100,000 copies,
// at any size: only the row ids are read, the walk reads no field.
void open_tblBuch_engine_paged(benchmark::State& state) {
    db::Table tblBuch(&engineDatabase());
    setUpTblBuch(tblBuch);
    tblBuch.setPagedAbove(0);
    int rows = 0;
    for (auto _ : state) {
        tblBuch.open();
        rows = 0;
        while (!tblBuch.eof()) {
            ++rows;
            tblBuch.next();
        }
        closeUnmeasured(state, tblBuch);
    }
    state.counters["rows"] = rows;
}

// The same walk reading every field's value, as a grid or an export would.
void open_tblBuch_engine_fields(benchmark::State& state) {
    db::Table tblBuch(&engineDatabase());
    setUpTblBuch(tblBuch);
    int rows = 0;
    for (auto _ : state) {
        tblBuch.open();
        rows = 0;
        const std::vector<db::Field*> fields = tblBuch.fields();
        while (!tblBuch.eof()) {
            for (const db::Field* field : fields) {
                benchmark::DoNotOptimize(field->value());
            }
            ++rows;
            tblBuch.next();
        }
        closeUnmeasured(state, tblBuch);
    }
    state.counters["rows"] = rows;
}

void open_tblBuch_plain(benchmark::State& state) {
    const QByteArray sql =
        (QStringLiteral("SELECT ") + buchColumns() + QStringLiteral(" FROM buch ORDER BY \"Id\"")).toUtf8();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(plainDatabase().handle(), sql.constData(), -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        std::int64_t sum = 0;
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            sum += readColumns(statement, columns);
            ++rows;
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = rows;
}

BENCHMARK(open_tblBuch_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(open_tblBuch_engine_paged)->Unit(benchmark::kMillisecond);
BENCHMARK(open_tblBuch_engine_fields)->Unit(benchmark::kMillisecond);
BENCHMARK(open_tblBuch_plain)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (b) search filter

// The search filter of the copies as the books form sets it
// (TdmVudadov::SetzeFilter on the started library's tblBuch, paged above
// 100,000 copies as the program opens it); the rows a search read are read
// again before each pass (untimed), so that each pass is a first search.
void filter_search_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = kolvu::bench::StartedLibrary::instance().dm();
    db::Table& copies = dm.tblBuch;
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dm.LoescheFilter(copies);
        copies.refresh();
        state.ResumeTiming();
        dm.SetzeFilter(copies, kSearchText, false);
        hits = copies.recordCount();
    }
    dm.LoescheFilter(copies);
    state.counters["hits"] = hits;
}

void filter_search_plain(benchmark::State& state) {
    PlainStatement statement(QStringLiteral(
        "SELECT \"Id\" FROM buch WHERE instr(upper(coalesce(\"Titel\", '') || coalesce(\"Stichwort\", '') || "
        "coalesce(\"Schulfach\", '') || coalesce(\"RLabel\", '')), upper(?1)) > 0 OR \"Barcode\" = ?1 OR "
        "\"ISBN\" = ?1 OR CAST(\"Inventarnummer\" AS TEXT) = ?1 ORDER BY \"Id\""));
    statement.bindText(1, kSearchText.toUtf8());
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        std::int64_t sum = 0;
        while (sqlite3_step(statement.get()) == SQLITE_ROW) {
            sum += sqlite3_column_int64(statement.get(), 0);
            ++hits;
        }
        sqlite3_reset(statement.get());
        benchmark::DoNotOptimize(sum);
    }
    state.counters["hits"] = hits;
}

BENCHMARK(filter_search_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(filter_search_plain)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (c) Locate by barcode

void locate_barcode_engine(benchmark::State& state) {
    const std::vector<QString> codes = probeBarcodes();
    db::Table tblBuch(&engineDatabase());
    setUpTblBuch(tblBuch);
    tblBuch.open();
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        found += tblBuch.locate(QStringLiteral("Barcode"), codes[next++ % codes.size()]) ? 1 : 0;
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

// The first Locate after the table was opened: only the Locate is timed.
void locate_barcode_engine_first(benchmark::State& state) {
    const std::vector<QString> codes = probeBarcodes();
    db::Table tblBuch(&engineDatabase());
    setUpTblBuch(tblBuch);
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        tblBuch.close();
        malloc_trim(0);
        tblBuch.open();
        const auto start = std::chrono::steady_clock::now();
        found += tblBuch.locate(QStringLiteral("Barcode"), codes[next++ % codes.size()]) ? 1 : 0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

// The plain statement uses the barcode index, whose collation it must name for that.
const QString kPlainLocate = QStringLiteral(" FROM buch WHERE \"Barcode\" = ?1 COLLATE NOCASE");

// The floor of the first Locate after an open: the statement is prepared for it, as nothing is warm yet.
void locate_barcode_plain_first(benchmark::State& state) {
    const std::vector<QString> codes = probeBarcodes();
    const QByteArray sql = (QStringLiteral("SELECT ") + buchColumns() + kPlainLocate).toUtf8();
    size_t next = 0;
    int found = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(plainDatabase().handle(), sql.constData(), int(sql.size()), &statement, nullptr);
        const QByteArray code = codes[next++ % codes.size()].toUtf8();
        sqlite3_bind_text(statement, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            sum += readColumns(statement, sqlite3_column_count(statement));
            ++found;
        }
        sqlite3_finalize(statement);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

void locate_barcode_plain(benchmark::State& state) {
    const std::vector<QString> codes = probeBarcodes();
    std::vector<QByteArray> utf8;
    for (const QString& code : codes) {
        utf8.push_back(code.toUtf8());
    }
    PlainStatement statement(QStringLiteral("SELECT ") + buchColumns() + kPlainLocate);
    static const bool noted = [] {
        PlainStatement plan(QStringLiteral("EXPLAIN QUERY PLAN SELECT ") + buchColumns() + kPlainLocate);
        std::string detail;
        while (sqlite3_step(plan.get()) == SQLITE_ROW) {
            detail += reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
        }
        kolvu::bench::addSummaryNote("plain Locate query plan: " + detail);
        return true;
    }();
    benchmark::DoNotOptimize(noted);
    const int columns = sqlite3_column_count(statement.get());
    size_t next = 0;
    int found = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        statement.bindText(1, utf8[next++ % utf8.size()]);
        if (sqlite3_step(statement.get()) == SQLITE_ROW) {
            sum += readColumns(statement.get(), columns);
            ++found;
        }
        sqlite3_reset(statement.get());
    }
    benchmark::DoNotOptimize(sum);
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

BENCHMARK(locate_barcode_engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(locate_barcode_engine_first)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(locate_barcode_plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(locate_barcode_plain_first)->Unit(benchmark::kMicrosecond);

// The summary lines.
const bool kRegistered = [] {
    kolvu::bench::addComparison({"open tblBuch",
                                 "open_tblBuch_engine",
                                 "open_tblBuch_plain",
                                 Comparison::Goal::RatioAtMost,
                                 2.0,
                                 {}});
    kolvu::bench::addComparison({"open tblBuch paged (row ids only)",
                                 "open_tblBuch_engine_paged",
                                 "open_tblBuch_plain",
                                 Comparison::Goal::None,
                                 0,
                                 {}});
    kolvu::bench::addComparison({"open tblBuch reading every field",
                                 "open_tblBuch_engine_fields",
                                 "open_tblBuch_plain",
                                 Comparison::Goal::None,
                                 0,
                                 {}});
    kolvu::bench::addComparison({"filter \"ABC\" over all copies",
                                 "filter_search_engine",
                                 "filter_search_plain",
                                 Comparison::Goal::EngineAtMost,
                                 30e-3,
                                 {}});
    kolvu::bench::addComparison({"Locate Barcode",
                                 "locate_barcode_engine",
                                 "locate_barcode_plain",
                                 Comparison::Goal::EngineAtMost,
                                 1e-3,
                                 {}});
    kolvu::bench::addComparison({"first Locate Barcode after open",
                                 "locate_barcode_engine_first",
                                 "locate_barcode_plain_first",
                                 Comparison::Goal::EngineAtMost,
                                 1e-3,
                                 {}});
    return true;
}();

} // namespace
