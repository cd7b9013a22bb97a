#pragma once
// The expression language of report templates: literals, names, operators and
// a small set of functions, evaluated to typed values (QVariant: qint64,
// double, QString, QDate, QDateTime, bool, or null).
//
//   literals     12  1.5  'text' ('' is a quote inside)
//   names        Titel  frDSDruck.Titel (always a field)  Page  TotalPages  Line
//   operators    or  and  not  =  <>  <  >  <=  >=  +  -  *  /  div  mod  (unary -)
//   functions    IIF(c, a, b)  FormatFloat(fmt, n)  FormatDate(fmt, d)  Date()  Now()
//                DaysBetween(from, to)  ToDate(text)  ToNumber(text)  Str(v)  Trim(s)
//                Upper(s)  Lower(s)  Copy(s, from, count)  Length(s)  IsEmpty(v)
//                Sum(e)  Count()  Avg(e)  Min(e)  Max(e)
//
// "+" joins texts when either side is a text; date - date gives days, date + n a
// date. Null counts as 0 in arithmetic and as '' in texts. Whole numbers are
// computed exactly; a result beyond 64 bits becomes a fraction number. An
// aggregate cannot stand inside another. Names and function names ignore case.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kolvu::report {

struct ExprNode;

// How deep brackets, function calls, "not" and signs may nest in an
// expression: deeper texts are refused, so that neither parsing nor evaluating
// can exhaust the stack. Chains of operators may be as long as the text.
inline constexpr int kMaxExpressionDepth = 100;

// Where a parse went wrong: the offset into the expression text.
struct ExprError {
    QString message;
    int offset = 0;
};

// What an expression reads, for the template check.
struct ExprNames {
    QStringList fields;    // names written as frDSDruck.X
    QStringList bareNames; // plain names: a variable or a field
    bool usesTotalPages = false;
    bool usesAggregates = false;
};

// The values an expression can reach while it is evaluated.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    // A bare name: a variable or a field. False when unknown.
    virtual bool lookupName(const QString& name, QVariant* value) const = 0;
    // A name written frDSDruck.X.
    virtual bool lookupField(const QString& name, QVariant* value) const = 0;
    virtual qint64 page() const { return 0; }
    virtual qint64 totalPages() const { return 0; }
    virtual qint64 line() const { return 0; }
    // Rows of the aggregate scope (the group, the page or the whole report):
    // calls evaluate for each row with the row made current.
    virtual void forEachScopeRow(const std::function<void()>& evaluate) const {}
};

class Expression {
public:
    Expression();
    ~Expression();
    Expression(const Expression&);
    Expression& operator=(const Expression&);
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Parses the text; false with *error when it is not an expression.
    static bool parse(const QString& text, Expression* result, ExprError* error);

    bool isNull() const { return !m_root; }
    const QString& text() const { return m_text; }
    // Evaluates; an error at run time (a text where a number must be) gives a
    // null value and sets *error when given.
    QVariant evaluate(const ExprContext& context, QString* error = nullptr) const;
    ExprNames names() const;

private:
    QString m_text;
    std::shared_ptr<const ExprNode> m_root;
};

// A text with expressions in square brackets: "Seite [Page] von [TotalPages]".
// "[[" stands for a literal "[".
class TextTemplate {
public:
    static bool parse(const QString& text, TextTemplate* result, ExprError* error);
    bool isConstant() const { return m_parts.size() <= 1 && (m_parts.empty() || m_parts[0].literal); }
    QString evaluate(const ExprContext& context, QString* error = nullptr) const;
    ExprNames names() const;
    // A single expression with nothing around it (a barcode's code, a group key).
    const Expression* soleExpression() const;

private:
    struct Part {
        bool literal = true;
        QString text;
        Expression expression;
    };
    std::vector<Part> m_parts;
};

// Text forms of values as the report prints them: dates in the short date
// format, numbers with the current decimal separator and no trailing ".0".
QString valueToText(const QVariant& value);
// "0.00", "#,##0.00", "0": decimals after the point, grouping where "," appears.
QString formatFloat(const QString& pattern, double value);

} // namespace kolvu::report
