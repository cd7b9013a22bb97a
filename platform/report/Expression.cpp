/*
 * Parses and evaluates report expressions and text templates. Parser reads one token ahead and
 * descends through or, and, not, comparison, additive, multiplicative, unary and primary, building
 * an ExprNode tree; it keeps only the first error, with its offset. Evaluator walks that tree
 * against an ExprContext, which supplies names, fields, page numbers and the rows an aggregate
 * runs over; a failing step yields null, and only the first message is kept. TextTemplate splits
 * text into literal runs and bracketed expressions, and valueToText and formatFloat give values
 * their text forms.
 */
#include "platform/report/Expression.h"

#include "platform/core/Clock.h"
#include "platform/core/Formats.h"
#include "platform/report/Texts.h"

#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>
#include <limits>
#include <optional>

namespace kolvu::report {

namespace {

enum class Fn {
    Iif,
    FormatFloat,
    FormatDate,
    Date,
    Now,
    DaysBetween,
    ToDate,
    ToNumber,
    Str,
    Trim,
    Upper,
    Lower,
    Copy,
    Length,
    IsEmpty,
    Sum,
    Count,
    Avg,
    Min,
    Max,
    Page,
    TotalPages,
    Line,
};

// Holds a function's lower-case name, its kind and the range of argument counts the parser
// accepts. A minArgs of 0 also lets the name be written without brackets.
struct FnInfo {
    const char* name;
    Fn fn;
    int minArgs;
    int maxArgs;
};

// formatdate and formatdatetime share one kind. Lookup is a linear search on the lower-cased name.
const FnInfo kFunctions[] = {
    {"iif", Fn::Iif, 3, 3},
    {"formatfloat", Fn::FormatFloat, 2, 2},
    {"formatdate", Fn::FormatDate, 2, 2},
    {"formatdatetime", Fn::FormatDate, 2, 2},
    {"date", Fn::Date, 0, 0},
    {"now", Fn::Now, 0, 0},
    {"daysbetween", Fn::DaysBetween, 2, 2},
    {"todate", Fn::ToDate, 1, 1},
    {"tonumber", Fn::ToNumber, 1, 1},
    {"str", Fn::Str, 1, 1},
    {"trim", Fn::Trim, 1, 1},
    {"upper", Fn::Upper, 1, 1},
    {"lower", Fn::Lower, 1, 1},
    {"copy", Fn::Copy, 2, 3},
    {"length", Fn::Length, 1, 1},
    {"isempty", Fn::IsEmpty, 1, 1},
    {"sum", Fn::Sum, 1, 1},
    {"count", Fn::Count, 0, 0},
    {"avg", Fn::Avg, 1, 1},
    {"min", Fn::Min, 1, 1},
    {"max", Fn::Max, 1, 1},
    {"page", Fn::Page, 0, 0},
    {"totalpages", Fn::TotalPages, 0, 0},
    {"line", Fn::Line, 0, 0},
};

// Expects a name that is already lower case and compares it exactly.
const FnInfo* findFunction(const QString& lowerName) {
    for (const FnInfo& info : kFunctions) {
        if (lowerName == QLatin1String(info.name)) {
            return &info;
        }
    }
    return nullptr;
}

bool isAggregate(Fn fn) {
    return fn == Fn::Sum || fn == Fn::Count || fn == Fn::Avg || fn == Fn::Min || fn == Fn::Max;
}

enum class Op { Or, And, Not, Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Mul, Div, IntDiv, Mod, Neg };

} // namespace

struct ExprNode {
    // Binary: args[0] ops[0] args[1] ops[1] args[2] ..., from left to right, so
    // that a chain of any length is one node and is evaluated in a loop.
    enum class Kind { Literal, Name, Field, Unary, Binary, Call };
    Kind kind = Kind::Literal;
    QVariant literal;
    QString name;    // as written
    QString key;     // lower case
    Op op = Op::Add; // of a Unary
    // ops[i] joins args[i] and args[i+1], so a Binary node has one fewer op than args.
    std::vector<Op> ops;
    Fn fn = Fn::Iif;
    // One operand for Unary, two or more for Binary, and the arguments as written for Call.
    std::vector<std::shared_ptr<ExprNode>> args;
};

namespace {

using NodePtr = std::shared_ptr<ExprNode>;

// ---- Lexer and parser ------------------------------------------------------------

struct Token {
    enum class Type { End, Number, String, Ident, Symbol };
    Type type = Type::End;
    QString text;
    QVariant value;
    // Position of the token's first character in the text; error offsets come from here.
    int offset = 0;
};

class Parser {
public:
    // Reads the first token at once, so m_token is always the next unread token.
    explicit Parser(const QString& text) : m_text(text) { advance(); }

    NodePtr parseAll() {
        NodePtr node = parseOr();
        // Anything left after a whole expression is an error: "1 2" parses 1 and then fails at
        // "2".
        if (node && m_token.type != Token::Type::End) {
            fail(reportText(txt::UnexpectedCharacter, m_token.text));
            return nullptr;
        }
        return node;
    }
    bool failed() const { return m_failed; }
    const ExprError& error() const { return m_error; }

private:
    // Counts the brackets, operators and calls around what is being read.
    class Nesting {
    public:
        // Each entry raises the depth. Past kMaxExpressionDepth the error is recorded at the
        // opening token, and the caller must check tooDeep and return. The destructor lowers the
        // depth again on every path.
        Nesting(Parser& parser, int offset) : m_parser(parser) {
            if (++m_parser.m_depth > kMaxExpressionDepth) {
                m_parser.failAt(reportText(txt::NestedTooDeeply, QString::number(kMaxExpressionDepth)),
                                offset);
            }
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool tooDeep() const { return m_parser.m_depth > kMaxExpressionDepth; }

    private:
        Parser& m_parser;
    };

