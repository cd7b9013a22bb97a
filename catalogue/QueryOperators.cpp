#include "catalogue/QueryOperators.h"

namespace kolvu {

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

QString OperatorList::codeOf(const QString& shownText) const {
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
    add(words ? u("equal to") : u("="), u("="));
    if (set == OperatorSet::EqualOnly) {
        return list;
    }
    add(words ? u("greater than") : u(">"), u(">"));
    add(words ? u("less than") : u("<"), u("<"));
    add(words ? u("greater than or equal to") : u(">="), u(">="));
    add(words ? u("less than or equal to") : u("<="), u("<="));
    add(words ? u("not equal to") : u("<>"), u("<>"));
    if (set == OperatorSet::Basic) {
        return list;
    }
    add(u(kZwischen), u(kZwischen));
    add(u(kNichtZwischen), u(kNichtZwischen));
    const bool sql = queryType == qtSQL;
    if (type == db::FieldType::String) {
        QString code = u("=");
        if (sql && options.WildcardType == wcMatches) {
            code = u("matches");
        } else if (sql && options.WildcardType == wcLike) {
            code = u("like");
        }
        add(u(kBeginntMit), code);
        if (sql && options.WildcardType == wcMatches) {
            add(words ? u("contains") : u("matches"), u("matches"));
        } else if (sql && options.WildcardType == wcLike) {
            add(words ? u("contains") : u("like"), u("like"));
        }
    }
    if (sql && options.AllowNull) {
        add(words ? u("is empty") : u("is null"), u("is null"));
        add(words ? u("is not empty") : u("is not null"), u("is not null"));
    }
    if (sql && options.AllowIn && type != db::FieldType::DateTime) {
        add(u("in"), u("in"));
        add(u("not in"), u("not in"));
    }
    return list;
}

bool isRangeOperator(const QString& shownText) {
    return shownText == u(kZwischen) || shownText == u(kNichtZwischen);
}

bool isListOperator(const QString& shownText) {
    return shownText == u("in") || shownText == u("not in");
}

bool isNullOperator(const QString& shownText) {
    return shownText == u("is empty") || shownText == u("is not empty") || shownText == u("is null") ||
           shownText == u("is not null");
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
    return opType == opText ? u("equal to") : u("=");
}

QString operatorHint() {
    return u("Select Operator From List");
}

QString valueHint(HintKind kind, db::FieldType type, const QString& caption) {
    switch (kind) {
    case HintKind::ListBox:
    case HintKind::RadioGroup:
        return u("Select entry to search for in ") + caption;
    case HintKind::ComboBox:
        return u("Choose entry to search for in ") + caption;
    case HintKind::CheckBox:
        return u("Check/Uncheck box to search for ") + caption;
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
    return u("Enter ") + u(phrase) + caption;
}

} // namespace kolvu
