/*
 * Keeps the process-wide date and number settings behind a mutex, starting from the German set;
 * setForLanguage switches between the two built-in sets. toQtPattern turns patterns written with
 * tokens such as c, ddddd, nn and am/pm into Qt patterns. It walks the pattern token by token,
 * gathers literal text, and flushes that text quoted before each field. The format functions use
 * the current settings' locale and separators. parseDate reads day and month in the order of the
 * short format, or in ISO order when the first number has more than two digits.
 */
#include "platform/core/Formats.h"

#include "platform/core/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <mutex>

namespace kolvu {

namespace {

// A function-local static, so the mutex exists before its first use whatever the order of static
// initialisation.
std::mutex& formatsMutex() {
    static std::mutex m;
    return m;
}

// Starts as the German settings on first use; the shared state is read and written under
// formatsMutex.
FormatSettings& state() {
    static FormatSettings settings = Formats::german();
    return settings;
}

// Qt reads every letter of a pattern as a field: letters of literal text go in quotes.
void appendLiteral(QString& out, const QString& text) {
    // Letters and apostrophes are gathered into runs and quoted, with an apostrophe doubled inside
    // the run, so Uhr' becomes 'Uhr'''; digits, spaces and punctuation pass through bare.
    auto quotable = [](QChar c) { return c.isLetter() || c == QLatin1Char('\''); };
    qsizetype i = 0;
    while (i < text.size()) {
        if (!quotable(text[i])) {
            out += text[i++];
            continue;
        }
        QString run;
        while (i < text.size() && quotable(text[i])) {
            run += text[i++];
        }
        run.replace(QLatin1Char('\''), QStringLiteral("''"));
        out += QLatin1Char('\'') + run + QLatin1Char('\'');
    }
}

// Counts equal characters from i case-sensitively, so for ddMM at 0 it returns 2, and for Dd it
// returns 1.
int runLength(const QString& pattern, int i) {
    int n = 1;
    while (i + n < pattern.size() && pattern[i + n] == pattern[i]) {
        ++n;
    }
    return n;
}

bool startsWithCi(const QString& pattern, int i, QLatin1String what) {
    return QStringView(pattern).mid(i).startsWith(what, Qt::CaseInsensitive);
}

// An hour is shown on the 12-hour clock when an am/pm mark follows anywhere.
bool amPmFollows(const QString& pattern, int from) {
    for (int i = from; i < pattern.size(); ++i) {
        if (startsWithCi(pattern, i, QLatin1String("am/pm")) ||
            startsWithCi(pattern, i, QLatin1String("a/p")) ||
            startsWithCi(pattern, i, QLatin1String("ampm"))) {
            return true;
        }
    }
    return false;
}

// An empty locale name falls back to the C locale.
QLocale localeOf(const FormatSettings& settings) {
    return settings.localeName.isEmpty() ? QLocale::c() : QLocale(settings.localeName);
}

} // namespace

const FormatSettings& Formats::current() {
    std::lock_guard lock(formatsMutex());
    return state();
}

void Formats::set(const FormatSettings& settings) {
    std::lock_guard lock(formatsMutex());
    state() = settings;
}

// Language id 1033 selects the English set; every other id, zero included, gets the German one.
void Formats::setForLanguage(int languageId) {
    set(languageId == 1033 ? english() : german());
}

FormatSettings Formats::german() {
    FormatSettings s;
    s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.longTimeFormat = QStringLiteral("HH:mm:ss");
    s.decimalSeparator = QLatin1Char(',');
    s.dateSeparator = QLatin1Char('.');
    s.thousandSeparator = QLatin1Char('.');
    s.longDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
    s.shortTimeFormat = QStringLiteral("HH:mm");
    s.localeName = QStringLiteral("de_DE");
    return s;
}

FormatSettings Formats::english() {
    FormatSettings s;
    s.shortDateFormat = QStringLiteral("MM/dd/yyyy");
    s.longTimeFormat = QStringLiteral("HH:mm:ss");
    s.decimalSeparator = QLatin1Char('.');
    s.dateSeparator = QLatin1Char('/');
    s.thousandSeparator = QLatin1Char(',');
    s.longDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
    s.shortTimeFormat = QStringLiteral("HH:mm");
    s.localeName = QStringLiteral("en_US");
    return s;
}

QString Formats::toQtPattern(const QString& pattern) {
    return toQtPattern(pattern, current());
}

QString Formats::toQtPattern(const QString& pattern, const FormatSettings& settings) {
    QString out;
    QString literal;
    // Flushes the pending literal, quoted, before the Qt field, so literal text keeps its place
    // between fields.
    auto field = [&](const QString& qt) {
        appendLiteral(out, literal);
        literal.clear();
        out += qt;
    };
    // "m" right after an hour means minutes; only letters count as the last token.
    QChar lastToken;
    int i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const QChar token = c.toUpper();
        // Text in either quote sign is copied as literal; an unclosed quote runs to the end of the
        // pattern.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = pattern.indexOf(c, i + 1);
            if (end < 0) {
                end = pattern.size();
            }
            literal += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (!c.isLetter()) {
            // A slash stands for the settings' date separator, so dd/mm/yyyy under the German
            // settings gives dd.MM.yyyy.
            if (c == QLatin1Char('/')) {
                literal += settings.dateSeparator;
            } else {
                literal += c;
            }
            ++i;
            continue;
        }
        const int n = runLength(pattern, i);
        QChar thisToken = token;
        // Non-letters and quoted text do not reset lastToken, so hh:mm gives HH:mm while dd/mm
        // gives dd.MM.
        if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) {
            thisToken = QLatin1Char('N');
        }
        int used = n;
        switch (thisToken.unicode()) {
        // Each c consumes one letter and expands to the short date, a space and the long time, for
        // example dd.MM.yyyy HH:mm:ss.
        case 'C':
            used = 1;
            field(settings.shortDateFormat + QLatin1Char(' ') + settings.longTimeFormat);
            break;
        case 'D':
            // One to four d map directly, ddddd gives the short date, and six or more give the
            // long date.
            if (n <= 4) {
                field(QString(n, QLatin1Char('d')));
            } else if (n == 5) {
                field(settings.shortDateFormat);
            } else {
                field(settings.longDateFormat);
            }
            break;
        case 'M':
            // More than four m are capped at MMMM.
            field(QString(std::min(n, 4), QLatin1Char('M')));
            break;
        case 'N':
            field(n == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
            break;
        case 'Y':
            field(n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
            break;
        case 'H': {
            // An hour uses the 12-hour h when an am/pm mark appears anywhere later, so h:nn am/pm
            // gives h:mm ap; a run of two or more always gives two letters.
            const bool twelve = amPmFollows(pattern, i + n);
            const QChar h = twelve ? QLatin1Char('h') : QLatin1Char('H');
            field(QString(n == 1 ? 1 : 2, h));
            break;
        }
        case 'S':
            field(n == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
            break;
        case 'Z':
            // z and zz give z, while three or more give zzz.
            field(n < 3 ? QStringLiteral("z") : QStringLiteral("zzz"));
            break;
        case 'T':
            // One t gives the short time; two or more give the long time.
            field(n == 1 ? settings.shortTimeFormat : settings.longTimeFormat);
            break;
        case 'E':
        case 'G':
            // Era names have no counterpart; they are left out.
            appendLiteral(out, literal);
            literal.clear();
            break;
        case 'A': {
            // The mark's case follows the first letter, as AM/PM gives AP and am/pm gives ap,
            // while ampm always gives AP. Without a mark, four or more a consume four letters as
            // dddd and three give ddd; a single a or aa stays literal one letter at a time.
            const QString marks = c.isUpper() ? QStringLiteral("AP") : QStringLiteral("ap");
            if (startsWithCi(pattern, i, QLatin1String("am/pm"))) {
                used = 5;
                field(marks);
            } else if (startsWithCi(pattern, i, QLatin1String("a/p"))) {
                used = 3;
                field(marks);
            } else if (startsWithCi(pattern, i, QLatin1String("ampm"))) {
                used = 4;
                field(QStringLiteral("AP"));
            } else if (n >= 4) {
                used = 4;
                field(QStringLiteral("dddd"));
            } else if (n == 3) {
                field(QStringLiteral("ddd"));
            } else {
                used = 1;
                literal += c;
            }
            break;
        }
        default:
            // Any other letter becomes literal and is therefore quoted in the output.
            used = 1;
            literal += c;
            break;
        }
        // Only letter tokens reach this line, because quotes and non-letters continue earlier.
        lastToken = thisToken;
        i += used;
    }
    // Flushes the literal text left after the last field.
    appendLiteral(out, literal);
    return out;
}

QString Formats::formatDate(const QDate& date) {
    return formatDate(date, current().shortDateFormat);
}

QString Formats::formatDate(const QDate& date, const QString& qtPattern) {
    if (!date.isValid()) {
        return {};
    }
    // Day and month names come from the settings' locale.
    return localeOf(current()).toString(date, qtPattern);
}

QString Formats::formatDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid()) {
        return {};
    }
    const FormatSettings s = current();
    // The settings are copied once, so the date and the time part come from the same state.
    return localeOf(s).toString(dateTime, s.shortDateFormat + QLatin1Char(' ') + s.longTimeFormat);
}