    // An aggregate runs over the rows of its scope: one inside another would run over them
    // again for every row.
    bool nestedAggregate(const FnInfo& info, const QString& name, int offset) {
        // m_aggregates counts the aggregates whose argument list is open, so sum(max(x)) fails at
        // max. A plain function inside an aggregate is fine.
        if (!isAggregate(info.fn) || m_aggregates == 0) {
            return false;
        }
        failAt(reportText(txt::NestedAggregate, name), offset);
        return true;
    }

    // Only the first error is kept, so failures raised while the parser unwinds leave its message
    // and offset alone.
    void failAt(const QString& message, int offset) {
        if (!m_failed) {
            m_failed = true;
            m_error = {message, offset};
        }
    }

    void fail(const QString& message) {
        if (!m_failed) {
            m_failed = true;
            m_error = {message, m_token.offset};
        }
    }

    bool isKeyword(const char* word) const {
        // Keywords match without regard to case and are not reserved. A bare "and" in operand
        // position is read as a Name.
        return m_token.type == Token::Type::Ident &&
               m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char* symbol) const {
        return m_token.type == Token::Type::Symbol && m_token.text == QLatin1String(symbol);
    }

    // Skips whitespace and reads one token at m_pos; at the end the token stays End. After a
    // lexing error m_pos jumps to the end, so the next token is End.
    void advance() {
        const int n = int(m_text.size());
        while (m_pos < n && m_text.at(m_pos).isSpace()) {
            ++m_pos;
        }
        m_token = Token{};
        m_token.offset = m_pos;
        if (m_pos >= n) {
            return;
        }
        const QChar c = m_text.at(m_pos);
        if (c.isDigit()) {
            int end = m_pos;
            while (end < n && m_text.at(end).isDigit()) {
                ++end;
            }
            bool isFloat = false;
            // A dot makes a fraction only when a digit follows, so "3." gives the integer 3
            // followed by a "." symbol.
            if (end + 1 < n && m_text.at(end) == QLatin1Char('.') && m_text.at(end + 1).isDigit()) {
                isFloat = true;
                ++end;
                while (end < n && m_text.at(end).isDigit()) {
                    ++end;
                }
            }
            m_token.type = Token::Type::Number;
            m_token.text = m_text.mid(m_pos, end - m_pos);
            if (isFloat) {
                m_token.value = m_token.text.toDouble();
            } else {
                bool ok = false;
                const qint64 value = m_token.text.toLongLong(&ok);
                // Digits too many for 64 bits become a double, for example 99999999999999999999.
                m_token.value = ok ? QVariant(value) : QVariant(m_token.text.toDouble());
            }
            m_pos = end;
            return;
        }
        // Either quote starts a string, and the same quote doubled inside stands for one: 'it''s'
        // gives it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            int i = m_pos + 1;
            bool closed = false;
            while (i < n) {
                if (m_text.at(i) == c) {
                    if (i + 1 < n && m_text.at(i + 1) == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += m_text.at(i++);
            }
            if (!closed) {
                fail(reportText(txt::UnclosedQuote));
                m_pos = n;
                return;
            }
            m_token.type = Token::Type::String;
            m_token.text = m_text.mid(m_pos, i - m_pos);
            m_token.value = value;
            m_pos = i;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int end = m_pos + 1;
            while (end < n && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_'))) {
                ++end;
            }
            m_token.type = Token::Type::Ident;
            m_token.text = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
            return;
        }
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        static const char* const twoChar[] = {"<>", "<=", ">="};
        for (const char* symbol : twoChar) {
            if (m_text.mid(m_pos, 2) == QLatin1String(symbol)) {
                m_token.type = Token::Type::Symbol;
                m_token.text = QLatin1String(symbol);
                m_pos += 2;
                return;
            }
        }
        // The "." symbol only serves field access on a data source.
        if (QStringLiteral("=<>+-*/(),.").contains(c)) {
            m_token.type = Token::Type::Symbol;
            m_token.text = c;
            ++m_pos;
            return;
        }
        fail(reportText(txt::UnexpectedCharacter, QString(c)));
        m_pos = n;
    }

    // A chain of operators of one level: one node, however long.
    static NodePtr chain(NodePtr first, std::vector<Op> ops, std::vector<NodePtr> rest) {
        // With no operators the operand itself is returned, so a lone operand gets no Binary
        // wrapper.
        if (ops.empty()) {
            return first;
        }
        auto node = std::make_shared<ExprNode>();
        node->kind = ExprNode::Kind::Binary;
        node->ops = std::move(ops);
        node->args.reserve(rest.size() + 1);
        node->args.push_back(std::move(first));
        for (NodePtr& next : rest) {
            node->args.push_back(std::move(next));
        }
        return node;
    }

    // The operator at the current token among those of one level, if any.
    using OperatorAt = std::optional<Op> (Parser::*)() const;
    std::optional<Op> orOperator() const { return isKeyword("or") ? std::optional(Op::Or) : std::nullopt; }
    std::optional<Op> andOperator() const { return isKeyword("and") ? std::optional(Op::And) : std::nullopt; }
    std::optional<Op> additiveOperator() const {
        if (isSymbol("+")) {
            return Op::Add;
        }
        if (isSymbol("-")) {
            return Op::Sub;
        }
        return std::nullopt;
    }
    std::optional<Op> multiplicativeOperator() const {
        if (isSymbol("*")) {
            return Op::Mul;
        }
        if (isSymbol("/")) {
            return Op::Div;
        }
        if (isKeyword("div")) {
            return Op::IntDiv;
        }
        if (isKeyword("mod")) {
            return Op::Mod;
        }
        return std::nullopt;
    }

    // Reads operand, then any number of operator and operand pairs, at one precedence level. Left
    // associativity comes from the evaluator folding args in order: 10 - 3 - 2 gives ops {Sub,
    // Sub} and args {10, 3, 2}, evaluated as (10 - 3) - 2 = 5.
    NodePtr parseChain(OperatorAt operatorAt, NodePtr (Parser::*operand)()) {
        NodePtr first = (this->*operand)();
        if (!first) {
            return nullptr;
        }
        std::vector<Op> ops;
        std::vector<NodePtr> rest;
        while (const std::optional<Op> op = (this->*operatorAt)()) {
            advance();
            NodePtr next = (this->*operand)();
            if (!next) {
                return nullptr;
            }
            ops.push_back(*op);
            rest.push_back(std::move(next));
        }
        return chain(std::move(first), std::move(ops), std::move(rest));
    }

    NodePtr parseOr() { return parseChain(&Parser::orOperator, &Parser::parseAnd); }
    NodePtr parseAnd() { return parseChain(&Parser::andOperator, &Parser::parseNot); }
    // not binds more loosely than a comparison, so "not a = b" is not (a = b). Each not counts as
    // one nesting level, so a long run of them hits the depth limit before the stack runs out.
    NodePtr parseNot() {
        if (isKeyword("not")) {
            const Nesting nesting(*this, m_token.offset);
            if (nesting.tooDeep()) {
                return nullptr;
            }
            advance();
            NodePtr operand = parseNot();
            if (!operand) {
                return nullptr;
            }
            auto node = std::make_shared<ExprNode>();
            node->kind = ExprNode::Kind::Unary;
            node->op = Op::Not;
            node->args = {operand};
            return node;
        }
        return parseComparison();
    }
    // At most one comparison is read. In "a < b < c" the second "<" is left over and parseAll
    // fails on it.
    NodePtr parseComparison() {
        NodePtr left = parseAdditive();
        if (!left || m_token.type != Token::Type::Symbol) {
            return left;
        }
        // "<=" and ">=" are already single tokens from the lexer, so the order of this table does
        // not matter.
        static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                                                         {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}};
        for (const auto& [symbol, op] : ops) {
            if (isSymbol(symbol)) {
                advance();
                NodePtr right = parseAdditive();
                return right ? chain(left, {op}, {right}) : nullptr;
            }
        }
        return left;
    }
    NodePtr parseAdditive() { return parseChain(&Parser::additiveOperator, &Parser::parseMultiplicative); }
    NodePtr parseMultiplicative() { return parseChain(&Parser::multiplicativeOperator, &Parser::parseUnary); }
    // Minus binds more tightly than * and /, so "-2 * 3" is (-2) * 3. There is no unary plus.
    NodePtr parseUnary() {
        if (isSymbol("-")) {
            const Nesting nesting(*this, m_token.offset);
            if (nesting.tooDeep()) {
                return nullptr;
            }
            advance();
            NodePtr operand = parseUnary();
            if (!operand) {
                return nullptr;
            }
            auto node = std::make_shared<ExprNode>();
            node->kind = ExprNode::Kind::Unary;
            node->op = Op::Neg;
            node->args = {operand};
            return node;
        }
        return parsePrimary();
    }
    NodePtr parsePrimary() {
        auto node = std::make_shared<ExprNode>();
        switch (m_token.type) {
        case Token::Type::End:
            fail(reportText(txt::IncompleteExpression));
            return nullptr;
        case Token::Type::Number:
        case Token::Type::String:
            node->kind = ExprNode::Kind::Literal;
            node->literal = m_token.value;
            advance();
            return node;
        case Token::Type::Symbol:
            if (isSymbol("(")) {
                // A bracketed group counts as one nesting level, like a call or a sign.
                const Nesting nesting(*this, m_token.offset);
                if (nesting.tooDeep()) {
                    return nullptr;
                }
                advance();
                NodePtr inner = parseOr();
                if (!inner) {
                    return nullptr;
                }
                if (!isSymbol(")")) {
                    fail(reportText(txt::ClosingBracketExpected));
                    return nullptr;
                }
                advance();
                return inner;
            }
            fail(reportText(txt::UnexpectedCharacter, m_token.text));
            return nullptr;
        case Token::Type::Ident:
            break;
        }
        const QString name = m_token.text;
        const int nameOffset = m_token.offset;
        advance();
        // A dotted name is a field of a data source. Only frDSDruck is accepted, in any case, and
        // the field is looked up by its lower-cased key.
        if (isSymbol(".")) {
            advance();
            if (m_token.type != Token::Type::Ident) {
                fail(reportText(txt::FieldNameExpected));
                return nullptr;
            }
            if (name.compare(QLatin1String("frDSDruck"), Qt::CaseInsensitive) != 0) {
                // This error, like the next two set directly, points at the start of the name
                // rather than at the current token.
                m_failed = true;
                m_error = {reportText(txt::UnknownDataSource, name), nameOffset};
                return nullptr;
            }
            node->kind = ExprNode::Kind::Field;
            node->name = m_token.text;
            node->key = m_token.text.toLower();
            advance();
            return node;
        }
        const QString key = name.toLower();
        const FnInfo* info = findFunction(key);
        // A name followed by "(" must be a known function. Without brackets it is tried as a
        // zero-argument function and then as a bare name.
        if (isSymbol("(")) {
            if (!info) {
                m_failed = true;
                m_error = {reportText(txt::UnknownFunction, name), nameOffset};
                return nullptr;
            }
            const Nesting nesting(*this, m_token.offset);
            if (nesting.tooDeep()) {
                return nullptr;
            }
            if (nestedAggregate(*info, name, nameOffset)) {
                return nullptr;
            }
            const bool aggregate = isAggregate(info->fn);
            // The aggregate count is raised only while this call's arguments are read. The scope
            // guard restores it on every return, failures included.
            const int aggregatesAround = m_aggregates;
            m_aggregates += aggregate ? 1 : 0;
            const auto restore = qScopeGuard([&] { m_aggregates = aggregatesAround; });
            advance();
            std::vector<NodePtr> args;
            // "()" gives no arguments; otherwise the arguments are full expressions separated by
            // commas.
            if (!isSymbol(")")) {
                while (true) {
                    NodePtr arg = parseOr();
                    if (!arg) {
                        return nullptr;
                    }
                    args.push_back(arg);
                    if (isSymbol(",")) {
                        advance();
                        continue;
                    }
                    break;
                }
            }
            if (!isSymbol(")")) {
                fail(reportText(txt::ClosingBracketExpected));
                return nullptr;
            }
            advance();
            // The count is checked only after the closing bracket, so copy(a) fails with the
            // wrong-count message at the name.
            if (int(args.size()) < info->minArgs || int(args.size()) > info->maxArgs) {
                m_failed = true;
                m_error = {reportText(txt::WrongArgumentCount, name), nameOffset};
                return nullptr;
            }
            node->kind = ExprNode::Kind::Call;
            node->fn = info->fn;
            node->name = name;
            node->args = std::move(args);
            return node;
        }
        // "page" and "page()" both give a Call. Written without brackets, count is still an
        // aggregate, so it is checked for nesting too.
        if (info && info->minArgs == 0) {
            if (nestedAggregate(*info, name, nameOffset)) {
                return nullptr;
            }
            node->kind = ExprNode::Kind::Call;
            node->fn = info->fn;
            node->name = name;
            return node;
        }
        // Anything else is a bare name that the context resolves at evaluation time. A misspelled
        // function written without brackets therefore fails only then, as an unknown name.
        node->kind = ExprNode::Kind::Name;
        node->name = name;
        node->key = key;
        return node;
    }

