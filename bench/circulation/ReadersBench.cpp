// The readers form over the sample library (3,000 readers by default, run
// once more with --readers=30000): one keystroke of the search as you type,
// with the filter and the grid's refresh, beside the same LIKE in plain
// sqlite3; and a bulk change of 1,000 readers' class through the bulk-change
// dialog (the dialog's OK until the form is idle again, in CPU time), beside
// the plain work the rules need: the rows' user names, groups and passwords
// read, each user name checked, the groups' rights read, one UPDATE with the
// stamps, one transaction.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "bulkedit/TfrmMultiEdit.h"
#include "circulation/TfrmKinder.h"
#include "data/TdmVudadov.h"
#include "platform/core/Idle.h"
#include "platform/ui/data/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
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

// Ends before the application object does (main resets it).
std::unique_ptr<kolvu::TfrmKinder> g_form;

// The form on its table page, shown, with every right (no box may appear).
kolvu::TfrmKinder& readersForm() {
    if (!g_form) {
        kolvu::TdmVudadov& dm = StartedLibrary::instance().dm();
        kolvu::waitUntilIdle(); // what the program reads once its main window is idle
        dm.SetAllRights(true);
        g_form = std::make_unique<kolvu::TfrmKinder>(dm, [] { return nullptr; });
        g_form->ensureCreated();
        g_form->resize(1000, 700);
        g_form->show();
        g_form->PageControl1->setCurrentWidget(g_form->tsTabelle);
        kolvu::waitUntilIdle();
    }
    return *g_form;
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

// "Ändern der markierten Zeilen" of the readers' grid with "Klasse" ticked.
void readers_bulk_change_class_engine(benchmark::State& state) {
    kolvu::TfrmKinder& form = readersForm();
    kolvu::TdmVudadov& dm = StartedLibrary::instance().dm();
    dm.tblKind.refresh();
    const QList<db::Bookmark> rows = bulkRows(dm.tblKind);
    int run = 0;
    QString said;
    for (auto _ : state) {
        form.DBGrid1->clearSelectedRows();
        for (const db::Bookmark& mark : rows) {
            dm.tblKind.gotoBookmark(mark);
            form.DBGrid1->setCurrentRowSelected(true);
        }
        kolvu::TfrmMultiEdit dialog(dm, *form.DBGrid1, &form);
        dialog.Modus = kolvu::TfrmMultiEdit::ModusKind();
        dialog.show();
        kolvu::waitUntilIdle();
        dialog.cbKlasse->click();
        dialog.edKlasse->setText(className(run++));
        kolvu::bench::YesThenOk answers;
        kolvu::setDialogs(&answers);
        state.SetIterationTime(kolvu::bench::cpuUntilIdle([&] { dialog.btnOK->click(); }));
        kolvu::setDialogs(&StartedLibrary::instance().boxes());
        said = answers.last;
    }
    form.DBGrid1->clearSelectedRows();
    state.counters["changed"] = double(rows.size());
    if (!said.contains(QString::number(rows.size()))) {
        state.SkipWithError(QStringLiteral("the dialog said: %1").arg(said).toStdString().c_str());
    }
}
BENCHMARK(readers_bulk_change_class_engine)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The floor: the plain work of the rules for the same rows (the first ones in
// name order), then one UPDATE with the stamps, in one transaction.
void readers_bulk_change_class_plain(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    const std::string rows = "SELECT Id FROM kind WHERE aktiv = 'T' ORDER BY Name COLLATE NOCASE, "
                             "Vorname COLLATE NOCASE LIMIT " +
                             std::to_string(kBulkRows);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(
        plain, ("SELECT Id, Username, usergruppe, Passwort FROM kind WHERE Id IN (" + rows + ")").c_str(), -1,
        &read, nullptr);
    sqlite3_stmt* userName = nullptr;
    sqlite3_prepare_v2(plain, "SELECT COUNT(*) FROM kind WHERE Id <> ?1 AND upper(Username) = upper(?2)", -1,
                       &userName, nullptr);
    sqlite3_stmt* groups = nullptr;
    sqlite3_prepare_v2(
        plain, "SELECT Id, Lesen, Schreiben, Ausleihe, Vorgaben, Useradmin, Aendern FROM benutzergruppen", -1,
        &groups, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(
        plain,
        ("UPDATE kind SET Klasse = ?1, UpdateUser = 0, UpdateDate = ?2 WHERE Id IN (" + rows + ")").c_str(),
        -1, &update, nullptr);
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    int run = 0;
    for (auto _ : state) {
        const QByteArray klasse = className(run++).toUtf8();
        sqlite3_exec(plain, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            if (sqlite3_column_type(read, 1) != SQLITE_NULL) {
                sqlite3_bind_int64(userName, 1, sqlite3_column_int64(read, 0));
                sqlite3_bind_text(userName, 2, reinterpret_cast<const char*>(sqlite3_column_text(read, 1)),
                                  -1, SQLITE_TRANSIENT);
                sqlite3_step(userName);
                sqlite3_reset(userName);
            }
        }
        sqlite3_reset(read);
        while (sqlite3_step(groups) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(groups, 1));
        }
        sqlite3_reset(groups);
        sqlite3_bind_text(update, 1, klasse.constData(), int(klasse.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, today.constData(), int(today.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* statement : {read, userName, groups, update}) {
        sqlite3_finalize(statement);
    }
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
    bulk.title = "bulk change of 1,000 readers' class (the dialog's OK until idle; CPU)";
    bulk.engine = "readers_bulk_change_class_engine";
    bulk.plain = "readers_bulk_change_class_plain";
    bulk.goal = Comparison::Goal::RatioAtMost;
    bulk.limit = 3.0;
    bulk.note = "floor: the rows' user names checked, the groups' rights read, one UPDATE with the stamps";
    kolvu::bench::addComparison(bulk);

    const int result = kolvu::bench::runWithSummary(&argc, argv);
    // The form and the data module go while the application object is still there.
    g_form.reset();
    kolvu::bench::StartedLibrary::release();
    return result;
}
