/*
 * Turns a filter text into the node, constant and field lists of a FilterExpression, and holds the
 * date-reading hook used for its constants. parse() first runs lex() over the whole text, then
 * hands the tokens to FilterParser, which descends from OR chains through AND chains and factors
 * to single predicates. Each node is appended only after its children, so every child index is
 * lower than its parent's and the root is the last node added. Field names share one slot per
 * case-folded spelling. Every constant is read up front as folded text, prefix, number and date.
 * Parser errors are thrown as ParseFailure and become the error text in parse().
 */
#include "platform/db/FilterExpression.h"

#include "platform/db/Messages.h"

#include "platform/db/FilterExpressionTree.h"
#include "platform/db/GermanText.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace kolvu::db {

using filter::NodeKind;
using filter::Op;
using filter::Operand;

namespace {

// A function-local static, so the hook exists on first use; it stays an empty function until
// setFilterDateParser() assigns one.
std::function<QDate(const QString&)>& dateParser() {
    static std::function<QDate(const QString&)> parser;
    return parser;
}

// Uses the installed parser when there is one, otherwise defaultFilterDate().
QDate readDate(const QString& text) {
    const auto& parser = dateParser();
    return parser ? parser(text) : defaultFilterDate(text);
}

// Used when a constant on the left is swapped to the right: "5 < Preis" becomes "Preis > 5". Eq
// and Ne read the same both ways and come back unchanged.
Op mirrored(Op op) {
    switch (op) {
    case Op::Lt:
        return Op::Gt;
    case Op::Gt:
        return Op::Lt;
    case Op::Le:
        return Op::Ge;
    case Op::Ge:
        return Op::Le;
    default:
        return op;
    }
}

// Accepts an optional sign, ASCII digits and at most one '.' or ','; any other character or a
// second separator rejects the text, and so does a sign with no digits. For example, "-42" gives
// integer -42 (d = -42.0), and "10,5" becomes "10.5" and reads as the double 10.5.
bool parseNumber(const QString& raw, bool* isInteger, qint64* i, double* d) {
    const QString t = raw.trimmed();
    qsizetype pos = 0;
    if (pos < t.size() && (t[pos] == u'+' || t[pos] == u'-')) {
        ++pos;
    }
    int digits = 0;
    int separators = 0;
    for (qsizetype k = pos; k < t.size(); ++k) {
        if (t[k].isDigit() && t[k].unicode() < 0x80) {
            ++digits;
        } else if ((t[k] == u'.' || t[k] == u',') && separators == 0) {
            ++separators;
        } else {
            return false;
        }
    }
    if (digits == 0) {
        return false;
    }
    QString normal = t;
    normal.replace(u',', u'.');
    bool ok = false;
    // An integer text too long for qint64 fails toLongLong and is read again below as a double.
    if (separators == 0) {
        *i = normal.toLongLong(&ok);
        if (ok) {
            *isInteger = true;
            *d = static_cast<double>(*i);
            return true;
        }
    }
    *d = QLocale::c().toDouble(normal, &ok);
    *isInteger = false;
    return ok;
}

// Reads "H:MM", an optional ":SS" and an optional AM/PM. Hours and minutes out of range give an
// invalid QTime, which callers treat as no time.
QTime parseTime(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString ampm = m.captured(4).toUpper();
    if (!ampm.isEmpty()) {
        if (hour < 1 || hour > 12) {
            return {};
        }
        // 12 AM gives 0, 12 PM gives 12, and 3 PM gives 15.
        hour = hour % 12 + (ampm == QLatin1String("PM") ? 12 : 0);
    }
    return QTime(hour, minute, second);
}

} // namespace

void setFilterDateParser(std::function<QDate(const QString&)> parser) {
    dateParser() = std::move(parser);
}

