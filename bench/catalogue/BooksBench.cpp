// The books form over the sample library of 50,000 copies, each beside the
// plain sqlite3 work of the same reads and writes:
// - opening the form's copies with their look-up fields and the queries that
//   follow the current copy;
// - changing the sort order (the current copy kept);
// - one scroll step with the form's data-change work (the cover looked up and
//   shown, the loan and reservation panel, the stamps, the due date);
// - the resident memory with the form open;
// - a bulk change of 5,000 marked copies, a delete of 1,000 marked copies
//   (each row through the rules in one transaction), and copying 5,000 marked
//   rows to the clipboard text.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "catalogue/BooksLogic.h"
#include "catalogue/BulkChange.h"
#include "catalogue/TfrmVudadov.h"
#include "data/TdmVudadov.h"
#include "exchange/PictureCache.h"
#include "platform/sys/GridHandOver.h"
#include "platform/ui/JpegCodec.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/GridCopy.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTabWidget>

#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::StartedLibrary;
namespace db = kolvu::db;

constexpr int kScrollSteps = 1000;
constexpr int kBulkRows = 5000;
constexpr int kDeleteRows = 1000;
constexpr int kCopyRows = 5000;
// Every fifth copy of the first scrolled through has a cover.
constexpr int kCoverEvery = 5;

kolvu::TdmVudadov& dm() {
    return StartedLibrary::instance().dm();
}

sqlite3* plain() {
    return StartedLibrary::instance().plain();
}

void prepare(sqlite3_stmt** statement, const char* sql) {
    if (sqlite3_prepare_v2(plain(), sql, -1, statement, nullptr) != SQLITE_OK) {
        kolvu::bench::fail(QString::fromUtf8(sqlite3_errmsg(plain())));
    }
}

// The resident memory of the process in kB.
double residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
    }
    return 0;
}

// Covers for some of the first copies in title order, as the lookup stores them.
void writeCovers() {
    const QString folder = kolvu::PictureCache::folder();
    if (folder.isEmpty()) {
        kolvu::bench::fail(QStringLiteral("no picture cache"));
    }
    QImage picture(200, 300, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(x, y, QColor(x, y % 256, (x + y) % 256));
        }
    }
    const QByteArray jpeg = kolvu::ui::JpegCodec::encode(picture);
    sqlite3_stmt* statement = nullptr;
    prepare(&statement, "SELECT Barcode, ISBN FROM buch ORDER BY Titel COLLATE NOCASE LIMIT ?1");
    sqlite3_bind_int(statement, 1, kScrollSteps + 10);
    int row = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (row++ % kCoverEvery != 0) {
            continue;
        }
        const QString barcode =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        const QString isbn =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        const QString code = kolvu::PictureCache::fileCode(kolvu::books::coverCode(barcode, isbn));
        if (!code.isEmpty()) {
            QFile file(folder + code + QStringLiteral(".jpg"));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(jpeg);
            }
        }
    }
    sqlite3_finalize(statement);
}

// Ends before the application object does.
std::unique_ptr<kolvu::TfrmVudadov> g_form;
// The resident memory once the data module had started, before the form was made.
double g_residentBeforeForm = 0;

// The books form shown on its page "Details", active, with every right (no box may appear).
kolvu::TfrmVudadov& booksForm() {
    if (!g_form) {
        g_form = [] {
            dm().SetAllRights(true);
            g_residentBeforeForm = residentKilobytes();
            writeCovers();
            auto created = std::make_unique<kolvu::TfrmVudadov>(dm(), kolvu::TfrmVudadov::Links{});
            created->ensureCreated();
            created->resize(1000, 700);
            created->show();
            created->activateWindow();
            for (int i = 0; i < 20 && !created->isActiveWindow(); ++i) {
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            for (int i = 0; i < 5; ++i) {
                QApplication::processEvents();
            }
            if (!created->isActiveWindow()) {
                kolvu::bench::fail(QStringLiteral("the books form does not become the active window"));
            }
            return created;
        }();
    }
    return *g_form;
}

// ---- Opening -------------------------------------------------------------------------

int g_openRows = -1;

void books_open_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    kolvu::TdmVudadov& module = dm();
    db::DataSet* follow[] = {&module.qryAusleih, &module.qryReservierung};
    for (auto _ : state) {
        module.tblBuch.close();
        for (db::DataSet* query : follow) {
            query->close();
        }
        module.tblBuch.setIndexName(QStringLiteral("idx_Titel"));
        module.tblBuch.open();
        for (db::DataSet* query : follow) {
            query->open();
        }
        // What the first row shows: its look-up fields and the panel.
        benchmark::DoNotOptimize(module.tblBuch.fieldByName(QStringLiteral("LookupAutor")).asString());
        benchmark::DoNotOptimize(module.tblBuch.fieldByName(QStringLiteral("LookupMedientyp")).asString());
        form.DataSource1DataChange();
    }
    g_openRows = module.tblBuch.recordCount();
    state.counters["rows"] = g_openRows;
}

