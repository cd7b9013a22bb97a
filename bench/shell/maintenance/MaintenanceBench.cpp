// The maintenance commands and the CSV exports over the sample library (50,000
// copies, 3,000 readers; run with --log_rows=300000), each beside a plain
// sqlite3 floor that does the same reads and writes: the school-year change,
// the duplicate check, the loan repair, and the two exports beside the
// sqlite3 program's own CSV output of the same columns.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "data/LogWords.h"
#include "data/TdmVudadov.h"
#include "platform/sys/Shell.h"
#include "shell/maintenance/CsvExports.h"
#include "shell/maintenance/Maintenance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::StartedLibrary;

// Every question answered Yes, every message taken; each box counted.
class AnswerYes : public kolvu::DialogService {
public:
    // Counts every box; error boxes are also printed to stderr and counted in errors. A box
    // offering Yes gets Yes and any other gets Ok, so every confirmation lets the command go on.
    kolvu::Button message(const kolvu::MessageRequest& request) override {
        ++shown;
        if (request.type == kolvu::MsgType::Error) {
            std::fprintf(stderr, "bench_maintenance: error box \"%s\"\n", qPrintable(request.text));
            ++errors;
        }
        return request.buttons & kolvu::Yes ? kolvu::Yes : kolvu::Ok;
    }
    // Input requests get no value, and file requests get an empty path.
    std::optional<QString> input(const kolvu::InputRequest&) override { return std::nullopt; }
    QString file(const kolvu::FileRequest&) override { return {}; }
    int shown = 0;
    int errors = 0;
};

// The protocol is written but opened by nobody.
class NoOpener : public kolvu::sys::ShellOpener {
public:
    // Reports success without opening anything, so a command that shows its protocol carries on.
    bool open(const QString&) override { return true; }
};

// Adds nothing to MaintenanceProgress, so every progress call keeps the base class's behaviour.
class Silent : public kolvu::MaintenanceProgress {};

// One folder for the whole run, removed when the program ends.
QTemporaryDir& outputFolder() {
    static QTemporaryDir folder;
    return folder;
}

// The library's own data module with boxes answered, every right, and no opener.
kolvu::TdmVudadov& module() {
    // These are static so the pointers handed to setDialogs and setShell stay valid after return.
    // The hooks and all rights are set again on each call, so each benchmark starts with them in
    // place.
    static AnswerYes answers;
    static NoOpener opener;
    kolvu::TdmVudadov& dm = StartedLibrary::instance().dm();
    kolvu::setDialogs(&answers);
    kolvu::sys::setShell(&opener);
    dm.SetAllRights(true);
    return dm;
}

// Runs the statements; on failure, sqlite's message is reported through fail.
void execPlain(sqlite3* plain, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(plain, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        kolvu::bench::fail(QStringLiteral("plain: %1").arg(QString::fromUtf8(error)));
    }
}

// ---- School-year change -----------------------------------------------------------

// Every reader's class and state as generated, restored before each run.
void saveReaders(sqlite3* plain) {
    // IF NOT EXISTS keeps the first snapshot, so a later call, from the plain run too, never
    // overwrites it with classes that were already changed.
    execPlain(plain, "CREATE TABLE IF NOT EXISTS bench_readers AS SELECT Id, Klasse, aktiv FROM kind");
    // Sets MaxKlasse to the same 10 that the plain run compares each class level against.
    execPlain(plain, "UPDATE vorgaben SET MaxKlasse = '10'");
}
void restoreReaders(sqlite3* plain) {
    // Copies class and state back by Id from the snapshot, undoing the previous run's promotion.
    execPlain(plain, "UPDATE kind SET Klasse = (SELECT Klasse FROM bench_readers b WHERE b.Id = kind.Id), "
                     "aktiv = (SELECT aktiv FROM bench_readers b WHERE b.Id = kind.Id)");
}

