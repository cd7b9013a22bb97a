/*
 * Makes and restores backups of the data and report folders: a backup gathers every non-transient
 * file as a list of pieces, with the database replaced by a snapshot taken in a private work
 * folder, and writes them either as a plain copy swapped in beside an old one or as an archive
 * checked under a temporary name before it is renamed into place. A restore first settles any
 * swaps left by an interrupted run, then stages the backup beside the live folders, checks the
 * staged database, and swaps it in as one step. Restore keeps its state in Impl between stage and
 * swapIn, so stage must succeed before swapIn is allowed. Progress is counted in bytes by a Meter
 * shared by all the file copies of one piece of work.
 */
#include "shell/backup/BackupService.h"

#include "common/StringTable.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "platform/core/Placeholders.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseCopy.h"
#include "platform/db/SessionRegistry.h"
#include "platform/sys/FileLayer.h"
#include "platform/sys/FileTree.h"
#include "platform/sys/FolderSwap.h"
#include "platform/sys/TempFolder.h"
#include "platform/sys/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <cmath>
#include <future>
#include <optional>

namespace kolvu::backup {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString clean(const QString& folder) {
    return QDir::cleanPath(folder);
}

QString databaseName() {
    return db::Database::defaultFileName();
}

// Base 36 of a 64-bit number, so at most 13 characters; it keeps concurrent work and temporary
// file names from colliding.
QString randomSuffix() {
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

// The live path of a folder that may be reached through a link.
QString resolvedFolder(const QString& folder) {
    // Only a link that exists is resolved; anything else is just cleaned, so a broken link still
    // yields a usable path for asking the drive's free space.
    const QFileInfo info(folder);
    if (info.isSymLink() && info.exists()) {
        return info.canonicalFilePath();
    }
    return clean(folder);
}

// Counts the bytes of a piece of work and asks the caller's progress whether to go on.
class Meter {
public:
    // The total is at least 1, so an empty backup still reports a sane done/total pair.
    Meter(const Progress& progress, qint64 total)
        : m_progress(progress), m_total(std::max<qint64>(total, 1)) {}
    bool add(qint64 bytes) {
        m_done += bytes;
        // The caller sees done clamped to total, because sizes taken from listings can be exceeded
        // by files that grew meanwhile. Once cancelled, the meter stays cancelled and every later
        // add returns false.
        if (m_progress && !m_progress(std::min(m_done, m_total), m_total)) {
            m_cancelled = true;
        }
        return !m_cancelled;
    }
    // Turns an absolute position into an increment; e.g. done 300 and at(500) adds 200.
    bool at(qint64 done) { return add(done - m_done); }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    bool cancelled() const { return m_cancelled; }
    // The callback captures this, so the Meter must outlive every copy or extraction that is
    // handed the callback.
    sys::ByteProgress bytes() {
        return [this](qint64 count) { return add(count); };
    }

private:
    const Progress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    bool m_cancelled = false;
};

Result failed(const QString& error) {
    return {Result::Failed, error, {}};
}

Result cancelled() {
    return {Result::Cancelled, {}, {}};
}

// Settles the swaps that a backup or restore killed between its renames left:
// beside the live folders, in the backup targets the program remembers writing,
// and in backupPlace (a backup's target, or the plain backup a restore reads;
// never the folder an archive merely lies in). What cannot be settled, or lies
// there without being the program's own, is the reason of the failure.
std::optional<Result> settleSwaps(const Folders& live, const QString& backupPlace) {
    // The live folders are always checked; backupPlace is passed only when it is non-empty. All
    // problems found are reported together, one per line.
    const QStringList problems = sys::recoverFolderSwaps(
        {live.data, live.reports}, backupPlace.isEmpty() ? QStringList() : QStringList{backupPlace});
    if (problems.isEmpty()) {
        return std::nullopt;
    }
    return failed(problems.join(QLatin1Char('\n')));
}

// ---- Backup --------------------------------------------------------------------

QString insideText() {
    return S(60826);
}

// Whether a plain copy into target would be written onto the live folders themselves.
bool landsOnLiveFolders(const Folders& folders, const QString& target) {
    // The two isSameOrInside calls in both directions together mean "the same folder": a target
    // whose "Daten" (in any case) is the live data folder itself.
    for (const auto& [live, name] :
         {std::pair{folders.data, dataName()}, std::pair{folders.reports, reportsName()}}) {
        const QString there = sys::findIgnoringCase(target, name);
        if (!there.isEmpty() && QFileInfo::exists(live) && sys::isSameOrInside(there, live) &&
            sys::isSameOrInside(live, there)) {
            return true;
        }
    }
    return false;
}

// One entry of a backup: a folder, or a file and where its content comes from.
struct Piece {
    QString entry; // "Daten/JPG/123.jpg", a folder ending with "/"
    QString file;  // the source file; empty for a folder
    qint64 size = 0;
};

// True when any component is transient, e.g. "JPG/.kolvu-x/a.jpg" or "buch.db-wal".
bool transientPath(const QString& relativePath) {
    for (const QString& part : relativePath.split(QLatin1Char('/'))) {
        if (isTransient(part)) {
            return true;
        }
    }
    return false;
}

// The prefix's own folder entry always comes first, at index 0, and createBackup relies on that
// when it inserts the snapshot at index 1. Links are followed, so their targets' contents are
// backed up, while entries marked other are left out.
void addTree(QList<Piece>& pieces, const QString& root, const QString& prefix, bool skipDatabase) {
    pieces.append({prefix + QLatin1Char('/'), {}, 0});
    for (const sys::TreeEntry& entry : sys::listTree(root, sys::Links::Follow)) {
        if (entry.other || transientPath(entry.relativePath)) {
            continue;
        }
        // Only the database at the top of the tree is skipped, since relativePath holds no folder
        // there; its content comes from the snapshot instead.
        if (skipDatabase && entry.relativePath == databaseName()) {
            continue;
        }
        const QString name = prefix + QLatin1Char('/') + entry.relativePath;
        if (entry.folder) {
            pieces.append({name + QLatin1Char('/'), {}, 0});
        } else {
            pieces.append({name, QDir(root).filePath(entry.relativePath), entry.size});
        }
    }
}

// The database as one consistent state in a private temporary file.
bool snapshotDatabase(const Folders& folders, db::Database* database, const QString& snapshot,
                      QString* error) {
    const QString file = QDir(folders.data).filePath(databaseName());
    try {
        // With the program's own open connection the copy goes through it. Any error then fails
        // the backup, because the live database is known to be openable.
        if (database && database->isOpen()) {
            db::copyDatabase(*database, snapshot);
            return true;
        }
        if (!QFileInfo::exists(file)) {
            *error = S(60825, shown(file));
            return false;
        }
        // Without an open connection a separate one is used that neither creates a missing file
        // nor registers a session.
        db::Database own;
        db::DatabaseOptions options;
        options.create = false;
        options.registerSession = false;
        own.open(file, options);
        db::copyDatabase(own, snapshot);
        return true;
    } catch (const db::Error& e) {
        // Only when no connection was open does an error fall through to the byte copy below.
        if (database && database->isOpen()) {
            *error = e.message();
            return false;
        }
    }
    // A database that cannot be opened is kept as it is, so that it can be repaired elsewhere.
    sys::DiskFileLayer disk;
    return sys::copyFile(file, snapshot, disk, {}, error);
}

Result writePlain(const QList<Piece>& pieces, const Folders& folders, const QString& target, Meter& meter) {
    sys::FileLayer& layer = sys::fileLayer();
    sys::FolderSwap swap(QStringLiteral(".Kolvu-Sicherung-"), layer);
    QString error;
    // An existing folder in any spelling of the name is reused, so "daten" in the target is
    // replaced instead of a second "Daten" being added beside it.
    auto liveIn = [&](const QString& name) {
        const QString existing = sys::findIgnoringCase(target, name);
        return existing.isEmpty() ? QDir(target).filePath(name) : existing;
    };
    // The copy is written into the staging folder that replace returns, and the old backup stays
    // untouched until swap succeeds below.
    const QString data = swap.replace(liveIn(dataName()), &error);
    if (data.isEmpty()) {
        return failed(error);
    }
    QString reports;
    if (QFileInfo(folders.reports).isDir()) {
        reports = swap.replace(liveIn(reportsName()), &error);
        if (reports.isEmpty()) {
            return failed(error);
        }
    } else if (!swap.remove(liveIn(reportsName()), &error)) {
        return failed(error);
    }
    for (const Piece& piece : pieces) {
        const bool inData = piece.entry.startsWith(dataName() + QLatin1Char('/'));
        const QString base = inData ? data : reports;
        // Strips "Daten/" or "Berichte/"; a piece outside the data folder is taken to belong to
        // the reports. The part's own folder entry leaves an empty relative path and is skipped,
        // since the staging folder already stands for it.
        const QString relative = piece.entry.mid((inData ? dataName() : reportsName()).size() + 1);
        if (relative.isEmpty()) {
            continue;
        }
        const QString path = QDir(base).filePath(relative);
        if (piece.file.isEmpty()) {
            if (!layer.makeFolder(path, &error)) {
                return failed(error);
            }
        } else if (!sys::copyFile(piece.file, path, layer, meter.bytes(), &error)) {
            return meter.cancelled() ? cancelled() : failed(error);
        }
    }
    // Only this call touches the old backup; every return before it leaves the old backup as it
    // was.
    if (!swap.swap(&error)) {
        return failed(error);
    }
    return {Result::Done, {}, clean(target)};
}

// The archive as written is read back: its directory must agree with its
// entries and hold every entry that was added.
QString verifyArchive(const QString& file, const QList<Piece>& pieces) {
    sys::ZipReader reader;
    QString error;
    if (!reader.open(file, &error)) {
        return error;
    }
    QSet<QString> names;
    // Names are compared exactly, so folder entries must keep their trailing "/".
    for (const sys::ZipEntry& entry : reader.entries()) {
        names.insert(entry.name);
    }
    for (const Piece& piece : pieces) {
        if (!names.contains(piece.entry)) {
            return S(60824, shown(file), piece.entry);
        }
    }
    return {};
}

Result writeArchive(const QList<Piece>& pieces, const QString& target, Meter& meter) {
    sys::FileLayer& layer = sys::fileLayer();
    // An existing archive is overwritten under its own spelling of the name. The temporary name
    // lowercases to ".kolvu_backup-…", which isTransient treats as transient, so a leftover file
    // stays out of later backups and restores.
    const QString existing = archiveIn(target);
    const QString destination = existing.isEmpty() ? QDir(target).filePath(archiveName()) : existing;
    const QString temporary =
        QDir(target).filePath(QStringLiteral(".Kolvu_Backup-%1.tmp").arg(randomSuffix()));
    QString error;
    {
        sys::ZipWriter writer(temporary, layer);
        if (!writer.open(&error)) {
            return failed(error);
        }
        for (const Piece& piece : pieces) {
            const bool added = piece.file.isEmpty() ? writer.addFolder(piece.entry, &error)
                                                    : writer.addFile(piece.entry, piece.file, &error);
            if (!added) {
                return failed(error);
            }
        }
        // The file copies made no progress calls here, so start is 0 and close's share maps onto
        // the whole total; e.g. total 1000 and share 0.4 → at(400).
        const qint64 start = meter.done();
        const qint64 rest = meter.total() - start;
        if (!writer.close([&](double share) { return meter.at(start + qint64(share * double(rest))); },
                          &error)) {
            return meter.cancelled() ? cancelled() : failed(error);
        }
    }
    if (!layer.sync(temporary, &error)) {
        QFile::remove(temporary);
        return failed(error);
    }
    const QString problem = verifyArchive(temporary, pieces);
    if (!problem.isEmpty()) {
        QFile::remove(temporary);
        return failed(problem);
    }
    // The rename happens only after the sync and the read-back check, so the destination always
    // holds either the old archive or a complete, checked new one.
    if (!layer.rename(temporary, destination, &error)) {
        QFile::remove(temporary);
        return failed(error);
    }
    // The result is ignored: by now the archive is already in place under its final name.
    layer.sync(target, nullptr);
    return {Result::Done, {}, destination};
}

// ---- Restore ---------------------------------------------------------------------

// The tables without which a file is no database of this program.
const char* const kRequiredTables[] = {"buch", "kind", "protokoll", "vorgaben", "benutzergruppen"};

// The start brings an older database to this version before it reads it: the
// upgrade runs here on trial, and every table and column it leaves is checked, so
// that no start after the restore fails on them. Rolled back afterwards: what is
// restored is the backup as it was, and the start upgrades it with its questions.
QString upgradedProblem(db::Database& staged) {
    // The rollback runs after both success and error, so the staged file ends unchanged by the
    // trial.
    db::Transaction trial(staged);
    QString problem;
    try {
        upgrade::upgradeSchema(staged);
        problem = upgrade::schemaProblem(staged);
    } catch (const db::Error& e) {
        problem = e.message();
    }
    trial.rollback();
    return problem;
}

QString checkStagedDatabase(const QString& dataFolder) {
    const QString file = QDir(dataFolder).filePath(databaseName());
    if (!QFileInfo(file).isFile()) {
        // A "buch.db" in some other spelling, while the expected file is missing, gets a message
        // of its own.
        if (!sys::findIgnoringCase(dataFolder, QStringLiteral("buch.db")).isEmpty()) {
            return S(60823);
        }
        return S(60822, dataName(), databaseName());
    }
    // The cheap file check runs before the file is opened as a database.
    const QString problem = db::checkDatabaseFile(file, db::FileCheck::Quick);
    if (!problem.isEmpty()) {
        return S(60821, problem);
    }
    try {
        db::Database staged;
        db::DatabaseOptions options;
        options.create = false;
        options.registerSession = false;
        staged.open(file, options);
        for (const char* table : kRequiredTables) {
            if (!staged.tableExists(QString::fromLatin1(table))) {
                return S(60643, QString::fromLatin1(table));
            }
        }
        // The version exactly and, at this program's version, every table and column.
        if (const QString problem = upgrade::schemaProblem(staged); !problem.isEmpty()) {
            return S(60998, problem);
        }
        if (const QString problem = upgradedProblem(staged); !problem.isEmpty()) {
            return S(60998, problem);
        }
        // Reached only after every check has passed, so the staged copy is changed only once it
        // has been accepted.
        db::forgetSessions(staged);
    } catch (const db::Error& e) {
        return S(60820, e.message());
    }
    return {};
}

// Where an archive entry goes: the part (data or reports) and the path inside it.
struct Placement {
    bool reports = false;
    QString relative; // empty for the part's own folder entry
    bool folder = false;
};

// Examples: "Daten/" gives data, empty relative, folder; "berichte/a/b.txt" gives reports,
// "a/b.txt"; "Other/x" and a bare file "Daten" give nullopt. The first component is compared
// without regard to case.
std::optional<Placement> placementOf(const QString& safeName) {
    QString path = safeName;
    Placement placement;
    placement.folder = path.endsWith(QLatin1Char('/'));
    if (placement.folder) {
        path.chop(1);
    }
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? path : path.left(slash);
    if (first.compare(dataName(), Qt::CaseInsensitive) == 0) {
        placement.reports = false;
    } else if (first.compare(reportsName(), Qt::CaseInsensitive) == 0) {
        placement.reports = true;
    } else {
        return std::nullopt;
    }
    if (slash < 0 && !placement.folder) {
        return std::nullopt; // a file named like the folder
    }
    placement.relative = slash < 0 ? QString() : path.mid(slash + 1);
    return placement;
}

} // namespace

bool isTransient(const QString& fileName) {
    // Matching ignores case, e.g. "Buch.DB-WAL" is transient. The prefixes ".kolvu-" and
    // ".kolvu_backup-" cover this file's own staging folders and temporary archive names.
    const QString name = fileName.toLower();
    // The folder's lock and its record of the locking protocol belong to the
    // folder, not to its data: a restored lock would lock out everybody.
    for (const char* suffix :
         {"-journal", "-wal", "-shm", ".lck", ".lock", ".lock-wartet", ".sperrverfahren"}) {
        if (name.endsWith(QLatin1String(suffix))) {
            return true;
        }
    }
    return name == QLatin1String("pdoxusrs.net") || name.contains(QLatin1String(".lock-alt-")) ||
           name.startsWith(QLatin1String(".fuse_hidden")) || name.startsWith(QLatin1String(".kolvu-")) ||
           name.startsWith(QLatin1String(".kolvu_backup-"));
}

QString reportFolderFor(const QString& dataFolder) {
    // E.g. "/a/Daten/" is cleaned to "/a/Daten", whose parent "/a" gives "/a/Berichte".
    const QFileInfo data(clean(dataFolder));
    return QDir(data.absolutePath()).filePath(reportsName());
}

Folders foldersFor(const QString& dataFolder) {
    return {clean(dataFolder), reportFolderFor(dataFolder)};
}

qint64 neededSpace(const Folders& folders) {
    return sys::GetFolderSize(folders.data) + sys::GetFolderSize(folders.reports);
}

QString plainBackupIn(const QString& folder) {
    const QString data = sys::findIgnoringCase(folder, dataName());
    if (data.isEmpty() || !QFileInfo(data).isDir()) {
        return {};
    }
    // A "Daten" folder counts only when it holds the database file or a "buch.db" in any spelling,
    // so an unrelated folder named Daten is not offered as a backup.
    if (QFileInfo(QDir(data).filePath(databaseName())).isFile() ||
        !sys::findIgnoringCase(data, QStringLiteral("buch.db")).isEmpty()) {
        return data;
    }
    return {};
}

QString archiveIn(const QString& folder) {
    const QString archive = sys::findIgnoringCase(folder, archiveName());
    return !archive.isEmpty() && QFileInfo(archive).isFile() ? archive : QString();
}

QString targetProblem(const Folders& folders, const QString& target) {
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        return S(60819, shown(target));
    }
    for (const QString& folder : {folders.data, folders.reports}) {
        // A target that is a live folder, or lies inside one, would copy the backup into what it
        // backs up; folders that do not exist are not checked.
        if (QFileInfo::exists(folder) && sys::isSameOrInside(target, folder)) {
            return insideText();
        }
    }
    return {};
}