void books_open_plain(benchmark::State& state) {
    sqlite3_stmt* rows = nullptr;
    prepare(&rows, "SELECT * FROM buch ORDER BY Titel COLLATE NOCASE");
    sqlite3_stmt* authors = nullptr;
    prepare(&authors, "SELECT Id, Name, Vorname FROM autor");
    sqlite3_stmt* types = nullptr;
    prepare(&types, "SELECT ID, TypS FROM medientyp");
    sqlite3_stmt* reader = nullptr;
    prepare(&reader, "SELECT COALESCE(Name, '') || ', ' || COALESCE(Vorname, '') FROM kind WHERE Id = ?1");
    int count = 0;
    for (auto _ : state) {
        count = 0;
        std::int64_t firstBorrower = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(rows);
            for (int c = 0; c < columns; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(rows, c));
            }
            if (count++ == 0) {
                firstBorrower = sqlite3_column_int64(rows, 4);
            }
        }
        sqlite3_reset(rows);
        for (sqlite3_stmt* list : {authors, types}) {
            while (sqlite3_step(list) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(list, 1));
            }
            sqlite3_reset(list);
        }
        for (int i = 0; i < 2; ++i) {
            sqlite3_bind_int64(reader, 1, firstBorrower);
            while (sqlite3_step(reader) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(reader, 0));
            }
            sqlite3_reset(reader);
        }
    }
    for (sqlite3_stmt* statement : {rows, authors, types, reader}) {
        sqlite3_finalize(statement);
    }
    state.counters["rows"] = count;
    if (g_openRows >= 0 && g_openRows != count) {
        state.SkipWithError("the engine and the plain read found different copies");
    }
}

BENCHMARK(books_open_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(books_open_plain)->Unit(benchmark::kMillisecond);

// ---- Sort order ------------------------------------------------------------------------

void books_sort_change_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    const int choices[] = {2, kolvu::books::kTitleSort}; // Inventarnummer, Titel
    int i = 0;
    for (auto _ : state) {
        form.ComboBox1->setCurrentIndex(choices[i++ % 2]);
        form.ComboBox1Change();
    }
    form.ComboBox1->setCurrentIndex(kolvu::books::kTitleSort);
    form.ComboBox1Change();
}

void books_sort_change_plain(benchmark::State& state) {
    sqlite3_stmt* orders[2] = {};
    prepare(&orders[0], "SELECT Id FROM buch ORDER BY Inventarnummer");
    prepare(&orders[1], "SELECT Id FROM buch ORDER BY Titel COLLATE NOCASE");
    int i = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = orders[i++ % 2];
        std::vector<std::int64_t> ids;
        ids.reserve(60000);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(statement, 0));
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(ids.data());
    }
    for (sqlite3_stmt* statement : orders) {
        sqlite3_finalize(statement);
    }
}

BENCHMARK(books_sort_change_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(books_sort_change_plain)->Unit(benchmark::kMillisecond);

// ---- Scrolling ---------------------------------------------------------------------------

void books_scroll_step_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    db::Table& copies = dm().tblBuch;
    form.PageControl1->setCurrentWidget(form.tsDetail);
    copies.first();
    QApplication::processEvents();
    for (auto _ : state) {
        copies.next();
        // What the user sees of the step: the form's controls repainted.
        QApplication::processEvents();
    }
    state.counters["covers shown"] = double(kScrollSteps / kCoverEvery);
}