    // Refers to the caller's text, so the Parser must not outlive it.
    const QString& m_text;
    int m_pos = 0;
    Token m_token;
    bool m_failed = false;
    ExprError m_error;
    int m_depth = 0;      // brackets, calls and signs around the current token
    int m_aggregates = 0; // aggregates whose arguments are being read
};

// ---- Values ----------------------------------------------------------------------

bool isDateValue(const QVariant& v) {
    const int id = v.typeId();
    return id == QMetaType::QDate || id == QMetaType::QDateTime;
}

// Bool counts as a number, so true + 1 gives 2.
bool isNumberValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isIntegerValue(const QVariant& v) {
    const int id = v.typeId();
    return id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::LongLong ||
           id == QMetaType::ULongLong || id == QMetaType::Bool;
}

bool isTextValue(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

// A QDate becomes midnight of that day, so dates and date-times compare and subtract on one time
// line.
QDateTime toDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) {
        return v.toDateTime();
    }
    return QDateTime(v.toDate(), QTime(0, 0));
}

// Tries, in order, yyyy-mm-dd at the start (anything may follow it), d.m.yyyy as the whole text,
// and then Formats::parseDate. If a pattern matches but its parts are out of range, the result is
// an invalid QDate and no later form is tried.
QDate parseDateText(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch d = dotted.match(text);
    if (d.hasMatch()) {
        return QDate(d.captured(3).toInt(), d.captured(2).toInt(), d.captured(1).toInt());
    }
    return Formats::parseDate(text);
}

bool toNumber(const QVariant& v, double* out) {
    if (v.isNull()) {
        *out = 0;
        return true;
    }
    if (isNumberValue(v)) {
        *out = v.toDouble();
        return true;
    }
    if (isTextValue(v)) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty()) {
            *out = 0;
            return true;
        }
        if (Formats::parseNumber(text, out)) {
            return true;
        }
        bool ok = false;
        *out = text.toDouble(&ok);
        return ok;
    }
    return false;
}

