// The service's requests: the signature example, codes, prices, names and the cart.

#include "exchange/lookup/ProductService.h"
#include "platform/core/Settings.h"
#include "tests/exchange/LookupTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

ServiceSettings exampleSettings() {
    ServiceSettings settings;
    settings.endpoint = QStringLiteral("webservices.example.de");
    settings.accessKeyId = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
    settings.associateTag = QStringLiteral("bibliothekabc-21");
    settings.secretKey = test::exampleSecret();
    return settings;
}

TEST(ServiceRequestTest, SignsTheLookupOfTheExample) {
    // 14:07:53 UTC on 5 March 2011; the signature was computed with an independent HMAC tool.
    const QDateTime when(QDate(2011, 3, 5), QTime(14, 7, 53), Qt::UTC);
    const QString timestamp = serviceTimestamp(when, false);
    EXPECT_EQ(timestamp, QStringLiteral("2011-03-05T14:07:00Z"));
    const net::SignedQuery q = signServiceRequest(
        exampleSettings(),
        itemLookupParameters(exampleSettings(), LookupMode::Ean, QStringLiteral("9783123456789"), timestamp));
    EXPECT_EQ(q.query,
              QByteArray("AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&AssociateTag=bibliothekabc-21&IdType=EAN&"
                         "ItemId=9783123456789&Operation=ItemLookup&ResponseGroup=Medium%2COfferFull&"
                         "SearchIndex=All&Service=AWSECommerceService&Timestamp=2011-03-05T14%3A07%3A00Z&"
                         "Version=2009-01-06"));
    EXPECT_EQ(q.stringToSign, QByteArray("GET\nwebservices.example.de\n/onca/xml\n") + q.query);
    EXPECT_EQ(q.signature, QByteArray("iQOli97pzmh0uykmEW5kkzWJg7zzvMN%2BLVNa6Z3HYi0%3D"));
    EXPECT_EQ(q.url, QStringLiteral("http://webservices.example.de/onca/xml?") +
                         QString::fromLatin1(q.query) +
                         QStringLiteral("&Signature=iQOli97pzmh0uykmEW5kkzWJg7zzvMN%2BLVNa6Z3HYi0%3D"));
    EXPECT_FALSE(q.url.contains(test::exampleSecret()));
}

TEST(ServiceRequestTest, LooksUpAnAsinWithoutSearchIndexAndKeepsSecondsWhenAsked) {
    const QDateTime when(QDate(2011, 3, 5), QTime(14, 7, 53), Qt::UTC);
    EXPECT_EQ(serviceTimestamp(when, true), QStringLiteral("2011-03-05T14:07:53Z"));
    const net::SignedQuery q = signServiceRequest(
        exampleSettings(), itemLookupParameters(exampleSettings(), LookupMode::Asin,
                                                QStringLiteral("312345678X"), serviceTimestamp(when, true)));
    EXPECT_TRUE(q.query.contains("&IdType=ASIN&ItemId=312345678X&Operation=ItemLookup&ResponseGroup=Medium%2C"
                                 "OfferFull&Service="));
    EXPECT_FALSE(q.query.contains("SearchIndex"));
    EXPECT_TRUE(q.query.contains("Timestamp=2011-03-05T14%3A07%3A53Z"));
}