void books_scroll_step_plain(benchmark::State& state) {
    sqlite3_stmt* rows = nullptr;
    prepare(&rows, "SELECT Id, Kind_id, reserviertID, CreateUser, UpdateUser, Medientyp, Barcode, ISBN "
                   "FROM buch ORDER BY Titel COLLATE NOCASE");
    sqlite3_stmt* reader = nullptr;
    prepare(&reader, "SELECT COALESCE(Name, '') || ', ' || COALESCE(Vorname, '') FROM kind WHERE Id = ?1");
    sqlite3_stmt* user = nullptr;
    prepare(&user, "SELECT Username FROM kind WHERE Id = ?1");
    sqlite3_stmt* period = nullptr;
    prepare(&period, "SELECT ausleihfrist FROM medientyp WHERE ID = ?1");
    const QString folder = kolvu::PictureCache::existingFolder();
    auto one = [](sqlite3_stmt* statement, std::int64_t id) {
        sqlite3_bind_int64(statement, 1, id);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
        }
        sqlite3_reset(statement);
    };
    for (auto _ : state) {
        if (sqlite3_step(rows) != SQLITE_ROW) {
            sqlite3_reset(rows);
            sqlite3_step(rows);
        }
        one(reader, sqlite3_column_int64(rows, 1));
        one(reader, sqlite3_column_int64(rows, 2));
        one(user, sqlite3_column_int64(rows, 3));
        one(user, sqlite3_column_int64(rows, 4));
        one(period, sqlite3_column_int64(rows, 5));
        const QString barcode =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 6)));
        const QString isbn = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 7)));
        benchmark::DoNotOptimize(
            QFileInfo::exists(folder + kolvu::books::coverCode(barcode, isbn) + QStringLiteral(".jpg")));
    }
    for (sqlite3_stmt* statement : {rows, reader, user, period}) {
        sqlite3_finalize(statement);
    }
}

BENCHMARK(books_scroll_step_engine)->Iterations(kScrollSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(books_scroll_step_plain)->Iterations(kScrollSteps)->Unit(benchmark::kMillisecond);

// ---- Memory --------------------------------------------------------------------------------

void books_form_resident_memory(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    QApplication::processEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(residentKilobytes());
    }
    form.PageControl1->setCurrentWidget(form.tsDetail);
    state.counters["resident MB"] = residentKilobytes() / 1024.0;
    state.counters["before the form MB"] = g_residentBeforeForm / 1024.0;
    state.counters["copies"] = dm().tblBuch.recordCount();
}

BENCHMARK(books_form_resident_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Marked rows ------------------------------------------------------------------------------

// The first rows in the table's order that are not lent.
QList<db::Bookmark> markedRows(int count) {
    db::Table& copies = dm().tblBuch;
    QList<db::Bookmark> rows;
    for (copies.first(); !copies.eof() && rows.size() < count; copies.next()) {
        if (copies.fieldByName(QStringLiteral("Kind_id")).asLargeInt() <= 0) {
            rows << copies.bookmark();
        }
    }
    return rows;
}

std::string idList(const QList<db::Bookmark>& rows) {
    std::string list;
    for (const db::Bookmark& mark : rows) {
        list += (list.empty() ? "" : ",") + std::to_string(mark.key);
    }
    return list;
}

QString subject(int run) {
    return run % 2 ? QStringLiteral("Deutsch") : QStringLiteral("Mathematik");
}

void books_bulk_change_engine(benchmark::State& state) {
    booksForm();
    kolvu::TdmVudadov& module = dm();
    module.keineFragen = true; // the dialog asks once for the whole run
    const QList<db::Bookmark> rows = markedRows(kBulkRows);
    int run = 0;
    int changed = 0;
    for (auto _ : state) {
        const QString text = subject(run++);
        kolvu::BulkRun bulk(module.tblBuch, [](const db::DataSet&) { return QString(); });
        changed = bulk.change(rows,
                              [&](db::DataSet& row) {
                                  row.fieldByName(QStringLiteral("Schulfach")).setAsString(text);
                              })
                      .done;
    }
    module.keineFragen = false;
    state.counters["changed"] = changed;
}

// One transaction doing what the rules check for each row, then the update.
void books_bulk_change_plain(benchmark::State& state) {
    const std::string ids = idList(markedRows(kBulkRows));
    sqlite3_stmt* rows = nullptr;
    prepare(&rows, ("SELECT Id, Inventarnummer, Barcode FROM buch WHERE Id IN (" + ids + ")").c_str());
    sqlite3_stmt* inventory = nullptr;
    prepare(&inventory, "SELECT COUNT(*) FROM buch WHERE Id <> ?1 AND Inventarnummer = ?2");
    sqlite3_stmt* barcode = nullptr;
    prepare(&barcode,
            "SELECT COUNT(*) FROM buch WHERE Id <> ?1 AND Barcode = ?2 COLLATE NOCASE AND Barcode = ?2");
    sqlite3_stmt* update = nullptr;
    prepare(&update, "UPDATE buch SET Schulfach = ?1, UpdateDate = date('now') WHERE Id = ?2");
    int run = 0;
    int changed = 0;
    for (auto _ : state) {
        const QByteArray text = subject(run++).toUtf8();
        changed = 0;
        sqlite3_exec(plain(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const std::int64_t id = sqlite3_column_int64(rows, 0);
            sqlite3_bind_int64(inventory, 1, id);
            sqlite3_bind_int64(inventory, 2, sqlite3_column_int64(rows, 1));
            sqlite3_step(inventory);
            sqlite3_reset(inventory);
            sqlite3_bind_int64(barcode, 1, id);
            sqlite3_bind_text(barcode, 2, reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)), -1,
                              SQLITE_TRANSIENT);
            sqlite3_step(barcode);
            sqlite3_reset(barcode);
            sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, id);
            sqlite3_step(update);
            sqlite3_reset(update);
            ++changed;
        }
        sqlite3_reset(rows);
        sqlite3_exec(plain(), "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* statement : {rows, inventory, barcode, update}) {
        sqlite3_finalize(statement);
    }
    state.counters["changed"] = changed;
}

