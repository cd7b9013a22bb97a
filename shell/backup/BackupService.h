#pragma once
// Backup and restore of the data folder and the report folder, without
// windows or questions: the main window's commands, the start-up's repair
// path, the reorganisation and the update all use these routines.
//
// A backup is a plain copy (the folders "Daten" and "Berichte" in the target)
// or one archive "Kolvu_Backup.ZIP" with entries "Daten/..." and "Berichte/...".
// The database goes in as one consistent state (SQLite's online backup), so a
// backup may be made while other computers work; journal and lock files and
// the session registry's rows stay out. Nothing is written over an old backup
// until the new one is complete: an archive is written under a temporary name
// and checked before it replaces the old one; a plain copy is made beside the
// old one and swapped in.
//
// A restore takes a backup in either form apart in a staging folder beside the
// live folders, checks it (only "Daten/" and "Berichte/" entries, nothing that
// could reach outside, sizes within limits, a sound database of a schema this
// program reads) and then swaps the staged folders in for the live ones, all
// or nothing. It refuses while other programs have the database open.

#include <QString>
#include <functional>
#include <memory>

namespace kolvu::db {
class Database;
}

namespace kolvu::backup {

// The folder names inside a backup and the archive's file name.
inline QString dataName() {
    return QStringLiteral("Daten");
}
inline QString reportsName() {
    return QStringLiteral("Berichte");
}
inline QString archiveName() {
    return QStringLiteral("Kolvu_Backup.ZIP");
}

// The folders a backup takes and a restore replaces.
struct Folders {
    QString data;    // the data folder (the alias's path)
    QString reports; // the report templates; need not exist
};
// The report folder that belongs to a data folder: "Berichte" beside it.
QString reportFolderFor(const QString& dataFolder);
Folders foldersFor(const QString& dataFolder);

enum class Layout { Plain, Zip };

// Bytes done of the total; returning false asks the work to stop (it stops
// before anything live or any old backup is touched).
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct Result {
    enum Status { Done, Failed, Cancelled };
    Status status = Done;
    QString error; // why it failed, in German
    QString place; // where the backup was written, or what was restored from
    bool ok() const { return status == Done; }
};

// Files that a backup leaves out and a restore skips: journals of the
// database, lock files, the staging folders of this routine.
bool isTransient(const QString& fileName);

// The bytes a backup of the folders needs: the sizes of both.
qint64 neededSpace(const Folders& folders);
// The folder "Daten" of a plain backup in folder (spelled in any case) when it
// holds a database; empty when none.
QString plainBackupIn(const QString& folder);
// The archive "Kolvu_Backup.ZIP" in folder (spelled in any case); empty when none.
QString archiveIn(const QString& folder);
// Why target cannot take a backup of the folders (it is missing or lies inside
// one of them); empty when it can. createBackup also refuses a plain copy that
// would land on the live folders themselves (a target that holds them).
QString targetProblem(const Folders& folders, const QString& target);

// Writes a backup of the folders into target. database: the program's open
// connection to the data folder's database; nullptr when none is open (the
// start-up's repair path): the file is then copied through a connection of its
// own, or byte for byte when it cannot be opened, so that even a damaged
// database can be sent for repair.
// keepDamaged, when given: the copy of the database is checked whole first
// (PRAGMA integrity_check); when it is damaged, keepDamaged hears the problem
// and says whether the backup is still written (else it ends as Cancelled,
// and no old backup is touched).
Result createBackup(const Folders& folders, db::Database* database, const QString& target, Layout layout,
                    const Progress& progress = {},
                    const std::function<bool(const QString& problem)>& keepDamaged = {});

// Limits that an archive must keep to before anything of it is unpacked.
struct RestoreLimits {
    qint64 maxTotalBytes = qint64(16) << 30; // all entries together, as declared
    int maxEntries = 200000;
    // An entry larger than ratioFromBytes may be at most maxRatio times its packed size.
    qint64 ratioFromBytes = qint64(1) << 20;
    double maxRatio = 200.0;
};

// A restore in two steps, so that the caller can close its database between them.
class Restore {
public:
    // source: a folder holding "Daten" (and "Berichte"), or an archive file.
    Restore(Folders live, QString source, RestoreLimits limits = {});
    // Removes whatever was staged and not swapped in; after a swap it waits
    // until the old folders are gone.
    ~Restore();
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

    // Unpacks or copies the backup beside the live folders and checks it.
    // Nothing live is touched.
    Result stage(const Progress& progress = {});
    // Puts the staged folders in place of the live ones, all or none. The
    // program's own connection to the database must be closed; refused while
    // other programs have the database open (their sessions are registered).
    // The old folders are removed in the background until the Restore ends.
    Result swapIn();

    // Whether the backup holds report templates (else the live ones stay).
    bool hasReports() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Both steps, for callers without an open connection.
Result restoreBackup(const Folders& live, const QString& source, const RestoreLimits& limits = {},
                     const Progress& progress = {});

} // namespace kolvu::backup
