// The expression parser and evaluator and the template loader fed with
// thousands of mutated inputs, built with AddressSanitizer and
// UndefinedBehaviorSanitizer: every input ends in a value or an error message,
// never in a crash, an overflow or a read out of bounds. The mutations come
// from a fixed seed, so that a failing input comes back on every run.

#include "platform/core/Formats.h"
#include "platform/report/Expression.h"
#include "platform/report/Template.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace kolvu::report {
namespace {

// A row of fields, variables and three rows for the aggregates.
class FuzzContext final : public ExprContext {
public:
    // Fills one row whose fields include the largest and the smallest qint64 and a null QVariant,
    // so arithmetic at the limits and empty values reach the evaluator.
    FuzzContext() {
        m_row = {{QStringLiteral("titel"), QStringLiteral("Momo")},
                 {QStringLiteral("anzahl"), qint64(3)},
                 {QStringLiteral("preis"), 12.5},
                 {QStringLiteral("datum"), QDate(2024, 2, 20)},
                 {QStringLiteral("gross"), qint64(9223372036854775807LL)},
                 {QStringLiteral("klein"), qint64(-9223372036854775807LL - 1)},
                 {QStringLiteral("leer"), QVariant()}};
        // Builds three scope rows as copies of m_row that differ only in anzahl, which takes 0, 1
        // and 2 in turn, so an aggregate over anzahl sees those three values.
        for (int i = 0; i < 3; ++i) {
            QHash<QString, QVariant> row = m_row;
            row[QStringLiteral("anzahl")] = qint64(i);
            m_scope.push_back(row);
        }
    }
    // Answers seit as a name that holds a date string, which seeds such as ToDate(seit) read;
    // every other key falls through to the fields of the current row.
    bool lookupName(const QString& key, QVariant* value) const override {
        if (key == QLatin1String("seit")) {
            *value = QStringLiteral("08.03.2024");
            return true;
        }
        return lookupField(key, value);
    }
    // Reads from the scope row that forEachScopeRow has made current, or from m_row outside it;
    // keys must match exactly, and an absent key returns false and leaves value untouched.
    bool lookupField(const QString& key, QVariant* value) const override {
        const auto& row = m_current ? *m_current : m_row;
        const auto it = row.constFind(key);
        if (it == row.constEnd()) {
            return false;
        }
        *value = it.value();
        return true;
    }
    qint64 page() const override { return 2; }
    qint64 totalPages() const override { return 5; }
    qint64 line() const override { return 1; }
    // Makes each scope row current in turn and calls evaluate once per row, so three rows give
    // three calls; resetting m_current afterwards sends later lookups back to m_row.
    void forEachScopeRow(const std::function<void()>& evaluate) const override {
        for (const auto& row : m_scope) {
            m_current = &row;
            evaluate();
        }
        m_current = nullptr;
    }

private:
    QHash<QString, QVariant> m_row;
    std::vector<QHash<QString, QVariant>> m_scope;
    // Mutable because it is set from const methods; the shown code sets it only inside the loop of
    // forEachScopeRow.
    mutable const QHash<QString, QVariant>* m_current = nullptr;
};

// Mutations of a text: characters changed, pieces inserted, repeated, cut out or wrapped.
class Mutator {
public:
    explicit Mutator(std::vector<QString> pieces) : m_pieces(std::move(pieces)) {}

