/*
 * Rewrites an SQL text for SQLite in three passes. It cuts the text into tokens that keep their
 * offset and length in the original string, marks the string literals to replace (file names where
 * a table stands, dates beside a date column), then renders the tokens back into text. Rendering
 * copies each token as written, except words that open a SUBSTRING, EXTRACT, CAST or TRIM call,
 * the CURRENT_ words, AUTOINC and file names; call arguments are rendered recursively, so nested
 * calls are rewritten too. Spaces and comments are tokens as well, so the layout survives wherever
 * nothing changes.
 */
#include "platform/db/SqlAdapter.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <optional>
#include <vector>

namespace kolvu::db {

namespace {

// Space and Comment are skipped by nextSig and prevSig; every other kind counts as significant.
enum class K { Space, Comment, Word, Number, String, QuotedName, OtherName, Punct };

// A token holds no text of its own, only a position in the string that was tokenized, so that
// string must outlive the tokens.
struct Tok {
    K kind;
    qsizetype start;
    qsizetype length;
};

// Digits cannot start a word, so they become Number tokens; isLetter is Unicode-aware, so names
// with umlauts are words.
bool wordStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}
// Only ASCII 0 to 9, unlike QChar::isDigit, which also accepts digits of other scripts.
bool asciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Quoted parts run to their closing quote (a doubled quote stays inside);
// an unclosed one runs to the end, so its text is never touched.
qsizetype quotedEnd(const QString& s, qsizetype i, QChar quote) {
    // Example: for 'it''s' at index 0, the quote at 3 is followed by another at 4, so k jumps to
    // 5; the quote at 6 has nothing after it, so the token ends at 7 and covers all seven
    // characters.
    qsizetype k = i + 1;
    while (k < s.size()) {
        if (s[k] == quote) {
            if (k + 1 < s.size() && s[k + 1] == quote) {
                k += 2;
                continue;
            }
            return k + 1;
        }
        ++k;
    }
    return s.size();
}

// Each step emits exactly one token from i to k and continues at k, so the tokens cover the text
// without gaps and their texts joined give the input back; a character no branch claims becomes a
// one-character Punct.
std::vector<Tok> tokenize(const QString& s) {
    std::vector<Tok> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        qsizetype k = i + 1;
        K kind = K::Punct;
        if (c.isSpace()) {
            while (k < n && s[k].isSpace()) {
                ++k;
            }
            kind = K::Space;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The line comment stops before the newline, which then becomes a Space token and
            // keeps the line break in the output.
            k = s.indexOf(u'\n', i);
            k = k < 0 ? n : k;
            kind = K::Comment;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // An unclosed block comment runs to the end of the text.
            k = s.indexOf(QLatin1String("*/"), i + 2);
            k = k < 0 ? n : k + 2;
            kind = K::Comment;
        } else if (c == u'\'') {
            k = quotedEnd(s, i, c);
            kind = K::String;
        } else if (c == u'"') {
            k = quotedEnd(s, i, c);
            kind = K::QuotedName;
        } else if (c == u'[' || c == u'`') {
            // A [name] or `name` ends at the first closing bracket or backtick; an unclosed one
            // runs to the end.
            const qsizetype close = s.indexOf(c == u'[' ? u']' : u'`', i + 1);
            k = close < 0 ? n : close + 1;
            kind = K::OtherName;
        } else if (asciiDigit(c) || (c == u'.' && i + 1 < n && asciiDigit(s[i + 1]))) {
            while (k < n && (asciiDigit(s[k]) || s[k] == u'.')) {
                ++k;
            }
            // The exponent is taken only when a digit follows: "2e5" is one Number, but in "2ex"
            // the Number ends after "2" and "ex" becomes a Word.
            if (k < n && (s[k] == u'e' || s[k] == u'E')) {
                qsizetype e = k + 1;
                if (e < n && (s[e] == u'+' || s[e] == u'-')) {
                    ++e;
                }
                if (e < n && asciiDigit(s[e])) {
                    k = e;
                    while (k < n && asciiDigit(s[k])) {
                        ++k;
                    }
                }
            }
            kind = K::Number;
        } else if (wordStart(c)) {
            while (k < n && wordChar(s[k])) {
                ++k;
            }
            kind = K::Word;
        } else {
            // Two-character operators are tried first, so "<=" stays one token that isComparison
            // recognises; "(", ",", ";" or a lone "=" stay single characters, and mid at the last
            // character returns one character, which matches no pair.
            static const char* const pairs[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>"};
            for (const char* p : pairs) {
                if (s.mid(i, 2) == QLatin1String(p)) {
                    k = i + 2;
                    break;
                }
            }
        }
        out.push_back({kind, i, k - i});
        i = k;
    }
    return out;
}

QString unquote(QStringView quoted) {
    // Drops the opening quote and the closing one when it is the same character, then collapses
    // doubled quotes: "a""b" gives a"b, and an unclosed "abc gives abc.
    if (quoted.size() < 2) {
        return quoted.toString();
    }
    const QChar q = quoted.front();
    QStringView inner = quoted.mid(1, quoted.size() - (quoted.back() == q ? 2 : 1));
    QString out = inner.toString();
    out.replace(QString(2, q), QString(q));
    return out;
}

bool isFileName(const QString& name) {
    // Only the suffix decides, ignoring case, so a full path such as "C:\x\Kind.DB" counts as a
    // file name too.
    return name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

QString sqlName(const QString& name) {
    // A name stays bare only if it is a plain ASCII identifier and not an SQLite keyword; "order"
    // or a name with an umlaut gets double quotes, with any quote inside doubled.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QByteArray utf8 = name.toUtf8();
    if (plain.match(name).hasMatch() &&
        !sqlite3_keyword_check(utf8.constData(), static_cast<int>(utf8.size()))) {
        return name;
    }
    QString quoted = name;
    quoted.replace(u'"', QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// 'dd.mm.yyyy' (German) and 'mm/dd/yyyy' (the US form older SQL files use) as ISO text.
std::optional<QString> isoDateLiteral(const QString& content) {
    // Day and month may have one or two digits, the year exactly four, with spaces around allowed;
    // QDate rejects impossible values such as day 31 in month 2, and such a literal is then left
    // unchanged.
    static const QRegularExpression dmy(QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})\s*$)"));
    static const QRegularExpression mdy(QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})\s*$)"));
    QDate date;
    if (const auto m = dmy.match(content); m.hasMatch()) {
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    } else if (const auto m = mdy.match(content); m.hasMatch()) {
        date = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date.toString(Qt::ISODate);
}

// Holds the SQL by reference, so it must be used while that string lives; adaptSql builds and runs
// it within one expression.
class Adapter {
public:
    // Date columns are stored in lower case, as isDateColumn looks them up; markLiterals must run
    // here, before any render, because render only reads m_replaced.
    Adapter(const QString& sql, const QStringList& dateColumns) : m_s(sql), m_t(tokenize(sql)) {
        for (const QString& c : dateColumns) {
            m_dateColumns.insert(c.toLower());
        }
        markLiterals();
    }