TEST(ServiceRequestTest, WritesTheTimestampInUtc) {
    const QDateTime local(QDate(2011, 3, 5), QTime(15, 7, 53), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(serviceTimestamp(local, false), QStringLiteral("2011-03-05T14:07:00Z"));
}

TEST(ServiceRequestTest, EncodesACodeThatHoldsQueryCharacters) {
    const net::SignedQuery q =
        signServiceRequest(exampleSettings(), itemLookupParameters(exampleSettings(), LookupMode::Ean,
                                                                   QStringLiteral("12&Operation=x/../"),
                                                                   QStringLiteral("2011-03-05T14:07:00Z")));
    EXPECT_TRUE(q.query.contains("&ItemId=12%26Operation%3Dx%2F..%2F&Operation=ItemLookup&"));
    EXPECT_EQ(q.query.count("Operation="), 1);
}

TEST(ServiceRequestTest, SignsTheEndpointsHostAndPortAndUsesItsScheme) {
    ServiceSettings settings = exampleSettings();
    settings.endpoint = QStringLiteral("https://127.0.0.1:8443/");
    EXPECT_EQ(settings.host(), QStringLiteral("127.0.0.1:8443"));
    const net::SignedQuery q = signServiceRequest(settings, {{QStringLiteral("A"), QStringLiteral("1")}});
    EXPECT_TRUE(q.stringToSign.startsWith("GET\n127.0.0.1:8443\n/onca/xml\n"));
    EXPECT_TRUE(q.url.startsWith(QStringLiteral("https://127.0.0.1:8443/onca/xml?A=1&Signature=")));
}

TEST(ServiceRequestTest, OrdersTheCartsItemsByTheTextOfTheirNames) {
    QList<std::pair<int, QString>> items;
    for (int row = 1; row <= 12; ++row) {
        items.append({row, QStringLiteral("30000000%1").arg(row, 2, 10, QLatin1Char('0'))});
    }
    const net::SignedQuery q =
        signServiceRequest(exampleSettings(), cartCreateParameters(exampleSettings(), items,
                                                                   QStringLiteral("2011-03-05T14:07:53Z")));
    QByteArray expected = "AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&AssociateTag=bibliothekabc-21";
    for (int row : {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}) {
        expected += QStringLiteral("&Item.%1.ASIN=30000000%2&Item.%1.Quantity=1")
                        .arg(row)
                        .arg(row, 2, 10, QLatin1Char('0'))
                        .toLatin1();
    }
    expected += "&MergeCart=False&Operation=CartCreate&Service=AWSECommerceService&"
                "Timestamp=2011-03-05T14%3A07%3A53Z&Version=2009-01-06";
    EXPECT_EQ(q.query, expected);
}

TEST(ServiceRequestTest, NumbersCartItemsByTheirRowSoGapsStay) {
    const net::SignedQuery q = signServiceRequest(
        exampleSettings(),
        cartCreateParameters(exampleSettings(),
                             {{1, QStringLiteral("1111111111")}, {3, QStringLiteral("3333333333")}},
                             QStringLiteral("2011-03-05T14:07:53Z")));
    EXPECT_TRUE(q.query.contains("&AssociateTag=bibliothekabc-21&Item.1.ASIN=1111111111&Item.1.Quantity=1&"
                                 "Item.3.ASIN=3333333333&Item.3.Quantity=1&MergeCart=False&"));
    EXPECT_FALSE(q.query.contains("Item.2."));
}

struct CodeCase {
    const char* barcode;
    const char* isbn;
    const char* code;
    LookupMode mode;
};

class CopyCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CopyCodeTest, ChoosesTheCodeAndTheKindOfLookup) {
    const QString code = copyCode(QString::fromUtf8(GetParam().barcode), QString::fromUtf8(GetParam().isbn));
    EXPECT_EQ(code, QString::fromUtf8(GetParam().code));
    EXPECT_EQ(lookupModeFor(code), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyCodeTest,
    ::testing::Values(CodeCase{"9783123456789", "", "9783123456789", LookupMode::Ean},
                      CodeCase{"2000001004173", "3-12-345678-X", "312345678X", LookupMode::Asin},
                      CodeCase{"312345678X", "", "312345678X", LookupMode::Asin},
                      CodeCase{"123456789", "3-12-345678-x", "312345678x", LookupMode::Asin},
                      CodeCase{"", "978-3-12-345678-9", "9783123456789", LookupMode::Ean},
                      CodeCase{"20", "", "", LookupMode::Ean},
                      CodeCase{"12345678901", "", "12345678901", LookupMode::Ean}));

struct PriceCase {
    const char* text;
    std::optional<qint64> cents;
};

class PriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(PriceTest, ReadsPricesWithoutTheLocale) {
    EXPECT_EQ(parsePriceCents(QString::fromUtf8(GetParam().text)), GetParam().cents) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, PriceTest,
                         ::testing::Values(PriceCase{"EUR 12,95", 1295}, PriceCase{"12,95", 1295},
                                           PriceCase{"12.95", 1295}, PriceCase{"EUR 7,5", 750},
                                           PriceCase{"EUR 1.234,00", 123400}, PriceCase{"$1,234.56", 123456},
                                           PriceCase{"EUR 12", 1200}, PriceCase{"1.234", 123400},
                                           PriceCase{"12,95 €", 1295}, PriceCase{"EUR ,95", 95},
                                           PriceCase{"Preis", std::nullopt}, PriceCase{"", std::nullopt},
                                           PriceCase{"1.2.3", std::nullopt}));

TEST(ItemPriceTest, PrefersTheAmountInCentsAndFallsBackToTheListPrice) {
    ItemInfo info;
    info.amount = QStringLiteral("1295");
    info.listPrice = QStringLiteral("EUR 99,00");
    EXPECT_EQ(info.priceCents(), 1295);
    EXPECT_EQ(info.unformattedPrice(), QStringLiteral("1295"));
    info.amount.clear();
    EXPECT_EQ(info.priceCents(), 9900);
    EXPECT_EQ(info.unformattedPrice(), QStringLiteral("99,00"));
    info.listPrice.clear();
    EXPECT_EQ(info.priceCents(), std::nullopt);
    EXPECT_EQ(info.unformattedPrice(), QString());
}

struct NameCase {
    const char* name;
    const char* surname;
    const char* firstNames;
};

class AuthorNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(AuthorNameTest, SplitsAtTheLastBlank) {
    const AuthorName name = splitAuthorName(QString::fromUtf8(GetParam().name));
    EXPECT_EQ(name.surname, QString::fromUtf8(GetParam().surname));
    EXPECT_EQ(name.firstNames, QString::fromUtf8(GetParam().firstNames));
}

INSTANTIATE_TEST_SUITE_P(Table, AuthorNameTest,
                         ::testing::Values(NameCase{"Astrid Lindgren", "Lindgren", "Astrid"},
                                           NameCase{"Lindgren", "Lindgren", ""},
                                           NameCase{"Johann Wolfgang Goethe", "Goethe", "Johann Wolfgang"},
                                           NameCase{"  Astrid  Lindgren ", "Lindgren", "Astrid"},
                                           NameCase{"", "", ""}));

struct ImageCase {
    const char* url;
    bool usable;
};

class ImageUrlTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageUrlTest, UsesOnlyWebAddressesOfJpegAndGifPictures) {
    ItemInfo info;
    info.imageUrl = QString::fromUtf8(GetParam().url);
    EXPECT_EQ(!info.usableImageUrl().isEmpty(), GetParam().usable) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Table, ImageUrlTest,
                         ::testing::Values(ImageCase{"http://img.example/I/51abc.jpg", true},
                                           ImageCase{"https://img.example/I/51ABC.JPG", true},
                                           ImageCase{"http://img.example/I/cover.gif", true},
                                           ImageCase{"http://img.example/I/cover.png", false},
                                           ImageCase{"file:///home/user/cover.jpg", false},
                                           ImageCase{"ftp://img.example/cover.jpg", false},
                                           ImageCase{"", false}));

} // namespace
} // namespace kolvu

