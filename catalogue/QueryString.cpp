/*
 * Turns the rows of the search dialog into one condition text. For each row a temporary RowText
 * reads the row's control and operator and returns its comparison, or nothing when the row asks
 * for nothing; BuildQueryString joins the non-empty results with " and " or " or ". A problem
 * inside a row is thrown as a Failure and caught by BuildQueryString, which stops at that row and
 * reports the problem, the row index, whether the "to" field is meant and the message. Values go
 * between single quotes through quoteValue, field names through fieldRef.
 */
#include "catalogue/QueryString.h"

#include "catalogue/QueryDates.h"
#include "catalogue/QueryEntry.h"
#include "platform/core/Formats.h"
#include "platform/core/Text.h"

namespace kolvu {

namespace {

// A field name as the filter reads it: plain names stand as they are, anything
// else (blanks, signs, a keyword) in square brackets.
QString fieldRef(const QString& name) {
    static const QStringList keywords = {utf8("and"), utf8("or"),   utf8("not"),     utf8("is"),
                                         utf8("in"),  utf8("like"), utf8("matches"), utf8("null")};
    // Plain means a letter or underscore first, then only letters, digits, "_", "#" and "$", and
    // no keyword in any case: "Name" stays, while "Order Date", "2nd" and "NULL" become "[Order
    // Date]", "[2nd]" and "[NULL]".
    bool plain = !name.isEmpty() && (name[0].isLetter() || name[0] == u'_');
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$')) {
            plain = false;
        }
    }
    if (plain && !keywords.contains(name, Qt::CaseInsensitive)) {
        return name;
    }
    return u'[' + name + u']';
}

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

struct Failure {
    explicit Failure(QueryProblem p, bool inSecond = false, QString text = {})
        : problem(p), second(inSecond), message(std::move(text)) {}
    QueryProblem problem;
    bool second;
    QString message;
};

// Holds a reference to its row, so it must not outlive it; BuildQueryString makes one per row and
// drops it at once.
class RowText {
public:
    RowText(const QueryRow& row, bool orJoin, TQueryType queryType, TWildCard wildcardType)
        : m_row(row), m_n(fieldRef(row.fieldName)), m_or(orJoin), m_queryType(queryType),
          m_wildcard(wildcardType) {}

    // Empty when the row asks for nothing; throws Failure.
    QString build() const {
        switch (m_row.control) {
        case QueryRow::Control::CheckBox:
            // Grey asks for nothing; otherwise the field is compared with the value stored for the
            // checked or the unchecked state.
            if (m_row.checkState == Qt::PartiallyChecked) {
                return {};
            }
            return m_n + utf8(" = ") + utf8(" '") +
                   quoteValue(m_row.checkState == Qt::Checked ? m_row.valueChecked : m_row.valueUnchecked) +
                   utf8("'");
        case QueryRow::Control::RadioGroup:
            if (m_row.itemIndex < 0) {
                return {};
            }
            // A chosen item beyond the values list has nothing to compare with, so the row is
            // refused rather than skipped.
            if (m_row.itemIndex >= m_row.values.size()) {
                throw Failure(QueryProblem::NoRadioValue);
            }
            return m_n + utf8(" = ") + utf8(" '") + quoteValue(m_row.values.at(m_row.itemIndex)) + utf8("'");
        default:
            break;
        }
        const QString& op = m_row.operatorText;
        if (op.isEmpty()) {
            return {};
        }
        const bool range = isRangeOperator(op);
        // Tested before the operator is looked up, so an unknown operator without a value gives
        // nothing rather than an error. For a range one filled bound is enough to go on:
        // "zwischen" with "" and "5" reaches the check below and fails with MissingBound, second
        // false.
        if (!isNullOperator(op) && blank(m_row.value) && (!range || blank(m_row.second))) {
            return {}; // an operator without a value is no criterion
        }
        const QString code = m_row.operators.codeOf(op);
        if (code.isEmpty()) {
            throw Failure(QueryProblem::InvalidOperator);
        }
        if (isNullOperator(op)) {
            // The code decides, not the shown text, so "is empty" and "is null" both give " is
            // null".
            return m_n + (code == utf8("is null") ? utf8(" is null") : utf8(" is not null"));
        }
        if (range) {
            if (blank(m_row.value) || blank(m_row.second)) {
                throw Failure(QueryProblem::MissingBound, blank(m_row.second));
            }
            return m_row.control == QueryRow::Control::DateEdit ? dateRange(op == utf8(kZwischen))
                                                                : plainRange(op == utf8(kZwischen));
        }
        if (m_row.control == QueryRow::Control::DateEdit) {
            // The text is read in the edit format and written in the output format; a date row in
            // list mode is an Edit and takes the path below instead.
            return m_n + utf8(" ") + code + utf8(" '") + quoteValue(date(m_row.value, false)) + utf8("' ");
        }
        // With a list operator entryError tests each element, so list() only sees elements that
        // fit the type.
        check(m_row.value, false);
        if (isListOperator(op)) {
            return list(code);
        }
        if (op == utf8(kBeginntMit)) {
            return beginsWith(code);
        }
        if (code == utf8("like") || code == utf8("matches")) {
            return contains(code);
        }
        return m_n + utf8(" ") + code + utf8(" '") + quoteValue(m_row.value) + utf8("'");
    }

private:
    void check(const QString& text, bool second) const {
        if (auto message = entryError(text, m_row.fieldType, m_row.operatorText)) {
            throw Failure(QueryProblem::InvalidValue, second, *message);
        }
    }

    QString date(const QString& text, bool second) const {
        const auto value = readQueryDate(text, m_row.editFormat, m_row.showTime);
        if (!value) {
            throw Failure(QueryProblem::InvalidDate, second);
        }
        return writeQueryDate(*value, m_row.outputFormat);
    }

