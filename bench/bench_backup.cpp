// Backup and restore of the sample library with 2,000 cover pictures: the ZIP
// backup beside the floor of sqlite3's ".backup" and "zip -r" of the same
// folders, the restore beside "unzip". Real time: much of the work is the disk's.

#include "bench/BenchSupport.h"
#include "bench/StartedLibrary.h"

#include "data/TdmVudadov.h"
#include "platform/sys/FileTree.h"
#include "shell/backup/BackupService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

using kolvu::bench::Comparison;
using kolvu::bench::fail;
using kolvu::bench::StartedLibrary;
namespace backup = kolvu::backup;

// 2,000 pictures of 30 KiB each, 61,440,000 bytes in all.
constexpr int kPictures = 2000;
constexpr int kPictureBytes = 30 * 1024;
// Each template is one 47-byte line repeated 100 times: 4,700 bytes that pack well.
constexpr int kTemplates = 20;

// Waits up to 600,000 ms; a timeout, crash or nonzero exit ends the process with the program's
// error output. An empty folder leaves the process's own working directory.
void runProgram(const QString& program, const QStringList& arguments, const QString& folder = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        fail(QStringLiteral("%1 failed: %2")
                 .arg(program, QString::fromLocal8Bit(process.readAllStandardError())));
    }
}

// The started library with pictures and report templates beside its database,
// a folder for the backups and a second pair of live folders to restore into.
class BackupLibrary {
public:
    // Made on first use, on top of StartedLibrary's copy, and kept for the rest of the run.
    static BackupLibrary& instance() {
        static BackupLibrary library;
        return library;
    }

    kolvu::TdmVudadov& dm() { return m_library.dm(); }
    const backup::Folders& folders() const { return m_folders; }
    QString target() const { return m_out.filePath(QStringLiteral("stick")); }
    QString archive() const { return target() + QLatin1Char('/') + backup::archiveName(); }
    // Where the restore benchmarks put the data back (no program has them open).
    backup::Folders restoreFolders() const {
        return backup::foldersFor(m_out.filePath(QStringLiteral("zurueck/Kolvu/DATEN")));
    }
    QString scratch(const QString& name) const { return m_out.filePath(name); }

    // The archive as the ZIP backup writes it, made once.
    const QString& madeArchive() {
        if (m_archive.isEmpty()) {
            const backup::Result result =
                backup::createBackup(m_folders, &dm().Database1, target(), backup::Layout::Zip);
            if (!result.ok()) {
                fail(QStringLiteral("the backup failed: %1").arg(result.error));
            }
            m_archive = result.place;
        }
        return m_archive;
    }

private:
    BackupLibrary() : m_library(StartedLibrary::instance()) {
        m_folders = backup::foldersFor(dm().DataFolder());
        // Pictures do not pack: their bytes are random, as a JPEG's nearly are.
        kolvu::bench::Rng rng(7);
        const QString pictures = m_folders.data + QStringLiteral("/JPG");
        QDir().mkpath(pictures);
        QByteArray bytes(kPictureBytes, Qt::Uninitialized);
        for (int i = 0; i < kPictures; ++i) {
            for (char& byte : bytes) {
                byte = char(rng.next());
            }
            // Named from 2000001000000 upward in steps of 10: picture 3 is 2000001000030.jpg.
            QFile file(QStringLiteral("%1/%2.jpg").arg(pictures).arg(2000001000000LL + i * 10));
            // A short write counts as a failure too.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                fail(QStringLiteral("cannot write the pictures"));
            }
        }
        QDir().mkpath(m_folders.reports);
        for (int i = 0; i < kTemplates; ++i) {
            QFile file(QStringLiteral("%1/Vorlage%2.xml").arg(m_folders.reports).arg(i));
            if (!file.open(QIODevice::WriteOnly)) {
                fail(QStringLiteral("cannot write the report templates"));
            }
            file.write(QByteArray("<band height=\"12\"><field name=\"Titel\"/></band>\n").repeated(100));
        }
        QDir().mkpath(target());
    }

    StartedLibrary& m_library;
    backup::Folders m_folders;
    QTemporaryDir m_out;
    QString m_archive;
};