QDate defaultFilterDate(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    // The backreference \2 makes both separators the same, so "01.05-2024" is not a date.
    static const QRegularExpression mdy(QStringLiteral(R"(^(\d{1,2})([./-])(\d{1,2})\2(\d{4})$)"));
    const QString t = text.trimmed();
    if (const auto m = iso.match(t); m.hasMatch()) {
        // Parts out of range, such as a month of 13, give an invalid QDate, which callers read as
        // "not a date".
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    if (const auto m = mdy.match(t); m.hasMatch()) {
        // Month first: "01/05/2024" gives 5 January 2024.
        return QDate(m.captured(4).toInt(), m.captured(1).toInt(), m.captured(3).toInt());
    }
    return {};
}

// ---------------------------------------------------------------------------
// Lexer and parser

namespace {

// '-' is a token of its own; operand() joins it with a following number into a negative constant.
enum class Tok { Name, Bracketed, String, Number, Op, LParen, RParen, Comma, Minus, End };

struct Token {
    Tok kind = Tok::End;
    QString text;
    int pos = 0; // 1-based character position for messages
};

bool nameStart(QChar c) {
    return c.isLetter() || c == u'_';
}
// '#' and '$' may follow the first character of a name but cannot start one.
bool nameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$';
}

QString expectedValue(int pos) {
    return message(msg::FilterValueExpected, QString::number(pos));
}

// A single left-to-right pass. On success the list always ends with an End token, which peek() and
// next() in the parser rely on, so they never run past the list.
bool lex(const QString& s, std::vector<Token>* out, QString* error) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        const int pos = static_cast<int>(i) + 1;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            QString value;
            qsizetype k = i + 1;
            bool closed = false;
            while (k < n) {
                if (s[k] == c) {
                    // A doubled quote of the same kind stands for one: 'O''Neil' reads as O'Neil.
                    // The other kind of quote is kept as it is.
                    if (k + 1 < n && s[k + 1] == c) {
                        value += c;
                        k += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += s[k++];
            }
            if (!closed) {
                *error = message(msg::FilterUnclosedText, QString::number(pos));
                return false;
            }
            out->push_back({Tok::String, value, pos});
            i = k + 1;
            continue;
        }
        if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i + 1);
            if (close < 0) {
                *error = message(msg::FilterUnclosedName, QString::number(pos));
                return false;
            }
            // Bracketed names are trimmed and may hold blanks, dots and keywords: [and] is a
            // field, not the operator.
            const QString name = s.mid(i + 1, close - i - 1).trimmed();
            if (name.isEmpty()) {
                *error = message(msg::FilterEmptyName, QString::number(pos));
                return false;
            }
            out->push_back({Tok::Bracketed, name, pos});
            i = close + 1;
            continue;
        }
        // Unquoted numbers take only '.' as the decimal point: 10,5 lexes as 10, a comma and 5. A
        // comma decimal is read only inside quotes, by parseNumber().
        if (c.isDigit() && c.unicode() < 0x80) {
            qsizetype k = i;
            while (k < n && s[k].isDigit() && s[k].unicode() < 0x80) {
                ++k;
            }
            if (k + 1 < n && s[k] == u'.' && s[k + 1].isDigit()) {
                ++k;
                while (k < n && s[k].isDigit() && s[k].unicode() < 0x80) {
                    ++k;
                }
            }
            // "12abc" is refused rather than split into a number and a name; the message shows the
            // text up to and including the first bad character.
            if (k < n && nameChar(s[k])) {
                *error = message(msg::FilterBadNumber, QString::number(pos), s.mid(i, k - i + 1));
                return false;
            }
            out->push_back({Tok::Number, s.mid(i, k - i), pos});
            i = k;
            continue;
        }
        if (nameStart(c)) {
            qsizetype k = i + 1;
            while (k < n) {
                if (nameChar(s[k])) {
                    ++k;
                } else if (s[k] == u'.' && k + 1 < n && nameStart(s[k + 1])) {
                    k += 2; // a name qualified by its table: buch.Titel
                } else {
                    break;
                }
            }
            out->push_back({Tok::Name, s.mid(i, k - i), pos});
            i = k;
            continue;
        }
        // The two-character operators are tried first, so "<=" is not split into "<" and "=".
        const QString two = s.mid(i, 2);
        if (two == QLatin1String("<>") || two == QLatin1String("!=") || two == QLatin1String("<=") ||
            two == QLatin1String(">=")) {
            out->push_back({Tok::Op, two, pos});
            i += 2;
            continue;
        }
        if (c == u'=' || c == u'<' || c == u'>') {
            out->push_back({Tok::Op, QString(c), pos});
            ++i;
            continue;
        }
        if (c == u'(' || c == u')' || c == u',' || c == u'-') {
            const Tok kind = c == u'('   ? Tok::LParen
                             : c == u')' ? Tok::RParen
                             : c == u',' ? Tok::Comma
                                         : Tok::Minus;
            out->push_back({kind, QString(c), pos});
            ++i;
            continue;
        }
        *error = message(msg::FilterUnexpectedCharacter, QString::number(pos), QString(c));
        return false;
    }
    // Its position is one past the last character, for messages about a text that ends too early.
    out->push_back({Tok::End, QString(), static_cast<int>(n) + 1});
    return true;
}

