// The books form over the sample library (run at 10,000, 50,000 and 200,000
// copies), driven as the librarian drives it, each timed until the event loop
// is idle again (the form painted), in CPU time, beside the plain sqlite3 work
// of the same reads and writes:
// - opening the form: built, shown and idle, on the started library whose
//   tables were read ahead after the start, as in the program; and the first
//   opening in a session (each run a new data module, read ahead to the end);
// - changing the sort order in its choice (the current copy kept), between
//   the two orders the table keeps and through every order (none kept);
// - the first search typed into its search text;
// - one scroll step with the form's data-change work (the cover looked up and
//   shown, the loan and reservation panel, the stamps, the due date);
// - the resident memory with the form open;
// - a bulk change of 5,000 marked copies through the bulk-change dialog, a
//   delete of 1,000 marked copies (each row through the rules in one
//   transaction), and copying 5,000 marked rows to the clipboard text.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "bulkedit/BulkChange.h"
#include "bulkedit/TfrmMultiEdit.h"
#include "catalogue/BooksLogic.h"
#include "catalogue/TfrmVudadov.h"
#include "data/TdmVudadov.h"
#include "exchange/lookup/PictureCache.h"
#include "platform/core/Idle.h"
#include "platform/sys/GridHandOver.h"
#include "platform/ui/JpegCodec.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/GridCopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>
#include <memory>
#include <optional>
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

// The started library, its tables read ahead as the program reads them once
// its main window stands idle.
kolvu::TdmVudadov& dm() {
    static kolvu::TdmVudadov& started = []() -> kolvu::TdmVudadov& {
        kolvu::TdmVudadov& module = StartedLibrary::instance().dm();
        kolvu::waitUntilIdle();
        return module;
    }();
    return started;
}

using kolvu::bench::cpuUntilIdle;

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

