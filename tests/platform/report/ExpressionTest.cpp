// The expression language: a table of expressions against a row and variables.

#include "platform/report/Expression.h"
#include "platform/core/Formats.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QHash>
#include <gtest/gtest.h>

namespace kolvu::report {
namespace {

// Fixed test data for expressions. Names resolve to variables first and then to fields. While an
// aggregate runs, field lookups read the current scope row instead of the fields.
class RowContext final : public ExprContext {
public:
    QHash<QString, QVariant> fields;
    QHash<QString, QVariant> variables;
    std::vector<QHash<QString, QVariant>> scopeRows;
    // current is mutable because forEachScopeRow, which is const, points it at each row in turn.
    // When it is null, lookups read fields.
    mutable const QHash<QString, QVariant>* current = nullptr;

    bool lookupName(const QString& key, QVariant* value) const override {
        if (variables.contains(key)) {
            *value = variables.value(key);
            return true;
        }
        return lookupField(key, value);
    }
    bool lookupField(const QString& key, QVariant* value) const override {
        const auto& row = current ? *current : fields;
        if (!row.contains(key)) {
            return false;
        }
        *value = row.value(key);
        return true;
    }
    // Fixed values, so "[Page] von [TotalPages]" gives "3 von 7" and "[Line]" gives "2".
    qint64 page() const override { return 3; }
    qint64 totalPages() const override { return 7; }
    qint64 line() const override { return 2; }
    // Each row is made current before evaluate runs. Resetting to null afterwards makes lookups
    // outside the aggregate see the plain fields again.
    void forEachScopeRow(const std::function<void()>& evaluate) const override {
        for (const auto& row : scopeRows) {
            current = &row;
            evaluate();
        }
        current = nullptr;
    }
};

class ExpressionTest : public test::KolvuTest {
protected:
    // The keys here are lower-case, yet the table's names such as Geschlecht or Preis still
    // resolve, so the expressions must hand lower-cased keys to the context.
    void SetUp() override {
        Formats::setForLanguage(1031);
        context.fields = {{QStringLiteral("titel"), QStringLiteral("Der \"kleine\" Hobbit")},
                          {QStringLiteral("geschlecht"), QStringLiteral("W")},
                          {QStringLiteral("datum"), QDate(2024, 2, 20)},
                          {QStringLiteral("frist"), QDate(2024, 3, 5)},
                          {QStringLiteral("preis"), 12.5},
                          {QStringLiteral("anzahl"), qint64(3)},
                          {QStringLiteral("leer"), QVariant()}};
        // seit is text, not a date. The table turns it into a date with ToDate before comparing or
        // counting days.
        context.variables = {{QStringLiteral("seit"), QStringLiteral("08.03.2024")},
                             {QStringLiteral("geb_tag"), 0.1},
                             {QStringLiteral("geb_woche"), 0.5}};
        // Dauer is 2.5, 4.0 and null, so Sum gives 6.5 and Max gives 4, while Count() counts all
        // three rows. Avg divides 6.5 by 2 to give 3.25, shown as "3,3", so the null is skipped.
        // Anzahl gives Sum 7 and Min 1.
        context.scopeRows = {{{QStringLiteral("dauer"), 2.5}, {QStringLiteral("anzahl"), qint64(1)}},
                             {{QStringLiteral("dauer"), 4.0}, {QStringLiteral("anzahl"), qint64(2)}},
                             {{QStringLiteral("dauer"), QVariant()}, {QStringLiteral("anzahl"), qint64(4)}}};
    }
    // The template must parse and evaluate without a runtime message. Both checks are non-fatal,
    // so a bad case is reported and the loop continues with the next one.
    QString text(const QString& source) {
        TextTemplate tpl;
        ExprError error;
        EXPECT_TRUE(TextTemplate::parse(source, &tpl, &error))
            << source.toStdString() << ": " << error.message.toStdString();
        QString runtime;
        const QString result = tpl.evaluate(context, &runtime);
        EXPECT_TRUE(runtime.isEmpty()) << source.toStdString() << ": " << runtime.toStdString();
        return result;
    }
    RowContext context;
};

// Several cases need Date() to return the day ten days after Frist (5 March 2024). Then (10 mod 7)
// * 0.1 + (10 div 7) * 0.5 = 0.3 + 0.5 gives "0,80". FormatFloat rounds 2.5 up to "3", a null plus
// 'x' or 1 acts as empty or zero, "[[" writes a literal bracket, and '2' < '10' compares as text.
TEST_F(ExpressionTest, TextsOfTheTable) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"Seite [Page] von [TotalPages]", "Seite 3 von 7"},
        {"[IIF(Geschlecht = 'W', 'Liebe', 'Lieber')] Leserin", "Liebe Leserin"},
        {"[IIF(Geschlecht <> 'W' and not IsEmpty(Geschlecht), 'a', 'b')]", "b"},
        {"[FormatFloat('0.00', Preis)] €", "12,50 €"},
        {"[FormatFloat('#,##0.00', 1234567.891)]", "1.234.567,89"},
        {"[FormatFloat('0', 2.5)]", "3"},
        {"[FormatFloat('0.0#', 2)]", "2,0"},
        {"[FormatDate('dd.mm.yyyy', Datum)]", "20.02.2024"},
        {"[FormatDate('d. mmmm yyyy', Datum)]", "20. Februar 2024"},
        {"[Datum]", "20.02.2024"},
        {"[Frist - Datum] Tage", "14 Tage"},
        {"[Datum + 14]", "05.03.2024"},
        {"[DaysBetween(Frist, Date())]", "10"},
        {"[DaysBetween(ToDate(seit), Datum)]", "-17"},
        {"[Date() - Frist] Tage überzogen", "10 Tage überzogen"},
        {"[FormatFloat('0.00', ((Date() - Frist) mod 7) * geb_tag + ((Date() - Frist) div 7) * geb_woche)]",
         "0,80"},
        {"[Anzahl * 2 + 1]", "7"},
        {"[Preis / 4]", "3,125"},
        {"[Copy('2000001004173', 3, 11)]", "00001004173"},
        {"[Upper(Trim('  abc '))][Length('äöü')]", "ABC3"},
        {"[Leer + 'x'][Leer + 1]", "x1"},
        {"[[Fest]", "[Fest]"},
        {"['a]b']", "a]b"},
        {"[frDSDruck.Titel]", "Der \"kleine\" Hobbit"},
        {"[Sum(Dauer)] [Count()] [Sum(Anzahl)] [Max(Dauer)] [Min(Anzahl)]", "6,5 3 7 4 1"},
        {"[FormatFloat('0.0', Avg(Dauer))]", "3,3"},
        {"[Line]", "2"},
        {"[IIF(Datum < ToDate(seit), 'vorher', 'nachher')]", "vorher"},
        {"[IIF(Frist >= '05.03.2024', 'ja', 'nein')]", "ja"},
        {"[1 = 1.0] [2 > 10] ['2' < '10']", "Ja Nein Nein"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(QString::fromUtf8(c.source)), QString::fromUtf8(c.expected)) << c.source;
    }
}

