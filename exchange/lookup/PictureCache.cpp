/*
 * Keeps cover pictures as JPEG files in a "JPG" folder under the path GetAliasPath gives for
 * TdmVudadov::AliasName(). Writing goes through fileCode, which admits only digits and "X", and
 * through folder(), which creates the folder when it is missing. Reading goes through
 * readableCode, which also admits letters and "-", and through existingFolder, which creates
 * nothing. findFile tries exact names first and only then asks one process-wide FolderIndex, whose
 * mutex lets threads share its single cached listing.
 */
#include "exchange/lookup/PictureCache.h"

#include "common/SystemRoutines.h"
#include "data/TdmVudadov.h"
#include "exchange/lookup/CoverPicture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace kolvu::PictureCache {

namespace {

// The folder's path with its final "/"; empty when the data folder is unknown.
QString folderPath() {
    QString path = GetAliasPath(TdmVudadov::AliasName()).value_or(QString());
    if (path.isEmpty()) {
        return {};
    }
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) {
        path += QLatin1Char('/');
    }
    return path + QStringLiteral("JPG/");
}

// The file names of a folder by their lower case, read again whenever the
// folder changes (a file added or removed), so that a miss costs one look at
// the folder and not a listing of it.
class FolderIndex {
public:
    QString find(const QString& folder, const QString& name) {
        const QFileInfo info(folder);
        const QDateTime changed = info.lastModified();
        const QMutexLocker lock(&m_mutex);
        // A folder that cannot be read (for instance one that does not exist) has an invalid time,
        // so its listing is redone on every call rather than trusting an empty cache. Asking about
        // another folder replaces the one cached listing.
        if (folder != m_folder || changed != m_changed || !changed.isValid()) {
            m_folder = folder;
            m_changed = changed;
            m_names.clear();
            for (const QString& entry : QDir(folder).entryList(QDir::Files)) {
                m_names.insert(entry.toLower(), entry);
            }
        }
        return m_names.value(name.toLower());
    }

private:
    QMutex m_mutex;
    QString m_folder;
    QDateTime m_changed;
    QHash<QString, QString> m_names;
};

} // namespace

QString folder(QString* error) {
    QString path = folderPath();
    if (path.isEmpty()) {
        if (error) {
            *error = QStringLiteral("Der Datenordner ist nicht bekannt.");
        }
        return {};
    }
    if (!QDir(path).exists() && !QDir().mkpath(path)) {
        if (error) {
            *error = QStringLiteral("Das Verzeichnis ") + path +
                     QStringLiteral(" ist nicht vorhanden und konnte auch nicht angelegt werden.");
        }
        return {};
    }
    return path;
}

QString fileCode(const QString& code) {
    // The whole trimmed code must match, so " 12345x " gives "12345X", while a code with hyphens
    // is refused; no dot, slash or backslash can pass.
    static const QRegularExpression safe(QStringLiteral("^[0-9X]{1,20}$"));
    const QString upper = code.trimmed().toUpper();
    return safe.match(upper).hasMatch() ? upper : QString();
}

QString refusedCodeText(const QString& code) {
    return QStringLiteral("Das Titelbild wurde nicht gespeichert: \"%1\" ist keine ISBN oder EAN, die eine "
                          "Bilddatei benennen kann.")
        .arg(code.left(40));
}

QString fileFor(const QString& code) {
    const QString name = fileCode(code);
    if (name.isEmpty()) {
        return {};
    }
    // folder() creates the folder when it is missing, so even building a name may make it; whether
    // the file exists is not checked.
    const QString dir = folder();
    return dir.isEmpty() ? QString() : dir + name + QStringLiteral(".jpg");
}

bool store(const CoverPicture& picture, const QString& code, QString* error) {
    // The code is checked before folder(), so a refused code does not create the folder.
    const QString name = fileCode(code);
    if (name.isEmpty()) {
        if (error) {
            *error = refusedCodeText(code);
        }
        return false;
    }
    const QString dir = folder(error);
    if (dir.isEmpty()) {
        return false;
    }
    return picture.saveJpeg(dir + name + QStringLiteral(".jpg"), error);
}

QString existingFolder() {
    const QString path = folderPath();
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

QString readableCode(const QString& code) {
    static const QRegularExpression safe(QStringLiteral("^[0-9A-Z-]{1,20}$"));
    const QString upper = code.trimmed().toUpper();
    return safe.match(upper).hasMatch() ? upper : QString();
}

QString findFile(const QString& folder, const QString& code) {
    const QString name = readableCode(code);
    if (name.isEmpty() || folder.isEmpty()) {
        return {};
    }
    // The names other systems write: the code and its extension in either case.
    for (const QString& code : {name, name.toLower()}) {
        for (const char* extension : {".jpg", ".JPG"}) {
            const QString file = folder + code + QLatin1String(extension);
            if (QFileInfo(file).isFile()) {
                return file;
            }
        }
    }
    // Built on first use and shared by every call. A name such as "abc.Jpg" is found only here.
    static FolderIndex index;
    const QString found = index.find(folder, name + QStringLiteral(".jpg"));
    return found.isEmpty() ? QString() : folder + found;
}

} // namespace kolvu::PictureCache
