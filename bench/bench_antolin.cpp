// The Antolin match over the sample library: a generated title list of 100,000
// lines (about a third of the library's titles among them) read into the table
// Antolin and matched against the 50,000 copies, as the wizard runs it, beside
// plain sqlite3 doing the same inserts and the same matching updates (without
// reading the list's text).

#include "bench/BenchSupport.h"
#include "bench/LibraryGenerator.h"
#include "bench/StartedLibrary.h"

#include "common/Isbn.h"
#include "data/TdmVudadov.h"
#include "exchange/antolin/AntolinList.h"
#include "exchange/antolin/AntolinMatch.h"

#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::fail;
using kolvu::bench::SqlStatement;
using kolvu::bench::StartedLibrary;

// 100,000 lines in all, the library's titles counted in; made-up titles fill the rest.
constexpr int kListLines = 100'000;

// One line of the list, as the inserts need it.
struct Title {
    QString autor;
    QString titel;
    QString isbn;   // ISBN-10, empty for an EAN beginning 979
    QString ean;    // 13 digits
    QString isbn13; // as printed
    QString datum;  // ISO
    // Drawn with datum and gelesen in the second pass, when the text is written.
    int klasse = 0;
    int gelesen = 0;
};

// text is the CSV the engine parses; titles holds the same lines already split, for the plain
// floor, which parses nothing.
struct GeneratedList {
    QByteArray text;
    std::vector<Title> titles;
};

// Wraps each field in double quotes and joins them with semicolons: {"a", "b"} becomes "a";"b".
QString quoted(const QStringList& fields) {
    return QLatin1Char('"') + fields.join(QStringLiteral("\";\"")) + QLatin1Char('"');
}

