/*
 * Evaluates a parsed filter against one row at a time. The filter is a tree of nodes, a list of
 * constants and a list of field names whose positions are the slots that nodes refer to. One
 * recursive FilterEvaluator::eval serves four access paths: by name (matches), by index after
 * bind() (matchesIndexed), and over stored cells after bindColumns() (matchesCells,
 * matchesSlotCells). On the cell paths each leaf first tries to settle its answer from the stored
 * bytes and field type, and only on Ask builds the value and compares it the ordinary way, so both
 * routes must give the same answer. bind() must come before bindColumns(), which also prepares the
 * UTF-8 forms of the constants that the byte shortcuts read.
 */
#include "platform/db/FilterExpression.h"

#include "platform/db/Messages.h"

#include "platform/db/FilterExpressionTree.h"
#include "platform/db/GermanText.h"
#include "platform/db/RowStore.h"

#include <QDateTime>
#include <QLocale>

#include <cstring>

namespace kolvu::db {

using filter::NodeKind;
using filter::Op;
using filter::Operand;

FilterError::FilterError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

// Turns a three-way result (<0, 0, >0) into the truth of a comparison operator.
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

// Three-way comparison built from operator< alone, so it serves QDate, QTime, qint64 and double
// alike.
template <typename T> int three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A row value sorted into what decides how it compares.
struct Value {
    // Empty covers NULL, invalid dates and empty text alike, so IS NULL holds for "" and an empty
    // text compares like NULL.
    enum Kind { Empty, Number, Date, DateTime, Text } kind = Empty;
    bool isInteger = false;
    qint64 integer = 0;
    double number = 0;
    QDate date;   // Date and DateTime
    QTime time;   // DateTime; midnight for Date
    QString text; // Text only

    // Integer types keep both the exact qint64 and its double, so a later comparison can use
    // either. Bool becomes the text "T" or "F".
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
        // Text and bytes end here: an empty result counts as Empty, any other as Text.
        r.kind = r.text.isEmpty() ? Empty : Text;
        return r;
    }

    // A constant with empty text is Empty. A numeric constant keeps its own integer flag and
    // value.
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

