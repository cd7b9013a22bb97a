#pragma once
// ZIP archives through libzip: one written through the file layer, one read
// without trusting what it says about itself.

#include "platform/sys/FileLayer.h"
#include "platform/sys/FileTree.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kolvu::sys {

// The entry name as a relative path of plain "/"-separated parts ("\" counts
// as "/"); a folder's name keeps its final "/". nullopt for a name that could
// reach outside the folder it is extracted to or cannot be a file name: an
// absolute path, a drive letter, an empty, "." or ".." part, a control character.
std::optional<QString> safeEntryName(const QString& name);

// Whether a file of this name is compressed already (pictures, archives, media)
// and so is stored as it is.
bool storedUncompressed(const QString& fileName);

// Writes a new archive. Entries are collected first; close() reads the files
// and writes the archive to its path through the file layer.
class ZipWriter {
public:
    ZipWriter(const QString& path, FileLayer& layer);
    // Without a successful close(), nothing of the archive is left.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool open(QString* error);
    bool addFolder(const QString& entryName, QString* error);
    // The file must stay until close() has read it.
    bool addFile(const QString& entryName, const QString& sourceFile, QString* error);
    // progress: the share written so far (0 to 1); false cancels, which gives
    // false with an empty reason.
    bool close(const std::function<bool(double share)>& progress, QString* error);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// One entry of an archive as its central directory declares it.
struct ZipEntry {
    quint64 index = 0;
    QString name; // as stored (read as UTF-8 where the archive says so, else CP 437)
    qint64 size = 0;
    qint64 compressedSize = 0;
    bool folder = false;
    bool link = false;    // a symbolic link
    bool special = false; // a device, a pipe, a socket
    bool encrypted = false;
};

// Reads an archive.
class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive and checks that its directory agrees with its entries;
    // a truncated file or one that is no archive is refused.
    bool open(const QString& path, QString* error);
    const QList<ZipEntry>& entries() const;
    // Writes the entry's content into target through the layer. Never more than
    // the declared size is written: content that is longer or shorter than
    // declared, or whose checksum is wrong, gives false (the target is removed).
    bool extract(const ZipEntry& entry, const QString& target, FileLayer& layer, const ByteProgress& progress,
                 QString* error);
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace kolvu::sys
