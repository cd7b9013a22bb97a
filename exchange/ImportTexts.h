#pragma once
// The import's fixed German texts: its protocol lines and its messages.

#include <QString>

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
inline const QString kTooLong = QStringLiteral("Fehler: Zeile zu lang, nicht eingelesen -> ");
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

// ---- Messages ------------------------------------------------------------------------
QString unreadableFile(const QString& path, const QString& reason);
QString notATextFile(const QString& path);
QString brokeOffMessage(qint64 line, const QString& reason);
QString cancelledMessage();
QString cancelQuestion();
QString protocolNotWritten(const QString& path, const QString& reason);
QString bookProtocolSaved(const QString& path);
QString readerProtocolSaved(const QString& path);
inline const QString kSaveProtocolTitle = QStringLiteral("Protokolldatei speichern");
inline const QString kBookProtocolName = QStringLiteral("ImportVudadov.txt");
inline const QString kReaderProtocolName = QStringLiteral("ImportSchueler.txt");

} // namespace kolvu::importtext
