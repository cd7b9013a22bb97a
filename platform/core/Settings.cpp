/*
 * Opens the per-user settings store, either an INI file under a directory named by an environment
 * variable or the platform's native user store. Offers whole-store operations on it: clearing all
 * keys but a kept set, and restricting the backing file to its owner.
 */
#include "platform/core/Settings.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace kolvu {

namespace {

const QString kOrganisation = QStringLiteral("Marbo");
const QString kApplication = QStringLiteral("Kolvu");

} // namespace

std::unique_ptr<QSettings> userSettings() {
    const QString dir = qEnvironmentVariable("KOLVU_SETTINGS_DIR");
    if (!dir.isEmpty()) {
        return std::make_unique<QSettings>(
            QDir(dir).filePath(kOrganisation + QLatin1Char('/') + kApplication + QStringLiteral(".ini")),
            QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                                       kApplication);
}

bool resetUserSettings(const QStringList& keep) {
    auto settings = userSettings();
    for (const QString& key : settings->allKeys()) {
        const bool kept = std::any_of(keep.begin(), keep.end(), [&key](const QString& name) {
            // A kept name keeps the key itself and all keys below it: keeping "window" keeps
            // "window/size" but not "windows".
            return key == name || key.startsWith(name + QLatin1Char('/'));
        });
        if (!kept) {
            settings->remove(key);
        }
    }
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool protectUserSettings() {
    auto settings = userSettings();
    // Syncing first writes pending changes, so the file exists before its permissions change. When
    // there is still no file, true is returned and nothing is changed.
    settings->sync();
    QFile file(settings->fileName());
    if (!file.exists()) {
        return true;
    }
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace kolvu