    QString run() { return render(0, static_cast<int>(m_t.size())); }

private:
    QStringView text(int i) const {
        return QStringView(m_s).mid(m_t[static_cast<size_t>(i)].start, m_t[static_cast<size_t>(i)].length);
    }
    K kind(int i) const { return m_t[static_cast<size_t>(i)].kind; }
    int count() const { return static_cast<int>(m_t.size()); }
    bool significant(int i) const { return kind(i) != K::Space && kind(i) != K::Comment; }

    // Returns -1 when no significant token lies before end; passing a - 1 gives the first
    // significant token at or after a, as extract, cast and trim do.
    int nextSig(int i, int end) const {
        for (++i; i < end; ++i) {
            if (significant(i)) {
                return i;
            }
        }
        return -1;
    }
    // Unlike nextSig, this searches back to the start of the whole token list, not within a range.
    int prevSig(int i) const {
        for (--i; i >= 0; --i) {
            if (significant(i)) {
                return i;
            }
        }
        return -1;
    }

    // Both checks answer false for -1 or any index outside the list, so results of nextSig and
    // prevSig can be passed in unchecked.
    bool isWord(int i, const char* word) const {
        return i >= 0 && i < count() && kind(i) == K::Word &&
               text(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(int i, const char* p) const {
        return i >= 0 && i < count() && kind(i) == K::Punct && text(i) == QLatin1String(p);
    }
    bool isComparison(int i) const {
        // Two-character operators only match because tokenize already joined them into one token.
        static const char* const ops[] = {"=", "==", "<", ">", "<=", ">=", "<>", "!="};
        for (const char* op : ops) {
            if (isPunct(i, op)) {
                return true;
            }
        }
        return false;
    }
    // Bare, double-quoted and bracketed or backtick names are all compared without quotes and
    // ignoring case.
    bool isDateColumn(int i) const {
        if (i < 0) {
            return false;
        }
        if (kind(i) == K::Word) {
            return m_dateColumns.contains(text(i).toString().toLower());
        }
        if (kind(i) == K::QuotedName || kind(i) == K::OtherName) {
            return m_dateColumns.contains(unquote(text(i)).toLower());
        }
        return false;
    }
    // The column a qualified name starting at i ends in: buch.Datum -> Datum.
    int lastNamePart(int i) const {
        // Example: for buch . Datum, the "." at i + 1 and the Word at i + 2 move i to Datum; the
        // walk stops at the first part not followed by "." and a name.
        while (i >= 0 && i + 2 < count() && isPunct(i + 1, ".") &&
               (kind(i + 2) == K::Word || kind(i + 2) == K::QuotedName)) {
            i += 2;
        }
        return i;
    }
    // "Datum", or "Datum NOT" before BETWEEN
    bool dateColumnBefore(int i) const {
        return isDateColumn(i) || (isWord(i, "not") && isDateColumn(prevSig(i)));
    }

    // fromList is set after FROM and cleared by the next clause keyword or ";", so a file name
    // after a comma is a table only in a FROM list: FROM 'buch.db', 'kind.db' replaces both
    // literals, VALUES ('a.db', 'b.db') neither.
    void markLiterals() {
        bool fromList = false;
        for (int i = 0; i < count(); ++i) {
            if (kind(i) == K::Word) {
                if (isWord(i, "from")) {
                    fromList = true;
                } else if (isWord(i, "where") || isWord(i, "on") || isWord(i, "group") ||
                           isWord(i, "order") || isWord(i, "having") || isWord(i, "set") ||
                           isWord(i, "values") || isWord(i, "select") || isWord(i, "union") ||
                           isWord(i, "limit")) {
                    fromList = false;
                }
                continue;
            }
            if (isPunct(i, ";")) {
                // A statement end clears the FROM list, so it never carries over into the next
                // statement.
                fromList = false;
            }
            if (kind(i) != K::String) {
                continue;
            }
            const QString content = unquote(text(i));
            const int p1 = prevSig(i);
            // A file-name literal is never taken for a date, even where it is not replaced.
            if (isFileName(content)) {
                if (isWord(p1, "from") || isWord(p1, "join") || isWord(p1, "update") || isWord(p1, "into") ||
                    isWord(p1, "table") || (fromList && isPunct(p1, ","))) {
                    m_replaced.insert(i, sqlName(tableNameForFile(content)));
                }
                continue;
            }
            const auto iso = isoDateLiteral(content);
            if (!iso) {
                continue;
            }
            // Three forms count: a column, then a comparison, then the literal (Datum >= 'x', also
            // SET Datum = 'x'); the literal, a comparison, then a possibly qualified column ('x' =
            // b.Datum); and a column, optionally NOT, then BETWEEN before the literal.
            const int p2 = prevSig(p1);
            const int n1 = nextSig(i, count());
            const int n2 = n1 < 0 ? -1 : nextSig(n1, count());
            bool dateContext = (isComparison(p1) && isDateColumn(p2)) ||
                               (isComparison(n1) && isDateColumn(lastNamePart(n2))) ||
                               (isWord(p1, "between") && dateColumnBefore(p2));
            // The upper bound of BETWEEN 'x' AND 'y' is found here: p1 is AND, p2 the lower
            // literal, p3 BETWEEN, and the token before p3 must be a date column.
            if (!dateContext && isWord(p1, "and") && p2 >= 0 && kind(p2) == K::String) {
                const int p3 = prevSig(p2);
                dateContext = isWord(p3, "between") && dateColumnBefore(prevSig(p3));
            }
            if (dateContext) {
                m_replaced.insert(i, QLatin1Char('\'') + *iso + QLatin1Char('\''));
            }
        }
    }

    // Returns the ")" that brings the depth back to zero, or -1 if the text before end is
    // unbalanced; render then leaves the call as written.
    int matchingParen(int open, int end) const {
        int depth = 0;
        for (int i = open; i < end; ++i) {
            if (isPunct(i, "(")) {
                ++depth;
            } else if (isPunct(i, ")")) {
                if (--depth == 0) {
                    return i;
                }
            }
        }
        return -1;
    }

    // The first word among `words` at bracket depth 0 within [from, end).
    int topLevelWord(int from, int end, std::initializer_list<const char*> words, bool last = false) const {
        // Only "(" and ")" tokens change the depth, so FROM inside a nested call or a string
        // literal is not found; with last set, the scan goes on and returns the final match at
        // depth 0.
        int depth = 0;
        int found = -1;
        for (int i = from; i < end; ++i) {
            if (isPunct(i, "(")) {
                ++depth;
            } else if (isPunct(i, ")")) {
                --depth;
            } else if (depth == 0 && kind(i) == K::Word) {
                for (const char* w : words) {
                    if (isWord(i, w)) {
                        if (!last) {
                            return i;
                        }
                        found = i;
                    }
                }
            }
        }
        return found;
    }

    // Renders recursively, so rewrites apply inside the argument too, and trims the surrounding
    // spaces.
    QString part(int from, int end) { return render(from, end).trimmed(); }

    // SUBSTRING(Titel FROM 2 FOR 3) becomes substr(Titel, 2, 3); without a top-level FROM the
    // result is empty and render copies the call as written, so SUBSTRING(x, 2, 3) stays.
    std::optional<QString> substring(int a, int b) {
        const int from = topLevelWord(a, b, {"from"});
        if (from < 0) {
            return std::nullopt;
        }
        const int forWord = topLevelWord(from + 1, b, {"for"});
        QString out = QLatin1String("substr(") + part(a, from) + QLatin1String(", ") +
                      part(from + 1, forWord < 0 ? b : forWord);
        if (forWord >= 0) {
            out += QLatin1String(", ") + part(forWord + 1, b);
        }
        return out + QLatin1Char(')');
    }

    std::optional<QString> extract(int a, int b) {
        static const std::pair<const char*, const char*> parts[] = {{"year", "%Y"},   {"month", "%m"},
                                                                    {"day", "%d"},    {"hour", "%H"},
                                                                    {"minute", "%M"}, {"second", "%S"}};
        // The unit must be the first significant token and FROM the very next one; EXTRACT(MONTH
        // FROM Datum) gives CAST(strftime('%m', Datum) AS INTEGER), so the text '05' ends as the
        // number 5, and an unknown unit leaves the call unchanged.
        const int unit = nextSig(a - 1, b);
        const int from = unit < 0 ? -1 : nextSig(unit, b);
        if (!isWord(from, "from")) {
            return std::nullopt;
        }
        for (const auto& [name, format] : parts) {
            if (isWord(unit, name)) {
                return QLatin1String("CAST(strftime('") + QLatin1String(format) + QLatin1String("', ") +
                       part(from + 1, b) + QLatin1String(") AS INTEGER)");
            }
        }
        return std::nullopt;
    }

    // Paradox writes a whole number as "12", SQLite's CAST of 12.0 gives "12.0".
    static QString textOf(const QString& e) {
        // The expression is inserted five times as text. Example: the REAL 12.0 equals its integer
        // cast and becomes '12', 12.5 becomes '12.5', and integers and texts take the ELSE branch.
        return QLatin1String("(CASE WHEN typeof(") + e + QLatin1String(") = 'real' AND ") + e +
               QLatin1String(" = CAST(") + e + QLatin1String(" AS INTEGER) THEN CAST(CAST(") + e +
               QLatin1String(" AS INTEGER) AS TEXT) ELSE CAST(") + e + QLatin1String(" AS TEXT) END)");
    }

    // Accepts only "AS type" or "AS type(n)" with nothing after: DECIMAL(10,2) fails at the ","
    // and leaves the call to SQLite, so does CAST(x AS INTEGER); CAST(Preis AS CHAR(5)) becomes
    // substr of Preis's text, from 1, 5 characters.
    std::optional<QString> cast(int a, int b) {
        const int as = topLevelWord(a, b, {"as"}, true);
        const int type = as < 0 ? -1 : nextSig(as, b);
        if (type < 0 || kind(type) != K::Word) {
            return std::nullopt;
        }
        const int open = nextSig(type, b);
        QString width;
        if (isPunct(open, "(")) {
            const int number = nextSig(open, b);
            const int close = number < 0 ? -1 : nextSig(number, b);
            if (number < 0 || kind(number) != K::Number || !isPunct(close, ")") || nextSig(close, b) >= 0) {
                return std::nullopt;
            }
            width = text(number).toString();
        } else if (open >= 0) {
            // A second word after the type, as in DOUBLE PRECISION, also leaves the cast
            // unchanged.
            return std::nullopt;
        }
        if (isWord(type, "char") || isWord(type, "varchar") || isWord(type, "character")) {
            const QString t = textOf(part(a, as));
            return width.isEmpty()
                       ? t
                       : QLatin1String("substr(") + t + QLatin1String(", 1, ") + width + QLatin1Char(')');
        }
        // A width on any type other than the character types, such as DATE(3), leaves the cast
        // unchanged.
        if (!width.isEmpty()) {
            return std::nullopt;
        }
        const char* fn = isWord(type, "date")        ? "date"
                         : isWord(type, "time")      ? "time"
                         : isWord(type, "timestamp") ? "datetime"
                                                     : nullptr;
        if (!fn) {
            return std::nullopt;
        }
        // A lone 'dd.mm.yyyy' string cast to DATE becomes date('yyyy-mm-dd') directly, since
        // SQLite's date() does not read the German form; any other expression is wrapped in
        // date(), time() or datetime() as it stands.
        const int only = nextSig(a - 1, as);
        if (isWord(type, "date") && only >= 0 && kind(only) == K::String && nextSig(only, as) < 0) {
            if (const auto iso = isoDateLiteral(unquote(text(only)))) {
                return QLatin1String("date('") + *iso + QLatin1String("')");
            }
        }
        return QLatin1String(fn) + QLatin1Char('(') + part(a, as) + QLatin1Char(')');
    }

    // TRIM(LEADING 'x' FROM Name) gives ltrim(Name, 'x'), TRIM(BOTH FROM Name) gives trim(Name)
    // because no characters lie between BOTH and FROM; TRIM(Name) without FROM is left to SQLite's
    // own trim.
    std::optional<QString> trim(int a, int b) {
        const int from = topLevelWord(a, b, {"from"});
        if (from < 0) {
            return std::nullopt;
        }
        const char* fn = "trim";
        int charsFrom = a;
        const int first = nextSig(a - 1, from);
        if (isWord(first, "both") || isWord(first, "leading") || isWord(first, "trailing")) {
            fn = isWord(first, "leading") ? "ltrim" : isWord(first, "trailing") ? "rtrim" : "trim";
            charsFrom = first + 1;
        }
        const QString chars = part(charsFrom, from);
        QString out = QLatin1String(fn) + QLatin1Char('(') + part(from + 1, b);
        if (!chars.isEmpty()) {
            out += QLatin1String(", ") + chars;
        }
        return out + QLatin1Char(')');
    }

    // end bounds both the parenthesis search and nextSig, so a rewrite never reaches past the
    // range being rendered.
    QString render(int from, int end) {
        QString out;
        for (int i = from; i < end; ++i) {
            const QStringView tokenText = text(i);
            switch (kind(i)) {
            case K::Word: {
                const int open = nextSig(i, end);
                // When no rewrite applies, the word itself is written and the parentheses and
                // arguments follow token by token in later steps.
                if (isPunct(open, "(")) {
                    const int close = matchingParen(open, end);
                    if (close > open) {
                        std::optional<QString> rewritten;
                        if (isWord(i, "substring")) {
                            rewritten = substring(open + 1, close);
                        } else if (isWord(i, "extract")) {
                            rewritten = extract(open + 1, close);
                        } else if (isWord(i, "cast")) {
                            rewritten = cast(open + 1, close);
                        } else if (isWord(i, "trim")) {
                            rewritten = trim(open + 1, close);
                        }
                        if (rewritten) {
                            out += *rewritten;
                            i = close;
                            continue;
                        }
                    }
                }
                if (isWord(i, "current_date")) {
                    out += QLatin1String("date('now', 'localtime')");
                } else if (isWord(i, "current_time")) {
                    out += QLatin1String("time('now', 'localtime')");
                } else if (isWord(i, "current_timestamp")) {
                    out += QLatin1String("datetime('now', 'localtime')");
                } else if (isWord(i, "autoinc")) {
                    out += QLatin1String("INTEGER");
                    const int primary = nextSig(i, end);
                    const int key = primary < 0 ? -1 : nextSig(primary, end);
                    if (isWord(primary, "primary") && isWord(key, "key")) {
                        out += render(i + 1, key + 1) + QLatin1String(" AUTOINCREMENT");
                        i = key;
                    }
                } else if (i + 2 < end && isPunct(i + 1, ".") && isWord(i + 2, "db")) {
                    out += sqlName(tableNameForFile(tokenText.toString())); // buch.db written without quotes
                    i += 2;
                } else {
                    out += tokenText;
                }
                break;
            }
            case K::QuotedName: {
                const QString name = unquote(tokenText);
                // Only file names are replaced; other double-quoted identifiers keep their quotes.
                out += isFileName(name) ? sqlName(tableNameForFile(name)) : tokenText.toString();
                break;
            }
            case K::String:
                // Only literals marked by markLiterals change; every other literal is copied as
                // written.
                out += m_replaced.contains(i) ? m_replaced.value(i) : tokenText.toString();
                break;
            default:
                out += tokenText;
                break;
            }
        }
        return out;
    }

    const QString& m_s;
    std::vector<Tok> m_t;
    QSet<QString> m_dateColumns;
    QHash<int, QString> m_replaced;
};

} // namespace

// Adapter compares these names ignoring case.
QStringList defaultSqlDateColumns() {
    return {
        QStringLiteral("Datum"),          QStringLiteral("Ausgabedatum"), QStringLiteral("reserviert_von"),
        QStringLiteral("reserviert_bis"), QStringLiteral("Antolin_Seit"), QStringLiteral("InvDatum"),
        QStringLiteral("CreateDate"),     QStringLiteral("UpdateDate"),   QStringLiteral("In_antolin")};
}

// lastIndexOf gives -1 for a missing separator, so a plain name is not cut. Example:
// "C:\Daten\Kind.DB" is cut after the backslash to "Kind.DB", loses ".DB" and becomes "kind"; a
// name without ".db" is only trimmed and lowered.
QString tableNameForFile(const QString& fileName) {
    QString name = fileName.trimmed();
    const qsizetype cut = std::max({name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'), name.lastIndexOf(u':')});
    if (cut >= 0) {
        name = name.mid(cut + 1);
    }
    if (isFileName(name)) {
        name.chop(3);
    }
    return name.toLower();
}

QString adaptSql(const QString& sql) {
    return adaptSql(sql, defaultSqlDateColumns());
}

QString adaptSql(const QString& sql, const QStringList& dateColumns) {
    return Adapter(sql, dateColumns).run();
}

} // namespace kolvu::db