void school_year_change_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = module();
    sqlite3* plain = StartedLibrary::instance().plain();
    saveReaders(plain);
    Silent progress;
    int leaving = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Restoring and refreshing are paused, so only the change itself is timed.
        restoreReaders(plain);
        // The readers as the program has them read: not all changed on another computer since.
        dm.tblKind.refresh();
        dm.Angemeldet = true;
        state.ResumeTiming();
        // The lambda hands back an empty optional whenever the change asks through it.
        const auto result = kolvu::changeSchoolYear(dm, progress, [] { return std::optional<QString>(); });
        if (!result) {
            kolvu::bench::fail(QStringLiteral("the school-year change did not run"));
        }
        // leaving keeps the last run's count for the counter.
        leaving = result->leaving;
    }
    state.counters["leaving"] = leaving;
}
BENCHMARK(school_year_change_engine)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same reads and writes: every reader's class, active or not, each
// changed reader updated by its key, one transaction.
void school_year_change_plain(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    saveReaders(plain);
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    // Both statements are prepared once and only reset in the loop, so preparing them is never
    // timed.
    sqlite3_prepare_v2(plain, "SELECT Id, Klasse FROM kind ORDER BY Id", -1, &select, nullptr);
    sqlite3_prepare_v2(plain, "UPDATE kind SET Klasse = ?1, aktiv = ?2 WHERE Id = ?3", -1, &update, nullptr);
    int leaving = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restoreReaders(plain);
        state.ResumeTiming();
        leaving = 0;
        // An IMMEDIATE transaction takes the write lock at its start and holds every update of the
        // run.
        execPlain(plain, "BEGIN IMMEDIATE");
        while (sqlite3_step(select) == SQLITE_ROW) {
            // A NULL class reads as an empty string, has no leading digit and is skipped.
            const QString klasse =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 1))).trimmed();
            qsizetype digits = 0;
            // Counts leading digits: "10b" has 2, "3a" has 1.
            while (digits < klasse.size() && klasse.at(digits).isDigit()) {
                ++digits;
            }
            if (digits == 0) {
                continue;
            }
            // "3a" gives level 3, next class "4a", state 'T'; "10b" gives level 10, counts as
            // leaving, next class "11b", state 'F'.
            const int level = klasse.left(digits).toInt();
            const bool leaves = level >= 10;
            leaving += leaves ? 1 : 0;
            const QByteArray next = (QString::number(level + 1) + klasse.mid(digits)).toUtf8();
            // SQLITE_TRANSIENT makes sqlite copy next, which is rebuilt for each row.
            sqlite3_bind_text(update, 1, next.constData(), int(next.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 2, leaves ? "F" : "T", 1, SQLITE_STATIC);
            sqlite3_bind_int64(update, 3, sqlite3_column_int64(select, 0));
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        // The reset rewinds select, so the next iteration reads every reader again.
        sqlite3_reset(select);
        execPlain(plain, "COMMIT");
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    // Restores once more, so later benchmarks see the generated classes.
    restoreReaders(plain);
    state.counters["leaving"] = leaving;
}
BENCHMARK(school_year_change_plain)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Duplicate check --------------------------------------------------------------

// A thousand pairs of copies that share a barcode, as a library finds them after an import.
void makeDuplicates(sqlite3* plain) {
    // For each even Id up to 2000 the barcode of Id - 1 is copied: 1 and 2, 3 and 4, up to 1999
    // and 2000, so 1000 pairs. Odd Ids are untouched, so a second call from the plain benchmark
    // changes nothing further.
    execPlain(plain, "UPDATE buch SET Barcode = (SELECT b.Barcode FROM buch b WHERE b.Id = buch.Id - 1) "
                     "WHERE Id % 2 = 0 AND Id <= 2000");
}

// The candidates as the check finds them, and a post of each: its duplicates marked.
void duplicate_check_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = module();
    makeDuplicates(StartedLibrary::instance().plain());
    Silent progress;
    int checked = 0;
    for (auto _ : state) {
        // Gives -1 when checkDuplicates returns no value; the counter shows the last run.
        checked = kolvu::checkDuplicates(dm, progress).value_or(-1);
    }
    state.counters["checked"] = checked;
}
BENCHMARK(duplicate_check_engine)->Unit(benchmark::kMillisecond)->Iterations(3);

