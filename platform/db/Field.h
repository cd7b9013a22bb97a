#pragma once
// Field: one column of a data set's current record, with typed access and hooks.

#include "platform/db/Values.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace kolvu::db {

class DataSet;

enum class FieldKind {
    Data,       // a column of the result
    Calculated, // set by the data set's onCalcFields
    Lookup,     // looked up in another data set by key fields of this one
};

// A field of a data set. Values are read from the record the data set is on (in
// edit and insert state: the edit buffer); assignment needs edit or insert
// state (calculated fields: inside onCalcFields). Fields live as long as their
// data set: reopening keeps them, so pointers stay valid.
class Field {
public:
    // The field's hooks.
    struct Events {
        // Before a value is stored; throw Error or Abort to refuse it.
        std::function<void(Field&)> onValidate;
        // After a value was stored.
        std::function<void(Field&)> onChange;
        // Replaces text() (displayText false) and displayText() (true).
        std::function<QString(const Field&, bool displayText)> onGetText;
        // Replaces setText(), what a data-aware edit calls; the handler assigns the value.
        std::function<void(Field&, const QString& text)> onSetText;
    };

    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;
    ~Field();

    DataSet* dataSet() const { return m_dataSet; }
    const QString& name() const { return m_name; }
    FieldType type() const { return m_type; }
    int size() const { return m_size; }
    FieldKind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind != FieldKind::Data; }
    // Position in DataSet::fields().
    int index() const { return m_index; }
    // The declared column type it came from ("VARCHAR(30)"), empty for calculated fields.
    const QString& declaredType() const { return m_declaredType; }

    // Presentation (read by grids and data-aware controls).
    QString displayLabel() const; // the name unless set
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    int displayWidth() const; // characters; from the type unless set
    void setDisplayWidth(int width) { m_displayWidth = width; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A post refuses a NULL value: "Feld 'X' muss einen Wert haben."
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Qt pattern for temporal fields ("dd.MM.yyyy"); decimals for numbers ("0.00").
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    // Float fields shown as money (Currency fields always are).
    bool currency() const { return m_currency || m_type == FieldType::Currency; }
    void setCurrency(bool currency) { m_currency = currency; }
    // A number of the program's own for the field (the search dialog orders its rows by it).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Changes the type of a declared field before the data set opens (for
    // expression columns of a query: "Termin" as Date).
    void setType(FieldType type, int size = 0);

    // Lookup definition (kind Lookup): keyFields of this data set ("A;B") are
    // searched as lookupKeyFields in lookupDataSet; the value is its lookupResultField.
    struct LookupDefinition {
        QString keyFields;
        DataSet* lookupDataSet = nullptr;
        QString lookupKeyFields;
        QString lookupResultField;
    };
    const LookupDefinition& lookup() const { return m_lookup; }
    void setLookup(const LookupDefinition& definition) { m_lookup = definition; }

    Events& events() { return m_events; }

    // Reading the current record.
    bool isNull() const;
    QVariant value() const;       // presented value (see presentedValue())
    QVariant oldValue() const;    // as read, before the edit (the current value outside edit)
    QVariant storedValue() const; // the raw stored value (ISO text for dates)
    QString asString() const;     // dates in the short date format, numbers without ".0"
    // asString() without a copy: the stored text itself when the value is text,
    // else the text built into scratch. Valid until the record changes.
    const QString& asStringRef(QString& scratch) const;
    int asInteger() const;     // NULL and non-numeric text read 0; Error above 32 bit
    qint64 asLargeInt() const; // codes and ids: never through asInteger
    double asFloat() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    // Text for display: onGetText, else the display format, else asString().
    QString displayText() const;
    // Text for editing: onGetText, else asString().
    QString text() const;

    // Assignment (edit or insert state; see the storage rules in Values.h).
    void setValue(const QVariant& value);
    void setAsString(const QString& text); // dates and numbers parsed in the user's format
    void setAsInteger(int value);
    void setAsLargeInt(qint64 value);
    void setAsFloat(double value);
    void setAsDate(const QDate& date);
    void setAsDateTime(const QDateTime& dateTime);
    void setAsBytes(const QByteArray& bytes);
    void clear(); // sets NULL
    // The text an edit control writes: onSetText when set, else setAsString().
    void setText(const QString& text);

private:
    friend class DataSet;
    Field(DataSet* dataSet, const QString& name, FieldType type, int size, FieldKind kind);
    QString textOf(const QVariant& presented, bool display) const;
    void assignStored(const QVariant& stored);

    DataSet* m_dataSet = nullptr;
    QString m_name;
    FieldType m_type = FieldType::Unknown;
    int m_size = 0;
    FieldKind m_kind = FieldKind::Data;
    QString m_declaredType;
    int m_index = -1;
    int m_column = -1;        // data fields: column of the record; -1 when unbound
    int m_calcSlot = -1;      // calculated and lookup fields: slot of the record's calc values
    bool m_declared = false;  // declared by code (kept when a reopen drops its column)
    bool m_typeFixed = false; // type set by code, not taken from the column
    QString m_displayLabel;
    int m_displayWidth = -1;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_currency = false;
    int m_tag = 0;
    QString m_displayFormat;
    LookupDefinition m_lookup;
    Events m_events;
};

} // namespace kolvu::db