TEST_F(ExpressionTest, NumbersFollowTheLanguage) {
    // With this language, grouping uses commas, decimals use a dot, and dates come out as
    // month/day/year.
    Formats::setForLanguage(1033);
    EXPECT_EQ(text(QStringLiteral("[FormatFloat('#,##0.00', 1234.5)] [Preis] [Datum]")),
              QStringLiteral("1,234.50 12.5 02/20/2024"));
}

// offset counts from the start of the whole source. It points at the "[" left open, at the "]"
// where an operand was missing, at the name of an unknown function or source, or at the stray
// character.
TEST_F(ExpressionTest, ParseErrorsSayWhere) {
    struct Case {
        const char* source;
        const char* message;
        int offset;
    };
    const Case cases[] = {
        {"Text [Titel", "\"]\" fehlt", 5},
        {"[Titel +]", "Ausdruck unvollständig", 8},
        {"[Foo(1)]", "Unbekannte Funktion \"Foo\"", 1},
        {"[IIF(1, 2)]", "Falsche Anzahl Argumente für \"IIF\"", 1},
        {"[Andere.Titel]", "Unbekannte Datenquelle \"Andere\"", 1},
        {"['offen]", "\"]\" fehlt", 0},
        {"[1 # 2]", "Unerwartetes Zeichen \"#\"", 3},
    };
    for (const Case& c : cases) {
        TextTemplate tpl;
        ExprError error;
        EXPECT_FALSE(TextTemplate::parse(QString::fromUtf8(c.source), &tpl, &error)) << c.source;
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.source;
        EXPECT_EQ(error.offset, c.offset) << c.source;
    }
}