void duplicate_check_plain(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    makeDuplicates(plain);
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    // Candidates are copies with no inventory number or one not above 0, copies whose inventory
    // number is used more than once, and copies whose barcode is used more than once.
    sqlite3_prepare_v2(
        plain,
        "SELECT Id, Barcode, Inventarnummer FROM buch WHERE Inventarnummer IS NULL OR "
        "Inventarnummer <= 0 OR Inventarnummer IN (SELECT Inventarnummer FROM buch WHERE "
        "Inventarnummer IS NOT NULL GROUP BY Inventarnummer HAVING COUNT(*) > 1) OR Barcode IN "
        "(SELECT Barcode FROM buch WHERE Barcode IS NOT NULL GROUP BY Barcode HAVING COUNT(*) > 1) "
        "ORDER BY Id",
        -1, &select, nullptr);
    // Marks the candidate by its Id and every copy whose barcode equals the candidate's, both
    // without case and exactly; a NULL barcode matches nothing, so only the Id marks that copy.
    // For the pair Id 1 and 2, both are candidates and each marks both.
    sqlite3_prepare_v2(
        plain, "UPDATE buch SET PMark = 'T' WHERE (Barcode = ?1 COLLATE NOCASE AND Barcode = ?1) OR Id = ?2",
        -1, &update, nullptr);
    int checked = 0;
    for (auto _ : state) {
        checked = 0;
        execPlain(plain, "BEGIN IMMEDIATE");
        // All marks are cleared first, so each run starts from the same state.
        execPlain(plain, "UPDATE buch SET PMark = 'F' WHERE PMark <> 'F'");
        while (sqlite3_step(select) == SQLITE_ROW) {
            sqlite3_bind_value(update, 1, sqlite3_column_value(select, 1));
            sqlite3_bind_int64(update, 2, sqlite3_column_int64(select, 0));
            sqlite3_step(update);
            sqlite3_reset(update);
            // checked counts candidates, not marked rows.
            ++checked;
        }
        sqlite3_reset(select);
        execPlain(plain, "COMMIT");
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    state.counters["checked"] = checked;
}
BENCHMARK(duplicate_check_plain)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Loan repair ------------------------------------------------------------------

void loan_repair_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = module();
    Silent progress;
    for (auto _ : state) {
        if (!kolvu::repairLoans(dm, progress)) {
            kolvu::bench::fail(QStringLiteral("the loan repair did not run"));
        }
    }
    // Counted through the other connection after the runs: copies whose Kind_id is above 0.
    state.counters["lent"] = StartedLibrary::instance()
                                 .other()
                                 .selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Kind_id > 0"))
                                 .toInt();
}
BENCHMARK(loan_repair_engine)->Unit(benchmark::kMillisecond)->Iterations(3);