// A new books form, built, shown on its page "Details" and active, with every
// right (no box may appear).
std::unique_ptr<kolvu::TfrmVudadov> openForm(kolvu::TdmVudadov& module) {
    auto created = std::make_unique<kolvu::TfrmVudadov>(module, kolvu::TfrmVudadov::Links{});
    created->ensureCreated();
    created->resize(1000, 700);
    created->show();
    created->activateWindow();
    kolvu::waitUntilIdle();
    for (int i = 0; i < 20 && !created->isActiveWindow(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!created->isActiveWindow()) {
        kolvu::bench::fail(QStringLiteral("the books form does not become the active window"));
    }
    return created;
}

void beforeTheFirstForm() {
    dm().SetAllRights(true);
    g_residentBeforeForm = residentKilobytes();
    writeCovers();
}

kolvu::TfrmVudadov& booksForm() {
    if (!g_form) {
        beforeTheFirstForm();
        g_form = openForm(dm());
    }
    return *g_form;
}

// ---- Opening -------------------------------------------------------------------------

int g_openRows = -1;

// The first opening of the books form in a run of the program: built, shown
// and idle, with the copies in the order of the start (the form chooses its own).
void books_open_form(benchmark::State& state) {
    if (!g_form) {
        beforeTheFirstForm();
    }
    for (auto _ : state) {
        g_form.reset();
        dm().tblBuch.setIndexName(QStringLiteral("Buchid"));
        kolvu::waitUntilIdle();
        state.SetIterationTime(cpuUntilIdle([] { g_form = openForm(dm()); }));
    }
    g_openRows = dm().tblBuch.recordCount();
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

// A session of its own on the started library's file: a data module started
// as the program starts it, its tables read ahead to the end as after the
// main window stood idle, with every right.
std::unique_ptr<kolvu::TdmVudadov> startSession() {
    auto module = std::make_unique<kolvu::TdmVudadov>();
    if (!module->DataModuleCreate()) {
        kolvu::bench::fail(QStringLiteral("a second session does not start on the sample library"));
    }
    bool readAhead = false;
    QObject::connect(module.get(), &kolvu::TdmVudadov::tablesReadAhead, [&readAhead] { readAhead = true; });
    module->ReadTablesAhead();
    while (!readAhead) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    kolvu::waitUntilIdle();
    module->SetAllRights(true);
    return module;
}

// The first opening of the books form in a session: each run a new session
// (untimed), then the form built, shown and idle (timed).
void books_first_open_in_session(benchmark::State& state) {
    if (!g_form) {
        beforeTheFirstForm();
    }
    for (auto _ : state) {
        std::unique_ptr<kolvu::TdmVudadov> session = startSession();
        std::unique_ptr<kolvu::TfrmVudadov> form;
        state.SetIterationTime(cpuUntilIdle([&] { form = openForm(*session); }));
        state.counters["rows"] = session->tblBuch.recordCount();
        form.reset();
        session.reset();
        kolvu::waitUntilIdle();
    }
}

BENCHMARK(books_open_form)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(books_first_open_in_session)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(books_open_plain)->Unit(benchmark::kMillisecond);

// ---- Sort order ------------------------------------------------------------------------

// The row ids of each statement in turn, one a run; the statements are finalised at the end.
void readIdsInTurn(benchmark::State& state, const std::vector<sqlite3_stmt*>& orders) {
    size_t i = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = orders[i++ % orders.size()];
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

// The choice of the sort order, as the user picks it, until the list shows the new order.
void books_sort_change_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    kolvu::waitUntilIdle();
    const int choices[] = {2, kolvu::books::kTitleSort}; // Inventarnummer, Titel
    int i = 0;
    for (auto _ : state) {
        const int choice = choices[i++ % 2];
        state.SetIterationTime(cpuUntilIdle([&] {
            form.ComboBox1->setCurrentIndex(choice);
            form.ComboBox1Change();
        }));
    }
    form.ComboBox1->setCurrentIndex(kolvu::books::kTitleSort);
    form.ComboBox1Change();
    form.PageControl1->setCurrentWidget(form.tsDetail);
    kolvu::waitUntilIdle();
}

void books_sort_change_plain(benchmark::State& state) {
    std::vector<sqlite3_stmt*> orders(2);
    prepare(&orders[0], "SELECT Id FROM buch ORDER BY Inventarnummer");
    prepare(&orders[1], "SELECT Id FROM buch ORDER BY Titel COLLATE NOCASE");
    readIdsInTurn(state, orders);
}

BENCHMARK(books_sort_change_engine)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(books_sort_change_plain)->Unit(benchmark::kMillisecond);

// Every order of the choice in turn: the table keeps the two orders left
// last, so each change goes to an order that is not kept.
void books_sort_change_unkept_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    kolvu::waitUntilIdle();
    const int choices = int(kolvu::books::sortChoices().size());
    int i = kolvu::books::kTitleSort;
    double slowest = 0;
    for (auto _ : state) {
        const int choice = ++i % choices;
        const double took = cpuUntilIdle([&] {
            form.ComboBox1->setCurrentIndex(choice);
            form.ComboBox1Change();
        });
        slowest = std::max(slowest, took);
        state.SetIterationTime(took);
    }
    form.ComboBox1->setCurrentIndex(kolvu::books::kTitleSort);
    form.ComboBox1Change();
    form.PageControl1->setCurrentWidget(form.tsDetail);
    kolvu::waitUntilIdle();
    state.counters["slowest ms"] = slowest * 1000;
}

// The row ids in each of those orders, as the file's indexes give them.
void books_sort_change_unkept_plain(benchmark::State& state) {
    std::vector<sqlite3_stmt*> orders;
    for (const QString& name : kolvu::TdmVudadov::CopiesSortIndexes()) {
        const std::optional<db::IndexInfo> index =
            StartedLibrary::instance().other().findIndex(QStringLiteral("buch"), name);
        if (!index) {
            kolvu::bench::fail(QStringLiteral("no index ") + name);
        }
        QStringList terms;
        for (const db::IndexInfo::Column& column : index->columns) {
            terms << column.name + QStringLiteral(" COLLATE ") + column.collation +
                         (column.descending ? QStringLiteral(" DESC") : QString());
        }
        sqlite3_stmt* statement = nullptr;
        prepare(&statement, (QStringLiteral("SELECT Id FROM buch ORDER BY ") +
                             terms.join(QStringLiteral(", ")) + QStringLiteral(", rowid"))
                                .toUtf8()
                                .constData());
        orders.push_back(statement);
    }
    readIdsInTurn(state, orders);
}

BENCHMARK(books_sort_change_unkept_engine)->UseManualTime()->Iterations(24)->Unit(benchmark::kMillisecond);
BENCHMARK(books_sort_change_unkept_plain)->Iterations(24)->Unit(benchmark::kMillisecond);

// ---- First search -------------------------------------------------------------------------

const QString kSearchText = QStringLiteral("ABC");
int g_searchHits = -1;

// The first search text typed after the form opened (the rows read for an
// earlier search are read again first, untimed), until the list shows the copies found.
void books_first_search_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    kolvu::waitUntilIdle();
    for (auto _ : state) {
        form.edFilter->clear();
        dm().tblBuch.refresh();
        kolvu::waitUntilIdle();
        state.SetIterationTime(cpuUntilIdle([&] { form.edFilter->setText(kSearchText); }));
        g_searchHits = dm().tblBuch.recordCount();
    }
    form.edFilter->clear();
    form.PageControl1->setCurrentWidget(form.tsDetail);
    kolvu::waitUntilIdle();
    state.counters["hits"] = g_searchHits;
}