    // The common text form used when kinds differ. Dates come out in ISO form, and doubles in
    // their shortest form (0.1 gives "0.1").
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

// Two integers compare exactly as qint64; if either side is not an integer both compare as
// doubles. For example, 9007199254740993 and 9007199254740992 differ as integers but are equal as
// doubles.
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

// ci is passed inverted as germanCompare's third argument.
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

// What a stored cell decides on its own, without building its value:
// a leaf holds (Yes) or not (No), or the cell must be read as a value (Ask).
enum class Decided { No, Yes, Ask };

Decided decided(bool holds) {
    return holds ? Decided::Yes : Decided::No;
}

bool isAsciiByte(char c) {
    return (static_cast<unsigned char>(c) & 0x80) == 0;
}

// Lowers only A to Z, by 32 ('A' 65 becomes 'a' 97). Every other byte, including the bytes of
// non-ASCII characters, is left as it is.
char asciiLowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// An empty text counts as all ASCII.
bool allAscii(const char* data, quint32 size) {
    for (quint32 i = 0; i < size; ++i) {
        if (!isAsciiByte(data[i])) {
            return false;
        }
    }
    return true;
}

// Whether the text begins with an ASCII prefix, case-sensitive as QString::startsWith:
// a byte that is not ASCII decodes to a character that is not either.
bool bytesStartWith(const char* data, quint32 size, const QByteArray& prefix) {
    // Comparing the UTF-8 bytes is exact here because the prefix is pure ASCII, so a byte match is
    // a character match.
    const auto n = quint32(prefix.size());
    return size >= n && std::memcmp(data, prefix.constData(), n) == 0;
}

// Whether the character that starts at `data` (not ASCII) folds to a character
// that is not ASCII either, whatever follows: the letters and signs of Latin-1
// and Latin Extended-A, but for "ß", "İ" and "ſ" (which fold to ASCII letters).
bool foldsApartFromAscii(const char* data, quint32 size) {
    // Only two-byte sequences with lead 0xC2 to 0xC5 are considered, which covers U+0080 to
    // U+017F. Anything else, including a broken sequence, returns false, and the caller then
    // answers Ask.
    const auto lead = static_cast<unsigned char>(data[0]);
    if (size < 2 || (lead != 0xC2 && lead != 0xC3 && lead != 0xC4 && lead != 0xC5)) {
        return false;
    }
    const auto trail = static_cast<unsigned char>(data[1]);
    if ((trail & 0xC0) != 0x80) {
        return false;
    }
    // The code point takes 5 bits from the lead byte and 6 from the trail byte: "ä" is C3 A4,
    // giving (3 << 6) | 0x24 = 0xE4.
    const char32_t c = (char32_t(lead & 0x1F) << 6) | char32_t(trail & 0x3F);
    return c != 0xDF && c != 0x130 && c != 0x17F;
}

// Whether the text begins with an ASCII prefix in German folding (lower case).
// An ASCII character followed by a character that does not combine with it is
// not composed, and folds as ASCII; where a byte that is not ASCII could change
// that, Ask.
Decided foldedBytesStartWith(const char* data, quint32 size, const QByteArray& folded) {
    const auto n = quint32(folded.size());
    // A character followed by another that cannot be composed with it folds on its own.
    const auto settledAfter = [&](quint32 at) {
        return at + 1 >= size || isAsciiByte(data[at + 1]) ||
               foldsApartFromAscii(data + at + 1, size - at - 1);
    };
    // Each prefix byte must match the lowered text byte at the same position.
    for (quint32 k = 0; k < n; ++k) {
        if (k >= size) {
            return Decided::No; // an ASCII text shorter than the prefix
        }
        if (!isAsciiByte(data[k])) {
            // A non-ASCII character where the prefix still needs ASCII settles No only if it
            // cannot fold to ASCII. "ß", for example, could, so that case is Ask.
            return foldsApartFromAscii(data + k, size - k) ? Decided::No : Decided::Ask;
        }
        if (asciiLowerByte(data[k]) != folded[k]) {
            // A mismatch counts only if the next character cannot combine with this one and change
            // how it folds.
            return settledAfter(k) ? Decided::No : Decided::Ask;
        }
    }
    // All prefix bytes matched. The answer is Yes only if the character after the prefix cannot
    // combine with the last matched one: with prefix "ab", both "abc" and "ab" give Yes.
    return n == 0 || settledAfter(n - 1) ? Decided::Yes : Decided::Ask;
}

// A stored date text "yyyy-MM-dd..." as a date field reads it; false when the
// first ten bytes are anything else (the value then decides).
bool isoDateOf(const char* data, quint32 size, QDate* date) {
    // The four, two and two digit groups are read by hand. Year 0 is refused, so the value path
    // decides. A month of 13 still returns true with an invalid QDate, which the caller treats as
    // an empty date.
    if (size < 10 || data[4] != '-' || data[7] != '-') {
        return false;
    }
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8};
    const int length[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < length[p]; ++i) {
            const char c = data[from[p] + i];
            if (c < '0' || c > '9') {
                return false;
            }
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    if (parts[0] == 0) {
        return false;
    }
    // The eleventh byte must start a character, so that the first ten bytes are the first ten characters.
    if (size > 10 && (static_cast<unsigned char>(data[10]) & 0xC0) == 0x80) {
        return false;
    }
    *date = QDate(parts[0], parts[1], parts[2]);
    return true;
}

// Fills the UTF-8 bytes and ASCII flags of the constant's text, folded text, prefix and folded
// prefix. The byte shortcuts use each form only when its flag is set.
void prepareForCells(FilterExpression::Constant& c) {
    const auto utf8 = [](const QString& text, QByteArray* bytes, bool* ascii) {
        *bytes = text.toUtf8();
        *ascii = allAscii(bytes->constData(), quint32(bytes->size()));
    };
    utf8(c.text, &c.textUtf8, &c.textAscii);
    utf8(c.folded, &c.foldedUtf8, &c.foldedAscii);
    utf8(c.prefix, &c.prefixUtf8, &c.prefixAscii);
    utf8(c.prefixFolded, &c.prefixFoldedUtf8, &c.prefixFoldedAscii);
}
} // namespace

