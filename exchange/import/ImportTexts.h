#pragma once
// The import's texts: its protocol lines, German whatever the interface's
// language (a protocol file is kept and handed on like a printout), and its
// messages, dialogs and window texts from the string table.

#include <QString>
#include <QStringList>

namespace kolvu::importtext {

// ---- Protocol ----------------------------------------------------------------------
inline const QString kHeader = QStringLiteral("Importprotokoll vom ");
inline const QString kRule = QStringLiteral("-------------------------------------------");
inline const QString kColumns = QStringLiteral("Importspalten:");
inline const QString kMapped = QStringLiteral(": JA");
inline const QString kUnmapped = QStringLiteral(": NEIN");
inline const QString kError = QStringLiteral("!!!Fehler!!!");
inline const QString kTooFewColumns = QStringLiteral("Fehler: zu wenige Spalten in Zeile -> ");
inline const QString kTooManyColumns = QStringLiteral("Fehler: zu viele Spalten in Zeile -> ");
inline const QString kOpenQuote = QStringLiteral("Fehler: Anführungszeichen nicht geschlossen in Zeile -> ");
inline const QString kReaderPresent = QStringLiteral(": bereits vorhanden, nicht eingefügt");
inline const QString kReaderAdded = QStringLiteral(": eingefügt");
inline const QString kReaderWithoutName = QStringLiteral(": ohne Namen, nicht eingefügt");

inline const QString kNewAuthors = QStringLiteral("Importierte Autoren:");
inline const QString kOldAuthors = QStringLiteral("Bereits vorhandene und daher nicht importierte Autoren:");
inline const QString kNewPublishers = QStringLiteral("Importierte Verlage:");
inline const QString kOldPublishers =
    QStringLiteral("Bereits vorhandene und daher nicht importierte Verlage:");
inline const QString kNewCopies = QStringLiteral("Importierte Bücher:");
inline const QString kOldCopies = QStringLiteral("Bereits vorhandene und daher nicht importierte Bücher:");
inline const QString kEndNewAuthors = QStringLiteral("------- Ende importierte Autoren ------------");
inline const QString kEndNewPublishers = QStringLiteral("------- Ende importierte Verlage ------------");
inline const QString kEndNewCopies = QStringLiteral("------- Ende importierte Bücher ------------");
inline const QString kEndOldAuthors = QStringLiteral("------- Ende nicht importierte Autoren ------------");
inline const QString kEndOldPublishers =
    QStringLiteral("------- Ende nicht importierte Verlage ------------");
inline const QString kEndOldCopies = QStringLiteral("------- Ende nicht importierte Bücher ------------");

// "Zeile 7: " before a notice that belongs to a line.
QString lineNotice(qint64 line, const QString& text);
// A line that failed is rolled back as a whole.
QString lineNotImported(qint64 line);
// A value cut to its column's width.
QString cutNotice(const QString& title, int width);
// A postcode that is no number.
QString noPostcodeNotice(const QString& plz);
// A reader's year that gives no year of birth.
QString noBirthYearNotice(const QString& year);
// An Abort of a rule that said nothing.
QString refusedWithoutMessage();
// The last lines of a run that was cancelled or broke off: nothing of it stays.
QString brokeOffAfter(qint64 line, const QString& reason);
QString cancelledByUser();
QString nothingImported();
// A line over the length a record may have, quoted after this.
QString tooLong(qint64 line);
// The first line could not be read: the columns came from a later one.
QString columnsCountedFrom(qint64 unreadLine, qint64 countedLine);
// A quoted line of the file: on one line and not longer than a protocol line should be.
QString quotedLine(const QString& text);

// ---- Counts at the protocol's head -------------------------------------------------
// The string-table ids of the count lines ("Zeilen gelesen: #1#"); their German
// text is written whatever the language.
namespace count {
inline constexpr int kLinesRead = 60500;
inline constexpr int kCopiesImported = 60501;
inline constexpr int kCopiesPresent = 60502;
inline constexpr int kAuthorsImported = 60503;
inline constexpr int kPublishersImported = 60504;
inline constexpr int kReadersImported = 60505;
inline constexpr int kReadersPresent = 60506;
inline constexpr int kRefused = 60507;
} // namespace count
// The ids of refusals' reasons that are no error message.
namespace reason {
inline constexpr int kTooFewColumns = 60510;
inline constexpr int kTooManyColumns = 60511;
inline constexpr int kOpenQuote = 60512;
inline constexpr int kTooLong = 60513;
inline constexpr int kWithoutName = 60514;
} // namespace reason
// The German text of a protocol line's id with its values filled in.
QString protocolText(int id, const QStringList& values = {});
// A count line of that id, the count with its thousands separator.
QString countLine(int id, qint64 count);
QString reasonCount(qint64 count, const QString& reason);
QString protocolNotWritable(const QString& reason);

// ---- Messages ------------------------------------------------------------------------
QString unreadableFile(const QString& path, const QString& reason);
QString notATextFile(const QString& path);
QString brokeOffMessage(qint64 line, const QString& reason);
QString cancelledMessage();
QString cancelQuestion();
QString protocolNotWritten(const QString& path, const QString& reason);
QString bookProtocolSaved(const QString& path);
QString readerProtocolSaved(const QString& path);
QString saveProtocolTitle();
// The save dialog's filters for the protocol, the open dialog's for CSV and protocol files.
QString protocolSaveFilter();
QString csvFilesFilter();
QString protocolFilesFilter();
// The title of the import file's column of that number (from 1).
QString columnTitle(int number);
// The labels of the result preview's rows: target column, import column, two examples.
QStringList resultRowLabels();
inline const QString kBookProtocolName = QStringLiteral("ImportVudadov.txt");
inline const QString kReaderProtocolName = QStringLiteral("ImportSchueler.txt");

} // namespace kolvu::importtext
