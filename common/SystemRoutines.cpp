#include "common/SystemRoutines.h"

#include "platform/core/Global.h"
#include "platform/sys/NetworkState.h"
#include "platform/sys/TempFolder.h"

#ifdef KOLVU_HAVE_ENGINE_CONFIG
#include "platform/db/EngineConfig.h"
#else
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#endif

namespace kolvu {

namespace {

Guarded<AliasResolver> aliasResolver;
Guarded<std::function<bool()>> internetCheck;

#ifdef KOLVU_HAVE_ENGINE_CONFIG
std::optional<QString> configuredAliasPath(const QString& alias) {
    return db::EngineConfig::aliasPath(alias);
}
#else
// Until the engine's configuration is built in: the same files and keys,
// "[ALIAS.<name>]" with "PATH=", the user file over the machine file.
std::optional<QString> aliasPathIn(const QString& file, const QString& alias) {
    if (!QFileInfo(file).isFile()) {
        return std::nullopt;
    }
    QSettings settings(file, QSettings::IniFormat);
    const QString wanted = QStringLiteral("ALIAS.") + alias;
    for (const QString& group : settings.childGroups()) {
        if (group.compare(wanted, Qt::CaseInsensitive) == 0) {
            const QString path = settings.value(group + QStringLiteral("/PATH")).toString();
            if (!path.isEmpty()) {
                return path;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> configuredAliasPath(const QString& alias) {
    QString user = qEnvironmentVariable("KOLVU_ENGINE_CONFIG");
    if (user.isEmpty()) {
        user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Marbo/kolvu-engine.ini");
    }
    QString machine = qEnvironmentVariable("KOLVU_ENGINE_CONFIG_SYSTEM");
    if (machine.isEmpty()) {
        machine = QStringLiteral("/etc/kolvu/kolvu-engine.ini");
    }
    if (auto path = aliasPathIn(user, alias)) {
        return path;
    }
    return aliasPathIn(machine, alias);
}
#endif

} // namespace

std::optional<QString> GetAliasPath(const QString& alias) {
    const AliasResolver resolver = aliasResolver.get();
    std::optional<QString> path = resolver ? resolver(alias) : configuredAliasPath(alias);
    if (!path || path->isEmpty()) {
        return std::nullopt;
    }
    // Callers append file names directly; a path configured without its final separator still works.
    if (!path->endsWith(QLatin1Char('/')) && !path->endsWith(QLatin1Char('\\'))) {
        *path += QLatin1Char('/');
    }
    return path;
}

void setAliasResolver(AliasResolver resolver) {
    aliasResolver.set(std::move(resolver));
}

QString GetTempDirectory() {
    return sys::privateTempDir();
}

bool IsInternetConnected() {
    const std::function<bool()> check = internetCheck.get();
    if (check) {
        return check();
    }
    return sys::hasDefaultRoute().value_or(true);
}

void setInternetCheck(std::function<bool()> check) {
    internetCheck.set(std::move(check));
}

bool IsIdeRunning() {
    return qEnvironmentVariable("KOLVU_DEBUG_MENU") == QLatin1String("1");
}

} // namespace kolvu