    // Only an or-join brackets an inside range; the outside form below is always bracketed because
    // its own "or" would otherwise mix with an and-join.
    QString bracketed(const QString& text) const { return m_or ? u'(' + text + u')' : text; }

    QString plainRange(bool inside) const {
        check(m_row.value, false);
        check(m_row.second, true);
        const QString a = quoteValue(m_row.value);
        const QString b = quoteValue(m_row.second);
        // For field Preis with "10" and "20", inside gives "Preis >=  '10' and Preis <=  '20'",
        // outside "(Preis <  '10' or Preis >  '20')".
        if (inside) {
            return bracketed(m_n + utf8(" >= ") + utf8(" '") + a + utf8("' and ") + m_n + utf8(" <= ") +
                             utf8(" '") + b + utf8("'"));
        }
        // Outside the range: below the first value or above the second.
        return utf8("(") + m_n + utf8(" < ") + utf8(" '") + a + utf8("' or ") + m_n + utf8(" > ") +
               utf8(" '") + b + utf8("')");
    }

    QString dateRange(bool inside) const {
        const QString a = quoteValue(date(m_row.value, false));
        // The second bound is read with second set, so a failing "to" date is reported against the
        // "to" field.
        const QString b = quoteValue(date(m_row.second, true));
        if (inside) {
            return bracketed(m_n + utf8(" ") + utf8(" >= ") + utf8(" '") + a + utf8("'") + utf8(" and ") +
                             m_n + utf8(" ") + utf8(" <= ") + utf8(" '") + b + utf8("'"));
        }
        return utf8("(") + m_n + utf8(" ") + utf8(" < ") + utf8(" '") + a + utf8("'") + utf8(" or ") + m_n +
               utf8(" ") + utf8(" > ") + utf8(" '") + b + utf8("'") + utf8(")");
    }

    QString list(const QString& code) const {
        const bool dates = m_row.fieldType == db::FieldType::Date;
        QStringList elements;
        for (const QString& element : m_row.value.split(u',')) {
            QString e = element.trimmed();
            // Dates of a list are typed like every other date and written as the date rows write them.
            if (dates && !e.isEmpty()) {
                // A date element becomes midnight of that day in the output format; an empty
                // element stays an empty constant.
                e = writeQueryDate(QDateTime(Formats::parseDate(e), QTime(0, 0)), m_row.outputFormat);
            }
            elements << quoteValue(e);
        }
        // Elements "1, 2" with code "in" give "Nr in ('1','2')".
        return m_n + utf8(" ") + code + utf8(" ('") + elements.join(utf8("','")) + utf8("')");
    }

    QString beginsWith(const QString& code) const {
        const QString a = m_row.value.trimmed();
        // With SQL and like, "%" is appended unless the entry holds one, so "Mül" gives "Name like
        // 'Mül%'"; otherwise the star is the wildcard, and a filter gives "Name = 'Mül*'".
        if (m_queryType == qtSQL && m_wildcard == wcLike) {
            return m_n + utf8(" ") + code + utf8(" '") + quoteValue(a) +
                   (a.contains(u'%') ? utf8("'") : utf8("%'"));
        }
        if (code == utf8("matches")) {
            const bool wild = a.contains(u'*');
            return m_n + utf8(" ") + code + utf8(" '") + quoteValue(a) + (wild ? utf8("'") : utf8("*'"));
        }
        // An entry with a star of its own says where the wildcard goes: it stays as typed.
        return m_n + utf8(" ") + code + utf8(" '") + quoteValue(a) +
               (a.contains(u'*') ? utf8("'") : utf8("*'"));
    }

    QString contains(const QString& code) const {
        const QString a = m_row.value.trimmed();
        // A like pattern gets "%" on both sides unless it already holds one; other codes get "*"
        // on both sides unless the entry holds "*" or "?", so "ab" gives "'*ab*'".
        if (m_wildcard == wcLike) {
            return m_n + utf8(" ") + code +
                   (a.contains(u'%') ? utf8(" '") + quoteValue(a) + utf8("'")
                                     : utf8(" '%") + quoteValue(a) + utf8("%'"));
        }
        const bool wild = a.contains(u'*') || a.contains(u'?');
        return m_n + utf8(" ") + code +
               (wild ? utf8(" '") + quoteValue(a) + utf8("'") : utf8(" '*") + quoteValue(a) + utf8("*'"));
    }

    const QueryRow& m_row;
    QString m_n;
    bool m_or;
    TQueryType m_queryType;
    TWildCard m_wildcard;
};

} // namespace

QString quoteValue(const QString& value) {
    QString quoted = value;
    // "it's" becomes "it''s".
    quoted.replace(u'\'', QStringLiteral("''"));
    return quoted;
}

QueryBuild BuildQueryString(const std::vector<QueryRow>& rows, TRelation relationship, TQueryType queryType,
                            TWildCard wildcardType) {
    QueryBuild result;
    const bool orJoin = relationship == rlOr;
    const QString joiner = orJoin ? utf8(" or ") : utf8(" and ");
    QStringList parts;
    for (size_t i = 0; i < rows.size(); ++i) {
        try {
            const QString part = RowText(rows[i], orJoin, queryType, wildcardType).build();
            // Rows that give nothing are left out, so three rows of which the first asks for
            // nothing give two parts and one joiner.
            if (!part.isEmpty()) {
                parts << part;
            }
        } catch (const Failure& failure) {
            // The first failure ends the build; text stays empty and row is the index into rows.
            result.problem = failure.problem;
            result.row = int(i);
            result.second = failure.second;
            result.message = failure.message;
            return result;
        }
    }
    result.text = parts.join(joiner);
    return result;
}

} // namespace kolvu