QVariant numberResult(double value, bool integral) {
    // Only whole results below 9e18 in size become qint64, which keeps the cast in range; larger
    // ones stay double.
    if (integral && std::fabs(value) < 9.0e18) {
        return QVariant(qint64(value));
    }
    return QVariant(value);
}

// Returns -1, 0 or 1. A date on either side makes text on the other side parse as a date. Numbers
// compare numerically, with null as 0 unless both are null. A number against text converts the
// text. Everything else compares as text, case-sensitively.
int compareValues(const QVariant& a, const QVariant& b, bool* ok) {
    *ok = true;
    if (isDateValue(a) || isDateValue(b)) {
        QVariant da = a;
        QVariant dbv = b;
        if (isTextValue(da)) {
            da = parseDateText(da.toString());
        }
        if (isTextValue(dbv)) {
            dbv = parseDateText(dbv.toString());
        }
        if (isDateValue(da) && isDateValue(dbv)) {
            const QDateTime x = toDateTime(da);
            const QDateTime y = toDateTime(dbv);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        // A missing date is before every date.
        if (da.isNull() || dbv.isNull()) {
            return da.isNull() ? (dbv.isNull() ? 0 : -1) : 1;
        }
    }
    // Two nulls skip this test and compare as equal empty texts further down.
    if ((isNumberValue(a) || a.isNull()) && (isNumberValue(b) || b.isNull()) && !(a.isNull() && b.isNull())) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Text against a number compares numerically: 10 against "9" gives 1, where text order would
    // give -1.
    if (isNumberValue(a) || isNumberValue(b)) {
        double x = 0;
        double y = 0;
        if (toNumber(a, &x) && toNumber(b, &y)) {
            return x < y ? -1 : (y < x ? 1 : 0);
        }
    }
    const QString x = valueToText(a);
    const QString y = valueToText(b);
    const int c = QString::compare(x, y, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Text is false when blank, "0", "false" in any case, or an upper-case "F". Dates and other
// non-null values are true.
bool truthy(const QVariant& v) {
    if (v.isNull()) {
        return false;
    }
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    if (isNumberValue(v)) {
        return v.toDouble() != 0;
    }
    if (isTextValue(v)) {
        const QString t = v.toString().trimmed();
        return !t.isEmpty() && t != QLatin1String("F") && t != QLatin1String("0") &&
               t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    return true;
}

// ---- Evaluation -------------------------------------------------------------------

// The value as a whole number of 64 bits, when it is one (null counts as 0).
bool exactInteger(const QVariant& v, qint64* out) {
    if (v.isNull()) {
        *out = 0;
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        *out = v.toLongLong();
        return true;
    // An unsigned value above the qint64 maximum is no exact integer, so arithmetic on it falls
    // back to double.
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            return false;
        }
        *out = v.toLongLong();
        return true;
    default:
        return false;
    }
}

// Whether a whole double fits into 64 bits (false for NaN and infinities).
bool fitsInteger(double value) {
    // The upper bound is exclusive because 2^63 itself does not fit in a qint64.
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

// Days added to a date beyond this are no date any more.
constexpr double kMaxDayShift = 1.0e9;

// Evaluates one tree for one call of evaluate. error may be null, in which case messages are
// dropped and only the null results remain. depth is mutable because eval is const and recurses,
// also through an aggregate's per-row evaluation.
struct Evaluator {
    const ExprContext& context;
    QString* error;
    mutable int depth = 0;

    // Keeps the first message only, so the deepest failure is the one reported.
    void setError(const QString& message) const {
        if (error && error->isEmpty()) {
            *error = message;
        }
    }

    QVariant eval(const ExprNode& node) const {
        // The parser keeps trees this shallow; the guard keeps any other from the stack's end.
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(++d) {}
            ~Level() { --depth; }
        } level(depth);
        // The limit is four times the parse depth plus some slack. Beyond it the node yields null
        // and an error.
        if (depth > 4 * kMaxExpressionDepth + 16) {
            setError(reportText(txt::EvaluatedTooDeeply));
            return {};
        }
        switch (node.kind) {
        case ExprNode::Kind::Literal:
            return node.literal;
        case ExprNode::Kind::Name: {
            QVariant value;
            // Names and fields are looked up by the lower-case key, but messages quote the name as
            // written.
            if (!context.lookupName(node.key, &value)) {
                setError(reportText(txt::UnknownName, node.name));
                return {};
            }
            return value;
        }
        case ExprNode::Kind::Field: {
            QVariant value;
            if (!context.lookupField(node.key, &value)) {
                setError(reportText(txt::UnknownField, node.name));
                return {};
            }
            return value;
        }
        case ExprNode::Kind::Unary: {
            const QVariant v = eval(*node.args[0]);
            if (node.op == Op::Not) {
                return !truthy(v);
            }
            // Negation stays integral where it can. The smallest qint64 has no positive
            // counterpart, so it goes to double, as do fractions and numeric text.
            qint64 whole = 0;
            if (exactInteger(v, &whole) && whole != std::numeric_limits<qint64>::min()) {
                return QVariant(-whole);
            }
            double x = 0;
            if (!toNumber(v, &x)) {
                setError(reportText(txt::NumberExpected, valueToText(v)));
                return {};
            }
            return QVariant(-x);
        }
        case ExprNode::Kind::Binary:
            return chain(node);
        case ExprNode::Kind::Call:
            return call(node);
        }
        return {};
    }

    // A chain from left to right; "and" and "or" stop at the first operand that decides.
    QVariant chain(const ExprNode& node) const {
        // Each level builds its own node, so an and-chain holds only And and an or-chain only Or,
        // and the first op tells which kind it is. "0 or '' or 5" evaluates all three operands and
        // gives true, while "1 or x" never looks up x.
        const Op first = node.ops.front();
        if (first == Op::And || first == Op::Or) {
            const bool deciding = first == Op::Or;
            for (const NodePtr& arg : node.args) {
                if (truthy(eval(*arg)) == deciding) {
                    return deciding;
                }
            }
            return !deciding;
        }
        QVariant value = eval(*node.args[0]);
        for (size_t i = 1; i < node.args.size(); ++i) {
            value = binary(node.ops[i - 1], value, eval(*node.args[i]));
        }
        return value;
    }

    // Tries comparisons first, then joining texts, then date arithmetic, and finally numbers.
    QVariant binary(Op op, const QVariant& a, const QVariant& b) const {
        switch (op) {
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: {
            bool ok = true;
            const int c = compareValues(a, b, &ok);
            switch (op) {
            case Op::Eq:
                return c == 0;
            case Op::Ne:
                return c != 0;
            case Op::Lt:
                return c < 0;
            case Op::Gt:
                return c > 0;
            case Op::Le:
                return c <= 0;
            default:
                return c >= 0;
            }
        }
        default:
            break;
        }
        // + with text on either side joins texts: 'Nr. ' + 5 gives "Nr. 5". A date on the left
        // skips this, so date + '3' still adds three days.
        if (op == Op::Add && (isTextValue(a) || isTextValue(b)) && !isDateValue(a)) {
            return QVariant(valueToText(a) + valueToText(b));
        }
        if (isDateValue(a)) {
            // Date minus date gives days: whole days as qint64 between two QDates, otherwise a
            // fraction derived from milliseconds. Text on the right is parsed as a date, and if it
            // is no date the result is null without an error.
            if (op == Op::Sub && (isDateValue(b) || isTextValue(b))) {
                const QVariant other = isTextValue(b) ? QVariant(parseDateText(b.toString())) : b;
                if (!isDateValue(other) || !other.toDate().isValid()) {
                    return {};
                }
                if (a.typeId() == QMetaType::QDate && other.typeId() == QMetaType::QDate) {
                    return QVariant(qint64(other.toDate().daysTo(a.toDate())));
                }
                return QVariant(double(toDateTime(other).msecsTo(toDateTime(a))) / 86400000.0);
            }
            if (op == Op::Add || op == Op::Sub) {
                double days = 0;
                if (!toNumber(b, &days)) {
                    setError(reportText(txt::NumberExpected, valueToText(b)));
                    return {};
                }
                // The negated test also turns away NaN.
                if (!(std::fabs(days) <= kMaxDayShift)) {
                    setError(reportText(txt::TooManyDays, valueToText(b)));
                    return {};
                }
                if (op == Op::Sub) {
                    days = -days;
                }
                // A whole count added to a QDate keeps a QDate. A fraction, or a date-time on the
                // left, gives a date-time: date + 0.5 is noon of that day.
                if (a.typeId() == QMetaType::QDate && days == std::floor(days)) {
                    return a.toDate().addDays(qint64(days));
                }
                return toDateTime(a).addMSecs(qint64(days * 86400000.0));
            }
        }
        double x = 0;
        double y = 0;
        if (!toNumber(a, &x) || !toNumber(b, &y)) {
            // The message names the first operand that is no number.
            setError(reportText(txt::NumberExpected, valueToText(toNumber(a, &x) ? b : a)));
            return {};
        }
        qint64 xi = 0;
        qint64 yi = 0;
        // The result stays integral only when both sides are exact integers or null, so 2 + 2.0
        // gives the double 4.
        const bool integral = exactInteger(a, &xi) && exactInteger(b, &yi);
        qint64 result = 0;
        switch (op) {
        case Op::Add:
            // Whole numbers stay exact; one that leaves 64 bits goes on as a fraction number.
            if (integral && !__builtin_add_overflow(xi, yi, &result)) {
                return QVariant(result);
            }
            return QVariant(x + y);
        case Op::Sub:
            if (integral && !__builtin_sub_overflow(xi, yi, &result)) {
                return QVariant(result);
            }
            return QVariant(x - y);
        case Op::Mul:
            if (integral && !__builtin_mul_overflow(xi, yi, &result)) {
                return QVariant(result);
            }
            return QVariant(x * y);
        case Op::Div:
            // Division always gives a double: 7 / 2 gives 3.5. y is the double form, so null or
            // blank text on the right also counts as zero.
            if (y == 0) {
                setError(reportText(txt::DivisionByZero));
                return {};
            }
            return QVariant(x / y);
        case Op::IntDiv:
        case Op::Mod:
            return wholeDivision(op, integral, xi, yi, x, y);
        default:
            return {};
        }
    }

    // div and mod of the whole parts; the one quotient that leaves 64 bits
    // (the smallest number divided by -1) and numbers beyond 64 bits are
    // computed as fraction numbers.
    QVariant wholeDivision(Op op, bool integral, qint64 xi, qint64 yi, double x, double y) const {
        const double xt = std::trunc(x);
        const double yt = std::trunc(y);
        // Fractions are cut toward zero first: 7.9 div 2 uses 7 and 2 and gives 3. mod keeps the
        // sign of the left side, so -7 mod 3 gives -1.
        if (!integral && fitsInteger(xt) && fitsInteger(yt)) {
            xi = qint64(xt);
            yi = qint64(yt);
            integral = true;
        }
        if (integral ? yi == 0 : yt == 0) {
            setError(reportText(txt::DivisionByZero));
            return {};
        }
        if (!integral) {
            return QVariant(op == Op::IntDiv ? std::trunc(xt / yt) : std::fmod(xt, yt));
        }
        // -1 is handled apart because the smallest qint64 divided by it overflows; anything mod -1
        // is 0.
        if (yi == -1) {
            if (op == Op::Mod) {
                return QVariant(qint64(0));
            }
            return xi == std::numeric_limits<qint64>::min() ? QVariant(-double(xi)) : QVariant(-xi);
        }
        return QVariant(op == Op::IntDiv ? xi / yi : xi % yi);
    }

    QString textArg(const ExprNode& node, int i) const { return valueToText(eval(*node.args[size_t(i)])); }

    // Dates pass unchanged and text is parsed. Anything else, or text that is no date, gives null,
    // which callers treat as "no date".
    QVariant dateArg(const ExprNode& node, int i) const {
        const QVariant v = eval(*node.args[size_t(i)]);
        if (isDateValue(v)) {
            return v;
        }
        if (isTextValue(v)) {
            const QDate d = parseDateText(v.toString());
            return d.isValid() ? QVariant(d) : QVariant();
        }
        return {};
    }

    QVariant call(const ExprNode& node) const {
        switch (node.fn) {
        case Fn::Iif:
            // Only the chosen branch is evaluated, so iif(n = 0, 0, 10 / n) never divides by zero.
            return truthy(eval(*node.args[0])) ? eval(*node.args[1]) : eval(*node.args[2]);
        case Fn::FormatFloat: {
            double value = 0;
            const QVariant v = eval(*node.args[1]);
            // The value is checked before the pattern is evaluated; a value that is no number
            // reports its error and skips formatting.
            if (!toNumber(v, &value)) {
                setError(reportText(txt::NumberExpected, valueToText(v)));
                return {};
            }
            return formatFloat(textArg(node, 0), value);
        }
        case Fn::FormatDate: {
            const QString pattern = Formats::toQtPattern(textArg(node, 0));
            const QVariant d = dateArg(node, 1);
            // No date, or text that is no date, gives an empty text rather than an error.
            // Date-times use the current locale, while plain dates go through Formats::formatDate.
            if (d.isNull()) {
                return QString();
            }
            const QLocale locale(Formats::current().localeName);
            if (d.typeId() == QMetaType::QDateTime) {
                return locale.toString(d.toDateTime(), pattern);
            }
            return Formats::formatDate(d.toDate(), pattern);
        }
        case Fn::Date:
            return Clock::today();
        case Fn::Now:
            return Clock::now();
        case Fn::DaysBetween: {
            const QVariant from = dateArg(node, 0);
            const QVariant to = dateArg(node, 1);
            if (from.isNull() || to.isNull()) {
                return {};
            }
            // Counts calendar days between the date parts and ignores times; the result is
            // negative when the second date is earlier.
            return QVariant(qint64(toDateTime(from).date().daysTo(toDateTime(to).date())));
        }
        case Fn::ToDate:
            return dateArg(node, 0);
        case Fn::ToNumber: {
            double value = 0;
            const QVariant v = eval(*node.args[0]);
            // Text that is no number gives null without an error. Whole values come back as
            // qint64, so tonumber('12') gives 12.
            if (!toNumber(v, &value)) {
                return {};
            }
            return numberResult(value, value == std::floor(value));
        }
        case Fn::Str:
            return textArg(node, 0);
        case Fn::Trim:
            return textArg(node, 0).trimmed();
        case Fn::Upper:
            return textArg(node, 0).toUpper();
        case Fn::Lower:
            return textArg(node, 0).toLower();
        case Fn::Copy: {
            const QString text = textArg(node, 0);
            // from is 1-based, and without a third argument the count is the whole length:
            // copy('Abcdef', 2, 3) gives "bcd", as from 2 turns into index 1 and the count stays
            // 3.
            double from = 1;
            double count = double(text.size());
            toNumber(eval(*node.args[1]), &from);
            if (node.args.size() > 2) {
                toNumber(eval(*node.args[2]), &count);
            }
            // Positions before the text or beyond it are cut to it, also huge ones.
            const auto within = [&text](double value) {
                // Zero, negative values and NaN map to 0; values at or past the length map to the
                // length.
                return !(value > 0)                   ? qsizetype(0)
                       : value >= double(text.size()) ? text.size()
                                                      : qsizetype(value);
            };
            return text.mid(within(from - 1), within(count));
        }
        case Fn::Length:
            return QVariant(qint64(textArg(node, 0).size()));
        case Fn::IsEmpty: {
            const QVariant v = eval(*node.args[0]);
            // True for null and for any value whose text form is blank.
            return v.isNull() || valueToText(v).trimmed().isEmpty();
        }
        case Fn::Page:
            return QVariant(context.page());
        case Fn::TotalPages:
            return QVariant(context.totalPages());
        case Fn::Line:
            return QVariant(context.line());
        case Fn::Count: {
            qint64 count = 0;
            // Counts the rows forEachScopeRow visits and takes no argument.
            context.forEachScopeRow([&] { ++count; });
            return QVariant(count);
        }
        case Fn::Sum:
        case Fn::Avg: {
            double sum = 0;
            qint64 count = 0;
            bool integral = true;
            // The argument is evaluated once for each row forEachScopeRow visits. Null values and
            // values that are no number are left out of both sum and count, so avg over 2, null
            // and 4 gives 3. A single double among the values makes the sum a double. With no
            // values the sum is the integer 0 and the average is null.
            context.forEachScopeRow([&] {
                const QVariant v = eval(*node.args[0]);
                double x = 0;
                if (!v.isNull() && toNumber(v, &x)) {
                    integral = integral && isIntegerValue(v);
                    sum += x;
                    ++count;
                }
            });
            if (node.fn == Fn::Sum) {
                return numberResult(sum, integral);
            }
            return count == 0 ? QVariant() : QVariant(sum / double(count));
        }
        case Fn::Min:
        case Fn::Max: {
            QVariant best;
            // Nulls are skipped. A later value replaces the kept one only when it is strictly
            // smaller or larger under compareValues, so among equal values the first wins; with no
            // values the result is null.
            context.forEachScopeRow([&] {
                const QVariant v = eval(*node.args[0]);
                if (v.isNull()) {
                    return;
                }
                bool ok = true;
                if (best.isNull()) {
                    best = v;
                } else {
                    const int c = compareValues(v, best, &ok);
                    if ((node.fn == Fn::Min && c < 0) || (node.fn == Fn::Max && c > 0)) {
                        best = v;
                    }
                }
            });
            return best;
        }
        }
        return {};
    }
};

// Walks the whole tree, including aggregate arguments and both iif branches. It keeps names as
// first written and skips repeats that differ only in case.
void collectNames(const ExprNode& node, ExprNames* names) {
    switch (node.kind) {
    case ExprNode::Kind::Name:
        if (!names->bareNames.contains(node.name, Qt::CaseInsensitive)) {
            names->bareNames << node.name;
        }
        break;
    case ExprNode::Kind::Field:
        if (!names->fields.contains(node.name, Qt::CaseInsensitive)) {
            names->fields << node.name;
        }
        break;
    case ExprNode::Kind::Call:
        if (node.fn == Fn::TotalPages) {
            names->usesTotalPages = true;
        }
        if (isAggregate(node.fn)) {
            names->usesAggregates = true;
        }
        break;
    default:
        break;
    }
    for (const NodePtr& arg : node.args) {
        collectNames(*arg, names);
    }
}

// Adds the names of from that into lacks, ignoring case, and ORs the two flags.
void mergeNames(const ExprNames& from, ExprNames* into) {
    for (const QString& n : from.fields) {
        if (!into->fields.contains(n, Qt::CaseInsensitive)) {
            into->fields << n;
        }
    }
    for (const QString& n : from.bareNames) {
        if (!into->bareNames.contains(n, Qt::CaseInsensitive)) {
            into->bareNames << n;
        }
    }
    into->usesTotalPages = into->usesTotalPages || from.usesTotalPages;
    into->usesAggregates = into->usesAggregates || from.usesAggregates;
}

} // namespace

// ---- Expression ---------------------------------------------------------------------

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

bool Expression::parse(const QString& text, Expression* result, ExprError* error) {
    Parser parser(text);
    NodePtr root = parser.parseAll();
    // result is left untouched on failure. A null root with no recorded error gets a general
    // message at offset 0.
    if (!root || parser.failed()) {
        if (error) {
            *error = parser.failed() ? parser.error() : ExprError{reportText(txt::ExpressionExpected), 0};
        }
        return false;
    }
    result->m_text = text;
    result->m_root = std::move(root);
    return true;
}

QVariant Expression::evaluate(const ExprContext& context, QString* error) const {
    // An Expression without a tree evaluates to null without an error.
    if (!m_root) {
        return {};
    }
    return Evaluator{context, error}.eval(*m_root);
}

ExprNames Expression::names() const {
    ExprNames names;
    if (m_root) {
        collectNames(*m_root, &names);
    }
    return names;
}

// ---- TextTemplate ---------------------------------------------------------------------

bool TextTemplate::parse(const QString& text, TextTemplate* result, ExprError* error) {
    // Splits text into literal runs and expressions in square brackets. "[[" stands for a literal
    // "[", and a "]" outside brackets stays literal. "Page [page] of [totalpages]" gives literal,
    // expression, literal, expression, and an empty "[]" fails as an incomplete expression.
    std::vector<Part> parts;
    QString literal;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[') && i + 1 < n && text.at(i + 1) == QLatin1Char('[')) {
            literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // The closing bracket outside quoted texts ends the expression.
        int j = i + 1;
        QChar quote;
        while (j < n) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote) {
                    quote = QChar();
                }
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char(']')) {
                break;
            }
            ++j;
        }
        // With no closing bracket the error points at the opening one.
        if (j >= n) {
            if (error) {
                *error = {reportText(txt::ClosingSquareBracketMissing), i};
            }
            return false;
        }
        if (!literal.isEmpty()) {
            parts.push_back(Part{true, literal, {}});
            literal.clear();
        }
        Part part;
        part.literal = false;
        ExprError inner;
        if (!Expression::parse(text.mid(i + 1, j - i - 1), &part.expression, &inner)) {
            if (error) {
                *error = {inner.message, i + 1 + inner.offset};
            }
            return false;
        }
        parts.push_back(std::move(part));
        i = j + 1;
    }
    if (!literal.isEmpty()) {
        parts.push_back(Part{true, literal, {}});
    }
    result->m_parts = std::move(parts);
    return true;
}

