#pragma once
// Process-wide date, time and number formats, switched with the language.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kolvu {

struct FormatSettings {
    QString shortDateFormat; // Qt pattern: "dd.MM.yyyy" (German), "MM/dd/yyyy" (English)
    QString longTimeFormat;  // Qt pattern: "HH:mm:ss"
    QChar decimalSeparator;  // ',' or '.'
    QChar dateSeparator;     // '.' or '/'
    QChar thousandSeparator; // '.' or ','
    QString longDateFormat;  // Qt pattern: "dddd, d. MMMM yyyy"
    QString shortTimeFormat; // Qt pattern: "HH:mm"
    QString localeName;      // day and month names: "de_DE", "en_US"
};

class Formats {
public:
    static const FormatSettings& current();
    static void set(const FormatSettings& settings);
    // 1031 German (default), 1033 English; other ids keep German.
    static void setForLanguage(int languageId);
    static FormatSettings german();
    static FormatSettings english();

    // A pattern as settings and report templates store it ("dd/mm/yyyy",
    // "hh:nn:ss", "ddd": "nn" minutes, "m" after an hour minutes too) to Qt's.
    // "/" becomes the date separator of the current settings.
    static QString toQtPattern(const QString& pattern);
    static QString toQtPattern(const QString& pattern, const FormatSettings& settings);

    static QString formatDate(const QDate& date); // empty for an invalid date
    // With a Qt pattern (from toQtPattern), day and month names in the current language.
    static QString formatDate(const QDate& date, const QString& qtPattern);
    static QString formatDateTime(const QDateTime& dateTime); // short date + long time
    static QString formatTime(const QTime& time);             // long time
    // Day, month and year in the order of the short date format, separated by
    // ".", "/" or "-"; a two-digit year falls into the 100 years around today
    // (50 back), a missing year is this year. Invalid when it does not parse.
    static QDate parseDate(const QString& text);
    // The same with the order of day, month and year taken from a Qt pattern.
    static QDate parseDate(const QString& text, const QString& qtPattern);
    // With a Qt pattern (from toQtPattern), names and marks in the current language.
    static QString formatDateTime(const QDateTime& dateTime, const QString& qtPattern);
    static QString formatNumber(double value, int decimals);
    // A count with the thousands separator: "2.599.990".
    static QString formatCount(qint64 count);
    // Only the current decimal separator counts; no grouping.
    static bool parseNumber(const QString& text, double* value);
};

} // namespace kolvu
