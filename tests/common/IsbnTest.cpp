/*
 * Table tests for the ISBN and EAN helpers, which take a QString and return
 * std::optional<QString>. An empty optional, shown as ERROR, means the input had characters the
 * helper refuses. An empty string means the input was readable but has no result, such as a wrong
 * length or no successor. Each table pairs an input with its expected output.
 */
#include "common/Isbn.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kolvu;

namespace {

// std::nullopt is written as "ERROR" in the tables below.
QString shown(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("ERROR");
}

struct Case {
    const char* input;
    const char* expected;
};

} // namespace

TEST(Isbn, CharsOnly) {
    // Digits and x in either case are kept as typed, while hyphens, spaces and other letters are
    // dropped. The Arabic-Indic digit one is dropped too, so only ASCII digits count.
    EXPECT_EQ(IsbnCharsOnly(QStringLiteral("3-12-345678-x")), QStringLiteral("312345678x"));
    EXPECT_EQ(IsbnCharsOnly(QStringLiteral("ISBN 978-3-12-345678-7")), QStringLiteral("9783123456787"));
    EXPECT_EQ(IsbnCharsOnly(QStringLiteral("\u0661X")), QStringLiteral("X"));
    EXPECT_EQ(IsbnCharsOnly(QString()), QString());
}

// Twelve or thirteen digits are accepted, and with thirteen the given last digit is ignored. For
// 400638133393, weights alternating 1 and 3 sum to 89, and 10 − 9 gives 1. Twelve zeros give 0,
// not 10.
TEST(Isbn, Ean13CheckDigit) {
    const Case cases[] = {
        {"400638133393", "1"},     {"4006381333931", "1"}, {"590123412345", "7"}, {"978312345678", "7"},
        {"200000100002", "1"},     {"000000000000", "0"},  {"000000000055", "0"}, {"12345", "ERROR"},
        {"40063813339X", "ERROR"}, {"", "ERROR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(Ean13CheckDigit(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected))
            << c.input;
    }
}

// Weights 10 down to 2 over nine digits: 312345678 sums to 186, and 186 mod 11 = 10 gives 11 − 10
// = 1. A result of 10 is written X. Hyphens are not stripped here, so "3-12-3456" is refused.
TEST(Isbn, Isbn10CheckDigit) {
    const Case cases[] = {
        {"312345678", "1"},    {"080442957", "X"},     {"3123456789", "1"},
        {"12345678", "ERROR"}, {"3-12-3456", "ERROR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(Isbn10CheckDigit(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected))
            << c.input;
    }
}

// Adds one to the first twelve digits and appends a new check digit: 200000100001 becomes …002
// with check digit 1. Twelve nines would need a thirteenth digit, so the result is empty.
TEST(Isbn, NextEan13) {
    const Case cases[] = {
        {"2000001000010", "2000001000021"},
        // Leading zeros stay, so the code keeps its thirteen digits.
        {"0000000000017", "0000000000024"},
        {"200000200000", "2000002000013"},
        // No successor of thirteen digits.
        {"999999999999", ""},
        {"12345", ""},
        {"20000010000X0", "ERROR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(NextEan13(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected)) << c.input;
    }
}

// Hyphens are ignored. The first nine digits get "978" in front and a new EAN check digit. A wrong
// length returns the input unchanged, and an X anywhere but the last place is refused.
TEST(Isbn, Isbn10ToIsbn13) {
    const Case cases[] = {
        {"3123456789", "9783123456787"},
        {"3-12-345678-9", "9783123456787"},
        {"312345678", "9783123456787"},
        {"080442957X", "9780804429573"},
        {"12345678", "12345678"},
        {"", ""},
        // Already an ISBN-13: not prefixed a second time.
        {"9783123456787", "9783123456787"},
        {"979-10-32305-69-0", "9791032305690"},
        {"31234567X9", "ERROR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(Isbn10ToIsbn13(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected))
            << c.input;
    }
}

// Drops "978" and the old check digit, then computes the ISBN-10 check over 312345678, which gives
// 1.
TEST(Isbn, Isbn13ToIsbn10) {
    const Case cases[] = {
        {"9783123456787", "3123456781"},
        {"978-3-12-345678-7", "3123456781"},
        {"9780804429573", "080442957X"},
        {"97831234", "97831234"},
        // Only "978" has an ISBN-10.
        {"9791032305690", ""},
        {"4006381333931", ""},
        {"978312345X787", "ERROR"},
        {"97A3123456787", "ERROR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(Isbn13ToIsbn10(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected))
            << c.input;
    }
}

// The two conversions must invert each other, including a check digit of X.
TEST(Isbn, ConversionsGoBothWays) {
    for (const char* isbn10 : {"3123456781", "080442957X", "3423613025"}) {
        const auto isbn13 = Isbn10ToIsbn13(QString::fromUtf8(isbn10));
        ASSERT_TRUE(isbn13);
        EXPECT_EQ(shown(Isbn13ToIsbn10(*isbn13)), QString::fromUtf8(isbn10));
    }
}
