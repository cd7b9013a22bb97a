/*
 * Builds and checks the paths of the cover picture cache. folder() finds the data folder through
 * the database alias and makes sure its JPG subfolder exists. fileCode() admits only codes made of
 * digits and "X". fileFor() and store() join the two into folder + code + ".jpg". store() reports
 * each refusal through *error, while fileFor() drops the folder's error text.
 */
#include "exchange/PictureCache.h"

#include "common/SystemRoutines.h"
#include "data/TdmVudadov.h"
#include "exchange/CoverPicture.h"

#include <QDir>
#include <QRegularExpression>

namespace kolvu::PictureCache {

QString folder(QString* error) {
    const std::optional<QString> alias = GetAliasPath(TdmVudadov::AliasName());
    QString path = alias.value_or(QString());
    if (path.isEmpty()) {
        if (error) {
            *error = QStringLiteral("Der Datenordner ist nicht bekannt.");
        }
        return {};
    }
    // The alias path may end in either separator, and "/" is added only when neither is there. So
    // "C:/Data" becomes "C:/Data/JPG/".
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) {
        path += QLatin1Char('/');
    }
    path += QStringLiteral("JPG/");
    // mkpath also creates any missing parent folders, and it is skipped when the folder already
    // exists.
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
    // Example: " 123x " is trimmed and upper-cased to "123X", which passes. "978-3" fails because
    // of the hyphen, and so does any code longer than 20 characters.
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
    // This calls folder() without an error pointer, so a missing data folder gives only an empty
    // path.
    const QString dir = folder();
    return dir.isEmpty() ? QString() : dir + name + QStringLiteral(".jpg");
}

bool store(const CoverPicture& picture, const QString& code, QString* error) {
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
    // The error of a failed save is written into *error by saveJpeg itself.
    return picture.saveJpeg(dir + name + QStringLiteral(".jpg"), error);
}

} // namespace kolvu::PictureCache
