#pragma once
// The writes of a backup and a restore go through one replaceable layer, so
// that a test can let a disk run full or a folder refuse writing.

#include <QString>
#include <QtGlobal>
#include <memory>

namespace kolvu::sys {

// A file being written. Nothing counts as written until commit() succeeded;
// a file dropped without a commit is left as it is (callers remove it).
class WriteFile {
public:
    virtual ~WriteFile() = default;
    virtual bool write(const char* data, qint64 size) = 0;
    virtual bool seek(qint64 position) = 0;
    virtual qint64 position() const = 0;
    // Writes what is buffered and closes the file; false when that or any
    // earlier write failed. The data reach the disk with the layer's sync().
    virtual bool commit() = 0;
    // Why the last operation failed, in German, with the file's name.
    virtual QString errorText() const = 0;
};

// The write operations. The reasons of failures are German and name the path.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    // Creates the file or empties an existing one; nullptr with the reason in *error.
    virtual std::unique_ptr<WriteFile> create(const QString& path, QString* error) = 0;
    // Makes the folder and its missing parents.
    virtual bool makeFolder(const QString& path, QString* error) = 0;
    // Renames inside one file system; a file in the way is replaced at once
    // (never missing for a moment), a folder in the way must be empty.
    virtual bool rename(const QString& from, const QString& to, QString* error) = 0;
    // Brings everything written on the disk of path to the disk itself, the
    // renames too: one call after many files, instead of a wait for each.
    virtual bool sync(const QString& path, QString* error) = 0;
};

// The layer over the real file system.
class DiskFileLayer final : public FileLayer {
public:
    std::unique_ptr<WriteFile> create(const QString& path, QString* error) override;
    bool makeFolder(const QString& path, QString* error) override;
    bool rename(const QString& from, const QString& to, QString* error) override;
    bool sync(const QString& path, QString* error) override;
};

// The process-wide layer; never null (a DiskFileLayer unless one is set).
FileLayer& fileLayer();
// Sets the layer (not owned); nullptr restores the default.
void setFileLayer(FileLayer* layer);

// The message followed by the reason of the system's error number in German:
// "Die Datei ... konnte nicht geschrieben werden: Der Datenträger ist voll."
QString fileErrorText(const QString& message, int errorNumber);

} // namespace kolvu::sys
