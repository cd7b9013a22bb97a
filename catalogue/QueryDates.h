#pragma once
// Dates of the search dialog: read in a date field's edit format, written in
// the row's output format, and the entry format shown to the user.

#include <QDateTime>
#include <QString>
#include <optional>

namespace kolvu {

// The edit format of a date field without one of its own: the program's short
// date format, so that a German user types day, month and year as everywhere else.
QString defaultDateEditFormat();

// Reads a date (with an optional time "hh:mm[:ss] [AM|PM]" when withTime) in the
// order of day, month and year of the Qt pattern; an empty pattern means
// defaultDateEditFormat(). Two numbers mean this year. std::nullopt for a text
// that is no date, a day that does not exist included.
std::optional<QDateTime> readQueryDate(const QString& text, const QString& qtPattern, bool withTime);

// The date in a Qt pattern (an empty one: defaultDateEditFormat()).
QString writeQueryDate(const QDateTime& value, const QString& qtPattern);

// The pattern as a German or English user reads it ("TT.MM.JJJJ", "MM/DD/YYYY").
QString datePatternHint(const QString& qtPattern, bool english);

// Reads a time "h:mm[:ss]" with an optional AM/PM mark; invalid when it is none.
QTime readQueryTime(const QString& text);

// The calendar's time text "hh:mm AM": the part under the caret (positions 0-3
// the hour, 4-6 the minute, beyond the morning/afternoon mark), stepped up or
// down and selected. Hours run 1 to 12, minutes 00 to 59, both wrapping.
struct TimeStep {
    QString text;
    int selStart = 0;
    int selLength = 0;
};
TimeStep timePartAt(const QString& text, int caret); // the part selected, text unchanged
TimeStep stepTimeText(const QString& text, int caret, bool up);

} // namespace kolvu
