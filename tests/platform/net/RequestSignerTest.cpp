// Percent-encoding, HMAC and the signed query.

#include "platform/net/RequestSigner.h"

#include <gtest/gtest.h>

namespace kolvu::net {
namespace {

// One row of the table: the UTF-8 input and the exact bytes percentEncode must return for it.
struct EncodingCase {
    const char* text; // UTF-8
    const char* encoded;
};

class PercentEncodeTest : public ::testing::TestWithParam<EncodingCase> {};

// Every character outside A–Z, a–z, 0–9 and "-._~" must become %XX of its UTF-8 bytes in
// upper-case hex. So ä (bytes C3 A4) gives %C3%A4, a space gives %20 and never "+", "%" itself
// gives %25, and the empty string stays empty.
TEST_P(PercentEncodeTest, KeepsOnlyTheUnreservedCharacters) {
    EXPECT_EQ(percentEncode(QString::fromUtf8(GetParam().text)), QByteArray(GetParam().encoded));
}

INSTANTIATE_TEST_SUITE_P(Table, PercentEncodeTest,
                         ::testing::Values(EncodingCase{"9783123456789", "9783123456789"},
                                           EncodingCase{"312345678X", "312345678X"},
                                           EncodingCase{"AZaz09-._~", "AZaz09-._~"},
                                           EncodingCase{"Medium,OfferFull", "Medium%2COfferFull"},
                                           EncodingCase{"2011-03-05T14:07:00Z", "2011-03-05T14%3A07%3A00Z"},
                                           EncodingCase{"a&b=c", "a%26b%3Dc"}, EncodingCase{"../x", "..%2Fx"},
                                           EncodingCase{"a b+c%", "a%20b%2Bc%25"},
                                           EncodingCase{"Käse", "K%C3%A4se"}, EncodingCase{"", ""}));

// toHex yields lower-case digits, so the expected digest is written in lower case.
TEST(HmacSha256Test, MatchesTheKnownValue) {
    // A widely published check value.
    EXPECT_EQ(hmacSha256("key", "The quick brown fox jumps over the lazy dog").toHex(),
              QByteArray("f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8"));
}

// Names are ordered by their bytes, not case-insensitively and not numerically. "B" (0x42) comes
// before "Item" and before "a" (0x61). "Item.1." comes before "Item.10." because "." (0x2E) is
// below "0" (0x30), and "Item.10" comes before "Item.2" because "1" is below "2".
TEST(SignQueryTest, SortsByTheBytesOfTheNamesAndEncodesEveryValue) {
    const SignedQuery q =
        signQuery(QStringLiteral("http"), QStringLiteral("example.test"), QStringLiteral("/p"),
                  {{QStringLiteral("b"), QStringLiteral("x y")},
                   {QStringLiteral("B"), QStringLiteral("1")},
                   {QStringLiteral("a"), QStringLiteral("&=")},
                   {QStringLiteral("Item.2.ASIN"), QStringLiteral("2")},
                   {QStringLiteral("Item.10.ASIN"), QStringLiteral("10")},
                   {QStringLiteral("Item.1.ASIN"), QStringLiteral("1")}},
                  "k");
    // Only the values are escaped here ("&=" becomes %26%3D, "x y" becomes x%20y); the pairs are
    // joined with a literal "&" and "=".
    EXPECT_EQ(q.query, QByteArray("B=1&Item.1.ASIN=1&Item.10.ASIN=10&Item.2.ASIN=2&a=%26%3D&b=x%20y"));
    // The text that is signed is the method, host and path, each followed by a newline, then the
    // sorted query, with no newline after it.
    EXPECT_EQ(q.stringToSign, QByteArray("GET\nexample.test\n/p\n") + q.query);
}

// The Base64 signature is percent-encoded with the same rule before it is placed in the URL. So
// "+" becomes %2B and "=" becomes %3D, while "/" is left as it is.
TEST(SignQueryTest, EscapesPlusAndEqualsOfTheSignatureButNotTheSlash) {
    // Base64 of this HMAC is "KkEE/GiG4M4BDyD1QQVCtZ+lnICzMMRjf5i4SkStUAo=" (computed independently).
    const SignedQuery q =
        signQuery(QStringLiteral("http"), QStringLiteral("example.test"), QStringLiteral("/onca/xml"),
                  {{QStringLiteral("A"), QStringLiteral("1")}}, "key3");
    EXPECT_EQ(q.stringToSign, QByteArray("GET\nexample.test\n/onca/xml\nA=1"));
    EXPECT_EQ(q.signature, QByteArray("KkEE/GiG4M4BDyD1QQVCtZ%2BlnICzMMRjf5i4SkStUAo%3D"));
    EXPECT_EQ(q.url, QStringLiteral("http://example.test/onca/xml?A=1&Signature="
                                    "KkEE/GiG4M4BDyD1QQVCtZ%2BlnICzMMRjf5i4SkStUAo%3D"));
}

// A host given with a port is signed including the port, in exactly the form it appears in the
// URL.
TEST(SignQueryTest, SignsTheHostWithItsPort) {
    const SignedQuery q = signQuery(QStringLiteral("http"), QStringLiteral("127.0.0.1:8080"),
                                    QStringLiteral("/x"), {{QStringLiteral("A"), QStringLiteral("1")}}, "k");
    EXPECT_EQ(q.stringToSign, QByteArray("GET\n127.0.0.1:8080\n/x\nA=1"));
    EXPECT_TRUE(q.url.startsWith(QStringLiteral("http://127.0.0.1:8080/x?A=1&Signature=")));
}

} // namespace
} // namespace kolvu::net