// A single eval template serves all access paths. Get::kCells decides at compile time whether the
// stored-cell shortcuts are compiled in, and every shortcut falls back to the value path on Ask.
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
        // negate turns IS NULL into IS NOT NULL. The value path sees NULL, invalid dates and empty
        // text as Empty.
        case NodeKind::IsNull: {
            if constexpr (Get::kCells) {
                CellView cell;
                FieldType type;
                if (get.cell(node.a, &cell, &type)) {
                    const Decided empty = cellIsEmpty(cell, type);
                    if (empty != Decided::Ask) {
                        return (empty == Decided::Yes) != node.negate;
                    }
                }
            }
            return (valueOf(e, node.a, get).kind == Value::Empty) != node.negate;
        }
        // The cell shortcut applies only when the right side is a constant; a field compared with
        // a field always goes through values.
        case NodeKind::Compare: {
            if constexpr (Get::kCells) {
                CellView cell;
                FieldType type;
                if (node.b.kind == Operand::Const && get.cell(node.a, &cell, &type)) {
                    const Decided d = cellWithConstant(
                        node.op, cell, type, e.m_constants[static_cast<size_t>(node.b.index)], ci, partial);
                    if (d != Decided::Ask) {
                        return d == Decided::Yes;
                    }
                }
            }
            const Value a = valueOf(e, node.a, get);
            if (node.b.kind == Operand::Const) {
                return compareWithConstant(node.op, a, e.m_constants[static_cast<size_t>(node.b.index)], ci,
                                           partial);
            }
            return holds(node.op, compareValues(a, valueOf(e, node.b, get), ci));
        }
        // IN means exact equality even under partial compare. One Ask ends the cell loop, and the
        // whole list is then checked again on the value, so the two routes are never mixed.
        case NodeKind::In: {
            if constexpr (Get::kCells) {
                CellView cell;
                FieldType type;
                if (get.cell(node.a, &cell, &type)) {
                    bool found = false;
                    bool settled = true;
                    for (int k : node.constants) {
                        const Decided d = cellWithConstant(Op::Eq, cell, type,
                                                           e.m_constants[static_cast<size_t>(k)], ci, false);
                        if (d == Decided::Ask) {
                            settled = false;
                            break;
                        }
                        if (d == Decided::Yes) {
                            found = true;
                            break;
                        }
                    }
                    if (settled) {
                        return found != node.negate;
                    }
                }
            }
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
        // LIKE uses % and _ as wildcards, MATCHES uses * and ?. Both match against the constant's
        // text. The byte matcher is used only for text cells of text fields.
        case NodeKind::Like:
        case NodeKind::Matches: {
            const FilterExpression::Constant& c = e.m_constants[static_cast<size_t>(node.b.index)];
            const Wildcards w = node.kind == NodeKind::Like ? Wildcards{U'%', U'_'} : Wildcards{U'*', U'?'};
            if constexpr (Get::kCells) {
                CellView cell;
                FieldType type;
                if (get.cell(node.a, &cell, &type) && cell.tag == CellView::Text && isText(type)) {
                    return wildcardMatchUtf8(cell.data, int(cell.size), c.textUtf8.constData(),
                                             int(c.textUtf8.size()), w, ci) != node.negate;
                }
            }
            const Value a = valueOf(e, node.a, get);
            const QString& pattern = c.text;
            return wildcardMatch(a.asText(), pattern, w, ci) != node.negate;
        }
        }
        return false;
    }

