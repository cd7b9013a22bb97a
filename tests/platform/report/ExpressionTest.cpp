// The expression language: a table of expressions against a row and variables.

#include "platform/report/Expression.h"
#include "platform/core/Formats.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QHash>
#include <gtest/gtest.h>

namespace kolvu::report {
namespace {

class RowContext final : public ExprContext {
public:
    QHash<QString, QVariant> fields;
    QHash<QString, QVariant> variables;
    std::vector<QHash<QString, QVariant>> scopeRows;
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
    qint64 page() const override { return 3; }
    qint64 totalPages() const override { return 7; }
    qint64 line() const override { return 2; }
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
    void SetUp() override {
        Formats::setForLanguage(1031);
        context.fields = {{QStringLiteral("titel"), QStringLiteral("Der \"kleine\" Hobbit")},
                          {QStringLiteral("geschlecht"), QStringLiteral("W")},
                          {QStringLiteral("datum"), QDate(2024, 2, 20)},
                          {QStringLiteral("frist"), QDate(2024, 3, 5)},
                          {QStringLiteral("preis"), 12.5},
                          {QStringLiteral("anzahl"), qint64(3)},
                          {QStringLiteral("leer"), QVariant()}};
        context.variables = {{QStringLiteral("seit"), QStringLiteral("08.03.2024")},
                             {QStringLiteral("geb_tag"), 0.1},
                             {QStringLiteral("geb_woche"), 0.5}};
        context.scopeRows = {{{QStringLiteral("dauer"), 2.5}, {QStringLiteral("anzahl"), qint64(1)}},
                             {{QStringLiteral("dauer"), 4.0}, {QStringLiteral("anzahl"), qint64(2)}},
                             {{QStringLiteral("dauer"), QVariant()}, {QStringLiteral("anzahl"), qint64(4)}}};
    }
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
    Formats::setForLanguage(1033);
    EXPECT_EQ(text(QStringLiteral("[FormatFloat('#,##0.00', 1234.5)] [Preis] [Datum]")),
              QStringLiteral("1,234.50 12.5 02/20/2024"));
}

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

TEST_F(ExpressionTest, RunTimeFaultsGiveNothingAndSayWhy) {
    TextTemplate tpl;
    ExprError parseError;
    ASSERT_TRUE(TextTemplate::parse(QStringLiteral("[Titel * 2][Unbekannt][1 / 0]"), &tpl, &parseError));
    QString error;
    EXPECT_EQ(tpl.evaluate(context, &error), QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Zahl erwartet"))) << error.toStdString();
}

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