// The first fault, a text multiplied by 2, stops the whole template. Nothing of the other parts is
// returned, and the message names that first fault.
TEST_F(ExpressionTest, RunTimeFaultsGiveNothingAndSayWhy) {
    TextTemplate tpl;
    ExprError parseError;
    ASSERT_TRUE(TextTemplate::parse(QStringLiteral("[Titel * 2][Unbekannt][1 / 0]"), &tpl, &parseError));
    QString error;
    EXPECT_EQ(tpl.evaluate(context, &error), QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Zahl erwartet"))) << error.toStdString();
}

// div and mod cut toward zero, so -7 div 2 gives -3 and -7 mod 2 gives -1. The smallest 64-bit
// value div -1 yields 9223372036854775808 without a trap, and a number past 64 bits falls back to
// a fraction number, so 99999999999999999999 div -1 prints rounded.
TEST_F(ExpressionTest, WholeNumbersStayExactAndNeverTrap) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        // The quotient and remainder that leave 64 bits.
        {"[(-9223372036854775807 - 1) mod -1]", "0"},
        {"[(-9223372036854775807 - 1) div -1]", "9223372036854775808"},
        {"[99999999999999999999 div -1]", "-100000000000000000000"},
        {"[99999999999999999999 mod 7]", "2"},
        {"[7 div 2] [-7 div 2] [-7 mod 2] [7.9 div 2] [Anzahl div -1]", "3 -3 -1 3 -3"},
        // Exact beyond the 53 bits of a fraction number; beyond 64 bits a fraction number.
        {"[9007199254740993 + 0] [9007199254740993 * 1]", "9007199254740993 9007199254740993"},
        {"[9223372036854775807 + 1]", "9223372036854775808"},
        {"[-9223372036854775807 - 1]", "-9223372036854775808"},
        {"[-(-9223372036854775807 - 1)]", "9223372036854775808"},
        {"[4611686018427387904 * 4]", "18446744073709551616"},
        // Positions of Copy far outside the text.
        {"[Copy('abc', 99999999999, 5)]|[Copy('abc', 2, 99999999999)]|[Copy('abc', -99999999999, 2)]",
         "|bc|ab"},
        {"[Copy('abc', 2, -99999999999)]|[Copy('abc', 0, 99999999999999999999)]", "|abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(QString::fromUtf8(c.source)), QString::fromUtf8(c.expected)) << c.source;
    }

    TextTemplate tpl;
    ExprError parseError;
    // A day count this large makes the date out of range. The result is empty and the message says
    // "zu groß".
    ASSERT_TRUE(TextTemplate::parse(QStringLiteral("[Datum + 99999999999]"), &tpl, &parseError));
    QString error;
    EXPECT_EQ(tpl.evaluate(context, &error), QString());
    EXPECT_TRUE(error.contains(QStringLiteral("zu groß"))) << error.toStdString();
}

// Operators of one level group from the left: 10 - 2 - 3 = 5, 100 div 10 div 2 = 5, and 2 * 3 mod
// 4 = 2. The 30000-term chains must not count as nesting, so none of them hits the depth limit.
TEST_F(ExpressionTest, LongChainsAndWidePatternsAreComputedInOnePass) {
    // Left to right, as before, however long the chain.
    EXPECT_EQ(text(QStringLiteral("[10 - 2 - 3] [100 div 10 div 2] [2 * 3 mod 4] [1 + 2 * 3 - 4]")),
              QStringLiteral("5 5 2 3"));
    const int terms = 30000;
    QStringList ones(terms, QStringLiteral("1"));
    EXPECT_EQ(text(QLatin1Char('[') + ones.join(QLatin1Char('+')) + QLatin1Char(']')),
              QString::number(terms));
    EXPECT_EQ(text(QLatin1Char('[') + ones.join(QStringLiteral(" and ")) + QStringLiteral(" and 0]")),
              QStringLiteral("Nein"));
    EXPECT_EQ(text(QStringLiteral("[0 or ") + ones.join(QStringLiteral(" or ")) + QLatin1Char(']')),
              QStringLiteral("Ja"));
    QStringList texts(terms, QStringLiteral("'x'"));
    EXPECT_EQ(text(QLatin1Char('[') + texts.join(QLatin1Char('+')) + QLatin1Char(']')).size(), terms);

    // A pattern of many digits is filled without moving the text once per digit.
    const int digits = 200000;
    const QString zeros(digits, QLatin1Char('0'));
    EXPECT_EQ(text(QStringLiteral("[FormatFloat('%1', 42)]").arg(zeros)),
              zeros.left(digits - 2) + QStringLiteral("42"));
    const QString grouped = text(QStringLiteral("[FormatFloat('#,%1', 7)]").arg(zeros));
    // A grouping separator is added every three digits. 200000 digits therefore get 66666
    // separators, giving 266666 characters that end in "0.007".
    EXPECT_EQ(grouped.size(), digits + (digits - 1) / 3);
    EXPECT_TRUE(grouped.endsWith(QStringLiteral("0.007"))) << grouped.right(10).toStdString();
    const QString decimals = text(QStringLiteral("[FormatFloat('0.%1', 0.5)]").arg(zeros.left(40)));
    // Forty decimal places: the "5" of 0.5 followed by 39 zeros.
    EXPECT_EQ(decimals, QStringLiteral("0,5") + zeros.left(39));
}