// Only Name tokens can be keywords, and case is ignored.
bool isKeyword(const Token& t, const char* word) {
    return t.kind == Tok::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// These cannot stand unbracketed as field names; "null" is not in the list because operand() reads
// it as the NULL operand.
bool isReserved(const Token& t) {
    static const char* const words[] = {"and", "or", "not", "is", "in", "like", "matches"};
    for (const char* w : words) {
        if (isKeyword(t, w)) {
            return true;
        }
    }
    return false;
}

// Thrown inside the parser only; parse() turns it into the error text.
struct ParseFailure {
    QString message;
};

} // namespace

// A friend of FilterExpression; it writes straight into its node, constant and field lists and
// keeps only the token cursor, nesting depth and slot lookup of its own.
class FilterParser {
public:
    FilterParser(FilterExpression& expr, std::vector<Token> tokens) : m_e(expr), m_t(std::move(tokens)) {}

    void run() {
        m_e.m_root = expression();
        // The whole token list must be used up; a stray ")" gets its own message.
        if (peek().kind != Tok::End) {
            if (peek().kind == Tok::RParen) {
                fail(message(msg::FilterExtraBracket, QString::number(peek().pos)));
            }
            fail(message(msg::FilterAndOrEndExpected, QString::number(peek().pos), peek().text));
        }
    }

private:
    [[noreturn]] static void fail(const QString& message) { throw ParseFailure{message}; }

    const Token& peek(int ahead = 0) const {
        // Looking ahead past the end gives the End token again.
        const size_t k = std::min(m_p + static_cast<size_t>(ahead), m_t.size() - 1);
        return m_t[k];
    }
    // Never moves past End, so reading at the end keeps returning End.
    const Token& next() {
        const Token& t = m_t[m_p];
        if (m_p + 1 < m_t.size()) {
            ++m_p;
        }
        return t;
    }

    int add(FilterExpression::Node node) {
        m_e.m_nodes.push_back(std::move(node));
        return static_cast<int>(m_e.m_nodes.size()) - 1;
    }

    // One node for a whole chain, so that evaluating a long chain never recurses.
    int chain(NodeKind kind, const char* keyword, int (FilterParser::*operand)()) {
        // A lone operand without the keyword is returned with no wrapper node. "a=1 or b=2 or c=3"
        // gives one Or node with three children, not a nested pair.
        const int first = (this->*operand)();
        if (!isKeyword(peek(), keyword)) {
            return first;
        }
        FilterExpression::Node node;
        node.kind = kind;
        node.children.push_back(first);
        while (isKeyword(peek(), keyword)) {
            next();
            node.children.push_back((this->*operand)());
        }
        return add(std::move(node));
    }

    // OR binds loosest: each of its operands is a whole AND chain.
    int expression() { return chain(NodeKind::Or, "or", &FilterParser::term); }

    int term() { return chain(NodeKind::And, "and", &FilterParser::factor); }

    // Counts the brackets and NOTs around the factor being read.
    struct Nesting {
        // The depth counts from the outside in; the 101st nested bracket or NOT fails, so exactly
        // kMaxFilterDepth levels pass.
        explicit Nesting(FilterParser& parser, int pos) : m_parser(parser) {
            if (++m_parser.m_depth > kMaxFilterDepth) {
                fail(message(msg::FilterTooDeep, QString::number(pos), QString::number(kMaxFilterDepth)));
            }
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        FilterParser& m_parser;
    };

    // NOT covers one factor only: "not a=1 and b=2" means "(not a=1) and b=2". Brackets add no
    // node of their own; the inner node is returned directly.
    int factor() {
        if (isKeyword(peek(), "not")) {
            const Nesting nesting(*this, next().pos);
            FilterExpression::Node node;
            node.kind = NodeKind::Not;
            node.left = factor();
            return add(std::move(node));
        }
        if (peek().kind == Tok::LParen) {
            const Token open = next();
            const Nesting nesting(*this, open.pos);
            const int inner = expression();
            if (peek().kind != Tok::RParen) {
                fail(message(msg::FilterBracketNotClosed, QString::number(open.pos)));
            }
            next();
            return inner;
        }
        return predicate();
    }

    // "Titel" and later "TITEL" share slot 0, and m_fields keeps "Titel", the spelling met first.
    int fieldSlot(const QString& name) {
        // Found by hash: a long chain may name many fields.
        const QString key = name.toCaseFolded();
        const auto it = m_fieldSlots.constFind(key);
        if (it != m_fieldSlots.constEnd()) {
            return *it;
        }
        m_e.m_fields.push_back(name);
        const int slot = static_cast<int>(m_e.m_fields.size()) - 1;
        m_fieldSlots.insert(key, slot);
        return slot;
    }

