/*
 * Implements a field's reads and writes against the current record of its data set. Reads go to
 * the data set (storedOf, storedText, storedInteger, storedIsNull) and become presented values and
 * text through presentedValue() and the TextFormats of the user. Typed getters try a direct stored
 * read first and fall back to converting the presented value. Every typed setter ends in
 * setValue(), which converts through the storage rules of storedValue() and hands the result to
 * the data set's assign(). When the onGetText or onSetText hook is set, it replaces text(),
 * displayText() or setText() entirely.
 */
#include "platform/db/Field.h"

#include "platform/db/Messages.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetPrivate.h"
#include "platform/db/Errors.h"

#include <cmath>
#include <limits>

namespace kolvu::db {

Field::Field(DataSet* dataSet, const QString& name, FieldType type, int size, FieldKind kind)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_size(size), m_kind(kind) {}

Field::~Field() = default;

QString Field::displayLabel() const {
    return m_displayLabel.isEmpty() ? m_name : m_displayLabel;
}

// An explicit width of 0 or more wins. Otherwise a String uses its size (size 30 gives 30, size 0
// gives 20), a DateTime gets 19 characters and every other type 10.
int Field::displayWidth() const {
    if (m_displayWidth >= 0) {
        return m_displayWidth;
    }
    switch (m_type) {
    case FieldType::String:
        return m_size > 0 ? m_size : 20;
    case FieldType::DateTime:
        return 19;
    default:
        return 10;
    }
}

// Refused while the data set is active; a field without a data set can always be retyped.
// m_typeFixed records that code, not a column, chose this type.
void Field::setType(FieldType type, int size) {
    if (m_dataSet && m_dataSet->active()) {
        throw Error(message(msg::TypeOnlyWhileClosed, m_name));
    }
    m_type = type;
    m_size = size;
    m_typeFixed = true;
}

bool Field::isNull() const {
    return m_dataSet->storedIsNull(*this);
}

QVariant Field::value() const {
    return presentedValue(m_type, m_dataSet->storedOf(*this));
}

QVariant Field::oldValue() const {
    return presentedValue(m_type, m_dataSet->oldStoredOf(*this));
}

QVariant Field::storedValue() const {
    return m_dataSet->storedOf(*this);
}

// Turns a presented value into text by its QVariant type. With display set, currency, the display
// format and the "(Blob)" placeholder apply; without it the plain user formats are used. An
// invalid variant gives empty text.
QString Field::textOf(const QVariant& presented, bool display) const {
    const TextFormats& formats = textFormats();
    switch (presented.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QString:
        return presented.toString();
    case QMetaType::LongLong:
        return QString::number(presented.toLongLong());
    case QMetaType::Double: {
        const double value = presented.toDouble();
        if (display && currency()) {
            return formats.formatCurrency(value);
        }
        if (display && !m_displayFormat.isEmpty()) {
            // Decimals are counted after the point of the display format: "0.00" has its point at
            // 1 and size 4, so 4 - 1 - 1 = 2 decimals and 3.14159 becomes "3.14". A format without
            // a point gives 0 decimals.
            const qsizetype point = m_displayFormat.indexOf(QLatin1Char('.'));
            const int decimals = point < 0 ? 0 : int(m_displayFormat.size() - point - 1);
            QString text = QString::number(value, 'f', decimals);
            // The user's decimal separator is read from how 0.5 is formatted. If that gives "0,5",
            // the character at position 1 is ',' and it replaces the '.' written by
            // QString::number, so "3.14" becomes "3,14".
            const QString sample = formats.formatFloat(0.5);
            if (sample.size() > 1 && sample.at(1) != QLatin1Char('.')) {
                text.replace(QLatin1Char('.'), sample.at(1));
            }
            return text;
        }
        return formats.formatFloat(value);
    }
    case QMetaType::QDate:
        return display && !m_displayFormat.isEmpty() ? presented.toDate().toString(m_displayFormat)
                                                     : formats.formatDate(presented.toDate());
    case QMetaType::QDateTime:
        return display && !m_displayFormat.isEmpty() ? presented.toDateTime().toString(m_displayFormat)
                                                     : formats.formatDateTime(presented.toDateTime());
    case QMetaType::QTime:
        return display && !m_displayFormat.isEmpty() ? presented.toTime().toString(m_displayFormat)
                                                     : formats.formatTime(presented.toTime());
    case QMetaType::QByteArray:
        return display ? QStringLiteral("(Blob)") : QString::fromUtf8(presented.toByteArray());
    default:
        return presented.toString();
    }
}

QString Field::asString() const {
    QString scratch;
    return asStringRef(scratch);
}

const QString& Field::asStringRef(QString& scratch) const {
    // Text read as text: decoded into the scratch, on the path every filter takes.
    if (isTextType(m_type) || m_type == FieldType::Unknown) {
        if (const QString* text = m_dataSet->storedText(*this, scratch)) {
            return *text;
        }
    }
    // Fallback path: a QString held in the stored variant is copied as it is, but only for text or
    // untyped fields. Dates stored as ISO text therefore still go through presentedValue() and
    // come out in the user's date format.
    const QVariant stored = m_dataSet->storedOf(*this);
    if (holds<QString>(stored) && (isTextType(m_type) || m_type == FieldType::Unknown)) {
        scratch = *static_cast<const QString*>(stored.constData());
        return scratch;
    }
    // NULL reads as empty text. Any other value is presented for the field's type and formatted
    // without display options.
    if (holdsNothing(stored)) {
        scratch.clear();
    } else {
        scratch = textOf(presentedValue(m_type, stored), false);
    }
    return scratch;
}

// The fallback uses no display format or currency, unlike displayText().
QString Field::text() const {
    if (m_events.onGetText) {
        return m_events.onGetText(*this, false);
    }
    return asString();
}

// The fallback formats the presented value with display on, so the display format and currency
// apply here.
QString Field::displayText() const {
    if (m_events.onGetText) {
        return m_events.onGetText(*this, true);
    }
    return textOf(value(), true);
}

// Three steps in turn: the data set's direct integer read, a qint64 held in the stored variant,
// and only then conversion of the presented value.
qint64 Field::asLargeInt() const {
    qint64 integer = 0;
    if (m_dataSet->storedInteger(*this, &integer)) {
        return integer;
    }
    const QVariant stored = m_dataSet->storedOf(*this);
    if (holds<qint64>(stored)) {
        return *static_cast<const qint64*>(stored.constData());
    }
    if (holdsNothing(stored)) {
        return 0;
    }
    const QVariant v = presentedValue(m_type, stored);
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // NaN, infinities and magnitudes beyond what qint64 holds (about 9.22e18) cannot be
        // rounded into an integer and raise Error. In range, 2.5 reads 2 and 3.5 reads 4.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) {
            throw Error(message(msg::NoWholeNumberInRange, displayLabel()));
        }
        // Half to even, as the stored values have always been rounded.
        return qint64(std::nearbyint(d));
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 parsed = v.toString().trimmed().toLongLong(&ok);
        // Text that is no number reads 0, like an empty value.
        return ok ? parsed : 0;
    }
    default:
        return 0;
    }
}