TEST_F(ExpressionTest, NestingBeyondTheLimitAndNestedAggregatesAreRefused) {
    // Exactly kMaxExpressionDepth brackets are accepted. The cases below show that one more
    // bracket fails, and that chains of not, signs or nested calls count toward the same limit.
    const int limit = kMaxExpressionDepth;
    const QString atLimit =
        QString(limit, QLatin1Char('(')) + QStringLiteral("1") + QString(limit, QLatin1Char(')'));
    EXPECT_EQ(text(QLatin1Char('[') + atLimit + QLatin1Char(']')), QStringLiteral("1"));
    struct Case {
        const char* what;
        QString source;
        const char* message;
    };
    const Case cases[] = {
        {"brackets",
         QString(20000, QLatin1Char('(')) + QStringLiteral("1") + QString(20000, QLatin1Char(')')),
         "zu tief verschachtelt"},
        {"one bracket too many", QStringLiteral("(") + atLimit + QStringLiteral(")"),
         "zu tief verschachtelt"},
        {"not", QStringLiteral("not ").repeated(50000) + QStringLiteral("1"), "zu tief verschachtelt"},
        {"signs", QStringLiteral("-").repeated(5000) + QStringLiteral("1"), "zu tief verschachtelt"},
        {"calls",
         QStringLiteral("Upper(").repeated(5000) + QStringLiteral("'a'") + QString(5000, QLatin1Char(')')),
         "zu tief verschachtelt"},
        {"sum of sums", QStringLiteral("Sum(Sum(Sum(Anzahl)))"), "Summenfunktion"},
        {"count in a sum", QStringLiteral("Sum(Anzahl + Count())"), "Summenfunktion"},
        {"maximum of an average", QStringLiteral("Max(IIF(1, Avg(Dauer), 0))"), "Summenfunktion"},
    };
    for (const Case& c : cases) {
        Expression expression;
        ExprError error;
        EXPECT_FALSE(Expression::parse(c.source, &expression, &error)) << c.what;
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << error.message.toStdString();
    }
    // Aggregates side by side are fine.
    EXPECT_EQ(text(QStringLiteral("[Sum(Anzahl) + Count() * Max(Anzahl)]")), QStringLiteral("19"));
}

// A name with the frDSDruck prefix is listed as a field with the prefix removed. Other names are
// listed as bare names in order of appearance, including the argument of Sum, while the literal
// 'W' and the function names are not listed.
TEST_F(ExpressionTest, NamesForTheCheck) {
    TextTemplate tpl;
    ExprError error;
    ASSERT_TRUE(TextTemplate::parse(
        QStringLiteral("[frDSDruck.Titel] [IIF(Geschlecht='W', vor, Name_1)] [Sum(Dauer)] [TotalPages]"),
        &tpl, &error));
    const ExprNames names = tpl.names();
    EXPECT_EQ(names.fields, QStringList{QStringLiteral("Titel")});
    EXPECT_EQ(names.bareNames, (QStringList{QStringLiteral("Geschlecht"), QStringLiteral("vor"),
                                            QStringLiteral("Name_1"), QStringLiteral("Dauer")}));
    EXPECT_TRUE(names.usesTotalPages);
    EXPECT_TRUE(names.usesAggregates);
}

} // namespace
} // namespace kolvu::report