private:
    // The field types whose stored text is the value's text.
    static bool isText(FieldType type) {
        return type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown;
    }

    // Mirrors Value::of: NULL is empty, and a text cell of a text field is empty exactly when it
    // has no bytes. Other types must be built to know.
    static Decided cellIsEmpty(const CellView& cell, FieldType type) {
        if (cell.tag == CellView::Null) {
            return Decided::Yes;
        }
        if (cell.tag == CellView::Text && isText(type)) {
            return decided(cell.size == 0);
        }
        return Decided::Ask;
    }

    // A cell of a field beside a constant, decided as compareWithConstant()
    // decides the cell's value where the stored form settles it.
    static Decided cellWithConstant(Op op, const CellView& cell, FieldType type,
                                    const FilterExpression::Constant& c, bool ci, bool partial) {
        switch (cell.tag) {
        case CellView::Null:
            return decided(compareWithConstant(op, Value(), c, ci, partial));
        case CellView::Integer:
        case CellView::Real: {
            if (!c.isNumber) {
                break;
            }
            const bool whole = cell.tag == CellView::Integer;
            // Whole numbers of integer fields compare exactly against the constant, as Value::of
            // would read them.
            if (whole &&
                (type == FieldType::Integer || type == FieldType::AutoInc || type == FieldType::Unknown)) {
                const qint64 i = cell.integer();
                return decided(holds(
                    op, compareNumbers(true, i, static_cast<double>(i), c.isInteger, c.integer, c.number)));
            }
            // Here the constant's double is used even when the constant is an integer, because the
            // field's value is a double.
            if (type == FieldType::Float || type == FieldType::Currency ||
                (!whole && type == FieldType::Unknown)) {
                // Money and real fields read every stored number as a double.
                const double d = whole ? static_cast<double>(cell.integer()) : cell.real();
                return decided(holds(op, three(d, c.number)));
            }
            break;
        }
        case CellView::Text:
            // A Date field reads only the ISO date at the start of the cell. A constant without
            // time compares by day. A constant with time compares against the stored day at
            // midnight, so stored day D is less than D at 10:00.
            if (type == FieldType::Date && c.date.isValid()) {
                QDate date;
                if (!isoDateOf(cell.data, cell.size, &date)) {
                    break;
                }
                if (!date.isValid()) {
                    return decided(compareWithConstant(op, Value(), c, ci, partial));
                }
                if (!c.time.isValid()) {
                    return decided(holds(op, three(date, c.date)));
                }
                return decided(holds(op, moment(date, QTime(0, 0), c.date, c.time)));
            }
            if (isText(type)) {
                return textWithConstant(op, cell.data, cell.size, c, ci, partial);
            }
            break;
        case CellView::Blob:
            break;
        }
        return Decided::Ask;
    }

    // Equality shortcuts need ASCII forms of the constant and answer Ask otherwise. Under partial
    // compare with a prefix, an empty prefix matches every text. Ordering operators are decided
    // only when both sides are entirely ASCII.
    static Decided textWithConstant(Op op, const char* data, quint32 size,
                                    const FilterExpression::Constant& c, bool ci, bool partial) {
        if (op == Op::Eq || op == Op::Ne) {
            Decided equal = Decided::Ask;
            if (partial && c.hasPrefix) {
                if (c.prefix.isEmpty()) {
                    equal = Decided::Yes;
                } else if (ci && c.prefixFoldedAscii) {
                    equal = foldedBytesStartWith(data, size, c.prefixFoldedUtf8);
                } else if (!ci && c.prefixAscii) {
                    equal = decided(bytesStartWith(data, size, c.prefixUtf8));
                }
            } else if (ci && c.foldedAscii) {
                // A stored text with any non-ASCII byte could fold to the ASCII constant, so only
                // an all-ASCII text is compared byte by byte: "Abc" against folded "abc" lowers to
                // the same bytes.
                if (allAscii(data, size)) {
                    const auto n = quint32(c.foldedUtf8.size());
                    bool same = size == n;
                    for (quint32 i = 0; same && i < n; ++i) {
                        same = asciiLowerByte(data[i]) == c.foldedUtf8[i];
                    }
                    equal = decided(same);
                }
            } else if (!ci && c.textAscii) {
                // A stored text with other characters is never an ASCII text.
                equal = decided(size == quint32(c.textUtf8.size()) &&
                                std::memcmp(data, c.textUtf8.constData(), size) == 0);
            }
            if (equal == Decided::Ask) {
                return Decided::Ask;
            }
            return decided((equal == Decided::Yes) == (op == Op::Eq));
        }
        if (c.textAscii && allAscii(data, size)) {
            return decided(holds(
                op, germanCompareUtf8(data, int(size), c.textUtf8.constData(), int(c.textUtf8.size()), !ci)));
        }
        return Decided::Ask;
    }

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

    // Shared by the value path and by cellWithConstant(), so both decide alike. A number meets a
    // numeric constant numerically; a number against a text constant falls through to text ("5"
    // against "abc").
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
            // A date row against a non-blank constant that is no date is false for every operator,
            // Ne included. A blank constant falls through to text comparison.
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
        // Ordering compares against the constant's own text, also under ci, where the comparison's
        // case mode comes from ci.
        return holds(op, compareText(text, c.text, ci));
    }
};