QString TextTemplate::evaluate(const ExprContext& context, QString* error) const {
    // A single part needs no joining. An empty template has no parts and gives an empty text.
    if (m_parts.size() == 1) {
        const Part& part = m_parts.front();
        return part.literal ? part.text : valueToText(part.expression.evaluate(context, error));
    }
    QString out;
    for (const Part& part : m_parts) {
        if (part.literal) {
            out += part.text;
        } else {
            out += valueToText(part.expression.evaluate(context, error));
        }
    }
    return out;
}

ExprNames TextTemplate::names() const {
    ExprNames names;
    for (const Part& part : m_parts) {
        if (!part.literal) {
            mergeNames(part.expression.names(), &names);
        }
    }
    return names;
}

const Expression* TextTemplate::soleExpression() const {
    // Non-null only when the whole text is one bracketed expression, so its value can be taken
    // without first becoming text.
    if (m_parts.size() == 1 && !m_parts.front().literal) {
        return &m_parts.front().expression;
    }
    return nullptr;
}

// ---- Text forms ---------------------------------------------------------------------

QString valueToText(const QVariant& value) {
    // Null gives an empty text and booleans give Ja or Nein. Whole doubles below 1e15 print
    // without decimals; others get up to ten decimals, lose trailing zeros and use the current
    // decimal separator, so 2.50 gives 2,5 when that separator is a comma.
    if (value.isNull()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate:
        return Formats::formatDate(value.toDate());
    case QMetaType::QDateTime:
        return Formats::formatDateTime(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (v == std::floor(v) && std::fabs(v) < 1e15) {
            return QString::number(qint64(v));
        }
        QString text = QString::number(v, 'f', 10);
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
        text.replace(QLatin1Char('.'), Formats::current().decimalSeparator);
        return text;
    }
    default:
        return value.toString();
    }
}

