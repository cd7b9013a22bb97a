// Bulk work on the open copies: a change of one field of 5,000 marked copies,
// beside the plain one-transaction UPDATE of the same rows.

#include "bench/BenchSupport.h"
#include "platform/db/SqliteFunctions.h"

#include "platform/db/Bulk.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

using kolvu::bench::Comparison;
namespace db = kolvu::db;

// Upper bound on the ids picked; a table with fewer rows gives fewer, and both benchmarks report
// the count actually picked.
constexpr int kMarked = 5000;

// Exits the whole process with status 1, so a failed setup stops every benchmark, not only the one
// running.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "kolvu_bench: %s\n", qPrintable(message));
    std::exit(1);
}

// A writable copy of the sample library, the ids of the marked copies spread
// over the whole table, and the books table open on it as the books list has it.
class BulkLibrary {
public:
    // Built on first use and shared by both benchmarks, so the plain UPDATE writes the same copied
    // file and marked ids the engine run changed.
    static BulkLibrary& instance() {
        static BulkLibrary library;
        return library;
    }
    db::Database& database() { return m_database; }
    db::Table& books() { return m_books; }
    const QVariantList& marked() const { return m_marked; }
    const QString& file() const { return m_file; }
    // A value that differs from the one written before.
    QString nextValue() { return QStringLiteral("Fach %1").arg(++m_round); }

private:
    BulkLibrary() {
        if (!m_folder.isValid()) {
            fail(QStringLiteral("no temporary folder"));
        }
        // The sample is copied into the temporary folder so that the writes never touch the sample
        // library itself.
        m_file = m_folder.filePath(db::Database::defaultFileName());
        if (!QFile::copy(kolvu::bench::sampleLibrary(), m_file)) {
            fail(QStringLiteral("cannot copy the sample library"));
        }
        // Owner read and write are set on the copy so both connections can write to it.
        QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db::DatabaseOptions options;
        options.registerSession = false;
        options.create = false;
        m_database.open(m_file, options);
        const db::SqlRows ids = m_database.select(QStringLiteral("SELECT Id FROM buch ORDER BY Id"));
        // Integer division spreads the picks: 12,000 rows give step 2, so every second id,
        // stopping at 5,000 after the first 10,000 rows; 4,000 rows give step max(1, 0) = 1, so
        // all 4,000 ids.
        const int step = std::max(1, ids.size() / kMarked);
        for (int i = 0; i < ids.size() && m_marked.size() < kMarked; i += step) {
            m_marked.append(ids.value(i, 0));
        }
        // The table must be open before changeRows is called on it by the engine benchmark.
        m_books.setDatabase(&m_database);
        m_books.setName(QStringLiteral("tblBuch"));
        m_books.setTableName(QStringLiteral("buch.db"));
        m_books.setIndexName(QStringLiteral("Buchid"));
        m_books.open();
    }

    // The XXXXXX is replaced by a unique name; the folder and the copied file go when the
    // singleton is destroyed at exit.
    QTemporaryDir m_folder{kolvu::bench::workFolder() + QStringLiteral("/kolvu-bulk-XXXXXX")};
    QString m_file;
    db::Database m_database;
    db::Table m_books;
    QVariantList m_marked;
    // Counts the values handed out, so successive calls give "Fach 1", "Fach 2", and no run writes
    // the value already stored.
    int m_round = 0;
};

// The marked copies changed through the table's bulk service: checked against
// what the table read, written in one unit of work, the rows read again once.
void bulk_change_engine(benchmark::State& state) {
    BulkLibrary& library = BulkLibrary::instance();
    db::Table& books = library.books();
    // The ids are converted once, outside the timed loop.
    QList<qint64> keys;
    for (const QVariant& id : library.marked()) {
        keys.append(id.toLongLong());
    }
    for (auto _ : state) {
        const db::BulkResult result =
            books.changeRows(keys, {{QStringLiteral("Schulfach"), library.nextValue()}});
        // The run stops at the first iteration that writes fewer rows than were asked for.
        if (result.written != keys.size()) {
            state.SkipWithError("not every marked copy was changed");
            break;
        }
    }
    state.counters["rows"] = double(keys.size());
}

void bulk_change_plain(benchmark::State& state) {
    BulkLibrary& library = BulkLibrary::instance();
    // A second, separate connection on the same file, opened read-write only, so a missing file
    // fails instead of being created.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(library.file()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        fail(QStringLiteral("no plain connection"));
    }
    kolvu::db::registerSqliteFunctions(db);
    // Waits up to 5,000 ms for a lock held by the engine's connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // The value takes ?1 and the ids ?2 onwards; three ids would give "... IN (?2, ?3, ?4)".
    QString sql = QStringLiteral("UPDATE buch SET Schulfach = ?1 WHERE Id IN (");
    for (int i = 0; i < library.marked().size(); ++i) {
        sql += i == 0 ? QStringLiteral("?%1").arg(i + 2) : QStringLiteral(", ?%1").arg(i + 2);
    }
    sql += QLatin1Char(')');
    sqlite3_stmt* update = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &update, nullptr) != SQLITE_OK) {
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    for (auto _ : state) {
        const QByteArray value = library.nextValue().toUtf8();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the local byte array may go out of
        // scope.
        sqlite3_bind_text(update, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        for (int i = 0; i < library.marked().size(); ++i) {
            sqlite3_bind_int64(update, i + 2, library.marked().at(i).toLongLong());
        }
        if (sqlite3_step(update) != SQLITE_DONE) {
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        }
        // Reset lets the prepared statement run again in the next iteration; the ids are bound
        // afresh each time.
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.counters["rows"] = double(library.marked().size());
}

BENCHMARK(bulk_change_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(bulk_change_plain)->Unit(benchmark::kMillisecond);

// Runs during static initialisation and pairs the two benchmarks by name, with the goal that the
// engine takes at most three times the plain time.
const bool kRegistered = [] {
    kolvu::bench::addComparison({"bulk change of 5,000 marked copies",
                                 "bulk_change_engine",
                                 "bulk_change_plain",
                                 Comparison::Goal::RatioAtMost,
                                 3.0,
                                 {}});
    return true;
}();

} // namespace
