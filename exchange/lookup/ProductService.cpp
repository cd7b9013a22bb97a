/*
 * Builds, signs and sends the service's ItemLookup and CartCreate requests, and reads prices and
 * codes from their answers. copyCode and lookupModeFor choose the item id and its type,
 * serviceTimestamp the time, the two builders the parameters, and signServiceRequest the signed
 * URL. ProductService::send joins these parts: it refuses when the settings are incomplete, signs
 * the request, runs it through the replaceable m_fetch with the shared cancel flag, and parses any
 * body. ItemInfo picks named values from that answer and turns price texts into cents.
 */
#include "exchange/lookup/ProductService.h"

#include "common/Isbn.h"

namespace kolvu {

namespace {

const QString kServicePath = QStringLiteral("/onca/xml");
const QString kService = QStringLiteral("AWSECommerceService");
const QString kVersion = QStringLiteral("2009-01-06");

bool allDigits(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

QString copyCode(const QString& barcode, const QString& isbn) {
    // Example: barcode "9781234567890" is returned as it stands. "2000012345" (begins "20") and
    // "12345" (too short) fall back to IsbnCharsOnly of the ISBN.
    if (barcode.size() >= 10 && !barcode.startsWith(QLatin1String("20"))) {
        return barcode;
    }
    return IsbnCharsOnly(isbn);
}

LookupMode lookupModeFor(const QString& code) {
    // Only the length decides: a 10-character code is looked up as an ASIN and a 13-digit EAN as
    // an EAN; no check digit is tested.
    return code.size() == 10 ? LookupMode::Asin : LookupMode::Ean;
}

QString serviceTimestamp(const QDateTime& when, bool withSeconds) {
    const QDateTime utc = when.toUTC();
    // Example: a UTC time of 13:05:42 gives "T13:05:42Z" with seconds and "T13:05:00Z" without
    // them.
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:")) +
           (withSeconds ? utc.toString(QStringLiteral("ss")) : QStringLiteral("00")) + QLatin1Char('Z');
}

AuthorName splitAuthorName(const QString& name) {
    const QString trimmed = name.trimmed();
    // Splits at the last blank: " A B C " is trimmed, giving surname "C" and first names "A B".
    const qsizetype blank = trimmed.lastIndexOf(QLatin1Char(' '));
    if (blank < 0) {
        return {trimmed, {}};
    }
    return {trimmed.mid(blank + 1).trimmed(), trimmed.left(blank).trimmed()};
}

ItemInfo ItemInfo::fromAnswer(const ServiceAnswer& answer) {
    ItemInfo info;
    info.title = answer.value(QStringLiteral("Title"));
    info.author = answer.value(QStringLiteral("Author"));
    info.authorName = splitAuthorName(info.author);
    info.publisher = answer.value(QStringLiteral("Publisher"));
    info.publicationDate = answer.value(QStringLiteral("PublicationDate"));
    info.pages = answer.value(QStringLiteral("NumberOfPages"));
    info.binding = answer.value(QStringLiteral("Binding"));
    info.ean = answer.value(QStringLiteral("EAN"));
    info.edition = answer.value(QStringLiteral("Edition"));
    info.isbn = answer.value(QStringLiteral("ISBN"));
    // Each value comes from the first element of its name anywhere in the answer. Without the
    // child, the tag's own text is taken.
    info.listPrice = answer.value(QStringLiteral("ListPrice"), QStringLiteral("FormattedPrice"));
    info.offerPrice = answer.value(QStringLiteral("Price"), QStringLiteral("FormattedPrice"));
    info.amount = answer.value(QStringLiteral("Price"), QStringLiteral("Amount"));
    info.imageUrl = answer.value(QStringLiteral("MediumImage"), QStringLiteral("URL"));
    info.detailPageUrl = answer.value(QStringLiteral("DetailPageURL"));
    return info;
}

std::optional<qint64> parsePriceCents(const QString& text) {
    QString kept;
    // Everything but digits, "," and "." is dropped, so "EUR 1.234,00" keeps "1.234,00".
    for (QChar c : text) {
        if (c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            kept += c;
        }
    }
    if (!std::any_of(kept.begin(), kept.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    QString whole = kept;
    QString fraction;
    // The later separator is the candidate decimal point. In "1.234,00" that is the "," at index
    // 5, with "00" after it.
    const qsizetype last = std::max(kept.lastIndexOf(QLatin1Char(',')), kept.lastIndexOf(QLatin1Char('.')));
    if (last >= 0) {
        const QString after = kept.mid(last + 1);
        // Three or more digits after it make it a thousands separator: "1.234" gives 123400 cents.
        // "12,5" gives fraction "5", which is padded below to 50, so 1250 cents.
        if (after.size() >= 1 && after.size() <= 2) {
            // A decimal separator that also groups the whole part ("1.2.3") is no price.
            if (kept.left(last).contains(kept[last])) {
                return std::nullopt;
            }
            whole = kept.left(last);
            fraction = after;
        }
    }
    whole.remove(QLatin1Char(','));
    whole.remove(QLatin1Char('.'));
    // A text like ",50" has no whole part; it reads as 0 and gives 50 cents.
    if (whole.isEmpty()) {
        whole = QStringLiteral("0");
    }
    // At most 12 whole digits keep whole * 100 far inside qint64.
    if (whole.size() > 12 || !allDigits(whole)) {
        return std::nullopt;
    }
    while (fraction.size() < 2) {
        fraction += QLatin1Char('0');
    }
    return whole.toLongLong() * 100 + fraction.toLongLong();
}

QString centsText(qint64 cents) {
    // Goes through double and always writes "." with two decimals, whatever the locale.
    return QString::number(double(cents) / 100.0, 'f', 2);
}

namespace {

std::optional<qint64> amountOr(const QString& amount, const QString& formatted) {
    // An amount of 1 to 12 digits is taken as cents as it stands, and only otherwise is the
    // formatted text parsed. So priceCents and offerCents differ only when the amount is unusable.
    if (allDigits(amount) && amount.size() <= 12) {
        return amount.toLongLong();
    }
    return parsePriceCents(formatted);
}

} // namespace

std::optional<qint64> ItemInfo::priceCents() const {
    return amountOr(amount, listPrice);
}

std::optional<qint64> ItemInfo::offerCents() const {
    return amountOr(amount, offerPrice);
}

QString ItemInfo::unformattedPrice() const {
    if (!amount.isEmpty()) {
        return amount;
    }
    const qsizetype blank = listPrice.indexOf(QLatin1Char(' '));
    // Drops the currency word: "EUR 12,95" gives "12,95". A price without a blank is returned
    // whole.
    return blank < 0 ? listPrice : listPrice.mid(blank + 1);
}

QString ItemInfo::usableImageUrl() const {
    const QString upper = imageUrl.toUpper();
    // The extension may stand anywhere in the address, in any case. The address must still pass
    // net::isWebAddress.
    if (!upper.contains(QLatin1String(".JPG")) && !upper.contains(QLatin1String(".GIF"))) {
        return {};
    }
    return net::isWebAddress(imageUrl) ? imageUrl.trimmed() : QString();
}

QString ItemInfo::pictureCode() const {
    return copyCode(ean, isbn);
}

bool isInvalidItemIdAnswer(const ServiceAnswer& answer) {
    return answer.value(QStringLiteral("Message")).contains(QLatin1String("is not a valid value for ItemId"));
}

QList<net::QueryParameter> itemLookupParameters(const ServiceSettings& settings, LookupMode mode,
                                                const QString& code, const QString& timestamp) {
    QList<net::QueryParameter> parameters = {
        {QStringLiteral("AWSAccessKeyId"), settings.accessKeyId},
        {QStringLiteral("AssociateTag"), settings.associateTag},
        {QStringLiteral("IdType"), mode == LookupMode::Ean ? QStringLiteral("EAN") : QStringLiteral("ASIN")},
        {QStringLiteral("ItemId"), code},
        {QStringLiteral("Operation"), QStringLiteral("ItemLookup")},
        {QStringLiteral("ResponseGroup"), QStringLiteral("Medium,OfferFull")},
    };
    if (mode == LookupMode::Ean) {
        parameters.append({QStringLiteral("SearchIndex"), QStringLiteral("All")});
    }
    parameters.append({QStringLiteral("Service"), kService});
    parameters.append({QStringLiteral("Timestamp"), timestamp});
    parameters.append({QStringLiteral("Version"), kVersion});
    return parameters;
}

QList<net::QueryParameter> cartCreateParameters(const ServiceSettings& settings,
                                                const QList<std::pair<int, QString>>& items,
                                                const QString& timestamp) {
    QList<net::QueryParameter> parameters = {
        {QStringLiteral("AWSAccessKeyId"), settings.accessKeyId},
        {QStringLiteral("AssociateTag"), settings.associateTag},
    };
    // The row becomes the item's number, so row 3 gives "Item.3.ASIN" and "Item.3.Quantity" = 1.
    for (const auto& [row, asin] : items) {
        const QString item = QStringLiteral("Item.%1.").arg(row);
        parameters.append({item + QStringLiteral("ASIN"), asin});
        parameters.append({item + QStringLiteral("Quantity"), QStringLiteral("1")});
    }
    parameters.append({QStringLiteral("MergeCart"), QStringLiteral("False")});
    parameters.append({QStringLiteral("Operation"), QStringLiteral("CartCreate")});
    parameters.append({QStringLiteral("Service"), kService});
    parameters.append({QStringLiteral("Timestamp"), timestamp});
    parameters.append({QStringLiteral("Version"), kVersion});
    return parameters;
}

net::SignedQuery signServiceRequest(const ServiceSettings& settings, QList<net::QueryParameter> parameters) {
    return net::signQuery(settings.scheme(), settings.host(), kServicePath, std::move(parameters),
                          settings.secretKey.toUtf8());
}

ProductService::ProductService(ServiceSettings settings, net::ProxySettings proxy, ServiceOptions options)
    : m_settings(std::move(settings)), m_proxy(std::move(proxy)), m_options(std::move(options)),
      m_fetch([](const net::Request& request, const net::CancelFlag& cancel) {
          return net::fetchResponsive(request, cancel);
      }) {}

net::Request ProductService::request(const QString& url, qint64 maxBytes, int totalTimeoutMs) const {
    net::Request request;
    request.url = url;
    request.userAgent = m_options.userAgent;
    request.accept = QByteArrayLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    // http10, the redirect limit, the Accept list and the proxy are the same for answers and
    // pictures. Only the byte cap and the total timeout differ.
    request.http10 = true;
    request.maxRedirects = 5;
    request.connectTimeoutMs = m_options.connectTimeoutMs;
    request.totalTimeoutMs = totalTimeoutMs;
    request.maxBytes = maxBytes;
    request.proxy = m_proxy;
    request.withProtocol = m_options.withProtocol;
    return request;
}

ServiceReply ProductService::send(QList<net::QueryParameter> parameters) {
    ServiceReply reply;
    // Nothing is sent here. url stays empty, the answer stays default and invalid, and the failure
    // is BadAddress with the not-configured text.
    if (!m_settings.isComplete()) {
        reply.response.failure = net::Failure::BadAddress;
        reply.response.errorText = serviceNotConfiguredText();
        return reply;
    }
    reply.url = signServiceRequest(m_settings, std::move(parameters)).url;
    reply.response =
        m_fetch(request(reply.url, m_options.maxAnswerBytes, m_options.totalTimeoutMs), m_cancel);
    // An empty body leaves the default answer, so isValid() is false and error() is empty. A
    // failed fetch that still carries a body is parsed.
    if (!reply.response.body.isEmpty()) {
        reply.answer = ServiceAnswer::parse(reply.response.body);
    }
    return reply;
}

ServiceReply ProductService::itemLookup(LookupMode mode, const QString& code, const QDateTime& now,
                                        bool withSeconds) {
    return send(itemLookupParameters(m_settings, mode, code, serviceTimestamp(now, withSeconds)));
}

ServiceReply ProductService::cartCreate(const QList<std::pair<int, QString>>& items, const QDateTime& now) {
    return send(cartCreateParameters(m_settings, items, serviceTimestamp(now, true)));
}

net::Response ProductService::fetchPicture(const QString& url) {
    // Refused before m_fetch is called, with failure Scheme.
    if (!net::isWebAddress(url)) {
        net::Response refused;
        refused.failure = net::Failure::Scheme;
        refused.errorText = QStringLiteral("Die Bildadresse ist keine http- oder https-Adresse.");
        return refused;
    }
    return m_fetch(request(url, m_options.maxPictureBytes, m_options.pictureTimeoutMs), m_cancel);
}

} // namespace kolvu