// Formats value by the first numeric run of pattern. A 0 in the whole part sets a minimum of
// digits and a comma there turns on grouping; a 0 after the point sets a minimum of decimals and a
// # an optional one. "#,##0.00" and 1234.5 give 1.234,50 when "." groups thousands and ","
// separates decimals.
QString formatFloat(const QString& pattern, double value) {
    // The number part is the run of "0", "#", "," and "."; the rest stays as written.
    int begin = -1;
    int end = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Commas and points count only after a 0 or # has started the run, so a leading comma
        // stays literal text.
        const bool numeric = c == QLatin1Char('0') || c == QLatin1Char('#') ||
                             ((c == QLatin1Char(',') || c == QLatin1Char('.')) && begin >= 0);
        if (numeric) {
            if (begin < 0) {
                begin = i;
            }
            end = i + 1;
        } else if (begin >= 0) {
            break;
        }
    }
    if (begin < 0) {
        return pattern;
    }
    const QString number = pattern.mid(begin, end - begin);
    const int point = int(number.indexOf(QLatin1Char('.')));
    const QString intPart = point < 0 ? number : number.left(point);
    const QString fracPart = point < 0 ? QString() : number.mid(point + 1);
    const int minDecimals = int(fracPart.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(fracPart.count(QLatin1Char('#')));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool grouping = intPart.contains(QLatin1Char(','));

    // A double has no more than 17 significant digits: more decimals are zeros.
    const int computedDecimals = std::min(maxDecimals, 20);
    const double scale = std::pow(10.0, computedDecimals);
    // Rounds the absolute value half away from zero; the sign is added at the end.
    const double rounded = std::round(std::fabs(value) * scale) / scale;
    QString digits = QString::number(rounded, 'f', computedDecimals);
    QString whole = digits;
    QString frac;
    const int dot = int(digits.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        whole = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0'))) {
        frac.chop(1);
    }
    if (frac.size() < minDecimals) {
        frac += QString(minDecimals - frac.size(), QLatin1Char('0'));
    }
    // With no 0 in the whole part, a zero whole part is dropped: "#.00" and 0.5 give the decimal
    // separator followed by 50.
    if (whole == QLatin1String("0") && minInt == 0) {
        whole.clear();
    }
    if (whole.size() < minInt) {
        whole.prepend(QString(minInt - whole.size(), QLatin1Char('0')));
    }
    if (grouping && whole.size() > 3) {
        const QString separator = Formats::current().thousandSeparator;
        QString grouped;
        grouped.reserve(whole.size() + whole.size() / 3 * separator.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            // Separators are placed counting from the right, so 1234567 groups as 1, 234, 567.
            if (i > 0 && (whole.size() - i) % 3 == 0) {
                grouped += separator;
            }
            grouped += whole.at(i);
        }
        whole = grouped;
    }
    QString result = whole;
    if (!frac.isEmpty()) {
        result += Formats::current().decimalSeparator + frac;
    }
    // A value that rounds to zero gets no minus sign: -0.001 with "0.00" gives 0 and 00 joined by
    // the separator.
    if (value < 0 && rounded != 0) {
        result.prepend(QLatin1Char('-'));
    }
    return pattern.left(begin) + result + pattern.mid(end);
}

} // namespace kolvu::report