void backup_zip(benchmark::State& state) {
    BackupLibrary& library = BackupLibrary::instance();
    for (auto _ : state) {
        const backup::Result result = backup::createBackup(library.folders(), &library.dm().Database1,
                                                           library.target(), backup::Layout::Zip);
        if (!result.ok()) {
            // Ends this benchmark with an error and lets the others run, unlike fail.
            state.SkipWithError(result.error.toStdString().c_str());
            return;
        }
    }
    // The size of the archive the last iteration wrote.
    state.counters["bytes"] = double(QFileInfo(library.archive()).size());
}

void floor_backup_zip(benchmark::State& state) {
    BackupLibrary& library = BackupLibrary::instance();
    // zip runs in the parent of the data folder and gets both folders by name, so the paths in the
    // archive start at those names.
    const QString live = QFileInfo(library.folders().data).absolutePath();
    const QString snapshot = library.scratch(QStringLiteral("snapshot.sqlite"));
    const QString out = library.scratch(QStringLiteral("floor.zip"));
    const QString database =
        library.folders().data + QLatin1Char('/') + kolvu::db::Database::defaultFileName();
    for (auto _ : state) {
        state.PauseTiming();
        // Removed outside the timed part; zip would otherwise add to the old archive.
        QFile::remove(out);
        QFile::remove(snapshot);
        state.ResumeTiming();
        // sqlite3's .backup copies the live database while the library's connections stay open.
        runProgram(QStringLiteral("sqlite3"), {database, QStringLiteral(".backup ") + snapshot});
        // The same store list as the backup's: pictures are stored, the rest deflated at zip's level 6.
        runProgram(QStringLiteral("zip"),
                   {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-n"),
                    QStringLiteral(".jpg:.jpeg:.png:.gif:.zip:.gz"), out,
                    QFileInfo(library.folders().data).fileName(),
                    QFileInfo(library.folders().reports).fileName()},
                   live);
    }
    state.counters["bytes"] = double(QFileInfo(out).size());
}

// Until the restored data are in place; with whole, also until the old data
// are removed (which the command does while its message is read).
void restore(benchmark::State& state, bool whole) {
    BackupLibrary& library = BackupLibrary::instance();
    const QString archive = library.madeArchive();
    for (auto _ : state) {
        // Held in a unique_ptr so it is destroyed at reset, where the old data go; unless whole,
        // the timer is paused around that.
        auto restore = std::make_unique<backup::Restore>(library.restoreFolders(), archive);
        // swapIn runs only after a successful stage.
        backup::Result result = restore->stage();
        if (result.ok()) {
            result = restore->swapIn();
        }
        if (!result.ok()) {
            state.SkipWithError(result.error.toStdString().c_str());
            return;
        }
        if (!whole) {
            state.PauseTiming();
        }
        restore.reset();
        if (!whole) {
            state.ResumeTiming();
        }
    }
}

void restore_zip(benchmark::State& state) {
    restore(state, false);
}

void restore_zip_whole(benchmark::State& state) {
    restore(state, true);
}

void floor_unzip(benchmark::State& state) {
    BackupLibrary& library = BackupLibrary::instance();
    const QString archive = library.madeArchive();
    const QString out = library.scratch(QStringLiteral("entpackt"));
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied outside the timed part so unzip writes every file anew; -o overwrites without
        // asking.
        kolvu::sys::removeTree(out);
        QDir().mkpath(out);
        state.ResumeTiming();
        runProgram(QStringLiteral("unzip"),
                   {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), out});
    }
}

// Real time, not CPU time: the disk and the child processes do much of the work. Three iterations
// each.
BENCHMARK(backup_zip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(floor_backup_zip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(restore_zip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(restore_zip_whole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(floor_unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const bool kRegistered = [] {
    kolvu::bench::addComparison({"zip backup with 2,000 pictures", "backup_zip", "floor_backup_zip",
                                 Comparison::Goal::RatioAtMost, 1.5,
                                 "floor: sqlite3 .backup, then zip -r of the data and report folders"});
    kolvu::bench::addComparison({"restore of that archive", "restore_zip", "floor_unzip",
                                 Comparison::Goal::RatioAtMost, 1.5,
                                 "until the data are in place: checked, flushed to the disk and swapped in"});
    // Goal None: the whole restore is reported beside unzip but held to no ratio.
    kolvu::bench::addComparison({"restore, until the old data are removed too", "restore_zip_whole",
                                 "floor_unzip", Comparison::Goal::None, 0,
                                 "the command removes them while the librarian reads its message"});
    return true;
}();

} // namespace
