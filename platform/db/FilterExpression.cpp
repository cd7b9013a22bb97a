#include "platform/db/FilterExpression.h"

#include "platform/db/FilterExpressionTree.h"
#include "platform/db/GermanText.h"

#include <QDateTime>
#include <QLocale>

namespace kolvu::db {

using filter::NodeKind;
using filter::Op;
using filter::Operand;

FilterError::FilterError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

bool holds(Op op, int cmp) {
    switch (op) {
    case Op::Eq:
        return cmp == 0;
    case Op::Ne:
        return cmp != 0;
    case Op::Lt:
        return cmp < 0;
    case Op::Gt:
        return cmp > 0;
    case Op::Le:
        return cmp <= 0;
    case Op::Ge:
        return cmp >= 0;
    }
    return false;
}

template <typename T> int three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A row value sorted into what decides how it compares.
struct Value {
    enum Kind { Empty, Number, Date, DateTime, Text } kind = Empty;
    bool isInteger = false;
    qint64 integer = 0;
    double number = 0;
    QDate date;   // Date and DateTime
    QTime time;   // DateTime; midnight for Date
    QString text; // Text only

    static Value of(const QVariant& v) {
        Value r;
        if (!v.isValid() || v.isNull()) {
            return r;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            r.kind = Number;
            r.isInteger = true;
            r.integer = v.toLongLong();
            r.number = static_cast<double>(r.integer);
            return r;
        case QMetaType::Double:
        case QMetaType::Float:
            r.kind = Number;
            r.number = v.toDouble();
            return r;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (d.isValid()) {
                r.kind = Date;
                r.date = d;
                r.time = QTime(0, 0);
            }
            return r;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (dt.isValid()) {
                r.kind = DateTime;
                r.date = dt.date();
                r.time = dt.time();
            }
            return r;
        }
        case QMetaType::Bool:
            r.kind = Text;
            r.text = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
            return r;
        case QMetaType::QByteArray:
            r.text = QString::fromUtf8(v.toByteArray());
            break;
        default:
            r.text = v.toString();
            break;
        }
        r.kind = r.text.isEmpty() ? Empty : Text;
        return r;
    }

    static Value ofConstant(const FilterExpression::Constant& c) {
        Value r;
        if (c.text.isEmpty()) {
            return r;
        }
        if (c.isNumber) {
            r.kind = Number;
            r.isInteger = c.isInteger;
            r.integer = c.integer;
            r.number = c.number;
            return r;
        }
        r.kind = Text;
        r.text = c.text;
        return r;
    }

    QString asText() const {
        switch (kind) {
        case Empty:
            return QString();
        case Number:
            return isInteger ? QString::number(integer)
                             : QString::number(number, 'g', QLocale::FloatingPointShortest);
        case Date:
            return date.toString(Qt::ISODate);
        case DateTime:
            return QDateTime(date, time).toString(Qt::ISODate);
        case Text:
            return text;
        }
        return QString();
    }
};

int compareNumbers(bool aInt, qint64 ai, double ad, bool bInt, qint64 bi, double bd) {
    if (aInt && bInt) {
        return three(ai, bi);
    }
    return three(ad, bd);
}

// Dates with their times, compared without building QDateTime values
// (which would look up the time zone for every row).
int moment(const QDate& da, const QTime& ta, const QDate& db, const QTime& tb) {
    if (int r = three(da, db)) {
        return r;
    }
    return three(ta, tb);
}

int compareText(const QString& a, const QString& b, bool ci) {
    return germanCompare(a, b, !ci);
}

// Two row values (field with field, or with a constant taken as a value).
int compareValues(const Value& a, const Value& b, bool ci) {
    if (a.kind == Value::Number && b.kind == Value::Number) {
        return compareNumbers(a.isInteger, a.integer, a.number, b.isInteger, b.integer, b.number);
    }
    const bool aDate = a.kind == Value::Date || a.kind == Value::DateTime;
    const bool bDate = b.kind == Value::Date || b.kind == Value::DateTime;
    if (aDate && bDate) {
        return moment(a.date, a.time, b.date, b.time);
    }
    return compareText(a.asText(), b.asText(), ci);
}

} // namespace

