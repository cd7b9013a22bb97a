/*
 * Loads and saves the service and protocol-mail settings under fixed keys in the user's settings,
 * calling protectUserSettings on the file after each. Also derives the scheme and host that
 * requests are signed with. serviceProxy copies the proxy fields of a TdmVudadov row.
 */
#include "exchange/lookup/ServiceSettings.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/Settings.h"

namespace kolvu {

namespace {

QString text(QSettings& settings, const QString& key) {
    return settings.value(key).toString().trimmed();
}

} // namespace

ServiceSettings ServiceSettings::load() {
    ServiceSettings result;
    {
        auto settings = userSettings();
        result.endpoint = text(*settings, EndpointKey());
        result.accessKeyId = text(*settings, AccessKeyIdKey());
        result.secretKey = text(*settings, SecretKeyKey());
        result.associateTag = text(*settings, AssociateTagKey());
        result.libraryName = text(*settings, LibraryNameKey());
        result.libraryMail = text(*settings, LibraryMailKey());
        result.supportName = text(*settings, SupportNameKey());
        result.supportMail = text(*settings, SupportMailKey());
    }
    // A file copied in by hand may be readable by others; it holds the signing key.
    protectUserSettings();
    return result;
}

bool ServiceSettings::save() const {
    {
        auto settings = userSettings();
        settings->setValue(EndpointKey(), endpoint);
        settings->setValue(AccessKeyIdKey(), accessKeyId);
        settings->setValue(SecretKeyKey(), secretKey);
        settings->setValue(AssociateTagKey(), associateTag);
        settings->setValue(LibraryNameKey(), libraryName);
        settings->setValue(LibraryMailKey(), libraryMail);
        settings->setValue(SupportNameKey(), supportName);
        settings->setValue(SupportMailKey(), supportMail);
        // Writes now so that its status can be checked. On a write error, false is returned
        // without touching the file's permissions.
        settings->sync();
        if (settings->status() != QSettings::NoError) {
            return false;
        }
    }
    return protectUserSettings();
}

bool ServiceSettings::isComplete() const {
    // Only the four values the signed request needs are required; the mail fields may be empty.
    return !host().isEmpty() && !accessKeyId.isEmpty() && !secretKey.isEmpty() && !associateTag.isEmpty();
}

QString ServiceSettings::scheme() const {
    return endpoint.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? QStringLiteral("https")
                                                                               : QStringLiteral("http");
}

QString ServiceSettings::host() const {
    QString host = endpoint;
    for (const QString& prefix : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (host.startsWith(prefix, Qt::CaseInsensitive)) {
            host = host.mid(prefix.size());
        }
    }
    // Requests always go to the service's own path.
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        host.truncate(slash);
    }
    return host;
}

net::ProxySettings serviceProxy(const TdmVudadov& dm) {
    net::ProxySettings proxy;
    proxy.host = dm.Proxy;
    proxy.port = dm.ProxyPort;
    proxy.connection = dm.ProxyConnection;
    proxy.userName = dm.ProxyUsername;
    proxy.password = dm.ProxyPassword;
    return proxy;
}

QString serviceNotConfiguredText() {
    return S(60941);
}

} // namespace kolvu
