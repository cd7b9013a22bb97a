/*
 * Converts between the values fields show and the values the database stores. Declared column
 * types map to FieldType, presentedValue turns stored cells into Qt types, and storedValue checks
 * edited values and converts them into the stored form: ISO text for dates and times, qint64,
 * double, text or bytes. Text typed by users goes through the process-wide TextFormats, German by
 * default and replaceable through setTextFormats. readAmount reads Euro amounts in whole cents,
 * and small helpers split "A;B" field lists and turn Paradox file names into table names.
 */
#include "platform/db/Values.h"

#include "platform/db/Messages.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace kolvu::db {

namespace {

// A declared type in upper case without its arguments, plus the integer arguments found between
// its parentheses.
struct TypeName {
    QString base;
    QList<int> args;
};

// "decimal(10, 2)" gives base "DECIMAL" and args {10, 2}. Arguments that are not integers are
// dropped, and a missing ')' takes the rest of the text as arguments.
TypeName splitDeclared(const QString& declared) {
    TypeName result;
    const QString upper = declared.trimmed().toUpper();
    const qsizetype open = upper.indexOf(QLatin1Char('('));
    if (open < 0) {
        result.base = upper;
        return result;
    }
    result.base = upper.left(open).trimmed();
    const qsizetype close = upper.indexOf(QLatin1Char(')'), open);
    const QString inner = upper.mid(open + 1, close < 0 ? -1 : close - open - 1);
    for (const QString& part : inner.split(QLatin1Char(','))) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (ok) {
            result.args.append(value);
        }
    }
    return result;
}

// A substring test, so "VARCHAR" matches "CHAR" and "BIGINT" matches "INT".
bool hasAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

} // namespace

// The tests match substrings, so their order decides the result: DATETIME and TIMESTAMP come
// before the DATE and TIME prefixes, TEXT before INT, so "TINYTEXT" is Memo although it contains
// "INT". A type that no test matches keeps the type ColumnType starts with.
ColumnType columnTypeFromDeclared(const QString& declaredType, bool isRowidKey) {
    ColumnType result;
    const TypeName name = splitDeclared(declaredType);
    const QString& base = name.base;
    // A column that is the rowid key is AutoInc whatever its declared text says.
    if (isRowidKey || base.startsWith(QLatin1String("AUTOINC"))) {
        result.type = FieldType::AutoInc;
    } else if (base.isEmpty()) {
        result.type = FieldType::Unknown;
    } else if (hasAny(base, {"DATETIME", "TIMESTAMP"})) {
        result.type = FieldType::DateTime;
    } else if (base.startsWith(QLatin1String("DATE"))) {
        result.type = FieldType::Date;
    } else if (base.startsWith(QLatin1String("TIME"))) {
        result.type = FieldType::Time;
    } else if (hasAny(base, {"CHAR", "ALPHA"})) {
        result.type = FieldType::String;
        // "VARCHAR(40)" gives size 40; without an argument the size is 255.
        result.size = name.args.isEmpty() ? 255 : name.args.first();
    } else if (hasAny(base, {"TEXT", "MEMO", "CLOB"})) {
        result.type = FieldType::Memo;
    } else if (hasAny(base, {"BLOB", "BINARY", "GRAPHIC", "BYTES"})) {
        result.type = FieldType::Blob;
    } else if (hasAny(base, {"CURRENCY", "MONEY"})) {
        result.type = FieldType::Currency;
    } else if (hasAny(base, {"NUMERIC", "DECIMAL"})) {
        // With arguments a NUMERIC or DECIMAL counts as Currency, without them as Float. A missing
        // argument gives 0 through value(), so "DECIMAL(10,2)" gives precision 10 and scale 2.
        result.type = name.args.isEmpty() ? FieldType::Float : FieldType::Currency;
        result.precision = name.args.value(0);
        result.scale = name.args.value(1);
    } else if (hasAny(base, {"BOOL", "LOGICAL"})) {
        // Booleans are held as integers, matching the 0 and 1 that toInt64 and bindableValue write
        // for Bool.
        result.type = FieldType::Integer;
    } else if (base.contains(QLatin1String("INT"))) {
        result.type = FieldType::Integer;
    } else if (hasAny(base, {"REAL", "FLOA", "DOUB", "NUMBER"})) {
        result.type = FieldType::Float;
    }
    return result;
}