Result createBackup(const Folders& folders, db::Database* database, const QString& target, Layout layout,
                    const Progress& progress,
                    const std::function<bool(const QString& problem)>& keepDamaged) {
    const QString problem = targetProblem(folders, target);
    if (!problem.isEmpty()) {
        return failed(problem);
    }
    // Leftovers of an interrupted backup into this target are settled before anything there is
    // read or replaced.
    if (std::optional<Result> unsettled = settleSwaps(folders, target)) {
        return *unsettled;
    }
    if (layout == Layout::Plain && landsOnLiveFolders(folders, target)) {
        return failed(S(60818, shown(target)));
    }
    const QString temp = sys::privateTempDir();
    if (temp.isEmpty()) {
        return failed(S(60817));
    }
    const QString work = temp + QStringLiteral("sicherung-") + randomSuffix();
    // Removes the work folder and the snapshot on every return, both after a failure and after the
    // backup has been written.
    struct RemoveWork {
        QString folder;
        ~RemoveWork() { sys::removeTree(folder); }
    } removeWork{work};
    QString error;
    if (!QDir().mkpath(work)) {
        return failed(S(60816, shown(work)));
    }
    const QString snapshot = QDir(work).filePath(databaseName());
    if (!snapshotDatabase(folders, database, snapshot, &error)) {
        return failed(error);
    }
    // The copy is checked, not the live file: the other computers are not held up meanwhile.
    if (keepDamaged) {
        const QString damage = db::checkDatabaseFile(snapshot, db::FileCheck::Full);
        if (!damage.isEmpty() && !keepDamaged(damage)) {
            return {Result::Cancelled, {}, {}};
        }
    }

    QList<Piece> pieces;
    addTree(pieces, folders.data, dataName(), true);
    // Index 1 puts the database right after the "Daten/" folder entry, ahead of the other data
    // files.
    pieces.insert(
        1, Piece{dataName() + QLatin1Char('/') + databaseName(), snapshot, QFileInfo(snapshot).size()});
    if (QFileInfo(folders.reports).isDir()) {
        addTree(pieces, folders.reports, reportsName(), false);
    }
    // Folder pieces have size 0, so total is the sum of the file bytes, snapshot included.
    qint64 total = 0;
    for (const Piece& piece : pieces) {
        total += piece.size;
    }
    Meter meter(progress, total);
    return layout == Layout::Plain ? writePlain(pieces, folders, target, meter)
                                   : writeArchive(pieces, target, meter);
}

