#pragma once
// The settings of the online product-data service and of the lookup's protocol
// mail. They are the user's own (platform/core/Settings.h), in a file that only
// that user can read: the signing key must stay there.

#include "data/UserSettingNames.h"
#include "platform/net/WebClient.h"

#include <QString>

namespace kolvu {

struct ServiceSettings {
    // "webservice.example.de", "webservice.example.de:8080" or with "https://" in front;
    // without a scheme the service is reached over http.
    QString endpoint;
    QString accessKeyId;
    QString secretKey; // never shown, logged or mailed
    QString associateTag;
    // The protocol mail: the library as sender, the support contact as recipient.
    QString libraryName;
    QString libraryMail;
    QString supportName;
    QString supportMail;

    // Keys in the user's settings.
    static QString EndpointKey() { return reg::WebServiceGroup() + QStringLiteral("/Endpunkt"); }
    static QString AccessKeyIdKey() { return reg::WebServiceGroup() + QStringLiteral("/Zugangsschluessel"); }
    static QString SecretKeyKey() { return reg::WebServiceGroup() + QStringLiteral("/Signaturschluessel"); }
    static QString AssociateTagKey() { return reg::WebServiceGroup() + QStringLiteral("/PartnerTag"); }
    static QString LibraryNameKey() { return reg::LookupMailGroup() + QStringLiteral("/Bibliothek"); }
    static QString LibraryMailKey() { return reg::LookupMailGroup() + QStringLiteral("/BibliothekEMail"); }
    static QString SupportNameKey() { return reg::LookupMailGroup() + QStringLiteral("/Support"); }
    static QString SupportMailKey() { return reg::LookupMailGroup() + QStringLiteral("/SupportEMail"); }

    // Reads the settings and makes the file readable by its owner alone.
    static ServiceSettings load();
    // Writes them and makes the file readable by its owner alone; false when that failed.
    bool save() const;

    // Endpoint, key id, signing key and tag are all set.
    bool isComplete() const;
    // "http" or "https".
    QString scheme() const;
    // The endpoint without scheme and without a trailing "/": what is signed as the host.
    QString host() const;
};

class TdmVudadov;

// The proxy of the settings row, with the password from the user's own settings.
net::ProxySettings serviceProxy(const TdmVudadov& dm);

// The text shown when the service is not set up.
QString serviceNotConfiguredText();

} // namespace kolvu
