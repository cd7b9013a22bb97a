/*
 * Builds the operator box of a search row as two parallel lists, the text shown and the code
 * written into the condition, and classifies shown texts for the condition builder. Entries are
 * added in a fixed order: "=" first, then the five other comparisons, the two German range
 * operators, "beginnt mit" and a contains entry for text fields, then the null tests and the list
 * operators. Each later group depends on the operator set, the query kind and the SQL options. The
 * word style changes only the shown texts, so the classifying functions accept both spellings.
 */
#include "catalogue/QueryOperators.h"

#include "platform/core/Text.h"

namespace kolvu {

QString OperatorList::codeOf(const QString& shownText) const {
    // Exact, case-sensitive lookup; because add always appends to both lists, the index found in
    // shown is also the position of its code.
    const qsizetype at = shown.indexOf(shownText);
    return at < 0 ? QString() : codes.value(at);
}

OperatorList operatorList(db::FieldType type, OperatorSet set, TQueryType queryType, TOpType opType,
                          const TSQLOptions& options) {
    OperatorList list;
    const bool words = opType == opText;
    auto add = [&list](const QString& shown, const QString& code) {
        list.shown << shown;
        list.codes << code;
    };
    add(words ? utf8("equal to") : utf8("="), utf8("="));
    if (set == OperatorSet::EqualOnly) {
        return list;
    }
    add(words ? utf8("greater than") : utf8(">"), utf8(">"));
    add(words ? utf8("less than") : utf8("<"), utf8("<"));
    add(words ? utf8("greater than or equal to") : utf8(">="), utf8(">="));
    add(words ? utf8("less than or equal to") : utf8("<="), utf8("<="));
    add(words ? utf8("not equal to") : utf8("<>"), utf8("<>"));
    if (set == OperatorSet::Basic) {
        return list;
    }
    add(utf8(kZwischen), utf8(kZwischen));
    add(utf8(kNichtZwischen), utf8(kNichtZwischen));
    const bool sql = queryType == qtSQL;
    // The code of "beginnt mit" is "=" for a filter or for SQL with wcEqual, else the SQL wildcard
    // keyword: qtSQL with wcLike gives shown "beginnt mit" with code "like".
    if (type == db::FieldType::String) {
        QString code = utf8("=");
        if (sql && options.WildcardType == wcMatches) {
            code = utf8("matches");
        } else if (sql && options.WildcardType == wcLike) {
            code = utf8("like");
        }
        add(utf8(kBeginntMit), code);
        // A contains entry exists only in SQL with a wildcard keyword; with wcEqual a text field
        // gets "beginnt mit" alone.
        if (sql && options.WildcardType == wcMatches) {
            add(words ? utf8("contains") : utf8("matches"), utf8("matches"));
        } else if (sql && options.WildcardType == wcLike) {
            add(words ? utf8("contains") : utf8("like"), utf8("like"));
        }
    }
    if (sql && options.AllowNull) {
        add(words ? utf8("is empty") : utf8("is null"), utf8("is null"));
        add(words ? utf8("is not empty") : utf8("is not null"), utf8("is not null"));
    }
    // Date-time fields get no list operators, matching entryError, which never splits their text.
    if (sql && options.AllowIn && type != db::FieldType::DateTime) {
        add(utf8("in"), utf8("in"));
        add(utf8("not in"), utf8("not in"));
    }
    return list;
}

bool isRangeOperator(const QString& shownText) {
    return shownText == utf8(kZwischen) || shownText == utf8(kNichtZwischen);
}

bool isListOperator(const QString& shownText) {
    return shownText == utf8("in") || shownText == utf8("not in");
}

// Both spellings are tested because the shown text depends on the operator style: "is empty" in
// word style, "is null" in symbol style.
bool isNullOperator(const QString& shownText) {
    return shownText == utf8("is empty") || shownText == utf8("is not empty") ||
           shownText == utf8("is null") || shownText == utf8("is not null");
}

bool isSearchable(db::FieldType type) {
    switch (type) {
    case db::FieldType::String:
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::Date:
    case db::FieldType::DateTime:
    case db::FieldType::Time:
        return true;
    default:
        return false;
    }
}

QString defaultOperator(TOpType opType) {
    return opType == opText ? utf8("equal to") : utf8("=");
}

QString operatorHint() {
    return utf8("Select Operator From List");
}

QString valueHint(HintKind kind, db::FieldType type, const QString& caption) {
    switch (kind) {
    case HintKind::ListBox:
    case HintKind::RadioGroup:
        return utf8("Select entry to search for in ") + caption;
    case HintKind::ComboBox:
        return utf8("Choose entry to search for in ") + caption;
    case HintKind::CheckBox:
        return utf8("Check/Uncheck box to search for ") + caption;
    case HintKind::Edit:
        break;
    }
    const char* phrase = nullptr;
    switch (type) {
    case db::FieldType::String:
        phrase = "string to search for in ";
        break;
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
        phrase = "number to search for in ";
        break;
    case db::FieldType::Float:
        phrase = "decimal number to search for in ";
        break;
    case db::FieldType::Currency:
        phrase = "amount to search for in ";
        break;
    case db::FieldType::Date:
        phrase = "or choose date to search for in ";
        break;
    case db::FieldType::Time:
        phrase = "time(hh:mm)to search for in ";
        break;
    case db::FieldType::DateTime:
        phrase = "or choose date/time(mm/dd/yyyy hh:mm) to search for in ";
        break;
    default:
        return {};
    }
    // The date phrases begin with "or choose", giving "Enter or choose date to search for in "
    // followed by the caption.
    return utf8("Enter ") + utf8(phrase) + caption;
}

} // namespace kolvu