// ---- Restore ------------------------------------------------------------------------

struct Restore::Impl {
    Folders live;
    QString source;
    RestoreLimits limits;
    sys::FileLayer& layer = sys::fileLayer();
    // Created by prepare; it is reset when stage fails and moved into the background removal after
    // a swap, so it is null at those times.
    std::unique_ptr<sys::FolderSwap> swap;
    QString stagedData;
    QString stagedReports;
    bool staged = false;
    bool reports = false;
    // A future from std::async waits in its destructor, so destroying Impl, and with it the
    // Restore, blocks until the old folders are gone.
    std::future<void> removal;

    Result stageArchive(const Progress& progress);
    Result stageFolder(const Progress& progress);
    bool prepare(bool withReports, QString* error);
};

bool Restore::Impl::prepare(bool withReports, QString* error) {
    swap = std::make_unique<sys::FolderSwap>(QStringLiteral(".Kolvu-Wiederherstellung-"), layer);
    // Staging folders take the place of the live ones only when swap runs. Without reports in the
    // backup, the live report folder is not part of the swap and stays as it is.
    stagedData = swap->replace(live.data, error);
    if (stagedData.isEmpty()) {
        return false;
    }
    reports = withReports;
    if (withReports) {
        stagedReports = swap->replace(live.reports, error);
        if (stagedReports.isEmpty()) {
            return false;
        }
    }
    return true;
}

