/*
 * Tests German text comparison and wildcard matching. germanCompare gives dictionary order, with
 * umlauts sorting beside their base letters; when case is ignored, ß and ẞ equal ss. germanFold
 * and the folded helpers give the same case-insensitive equality against a text folded in advance.
 * germanCompareUtf8 and wildcardMatchUtf8 take raw UTF-8 bytes and must agree with the QString
 * versions. mixedTexts feeds the consistency test with fixed and random strings.
 */
#include "platform/db/GermanText.h"

#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>

using namespace kolvu::db;
using kolvu::utf8;

namespace {

// Reduces a comparison result to -1, 0 or 1 so results of different sizes can be compared.
int sgn(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Passes the UTF-8 bytes with their byte counts, so the UTF-8 path compares the same texts as
// germanCompare.
int compareUtf8(const QString& a, const QString& b, bool cs) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return germanCompareUtf8(x.constData(), static_cast<int>(x.size()), y.constData(),
                             static_cast<int>(y.size()), cs);
}

// Texts mixing the fast ASCII path and the full one.
QStringList mixedTexts() {
    // The fixed texts cover case pairs, umlauts, both sharp s, ss and sz, a u with a combining
    // diaeresis, an accented letter, a digit and punctuation.
    QStringList texts{utf8(""),
                      utf8("a"),
                      utf8("A"),
                      utf8("ä"),
                      utf8("Ä"),
                      utf8("ab"),
                      utf8("Ab"),
                      utf8("äb"),
                      utf8("ss"),
                      utf8("SS"),
                      utf8("ß"),
                      utf8("ẞ"),
                      utf8("sz"),
                      utf8("Muller"),
                      utf8("Müller"),
                      utf8("MÜLLER"),
                      utf8("Mueller"),
                      utf8("muller"),
                      utf8("Mu\u0308ller"),
                      utf8("é"),
                      utf8("e"),
                      utf8("Zebra"),
                      utf8("zebra"),
                      utf8("Öl"),
                      utf8("Ol"),
                      utf8("ol"),
                      utf8("1"),
                      utf8("-"),
                      utf8(" "),
                      utf8("Straße"),
                      utf8("Strasse"),
                      utf8("STRASSE")};
    // The seed is fixed, so the 60 random texts, each 0 to 4 characters drawn from letters, are
    // the same on every run.
    std::mt19937 random(42);
    const QString letters = utf8("aAbBsSäÄöÖüÜßzZ e");
    for (int i = 0; i < 60; ++i) {
        QString s;
        const int length = static_cast<int>(random() % 5);
        for (int k = 0; k < length; ++k) {
            s += letters[static_cast<qsizetype>(random() % static_cast<unsigned>(letters.size()))];
        }
        texts << s;
    }
    return texts;
}

} // namespace

TEST(GermanText, DictionaryOrderOfDin5007) {
    QStringList names{utf8("Zebra"), utf8("Äpfel"), utf8("apfel"),  utf8("Apfel"),  utf8("Arzt"),
                      utf8("Ofen"),  utf8("Öl"),    utf8("Müller"), utf8("Muller"), utf8("Mueller"),
                      utf8("Masse"), utf8("Maße"),  utf8("straße"), utf8("Strasse")};
    // Case-sensitive order puts lower case before upper at a tie (apfel, Apfel) and an umlaut
    // right after its plain word (Apfel, Äpfel, Arzt). Mueller precedes Muller because its e is
    // compared as a letter.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return germanCompare(a, b, true) < 0; });
    EXPECT_EQ(names, (QStringList{utf8("apfel"), utf8("Apfel"), utf8("Äpfel"), utf8("Arzt"), utf8("Masse"),
                                  utf8("Maße"), utf8("Mueller"), utf8("Muller"), utf8("Müller"), utf8("Ofen"),
                                  utf8("Öl"), utf8("straße"), utf8("Strasse"), utf8("Zebra")}));
}

TEST(GermanText, EqualityWithAndWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equalIgnoringCase;
    };
    const Case cases[] = {
        {"Müller", "MÜLLER", true},
        {"Müller", "Muller", false},
        {"Straße", "STRASSE", true},
        {"Straße", "strasse", true},
        {"STRAẞE", "straße", true},
        {"Mu\u0308ller", "Müller", true},
        {"Öl", "öl", true},
        {"abc", "ABC", true},
        {"abc", "abd", false},
        {"", "", true},
        {"", " ", false},
        {"é", "É", true},
    };
    // Four routes must agree for each pair: the case-insensitive compare, equal folds,
    // germanFoldedEquals against the folded second text, and the case-sensitive compare, which is
    // zero only for identical QStrings.
    for (const Case& c : cases) {
        const QString a = utf8(c.a);
        const QString b = utf8(c.b);
        EXPECT_EQ(germanCompare(a, b, false) == 0, c.equalIgnoringCase) << c.a << " / " << c.b;
        EXPECT_EQ(germanFold(a) == germanFold(b), c.equalIgnoringCase) << c.a << " / " << c.b;
        EXPECT_EQ(germanFoldedEquals(a, germanFold(b)), c.equalIgnoringCase) << c.a << " / " << c.b;
        EXPECT_EQ(germanCompare(a, b, true) == 0, a == b) << c.a << " / " << c.b;
    }
    // The second argument is a folded prefix: STRAß folds to match the start of Strasse, and a
    // text shorter than the folded prefix fails.
    EXPECT_TRUE(germanFoldedStartsWith(utf8("Müllerstraße"), germanFold(utf8("MÜLLERSTR"))));
    EXPECT_TRUE(germanFoldedStartsWith(utf8("Strasse"), germanFold(utf8("STRAß"))));
    EXPECT_FALSE(germanFoldedStartsWith(utf8("Mu"), germanFold(utf8("Mül"))));
}