// The same search as a plain statement: the text in upper case within the
// title, keywords, subject and spine label, or the barcode, ISBN or inventory number.
void books_first_search_plain(benchmark::State& state) {
    sqlite3_stmt* statement = nullptr;
    prepare(&statement,
            "SELECT Id FROM buch WHERE instr(upper(coalesce(Titel, '') || coalesce(Stichwort, '') || "
            "coalesce(Schulfach, '') || coalesce(RLabel, '')), upper(?1)) > 0 OR Barcode = ?1 OR ISBN = ?1 "
            "OR CAST(Inventarnummer AS TEXT) = ?1");
    const QByteArray text = kSearchText.toUtf8();
    sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
            ++hits;
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    state.counters["hits"] = hits;
    if (g_searchHits >= 0 && g_searchHits != hits) {
        state.SkipWithError("the form and the plain search found different copies");
    }
}

BENCHMARK(books_first_search_engine)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(books_first_search_plain)->Unit(benchmark::kMillisecond);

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

// Marks the rows in the form's grid, as the user selects them.
void selectRows(kolvu::ui::DBGrid& grid, const QList<db::Bookmark>& rows) {
    grid.clearSelectedRows();
    for (const db::Bookmark& mark : rows) {
        dm().tblBuch.gotoBookmark(mark);
        grid.setCurrentRowSelected(true);
    }
}

// "Ändern der markierten Zeilen" with "Schulfach" ticked: from the dialog's OK
// until the form is idle again (the question answered at once).
void books_bulk_change_engine(benchmark::State& state) {
    kolvu::TfrmVudadov& form = booksForm();
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    const QList<db::Bookmark> rows = markedRows(kBulkRows);
    int run = 0;
    QString said;
    for (auto _ : state) {
        selectRows(*form.DBGrid1, rows);
        kolvu::TfrmMultiEdit dialog(dm(), *form.DBGrid1, &form);
        dialog.Modus = kolvu::TfrmMultiEdit::ModusBuch();
        dialog.show();
        kolvu::waitUntilIdle();
        dialog.cbSchulfach->click();
        dialog.edSchulfach->setText(subject(run++));
        kolvu::bench::YesThenOk answers;
        kolvu::setDialogs(&answers);
        state.SetIterationTime(cpuUntilIdle([&] { dialog.btnOK->click(); }));
        kolvu::setDialogs(&StartedLibrary::instance().boxes());
        said = answers.last;
    }
    form.DBGrid1->clearSelectedRows();
    form.PageControl1->setCurrentWidget(form.tsDetail);
    state.counters["changed"] = double(rows.size());
    if (!said.contains(QString::number(rows.size()))) {
        state.SkipWithError(QStringLiteral("the dialog said: %1").arg(said).toStdString().c_str());
    }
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

BENCHMARK(books_bulk_change_engine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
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
    kolvu::bench::addComparison({"open the books form (built, shown, idle; CPU)", "books_open_form",
                                 "books_open_plain", Goal::EngineAtMost, 0.100,
                                 "floor: reading every copy with its author and media type"});
    // The goals of a first opening: under 150 ms up to 50,000 copies, under 300 ms up to 200,000.
    const int copies = kolvu::bench::benchParameters().copies;
    kolvu::bench::addComparison({"first opening of the books form in a session (built, shown, idle; CPU)",
                                 "books_first_open_in_session", "books_open_plain", Goal::EngineAtMost,
                                 copies <= 50000 ? 0.150 : 0.300,
                                 "floor: reading every copy with its author and media type; the session "
                                 "started and read ahead before"});
    kolvu::bench::addComparison({"change the sort order to one not kept (until idle; CPU)",
                                 "books_sort_change_unkept_engine", "books_sort_change_unkept_plain",
                                 Goal::EngineAtMost, 0.050,
                                 "every order of the choice in turn; floor: the row ids in the new order"});
    kolvu::bench::addComparison({"change the sort order (until idle; CPU)", "books_sort_change_engine",
                                 "books_sort_change_plain", Goal::EngineAtMost, 0.020,
                                 "floor: the row ids in the new order"});
    kolvu::bench::addComparison({"first search text (until idle; CPU)",
                                 "books_first_search_engine",
                                 "books_first_search_plain",
                                 Goal::EngineAtMost,
                                 0.050,
                                 {}});
    kolvu::bench::addComparison({"one scroll step with the form's data-change work",
                                 "books_scroll_step_engine", "books_scroll_step_plain", Goal::EngineAtMost,
                                 0.005, "every fifth copy has a 200x300 cover, decoded in 256 colours"});
    kolvu::bench::addComparison({"bulk change of 5,000 marked copies (the dialog's OK until idle; CPU)",
                                 "books_bulk_change_engine", "books_bulk_change_plain", Goal::RatioAtMost,
                                 2.0,
                                 "floor: each row's inventory number and barcode counted, the update, one "
                                 "transaction"});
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
    StartedLibrary::release();
    return 0;
}