Result Restore::Impl::stageArchive(const Progress& progress) {
    sys::ZipReader reader;
    QString error;
    if (!reader.open(source, &error)) {
        return failed(error);
    }
    const QString refused = S(60815, shown(source));
    // Every check in this loop runs before prepare, so a refused archive never creates a staging
    // folder.
    if (reader.entries().size() > limits.maxEntries) {
        return failed(refused + S(60814, QString::number(limits.maxEntries)));
    }
    struct Planned {
        // Points into reader.entries(), which stays unchanged while reader lives in this function.
        const sys::ZipEntry* entry;
        Placement placement;
    };
    QList<Planned> planned;
    QSet<QString> targets;
    qint64 total = 0;
    bool anyData = false;
    bool anyReports = false;
    for (const sys::ZipEntry& entry : reader.entries()) {
        if (entry.encrypted) {
            return failed(refused + S(60813, entry.name));
        }
        if (entry.link || entry.special) {
            return failed(refused + S(60812, entry.name));
        }
        const std::optional<QString> name = sys::safeEntryName(entry.name);
        const std::optional<Placement> placement = name ? placementOf(*name) : std::nullopt;
        if (!placement) {
            return failed(refused + fillPlaceholders(S(60811), {entry.name, dataName(), reportsName()}));
        }
        if (transientPath(placement->relative)) {
            continue;
        }
        (placement->reports ? anyReports : anyData) = true;
        if (placement->relative.isEmpty()) {
            continue;
        }
        // The part is encoded as "0" or "1" in front of the relative path: "Daten/a.txt" and
        // "daten/a.txt" both give "0a.txt" and are refused as duplicates.
        const QString key = QString::number(int(placement->reports)) + placement->relative;
        if (targets.contains(key)) {
            return failed(refused + S(60810, entry.name));
        }
        targets.insert(key);
        if (!entry.folder && !placement->folder) {
            // Entries up to ratioFromBytes are exempt. E.g. 300 MiB declared from 1 MiB packed:
            // 300 > 200 × 1 MiB, so the entry is refused. A packed size of 0 is counted as 1.
            if (entry.size > limits.ratioFromBytes &&
                double(entry.size) > limits.maxRatio * double(std::max<qint64>(entry.compressedSize, 1))) {
                return failed(refused + fillPlaceholders(S(60809), {entry.name, QString::number(entry.size),
                                                                    QString::number(entry.compressedSize)}));
            }
            total += entry.size;
            if (total > limits.maxTotalBytes) {
                return failed(refused + S(60808, QString::number(limits.maxTotalBytes)));
            }
        }
        planned.append({&entry, *placement});
    }
    if (!anyData) {
        return failed(refused + S(60807, dataName()));
    }
    const qint64 free = sys::GetDriveFreeSpace(QFileInfo(resolvedFolder(live.data)).absolutePath());
    // A negative free space means unknown, and the check is skipped. Equal to free is already
    // refused.
    if (free >= 0 && total >= free) {
        return failed(S(60806, QString::number(total), QString::number(free)));
    }
    if (!prepare(anyReports, &error)) {
        return failed(error);
    }
    Meter meter(progress, total);
    for (const Planned& item : planned) {
        const QString base = item.placement.reports ? stagedReports : stagedData;
        const QString path = QDir(base).filePath(item.placement.relative);
        if (item.entry->folder || item.placement.folder) {
            if (!layer.makeFolder(path, &error)) {
                return failed(error);
            }
            continue;
        }
        // The parent folder is created first, because an archive need not hold entries for its
        // folders.
        if (!layer.makeFolder(QFileInfo(path).absolutePath(), &error)) {
            return failed(error);
        }
        if (!reader.extract(*item.entry, path, layer, meter.bytes(), &error)) {
            return meter.cancelled() ? cancelled() : failed(error);
        }
    }
    return {};
}