class FilterEvaluator {
public:
    template <typename Get>
    static bool eval(const FilterExpression& e, int n, const Get& get, bool ci, bool partial) {
        const FilterExpression::Node& node = e.m_nodes[static_cast<size_t>(n)];
        switch (node.kind) {
        case NodeKind::All:
            return true;
        case NodeKind::And:
            for (int child : node.children) {
                if (!eval(e, child, get, ci, partial)) {
                    return false;
                }
            }
            return true;
        case NodeKind::Or:
            for (int child : node.children) {
                if (eval(e, child, get, ci, partial)) {
                    return true;
                }
            }
            return false;
        case NodeKind::Not:
            return !eval(e, node.left, get, ci, partial);
        case NodeKind::IsNull:
            return (valueOf(e, node.a, get).kind == Value::Empty) != node.negate;
        case NodeKind::Compare: {
            const Value a = valueOf(e, node.a, get);
            if (node.b.kind == Operand::Const) {
                return compareWithConstant(node.op, a, e.m_constants[static_cast<size_t>(node.b.index)], ci,
                                           partial);
            }
            return holds(node.op, compareValues(a, valueOf(e, node.b, get), ci));
        }
        case NodeKind::In: {
            const Value a = valueOf(e, node.a, get);
            bool found = false;
            for (int k : node.constants) {
                if (compareWithConstant(Op::Eq, a, e.m_constants[static_cast<size_t>(k)], ci, false)) {
                    found = true;
                    break;
                }
            }
            return found != node.negate;
        }
        case NodeKind::Like:
        case NodeKind::Matches: {
            const Value a = valueOf(e, node.a, get);
            const QString& pattern = e.m_constants[static_cast<size_t>(node.b.index)].text;
            const Wildcards w = node.kind == NodeKind::Like ? Wildcards{U'%', U'_'} : Wildcards{U'*', U'?'};
            return wildcardMatch(a.asText(), pattern, w, ci) != node.negate;
        }
        }
        return false;
    }

private:
    template <typename Get>
    static Value valueOf(const FilterExpression& e, const Operand& o, const Get& get) {
        switch (o.kind) {
        case Operand::Field:
            return Value::of(get(o.index));
        case Operand::Const:
            return Value::ofConstant(e.m_constants[static_cast<size_t>(o.index)]);
        case Operand::Null:
            break;
        }
        return Value();
    }

    static bool compareWithConstant(Op op, const Value& a, const FilterExpression::Constant& c, bool ci,
                                    bool partial) {
        if (a.kind == Value::Number && c.isNumber) {
            return holds(op,
                         compareNumbers(a.isInteger, a.integer, a.number, c.isInteger, c.integer, c.number));
        }
        if (a.kind == Value::Date || a.kind == Value::DateTime) {
            if (c.date.isValid()) {
                if (!c.time.isValid()) {
                    return holds(op, three(a.date, c.date)); // a date alone: by the day
                }
                return holds(op, moment(a.date, a.time, c.date, c.time));
            }
            if (!c.text.trimmed().isEmpty()) {
                return false; // no date: nothing to compare a date with
            }
        }
        const QString text = a.asText();
        if (op == Op::Eq || op == Op::Ne) {
            bool equal;
            if (partial && c.hasPrefix) {
                // (A null QString begins with nothing, not even with "".)
                equal = c.prefix.isEmpty() ||
                        (ci ? germanFoldedStartsWith(text, c.prefixFolded) : text.startsWith(c.prefix));
            } else {
                equal = ci ? germanFoldedEquals(text, c.folded) : text == c.text;
            }
            return equal == (op == Op::Eq);
        }
        return holds(op, compareText(text, c.text, ci));
    }
};

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const std::function<QVariant(const QString& field, bool* found)>& value,
                               bool caseInsensitive, bool partialCompare) const {
    const auto get = [&](int slot) {
        const QString& name = m_fields[slot];
        bool found = true;
        QVariant v = value(name, &found);
        if (!found) {
            throw FilterError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
        }
        return v;
    };
    return FilterEvaluator::eval(*this, m_root, get, caseInsensitive, partialCompare);
}

QStringList FilterExpression::fieldNames() const {
    return m_fields;
}

bool FilterExpression::bind(const std::function<int(const QString&)>& indexOf, QString* error) {
    std::vector<int> indices;
    indices.reserve(static_cast<size_t>(m_fields.size()));
    for (const QString& name : m_fields) {
        const int index = indexOf(name);
        if (index < 0) {
            m_bound = false;
            if (error) {
                *error = QStringLiteral("Feld '%1' nicht gefunden").arg(name);
            }
            return false;
        }
        indices.push_back(index);
    }
    m_indices = std::move(indices);
    m_bound = true;
    if (error) {
        error->clear();
    }
    return true;
}

bool FilterExpression::isBound() const {
    return m_bound;
}

bool FilterExpression::matchesIndexed(const std::function<QVariant(int)>& value, bool caseInsensitive,
                                      bool partialCompare) const {
    if (!m_bound) {
        throw FilterError(QStringLiteral("Der Filter \"%1\" ist an keine Tabelle gebunden.").arg(m_text));
    }
    const auto get = [&](int slot) { return value(m_indices[static_cast<size_t>(slot)]); };
    return FilterEvaluator::eval(*this, m_root, get, caseInsensitive, partialCompare);
}

bool FilterExpression::isEmpty() const {
    return m_nodes.size() == 1 && m_nodes[0].kind == NodeKind::All;
}

QString FilterExpression::text() const {
    return m_text;
}

} // namespace kolvu::db
