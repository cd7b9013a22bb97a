#include "platform/db/GermanText.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>

using namespace kolvu::db;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

int sgn(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int compareUtf8(const QString& a, const QString& b, bool cs) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return germanCompareUtf8(x.constData(), static_cast<int>(x.size()), y.constData(),
                             static_cast<int>(y.size()), cs);
}

// Texts mixing the fast ASCII path and the full one.
QStringList mixedTexts() {
    QStringList texts{u(""),
                      u("a"),
                      u("A"),
                      u("ä"),
                      u("Ä"),
                      u("ab"),
                      u("Ab"),
                      u("äb"),
                      u("ss"),
                      u("SS"),
                      u("ß"),
                      u("ẞ"),
                      u("sz"),
                      u("Muller"),
                      u("Müller"),
                      u("MÜLLER"),
                      u("Mueller"),
                      u("muller"),
                      u("Mu\u0308ller"),
                      u("é"),
                      u("e"),
                      u("Zebra"),
                      u("zebra"),
                      u("Öl"),
                      u("Ol"),
                      u("ol"),
                      u("1"),
                      u("-"),
                      u(" "),
                      u("Straße"),
                      u("Strasse"),
                      u("STRASSE")};
    std::mt19937 random(42);
    const QString letters = u("aAbBsSäÄöÖüÜßzZ e");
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
    QStringList names{u("Zebra"), u("Äpfel"), u("apfel"),  u("Apfel"),  u("Arzt"),
                      u("Ofen"),  u("Öl"),    u("Müller"), u("Muller"), u("Mueller"),
                      u("Masse"), u("Maße"),  u("straße"), u("Strasse")};
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return germanCompare(a, b, true) < 0; });
    EXPECT_EQ(names, (QStringList{u("apfel"), u("Apfel"), u("Äpfel"), u("Arzt"), u("Masse"), u("Maße"),
                                  u("Mueller"), u("Muller"), u("Müller"), u("Ofen"), u("Öl"), u("straße"),
                                  u("Strasse"), u("Zebra")}));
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
    for (const Case& c : cases) {
        const QString a = u(c.a);
        const QString b = u(c.b);
        EXPECT_EQ(germanCompare(a, b, false) == 0, c.equalIgnoringCase) << c.a << " / " << c.b;
        EXPECT_EQ(germanFold(a) == germanFold(b), c.equalIgnoringCase) << c.a << " / " << c.b;
        EXPECT_EQ(germanFoldedEquals(a, germanFold(b)), c.equalIgnoringCase) << c.a << " / " << c.b;
        EXPECT_EQ(germanCompare(a, b, true) == 0, a == b) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(germanFoldedStartsWith(u("Müllerstraße"), germanFold(u("MÜLLERSTR"))));
    EXPECT_TRUE(germanFoldedStartsWith(u("Strasse"), germanFold(u("STRAß"))));
    EXPECT_FALSE(germanFoldedStartsWith(u("Mu"), germanFold(u("Mül"))));
}

// An index sorted by the collation is only sound when the order is total and
// both ways of computing it (ASCII fast path, full path, UTF-8) agree.
TEST(GermanText, OrderIsConsistent) {
    const QStringList texts = mixedTexts();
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
    const Wildcards like{U'%', U'_', 0};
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
        EXPECT_EQ(wildcardMatch(u(c.text), u(c.pattern), like, c.ci), c.expected)
            << c.text << " LIKE " << c.pattern;
        const QByteArray t = QByteArray(c.text);
        const QByteArray p = QByteArray(c.pattern);
        EXPECT_EQ(wildcardMatchUtf8(t.constData(), static_cast<int>(t.size()), p.constData(),
                                    static_cast<int>(p.size()), like, c.ci),
                  c.expected)
            << c.text << " LIKE " << c.pattern;
    }
    const Wildcards escaped{U'%', U'_', U'\\'};
    EXPECT_TRUE(wildcardMatch(u("100%"), u("100\\%"), escaped, true));
    EXPECT_FALSE(wildcardMatch(u("1000"), u("100\\%"), escaped, true));
    EXPECT_TRUE(wildcardMatch(u("a_b"), u("a\\_b"), escaped, true));
    EXPECT_FALSE(wildcardMatch(u("axb"), u("a\\_b"), escaped, true));
    EXPECT_FALSE(wildcardMatch(u("a"), u("a\\"), escaped, true)); // a lone escape matches nothing
    const Wildcards matches{U'*', U'?', 0};
    EXPECT_TRUE(wildcardMatch(u("Harry Potter"), u("*pot*"), matches, true));
    EXPECT_TRUE(wildcardMatch(u("Harry Potter"), u("Harry?Potter"), matches, false));
    EXPECT_TRUE(wildcardMatch(u("50%"), u("50%"), matches, false));
}