Result Restore::Impl::stageFolder(const Progress& progress) {
    const QString data = sys::findIgnoringCase(source, dataName());
    if (data.isEmpty() || !QFileInfo(data).isDir()) {
        return failed(S(60805, shown(source), dataName()));
    }
    const QString reportsSource = sys::findIgnoringCase(source, reportsName());
    const bool withReports = !reportsSource.isEmpty() && QFileInfo(reportsSource).isDir();
    struct Part {
        QString from;
        QList<sys::TreeEntry> entries;
        bool reports;
    };
    // Links are listed rather than followed, so the loop below can refuse them together with other
    // special entries before anything is staged.
    QList<Part> parts{{data, sys::listTree(data, sys::Links::List), false}};
    if (withReports) {
        parts.append({reportsSource, sys::listTree(reportsSource, sys::Links::List), true});
    }
    qint64 total = 0;
    for (const Part& part : parts) {
        for (const sys::TreeEntry& entry : part.entries) {
            if (entry.link || entry.other) {
                return failed(S(60804, shown(source), shown(QDir(part.from).filePath(entry.relativePath))));
            }
            total += entry.size;
        }
    }
    QString error;
    if (!prepare(withReports, &error)) {
        return failed(error);
    }
    Meter meter(progress, total);
    for (const Part& part : parts) {
        const QString base = part.reports ? stagedReports : stagedData;
        for (const sys::TreeEntry& entry : part.entries) {
            // Transient files are skipped here but were counted in total above, so progress can
            // end below total.
            if (transientPath(entry.relativePath)) {
                continue;
            }
            const QString path = QDir(base).filePath(entry.relativePath);
            const bool ok = entry.folder ? layer.makeFolder(path, &error)
                                         : sys::copyFile(QDir(part.from).filePath(entry.relativePath), path,
                                                         layer, meter.bytes(), &error);
            if (!ok) {
                return meter.cancelled() ? cancelled() : failed(error);
            }
        }
    }
    return {};
}

