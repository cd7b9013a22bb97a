#pragma once
// Rows of the search dialog as the builder sees them, made short for the tests.

#include "catalogue/QueryString.h"
#include "platform/core/Formats.h"

#include <QString>

namespace kolvu::test {

inline QString q(const char* text) {
    return QString::fromUtf8(text);
}

inline OperatorList fullList(db::FieldType type, TQueryType queryType = qtFilter, TSQLOptions options = {}) {
    return operatorList(type, OperatorSet::Full, queryType, opSymbol, options);
}

// A plain-edit row; a range gets its "to" field when second is given.
inline QueryRow plainRow(const char* field, db::FieldType type, const char* op, const QString& value,
                         const QString& second = {}, TQueryType queryType = qtFilter,
                         TSQLOptions options = {}) {
    QueryRow row;
    row.fieldName = q(field);
    row.fieldType = type;
    row.operatorText = q(op);
    row.operators = fullList(type, queryType, options);
    row.value = value;
    row.hasSecond = isRangeOperator(row.operatorText);
    row.second = second;
    // The list edit of a date row writes its dates as the date field would.
    row.outputFormat = Formats::toQtPattern(q("mm/dd/yyyy"));
    return row;
}

// A date row of the books form: typed in the short date format, written month first.
inline QueryRow dateRow(const char* field, const char* op, const QString& value, const QString& second = {}) {
    QueryRow row = plainRow(field, db::FieldType::Date, op, value, second);
    row.control = QueryRow::Control::DateEdit;
    return row;
}

inline QueryRow checkRow(const char* field, Qt::CheckState state) {
    QueryRow row;
    row.control = QueryRow::Control::CheckBox;
    row.fieldName = q(field);
    row.checkState = state;
    row.valueChecked = q("T");
    row.valueUnchecked = q("F");
    return row;
}

inline QueryRow radioRow(const char* field, int index, const QStringList& values) {
    QueryRow row;
    row.control = QueryRow::Control::RadioGroup;
    row.fieldName = q(field);
    row.itemIndex = index;
    row.values = values;
    return row;
}

} // namespace kolvu::test