QString Formats::formatTime(const QTime& time) {
    if (!time.isValid()) {
        return {};
    }
    const FormatSettings s = current();
    return localeOf(s).toString(time, s.longTimeFormat);
}

QDate Formats::parseDate(const QString& text) {
    return parseDate(text, current().shortDateFormat);
}

QString Formats::formatDateTime(const QDateTime& dateTime, const QString& qtPattern) {
    if (!dateTime.isValid()) {
        return {};
    }
    return localeOf(current()).toString(dateTime, qtPattern);
}

QDate Formats::parseDate(const QString& text, const QString& qtPattern) {
    // Accepts two or three numbers split by a dot, slash or hyphen, with optional spaces and a
    // trailing separator, so 3.4. and 03/04/25 and 2025-4-3 all match; anything else gives an
    // invalid date.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*(\\d{1,4})\\s*[./-]\\s*(\\d{1,2})\\s*(?:[./-]\\s*(\\d{1,4})\\s*)?[./-]?\\s*$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    int day = 0;
    int month = 0;
    int year = 0;
    QString yearText;
    if (m.captured(1).size() > 2) {
        // A leading four-digit year: ISO order, whatever the short format says.
        if (m.captured(3).isEmpty()) {
            return {};
        }
        yearText = m.captured(1);
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        // The month comes first only when the pattern has both M and d with M earlier: under
        // MM/dd/yyyy, 4/3 is April 3; under dd.MM.yyyy, it is 4 March.
        const qsizetype d = qtPattern.indexOf(QLatin1Char('d'));
        const qsizetype mo = qtPattern.indexOf(QLatin1Char('M'));
        const bool monthFirst = mo >= 0 && d >= 0 && mo < d;
        const int first = m.captured(1).toInt();
        const int second = m.captured(2).toInt();
        day = monthFirst ? second : first;
        month = monthFirst ? first : second;
        yearText = m.captured(3);
    }
    const int thisYear = Clock::today().year();
    // A three-digit year is rejected.
    if (yearText.size() == 3) {
        return {};
    }
    if (yearText.isEmpty()) {
        // Without a year the current year is taken from Clock, so a test can fix it.
        year = thisYear;
    } else {
        year = yearText.toInt();
        if (yearText.size() <= 2) {
            // Two-digit years fall in a hundred-year window that starts fifty years back. With a
            // current year of 2025 the window starts at 1975, so 80 gives 1980, and 30 gives 1930
            // plus 100, which is 2030.
            const int windowStart = thisYear - 50;
            year += windowStart / 100 * 100;
            if (year < windowStart) {
                year += 100;
            }
        }
    }
    const QDate date(year, month, day);
    // QDate refuses impossible days such as 31.4., which then give an invalid date.
    return date.isValid() ? date : QDate();
}

