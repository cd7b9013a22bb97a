// The books filter runs on every keystroke: 50,000 copies must filter in well
// under 30 ms.

#include "platform/db/FilterExpression.h"
#include "platform/db/GermanText.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace {

// Times three things over 50,000 generated rows of six columns: two filter expressions, each
// parsed once, bound to column positions and matched against every row per iteration, and a
// case-insensitive German-collation sort of author-plus-title strings. Row data is built before
// each timed loop, so only matching or sorting is measured.
constexpr int kRows = 50000;

// Column names in row order; the bind callback maps a name to its position here, and indexOf
// yields -1 for a name not in the list.
const QStringList kColumns{QStringLiteral("Titel"), QStringLiteral("Jahr"),      QStringLiteral("preis"),
                           QStringLiteral("Datum"), QStringLiteral("Medientyp"), QStringLiteral("Autor")};

std::vector<QVariantList> rows() {
    std::vector<QVariantList> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Row i holds a title with an umlaut, a year as text cycling 1950 to 2019, a price of (i %
        // 400) / 10 (row 401 gives 0.1), a date up to 8,999 days after the start of 2000, a null
        // Medientyp on every seventh row and otherwise i % 5, and author Müller on two rows of
        // three, otherwise Schmidt.
        out.push_back({QStringLiteral("Titel Nummer %1 über Bücher").arg(i), QString::number(1950 + i % 70),
                       (i % 400) / 10.0, QDate(2000, 1, 1).addDays(i % 9000),
                       i % 7 == 0 ? QVariant() : QVariant(i % 5),
                       i % 3 ? QStringLiteral("Müller") : QStringLiteral("Schmidt")});
    }
    return out;
}

void run(benchmark::State& state, const QString& text, bool caseInsensitive) {
    const std::vector<QVariantList> data = rows();
    QString error;
    auto filter = kolvu::db::FilterExpression::parse(text, &error);
    filter->bind([](const QString& name) { return static_cast<int>(kColumns.indexOf(name)); });
    for (auto _ : state) {
        int hits = 0;
        for (const QVariantList& row : data) {
            // The accessor lambda returns the row's value at each bound column index, so the
            // filter reads columns by position rather than by name.
            hits += filter->matchesIndexed([&](int i) { return row[i]; }, caseInsensitive, true) ? 1 : 0;
        }
        // Keeps the hit count alive so the matching loop is not optimised away.
        benchmark::DoNotOptimize(hits);
    }
}

void QueryDialogFilter(benchmark::State& state) {
    run(state,
        QStringLiteral("Titel = 'Titel Nummer 1*' and (preis >=  '10' and preis <=  '20') and "
                       "Datum  >=  '01.01.2005' and Datum  <=  '12.31.2010'"),
        true);
}

void ActiveReadersFilter(benchmark::State& state) {
    run(state, QStringLiteral("Autor='MÜLLER' or Medientyp < 1"), true);
}

void GermanSort(benchmark::State& state) {
    const std::vector<QVariantList> data = rows();
    QStringList titles;
    for (const QVariantList& row : data) {
        // Author (column 5) before title (column 0), so the sort groups by author first.
        titles << row[5].toString() + row[0].toString();
    }
    for (auto _ : state) {
        // Sorts a fresh copy each iteration so every sort starts from the same unsorted order; the
        // copy's cost is inside the timing.
        QStringList copy = titles;
        std::sort(copy.begin(), copy.end(), [](const QString& a, const QString& b) {
            return kolvu::db::germanCompare(a, b, true) < 0;
        });
        benchmark::DoNotOptimize(copy);
    }
}

} // namespace

BENCHMARK(QueryDialogFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(ActiveReadersFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(GermanSort)->Unit(benchmark::kMillisecond);
