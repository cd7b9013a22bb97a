#pragma once
// Process-wide date, time and number formats, switched with the language.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kolvu {

struct FormatSettings {
    QString shortDateFormat;  // Qt pattern: "dd.MM.yyyy" (German), "MM/dd/yyyy" (English)
    QString longTimeFormat;   // Qt pattern: "HH:mm:ss"
    QChar decimalSeparator;   // ',' or '.'
    QChar dateSeparator;      // '.' or '/'
};

class Formats {
public:
    static const FormatSettings& current();
    static void set(const FormatSettings& settings);
    // 1031 German (default), 1033 English; other ids keep German.
    static void setForLanguage(int languageId);
    static FormatSettings german();
    static FormatSettings english();

    // The original's pattern tokens ("dd/mm/yyyy", "hh:nn:ss", "ddd") to Qt's.
    static QString fromDelphiPattern(const QString& pattern);

    static QString formatDate(const QDate& date);             // empty for an invalid date
    static QString formatDateTime(const QDateTime& dateTime);  // short date + long time
    static QDate parseDate(const QString& text);               // invalid when it does not parse
    static QString formatNumber(double value, int decimals);
    static bool parseNumber(const QString& text, double* value);
};

}  // namespace kolvu
