/*
 * Makes the database alias usable on a first start. If the alias already has a path, nothing else
 * happens. Otherwise it creates the default data folder, creates a new database in it unless the
 * file already exists, and finally records the folder as the alias path. Each failure stops the
 * sequence and returns a message.
 */
#include "data/FirstStart.h"

#include "common/StringTable.h"
#include "common/SystemRoutines.h"
#include "data/CreateDatabase.h"
#include "data/TdmVudadov.h"
#include "platform/db/Database.h"
#include "platform/db/EngineConfig.h"

#include <QDir>
#include <QFileInfo>

namespace kolvu {

bool EnsureDataFolder(QString* error) {
    const QString alias = TdmVudadov::AliasName();
    if (GetAliasPath(alias)) {
        return true;
    }
    QString folder = db::EngineConfig::dataFolderDefault();
    // The folder is joined with the file name below and stored as the alias path, so it needs its
    // final slash.
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = fillPlaceholders(S(60868), shown);
        }
        return false;
    }
    const QString file = folder + db::Database::defaultFileName();
    // An existing database file is left as it is; only its folder is registered.
    if (!QFileInfo::exists(file)) {
        // The report templates live beside the data folder, as the backup keeps them.
        CreateDatabaseOptions options;
        options.reportFolder = TdmVudadov::ReportFolderOf(folder);
        QString reason;
        if (!createDatabase(file, options, &reason)) {
            if (error) {
                *error = reason;
            }
            return false;
        }
    }
    // The alias is recorded last, so a failed folder or database creation leaves it unset and the
    // next start tries again.
    if (!db::EngineConfig::setAliasPath(alias, folder)) {
        if (error) {
            *error = fillPlaceholders(S(60867), shown);
        }
        return false;
    }
    return true;
}

} // namespace kolvu