// Names a column type that columnTypeFromDeclared reads back as the same FieldType. The exception
// is AutoInc: its text contains "INT", so it reads back as AutoInc only through isRowidKey.
// Unknown gives empty text.
QString declaredTypeFor(FieldType type, int size) {
    switch (type) {
    case FieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Float:
        return QStringLiteral("REAL");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    case FieldType::Unknown:
        break;
    }
    return {};
}

QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::Unknown:
        return QStringLiteral("Unknown");
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::AutoInc:
        return QStringLiteral("AutoInc");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Currency:
        return QStringLiteral("Currency");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Time:
        return QStringLiteral("Time");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    }
    return {};
}

bool isTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::Memo;
}
bool isIntegerType(FieldType type) {
    return type == FieldType::Integer || type == FieldType::AutoInc;
}
bool isFloatType(FieldType type) {
    return type == FieldType::Float || type == FieldType::Currency;
}
bool isTemporalType(FieldType type) {
    return type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time;
}

// Years outside 1 to 9999 do not fit the fixed four-digit layout, so they go through Qt's pattern
// instead.
QString isoDate(const QDate& date) {
    if (!date.isValid()) {
        return {};
    }
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1 || year > 9999) {
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    // Written by hand: the pattern formatter costs more than the read it serves.
    QString text(10, QLatin1Char('-'));
    // Writes value right to left into its places and pads with zeros: put(5, 3, 2) writes "03",
    // and year 987 becomes "0987".
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) {
            text[at + i] = QLatin1Char(char('0' + value % 10));
        }
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    return text;
}

QString isoDateTime(const QDateTime& dateTime) {
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString isoTime(const QTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// Only the first ten characters count, so a date-time text yields its date part.
QDate dateFromIso(const QString& text) {
    if (text.size() < 10) {
        return {};
    }
    // "yyyy-MM-dd" read by hand, the common case; anything else as the pattern reads it.
    int digits[8] = {};
    int n = 0;
    bool plain = true;
    for (int i = 0; i < 10 && plain; ++i) {
        const QChar c = text.at(i);
        // Positions 4 and 7 must be '-' and the other eight must be digits, which fill digits[] in
        // order.
        if (i == 4 || i == 7) {
            plain = c == QLatin1Char('-');
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits[n++] = c.unicode() - '0';
        } else {
            plain = false;
        }
    }
    if (!plain) {
        // Text not in the plain form is handed to Qt's parser with the same pattern, which usually
        // gives an invalid date.
        return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // Year 0 is refused outright. An impossible month or day, such as month 13, makes the QDate
    // constructor give an invalid date.
    return year == 0 ? QDate() : QDate(year, month, day);
}

QDateTime dateTimeFromIso(const QString& input) {
    QString text = input.trimmed();
    // An ISO 'T' between date and time becomes a space, so the same patterns read both forms.
    if (text.size() > 10 && text.at(10) == QLatin1Char('T')) {
        text[10] = QLatin1Char(' ');
    }
    // Ten characters are a date alone, taken at midnight.
    if (text.size() == 10) {
        const QDate date = dateFromIso(text);
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    }
    // The patterns are tried from most to least detailed, with milliseconds, then seconds, then
    // minutes, and the first valid result wins.
    for (const char* pattern : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime value = QDateTime::fromString(text, QLatin1String(pattern));
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

QTime timeFromIso(const QString& input) {
    const QString text = input.trimmed();
    for (const char* pattern : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime value = QTime::fromString(text, QLatin1String(pattern));
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

namespace {

// Converts to qint64 without wrapping. Unsigned values above the qint64 maximum and non-finite
// doubles are refused, and text must be a whole number after trimming, so "12.0" fails.
bool toInt64(const QVariant& value, qint64* out) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        *out = value.toLongLong();
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            return false;
        }
        *out = value.toLongLong();
        return true;
    case QMetaType::Bool:
        *out = value.toBool() ? 1 : 0;
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The bound stays below the qint64 maximum, about 9.22e18, so the conversion after
        // rounding cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) {
            return false;
        }
        *out = qint64(std::nearbyint(d));
        return true;
    }
    default: {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            *out = parsed;
        }
        return ok;
    }
    }
}

// Numeric types convert directly. Text is read first in C-locale form ("1.5") and then by the
// configured parseFloat for the user's format ("1,5" in the German set).
bool toDouble(const QVariant& value, double* out) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
        *out = value.toDouble();
        return true;
    case QMetaType::Bool:
        *out = value.toBool() ? 1.0 : 0.0;
        return true;
    default: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const double parsed = text.toDouble(&ok);
        if (ok) {
            *out = parsed;
            return true;
        }
        const auto& parse = textFormats().parseFloat;
        // parseFloat may be an empty function, so it is tested before the call.
        return parse && parse(text, out);
    }
    }
}