// An index sorted by the collation is only sound when the order is total and
// both ways of computing it (ASCII fast path, full path, UTF-8) agree.
TEST(GermanText, OrderIsConsistent) {
    const QStringList texts = mixedTexts();
    // For each case mode, checks that swapping the texts flips the sign, that the UTF-8 path
    // agrees, and, with case counting, that zero means identical texts.
    for (bool cs : {true, false}) {
        for (const QString& a : texts) {
            for (const QString& b : texts) {
                const int ab = germanCompare(a, b, cs);
                ASSERT_EQ(sgn(ab), -sgn(germanCompare(b, a, cs)))
                    << a.toStdString() << " / " << b.toStdString();
                ASSERT_EQ(sgn(ab), sgn(compareUtf8(a, b, cs))) << a.toStdString() << " / " << b.toStdString();
                if (cs) {
                    ASSERT_EQ(ab == 0, a == b) << a.toStdString() << " / " << b.toStdString();
                }
            }
        }
        // After sorting, every earlier element must be at most every later one, which catches an
        // order that is not transitive.
        QStringList sorted = texts;
        std::sort(sorted.begin(), sorted.end(),
                  [cs](const QString& a, const QString& b) { return germanCompare(a, b, cs) < 0; });
        for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
            for (qsizetype k = i + 1; k < sorted.size(); ++k) {
                ASSERT_LE(germanCompare(sorted[i], sorted[k], cs), 0)
                    << sorted[i].toStdString() << " / " << sorted[k].toStdString();
            }
        }
    }
}

TEST(GermanText, Wildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        bool ci;
        bool expected;
    };
    // The three values are the any-sequence character, the single character and the escape
    // character, with 0 for no escape.
    const Wildcards like{U'%', U'_', 0};
    // Matching goes character by character: _ matches ß, but straße does not match STRASSE even
    // ignoring case, unlike germanCompare.
    const Case cases[] = {
        {"MÜLLER", "müller%", true, true},
        {"Müller", "m_ller", true, true},
        {"Straße", "stra_e", true, true},
        {"STRASSE", "straße", true, false},
        {"Müller", "müller", false, false},
        {"Müller", "Müller", false, true},
        {"abc", "%", true, true},
        {"", "%", true, true},
        {"", "_", true, false},
        {"abc", "a%c", true, true},
        {"abc", "a%b", true, false},
        {"abcbc", "%bc", true, true},
        {"aXbXc", "a%X%c", false, true},
        {"ab", "a__", true, false},
        {"Öl und Wasser", "%UND%", true, true},
        {"x", "", true, false},
        {"", "", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcardMatch(utf8(c.text), utf8(c.pattern), like, c.ci), c.expected)
            << c.text << " LIKE " << c.pattern;
        // The same case also goes through the UTF-8 version with byte lengths.
        const QByteArray t = QByteArray(c.text);
        const QByteArray p = QByteArray(c.pattern);
        EXPECT_EQ(wildcardMatchUtf8(t.constData(), static_cast<int>(t.size()), p.constData(),
                                    static_cast<int>(p.size()), like, c.ci),
                  c.expected)
            << c.text << " LIKE " << c.pattern;
    }
    // With an escape set, \% and \_ match only a literal percent sign or underscore.
    const Wildcards escaped{U'%', U'_', U'\\'};
    EXPECT_TRUE(wildcardMatch(utf8("100%"), utf8("100\\%"), escaped, true));
    EXPECT_FALSE(wildcardMatch(utf8("1000"), utf8("100\\%"), escaped, true));
    EXPECT_TRUE(wildcardMatch(utf8("a_b"), utf8("a\\_b"), escaped, true));
    EXPECT_FALSE(wildcardMatch(utf8("axb"), utf8("a\\_b"), escaped, true));
    EXPECT_FALSE(wildcardMatch(utf8("a"), utf8("a\\"), escaped, true)); // a lone escape matches nothing
    // With * and ? as the wildcards, % is an ordinary character.
    const Wildcards matches{U'*', U'?', 0};
    EXPECT_TRUE(wildcardMatch(utf8("Harry Potter"), utf8("*pot*"), matches, true));
    EXPECT_TRUE(wildcardMatch(utf8("Harry Potter"), utf8("Harry?Potter"), matches, false));
    EXPECT_TRUE(wildcardMatch(utf8("50%"), utf8("50%"), matches, false));
}