// The last loan or return of every copy and each copy written by its key.
void loan_repair_plain(benchmark::State& state) {
    sqlite3* plain = StartedLibrary::instance().plain();
    const QByteArray loan = kolvu::LogWords::ausleihe().toUtf8();
    const QByteArray back = kolvu::LogWords::rueckgabe().toUtf8();
    sqlite3_stmt* last = nullptr;
    sqlite3_stmt* update = nullptr;
    // For each copy, its latest loan or return (highest Id) decides the reader: a loan by a reader
    // who still exists gives that reader, anything else gives NULL. The date is that of the copy's
    // latest loan, even when a return followed. Copies without such rows get NULL for both through
    // the LEFT JOINs.
    sqlite3_prepare_v2(
        plain,
        "SELECT b.Id, CASE WHEN p.Aktion = ?1 AND EXISTS (SELECT 1 FROM kind k WHERE k.Id = "
        "p.Kind_id) THEN p.Kind_id END, (SELECT Datum FROM protokoll WHERE Id = (SELECT MAX(Id) "
        "FROM protokoll WHERE Buch_id = b.Id AND Aktion = ?1)) FROM buch b LEFT JOIN (SELECT "
        "Buch_id, MAX(Id) AS Id FROM protokoll WHERE Aktion IN (?1, ?2) GROUP BY Buch_id) l ON "
        "l.Buch_id = b.Id LEFT JOIN protokoll p ON p.Id = l.Id ORDER BY b.Id",
        -1, &last, nullptr);
    sqlite3_prepare_v2(plain, "UPDATE buch SET Kind_id = ?1, Datum = ?2 WHERE Id = ?3", -1, &update, nullptr);
    // Bound once, outside the loop: sqlite3_reset keeps bindings, and the byte arrays live until
    // the function returns, as SQLITE_STATIC needs.
    sqlite3_bind_text(last, 1, loan.constData(), int(loan.size()), SQLITE_STATIC);
    sqlite3_bind_text(last, 2, back.constData(), int(back.size()), SQLITE_STATIC);
    for (auto _ : state) {
        execPlain(plain, "BEGIN IMMEDIATE");
        while (sqlite3_step(last) == SQLITE_ROW) {
            // Every copy is written, whether or not its values change.
            sqlite3_bind_value(update, 1, sqlite3_column_value(last, 1));
            sqlite3_bind_value(update, 2, sqlite3_column_value(last, 2));
            sqlite3_bind_int64(update, 3, sqlite3_column_int64(last, 0));
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        sqlite3_reset(last);
        execPlain(plain, "COMMIT");
    }
    sqlite3_finalize(last);
    sqlite3_finalize(update);
}
BENCHMARK(loan_repair_plain)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Exports ----------------------------------------------------------------------

kolvu::ExportFileChooser toOutput() {
    // The chooser ignores its first argument and puts each file, under the name it proposes, into
    // the output folder.
    return [](const QString&, const QString& preset) { return outputFolder().filePath(preset); };
}

void catalogue_export_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = module();
    Silent progress;
    for (auto _ : state) {
        kolvu::exportCatalogue(dm, progress, toOutput());
    }
    // The size of the file written by the last run.
    state.counters["bytes"] =
        double(QFile(outputFolder().filePath(QStringLiteral("ExportBücher.csv"))).size());
}
BENCHMARK(catalogue_export_engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void log_export_engine(benchmark::State& state) {
    kolvu::TdmVudadov& dm = module();
    Silent progress;
    for (auto _ : state) {
        kolvu::exportLog(dm, progress, toOutput());
    }
    state.counters["bytes"] =
        double(QFile(outputFolder().filePath(QStringLiteral("ExportProtokoll.csv"))).size());
}
BENCHMARK(log_export_engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The sqlite3 program writing the same columns as CSV into a file. Its work is
// done in a process of its own, so the exports on both sides are timed by the
// wall clock, not by this thread's CPU time.
void sqliteCsv(const QString& sql, const QString& file) {
    // sqlite3 runs read-only with CSV and a header row; -cmd ".output" sends the rows into file,
    // and the SQL follows as the last argument.
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {QStringLiteral("-readonly"), QStringLiteral("-csv"), QStringLiteral("-header"),
                   QStringLiteral("-cmd"), QStringLiteral(".output ") + file,
                   StartedLibrary::instance().file(), sql});
    // Waits up to 60 s; a timeout or a non-zero exit reports sqlite3's error output through fail.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        kolvu::bench::fail(
            QStringLiteral("sqlite3: %1").arg(QString::fromUtf8(process.readAllStandardError())));
    }
}

