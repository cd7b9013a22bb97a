/*
 * Handles folder trees with Qt's file classes. listTree walks a root recursively into sorted
 * TreeEntry records, and GetFolderSize sums them. copyFile streams one file in 1 MiB chunks into a
 * WriteFile obtained from a FileLayer, reporting progress after each chunk. The remaining
 * functions remove trees, compare resolved paths and look up names regardless of case.
 */
#include "platform/sys/FileTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace kolvu::sys {

namespace {

// Hidden and system entries are included so that no entry is skipped; NoDotAndDotDot keeps "." and
// ".." out.
constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
constexpr qint64 kCopyChunk = 1024 * 1024;

QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path is
    // compared instead.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

qint64 GetFolderSize(const QString& folder) {
    qint64 total = 0;
    for (const TreeEntry& entry : listTree(folder, Links::Follow)) {
        // Folders add nothing; because links are followed, a linked file adds its target's size.
        total += entry.folder ? 0 : entry.size;
    }
    return total;
}

qint64 GetDriveFreeSpace(const QString& path) {
    const QStorageInfo storage(path);
    // A missing path or storage that is invalid or not ready gives -1.
    if (!QFileInfo::exists(path) || !storage.isValid() || !storage.isReady()) {
        return -1;
    }
    return storage.bytesAvailable();
}

QList<TreeEntry> listTree(const QString& root, Links links) {
    QList<TreeEntry> entries;
    if (!QFileInfo(root).isDir()) {
        return entries;
    }
    const QDir base(root);
    const QDirIterator::IteratorFlags flags =
        links == Links::Follow ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                               : QDirIterator::Subdirectories;
    QDirIterator it(root, kEverything, flags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        TreeEntry entry;
        // Example: root "/r" and file "/r/a/b.txt" give "a/b.txt".
        entry.relativePath = base.relativeFilePath(info.filePath());
        // With Links::List the link test comes first, since isDir and isFile would follow the
        // link.
        if (info.isSymLink() && links == Links::List) {
            entry.link = true;
        } else if (info.isDir()) {
            entry.folder = true;
        } else if (info.isFile()) {
            entry.size = info.size();
        } else if (info.isSymLink()) {
            // Reached only with Links::Follow, for a link whose target is missing.
            continue; // a link to nothing has no content to keep
        } else {
            entry.other = true;
        }
        entries.append(entry);
    }
    // A parent's path sorts before its children's: "a" < "a/b".
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.relativePath < b.relativePath; });
    return entries;
}

bool copyFile(const QString& from, const QString& to, FileLayer& layer, const ByteProgress& progress,
              QString* error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                         .arg(QDir::toNativeSeparators(from), source.errorString());
        }
        return false;
    }
    std::unique_ptr<WriteFile> target = layer.create(to, error);
    if (!target) {
        return false;
    }
    // The WriteFile is dropped before the target is removed, so its descriptor is closed first.
    auto fail = [&](const QString& reason) {
        target.reset();
        QFile::remove(to);
        if (error) {
            *error = reason;
        }
        return false;
    };
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(chunk.data(), chunk.size());
        if (got < 0) {
            return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                            .arg(QDir::toNativeSeparators(from), source.errorString()));
        }
        if (got == 0) {
            break;
        }
        if (!target->write(chunk.constData(), got)) {
            return fail(target->errorText());
        }
        // The callback receives each chunk's byte count; when it returns false, the result is
        // false with an empty reason.
        if (progress && !progress(got)) {
            return fail({});
        }
    }
    // commit writes the last buffered bytes; if it fails, the target is removed as well.
    if (!target->commit()) {
        return fail(target->errorText());
    }
    return true;
}

bool removeTree(const QString& folder) {
    const QFileInfo info(folder);
    // A link or a plain file is removed itself, never what a link points to.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        return QFile::remove(folder);
    }
    if (!info.exists()) {
        // A missing folder counts as removed.
        return true;
    }
    // QDir::removeRecursively removes links without following them.
    return QDir(folder).removeRecursively();
}

bool isSameOrInside(const QString& path, const QString& folder) {
    const QString inner = resolved(path);
    const QString outer = resolved(folder);
    // The slash is appended so that "/data/ab" is not taken as lying inside "/data/a"; an outer
    // path already ending in "/", such as "/", is used as it is.
    return inner == outer ||
           inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

QString findIgnoringCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name))) {
        return dir.filePath(name);
    }
    const QStringList entries = dir.entryList(kEverything);
    for (const QString& entry : entries) {
        // Returns the first case-insensitive match in entryList's order.
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return dir.filePath(entry);
        }
    }
    return {};
}

} // namespace kolvu::sys
