#pragma once
// The condition text of the search dialog, built from what its rows hold.
// Widgets hand over a QueryRow each; the builder itself knows no widgets.

#include "catalogue/QueryOperators.h"
#include "catalogue/QueryTypes.h"
#include "platform/db/Values.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kolvu {

// One row of the dialog as its controls stand.
struct QueryRow {
    // The class of the row's value control (a date row in list mode is an Edit).
    enum class Control { Edit, DateEdit, ComboBox, CheckBox, RadioGroup };
    Control control = Control::Edit;
    QString fieldName;
    db::FieldType fieldType = db::FieldType::String;

    // Operator rows: the text of the operator box and what it offers.
    QString operatorText;
    OperatorList operators;
    QString value; // the value control's text (a combo box: its text)
    bool hasSecond = false;
    QString second; // the "to" field of a range

    // Date rows: the edit format the text is read in and the format it is
    // written in (Qt patterns); showTime reads and writes a time too.
    QString editFormat;
    QString outputFormat;
    bool showTime = false;

    // Check-box rows: partially checked (grey) asks for nothing.
    Qt::CheckState checkState = Qt::PartiallyChecked;
    QString valueChecked;
    QString valueUnchecked;

    // Radio-group rows: the chosen item (-1: none) and the value of each item.
    int itemIndex = -1;
    QStringList values;
};

// Why a row cannot become part of the condition.
enum class QueryProblem {
    None,
    InvalidOperator, // the operator box holds no entry of its list
    InvalidValue,    // the value does not fit the field type (message gives the text)
    InvalidDate,     // a date field's text is no date
    MissingBound,    // a range with one of its two values empty
    NoRadioValue,    // a chosen radio item without a value
};

struct QueryBuild {
    QString text;
    QueryProblem problem = QueryProblem::None;
    int row = -1;        // the row at fault
    bool second = false; // its "to" field
    QString message;     // for InvalidValue
    bool ok() const { return problem == QueryProblem::None; }
};

// Joins the contributions of the rows with " and " or " or ". A row asks for
// something when its operator box is filled and its value is not empty (the null
// tests need no value), a check box is not grey, or a radio item is chosen.
QueryBuild BuildQueryString(const std::vector<QueryRow>& rows, TRelation relationship, TQueryType queryType,
                            TWildCard wildcardType);

// Every single quote written twice, so that a value stays one constant.
QString quoteValue(const QString& value);

} // namespace kolvu