// Example: a stored 3000000000 passes asLargeInt() but exceeds int's maximum of 2147483647, so
// Error names the value and the field.
int Field::asInteger() const {
    const qint64 value = asLargeInt();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw Error(message(msg::TooLargeForInteger, QString::number(value), displayLabel()));
    }
    return int(value);
}

// Text is tried first in C notation ("3.5"), then in the user's number format. Text that fits
// neither, NULL and temporal values all read 0.0.
double Field::asFloat() const {
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString: {
        double parsed = 0;
        bool ok = false;
        parsed = v.toString().trimmed().toDouble(&ok);
        if (ok) {
            return parsed;
        }
        return textFormats().parseFloat(v.toString(), &parsed) ? parsed : 0.0;
    }
    default:
        return 0.0;
    }
}

// A date-time loses its time. Text is tried as ISO first, then in the user's date format. Anything
// else, NULL included, gives an invalid QDate.
QDate Field::asDate() const {
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    case QMetaType::QString: {
        const QDate iso = dateFromIso(v.toString());
        return iso.isValid() ? iso : textFormats().parseDate(v.toString());
    }
    default:
        return {};
    }
}

// A date alone becomes that day at midnight. Text is tried as ISO, then in the user's format.
QDateTime Field::asDateTime() const {
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        const QDateTime iso = dateTimeFromIso(v.toString());
        return iso.isValid() ? iso : textFormats().parseDateTime(v.toString());
    }
    default:
        return {};
    }
}

// Non-binary values give the UTF-8 bytes of their text, so NULL gives an empty array.
QByteArray Field::asBytes() const {
    const QVariant v = value();
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// storedValue() converts the value to the stored form for the field's type and size, or fills
// error. A failure becomes an Error naming the field, so only a converted value ever reaches the
// data set.
void Field::setValue(const QVariant& value) {
    QVariant stored;
    QString error;
    if (!kolvu::db::storedValue(m_type, m_size, value, &stored, &error)) {
        throw Error(message(msg::ValueOfField, error, displayLabel()));
    }
    assignStored(stored);
}

void Field::assignStored(const QVariant& stored) {
    m_dataSet->assign(*this, stored);
}

// Blank text, and text that none of the type's user formats parse, falls through to setValue()
// with the untrimmed text. The storage rules then decide, and a failure there throws Error.
void Field::setAsString(const QString& text) {
    const TextFormats& formats = textFormats();
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        // What the user types comes in the user's format first.
        if (m_type == FieldType::Date) {
            const QDate date = formats.parseDate(trimmed);
            if (date.isValid()) {
                setValue(date);
                return;
            }
        } else if (m_type == FieldType::DateTime) {
            // A DateTime field takes a full date-time first, then a date alone at midnight.
            const QDateTime dateTime = formats.parseDateTime(trimmed);
            if (dateTime.isValid()) {
                setValue(dateTime);
                return;
            }
            const QDate date = formats.parseDate(trimmed);
            if (date.isValid()) {
                setValue(QDateTime(date, QTime(0, 0)));
                return;
            }
        } else if (m_type == FieldType::Float) {
            // An amount is read by its own rule (storedValue), not as any number.
            double number = 0;
            if (formats.parseFloat(trimmed, &number)) {
                setValue(number);
                return;
            }
        }
    }
    setValue(text);
}

// With onSetText set, the handler alone assigns the value; setAsString() is not called.
void Field::setText(const QString& text) {
    if (m_events.onSetText) {
        m_events.onSetText(*this, text);
        return;
    }
    setAsString(text);
}

void Field::setAsInteger(int value) {
    setValue(qint64(value));
}

void Field::setAsLargeInt(qint64 value) {
    setValue(value);
}

void Field::setAsFloat(double value) {
    setValue(value);
}

// An invalid date is stored as NULL instead of being passed to the storage rules.
void Field::setAsDate(const QDate& date) {
    setValue(date.isValid() ? QVariant(date) : QVariant());
}

// An invalid date-time is stored as NULL in the same way.
void Field::setAsDateTime(const QDateTime& dateTime) {
    setValue(dateTime.isValid() ? QVariant(dateTime) : QVariant());
}

void Field::setAsBytes(const QByteArray& bytes) {
    setValue(bytes);
}

void Field::clear() {
    setValue(QVariant());
}

} // namespace kolvu::db