// The values of an expression's fields, by name.
struct FilterExpression::NamedValues {
    static constexpr bool kCells = false;
    const FilterExpression& e;
    const std::function<QVariant(const QString& field, bool* found)>& value;
    QVariant operator()(int slot) const {
        const QString& name = e.m_fields[slot];
        bool found = true;
        QVariant v = value(name, &found);
        if (!found) {
            throw FilterError(message(msg::FilterNoSuchField, name));
        }
        return v;
    }
};

// The values of a bound expression's fields, by slot.
struct FilterExpression::IndexedValues {
    static constexpr bool kCells = false;
    const FilterExpression& e;
    const std::function<QVariant(int)>& value;
    QVariant operator()(int slot) const { return value(e.m_indices[static_cast<size_t>(slot)]); }
};

// The same, with the stored cells of the fields that have a column.
struct FilterExpression::StoredCells : IndexedValues {
    static constexpr bool kCells = true;
    const unsigned char* block;
    bool wide;
    int columns;
    bool cell(const Operand& o, CellView* cell, FieldType* type) const {
        if (o.kind != Operand::Field) {
            return false;
        }
        const SlotColumn& at = e.m_columns[static_cast<size_t>(o.index)];
        if (at.column < 0 || at.column >= columns) {
            return false;
        }
        *cell = cellOf(block, wide, columns, at.column);
        *type = at.type;
        return true;
    }
};

// The cells of a row by field slot, read from the file, the values built from them as fields build theirs.
struct FilterExpression::SlotCells {
    static constexpr bool kCells = true;
    const FilterExpression& e;
    const CellView* cells;
    QVariant operator()(int slot) const {
        return presentedValue(e.m_columns[static_cast<size_t>(slot)].type,
                              cells[static_cast<size_t>(slot)].value());
    }
    bool cell(const Operand& o, CellView* cell, FieldType* type) const {
        if (o.kind != Operand::Field) {
            return false;
        }
        *cell = cells[static_cast<size_t>(o.index)];
        *type = e.m_columns[static_cast<size_t>(o.index)].type;
        return true;
    }
};

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

// Needs no binding; names are resolved through value at each row.
bool FilterExpression::matches(const std::function<QVariant(const QString& field, bool* found)>& value,
                               bool caseInsensitive, bool partialCompare) const {
    const NamedValues get{*this, value};
    return FilterEvaluator::eval(*this, m_root, get, caseInsensitive, partialCompare);
}

QStringList FilterExpression::fieldNames() const {
    return m_fields;
}

