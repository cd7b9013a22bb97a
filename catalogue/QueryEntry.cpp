/*
 * Decides whether the text typed into a search row can be read as its field's type, before any
 * condition text is built. fits picks the reader for the type: a regular expression plus a 64-bit
 * conversion for whole numbers, a pattern built from the current decimal separator for decimals,
 * and the date and time readers for the rest, while other types accept any text. entryError runs
 * fits on the whole text or, for the list operators, on each comma-separated element, and
 * messageFor supplies the message for the first element that fails.
 */
#include "catalogue/QueryEntry.h"

#include "catalogue/QueryDates.h"
#include "catalogue/QueryOperators.h"
#include "platform/core/Formats.h"

#include <QRegularExpression>
#include <QStringList>

namespace kolvu {

namespace {

bool wholeNumber(const QString& text) {
    static const QRegularExpression shape(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
    if (!shape.match(text).hasMatch()) {
        return false;
    }
    // Inventory numbers and other codes may exceed 32 bits; they are stored in 64.
    bool ok = false;
    // The shape alone lets through digit runs too long for 64 bits; the conversion rejects them,
    // so "99999999999999999999" is refused though it matches.
    text.trimmed().toLongLong(&ok);
    return ok;
}

// Without exponents: the filter reads "1e3" as text, so it would compare as text.
bool decimalNumber(const QString& text) {
    // Escaped because a "." separator would otherwise match any character; with "," the shape
    // accepts "3,5", "3," and ",5", but not "," alone or "1.000,5".
    const QString sep = QRegularExpression::escape(QString(Formats::current().decimalSeparator));
    const QRegularExpression shape(QStringLiteral(R"(^\s*[+-]?(\d+(%1\d*)?|%1\d+)\s*$)").arg(sep));
    return shape.match(text).hasMatch();
}

bool fits(const QString& text, db::FieldType type) {
    switch (type) {
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
        return wholeNumber(text);
    case db::FieldType::Float:
    case db::FieldType::Currency:
        return decimalNumber(text);
    case db::FieldType::Date:
        return Formats::parseDate(text.trimmed()).isValid();
    case db::FieldType::Time:
        return readQueryTime(text).isValid();
    case db::FieldType::DateTime:
        return readQueryDate(text, Formats::current().shortDateFormat, true).has_value();
    default:
        return true;
    }
}

QString messageFor(db::FieldType type) {
    switch (type) {
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
        return QStringLiteral("Not a Valid Number. Field Type is Integer.");
    case db::FieldType::Float:
    case db::FieldType::Currency:
        return QStringLiteral("Not a Valid Number. Field Type is Float/Currency");
    case db::FieldType::Date:
        return QStringLiteral("Invalid Entry. Field Type is Date (") + Formats::current().shortDateFormat +
               QStringLiteral(").");
    case db::FieldType::Time:
        return QStringLiteral("Invalid Entry. Field Type is Time.");
    case db::FieldType::DateTime:
        return QStringLiteral("Invalid Entry. Field Type is DateTime.");
    default:
        return {};
    }
}

} // namespace

std::optional<QString> entryError(const QString& text, db::FieldType type, const QString& operatorText) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A date-time is never a list: its comma-free text is tested whole.
    if (isListOperator(operatorText) && type != db::FieldType::DateTime) {
        // Each element is trimmed and tested alone, so for an integer field "1, 2" passes while
        // "1,,2" fails on its empty middle element.
        for (const QString& element : text.split(u',')) {
            if (!fits(element.trimmed(), type)) {
                return messageFor(type);
            }
        }
        return std::nullopt;
    }
    if (!fits(text, type)) {
        return messageFor(type);
    }
    return std::nullopt;
}

} // namespace kolvu
