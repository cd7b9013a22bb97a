#pragma once
// The operators a row of the search dialog offers, their codes and the hints.

#include "catalogue/QueryTypes.h"
#include "platform/db/Values.h"

#include <QString>
#include <QStringList>

namespace kolvu {

// Which operators a row gets: "=" alone (lookup rows), the six comparisons
// (pick lists, list and combo boxes) or everything its type allows.
enum class OperatorSet { EqualOnly, Basic, Full };

// The shown operators and, position by position, the codes written into the
// condition ("beginnt mit" is shown but written as "=" in a filter).
struct OperatorList {
    QStringList shown;
    QStringList codes;
    // The code of a shown operator (compared exactly); empty when it is none of them.
    QString codeOf(const QString& shownText) const;
};

OperatorList operatorList(db::FieldType type, OperatorSet set, TQueryType queryType, TOpType opType,
                          const TSQLOptions& options);

// The German operators, the same in every operator style.
inline constexpr char kZwischen[] = "zwischen";
inline constexpr char kNichtZwischen[] = "nicht zwischen";
inline constexpr char kBeginntMit[] = "beginnt mit";

bool isRangeOperator(const QString& shownText); // "zwischen", "nicht zwischen"
bool isListOperator(const QString& shownText);  // "in", "not in"
bool isNullOperator(const QString& shownText);  // "is null", "is empty" and their negations
bool isSearchable(db::FieldType type);          // memo, blobs and unknown types get no row
QString defaultOperator(TOpType opType);        // what leaving a filled row without operator sets

// The kind of source control a value field's hint is built for.
enum class HintKind { Edit, ComboBox, ListBox, RadioGroup, CheckBox };
QString operatorHint();
QString valueHint(HintKind kind, db::FieldType type, const QString& caption);

} // namespace kolvu
