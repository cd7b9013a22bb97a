#pragma once
// Folders filled beside live ones and then put in their places by renames, all
// or none, also when the program is killed half-way: before the first rename a
// record in the staging folder names what is swapped, a marker after the last
// one says the swap is complete, and recoverFolderSwaps finishes (marker there)
// or undoes (no marker) a swap that a record names. After a kill at any point
// either the old or the new folders are live, whole, and the others are gone.
//
// Only swaps this program began are settled: the user's own settings remember
// each staging folder it made, the folders it swaps and a digest of its record.
// A staging folder or record that they do not explain (a stranger's, one copied
// along with the folders, a record changed since) is never acted on: it is named
// in a warning and left as it is. Recovery takes no folder away that the record
// says was not there before; such a swap is finished instead of undone.
//
// The staging folders are hidden siblings of the live folders, on the same
// disk, so that each swap is a rename; their names begin with ".Kolvu-". While
// a FolderSwap exists it holds a lock on its staging folders, so that another
// program's recovery (another computer starting) leaves a running swap alone.

#include "platform/sys/FileLayer.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kolvu::sys {

// Swaps folders; the staging folders go when it ends, with the old folders after a swap.
class FolderSwap {
public:
    // prefix: how the staging folders' names begin (".Kolvu-Sicherung-").
    FolderSwap(QString prefix, FileLayer& layer);
    // Removes the staging folders; a swap that was broken off and could not be
    // undone leaves them (and its record) for the next recovery.
    ~FolderSwap();
    FolderSwap(const FolderSwap&) = delete;
    FolderSwap& operator=(const FolderSwap&) = delete;

    // An empty folder that is to take the place of live (which need not exist); empty on failure.
    QString replace(const QString& live, QString* error);
    // live goes without a successor.
    bool remove(const QString& live, QString* error);
    // All the renames; on a failure everything is put back as it was (as far
    // as the disk lets it: *error then says where the old folders are).
    bool swap(QString* error);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Settles the swaps this program began that no running program holds: those
// beside the live folders (each one's parent, and the parent of the folder a link
// points to), those it remembers making elsewhere (a backup's target), and those
// in backupPlaces (a backup's target as it is mounted now); removes staging
// folders of a filling that was broken off. A record beside the live folders may
// name only them. Returns what could not be set right or was left alone, in
// German (naming the record, or where the old folders lie); empty when all is well.
QStringList recoverFolderSwaps(const QStringList& liveFolders, const QStringList& backupPlaces,
                               FileLayer& layer);
QStringList recoverFolderSwaps(const QStringList& liveFolders, const QStringList& backupPlaces = {});

// The group of the user's settings in which the swaps begun are remembered.
QString swapSettingsGroup();

} // namespace kolvu::sys
