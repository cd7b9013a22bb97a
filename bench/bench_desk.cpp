// The lending desk over the sample library: a loan (reader card, then copy) and
// a return (copy in return mode) through DeskLogic on a started data module,
// each beside the least plain sqlite3 work that does the same checks and
// writes. The readers lent to have loans of their own, as readers do. Run once
// with the default log and once with --log_rows=300000: the loan must not grow
// with the log.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "circulation/DeskLogic.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "shell/logview/LogQuery.h"

#include <memory>
#include <sqlite3.h>

namespace {

using kolvu::bench::Comparison;
namespace db = kolvu::db;

using kolvu::bench::fail;
using kolvu::bench::StartedLibrary;

class NoPrompts : public kolvu::DeskPrompts {
public:
    bool selectReader(db::Query&) override { return false; }
    bool selectCopy(db::Query&) override { return false; }
    QString askBarcode() override { return {}; }
    void editNewCopy(int) override {}
};

// The started library with a desk on it; free copies (each of its own ISBN)
// and the active readers to lend them to. The copies lent come back (untimed)
// at the start of each run, so that any number of runs finds copies.
class DeskLibrary {
public:
    static DeskLibrary& instance() {
        static DeskLibrary library;
        return library;
    }

    kolvu::TdmVudadov& dm() { return m_library.dm(); }
    kolvu::DeskLogic& desk() { return *m_desk; }
    kolvu::bench::NoBoxes& boxes() { return m_library.boxes(); }
    db::Database& other() { return m_library.other(); }
    sqlite3* plain() const { return m_library.plain(); }
    const QString& file() const { return m_library.file(); }

    // The next copy nobody has lent yet, and a reader for it.
    std::pair<QString, QString> nextLoan() {
        if (m_next >= m_copies.size()) {
            fail(QStringLiteral("the sample library has no free copies left in one run"));
        }
        const QString copy = m_copies.at(m_next);
        const QString reader = m_readers.at(m_next % m_readers.size());
        ++m_next;
        return {reader, copy};
    }
    // Takes back on the other computer what earlier runs lent; the desk reads the copies again.
    void freeCopies() {
        if (m_next == 0) {
            return;
        }
        db::Transaction work(other());
        for (qsizetype from = 0; from < m_next; from += 500) {
            QStringList ids;
            for (qsizetype i = from; i < std::min(m_next, from + 500); ++i) {
                ids << QString::number(m_copyIds.at(i));
            }
            other().exec(
                QStringLiteral("UPDATE buch SET Kind_id = NULL WHERE Id IN (%1)").arg(ids.join(u',')));
        }
        work.commit();
        dm().tblBuch.refresh();
        m_next = 0;
    }
    qint64 readerId(const QString& card) {
        return other()
            .selectValue(QStringLiteral("SELECT Id FROM kind WHERE Barcode = :b"),
                         QVariantMap{{QStringLiteral("b"), card}})
            .toLongLong();
    }

private:
    DeskLibrary() : m_library(StartedLibrary::instance()) {
        chooseLoans();
        dm().Ausleihrecht = true;
        m_desk = std::make_unique<kolvu::DeskLogic>(dm(), m_prompts);
        dm().LeihModus = kolvu::TLeihModus::Ausleihe;
        m_desk->FormShow();
        m_desk->FormActivate();
    }

    void chooseLoans() {
        const db::SqlRows copies = other().select(QStringLiteral(
            "SELECT Barcode, Id FROM buch WHERE COALESCE(Kind_id, 0) = 0 AND COALESCE(reserviertID, 0) = 0 "
            "AND COALESCE(ausgelistet, 'F') = 'F' AND COALESCE(IstSchulbuch, 'F') = 'F' AND Barcode IS NOT "
            "NULL "
            "AND ISBN IN (SELECT ISBN FROM buch GROUP BY ISBN HAVING COUNT(*) = 1) ORDER BY Id"));
        for (int i = 0; i < copies.size(); ++i) {
            m_copies << copies.value(i, 0).toString();
            m_copyIds << copies.value(i, 1).toLongLong();
        }
        // Readers with loans and without, teachers among them.
        const db::SqlRows readers = other().select(
            QStringLiteral("SELECT Barcode FROM kind WHERE aktiv = 'T' AND Barcode IS NOT NULL ORDER BY Id"));
        for (int i = 0; i < readers.size(); ++i) {
            m_readers << readers.value(i, 0).toString();
        }
        if (m_copies.size() < 250 || m_readers.isEmpty()) {
            fail(QStringLiteral("too few free copies (%1) or readers (%2)")
                     .arg(m_copies.size())
                     .arg(m_readers.size()));
        }
    }