    // Each literal gets its own constant, even when the same text appears twice.
    int constant(const QString& text, bool quoted) {
        FilterExpression::Constant c;
        c.text = text;
        c.folded = germanFold(text);
        // Only quoted texts get a prefix: 'Mül*' gives the prefix "Mül" and its folded form.
        if (quoted && text.endsWith(u'*')) {
            c.hasPrefix = true;
            c.prefix = text.chopped(1);
            c.prefixFolded = germanFold(c.prefix);
        }
        // Quoted texts are read as numbers too, so '10,5' compares with a numeric field as 10.5.
        c.isNumber = parseNumber(text, &c.isInteger, &c.integer, &c.number);
        // Only quoted texts are tried as dates; an unquoted 2024 is never a date.
        if (quoted) {
            readDateTime(text.trimmed(), &c.date, &c.time);
        }
        m_e.m_constants.push_back(std::move(c));
        return static_cast<int>(m_e.m_constants.size()) - 1;
    }

    // Only texts that start with a digit are tried. It tries the whole text as a date, then ISO
    // date-time with 'T', then a date, a blank and a time: "01/05/2024 3:30 PM" gives 5 January
    // 2024 and 15:30.
    static void readDateTime(const QString& text, QDate* date, QTime* time) {
        if (text.isEmpty() || !text[0].isDigit()) {
            return;
        }
        *date = readDate(text);
        if (date->isValid()) {
            return;
        }
        if (text.contains(u'T')) {
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
            if (dt.isValid()) {
                *date = dt.date();
                *time = dt.time();
            }
            return;
        }
        const qsizetype blank = text.indexOf(u' ');
        if (blank > 0) {
            const QDate d = readDate(text.left(blank));
            const QTime t = parseTime(text.mid(blank + 1).trimmed());
            // When the date reads but the time does not, *date keeps the invalid value from the
            // first attempt, so the constant is no date at all.
            if (d.isValid() && t.isValid()) {
                *date = d;
                *time = t;
            }
        }
    }

    // Reads one value and moves past it. A reserved word where a value belongs is refused rather
    // than taken as a field.
    Operand operand() {
        const Token& t = peek();
        Operand o;
        switch (t.kind) {
        case Tok::Name:
            if (isKeyword(t, "null")) {
                next();
                o.kind = Operand::Null;
                return o;
            }
            if (isReserved(t)) {
                fail(expectedValue(t.pos));
            }
            o.kind = Operand::Field;
            o.index = fieldSlot(next().text);
            return o;
        case Tok::Bracketed:
            o.kind = Operand::Field;
            o.index = fieldSlot(next().text);
            return o;
        case Tok::String:
            o.kind = Operand::Const;
            o.index = constant(next().text, true);
            return o;
        case Tok::Number:
            o.kind = Operand::Const;
            o.index = constant(next().text, false);
            return o;
        case Tok::Minus:
            // "-5" becomes the constant "-5"; a minus before anything but a number falls through
            // to the error below.
            if (peek(1).kind == Tok::Number) {
                next();
                o.kind = Operand::Const;
                o.index = constant(QLatin1Char('-') + next().text, false);
                return o;
            }
            break;
        case Tok::End:
            // fail() does not return, so End never falls into the default branch.
            fail(message(msg::FilterEndsBeforeValue, QString::number(t.pos)));
        default:
            break;
        }
        fail(expectedValue(t.pos));
    }

    // Only operator tokens from lex() reach this, so every text not matched above is ">=".
    static Op opFrom(const QString& text) {
        if (text == QLatin1String("=")) {
            return Op::Eq;
        }
        if (text == QLatin1String("<>") || text == QLatin1String("!=")) {
            return Op::Ne;
        }
        if (text == QLatin1String("<")) {
            return Op::Lt;
        }
        if (text == QLatin1String(">")) {
            return Op::Gt;
        }
        if (text == QLatin1String("<=")) {
            return Op::Le;
        }
        return Op::Ge;
    }

    // "NULL = NULL" is refused, because neither side is a value to test.
    int isNullNode(Operand subject, bool negate, int pos) {
        if (subject.kind == Operand::Null) {
            fail(message(msg::FilterNullWithNull, QString::number(pos)));
        }
        FilterExpression::Node node;
        node.kind = NodeKind::IsNull;
        node.a = subject;
        node.negate = negate;
        return add(std::move(node));
    }

