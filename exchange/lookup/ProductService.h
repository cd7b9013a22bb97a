#pragma once
// The online product-data service: the signed ItemLookup and CartCreate
// requests, what the lookup reads from an answer, and the codes that name a copy.

#include "exchange/lookup/ServiceAnswer.h"
#include "exchange/lookup/ServiceSettings.h"
#include "platform/net/RequestSigner.h"
#include "platform/net/WebClient.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace kolvu {

enum class LookupMode { Ean, Asin };

// The code of a copy at the service and in the picture cache: its barcode when
// that has at least 10 characters and does not begin "20" (in-house labels),
// else its ISBN reduced to digits and "X".
QString copyCode(const QString& barcode, const QString& isbn);
// ASIN for a code of exactly 10 characters, else EAN.
LookupMode lookupModeFor(const QString& code);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC; without seconds they are written as "00".
QString serviceTimestamp(const QDateTime& when, bool withSeconds);

struct AuthorName {
    QString surname;
    QString firstNames;
};
// The last word is the surname, everything before it the first names: "Astrid
// Lindgren" gives Lindgren and Astrid; a name without blank is all surname.
AuthorName splitAuthorName(const QString& name);

// What the lookup shows and transfers of a title.
struct ItemInfo {
    QString title;
    QString author; // as shown
    AuthorName authorName;
    QString publisher;
    QString publicationDate;
    QString pages;
    QString binding;
    QString ean;
    QString edition;
    QString isbn;
    QString listPrice;  // formatted, "EUR 12,95"
    QString offerPrice; // formatted
    QString amount;     // the offer's amount in cents, as sent
    QString imageUrl;
    QString detailPageUrl;
    QString foundAt; // "Amazon", "Antolin", empty

    bool found() const { return !title.isEmpty(); }
    // The values of an answer; the author's name split at its last blank.
    static ItemInfo fromAnswer(const ServiceAnswer& answer);
    // The price in cents: the amount when it is a whole number, else read from
    // the list price ("EUR 1.234,00", "12.95"); std::nullopt when neither reads.
    std::optional<qint64> priceCents() const;
    // The offer's price in cents: the amount, else read from the offer's formatted price.
    std::optional<qint64> offerCents() const;
    // The text of the hidden unformatted-price label: the amount, else the list price after its first blank.
    QString unformattedPrice() const;
    // The cover's address when it is an http or https address of a JPEG or GIF picture.
    QString usableImageUrl() const;
    // The code that names the found title's cover.
    QString pictureCode() const;
};

// A price text read without the locale: the last "," or "." followed by one or
// two digits is the decimal separator, the others group thousands; letters and
// blanks are ignored. std::nullopt when no digit is left or the text is mixed up.
std::optional<qint64> parsePriceCents(const QString& text);
// "12.95" for 1295.
QString centsText(qint64 cents);

// The answer says the code is no valid item id.
bool isInvalidItemIdAnswer(const ServiceAnswer& answer);

// The request parameters, unsigned and unsorted.
QList<net::QueryParameter> itemLookupParameters(const ServiceSettings& settings, LookupMode mode,
                                                const QString& code, const QString& timestamp);
// items: (grid row, ASIN); the row numbers the item.
QList<net::QueryParameter> cartCreateParameters(const ServiceSettings& settings,
                                                const QList<std::pair<int, QString>>& items,
                                                const QString& timestamp);
// The signed request to the service's path "/onca/xml".
net::SignedQuery signServiceRequest(const ServiceSettings& settings, QList<net::QueryParameter> parameters);

// How the service's requests are sent.
struct ServiceOptions {
    QByteArray userAgent = QByteArrayLiteral("Mozilla/5.0 (compatible; ICS)");
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 5000;
    int pictureTimeoutMs = 5000;
    qint64 maxAnswerBytes = 2 * 1024 * 1024;
    qint64 maxPictureBytes = 10 * 1024 * 1024;
    bool withProtocol = false; // the client's protocol goes into each reply
};

// One request to the service and what came back.
struct ServiceReply {
    QString url; // as sent; empty when nothing was sent
    net::Response response;
    ServiceAnswer answer;
};

// Sends the service's requests with the settings, the proxy and the options.
class ProductService {
public:
    using Fetch = std::function<net::Response(const net::Request&, const net::CancelFlag&)>;

    ProductService(ServiceSettings settings, net::ProxySettings proxy, ServiceOptions options = {});

    const ServiceSettings& settings() const { return m_settings; }
    ServiceOptions& options() { return m_options; }
    void setProxy(net::ProxySettings proxy) { m_proxy = std::move(proxy); }
    // A request running now ends with Failure::Cancelled.
    void cancel() const { m_cancel.cancel(); }
    // Starts a new cancel flag for the next requests.
    void resetCancel() { m_cancel = net::CancelFlag(); }
    bool cancelled() const { return m_cancel.isCancelled(); }
    // How requests run; by default off the user-interface thread while its events go on.
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }

    // One signed ItemLookup; now gives the timestamp (seconds kept only with withSeconds).
    ServiceReply itemLookup(LookupMode mode, const QString& code, const QDateTime& now,
                            bool withSeconds = false);
    ServiceReply cartCreate(const QList<std::pair<int, QString>>& items, const QDateTime& now);
    // Downloads a cover (the picture cap and timeout).
    net::Response fetchPicture(const QString& url);

private:
    ServiceReply send(QList<net::QueryParameter> parameters);
    net::Request request(const QString& url, qint64 maxBytes, int totalTimeoutMs) const;

    ServiceSettings m_settings;
    net::ProxySettings m_proxy;
    ServiceOptions m_options;
    net::CancelFlag m_cancel;
    Fetch m_fetch;
};

} // namespace kolvu