QString Formats::formatNumber(double value, int decimals) {
    // Negative decimal counts are treated as zero.
    QString text = QString::number(value, 'f', std::max(decimals, 0));
    // A value that rounds to zero drops its minus sign: -0.001 with two decimals gives 0,00 rather
    // than -0,00.
    static const QRegularExpression negativeZero(QStringLiteral("^-0(\\.0*)?$"));
    if (negativeZero.match(text).hasMatch()) {
        text.remove(0, 1);
    }
    text.replace(QLatin1Char('.'), current().decimalSeparator);
    return text;
}

QString Formats::formatCount(qint64 count) {
    // The magnitude is taken as unsigned, so negating the smallest qint64 does not overflow.
    QString text = QString::number(count < 0 ? 0 - quint64(count) : quint64(count));
    // A separator goes in every three digits from the right, so 1234567 gives 1.234.567 under the
    // German settings.
    for (qsizetype i = text.size() - 3; i > 0; i -= 3) {
        text.insert(i, current().thousandSeparator);
    }
    return count < 0 ? u'-' + text : text;
}

bool Formats::parseNumber(const QString& text, double* value) {
    const QChar separator = current().decimalSeparator;
    QString t = text.trimmed();
    if (separator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) {
            return false;
        }
        t.replace(separator, QLatin1Char('.'));
    }
    // Only an optional sign, digits with at most one point and an optional exponent pass, so 1,5
    // and ,5 and 1e3 are read while 1,5,0 and 1 000 are not.
    static const QRegularExpression shape(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!shape.match(t).hasMatch()) {
        return false;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    // An exponent can push the value past the double range, as in 1e999, and such a value is
    // refused.
    if (!ok || !std::isfinite(v)) {
        return false;
    }
    // value may be null when the caller only tests whether the text parses, and it is left
    // unchanged on failure.
    if (value) {
        *value = v;
    }
    return true;
}

} // namespace kolvu
