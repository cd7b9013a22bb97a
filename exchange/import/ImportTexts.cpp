#include "exchange/import/ImportTexts.h"

#include "common/StringTable.h"
#include "platform/core/Formats.h"
#include "platform/core/Placeholders.h"

#include <QDir>

namespace kolvu::importtext {

namespace {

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
    return QStringLiteral("Der Datensatz wurde nicht gespeichert.");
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
    return S(60516, QString::number(line));
}

QString columnsCountedFrom(qint64 unreadLine, qint64 countedLine) {
    return S(60517, QString::number(unreadLine), QString::number(countedLine));
}

QString quotedLine(const QString& text) {
    // A line of 256 KB helps nobody in the protocol: its beginning names it.
    constexpr qsizetype kShown = 500;
    QString line = text.left(kShown + 1);
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    if (line.size() > kShown) {
        line = line.left(kShown) + QChar(0x2026);
    }
    return line;
}

QString countLine(int id, qint64 count) {
    return S(id, Formats::formatCount(count));
}

QString reasonCount(qint64 count, const QString& reason) {
    return S(60508, Formats::formatCount(count), reason);
}

QString moreWithSameError(const QString& reason, qint64 more) {
    return S(60509, reason, Formats::formatCount(more));
}

QString protocolNotWritable(const QString& reason) {
    return S(60518, reason);
}

QString unreadableFile(const QString& path, const QString& reason) {
    return fillPlaceholders(QStringLiteral("Die Datei #1# kann nicht gelesen werden:\r\n#2#"), native(path),
                            reason);
}

QString notATextFile(const QString& path) {
    return fillPlaceholders(
        QStringLiteral("Die Datei #1# ist keine Textdatei und kann nicht importiert werden."), native(path));
}

QString brokeOffMessage(qint64 line, const QString& reason) {
    return fillPlaceholders(QStringLiteral("Der Import wurde nach Zeile #1# abgebrochen:\r\n#2#\r\n\r\n"
                                           "Es wurde nichts importiert: alle Änderungen dieses Imports "
                                           "wurden zurückgenommen."),
                            QString::number(line), reason);
}

QString cancelledMessage() {
    return QStringLiteral(
        "Der Import wurde abgebrochen.\r\nEs wurde nichts importiert: alle Änderungen dieses "
        "Imports wurden zurückgenommen.");
}

QString cancelQuestion() {
    return QStringLiteral("Soll der laufende Import abgebrochen werden?\r\nAlle Änderungen dieses Imports "
                          "werden dann zurückgenommen.");
}

QString protocolNotWritten(const QString& path, const QString& reason) {
    return fillPlaceholders(QStringLiteral("Das Protokoll konnte nicht in #1# gesichert werden:\r\n#2#"),
                            native(path), reason);
}

QString bookProtocolSaved(const QString& path) {
    return QStringLiteral("Das Protokoll wurde in \r\n") + native(path) + QStringLiteral("\r\ngesichert.");
}

QString readerProtocolSaved(const QString& path) {
    return QStringLiteral("Das Protokoll wurde in \r\n") + native(path) +
           QStringLiteral("\r\nerstellt.\n\rEs werden nun Barcodes für neue Leser generiert für die kein "
                          "Barcode mit importiert wurde.");
}

} // namespace kolvu::importtext
