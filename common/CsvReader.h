#pragma once
// Reading CSV files of other programs as a stream: the text encoding (UTF-8
// when the file is valid UTF-8 or starts with its byte-order mark, else
// Windows-1252) and the records with RFC 4180 quoting, where separators and
// line breaks may stand inside double quotes and a doubled quote is one quote.
// Memory stays flat in the file's size: one buffer and the current record.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace kolvu {

enum class TextEncoding { Utf8, Windows1252 };

// Bytes of the encoding as text (invalid UTF-8 sequences become U+FFFD).
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// The separator a user typed: one character, or one between two double quotes
// ("\";\"", meaning quoted fields, which the reader understands anyway). Only
// ASCII characters separate; std::nullopt for anything else (a record is then
// one field, as with a separator that does not occur).
std::optional<char> csvSeparator(const QString& typed);

// One record of the file.
struct CsvRecord {
    qint64 number = 0;  // 1-based, in the order of the file; empty lines are no records
    QStringList fields; // quotes resolved, blanks and control characters trimmed at either end
    QString text;       // the record as it stands in the file, without its line end
    // A field opened a double quote that was not closed (by the file's end, or
    // within the length a record may have): the record is its first line read
    // with every quote as a plain character.
    bool unbalancedQuote = false;
    // Longer than CsvReader::kMaxRecordBytes: the fields up to there (or all of them, when
    // its end came in the same read); the rest of its line is skipped.
    bool tooLong = false;
    bool isBlank() const; // every field is empty
};

// Reads records from a device (positioned at its start), skipping a UTF-8 byte-order mark.
class CsvReader {
public:
    // A quoted field may run over this many lines and bytes before its quote
    // counts as unbalanced; a record without quotes is cut at kMaxRecordBytes.
    static constexpr int kMaxRecordLines = 200;
    static constexpr qsizetype kMaxRecordBytes = 256 * 1024;

    CsvReader(QIODevice& device, std::optional<char> separator, TextEncoding encoding);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The next record; false at the end of the file or when reading failed (see error()).
    bool next(CsvRecord* record);
    // Counts the records left without building their texts; progress(bytes done)
    // is called now and then, and returning false stops the count (-1 is returned).
    qint64 skipAll(const std::function<bool(qint64 done)>& progress = {});
    // Bytes consumed so far.
    qint64 position() const;
    // The device's error text after a failed read; empty when none.
    QString error() const;

private:
    struct Parser;
    std::unique_ptr<Parser> m_parser;
};

// What one pass over a whole file found.
struct CsvFileInfo {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
    qint64 size = 0;    // bytes
    qint64 records = 0; // as CsvReader reads them with the separator
};

// The outcome of inspecting a file.
struct CsvInspection {
    enum class Result { Ok, Unreadable, NotText, Cancelled };
    Result result = Result::Ok;
    CsvFileInfo info;
    QString error; // the system's text for Unreadable
};

// Reads the file once (encoding, records, whether it holds text at all: a NUL
// byte means it does not). progress(bytesDone, bytesTotal) is called now and
// then; returning false cancels.
CsvInspection inspectCsvFile(const QString& path, std::optional<char> separator,
                             const std::function<bool(qint64 done, qint64 total)>& progress = {});

} // namespace kolvu