    StartedLibrary& m_library;
    NoPrompts m_prompts;
    std::unique_ptr<kolvu::DeskLogic> m_desk;
    QStringList m_copies;
    QList<qint64> m_copyIds;
    QStringList m_readers;
    qsizetype m_next = 0;
};

void checkNoBoxes(benchmark::State& state) {
    if (DeskLibrary::instance().boxes().shown > 0) {
        state.SkipWithError("a box was shown during the loans (see above)");
    }
}

// ---------------------------------------------------------------- the desk

// One loan before the measured ones: what the first loan opens once (the
// log table, the statements) is no part of a loan's cost.
void lendOnce(DeskLibrary& library) {
    const auto [reader, copy] = library.nextLoan();
    library.desk().edBarcodeKindExit(reader);
    library.desk().edBarcodeBuchExit(copy);
}

void desk_lend(benchmark::State& state) {
    DeskLibrary& library = DeskLibrary::instance();
    library.freeCopies();
    kolvu::DeskLogic& desk = library.desk();
    desk.btnAusleihmodusClick();
    lendOnce(library);
    for (auto _ : state) {
        const auto [reader, copy] = library.nextLoan();
        desk.edBarcodeKindExit(reader);
        desk.edBarcodeBuchExit(copy);
    }
    checkNoBoxes(state);
}

// The same with the log window on the screen over today's rows: the desk
// refreshes it after each loan, as the window does through its log query.
void desk_lend_log_window_shown(benchmark::State& state) {
    DeskLibrary& library = DeskLibrary::instance();
    library.freeCopies();
    kolvu::DeskLogic& desk = library.desk();
    kolvu::LogQuery log(library.dm().qryProtokoll);
    kolvu::LogFilter today;
    today.from = today.to = kolvu::Clock::today();
    log.rebuild(today);
    auto logWindow = std::make_unique<QObject>();
    QObject::connect(&library.dm(), &kolvu::TdmVudadov::logWritten, logWindow.get(),
                     [&log] { log.refresh(); });
    desk.btnAusleihmodusClick();
    lendOnce(library);
    for (auto _ : state) {
        const auto [reader, copy] = library.nextLoan();
        desk.edBarcodeKindExit(reader);
        desk.edBarcodeBuchExit(copy);
    }
    logWindow.reset();
    state.counters["log_rows_shown"] = library.dm().qryProtokoll.recordCount();
    checkNoBoxes(state);
}

void desk_return(benchmark::State& state) {
    DeskLibrary& library = DeskLibrary::instance();
    library.freeCopies();
    kolvu::DeskLogic& desk = library.desk();
    desk.btnRueckgabemodusClick();
    for (auto _ : state) {
        state.PauseTiming();
        // Lent on another computer a week ago.
        const auto [reader, copy] = library.nextLoan();
        library.other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = :d WHERE Barcode = :b"),
                             QVariantMap{{QStringLiteral("k"), library.readerId(reader)},
                                         {QStringLiteral("d"), kolvu::Clock::today().addDays(-7)},
                                         {QStringLiteral("b"), copy}});
        state.ResumeTiming();
        desk.edBarcodeBuchExit(copy);
    }
    desk.btnAusleihmodusClick();
    checkNoBoxes(state);
}

// ---------------------------------------------------------------- the plain floor

class Plain {
public:
    Plain(sqlite3* db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        }
    }
    ~Plain() { sqlite3_finalize(m_statement); }
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;
    Plain& text(int index, const QByteArray& utf8) {
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Plain& integer(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    // Steps through the rows; the first column of the last row (its first columns in last()).
    sqlite3_int64 run() {
        sqlite3_int64 first = 0;
        int rc = 0;
        while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
            first = sqlite3_column_int64(m_statement, 0);
            for (int c = 0; c < kKept && c < sqlite3_column_count(m_statement); ++c) {
                m_last[c] = sqlite3_column_int64(m_statement, c);
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, c));
                m_lastText[c] = text ? QByteArray(text) : QByteArray();
            }
        }
        if (rc != SQLITE_DONE) {
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
        sqlite3_reset(m_statement);
        return first;
    }

    sqlite3_int64 last(int column) const { return m_last[column]; }
    const QByteArray& lastText(int column) const { return m_lastText[column]; }

private:
    static constexpr int kKept = 8;
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    sqlite3_int64 m_last[kKept] = {};
    QByteArray m_lastText[kKept];
};

