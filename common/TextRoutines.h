#pragma once
// Shared routines for separated text lines and text clean-up.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <string>
#include <vector>

namespace kolvu {

// The number of positions in line at which sep begins. sep is one character, or
// three (a separator between two double quotes, such as "\";\"") meaning
// double-quoted fields, matched as a whole. An empty line gives 0.
int CountSeparators(const QString& line, const QString& sep);

// Field number index (0 is the first) of line, with sep as for CountSeparators.
// The field's surrounding double quotes are removed; any "'" or double quote
// left inside becomes "´"; blanks and control characters at either end are
// trimmed. An empty line, a negative index or a missing field give "".
QString GetCsvField(const QString& line, int index, const QString& sep);

// The text without blanks and control characters at either end, as the line
// readers have always trimmed fields.
QString TrimControls(const QString& text);

// The text without any "'".
QString RemoveApostrophes(const QString& text);

// Every occurrence of oldText replaced by newText, left to right, the scan going
// on after each inserted text. An empty oldText leaves the text as it is.
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText);

// Seconds as "minutes:seconds" for progress displays: "1:5", or "1:05" with
// padSeconds; whole hours count as minutes ("62:5"). Negative counts as 0.
QString MinutesSecondsText(qint64 seconds, bool padSeconds);

// True when every character is one of the ASCII digits 0 to 9; an empty text gives true.
bool IsAllDigits(const QString& text);

// A stored yes/no text read leniently: yes when it begins with T, t, Y or y
// (values written by other tools); the rules compare with "T" alone.
bool beginsWithYes(const QString& text);

// Whether a text in upper case occurs in the upper case of some parts joined
// without separator, exactly as QString::toUpper() and contains() see it (ß is
// "SS"), without building the joined text when each character of the parts has
// a one-character upper case. One search serves many rows.
class UpperSearch {
public:
    explicit UpperSearch(const QString& text = QString());
    const QString& text() const { return m_text; }
    bool foundIn(std::initializer_list<QStringView> parts) const;
    // The same for UTF-8 parts (stored cells), without decoding those that are ASCII.
    bool foundInUtf8(std::initializer_list<QByteArrayView> parts) const;

private:
    QString m_text;
    QString m_upper;
    QByteArray m_upperAscii;                // m_upper when it is ASCII, else empty
    mutable std::vector<char16_t> m_mapped; // reused from row to row
    mutable std::string m_mappedAscii;
};

// The fields of a line by the comma-text rule of string lists: fields end at a
// comma or at any character up to the blank; a field in double quotes may hold
// commas and blanks, and a doubled double quote in it stands for one. Blanks
// around fields are dropped; a comma at the end adds an empty field.
QStringList SplitCommaText(const QString& line);

// The text of a file that may be UTF-8 (with or without a byte-order mark) or
// Windows-1252: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeText(const QByteArray& bytes);

// A LIKE pattern (ESCAPE '\') that finds the text itself anywhere: "%", "_"
// and the escape character in the text are literal.
QString likeContainsPattern(const QString& text);

} // namespace kolvu