// All or nothing: the first unknown name sets m_bound false, reports it and leaves m_indices
// unchanged. On success error is cleared.
bool FilterExpression::bind(const std::function<int(const QString&)>& indexOf, QString* error) {
    std::vector<int> indices;
    indices.reserve(static_cast<size_t>(m_fields.size()));
    for (const QString& name : m_fields) {
        const int index = indexOf(name);
        if (index < 0) {
            m_bound = false;
            if (error) {
                *error = message(msg::FilterNoSuchField, name);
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

// Unbound use throws FilterError with the filter's text.
bool FilterExpression::matchesIndexed(const std::function<QVariant(int)>& value, bool caseInsensitive,
                                      bool partialCompare) const {
    if (!m_bound) {
        throw FilterError(message(msg::FilterWithoutTable, m_text));
    }
    const IndexedValues get{*this, value};
    return FilterEvaluator::eval(*this, m_root, get, caseInsensitive, partialCompare);
}

// Call after bind(): columnOf receives each slot's field index and returns its column (-1 for
// none) and its type. This also prepares the byte forms of every constant for the cell shortcuts.
void FilterExpression::bindColumns(const std::function<std::pair<int, FieldType>(int index)>& columnOf) {
    m_columns.assign(m_indices.size(), SlotColumn());
    for (size_t slot = 0; slot < m_indices.size(); ++slot) {
        const auto [column, type] = columnOf(m_indices[slot]);
        m_columns[slot] = {column, type};
    }
    for (Constant& c : m_constants) {
        prepareForCells(c);
    }
}

bool FilterExpression::matchesCells(const unsigned char* block, bool wide, int columns,
                                    const std::function<QVariant(int)>& value, bool caseInsensitive,
                                    bool partialCompare) const {
    // Also refuses when bindColumns() has not covered the bound slots, that is when the column
    // count differs from the index count.
    if (!m_bound || m_columns.size() != m_indices.size()) {
        throw FilterError(message(msg::FilterWithoutTable, m_text));
    }
    const StoredCells get{{*this, value}, block, wide, columns};
    return FilterEvaluator::eval(*this, m_root, get, caseInsensitive, partialCompare);
}

// One column per slot, in slot order, -1 where the field has no column.
std::vector<int> FilterExpression::slotColumns() const {
    std::vector<int> columns;
    columns.reserve(m_columns.size());
    for (const SlotColumn& at : m_columns) {
        columns.push_back(at.column);
    }
    return columns;
}

bool FilterExpression::matchesSlotCells(const CellView* cells, bool caseInsensitive,
                                        bool partialCompare) const {
    if (!m_bound || m_columns.size() != m_indices.size()) {
        throw FilterError(message(msg::FilterWithoutTable, m_text));
    }
    const SlotCells get{*this, cells};
    return FilterEvaluator::eval(*this, m_root, get, caseInsensitive, partialCompare);
}

// Looks only at the root and, when the root is an And, at its direct terms, since each of those
// must hold for a row to match. Every equality between a String or Memo column and a constant with
// a non-empty ASCII prefix is reported with the bytes in the form that caseInsensitive selects.
// Without partial compare, or before bindColumns(), nothing is found.
std::vector<FilterExpression::RequiredPrefix> FilterExpression::requiredPrefixes(bool caseInsensitive,
                                                                                 bool partialCompare) const {
    std::vector<RequiredPrefix> found;
    if (!partialCompare || m_root < 0 || m_columns.size() != m_indices.size()) {
        return found;
    }
    const Node& root = m_nodes[static_cast<size_t>(m_root)];
    std::vector<int> terms = root.kind == NodeKind::And ? root.children : std::vector<int>{m_root};
    for (const int n : terms) {
        const Node& node = m_nodes[static_cast<size_t>(n)];
        if (node.kind != NodeKind::Compare || node.op != Op::Eq || node.a.kind != Operand::Field ||
            node.b.kind != Operand::Const) {
            continue;
        }
        const SlotColumn& at = m_columns[static_cast<size_t>(node.a.index)];
        const Constant& c = m_constants[static_cast<size_t>(node.b.index)];
        if (at.column < 0 || (at.type != FieldType::String && at.type != FieldType::Memo) || !c.hasPrefix ||
            c.prefix.isEmpty() || !(caseInsensitive ? c.prefixFoldedAscii : c.prefixAscii)) {
            continue;
        }
        found.push_back(
            {node.a.index, at.column, caseInsensitive ? c.prefixFoldedUtf8 : c.prefixUtf8, caseInsensitive});
    }
    return found;
}

// Only a tree with a single All node counts as empty; any other tree, even one that always holds,
// does not.
bool FilterExpression::isEmpty() const {
    return m_nodes.size() == 1 && m_nodes[0].kind == NodeKind::All;
}

QString FilterExpression::text() const {
    return m_text;
}

} // namespace kolvu::db