// What a loan checks before it writes, with the reader and the copy found by
// their codes: the reader active, the copy not delisted and not lent, its
// reservation, the reader's loans that count against the limit, a copy of the
// same ISBN with the reader; then the loan and its log row in one transaction.
void plain_lend(benchmark::State& state) {
    DeskLibrary& library = DeskLibrary::instance();
    library.freeCopies();
    sqlite3* db = library.plain();
    Plain reader(db, "SELECT Id, aktiv, Klasse, MaxVudadov, MaxVudadovInd FROM kind "
                     "WHERE Barcode = ?1 COLLATE NOCASE AND Barcode = ?1");
    Plain copy(db,
               "SELECT Id, Kind_id, reserviertID, reserviert_bis, ausgelistet, ISBN, Medientyp, "
               "IstSchulbuch FROM buch WHERE ISBN = ?1 OR (Barcode = ?1 COLLATE NOCASE AND Barcode = ?1)");
    Plain type(db, "SELECT Zaehlen, ausleihfrist FROM medientyp WHERE ID = ?1");
    Plain counted(db, "SELECT COUNT(*) FROM buch LEFT JOIN medientyp ON medientyp.ID = buch.Medientyp "
                      "WHERE buch.Kind_id = ?1 AND COALESCE(buch.IstSchulbuch, 'F') <> 'T' "
                      "AND COALESCE(medientyp.Zaehlen, 'T') = 'T'");
    Plain sameIsbn(db, "SELECT COUNT(*) FROM buch WHERE Kind_id = ?1 AND ISBN = ?2");
    Plain begin(db, "BEGIN IMMEDIATE");
    Plain update(db, "UPDATE buch SET Kind_id = ?1, Datum = ?2 WHERE Id = ?3 AND COALESCE(Kind_id, 0) = 0");
    Plain insert(db,
                 "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES (?1, 'Ausleihe', ?2, ?3)");
    Plain commit(db, "COMMIT");
    const QByteArray today = kolvu::Clock::today().toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        const auto [card, code] = library.nextLoan();
        const sqlite3_int64 readerId = reader.text(1, card.toUtf8()).run();
        const QByteArray codeText = code.toUtf8();
        const sqlite3_int64 copyId = copy.text(1, codeText).run();
        benchmark::DoNotOptimize(type.integer(1, copy.last(6)).run());
        benchmark::DoNotOptimize(counted.integer(1, readerId).run());
        benchmark::DoNotOptimize(sameIsbn.integer(1, readerId).text(2, copy.lastText(5)).run());
        begin.run();
        update.integer(1, readerId).text(2, today).integer(3, copyId).run();
        insert.text(1, today).integer(2, readerId).integer(3, copyId).run();
        commit.run();
    }
}

// What a return does: the copy by its code with its loan and reservation, its
// media type's loan period for the fee, then the return and its log row in one transaction.
void plain_return(benchmark::State& state) {
    DeskLibrary& library = DeskLibrary::instance();
    library.freeCopies();
    sqlite3* db = library.plain();
    Plain copy(db, "SELECT Id, Kind_id, Datum, Medientyp, reserviertID, reserviert_bis FROM buch "
                   "WHERE ISBN = ?1 OR (Barcode = ?1 COLLATE NOCASE AND Barcode = ?1)");
    Plain type(db, "SELECT Zaehlen, ausleihfrist FROM medientyp WHERE ID = ?1");
    Plain lent(db, "SELECT Kind_id, Datum FROM buch WHERE Id = ?1");
    Plain begin(db, "BEGIN IMMEDIATE");
    Plain update(db, "UPDATE buch SET Kind_id = NULL WHERE Id = ?1");
    Plain insert(db, "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id, Ausgabedatum) "
                     "VALUES (?1, 'Rückgabe', ?2, ?3, ?4)");
    Plain commit(db, "COMMIT");
    const QByteArray today = kolvu::Clock::today().toString(Qt::ISODate).toUtf8();
    const QByteArray lentOn = kolvu::Clock::today().addDays(-7).toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        const auto [reader, code] = library.nextLoan();
        const qint64 readerId = library.readerId(reader);
        library.other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = :d WHERE Barcode = :b"),
                             QVariantMap{{QStringLiteral("k"), readerId},
                                         {QStringLiteral("d"), kolvu::Clock::today().addDays(-7)},
                                         {QStringLiteral("b"), code}});
        state.ResumeTiming();
        const sqlite3_int64 copyId = copy.text(1, code.toUtf8()).run();
        benchmark::DoNotOptimize(type.integer(1, copy.last(3)).run());
        begin.run();
        benchmark::DoNotOptimize(lent.integer(1, copyId).run());
        update.integer(1, copyId).run();
        insert.text(1, today).integer(2, readerId).integer(3, copyId).text(4, lentOn).run();
        commit.run();
    }
}

BENCHMARK(desk_lend)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(desk_lend_log_window_shown)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(desk_return)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(plain_lend)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(plain_return)->Unit(benchmark::kMillisecond)->Iterations(200);

const bool kRegistered = [] {
    kolvu::bench::addComparison(
        {"desk lend", "desk_lend", "plain_lend", Comparison::Goal::RatioAtMost, 3.0, {}});
    kolvu::bench::addComparison(
        {"desk lend", "desk_lend", "plain_lend", Comparison::Goal::EngineAtMost, 5e-3, {}});
    kolvu::bench::addComparison({"desk lend with the log window shown",
                                 "desk_lend_log_window_shown",
                                 "plain_lend",
                                 Comparison::Goal::EngineAtMost,
                                 5e-3,
                                 {}});
    kolvu::bench::addComparison(
        {"desk return", "desk_return", "plain_return", Comparison::Goal::RatioAtMost, 3.0, {}});
    kolvu::bench::addComparison(
        {"desk return", "desk_return", "plain_return", Comparison::Goal::EngineAtMost, 20e-3, {}});
    return true;
}();

} // namespace