BENCHMARK(books_bulk_change_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(books_bulk_change_plain)->Unit(benchmark::kMillisecond);

// The deleted copies come back between the runs, with their ids.
void keepForRestore(const std::string& ids) {
    sqlite3_exec(plain(), "DROP TABLE IF EXISTS bench_deleted", nullptr, nullptr, nullptr);
    sqlite3_exec(plain(),
                 ("CREATE TABLE bench_deleted AS SELECT * FROM buch WHERE Id IN (" + ids + ")").c_str(),
                 nullptr, nullptr, nullptr);
}

void restoreDeleted() {
    sqlite3_exec(plain(), "INSERT OR IGNORE INTO buch SELECT * FROM bench_deleted", nullptr, nullptr,
                 nullptr);
}

void books_delete_engine(benchmark::State& state) {
    booksForm();
    kolvu::TdmVudadov& module = dm();
    module.tblBuch.refresh();
    const QList<db::Bookmark> rows = markedRows(kDeleteRows);
    keepForRestore(idList(rows));
    int deleted = 0;
    for (auto _ : state) {
        kolvu::BulkRun bulk(module.tblBuch, [](const db::DataSet&) { return QString(); });
        deleted = bulk.remove(rows).done;
        state.PauseTiming();
        restoreDeleted();
        module.tblBuch.refresh();
        state.ResumeTiming();
    }
    state.counters["deleted"] = deleted;
}

// One transaction doing what the delete rule checks for each row, then the delete.
void books_delete_plain(benchmark::State& state) {
    dm().tblBuch.refresh();
    const std::string ids = idList(markedRows(kDeleteRows));
    keepForRestore(ids);
    sqlite3_stmt* rows = nullptr;
    prepare(&rows, ("SELECT Id FROM bench_deleted"));
    sqlite3_stmt* lent = nullptr;
    prepare(&lent, "SELECT Kind_id FROM buch WHERE Id = ?1");
    sqlite3_stmt* remove = nullptr;
    prepare(&remove, "DELETE FROM buch WHERE Id = ?1");
    int deleted = 0;
    for (auto _ : state) {
        deleted = 0;
        sqlite3_exec(plain(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const std::int64_t id = sqlite3_column_int64(rows, 0);
            sqlite3_bind_int64(lent, 1, id);
            sqlite3_step(lent);
            const bool isLent = sqlite3_column_int64(lent, 0) > 0;
            sqlite3_reset(lent);
            if (!isLent) {
                sqlite3_bind_int64(remove, 1, id);
                sqlite3_step(remove);
                sqlite3_reset(remove);
                ++deleted;
            }
        }
        sqlite3_reset(rows);
        sqlite3_exec(plain(), "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        restoreDeleted();
        state.ResumeTiming();
    }
    for (sqlite3_stmt* statement : {rows, lent, remove}) {
        sqlite3_finalize(statement);
    }
    sqlite3_exec(plain(), "DROP TABLE IF EXISTS bench_deleted", nullptr, nullptr, nullptr);
    dm().tblBuch.refresh();
    state.counters["deleted"] = deleted;
}

BENCHMARK(books_delete_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(books_delete_plain)->Unit(benchmark::kMillisecond);

// ---- Copying --------------------------------------------------------------------------------------

void books_copy_rows_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    kolvu::ui::DBGrid& grid = *form.DBGrid1;
    dm().tblBuch.refresh();
    grid.clearSelectedRows();
    for (const db::Bookmark& mark : markedRows(kCopyRows)) {
        dm().tblBuch.gotoBookmark(mark);
        grid.setCurrentRowSelected(true);
    }
    int rows = 0;
    for (auto _ : state) {
        // What "Kopieren nach Excel oder in Zwischenablage" does once the question is answered.
        const kolvu::sys::GridCells cells = kolvu::ui::gridCells(grid);
        kolvu::sys::putOnClipboard(kolvu::sys::tabSeparatedText(cells));
        rows = int(cells.rows.size());
    }
    grid.clearSelectedRows();
    state.counters["rows"] = rows;
}

void books_copy_rows_plain(benchmark::State& state) {
    const std::string ids = idList(markedRows(kCopyRows));
    sqlite3_stmt* rows = nullptr;
    prepare(
        &rows,
        ("SELECT medientyp.TypS, autor.Name || ', ' || autor.Vorname, buch.Titel, buch.Inventarnummer, "
         "buch.Barcode, buch.ISBN, buch.RLabel, buch.Datum, buch.Stichwort, buch.IstSchulbuch, "
         "buch.Schulfach, "
         "buch.Antolin, buch.Antolin_Seit, buch.Antolingelesen, buch.preis, buch.Jahr, buch.lesealter, "
         "buch.Freitext1, buch.Freitext2, buch.Freitext3, buch.Freitext4, buch.Freitext5 FROM buch "
         "LEFT JOIN medientyp ON medientyp.ID = buch.Medientyp LEFT JOIN autor ON autor.Id = buch.Autor_id "
         "WHERE buch.Id IN (" +
         ids + ")")
            .c_str());
    int count = 0;
    for (auto _ : state) {
        QString text;
        count = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < 22; ++c) {
                text += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, c)));
                text += QLatin1Char('\t');
            }
            text += QStringLiteral("\r\n");
            ++count;
        }
        sqlite3_reset(rows);
        benchmark::DoNotOptimize(text.data());
    }
    sqlite3_finalize(rows);
    state.counters["rows"] = count;
}

