// Reading the service's answers: recorded answers, entities, bombs and broken XML.

#include "exchange/lookup/ServiceAnswer.h"
#include "exchange/lookup/ProductService.h"
#include "tests/exchange/LookupTestSupport.h"

#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::recordedAnswer;

TEST(ServiceAnswerTest, ReadsEveryValueOfAFoundTitle) {
    const ServiceAnswer answer = ServiceAnswer::parse(
        recordedAnswer(QStringLiteral("item-found.xml"),
                       {{QStringLiteral("SERVER"), QStringLiteral("http://img.example")}}));
    ASSERT_TRUE(answer.isValid()) << answer.error().toStdString();
    const ItemInfo info = ItemInfo::fromAnswer(answer);
    EXPECT_EQ(info.title, QStringLiteral("Pippi Langstrumpf"));
    EXPECT_EQ(info.author, QStringLiteral("Astrid Lindgren"));
    EXPECT_EQ(info.authorName.surname, QStringLiteral("Lindgren"));
    EXPECT_EQ(info.authorName.firstNames, QStringLiteral("Astrid"));
    EXPECT_EQ(info.publisher, QStringLiteral("Waldverlag"));
    EXPECT_EQ(info.publicationDate, QStringLiteral("2008-03"));
    EXPECT_EQ(info.pages, QStringLiteral("160"));
    EXPECT_EQ(info.binding, QStringLiteral("Gebundene Ausgabe"));
    EXPECT_EQ(info.ean, QStringLiteral("9783123456789"));
    EXPECT_EQ(info.edition, QStringLiteral("12. Auflage"));
    EXPECT_EQ(info.isbn, QStringLiteral("312345678X"));
    EXPECT_EQ(info.listPrice, QStringLiteral("EUR 12,95"));
    EXPECT_EQ(info.offerPrice, QStringLiteral("EUR 11,95"));
    EXPECT_EQ(info.amount, QStringLiteral("1195"));
    // The medium cover, not the small one before it.
    EXPECT_EQ(info.imageUrl, QStringLiteral("http://img.example/images/cover.jpg"));
    EXPECT_EQ(
        info.detailPageUrl,
        QStringLiteral("http://www.example.de/Pippi-Langstrumpf/dp/312345678X?tag=bibliothekabc-21&linkCode="
                       "xm2&camp=2025"));
    EXPECT_FALSE(isInvalidItemIdAnswer(answer));
}

TEST(ServiceAnswerTest, FindsTheValueInTheLastElementToo) {
    const ServiceAnswer answer = ServiceAnswer::parse("<a><b>x</b><Title>Der kleine Prinz</Title></a>");
    EXPECT_EQ(answer.value(QStringLiteral("Title")), QStringLiteral("Der kleine Prinz"));
    EXPECT_EQ(answer.value(QStringLiteral("b")), QStringLiteral("x"));
    EXPECT_EQ(answer.value(QStringLiteral("a")), QString());
    EXPECT_EQ(answer.value(QStringLiteral("missing")), QString());
}

TEST(ServiceAnswerTest, TakesASubTagOnlyFromInsideItsElement) {
    const ServiceAnswer answer =
        ServiceAnswer::parse("<r><ListPrice><Amount>1</Amount></ListPrice><Price><FormattedPrice>EUR "
                             "7,50</FormattedPrice></Price></r>");
    EXPECT_EQ(answer.value(QStringLiteral("ListPrice"), QStringLiteral("FormattedPrice")), QString());
    EXPECT_EQ(answer.value(QStringLiteral("Price"), QStringLiteral("FormattedPrice")),
              QStringLiteral("EUR 7,50"));
    EXPECT_EQ(answer.value(QStringLiteral("Missing"), QStringLiteral("FormattedPrice")), QString());
}

TEST(ServiceAnswerTest, RecognisesTheInvalidItemIdMessage) {
    const ServiceAnswer answer = ServiceAnswer::parse(recordedAnswer(QStringLiteral("item-invalid-id.xml")));
    ASSERT_TRUE(answer.isValid());
    EXPECT_TRUE(isInvalidItemIdAnswer(answer));
    EXPECT_FALSE(ItemInfo::fromAnswer(answer).found());
}

TEST(ServiceAnswerTest, DecodesPredefinedAndNumericEntitiesAndUmlauts) {
    const ServiceAnswer answer = ServiceAnswer::parse(recordedAnswer(QStringLiteral("item-entities.xml")));
    ASSERT_TRUE(answer.isValid()) << answer.error().toStdString();
    const ItemInfo info = ItemInfo::fromAnswer(answer);
    EXPECT_EQ(info.title, QStringLiteral("Tom & Jerry über Özeane '99"));
    EXPECT_EQ(info.author, QStringLiteral("Hans Müller & Co"));
    EXPECT_EQ(info.publisher, QStringLiteral("\"Ötinger\" <Kinderbuch>"));
    EXPECT_EQ(info.detailPageUrl, QStringLiteral("http://www.example.de/dp/1?a=1&b=2"));
}

struct BrokenCase {
    const char* name;
    QByteArray bytes;
};

class BrokenAnswerTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenAnswerTest, IsRefusedWithAReasonAndHasNoValues) {
    const ServiceAnswer answer = ServiceAnswer::parse(GetParam().bytes);
    EXPECT_FALSE(answer.isValid());
    EXPECT_FALSE(answer.error().isEmpty());
    EXPECT_EQ(answer.value(QStringLiteral("Title")), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenAnswerTest,
    ::testing::Values(BrokenCase{"entityBomb", recordedAnswer(QStringLiteral("item-bomb.xml"))},
                      BrokenCase{
                          "externalEntity",
                          "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<a><Title>&x;</Title></a>"},
                      BrokenCase{"truncated", recordedAnswer(QStringLiteral("item-found.xml")).left(900)},
                      BrokenCase{"html", "<html><body><h1>502 Bad Gateway</h1><br></body></html>"},
                      BrokenCase{"text", "Service Unavailable"},
                      BrokenCase{"undeclaredEntity", "<a><Title>Caf&eacute;</Title></a>"},
                      BrokenCase{"empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceAnswerTest, ReflowsOneElementPerLineForTheProtocol) {
    EXPECT_EQ(ServiceAnswer::reflowed("<a><b>x</b></a>"), QStringLiteral("<a>\n<b>x</b>\n</a>"));
}

} // namespace
} // namespace kolvu