// Every third title of the library, then made-up titles up to kListLines.
const GeneratedList& generatedList() {
    // Built on the first call, which each benchmark makes before its timed loop; seed 7 and the
    // ordered query make the list the same on every run.
    static const GeneratedList list = [] {
        GeneratedList made;
        kolvu::bench::Rng rng(7);
        sqlite3* db = StartedLibrary::instance().plain();
        sqlite3_stmt* read = nullptr;
        // One row per distinct ISBN in ISBN order; MIN picks one title and one author among the
        // copies sharing it, and the LEFT JOIN keeps titles without an author.
        sqlite3_prepare_v2(
            db,
            "SELECT MIN(b.Titel), MIN(a.Name), MIN(a.Vorname), b.ISBN FROM buch b LEFT JOIN autor a "
            "ON a.Id = b.Autor_id WHERE b.ISBN IS NOT NULL GROUP BY b.ISBN ORDER BY b.ISBN",
            -1, &read, nullptr);
        int n = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            // Keeps the rows counted 0, 3, 6 and so on: every third distinct ISBN.
            if (n++ % 3 != 0) {
                continue;
            }
            auto text = [read](int column) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, column)));
            };
            Title t;
            t.titel = text(0).left(80);
            t.autor = text(1) + QStringLiteral(", ") + text(2);
            const QString isbn = text(3);
            // ean keeps only the ISBN's characters; isbn is empty when Isbn13ToIsbn10 gives no
            // value, and isbn13 keeps the library's spelling only when it has hyphens.
            t.ean = kolvu::IsbnCharsOnly(isbn);
            t.isbn = kolvu::Isbn13ToIsbn10(t.ean).value_or(QString());
            t.isbn13 = isbn.contains(QLatin1Char('-')) ? isbn : t.ean;
            made.titles.push_back(t);
        }
        sqlite3_finalize(read);
        const char* const words[] = {"Der",      "kleine",    "Drache",  "Kokosnuss", "Abenteuer",
                                     "im",       "Wald",      "Das",     "magische",  "Baumhaus",
                                     "Detektiv", "und",       "die",     "Reise",     "Piraten",
                                     "Schule",   "Geheimnis", "Ponyhof", "Ritter",    "Burg"};
        // rng.between(2, 5) words, then the title's index, so no two made-up titles are alike.
        while (int(made.titles.size()) < kListLines) {
            Title t;
            for (int w = rng.between(2, 5); w > 0; --w) {
                t.titel += QString::fromUtf8(rng.pick(words)) + (w > 1 ? QStringLiteral(" ") : QString());
            }
            t.titel += QStringLiteral(" ") + QString::number(made.titles.size());
            t.autor = QStringLiteral("Autorin, Nummer %1").arg(rng.below(5000));
            // Twelve digits, 9783 and an 8-digit number: for index 33,334 it is 33,334 × 7 +
            // 10,000,000 = 10,233,338, giving 978310233338; even at index 99,999 the number has 8
            // digits.
            const QString twelve = QStringLiteral("9783%1").arg(qint64(made.titles.size()) * 7 + 10'000'000,
                                                                8, 10, QLatin1Char('0'));
            t.ean = twelve + QString::number(kolvu::bench::LibraryGenerator::ean13CheckDigit(twelve));
            t.isbn = kolvu::Isbn13ToIsbn10(t.ean).value_or(QString());
            // Printed in groups of 3, 1, 4, 4 and 1: 978-3-1023-3338 and then the check digit.
            t.isbn13 = t.ean.left(3) + QLatin1Char('-') + t.ean.mid(3, 1) + QLatin1Char('-') +
                       t.ean.mid(4, 4) + QLatin1Char('-') + t.ean.mid(8, 4) + QLatin1Char('-') +
                       t.ean.right(1);
            made.titles.push_back(t);
        }
        // Eleven header columns; every line ends with CRLF.
        QString text =
            quoted({QStringLiteral("Autor"), QStringLiteral("Titel"), QStringLiteral("Verlag"),
                    QStringLiteral("ISBN"), QStringLiteral("Aufnahmedatum"), QStringLiteral("Klasse"),
                    QStringLiteral("bisher gelesen"), QStringLiteral("EAN"), QStringLiteral("ISBN13"),
                    QStringLiteral("Medium"), QStringLiteral("Reihe")}) +
            QStringLiteral("\r\n");
        // The second pass over all titles, library ones included, draws date, Klasse and reading
        // count; the date goes into the text as dd.MM.yyyy and is kept in ISO form for the plain
        // inserts, and the Klasse is written as "ab" and its number.
        for (Title& t : made.titles) {
            const QDate listed = QDate(2003, 1, 1).addDays(rng.below(7000));
            t.datum = listed.toString(Qt::ISODate);
            t.klasse = rng.between(1, 8);
            t.gelesen = rng.below(60'000);
            text +=
                quoted({t.autor, t.titel, QStringLiteral("Verlag"), t.isbn,
                        listed.toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("ab %1").arg(t.klasse),
                        QString::number(t.gelesen), t.ean, t.isbn13, QStringLiteral("Buch"), QString()}) +
                QStringLiteral("\r\n");
        }
        made.text = text.toUtf8();
        return made;
    }();
    return list;
}

// Puts the library back as the generator left it: no titles, no marks.
void resetLibrary() {
    // Runs through other, outside the timed part: empties antolin and clears every copy that
    // carries a mark or a nonzero antolin_id.
    StartedLibrary& library = StartedLibrary::instance();
    library.other().exec(QStringLiteral("DELETE FROM antolin"));
    library.other().exec(
        QStringLiteral("UPDATE buch SET Antolin = 'N', antolin_id = 0, Antolin_Seit = NULL, "
                       "Antolingelesen = NULL WHERE Antolin = 'J' OR COALESCE(antolin_id, 0) <> 0"));
}

// Stays -1 until an engine run finishes; the counter shows the last run's matches.
int g_engineMatches = -1;

void antolin_match_engine(benchmark::State& state) {
    StartedLibrary& library = StartedLibrary::instance();
    kolvu::TdmVudadov& dm = library.dm();
    dm.Schreibrecht = true;
    // Fetched before the loop, so building the list is never timed, while parsing it is.
    const QByteArray& text = generatedList().text;
    for (auto _ : state) {
        state.PauseTiming();
        resetLibrary();
        state.ResumeTiming();
        const kolvu::AntolinList list = kolvu::AntolinList::fromBytes(text);
        kolvu::AntolinMatch match(dm);
        // Default options, whose batchLines the plain floor uses as well.
        const kolvu::AntolinOutcome outcome = match.run(list, {});
        // Any end but Done ends the whole benchmark process.
        if (outcome.end != kolvu::AntolinOutcome::End::Done) {
            fail(QStringLiteral("the match failed: ") + outcome.error);
        }
        g_engineMatches = outcome.matches;
    }
    state.counters["matches"] = g_engineMatches;
}

