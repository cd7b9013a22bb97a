#pragma once
// Folder trees: their size, the free space of their disk, listing, copying and removing.

#include "platform/sys/FileLayer.h"

#include <QList>
#include <QString>
#include <functional>

namespace kolvu::sys {

// Total size in bytes of the files in the folder and, recursively, its sub-folders
// (linked files and folders counted with what they point to); 0 for a missing folder.
qint64 GetFolderSize(const QString& folder);
// The bytes available to the user on the disk of path (an existing file or
// folder); -1 when the system cannot tell.
qint64 GetDriveFreeSpace(const QString& path);

// A file or folder below a root, by its "/"-separated path relative to the root.
struct TreeEntry {
    QString relativePath;
    bool folder = false;
    bool link = false;  // a symbolic link (listed without following it)
    bool other = false; // neither file, folder nor link: a device, a pipe, a socket
    qint64 size = 0;    // of a file
};

enum class Links { Follow, List };

// Every folder and file below root, each folder before what it holds, sorted
// by path. Links::Follow lists what links point to (loops are skipped);
// Links::List lists the links themselves. Empty for a missing root.
QList<TreeEntry> listTree(const QString& root, Links links);

// Called with the bytes copied since the last call; false stops the work.
using ByteProgress = std::function<bool(qint64 bytes)>;

// Copies a file's content into a new file through the layer (the target is
// replaced). False with the reason in *error; a stop asked for by progress
// gives false with an empty reason. A half-written target is removed.
bool copyFile(const QString& from, const QString& to, FileLayer& layer, const ByteProgress& progress,
              QString* error);

// Removes the folder and everything in it; links are removed, never followed.
// True when nothing of it is left.
bool removeTree(const QString& folder);

// Whether path is the folder or lies inside it, links resolved (for paths that exist).
bool isSameOrInside(const QString& path, const QString& folder);

// The entry of folder whose name equals name ignoring case, the exact spelling
// first; empty when there is none.
QString findIgnoringCase(const QString& folder, const QString& name);

} // namespace kolvu::sys