// Gives a value as text the way the user's formats show it: Bool as "T" or "F", bytes decoded as
// UTF-8. storedValue uses it both for String columns and for the value quoted in error messages.
QString plainText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        return textFormats().formatDate(value.toDate());
    case QMetaType::QDateTime:
        return textFormats().formatDateTime(value.toDateTime());
    case QMetaType::QTime:
        return textFormats().formatTime(value.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return textFormats().formatFloat(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

} // namespace

// Reads a Euro amount in the user's format and fails with a message in refusal, when given. It
// strips one currency mark, refuses signs and more than two decimals, and works in whole cents up
// to 999999999. With ',' as decimal, "1.234,5 €" loses "€", the group mark leaves "1234" and the
// decimals "5" pad to "50": 123450 cents, which gives 1234.5.
std::optional<double> readAmount(const QString& text, QChar decimal, QString* refusal) {
    // The group mark is whichever of ',' and '.' is not the decimal mark.
    const QChar group = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QString shown = text.trimmed();
    const auto refuse = [&](int id, const QString& second = {}) -> std::optional<double> {
        if (refusal) {
            *refusal = message(id, shown, second);
        }
        return std::nullopt;
    };
    // Turns a German example into the user's format by swapping the two marks, so "1.234,50 €"
    // becomes "1,234.50 €" when '.' is the decimal mark.
    const auto sample = [&](const char* german) {
        QString example = QString::fromUtf8(german);
        if (decimal != QLatin1Char(',')) {
            for (QChar& c : example) {
                c = c == QLatin1Char(',') ? decimal : c == QLatin1Char('.') ? group : c;
            }
        }
        return example;
    };
    const auto isEuro = [](QStringView part) {
        return part.compare(u"EUR", Qt::CaseInsensitive) == 0 ||
               part.compare(u"Euro", Qt::CaseInsensitive) == 0;
    };

    // One currency mark, before or after the number.
    QString amount = shown;
    // A currency symbol at either end other than € is refused. Only one end is stripped, and the
    // front is checked first.
    if (!amount.isEmpty() && amount.front().category() == QChar::Symbol_Currency) {
        if (amount.front() != QChar(0x20AC)) {
            return refuse(msg::NotEuro);
        }
        amount.remove(0, 1);
    } else if (!amount.isEmpty() && amount.back().category() == QChar::Symbol_Currency) {
        if (amount.back() != QChar(0x20AC)) {
            return refuse(msg::NotEuro);
        }
        amount.chop(1);
    } else {
        // Counts the runs of letters at each end. The trailing count stops where the leading run
        // ends, so "Euro" alone gives lead 4 and trail 0, leaving empty text that fails the
        // pattern. Letters that are not EUR or Euro stay and fail the pattern later.
        qsizetype lead = 0;
        while (lead < amount.size() && amount.at(lead).isLetter()) {
            ++lead;
        }
        qsizetype trail = 0;
        while (trail < amount.size() - lead && amount.at(amount.size() - 1 - trail).isLetter()) {
            ++trail;
        }
        if (lead > 0 && isEuro(QStringView(amount).left(lead))) {
            amount.remove(0, lead);
        } else if (trail > 0 && isEuro(QStringView(amount).right(trail))) {
            amount.chop(trail);
        }
    }
    amount = amount.trimmed();
    // A leading plus, hyphen or Unicode minus is refused outright instead of being read as a sign.
    if (!amount.isEmpty() && (amount.front() == QLatin1Char('-') || amount.front() == QLatin1Char('+') ||
                              amount.front() == QChar(0x2212))) {
        return refuse(msg::SignedAmount);
    }

    // Digits, the group mark only before groups of three, at most two decimals;
    // "7,-" is a whole amount.
    static const QRegularExpression germanForm(
        QStringLiteral("^([0-9]{1,3}(?:\\.[0-9]{3})+|[0-9]+)(?:,(?:([0-9]+)|[-\\x{2012}\\x{2013}]{1,2}))?$"));
    static const QRegularExpression englishForm(
        QStringLiteral("^([0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\\.(?:([0-9]+)|[-\\x{2012}\\x{2013}]{1,2}))?$"));
    const QRegularExpressionMatch match =
        (decimal == QLatin1Char(',') ? germanForm : englishForm).match(amount);
    if (!match.hasMatch()) {
        return refuse(msg::NoAmount, sample("1.234,50 €"));
    }
    const QString decimals = match.captured(2);
    // The pattern accepts any number of decimals, so more than two is caught here with its own
    // message.
    if (decimals.size() > 2) {
        return refuse(msg::TooManyDecimals);
    }
    QString whole = match.captured(1);
    whole.remove(group);
    // Dropping leading zeros lets the length test count only significant digits: "0001234" becomes
    // "1234".
    while (whole.size() > 1 && whole.front() == QLatin1Char('0')) {
        whole.remove(0, 1);
    }
    constexpr qint64 kHighestCents = 999999999;
    // More than seven whole digits exceeds the limit anyway, so toLongLong is skipped and cannot
    // overflow; the value is forced to limit plus one to get TooLarge. leftJustified pads "5" to
    // "50", so ",5" counts as 50 cents.
    const qint64 cents = whole.size() > 7
                             ? kHighestCents + 1
                             : whole.toLongLong() * 100 + decimals.leftJustified(2, QLatin1Char('0')).toInt();
    if (cents > kHighestCents) {
        return refuse(msg::TooLarge, sample("9.999.999,99 €"));
    }
    // Dividing the integer cents once gives the closest double to the amount typed.
    return double(cents) / 100.0;
}

// Gives a stored cell as the Qt type its field shows. Null gives an invalid QVariant, and a value
// already of the expected type is returned as is. A number that cannot be converted is returned
// unchanged, while a date or time text that does not parse as ISO gives null.
QVariant presentedValue(FieldType type, const QVariant& stored) {
    if (stored.isNull()) {
        return {};
    }
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (stored.typeId() == QMetaType::QString) {
            return stored;
        }
        // A non-text value in a text column is shown through plainText, so a double appears with
        // the user's decimal mark.
        return plainText(stored);
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (stored.typeId() == QMetaType::LongLong) {
            return stored;
        }
        qint64 value = 0;
        return toInt64(stored, &value) ? QVariant(value) : stored;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        if (stored.typeId() == QMetaType::Double) {
            return stored;
        }
        double value = 0;
        return toDouble(stored, &value) ? QVariant(value) : stored;
    }
    case FieldType::Date: {
        const QDate date = dateFromIso(stored.toString());
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::DateTime: {
        const QDateTime dateTime = dateTimeFromIso(stored.toString());
        return dateTime.isValid() ? QVariant(dateTime) : QVariant();
    }
    case FieldType::Time: {
        const QTime time = timeFromIso(stored.toString());
        return time.isValid() ? QVariant(time) : QVariant();
    }
    case FieldType::Blob:
        if (stored.typeId() == QMetaType::QByteArray) {
            return stored;
        }
        return stored.toString().toUtf8();
    case FieldType::Unknown:
        break;
    }
    return stored;
}

