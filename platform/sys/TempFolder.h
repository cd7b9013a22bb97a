#pragma once
// The program's own folder for temporary files.

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

namespace kolvu::sys {

// A folder of this process alone (mode 0700, a unique name below the system's
// temp folder), made on first use and removed when the program ends. Ends with
// "/". Empty when it cannot be made.
QString privateTempDir();

// A folder of its own in the private temporary area, named prefix + "-" and six
// random characters, removed with the object. While it lives, a lock file in it
// says that this process holds it, so that a later start can take away what a
// process killed meanwhile left (removeLeftTempFolders).
class HeldTempFolder {
public:
    explicit HeldTempFolder(const QString& prefix);
    // False with the reason when the folder or its lock could not be made.
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // The lock file's name in the folder.
    static QString lockFileName() { return QStringLiteral("ordner.lock"); }

private:
    // Destroyed in reverse: the lock goes before its folder.
    QTemporaryDir m_dir;
    QLockFile m_lock;
    bool m_valid = false;
    QString m_error;
};

// Removes the folders of a prefix that processes of this user left in their
// private temporary areas below tempRoot (the system's temp folder when empty)
// and that no living process holds: only real folders of this user named as a
// HeldTempFolder names them, each with its lock file, never this process's own
// area. The areas themselves stay. Gives the number removed.
int removeLeftTempFolders(const QString& prefix, const QString& tempRoot = QString());

} // namespace kolvu::sys
