/*
 * Turns a template path read from settings into a ".vrx" file name and finds that file, first in
 * the report folder and then in each shipped folder in list order. fileNameOf cuts off the folders
 * and renames older extensions; resolve searches for that name and ungroupedVariant derives its
 * "_UG" name from it. The resolver holds only its two folder settings, so its calls need no order.
 */
#include "platform/report/TemplateResolver.h"

#include <QDir>
#include <QFileInfo>

namespace kolvu::report {

namespace {

// Keeps what follows the last of the three separators, trimmed; with none of them, cut stays -1
// and the whole trimmed path is kept. Example: "C:\Berichte\Liste.frf" and "C:Liste.frf" both give
// "Liste.frf".
QString lastPart(const QString& path) {
    int cut = -1;
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) {
        cut = std::max(cut, int(path.lastIndexOf(c)));
    }
    return path.mid(cut + 1).trimmed();
}

// Our extension in place of the older ones; a name without extension gets ours.
QString ourName(const QString& name) {
    if (name.isEmpty()) {
        return name;
    }
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString suffix = dot >= 0 ? name.mid(dot).toLower() : QString();
    // The suffix is compared in lower case but the stem keeps its case: "Liste.FR3" gives
    // "Liste.vrx", "Liste.VRX" stays as it is, and "Liste.txt" gives "Liste.txt.vrx".
    if (suffix == QLatin1String(".frf") || suffix == QLatin1String(".fr3")) {
        return name.left(dot) + QLatin1String(kTemplateSuffix);
    }
    if (suffix == QLatin1String(kTemplateSuffix)) {
        return name;
    }
    return name + QLatin1String(kTemplateSuffix);
}

// A file of the folder whose name matches ignoring case (names from Windows
// settings are written in any case).
QString findInFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || name.isEmpty()) {
        return {};
    }
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    // The exact name is tried first, so the folder is listed only when that misses.
    if (QFileInfo(exact).isFile()) {
        return exact;
    }
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return dir.filePath(entry);
        }
    }
    return {};
}

} // namespace

QString TemplateResolver::fileNameOf(const QString& settingsPath, const QString& defaultName) {
    QString name = lastPart(settingsPath);
    // A path ending in a separator, or naming only "." or "..", falls back to defaultName, which
    // goes through the same cut and renaming.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        name = lastPart(defaultName);
    }
    return ourName(name);
}

QString TemplateResolver::ungroupedVariant(const QString& settingsPath) {
    const QString name = fileNameOf(settingsPath);
    // A non-empty result of fileNameOf ends in the four-character suffix in some case, so cutting
    // that length leaves the stem: "Klassenliste.fr3" gives "Klassenliste.vrx" and then
    // "Klassenliste".
    const QString stem = name.isEmpty() ? QString() : name.left(name.size() - int(qstrlen(kTemplateSuffix)));
    return stem + QLatin1String("_UG") + QLatin1String(kTemplateSuffix);
}

ResolvedTemplate TemplateResolver::resolve(const QString& settingsPath, const QString& defaultName) const {
    ResolvedTemplate result;
    result.fileName = fileNameOf(settingsPath, defaultName);
    if (result.fileName.isEmpty()) {
        return result;
    }
    // The save path points into the report folder even when the file is only found in a shipped
    // folder. Without a report folder it falls back to the found file, and with neither it stays
    // empty, which the editor refuses to save to.
    if (!m_reportFolder.isEmpty()) {
        result.savePath = QDir(m_reportFolder).filePath(result.fileName);
    }
    result.existingPath = findInFolder(m_reportFolder, result.fileName);
    // The loop stops at the first folder that has the file.
    for (int i = 0; result.existingPath.isEmpty() && i < m_shippedFolders.size(); ++i) {
        result.existingPath = findInFolder(m_shippedFolders[i], result.fileName);
    }
    if (!result.existingPath.isEmpty() && result.savePath.isEmpty()) {
        result.savePath = result.existingPath;
    }
    return result;
}

} // namespace kolvu::report
