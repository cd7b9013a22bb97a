#pragma once
// Value rules of the engine: declared column types, storage form and text form.
//
// Declared column type -> field type (what the schema declares in CREATE TABLE):
//
//   VARCHAR(n), CHAR(n), "ALPHA(n)"       String, width n (VARCHAR without n: 255)
//   TEXT, MEMO, CLOB                      Memo (no width)
//   INTEGER, INT, SMALLINT, BIGINT        Integer (held as 64 bit)
//   INTEGER PRIMARY KEY [AUTOINCREMENT]   AutoInc (the rowid; read-only), also "AUTOINC"
//   REAL, FLOAT, DOUBLE, NUMBER, NUMERIC  Float
//   NUMERIC(p,s), DECIMAL(p,s), CURRENCY, MONEY   Currency
//   DATE                                  Date       stored as text "yyyy-MM-dd"
//   DATETIME, TIMESTAMP                   DateTime   stored as text "yyyy-MM-dd HH:mm:ss"
//   TIME                                  Time       stored as text "HH:mm:ss"
//   BLOB, BINARY, GRAPHIC, BYTES          Blob
//   BOOLEAN, BOOL, LOGICAL                Integer (yes/no columns are VARCHAR(1) "T"/"F")
//   no declared type (expressions)        Unknown: the value's own SQLite type decides
//
// Key column: `Id INTEGER PRIMARY KEY AUTOINCREMENT`, so ids are never reused.
// Storage rules (assignment through a Field or a bound parameter):
//   - an empty string is stored as NULL (String and Memo, and every bound text);
//   - String text is cut to the column's width;
//   - QDate/QDateTime/QTime are bound as the ISO texts above;
//   - integers are bound as 64 bit; codes (barcodes, ISBNs) stay text or 64 bit.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <optional>

namespace kolvu::db {

enum class FieldType {
    Unknown,
    String,
    Memo,
    Integer,
    AutoInc,
    Float,
    Currency,
    Date,
    DateTime,
    Time,
    Blob,
};

// A declared column type read into the engine's terms.
struct ColumnType {
    FieldType type = FieldType::Unknown;
    int size = 0;      // String: width in characters; 0 elsewhere
    int precision = 0; // NUMERIC(p,s): p
    int scale = 0;     // NUMERIC(p,s): s
};

// Reads a declared type ("VARCHAR(30)", "INTEGER", "DATE", ...). isRowidKey: the
// column is the table's INTEGER PRIMARY KEY (then it is AutoInc).
ColumnType columnTypeFromDeclared(const QString& declaredType, bool isRowidKey = false);
// The declared type the schema writes for a field type ("VARCHAR(30)", "INTEGER", ...).
QString declaredTypeFor(FieldType type, int size = 0);
// "String", "Integer", ... for messages and debugging.
QString fieldTypeName(FieldType type);
bool isTextType(FieldType type);     // String, Memo
bool isIntegerType(FieldType type);  // Integer, AutoInc
bool isFloatType(FieldType type);    // Float, Currency
bool isTemporalType(FieldType type); // Date, DateTime, Time

// ISO storage texts.
QString isoDate(const QDate& date);
QString isoDateTime(const QDateTime& dateTime);
QString isoTime(const QTime& time);
QDate dateFromIso(const QString& text);         // also accepts a date-time text
QDateTime dateTimeFromIso(const QString& text); // "yyyy-MM-dd[ T]HH:mm[:ss[.zzz]]" or a date
QTime timeFromIso(const QString& text);

// The value a field of this type presents for a stored value: QString for text,
// qint64 for integers, double for numbers, QDate/QDateTime/QTime for temporal
// types, QByteArray for blobs; a null QVariant for NULL (and for a stored text
// that is not a valid date of a date column).
QVariant presentedValue(FieldType type, const QVariant& stored);

// The stored form of a value assigned to a field of this type, applying the
// storage rules above. Returns false with a German message in *error when the
// value does not fit the type ("abc" into an Integer field).
// A Currency field reads text as readAmount does, with the decimal separator of
// the current text formats.
bool storedValue(FieldType type, int size, const QVariant& value, QVariant* stored, QString* error);

// An amount of money as it is typed or a file holds it, read one way only:
// digits with decimal (',' or '.') before at most two decimals, the other of the
// two marks only before groups of exactly three digits ("1.234,50"), a dash for
// the cents of a whole amount ("7,-"), and "€", "EUR" or "Euro" before or after
// it ("12,95 €", "EUR 3,50"). No sign, no exponent, nothing above 9.999.999,99.
// nullopt with a German message naming the text and the reason in *refusal.
std::optional<double> readAmount(const QString& text, QChar decimal, QString* refusal = nullptr);

// The form in which a value is bound to an SQL parameter: temporal values as ISO
// text, empty text as NULL, bool as 1/0, integers as 64 bit.
QVariant bindableValue(const QVariant& value);

// Text forms of dates and numbers as the user sees them. The application sets
// them from its process-wide formats; the default is German ("dd.MM.yyyy",
// decimal comma).
struct TextFormats {
    std::function<QString(const QDate&)> formatDate;
    std::function<QDate(const QString&)> parseDate; // invalid QDate when it does not parse
    std::function<QString(const QDateTime&)> formatDateTime;
    std::function<QDateTime(const QString&)> parseDateTime;
    std::function<QString(const QTime&)> formatTime;
    std::function<QString(double)> formatFloat;    // AsString of a number: "5", "2,5"
    std::function<QString(double)> formatCurrency; // display text of a currency field: "2,50 €"
    std::function<bool(const QString&, double*)> parseFloat;
    QChar decimalSeparator = QLatin1Char(','); // of typed amounts
};
TextFormats germanTextFormats();
TextFormats englishTextFormats();
const TextFormats& textFormats();
// Members left empty fall back to the German default.
void setTextFormats(const TextFormats& formats);

// Field names of a list "A;B" (blanks trimmed, empty parts dropped).
QStringList splitFieldNames(const QString& names);

// Table name for a Paradox-style file name: "buch.db", "Kind.DB", "Buch" -> "buch"
// (directory and extension dropped, lower case). Database::resolveTable() matches
// it against the existing tables ignoring case.
QString tableNameFromFileName(const QString& fileName);

} // namespace kolvu::db
