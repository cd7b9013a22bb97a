/*
 * Answers system questions through replaceable hooks. Each lookup copies the installed function
 * out of its Guarded holder and falls back to the engine configuration or the routing table when
 * no function is set.
 */
#include "common/SystemRoutines.h"

#include "platform/core/Global.h"
#include "platform/db/EngineConfig.h"
#include "platform/sys/NetworkState.h"
#include "platform/sys/TempFolder.h"

namespace kolvu {

namespace {

Guarded<AliasResolver> aliasResolver;
Guarded<std::function<bool()>> internetCheck;

} // namespace

std::optional<QString> GetAliasPath(const QString& alias) {
    const AliasResolver resolver = aliasResolver.get();
    // An installed resolver replaces the engine lookup entirely, and an empty path it returns
    // counts as an unknown alias.
    std::optional<QString> path = resolver ? resolver(alias) : db::EngineConfig::aliasPath(alias);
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
    // nullopt means the route could not be determined, and that case is treated as connected.
    return sys::hasDefaultRoute().value_or(true);
}

void setInternetCheck(std::function<bool()> check) {
    internetCheck.set(std::move(check));
}

bool IsIdeRunning() {
    return qEnvironmentVariable("KOLVU_DEBUG_MENU") == QLatin1String("1");
}

} // namespace kolvu
