/*
 * Reads and writes the search dialog's date and time texts, falling back to the short date format
 * when no pattern is given. A date with an optional time is split at the first blank, and the time
 * part is parsed by readQueryTime in 24-hour or AM/PM form. datePatternHint turns a Qt pattern
 * into the letters a user reads. timePartAt and stepTimeText share partAt and selected, mapping a
 * caret position in "hh:mm AM" text to the hour, minute or mark and returning the stepped text
 * with the span to select.
 */
#include "catalogue/QueryDates.h"

#include "platform/core/Formats.h"

#include <QRegularExpression>

namespace kolvu {

QString defaultDateEditFormat() {
    return Formats::current().shortDateFormat;
}

QTime readQueryTime(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?\s*$)"));
    // The pattern allows a one- or two-digit hour, two-digit minutes, optional seconds and an
    // optional AM/PM in any case, with blanks around.
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString mark = m.captured(4).toUpper();
    if (!mark.isEmpty()) {
        // With a mark, only hours 1 to 12 are accepted; 0:30 PM is refused.
        if (hour < 1 || hour > 12) {
            return {};
        }
        // For example, "12:30 AM" gives 00:30, "12:30 PM" gives 12:30 and "1:05 pm" gives 13:05.
        hour = hour % 12 + (mark == QLatin1String("PM") ? 12 : 0);
    }
    // Without a mark, an hour or minute out of range gives an invalid QTime, which callers test
    // with isValid.
    return QTime(hour, minute, second);
}

std::optional<QDateTime> readQueryDate(const QString& text, const QString& qtPattern, bool withTime) {
    const QString pattern = qtPattern.isEmpty() ? defaultDateEditFormat() : qtPattern;
    const QString trimmed = text.trimmed();
    QString datePart = trimmed;
    QString timePart;
    if (withTime) {
        const qsizetype blank = trimmed.indexOf(u' ');
        // After trimming, a blank can never be at index 0, so the text splits only between the
        // date and a time.
        if (blank > 0) {
            datePart = trimmed.left(blank);
            timePart = trimmed.mid(blank + 1);
        }
    }
    const QDate date = Formats::parseDate(datePart, pattern);
    if (!date.isValid()) {
        return std::nullopt;
    }
    QTime time(0, 0);
    // A missing time means midnight; a present but unreadable time refuses the whole text.
    if (!timePart.trimmed().isEmpty()) {
        time = readQueryTime(timePart);
        if (!time.isValid()) {
            return std::nullopt;
        }
    }
    return QDateTime(date, time);
}

QString writeQueryDate(const QDateTime& value, const QString& qtPattern) {
    return Formats::formatDateTime(value, qtPattern.isEmpty() ? defaultDateEditFormat() : qtPattern);
}

QString datePatternHint(const QString& qtPattern, bool english) {
    QString hint;
    bool quoted = false;
    // For example, "dd.MM.yyyy" gives "TT.MM.JJJJ" in German and "DD.MM.YYYY" in English.
    for (const QChar c : qtPattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        // Quoted text is copied without its quotes; other letters, such as "h", pass unchanged.
        if (quoted) {
            hint += c;
        } else if (c == u'd') {
            hint += english ? u'D' : u'T';
        } else if (c == u'M') {
            hint += u'M';
        } else if (c == u'y') {
            hint += english ? u'Y' : u'J';
        } else {
            hint += c;
        }
    }
    return hint;
}

namespace {

enum class TimePart { Hour, Minute, Mark };

TimePart partAt(int caret) {
    // In "hh:mm AM", carets 0 to 3 count as the hour, 4 to 6 as the minute and 7 onward as the
    // mark.
    if (caret <= 3) {
        return TimePart::Hour;
    }
    return caret <= 6 ? TimePart::Minute : TimePart::Mark;
}

TimeStep selected(const QString& text, TimePart part) {
    const qsizetype colon = text.indexOf(u':');
    // Without a colon, the hour is taken as the first two characters.
    const int hourEnd = colon < 0 ? 2 : int(colon);
    switch (part) {
    case TimePart::Hour:
        return {text, 0, hourEnd};
    case TimePart::Minute:
        return {text, hourEnd + 1, 2};
    case TimePart::Mark:
        break;
    }
    // The mark starts after the colon, two minute digits and the blank.
    const int markStart = hourEnd + 4;
    // For example, in "09:15 AM" the hour span is (0, 2), the minute span (3, 2) and the mark span
    // (6, 2).
    return {text, markStart, int(std::max<qsizetype>(0, text.size() - markStart))};
}

} // namespace

TimeStep timePartAt(const QString& text, int caret) {
    return selected(text, partAt(caret));
}

TimeStep stepTimeText(const QString& text, int caret, bool up) {
    const qsizetype colon = text.indexOf(u':');
    // A one-digit hour before the colon is read from that digit alone.
    const int hour = colon > 0 ? text.left(colon).toInt() : text.left(2).toInt();
    const qsizetype minuteAt = colon < 0 ? 3 : colon + 1;
    const int minute = text.mid(minuteAt, 2).toInt();
    // For example, "9:15 AM" gives hour 9, minute 15 and mark "AM".
    const QString mark = text.mid(minuteAt + 3);
    int newHour = hour;
    int newMinute = minute;
    QString newMark = mark;
    const TimePart part = partAt(caret);
    switch (part) {
    case TimePart::Hour:
        // The hour wraps within 1 to 12: up from 12 gives 1, and down from 1 gives 12.
        newHour = up ? (hour >= 12 ? 1 : hour + 1) : (hour <= 1 ? 12 : hour - 1);
        break;
    case TimePart::Minute:
        // The minute wraps within 0 to 59: up from 59 gives 00.
        newMinute = up ? (minute >= 59 ? 0 : minute + 1) : (minute <= 0 ? 59 : minute - 1);
        break;
    case TimePart::Mark:
        // Anything without "AM", an empty mark included, becomes "AM".
        newMark = mark.contains(QLatin1String("AM")) ? QStringLiteral("PM") : QStringLiteral("AM");
        break;
    }
    const QString result = QStringLiteral("%1:%2 %3")
                               .arg(newHour, 2, 10, QLatin1Char('0'))
                               .arg(newMinute, 2, 10, QLatin1Char('0'))
                               .arg(newMark);
    // For example, "09:15 AM" with caret 1 stepped up gives "10:15 AM" with the hour span (0, 2)
    // selected.
    return selected(result, part);
}

} // namespace kolvu