BENCHMARK(books_copy_rows_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(books_copy_rows_plain)->Unit(benchmark::kMillisecond);

void addComparisons() {
    using Goal = Comparison::Goal;
    kolvu::bench::addComparison({"open the books form's copies",
                                 "books_open_engine",
                                 "books_open_plain",
                                 Goal::RatioAtMost,
                                 2.0,
                                 {}});
    kolvu::bench::addComparison({"open the books form's copies",
                                 "books_open_engine",
                                 "books_open_plain",
                                 Goal::EngineAtMost,
                                 0.300,
                                 {}});
    kolvu::bench::addComparison({"change the sort order",
                                 "books_sort_change_engine",
                                 "books_sort_change_plain",
                                 Goal::EngineAtMost,
                                 0.150,
                                 {}});
    kolvu::bench::addComparison({"one scroll step with the form's data-change work",
                                 "books_scroll_step_engine", "books_scroll_step_plain", Goal::EngineAtMost,
                                 0.005, "every fifth copy has a 200x300 cover, decoded in 256 colours"});
    kolvu::bench::addComparison({"bulk change of 5,000 marked copies",
                                 "books_bulk_change_engine",
                                 "books_bulk_change_plain",
                                 Goal::RatioAtMost,
                                 3.0,
                                 {}});
    kolvu::bench::addComparison({"delete 1,000 marked copies",
                                 "books_delete_engine",
                                 "books_delete_plain",
                                 Goal::RatioAtMost,
                                 3.0,
                                 {}});
    kolvu::bench::addComparison({"copy 5,000 marked rows to the clipboard text",
                                 "books_copy_rows_engine",
                                 "books_copy_rows_plain",
                                 Goal::EngineAtMost,
                                 0.200,
                                 {}});
    kolvu::bench::addSummaryNote("resident memory with the books form open: see books_form_resident_memory "
                                 "(goal under 150 MB)");
}

} // namespace

int main(int argc, char** argv) {
    if (!kolvu::bench::takeBenchOptions(&argc, argv)) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    addComparisons();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    kolvu::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_form.reset();
    return 0;
}
