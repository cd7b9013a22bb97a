/*
 * Builds the import's texts. Protocol lines come from fixed German templates or from builtinText
 * by id, with their #n# placeholders filled. Window messages come from the string table through S.
 * Line numbers and counts are turned into text here, and paths shown to the user get native
 * separators.
 */
#include "exchange/import/ImportTexts.h"

#include "common/StringTable.h"
#include "platform/core/Formats.h"
#include "platform/core/Placeholders.h"

#include <QDir>

namespace kolvu::importtext {

namespace {

// Paths in messages get the platform's separators, for example backslashes on Windows.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

QString lineNotice(qint64 line, const QString& text) {
    QString single = text;
    single.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    single.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    single.replace(u'\n', u' ');
    single.replace(u'\r', u' ');
    return fillPlaceholders(QStringLiteral("Zeile #1#: #2#"), QString::number(line), single.simplified());
}

QString lineNotImported(qint64 line) {
    return fillPlaceholders(QStringLiteral("Zeile #1# wurde nicht importiert."), QString::number(line));
}

QString cutNotice(const QString& title, int width) {
    return fillPlaceholders(QStringLiteral("#1# auf #2# Zeichen gekürzt"), title, QString::number(width));
}

QString noPostcodeNotice(const QString& plz) {
    return fillPlaceholders(QStringLiteral("PLZ \"#1#\" ist keine Zahl, nicht übernommen"), plz);
}

QString noBirthYearNotice(const QString& year) {
    return fillPlaceholders(QStringLiteral("Jahr \"#1#\" ergibt kein Geburtsjahr, nicht übernommen"), year);
}

QString refusedWithoutMessage() {
    return S(61208);
}

QString brokeOffAfter(qint64 line, const QString& reason) {
    return fillPlaceholders(QStringLiteral("Import abgebrochen nach Zeile #1#: #2#"), QString::number(line),
                            reason);
}

QString cancelledByUser() {
    return QStringLiteral("vom Benutzer abgebrochen");
}

QString nothingImported() {
    return QStringLiteral(
        "Es wurde nichts importiert: alle Änderungen dieses Imports wurden zurückgenommen.");
}

QString tooLong(qint64 line) {
    return protocolText(60516, {QString::number(line)});
}

QString columnsCountedFrom(qint64 unreadLine, qint64 countedLine) {
    return protocolText(60517, {QString::number(unreadLine), QString::number(countedLine)});
}

QString quotedLine(const QString& text) {
    // A line of 256 KB helps nobody in the protocol: its beginning names it.
    constexpr qsizetype kShown = 500;
    // One character more than is shown is kept, so the check below can tell a line that was cut
    // from one exactly 500 long.
    QString line = text.left(kShown + 1);
    // Unlike lineNotice, each break character becomes its own space and nothing is collapsed.
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    if (line.size() > kShown) {
        // Example: a line of 600 characters becomes its first 500 and an ellipsis; a line of 500
        // stays whole.
        line = line.left(kShown) + QChar(0x2026);
    }
    return line;
}

// builtinText(id) supplies the template, the one the header calls German whatever the language.
// The message functions below use S() instead.
QString protocolText(int id, const QStringList& values) {
    return fillPlaceholders(builtinText(id), values);
}

QString countLine(int id, qint64 count) {
    // The count is formatted by Formats::formatCount before it fills the single placeholder;
    // reasonCount adds the reason as a second value.
    return protocolText(id, {Formats::formatCount(count)});
}

QString reasonCount(qint64 count, const QString& reason) {
    return protocolText(60508, {Formats::formatCount(count), reason});
}

QString protocolNotWritable(const QString& reason) {
    return S(60518, reason);
}

QString saveProtocolTitle() {
    return S(61209);
}

QString protocolSaveFilter() {
    return S(61210);
}

QString csvFilesFilter() {
    return S(61211);
}

QString protocolFilesFilter() {
    return S(61212);
}

QString columnTitle(int number) {
    return S(61213, QString::number(number));
}

QStringList resultRowLabels() {
    return {S(61214), S(61215), S(61216), S(61217)};
}

QString unreadableFile(const QString& path, const QString& reason) {
    return S(61200, native(path), reason);
}

QString notATextFile(const QString& path) {
    return S(61201, native(path));
}

QString brokeOffMessage(qint64 line, const QString& reason) {
    return S(61202, QString::number(line), reason);
}

QString cancelledMessage() {
    return S(61203);
}

QString cancelQuestion() {
    return S(61204);
}

QString protocolNotWritten(const QString& path, const QString& reason) {
    return S(61205, native(path), reason);
}

QString bookProtocolSaved(const QString& path) {
    return S(61206, native(path));
}

QString readerProtocolSaved(const QString& path) {
    return S(61207, native(path));
}

} // namespace kolvu::importtext