    int predicate() {
        const int startPos = peek().pos;
        const Operand left = operand();
        const Token& t = peek();
        if (t.kind == Tok::Op) {
            const Op op = opFrom(next().text);
            const int rightPos = peek().pos;
            const Operand right = operand();
            // A comparison with NULL becomes an IsNull node: "x = NULL" tests IS NULL and "NULL <>
            // x" tests IS NOT NULL. Any other operator with NULL is refused.
            if (left.kind == Operand::Null || right.kind == Operand::Null) {
                if (op != Op::Eq && op != Op::Ne) {
                    fail(message(msg::FilterNullOnlyEqual,
                                 QString::number(left.kind == Operand::Null ? startPos : rightPos)));
                }
                return isNullNode(left.kind == Operand::Null ? right : left, op == Op::Ne, startPos);
            }
            FilterExpression::Node node;
            node.kind = NodeKind::Compare;
            // A constant on the left is turned round, so the evaluation meets "field op constant".
            if (left.kind == Operand::Const && right.kind == Operand::Field) {
                node.a = right;
                node.b = left;
                node.op = mirrored(op);
            } else {
                node.a = left;
                node.b = right;
                node.op = op;
            }
            return add(std::move(node));
        }
        // NULL on the left must be followed by an operator; IS, IN and LIKE after it are refused
        // here.
        if (left.kind == Operand::Null) {
            fail(message(msg::FilterNullComparisonExpected, QString::number(t.pos)));
        }
        if (isKeyword(t, "is")) {
            next();
            bool negate = false;
            if (isKeyword(peek(), "not")) {
                next();
                negate = true;
            }
            if (!isKeyword(peek(), "null")) {
                fail(message(msg::FilterNullAfterIs, QString::number(peek().pos)));
            }
            next();
            return isNullNode(left, negate, startPos);
        }
        // A NOT after the operand applies to IN, LIKE and MATCHES: "x not in (1, 2)".
        bool negate = false;
        if (isKeyword(t, "not")) {
            next();
            negate = true;
        }
        if (isKeyword(peek(), "in")) {
            next();
            return inNode(left, negate);
        }
        if (isKeyword(peek(), "like") || isKeyword(peek(), "matches")) {
            const bool like = isKeyword(next(), "like");
            // The pattern must be quoted; it is stored as a constant like any other and so also
            // gets read as a number and a date.
            if (peek().kind != Tok::String) {
                fail(message(msg::FilterPatternExpected, QString::number(peek().pos)));
            }
            FilterExpression::Node node;
            node.kind = like ? NodeKind::Like : NodeKind::Matches;
            node.a = left;
            node.b = Operand{Operand::Const, constant(next().text, true)};
            node.negate = negate;
            return add(std::move(node));
        }
        if (t.kind == Tok::End) {
            fail(message(msg::FilterEndsBeforeComparison, QString::number(t.pos)));
        }
        fail(message(msg::FilterOperatorExpected, QString::number(t.pos), t.text));
    }

    // The list takes at least one value: "in ()" fails in operand() at the ')'. Fields and NULL
    // are refused, and repeated values are kept.
    int inNode(Operand subject, bool negate) {
        if (peek().kind != Tok::LParen) {
            fail(message(msg::FilterBracketAfterIn, QString::number(peek().pos)));
        }
        next();
        FilterExpression::Node node;
        node.kind = NodeKind::In;
        node.a = subject;
        node.negate = negate;
        for (;;) {
            const Operand item = operand();
            if (item.kind != Operand::Const) {
                fail(message(msg::FilterOnlyValuesInList));
            }
            node.constants.push_back(item.index);
            if (peek().kind == Tok::Comma) {
                next();
                continue;
            }
            if (peek().kind != Tok::RParen) {
                fail(message(msg::FilterCommaOrBracketExpected, QString::number(peek().pos)));
            }
            next();
            break;
        }
        return add(std::move(node));
    }

    FilterExpression& m_e;
    std::vector<Token> m_t;
    size_t m_p = 0;
    int m_depth = 0;
    QHash<QString, int> m_fieldSlots; // case-folded name -> slot
};

// m_text keeps the text as given. *error is cleared on success and may be null.
std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text, QString* error) {
    std::unique_ptr<FilterExpression> e(new FilterExpression());
    e->m_text = text;
    QString message;
    std::vector<Token> tokens;
    if (!lex(text, &tokens, &message)) {
        if (error) {
            *error = message;
        }
        return nullptr;
    }
    // Only the End token means an empty or blank text; its single All node, at index 0, is the
    // root and lets every row pass.
    if (tokens.size() == 1) {
        e->m_nodes.push_back(Node{});
        e->m_root = 0;
        if (error) {
            error->clear();
        }
        return e;
    }
    try {
        FilterParser(*e, std::move(tokens)).run();
    } catch (const ParseFailure& failure) {
        if (error) {
            *error = failure.message;
        }
        return nullptr;
    }
    if (error) {
        error->clear();
    }
    return e;
}

} // namespace kolvu::db