// Always clears *stored first. Null or invalid input, blank text and empty text or bytes all store
// NULL and succeed. On failure it returns false, and error gets a message quoting the value as
// plainText shows it.
bool storedValue(FieldType type, int size, const QVariant& value, QVariant* stored, QString* error) {
    *stored = QVariant();
    if (value.isNull() || !value.isValid()) {
        return true;
    }
    const auto fail = [&](int id) {
        if (error) {
            *error = message(id, plainText(value));
        }
        return false;
    };
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        QString text = plainText(value);
        // Only String is cut to its size, without an error; Memo has no limit, and a size of 0 or
        // less means no limit.
        if (type == FieldType::String && size > 0 && text.size() > size) {
            text.truncate(size);
        }
        if (!text.isEmpty()) {
            *stored = text;
        }
        return true;
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        // Blank text for a number stores NULL rather than failing.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) {
            return true;
        }
        qint64 number = 0;
        if (!toInt64(value, &number)) {
            return fail(msg::NoInteger);
        }
        *stored = number;
        return true;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) {
            return true;
        }
        // Typed text for Currency goes through readAmount, which writes its own refusal into
        // error. Other Currency values, such as a double, take the plain number path below, where
        // negative numbers pass.
        if (type == FieldType::Currency && value.typeId() == QMetaType::QString) {
            // An amount as typed, in the user's format.
            const std::optional<double> amount =
                readAmount(value.toString(), textFormats().decimalSeparator, error);
            if (!amount) {
                return false;
            }
            *stored = *amount;
            return true;
        }
        double number = 0;
        const bool read = toDouble(value, &number);
        // A non-finite result is refused, so no infinity or NaN is ever stored.
        if (!read || !std::isfinite(number)) {
            return fail(msg::NoNumber);
        }
        *stored = number;
        return true;
    }
    case FieldType::Date: {
        QDate date;
        if (value.typeId() == QMetaType::QDate) {
            date = value.toDate();
        } else if (value.typeId() == QMetaType::QDateTime) {
            date = value.toDateTime().date();
        } else {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                return true;
            }
            date = dateFromIso(text);
            if (!date.isValid()) {
                // ISO is tried first, then the user's date patterns, such as "d.M.yyyy" in the
                // German set.
                date = textFormats().parseDate(text);
            }
        }
        if (!date.isValid()) {
            return fail(msg::NoDate);
        }
        *stored = isoDate(date);
        return true;
    }
    case FieldType::DateTime: {
        QDateTime dateTime;
        if (value.typeId() == QMetaType::QDateTime) {
            dateTime = value.toDateTime();
        } else if (value.typeId() == QMetaType::QDate) {
            // A date alone becomes that day at midnight.
            dateTime = QDateTime(value.toDate(), QTime(0, 0));
        } else {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                return true;
            }
            dateTime = dateTimeFromIso(text);
            if (!dateTime.isValid()) {
                // ISO is tried first, then the user's date-time patterns, then the user's date
                // alone taken at midnight.
                dateTime = textFormats().parseDateTime(text);
            }
            if (!dateTime.isValid()) {
                const QDate date = textFormats().parseDate(text);
                if (date.isValid()) {
                    dateTime = QDateTime(date, QTime(0, 0));
                }
            }
        }
        if (!dateTime.isValid()) {
            return fail(msg::NoDateTime);
        }
        *stored = isoDateTime(dateTime);
        return true;
    }
    case FieldType::Time: {
        QTime time;
        if (value.typeId() == QMetaType::QTime) {
            time = value.toTime();
        } else if (value.typeId() == QMetaType::QDateTime) {
            time = value.toDateTime().time();
        } else {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                return true;
            }
            // Time text is read only in ISO form; the TextFormats have no parser for times.
            time = timeFromIso(text);
        }
        if (!time.isValid()) {
            return fail(msg::NoTime);
        }
        *stored = isoTime(time);
        return true;
    }
    case FieldType::Blob: {
        const QByteArray bytes =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        if (!bytes.isEmpty()) {
            *stored = bytes;
        }
        return true;
    }
    case FieldType::Unknown:
        break;
    }
    *stored = bindableValue(value);
    return true;
}