// The same work in plain sqlite3: the duplicate test and the insert per line
// (committed in the match's batches), then the titles and copies read, matched in memory,
// and marked in one transaction.
void antolin_match_plain(benchmark::State& state) {
    sqlite3* db = StartedLibrary::instance().plain();
    const std::vector<Title>& titles = generatedList().titles;
    int matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetLibrary();
        state.ResumeTiming();
        {
            // Prepared inside the timed part, so their preparation counts.
            SqlStatement begin(db, QStringLiteral("BEGIN IMMEDIATE"));
            SqlStatement commit(db, QStringLiteral("COMMIT"));
            sqlite3_stmt* held = nullptr;
            // Skips a line whose ISBN-10 already stands in Isbn, rows inserted earlier in this
            // same loop included.
            sqlite3_prepare_v2(db, "SELECT 1 FROM antolin WHERE Isbn = ?1 LIMIT 1", -1, &held, nullptr);
            SqlStatement insert(
                db, QStringLiteral("INSERT INTO antolin (Autor, Titel, Verlag, In_antolin, Klasse, "
                                   "Wie_oft, Isbn13, Isbn_10, Isbn, Isbn_13) VALUES (:a, :t, :v, :d, "
                                   ":k, :w, :e, :i10, :i, :i13)"));
            begin.run();
            const int batch = kolvu::AntolinOptions{}.batchLines;
            int inBatch = 0;
            for (const Title& t : titles) {
                const QByteArray isbn = t.isbn.toUtf8();
                // SQLITE_TRANSIENT makes sqlite copy the bytes, since isbn is gone after this
                // iteration.
                sqlite3_bind_text(held, 1, isbn.constData(), int(isbn.size()), SQLITE_TRANSIENT);
                const bool found = sqlite3_step(held) == SQLITE_ROW;
                // Reset so the statement can run again with the next binding.
                sqlite3_reset(held);
                if (found) {
                    continue;
                }
                // Klasse and reading count go in as reals; Isbn and Isbn_10 both get the ISBN-10,
                // Isbn13 the EAN and Isbn_13 the printed form.
                insert.text(":a", t.autor)
                    .text(":t", t.titel)
                    .text(":v", QStringLiteral("Verlag"))
                    .text(":d", t.datum)
                    .real(":k", t.klasse)
                    .real(":w", t.gelesen)
                    .text(":e", t.ean)
                    .text(":i10", t.isbn)
                    .text(":i", t.isbn)
                    .text(":i13", t.isbn13)
                    .run();
                // Only inserted lines count toward a batch; after batchLines inserts the
                // transaction is committed and a new one begun, and the commit after the loop
                // takes the rest.
                if (++inBatch == batch) {
                    commit.run();
                    begin.run();
                    inBatch = 0;
                }
            }
            commit.run();
            sqlite3_finalize(held);
        }

        struct Row {
            sqlite3_int64 id = 0;
            std::string inAntolin;
            double wieOft = 0;
        };
        std::vector<Row> rows;
        // Four lookups over the new rows: by Isbn, by EAN in Isbn13, by printed form in Isbn_13,
        // and by title.
        std::unordered_map<std::string, size_t> byIsbn;
        std::unordered_map<std::string, size_t> byEan;
        std::unordered_map<std::string, size_t> byPrinted;
        std::unordered_map<std::string, size_t> byTitle;
        auto column = [](sqlite3_stmt* s, int c) {
            const unsigned char* text = sqlite3_column_text(s, c);
            // NULL reads as an empty string, which index never stores.
            return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
        };
        // emplace leaves an existing key alone, so with rows read in Id order the lowest Id keeps
        // a shared key.
        auto index = [](std::unordered_map<std::string, size_t>& map, const std::string& key, size_t row) {
            if (!key.empty()) {
                map.emplace(key, row);
            }
        };
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT Id, Isbn, Isbn13, Isbn_13, Titel, In_antolin, Wie_oft FROM antolin ORDER BY Id", -1,
            &read, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            const size_t at = rows.size();
            rows.push_back({sqlite3_column_int64(read, 0), column(read, 5), sqlite3_column_double(read, 6)});
            index(byIsbn, column(read, 1), at);
            index(byEan, column(read, 2), at);
            index(byPrinted, column(read, 3), at);
            index(byTitle, column(read, 4), at);
        }
        sqlite3_finalize(read);
        struct Copy {
            sqlite3_int64 id;
            std::string isbn;
            std::string barcode;
            std::string titel;
        };
        std::vector<Copy> copies;
        sqlite3_prepare_v2(db, "SELECT Id, ISBN, Barcode, Titel FROM buch ORDER BY Id", -1, &read, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            copies.push_back(
                {sqlite3_column_int64(read, 0), column(read, 1), column(read, 2), column(read, 3)});
        }
        sqlite3_finalize(read);

        SqlStatement begin(db, QStringLiteral("BEGIN IMMEDIATE"));
        SqlStatement commit(db, QStringLiteral("COMMIT"));
        // Clears all marks as the first step of the timed transaction.
        SqlStatement reset(
            db, QStringLiteral("UPDATE buch SET Antolin = 'N', Antolin_Seit = NULL, Antolingelesen = 0, "
                               "antolin_id = NULL WHERE COALESCE(antolin_id, 0) <> 0 OR Antolin = 'J'"));
        SqlStatement mark(db,
                          QStringLiteral("UPDATE buch SET antolin_id = :a, Antolin = 'J', Antolin_Seit = :s, "
                                         "Antolingelesen = :g WHERE Id = :id"));
        // Writes only rows not yet 'T', so a title matched by many copies is updated once.
        SqlStatement inStock(db, QStringLiteral("UPDATE antolin SET ImBestand = 'T' WHERE Id = :a AND "
                                                "COALESCE(ImBestand, '') <> 'T'"));
        begin.run();
        reset.run();
        matches = 0;
        for (const Copy& copy : copies) {
            const Row* found = nullptr;
            // The first lookup that hits wins; later calls do nothing once found is set.
            auto look = [&](const std::unordered_map<std::string, size_t>& map, const std::string& key) {
                if (!found && !key.empty()) {
                    if (const auto it = map.find(key); it != map.end()) {
                        found = &rows[it->second];
                    }
                }
            };
            // A copy with an ISBN tries it raw in byIsbn, then in byPrinted, then its digits and
            // X: ten of them go to byIsbn, any other count to byEan. "3-12-345678-9" becomes
            // "3123456789", ten characters, so byIsbn. Without an ISBN the barcode is tried as an
            // EAN, and without both, the title.
            if (!copy.isbn.empty()) {
                std::string digits;
                for (const char c : copy.isbn) {
                    if ((c >= '0' && c <= '9') || c == 'X') {
                        digits += c;
                    }
                }
                look(byIsbn, copy.isbn);
                look(byPrinted, copy.isbn);
                look(digits.size() == 10 ? byIsbn : byEan, digits);
            } else if (!copy.barcode.empty()) {
                look(byEan, copy.barcode);
            } else {
                look(byTitle, copy.titel);
            }
            if (!found) {
                continue;
            }
            // The copy takes the row's Id, its In_antolin text as Antolin_Seit and Wie_oft as
            // Antolingelesen.
            mark.integer(":a", found->id)
                .text(":s", QString::fromStdString(found->inAntolin))
                .real(":g", found->wieOft)
                .integer(":id", copy.id)
                .run();
            inStock.integer(":a", found->id).run();
            // Counts marked copies, not titles.
            ++matches;
        }
        commit.run();
    }
    state.counters["matches"] = matches;
}

// One iteration each: every run resets the library and writes 100,000 lines.
BENCHMARK(antolin_match_engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(antolin_match_plain)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs at static initialization, so both comparisons are registered before the benchmarks run; the
// same pair is checked twice, as a ratio of at most 3.0 and against an engine bound of 15.0.
const bool kRegistered = [] {
    kolvu::bench::addComparison({"antolin match", "antolin_match_engine", "antolin_match_plain",
                                 Comparison::Goal::RatioAtMost, 3.0,
                                 "100,000 list lines into Antolin and 50,000 copies matched; the plain floor "
                                 "does not read the list's text"});
    kolvu::bench::addComparison({"antolin match",
                                 "antolin_match_engine",
                                 "antolin_match_plain",
                                 Comparison::Goal::EngineAtMost,
                                 15.0,
                                 {}});
    return true;
}();

} // namespace