Restore::Restore(Folders live, QString source, RestoreLimits limits) : m(std::make_unique<Impl>()) {
    m->live = {clean(live.data), clean(live.reports)};
    m->source = clean(source);
    m->limits = limits;
}

Restore::~Restore() = default;

bool Restore::hasReports() const {
    return m->reports;
}

Result Restore::stage(const Progress& progress) {
    // Cleared first, so a failed repeat stage also stops swapIn.
    m->staged = false;
    const bool archive = QFileInfo(m->source).isFile();
    // An archive's folder is not checked, because an archive merely lies there; a plain backup
    // folder is checked.
    if (std::optional<Result> unsettled = settleSwaps(m->live, archive ? QString() : m->source)) {
        return *unsettled;
    }
    Result result = archive ? m->stageArchive(progress) : m->stageFolder(progress);
    if (result.ok()) {
        const QString problem = checkStagedDatabase(m->stagedData);
        if (!problem.isEmpty()) {
            result = failed(problem);
        }
    }
    if (!result.ok()) {
        // Dropping the swap object discards whatever was staged.
        m->swap.reset();
        return result;
    }
    m->staged = true;
    result.place = m->source;
    return result;
}

Result Restore::swapIn() {
    if (!m->staged) {
        return failed(S(60803));
    }
    // The live database stays locked during the swap, so that no computer
    // starting now reads it half-way; one that started since the check refuses the swap.
    const QString file = QDir(m->live.data).filePath(databaseName());
    db::Database guard;
    if (QFileInfo::exists(file)) {
        try {
            db::DatabaseOptions options;
            options.create = false;
            options.registerSession = false;
            guard.open(file, options);
            // If no other sessions are found, the exclusive lock is taken; sessions are then
            // looked at again, because a computer may have registered between the first look and
            // the lock.
            db::SessionRegistry sessions(guard);
            QString others = sessions.describeOthers();
            if (others.isEmpty()) {
                guard.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                if (guard.tableExists(QStringLiteral("kolvu_sessions")) &&
                    guard.selectValue(QStringLiteral("SELECT COUNT(*) FROM kolvu_sessions")).toInt() > 0) {
                    others = sessions.describeOthers();
                }
            }
            if (!others.isEmpty()) {
                return failed(S(60802, others));
            }
        } catch (const db::Error& e) {
            // Another program holding the lock refuses the swap.
            if (e.isLocked()) {
                return failed(S(60801));
            }
            // A database that cannot be opened cannot say who uses it: the restore is what repairs it.
            guard.close();
        }
    }
    QString error;
    const bool swapped = m->swap->swap(&error);
    if (guard.isOpen()) {
        try {
            // Only the lock is given up here; this connection made no changes.
            guard.exec(QStringLiteral("ROLLBACK"));
        } catch (const db::Error&) {
            // Closing ends the transaction as well.
        }
        guard.close();
    }
    if (!swapped) {
        return failed(error);
    }
    // Cleared together with moving the swap out, so a second swapIn is refused before it could use
    // the null swap.
    m->staged = false;
    // The old folders go with the staging folders, while the caller goes on (removing many files
    // can take seconds); the destructor waits for it.
    m->removal = std::async(std::launch::async, [swap = std::move(m->swap)]() mutable { swap.reset(); });
    return {Result::Done, {}, m->source};
}

Result restoreBackup(const Folders& live, const QString& source, const RestoreLimits& limits,
                     const Progress& progress) {
    // restore is local, so this function returns only after the old folders have been removed in
    // the background.
    Restore restore(live, source, limits);
    Result result = restore.stage(progress);
    if (!result.ok()) {
        return result;
    }
    return restore.swapIn();
}

} // namespace kolvu::backup