    // Applies one to four rounds, since pick(4) returns 0 to 3, and each round makes one of seven
    // edits; the text is taken by value and the edited copy returned.
    QString mutate(QString text) {
        const int rounds = 1 + pick(4);
        for (int i = 0; i < rounds; ++i) {
            switch (pick(7)) {
            case 0:
                if (!text.isEmpty()) {
                    // Overwrites one existing character with the first character of a random
                    // piece; each piece passed in this file is non-empty, so front() has a
                    // character to give.
                    text[pick(int(text.size()))] = QChar(m_pieces[pick(int(m_pieces.size()))].front());
                }
                break;
            case 1:
                text.insert(pick(int(text.size()) + 1), m_pieces[pick(int(m_pieces.size()))]);
                break;
            case 2: {
                // A slice repeated many times: long chains, deep nesting, huge texts.
                const int from = pick(int(text.size()) + 1);
                const QString slice = text.mid(from, 1 + pick(12));
                // A slice of up to 12 characters repeated up to 3000 times adds at most 36000
                // characters in one round.
                text.insert(from, slice.repeated(1 + pick(3000)));
                break;
            }
            case 3:
                // Cuts 1 to 20 characters from a position that may be the end, where nothing is
                // removed; a cut reaching past the end shortens the text to that position.
                text.remove(pick(int(text.size()) + 1), 1 + pick(20));
                break;
            case 4: {
                const int depth = 1 + pick(400);
                // Wraps the text in 1 to 400 parentheses on each side, which drives the nesting
                // depth.
                text = QString(depth, QLatin1Char('(')) + text + QString(depth, QLatin1Char(')'));
                break;
            }
            case 5:
                text = text.left(pick(int(text.size()) + 1));
                break;
            default:
                text += m_pieces[pick(int(m_pieces.size()))];
                break;
            }
            // Caps the length after every round, so repeated insertions across four rounds never
            // leave the text longer than 400000 characters.
            if (text.size() > 400000) {
                text.truncate(400000);
            }
        }
        return text;
    }
    // A bound of 0 or 1 returns 0 without drawing, which also keeps the modulo from dividing by
    // zero on an empty text; otherwise the result runs from 0 to below - 1.
    int pick(int below) { return below <= 1 ? 0 : int(m_random() % unsigned(below)); }

private:
    std::vector<QString> m_pieces;
    // A fixed seed gives the same picks on every run; adding or removing a call to pick shifts
    // every later input, the choice of seed included.
    std::mt19937 m_random{20240315};
};

// Fragments to insert or append: operators, keywords, function heads left open, numbers at and
// beyond the qint64 range, field names and whitespace.
std::vector<QString> expressionPieces() {
    std::vector<QString> pieces;
    for (const char* piece : {"(",
                              ")",
                              "[",
                              "]",
                              "'",
                              "\"",
                              ",",
                              ".",
                              "+",
                              "-",
                              "*",
                              "/",
                              "=",
                              "<",
                              ">",
                              "<>",
                              "<=",
                              " div ",
                              " mod ",
                              " and ",
                              " or ",
                              "not ",
                              "0",
                              "1",
                              "-1",
                              "9223372036854775807",
                              "99999999999999999999",
                              "1.5",
                              "Sum(",
                              "Count()",
                              "Avg(",
                              "Min(",
                              "Max(",
                              "IIF(",
                              "Copy(",
                              "FormatFloat('#,##0.00', ",
                              "FormatDate('dd.mm.yyyy', ",
                              "ToDate(",
                              "ToNumber(",
                              "DaysBetween(",
                              "Date()",
                              "Now()",
                              "Trim(",
                              "Upper(",
                              "Length(",
                              "IsEmpty(",
                              "Str(",
                              "Page",
                              "TotalPages",
                              "Line",
                              "frDSDruck.",
                              "Titel",
                              "Anzahl",
                              "Preis",
                              "Datum",
                              "Gross",
                              "Klein",
                              "Leer",
                              "seit",
                              "'00000000'",
                              "'ä'",
                              "\t",
                              " "}) {
        pieces.push_back(QString::fromUtf8(piece));
    }
    return pieces;
}

// Start expressions that reach conditionals, formatting, mod and div at the qint64 limits, a huge
// Copy length, date arithmetic, aggregates over the scope and boolean logic.
std::vector<QString> expressionSeeds() {
    return {QStringLiteral("Anzahl * 2 + 1"),
            QStringLiteral("IIF(Leer = '', 'Liebe', 'Lieber') + ' ' + Titel"),
            QStringLiteral("FormatFloat('0.00', Preis / 4)"),
            QStringLiteral("(Klein - 1) mod -1 + Gross div -1"),
            QStringLiteral("Copy(Titel, 2, 99999999999)"),
            QStringLiteral("Datum + 14 - ToDate(seit)"),
            QStringLiteral("Sum(Anzahl) + Count() * Max(Preis) - Avg(Anzahl)"),
            QStringLiteral("not (Anzahl > 2 and Preis <= 12.5 or IsEmpty(Leer))"),
            QStringLiteral("DaysBetween(Datum, Date()) div 7"),
            QStringLiteral("FormatDate('d. mmmm yyyy', Now())"),
            QStringLiteral("-(-Gross) * -Klein")};
}

// The shipped templates, each a seed for the loader.
std::vector<QString> templateSeeds() {
    std::vector<QString> seeds;
    // Reads every .vrx file of the shipped template folder in name order; a file that cannot be
    // opened is skipped without an error.
    const QDir folder(QStringLiteral(KOLVU_SHIPPED_TEMPLATES));
    for (const QString& name : folder.entryList({QStringLiteral("*.vrx")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            seeds.push_back(QString::fromUtf8(file.readAll()));
        }
    }
    // The skeleton template is always added, so the list is never empty even without the folder.
    seeds.push_back(skeletonTemplate());
    return seeds;
}

// Evaluates every text of a template that was read, so that what the loader accepts runs too.
void evaluateAll(const Template& tpl, const ExprContext& context) {
    // One error string serves every evaluation; it and all results are ignored, since only getting
    // through each call is checked.
    QString error;
    forEachTextTemplate(tpl, [&](const TextTemplate& text) { text.evaluate(context, &error); });
    for (const Variable& variable : tpl.variables) {
        variable.defaultValue.evaluate(context, &error);
    }
    // Also runs the template check with two field names, so it meets whatever shapes the loader
    // let through.
    checkTemplate(tpl, {QStringLiteral("Titel"), QStringLiteral("Anzahl")});
}

TEST(ReportFuzzTest, MutatedExpressionsGiveAValueOrAnError) {
    // Formats are set for one language before the loop, so each run evaluates under the same
    // format settings.
    Formats::setForLanguage(1031);
    const FuzzContext context;
    Mutator mutator(expressionPieces());
    const std::vector<QString> seeds = expressionSeeds();
    int parsed = 0;
    for (int i = 0; i < 4000; ++i) {
        // The seed is chosen with the same generator that mutates it, so each input depends on
        // every earlier pick.
        const QString source = mutator.mutate(seeds[size_t(mutator.pick(int(seeds.size())))]);
        Expression expression;
        ExprError error;
        // A parsed expression is evaluated and its names listed, with the results discarded; a
        // refused one must carry a message, and the failure output cuts the source to 200
        // characters.
        if (Expression::parse(source, &expression, &error)) {
            ++parsed;
            QString runtime;
            expression.evaluate(context, &runtime);
            expression.names();
        } else {
            ASSERT_FALSE(error.message.isEmpty()) << source.left(200).toStdString();
        }
        TextTemplate text;
        // The source goes into a text template twice, once closed by a bracket and once after a
        // doubled bracket with nothing closing it; error is reused from the parse above.
        if (TextTemplate::parse(QLatin1Char('[') + source + QStringLiteral("] und [[") + source, &text,
                                &error)) {
            text.evaluate(context);
        }
    }
    // The mutations keep enough inputs readable to reach the evaluator.
    EXPECT_GT(parsed, 200);
}

TEST(ReportFuzzTest, MutatedTemplatesAreReadOrRefusedWithATemplateError) {
    Formats::setForLanguage(1031);
    const FuzzContext context;
    // Adds markup fragments to the expression pieces: the template's tags, entities including a
    // declared one, CDATA, and attribute values at odd extremes.
    std::vector<QString> pieces = expressionPieces();
    for (const char* piece : {"<",
                              ">",
                              "/>",
                              "</text>",
                              "<text x=\"0\" y=\"0\" w=\"10\" h=\"5\">[",
                              "]</text>",
                              "<band type=\"detail\" height=\"5\">",
                              "</band>",
                              "<group expr=\"[Sum(",
                              "\">",
                              "</group>",
                              "<var name=\"v\" default=\"",
                              "&amp;",
                              "&#0;",
                              "<![CDATA[",
                              "]]>",
                              "<!DOCTYPE r [<!ENTITY e \"x\">]>",
                              "&e;",
                              "height=\"-0\"",
                              "columns=\"50\"",
                              "x=\"1e308\"",
                              "font=\"bold,200\"",
                              "<?xml?>"}) {
        pieces.push_back(QString::fromUtf8(piece));
    }
    Mutator mutator(pieces);
    const std::vector<QString> seeds = templateSeeds();
    // More than five seeds are required, so a missing template folder fails here instead of
    // fuzzing the skeleton alone.
    ASSERT_GT(seeds.size(), 5u);
    int read = 0;
    for (int i = 0; i < 2000; ++i) {
        const QString xml = mutator.mutate(seeds[size_t(mutator.pick(int(seeds.size())))]);
        Template tpl;
        TemplateError error;
        // A template that loads has all its texts evaluated; a refused one must give a message
        // whose text stays under 2000 characters even for a 400000-character input.
        if (parseTemplate(xml, &tpl, &error)) {
            ++read;
            evaluateAll(tpl, context);
        } else {
            ASSERT_FALSE(error.message.isEmpty());
            // The message names the place, never the whole of a huge text.
            ASSERT_LT(error.text().size(), 2000) << error.text().left(200).toStdString();
        }
    }
    // At least 50 of the 2000 inputs must load, so that evaluateAll is still reached.
    EXPECT_GT(read, 50);
}

} // namespace
} // namespace kolvu::report

int main(int argc, char** argv) {
    // The application object is built before InitGoogleTest and lives through every test of the
    // run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