// Converts a Qt value into what a statement binds. Dates and times become the same ISO text
// storedValue writes, Bool and the integer kinds become qint64, and Float becomes double. Empty
// strings and byte arrays become NULL, and other types pass unchanged.
QVariant bindableValue(const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QString text = isoDate(value.toDate());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case QMetaType::QDateTime: {
        const QString text = isoDateTime(value.toDateTime());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case QMetaType::QTime: {
        const QString text = isoTime(value.toTime());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case QMetaType::QString:
        return value.toString().isEmpty() ? QVariant() : value;
    case QMetaType::QByteArray:
        return value.toByteArray().isEmpty() ? QVariant() : value;
    case QMetaType::Bool:
        return qint64(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Float:
        return value.toDouble();
    default:
        return value;
    }
}

namespace {

QString floatText(double value, QChar decimal) {
    QString text = QString::number(value, 'g', 15);
    if (decimal != QLatin1Char('.')) {
        text.replace(QLatin1Char('.'), decimal);
    }
    return text;
}

// Group marks are removed only when both marks occur. With ',' as decimal, "1.234,5" reads as
// 1234.5, but "1.234" keeps its '.' and reads as 1.234.
bool parseLocalFloat(const QString& input, QChar decimal, double* out) {
    QString text = input.trimmed();
    const QChar group = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    if (text.contains(decimal) && text.contains(group)) {
        text.remove(group);
    }
    text.replace(decimal, QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok) {
        *out = value;
    }
    return ok;
}

// Trims the text and returns the first pattern that gives a valid date, or an invalid date when
// none does.
QDate parseDatePatterns(const QString& input, std::initializer_list<const char*> patterns) {
    const QString text = input.trimmed();
    for (const char* pattern : patterns) {
        const QDate date = QDate::fromString(text, QLatin1String(pattern));
        if (date.isValid()) {
            return date;
        }
    }
    return {};
}

// The German set uses "dd.MM.yyyy", ',' and the German locale; the other set uses month-first
// "MM/dd/yyyy", '.' and the UK locale for amounts. Each function captures its pattern or mark by
// value, so the set stays usable after the return.
TextFormats makeFormats(bool german) {
    TextFormats f;
    const QString datePattern = german ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("MM/dd/yyyy");
    const QChar decimal = german ? QLatin1Char(',') : QLatin1Char('.');
    const QLocale locale = german ? QLocale(QLocale::German, QLocale::Germany)
                                  : QLocale(QLocale::English, QLocale::UnitedKingdom);
    f.formatDate = [datePattern](const QDate& d) {
        return d.isValid() ? d.toString(datePattern) : QString();
    };
    if (german) {
        f.parseDate = [](const QString& t) { return parseDatePatterns(t, {"d.M.yyyy", "dd.MM.yyyy"}); };
    } else {
        f.parseDate = [](const QString& t) { return parseDatePatterns(t, {"M/d/yyyy", "MM/dd/yyyy"}); };
    }
    f.formatDateTime = [datePattern](const QDateTime& d) {
        return d.isValid() ? d.toString(datePattern + QStringLiteral(" HH:mm:ss")) : QString();
    };
    f.parseDateTime = [datePattern](const QString& t) {
        const QString text = t.trimmed();
        for (const QString& p :
             {datePattern + QStringLiteral(" HH:mm:ss"), datePattern + QStringLiteral(" HH:mm")}) {
            const QDateTime value = QDateTime::fromString(text, p);
            if (value.isValid()) {
                return value;
            }
        }
        return QDateTime();
    };
    f.formatTime = [](const QTime& t) {
        return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
    };
    f.formatFloat = [decimal](double v) { return floatText(v, decimal); };
    // Amounts always show two decimals, the locale's group marks and a trailing " €": 1234.5 gives
    // "1.234,50 €" in the German set.
    f.formatCurrency = [locale](double v) { return locale.toString(v, 'f', 2) + QStringLiteral(" €"); };
    f.parseFloat = [decimal](const QString& t, double* out) { return parseLocalFloat(t, decimal, out); };
    f.decimalSeparator = decimal;
    return f;
}

// Built on first use with the German set; setTextFormats replaces it in place.
TextFormats& formatsStorage() {
    static TextFormats formats = makeFormats(true);
    return formats;
}

} // namespace

TextFormats germanTextFormats() {
    return makeFormats(true);
}

TextFormats englishTextFormats() {
    return makeFormats(false);
}

const TextFormats& textFormats() {
    return formatsStorage();
}

// Each missing function is taken from the German set, so callers may give only the ones they
// change. decimalSeparator is copied as given and is not filled in.
void setTextFormats(const TextFormats& formats) {
    TextFormats merged = formats;
    const TextFormats fallback = makeFormats(true);
    if (!merged.formatDate)
        merged.formatDate = fallback.formatDate;
    if (!merged.parseDate)
        merged.parseDate = fallback.parseDate;
    if (!merged.formatDateTime)
        merged.formatDateTime = fallback.formatDateTime;
    if (!merged.parseDateTime)
        merged.parseDateTime = fallback.parseDateTime;
    if (!merged.formatTime)
        merged.formatTime = fallback.formatTime;
    if (!merged.formatFloat)
        merged.formatFloat = fallback.formatFloat;
    if (!merged.formatCurrency)
        merged.formatCurrency = fallback.formatCurrency;
    if (!merged.parseFloat)
        merged.parseFloat = fallback.parseFloat;
    formatsStorage() = merged;
}

// Splits on ';', trims each part and drops empty ones: " A ; ;B" gives {"A", "B"}.
QStringList splitFieldNames(const QString& names) {
    QStringList result;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) {
            result.append(name);
        }
    }
    return result;
}

// Strips one pair of matching outer quotes, any folder part before the last '/' or '\', and a
// ".db" suffix in any case, then lowercases: "\"dir/Kind.DB\"" gives "kind".
QString tableNameFromFileName(const QString& fileName) {
    QString name = fileName.trimmed();
    if (name.size() >= 2 && (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('\''))) &&
        name.endsWith(name.at(0))) {
        name = name.mid(1, name.size() - 2);
    }
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) {
        name = name.mid(slash + 1);
    }
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) {
        name.chop(3);
    }
    return name.toLower();
}

} // namespace kolvu::db
