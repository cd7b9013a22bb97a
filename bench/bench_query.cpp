// The extended search over the sample library: three criteria (a title that
// begins with a text, a price between two numbers, a loan date after a day)
// built by the search's builder and applied as the books form applies them,
// through TdmVudadov::SetzeFilter on tblBuch, beside the same condition as a
// plain sqlite3 query.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "catalogue/QueryString.h"
#include "data/TdmVudadov.h"
#include "platform/core/Formats.h"

#include <sqlite3.h>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::StartedLibrary;
namespace db = kolvu::db;

kolvu::QueryRow row(const char* field, db::FieldType type, const char* op, const char* value,
                    const char* second = "") {
    kolvu::QueryRow r;
    r.control =
        type == db::FieldType::Date ? kolvu::QueryRow::Control::DateEdit : kolvu::QueryRow::Control::Edit;
    r.fieldName = QString::fromUtf8(field);
    r.fieldType = type;
    r.operators = kolvu::operatorList(type, kolvu::OperatorSet::Full, kolvu::qtFilter, kolvu::opSymbol, {});
    r.operatorText = QString::fromUtf8(op);
    r.value = QString::fromUtf8(value);
    r.second = QString::fromUtf8(second);
    r.hasSecond = !r.second.isEmpty();
    r.outputFormat = kolvu::Formats::toQtPattern(QStringLiteral("mm/dd/yyyy"));
    return r;
}

// What a librarian fills in: titles beginning with "die", priced 10 to 20, lent after New Year.
std::vector<kolvu::QueryRow> searchRows() {
    return {row("Titel", db::FieldType::String, "beginnt mit", "die"),
            row("preis", db::FieldType::Currency, "zwischen", "10", "20"),
            row("Datum", db::FieldType::Date, ">", "01.01.2025")};
}

int g_engineHits = -1;

void search_three_criteria_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = StartedLibrary::instance().dm();
    kolvu::Formats::setForLanguage(1031);
    const std::vector<kolvu::QueryRow> rows = searchRows();
    // What the desk's plain floor wrote behind the data module's back is read first.
    dm.tblBuch.refresh();
    for (auto _ : state) {
        const kolvu::QueryBuild build =
            kolvu::BuildQueryString(rows, kolvu::rlAnd, kolvu::qtFilter, kolvu::wcEqual);
        dm.SetzeFilter(dm.tblBuch, build.text, true);
        g_engineHits = dm.tblBuch.recordCount();
    }
    state.counters["hits"] = g_engineHits;
    dm.tblBuch.setFilter(QString());
    dm.LoescheFilter(dm.tblBuch);
    if (StartedLibrary::instance().boxes().shown > 0) {
        state.SkipWithError("a box was shown during the search (see above)");
    }
}

void search_three_criteria_plain(benchmark::State& state) {
    sqlite3* db = StartedLibrary::instance().plain();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT Id FROM buch WHERE Titel LIKE ?1 AND preis >= ?2 AND preis <= ?3 "
                           "AND Datum > ?4 ORDER BY Id",
                           -1, &statement, nullptr) != SQLITE_OK) {
        kolvu::bench::fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_bind_text(statement, 1, "die%", -1, SQLITE_STATIC);
    sqlite3_bind_double(statement, 2, 10);
    sqlite3_bind_double(statement, 3, 20);
    sqlite3_bind_text(statement, 4, "2025-01-01", -1, SQLITE_STATIC);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        std::int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            sum += sqlite3_column_int64(statement, 0);
            ++hits;
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(statement);
    state.counters["hits"] = hits;
    if (g_engineHits >= 0 && g_engineHits != hits) {
        state.SkipWithError("the engine and the plain query found different copies");
    }
}

BENCHMARK(search_three_criteria_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(search_three_criteria_plain)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
    const char* note = "title begins with, price between, date after; built and applied through SetzeFilter";
    kolvu::bench::addComparison({"extended search of three criteria", "search_three_criteria_engine",
                                 "search_three_criteria_plain", Comparison::Goal::RatioAtMost, 3.0, note});
    kolvu::bench::addComparison({"extended search of three criteria",
                                 "search_three_criteria_engine",
                                 "search_three_criteria_plain",
                                 Comparison::Goal::EngineAtMost,
                                 50e-3,
                                 {}});
    return true;
}();

} // namespace