void catalogue_export_plain(benchmark::State& state) {
    const QString copies = outputFolder().filePath(QStringLiteral("plain-copies.csv"));
    for (auto _ : state) {
        // In titles, line feeds become spaces, carriage returns are dropped and double quotes
        // become backquotes.
        sqliteCsv(
            QStringLiteral(
                "SELECT b.Id, replace(replace(replace(b.Titel, char(10), ' '), char(13), ''), '\"', '`'), "
                "b.Inventarnummer, b.Barcode, b.Stichwort, b.lesealter, b.ISBN, b.RLabel, b.Jahr, m.TypS, "
                "b.Schulfach, b.Antolin, b.Antolin_Seit, b.Antolingelesen, b.Freitext1, b.Freitext2, "
                "b.Freitext3, b.Freitext4, b.Freitext5, a.Name, a.Vorname, v.Name, v.Plz, v.Ort, v.Strasse, "
                "v.Tel, v.Fax FROM buch b LEFT JOIN medientyp m ON m.ID = b.Medientyp LEFT JOIN autor a ON "
                "a.Id = b.Autor_id LEFT JOIN verlag v ON v.Id = b.Verlag_id ORDER BY b.Id"),
            copies);
        // Only active readers are written, sorted by name, first name and Id.
        sqliteCsv(
            QStringLiteral("SELECT Name, Vorname, plz, Ort, Strasse, Telefon, Barcode, Klasse, GebJahr FROM "
                           "kind WHERE aktiv = 'T' ORDER BY Name, Vorname, Id"),
            outputFolder().filePath(QStringLiteral("plain-readers.csv")));
    }
    // Only the copies file's size goes into the counter.
    state.counters["bytes"] = double(QFile(copies).size());
}
BENCHMARK(catalogue_export_plain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void log_export_plain(benchmark::State& state) {
    const QString log = outputFolder().filePath(QStringLiteral("plain-log.csv"));
    // The latest log date is read once, untimed, and serves as the upper bound in every run.
    const QString today = StartedLibrary::instance()
                              .other()
                              .selectValue(QStringLiteral("SELECT MAX(Datum) FROM protokoll"))
                              .toString();
    for (auto _ : state) {
        sqliteCsv(
            QStringLiteral("SELECT p.Datum, p.Aktion, b.Inventarnummer, b.Titel, k.Name, k.Vorname FROM "
                           "protokoll p LEFT JOIN kind k ON p.Kind_id = k.Id LEFT JOIN buch b ON p.Buch_id = "
                           "b.Id WHERE p.Datum <= '%1' ORDER BY p.Id")
                .arg(today),
            log);
    }
    state.counters["bytes"] = double(QFile(log).size());
}
BENCHMARK(log_export_plain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Pairs two benchmarks by name: "duplicate_check" compares duplicate_check_engine with
// duplicate_check_plain, with the goal that their ratio stays at most the limit, such as 3.0.
void compare(const char* title, const char* name, double ratio) {
    Comparison c;
    c.title = title;
    c.engine = std::string(name) + "_engine";
    c.plain = std::string(name) + "_plain";
    c.goal = Comparison::Goal::RatioAtMost;
    c.limit = ratio;
    c.note = "and none longer than 10 s";
    kolvu::bench::addComparison(c);
}

} // namespace

int main(int argc, char** argv) {
    // Bench options are taken out of argc/argv before QCoreApplication sees the rest; a false
    // return ends with code 2.
    if (!kolvu::bench::takeBenchOptions(&argc, argv)) {
        return 2;
    }
    // The protocol file goes into the run's own folder, never the user's.
    qputenv("XDG_DATA_HOME", outputFolder().filePath(QStringLiteral("share")).toUtf8());
    QCoreApplication application(argc, argv);
    // Registered before the benchmarks run: each maintenance command may take three times its
    // plain run, each export twice.
    compare("school-year change", "school_year_change", 3.0);
    compare("duplicate check", "duplicate_check", 3.0);
    compare("loan repair", "loan_repair", 3.0);
    compare("catalogue export", "catalogue_export", 2.0);
    compare("log export", "log_export", 2.0);

    // The program's exit code is the one runWithSummary returns.
    return kolvu::bench::runWithSummary(&argc, argv);
}
