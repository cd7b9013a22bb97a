// Filter texts of hostile size: nesting past the limit is refused with the
// parser's message, long chains of AND and OR are evaluated without recursion.

#include "platform/db/FilterExpression.h"
#include "tests/platform/db/DbFixture.h"

#include <gtest/gtest.h>

#include <QStringList>

using kolvu::db::FilterExpression;
using kolvu::db::kMaxFilterDepth;

namespace {

QString repeated(const char* piece, int count) {
    return QString::fromUtf8(piece).repeated(count);
}

// depth opening brackets around inner, followed by the same number of closing brackets.
QString nested(int depth, const char* inner) {
    return repeated("(", depth) + QString::fromUtf8(inner) + repeated(")", depth);
}

// count comparisons joined by the keyword, the last one different.
QString chain(const char* keyword, int count, const char* each, const char* last) {
    // QStringList(n, s) makes count - 1 copies of each, so count must be at least 1. The parts are
    // joined with the keyword between single blanks.
    QStringList parts(count - 1, QString::fromUtf8(each));
    parts.append(QString::fromUtf8(last));
    return parts.join(QLatin1Char(' ') + QString::fromUtf8(keyword) + QLatin1Char(' '));
}

// Length of the long chains and of the over-deep runs of brackets and NOT.
constexpr int kHuge = 100000;

} // namespace

TEST(FilterSize, DeepNestingIsRefusedAndLongChainsAreEvaluated) {
    struct Case {
        const char* name;
        QString text;
        bool parses;
        bool matches; // for a = 1
    };
    // Brackets and NOT count against one limit: kMaxFilterDepth / 2 + 1 pairs of 'NOT (' are
    // refused. Every refused case, the unclosed run included, must report the nesting message
    // rather than another syntax error.
    const Case cases[] = {
        {"brackets at the limit", nested(kMaxFilterDepth, "a = 1"), true, true},
        {"one bracket past the limit", nested(kMaxFilterDepth + 1, "a = 1"), false, false},
        {"a hundred thousand brackets", nested(kHuge, "a = 1"), false, false},
        {"an unclosed run of brackets", repeated("(", kHuge), false, false},
        {"NOT at the limit", repeated("NOT ", kMaxFilterDepth) + QStringLiteral("a = 1"), true, true},
        {"NOT past the limit", repeated("NOT ", kMaxFilterDepth + 1) + QStringLiteral("a = 1"), false, false},
        {"a long run of NOT", repeated("not ", kHuge) + QStringLiteral("a = 1"), false, false},
        {"NOT and brackets together past the limit",
         repeated("NOT (", kMaxFilterDepth / 2 + 1) + QStringLiteral("a = 1") +
             repeated(")", kMaxFilterDepth / 2 + 1),
         false, false},
        {"a long OR chain that hits last", chain("OR", kHuge, "a = 2", "a = 1"), true, true},
        {"a long OR chain that misses", chain("or", kHuge, "a = 2", "a = 3"), true, false},
        {"a long AND chain that holds", chain("AND", kHuge, "a = 1", "a = 1"), true, true},
        {"a long AND chain that fails last", chain("and", kHuge, "a = 1", "a = 2"), true, false},
        {"bracketed pairs in a long AND chain", chain("AND", kHuge / 2, "(a = 1 OR a = 2)", "NOT (a = 3)"),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto e = FilterExpression::parse(c.text, &error);
        ASSERT_EQ(e != nullptr, c.parses) << error.toStdString();
        if (!e) {
            EXPECT_TRUE(error.contains(QStringLiteral("zu tief verschachtelt"))) << error.toStdString();
            continue;
        }
        // Only field a exists and it always holds 1, so each case's matches column is the outcome
        // for a = 1.
        const auto row = [](const QString& field, bool* found) {
            *found = field == QLatin1String("a");
            return QVariant(1);
        };
        EXPECT_EQ(e->matches(row, false, true), c.matches);
    }
}

// A table takes the same texts through its filter.
class FilterSizeOnTable : public kolvu::db::test::DbFixture {};

// A too deep text makes setFilter throw kolvu::db::Error, and the table keeps its previous filter
// text and rows. A long OR chain is then taken as the filter, and only Bert satisfies its last
// comparison.
TEST_F(FilterSizeOnTable, ATooDeepFilterIsRefusedAndTheTableKeepsItsFilter) {
    addAbc();
    auto books = openBooks();
    books->setFilter(QStringLiteral("Inventarnummer > 1"));
    books->setFiltered(true);
    ASSERT_EQ(titles(*books), (QStringList{QStringLiteral("Anna"), QStringLiteral("Carla")}));

    QString message;
    try {
        // If nothing is thrown, message stays empty and the next check fails.
        books->setFilter(nested(kHuge, "Inventarnummer = 1"));
    } catch (const kolvu::db::Error& error) {
        message = error.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("zu tief verschachtelt"))) << message.toStdString();
    EXPECT_EQ(books->filter(), QStringLiteral("Inventarnummer > 1"));
    EXPECT_EQ(titles(*books), (QStringList{QStringLiteral("Anna"), QStringLiteral("Carla")}));

    books->setFilter(chain("OR", kHuge, "Titel = 'Zora'", "Titel = 'Bert'"));
    EXPECT_EQ(titles(*books), QStringList{QStringLiteral("Bert")});
}