namespace kolvu {
namespace {

class ServiceSettingsTest : public test::KolvuTest {};

TEST_F(ServiceSettingsTest, KeepsTheFourValuesInTheUsersOwnFile) {
    ServiceSettings settings;
    settings.endpoint = QStringLiteral(" webservices.example.de ");
    settings.accessKeyId = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
    settings.secretKey = test::exampleSecret();
    settings.associateTag = QStringLiteral("bibliothekabc-21");
    ASSERT_TRUE(settings.save());
    const ServiceSettings loaded = ServiceSettings::load();
    EXPECT_EQ(loaded.endpoint, QStringLiteral("webservices.example.de"));
    EXPECT_EQ(loaded.secretKey, test::exampleSecret());
    EXPECT_TRUE(loaded.isComplete());
    const QFileDevice::Permissions p = QFileInfo(userSettings()->fileName()).permissions();
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

TEST_F(ServiceSettingsTest, TightensAFileThatOthersCanRead) {
    userSettings()->setValue(ServiceSettings::SecretKeyKey(), test::exampleSecret());
    userSettings()->sync();
    QFile::setPermissions(userSettings()->fileName(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ServiceSettings::load();
    EXPECT_FALSE(QFileInfo(userSettings()->fileName()).permissions() & QFile::ReadOther);
}

TEST_F(ServiceSettingsTest, IsIncompleteWithoutAnyOfTheFour) {
    ServiceSettings full;
    full.endpoint = QStringLiteral("h");
    full.accessKeyId = QStringLiteral("k");
    full.secretKey = QStringLiteral("s");
    full.associateTag = QStringLiteral("t");
    EXPECT_TRUE(full.isComplete());
    for (QString ServiceSettings::*member : {&ServiceSettings::endpoint, &ServiceSettings::accessKeyId,
                                             &ServiceSettings::secretKey, &ServiceSettings::associateTag}) {
        ServiceSettings missing = full;
        missing.*member = QString();
        EXPECT_FALSE(missing.isComplete());
    }
}

} // namespace
} // namespace kolvu
