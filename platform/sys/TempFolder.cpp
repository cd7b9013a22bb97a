/*
 * Gives each process one private area named kolvu-XXXXXX below the system temp folder, with
 * folders in it that each hold a lock file, so that a later start can clear what a dead process
 * left. privateTempDir makes the area once, and HeldTempFolder makes its folder there and takes
 * the lock for the object's life. removeLeftTempFolders walks this user's other areas and removes
 * only folders whose lock it can take.
 */
#include "platform/sys/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

namespace kolvu::sys {

namespace {

const QString kAreaPrefix = QStringLiteral("kolvu");

// The name QTemporaryDir makes of prefix-XXXXXX.
bool madeName(const QString& name, const QString& prefix) {
    // With prefix "kolvu", "kolvu-a1B2c3" matches, while "kolvu-a1B2c" and "kolvux-a1B2c3" do not:
    // the rest must be "-" and exactly six letters or digits.
    static const QRegularExpression tail(QStringLiteral("^-[A-Za-z0-9]{6}$"));
    return name.startsWith(prefix) && tail.match(QStringView(name).mid(prefix.size())).hasMatch();
}

// A real folder (no link) of this user.
bool ownFolder(const QFileInfo& info) {
    return info.isDir() && !info.isSymLink() && info.ownerId() == uint(::geteuid());
}

} // namespace

// The static is made on the first call only, so every call gets the same path, and a failure on
// that first call leaves every later call empty too.
QString privateTempDir() {
    // QTemporaryDir makes the folder with a unique name and mode 0700.
    static QTemporaryDir dir(QDir::tempPath() + u'/' + kAreaPrefix + QStringLiteral("-XXXXXX"));
    if (!dir.isValid()) {
        return {};
    }
    return dir.path() + QLatin1Char('/');
}

HeldTempFolder::HeldTempFolder(const QString& prefix)
    : m_dir([&prefix] {
          const QString area = privateTempDir();
          // Without an area the folder goes straight into the system temp folder, where
          // removeLeftTempFolders, which looks only inside kolvu-* areas, never finds it.
          return (area.isEmpty() ? QDir::tempPath() + u'/' : area) + prefix + QStringLiteral("-XXXXXX");
      }()),
      m_lock(m_dir.isValid() ? m_dir.filePath(HeldTempFolder::lockFileName()) : QString()) {
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    // Held as long as the process lives, however long that is.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        m_error = QDir::toNativeSeparators(m_dir.filePath(HeldTempFolder::lockFileName()));
        return;
    }
    m_valid = true;
}

int removeLeftTempFolders(const QString& prefix, const QString& tempRoot) {
    const QDir root(tempRoot.isEmpty() ? QDir::tempPath() : tempRoot);
    QString own = privateTempDir();
    // Drops the final "/" so that QFileInfo names the area itself before its canonical path is
    // compared.
    own.chop(1);
    const QString ownArea = own.isEmpty() ? QString() : QFileInfo(own).canonicalFilePath();
    int removed = 0;
    const QFileInfoList areas = root.entryInfoList({kAreaPrefix + QStringLiteral("-*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& area : areas) {
        if (!madeName(area.fileName(), kAreaPrefix) || !ownFolder(area) ||
            area.canonicalFilePath() == ownArea) {
            continue;
        }
        const QFileInfoList folders = QDir(area.filePath())
                                          .entryInfoList({prefix + QStringLiteral("-*")},
                                                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo& folder : folders) {
            const QFileInfo lockFile(QDir(folder.filePath()).filePath(HeldTempFolder::lockFileName()));
            if (!madeName(folder.fileName(), prefix) || !ownFolder(folder) || !lockFile.isFile() ||
                lockFile.isSymLink()) {
                continue;
            }
            // Taken only from a holder that is gone; a living one keeps its folder.
            QLockFile lock(lockFile.filePath());
            lock.setStaleLockTime(0);
            if (!lock.tryLock(0)) {
                continue;
            }
            // Its files first (a link is removed, never followed), the lock last.
            bool emptied = true;
            const QFileInfoList entries =
                QDir(folder.filePath())
                    .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo& entry : entries) {
                if (entry.fileName() == HeldTempFolder::lockFileName()) {
                    continue;
                }
                emptied = (entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                               : QFile::remove(entry.filePath())) &&
                          emptied;
            }
            // Unlocking deletes the lock file, so rmdir succeeds only when nothing else is left in
            // the folder.
            lock.unlock();
            if (emptied && QDir(area.filePath()).rmdir(folder.fileName())) {
                ++removed;
            }
        }
    }
    return removed;
}

} // namespace kolvu::sys
