/*
 * Reads CSV records from a device in 64 KB chunks and decodes them as UTF-8 or Windows-1252. The
 * Parser keeps a buffer: fill drops the bytes before pos and appends a chunk, start skips a
 * leading byte-order mark once, and parse scans one record from pos. When a line end or the record
 * is cut off, parse reports that it needs more. nextParsed parses again with quotes as plain text
 * when a quoted field never closes or spans too many lines, and cuts records longer than
 * kMaxRecordBytes. inspectCsvFile reads a file twice: once to choose the encoding and refuse NUL
 * bytes, once to count records through skipAll.
 */
#include "common/CsvReader.h"

#include "common/TextRoutines.h"

#include <QFile>
#include <QIODevice>

#include <cstring>

namespace kolvu {

namespace {

// Bytes asked of the device per fill; inspectCsvFile's first pass reads sixteen of these (1 MB) at
// a time.
constexpr qsizetype kChunk = 64 * 1024;
const char kBom[] = "\xEF\xBB\xBF";

// Windows-1252 0x80..0x9F; the five undefined bytes keep their C1 code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Checks UTF-8 as it streams by: sequences may be split between two chunks.
class Utf8Check {
public:
    // m_need counts the continuation bytes still owed. Example: C3 A4 sets m_need to 1 with range
    // 80..BF, then A4 fits and m_need returns to 0. A lead byte such as C0 or F5 is refused
    // outright. After the first bad byte, every later feed returns false at once.
    bool feed(const char* data, qsizetype size) {
        for (qsizetype i = 0; i < size && m_valid; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (m_need == 0) {
                if (b < 0x80) {
                    continue;
                }
                if (b >= 0xC2 && b <= 0xDF) {
                    expect(1, 0x80, 0xBF);
                } else if (b == 0xE0) {
                    expect(2, 0xA0, 0xBF); // no overlong form
                } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
                    expect(2, 0x80, 0xBF);
                } else if (b == 0xED) {
                    expect(2, 0x80, 0x9F); // no surrogates
                } else if (b == 0xF0) {
                    expect(3, 0x90, 0xBF);
                } else if (b >= 0xF1 && b <= 0xF3) {
                    expect(3, 0x80, 0xBF);
                } else if (b == 0xF4) {
                    expect(3, 0x80, 0x8F); // nothing above U+10FFFF
                } else {
                    m_valid = false;
                }
                continue;
            }
            // Only the first continuation byte gets the narrowed range that expect set; the lines
            // below widen it back to 80..BF. So ED 9F 80 passes, while ED A0 80 fails at A0.
            if (b < m_low || b > m_high) {
                m_valid = false;
                continue;
            }
            m_low = 0x80;
            m_high = 0xBF;
            --m_need;
        }
        return m_valid;
    }
    // feed can return true in the middle of a sequence. valid also requires that no bytes are
    // still owed, so data ending in a lone C3 is not UTF-8.
    bool valid() const { return m_valid && m_need == 0; }

private:
    void expect(int need, unsigned char low, unsigned char high) {
        m_need = need;
        m_low = low;
        m_high = high;
    }
    bool m_valid = true;
    int m_need = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

} // namespace

// Windows-1252 maps byte for byte, so the text has as many characters as there are bytes. Bytes
// below 0x80 and from 0xA0 up keep their value as their code point; only 0x80..0x9F go through the
// table.
QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return QString::fromUtf8(bytes);
    }
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

// Accepts one ASCII character, optionally typed in double quotes, so ";" with its quotes gives
// ';'. An empty or longer text, a quote, CR, LF or a non-ASCII character gives nullopt.
std::optional<char> csvSeparator(const QString& typed) {
    QString sep = typed;
    if (sep.size() == 3 && sep.front() == u'"' && sep.back() == u'"') {
        sep = sep.mid(1, 1);
    }
    if (sep.size() != 1 || sep.front().unicode() >= 0x80 || sep.front() == u'"' ||
        isLineEnd(char(sep.front().unicode()))) {
        return std::nullopt;
    }
    return char(sep.front().unicode());
}

// A record with no fields counts as blank, as does a line of separators only, whose fields are all
// empty.
bool CsvRecord::isBlank() const {
    for (const QString& field : fields) {
        if (!field.isEmpty()) {
            return false;
        }
    }
    return true;
}

// ---- The record parser -------------------------------------------------------

struct CsvReader::Parser {
    // Done: a record was found. NeedMore: the buffer ended before the record closed and the device
    // may have more. Unbalanced: a quoted field spans more than kMaxRecordLines lines, or the
    // input ends inside quotes.
    enum class Outcome { Done, NeedMore, Unbalanced };
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote };

    // What one parse of the buffer found.
    struct Parsed {
        Outcome outcome = Outcome::Done;
        State state = State::FieldStart;
        QList<QByteArray> fields;
        qsizetype textEnd = 0; // end of the record's text
        qsizetype end = 0;     // after its line end
    };

    Parser(QIODevice& device, std::optional<char> separator, TextEncoding encoding)
        : device(device), separator(separator), encoding(encoding) {}

    QIODevice& device;
    std::optional<char> separator;
    TextEncoding encoding;
    QByteArray buffer;
    qsizetype pos = 0;     // the next record begins here
    qint64 dropped = 0;    // bytes read before the buffer's start
    bool atEnd = false;    // the device has nothing more
    bool started = false;  // the byte-order mark has been looked at
    bool skipLine = false; // the rest of a record that was too long is skipped first
    // Records handed out so far. next and skipAll both advance it, so numbering continues across
    // them.
    qint64 number = 0;
    QString error;

    bool isSeparator(char c) const { return separator && c == *separator; }

    // Reads more into the buffer; false when nothing more came.
    bool fill() {
        if (atEnd) {
            return false;
        }
        // Dropping consumed bytes keeps the buffer to the unfinished record plus new chunks.
        // dropped lets position() still count from where the reader began.
        if (pos > 0) {
            buffer.remove(0, pos);
            dropped += pos;
            pos = 0;
        }
        const qsizetype had = buffer.size();
        buffer.resize(had + kChunk);
        const qint64 got = device.read(buffer.data() + had, kChunk);
        // Both a read of 0 and an error end the input; only an error fills error, which next's
        // callers and inspectCsvFile report.
        if (got <= 0) {
            buffer.resize(had);
            atEnd = true;
            if (got < 0) {
                error = device.errorString();
            }
            return false;
        }
        buffer.resize(had + qsizetype(got));
        return true;
    }

    void start() {
        if (started) {
            return;
        }
        started = true;
        // Fills until three bytes lie past pos or the input ends, since a single read may return
        // fewer bytes than the mark.
        while (buffer.size() - pos < 3 && fill()) {
        }
        if (buffer.size() - pos >= 3 && std::memcmp(buffer.constData() + pos, kBom, 3) == 0) {
            pos += 3;
        }
    }

    // The position after a line end at i; false when a CR ends the buffer and an LF may follow.
    bool lineEnd(qsizetype i, qsizetype* after) const {
        // A CR at the buffer's very end waits for more input. Otherwise a CR LF split between two
        // chunks would read as two line ends and an extra empty record.
        if (buffer[i] == '\r') {
            if (i + 1 >= buffer.size() && !atEnd) {
                return false;
            }
            *after = i + (i + 1 < buffer.size() && buffer[i + 1] == '\n' ? 2 : 1);
            return true;
        }
        *after = i + 1;
        return true;
    }

    // One record from pos. plain: every quote is a plain character and the
    // record ends at its first line end. build: the fields are collected.
    Parsed parse(bool plain, bool build) const {
        Parsed parsed;
        const char* d = buffer.constData();
        const qsizetype size = buffer.size();
        State state = State::FieldStart;
        qsizetype fieldStart = pos;
        QByteArray field;
        int lines = 1;
        // Fields are collected only when build is set; skipAll parses with build false and only
        // counts.
        auto push = [&] {
            if (build) {
                parsed.fields.append(field);
            }
            field.clear();
        };
        auto finish = [&](qsizetype i) {
            qsizetype after = 0;
            if (!lineEnd(i, &after)) {
                return false;
            }
            push();
            parsed.textEnd = i;
            parsed.end = after;
            return true;
        };
        qsizetype i = pos;
        while (i < size) {
            const char c = d[i];
            // Outside quotes a separator ends the field and a line end the record.
            if (state != State::Quoted) {
                if (isSeparator(c)) {
                    push();
                    fieldStart = ++i;
                    state = State::FieldStart;
                    continue;
                }
                if (isLineEnd(c)) {
                    if (!finish(i)) {
                        parsed.outcome = Outcome::NeedMore;
                        parsed.state = state;
                    }
                    return parsed;
                }
            }
            switch (state) {
            case State::FieldStart:
                if (c == '"' && !plain) {
                    state = State::Quoted;
                    field.clear();
                    ++i;
                    continue;
                }
                if (c == ' ' || c == '\t') {
                    // Blanks before an opening quote; the trim drops them otherwise.
                    if (build) {
                        field += c;
                    }
                    ++i;
                    continue;
                }
                state = State::Unquoted;
                continue;
            case State::Unquoted:
                if (build) {
                    field += c;
                }
                ++i;
                continue;
            case State::Quoted:
                if (c == '"') {
                    state = State::AfterQuote;
                    ++i;
                    continue;
                }
                // Counts line breaks inside quotes, a CR LF pair once (its LF is counted, not its
                // CR). Past kMaxRecordLines the record is Unbalanced, and nextParsed parses it
                // again with quotes as plain text.
                if (c == '\n' || (c == '\r' && (i + 1 >= size || d[i + 1] != '\n'))) {
                    if (++lines > kMaxRecordLines) {
                        parsed.outcome = Outcome::Unbalanced;
                        return parsed;
                    }
                }
                if (build) {
                    field += c;
                }
                ++i;
                continue;
            case State::AfterQuote:
                if (c == '"') {
                    if (build) {
                        field += '"';
                    }
                    state = State::Quoted;
                    ++i;
                    continue;
                }
                // Blanks after the closing quote are skipped, so "ab" followed by spaces and a
                // separator yields ab.
                if (c == ' ' || c == '\t') {
                    ++i;
                    continue;
                }
                // Text after the closing quote: the quotes belonged to the text.
                if (build) {
                    // The field is rebuilt from fieldStart, keeping its quotes and any blanks
                    // before them. Then the rest is appended in Unquoted state: "ab"c gives the
                    // field "ab"c.
                    field = QByteArray(d + fieldStart, i - fieldStart);
                }
                state = State::Unquoted;
                continue;
            }
        }
        // The buffer ran out without a line end. With more input pending, the caller fills and
        // parses again from pos. At the end of input, an open quote is Unbalanced; anything else
        // is the last record, which has no line end.
        parsed.state = state;
        if (!atEnd) {
            parsed.outcome = Outcome::NeedMore;
            return parsed;
        }
        if (state == State::Quoted) {
            parsed.outcome = Outcome::Unbalanced;
            return parsed;
        }
        push();
        parsed.textEnd = size;
        parsed.end = size;
        return parsed;
    }

    // Consumes the rest of a line that was too long; false when the file ended first.
    bool skipRestOfLine() {
        // pos follows the scan so that fill can drop what was already looked at. A CR at the
        // buffer's end leaves pos on it and fills first, so a following LF is consumed with it.
        for (;;) {
            const qsizetype size = buffer.size();
            for (qsizetype i = pos; i < size; ++i) {
                if (isLineEnd(buffer[i])) {
                    qsizetype after = 0;
                    if (!lineEnd(i, &after)) {
                        pos = i;
                        break;
                    }
                    pos = after;
                    skipLine = false;
                    return true;
                }
                pos = i + 1;
            }
            if (!fill()) {
                pos = buffer.size();
                skipLine = false;
                return false;
            }
        }
    }

    // The next record's parse, reading as much as it needs; false at the end.
    bool nextParsed(bool build, Parsed* parsed, bool* unbalanced, bool* tooLong) {
        start();
        if (skipLine) {
            skipRestOfLine();
        }
        // Fills until at least one byte lies past pos. A file ending in a line end therefore
        // yields no empty last record.
        while (pos >= buffer.size()) {
            if (!fill()) {
                return false;
            }
        }
        // Once plain is set it stays set for this record: every quote is an ordinary character and
        // the record ends at its first line end.
        bool plain = false;
        for (;;) {
            *parsed = parse(plain, build);
            if (parsed->outcome == Outcome::Done) {
                break;
            }
            if (parsed->outcome == Outcome::Unbalanced) {
                plain = true;
                *unbalanced = true;
                continue;
            }
            // A quoted field still open after kMaxRecordBytes is first retried as plain text. If
            // even that needs more, the record is cut: the fields completed so far are returned,
            // the bytes up to the buffer's end become its text, and skipLine makes the next call
            // discard the rest of the line.
            if (buffer.size() - pos > kMaxRecordBytes) {
                if (parsed->state == State::Quoted && !plain) {
                    plain = true;
                    *unbalanced = true;
                    continue;
                }
                // The fields up to here; the rest of the line is skipped.
                *tooLong = true;
                *parsed = parse(plain, build);
                parsed->textEnd = buffer.size();
                parsed->end = buffer.size();
                skipLine = true;
                break;
            }
            // Otherwise more data is read and the record is parsed again from pos, so it is
            // rescanned once per chunk it spans. If nothing more comes, atEnd is set and the next
            // parse finishes the record.
            fill();
        }
        // Whether the line's end came in the same read as its first 256 KB or not, it is too long.
        if (!*tooLong && parsed->textEnd - pos > kMaxRecordBytes) {
            *tooLong = true;
        }
        return true;
    }

    QString decoded(const QByteArray& bytes) const {
        QString text = decodeText(bytes, encoding);
        // Line breaks inside quotes as the program's texts hold them.
        if (text.contains(u'\r')) {
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(u'\r', u'\n');
        }
        return text;
    }
};

CsvReader::CsvReader(QIODevice& device, std::optional<char> separator, TextEncoding encoding)
    : m_parser(std::make_unique<Parser>(device, separator, encoding)) {}

CsvReader::~CsvReader() = default;

// On false the record is left untouched. The fields are decoded and trimmed by TrimControls, and
// text is the raw decoded line without its line end. pos moves past the line end only after text
// has been taken from the buffer.
bool CsvReader::next(CsvRecord* record) {
    Parser& p = *m_parser;
    Parser::Parsed parsed;
    bool unbalanced = false;
    bool tooLong = false;
    if (!p.nextParsed(true, &parsed, &unbalanced, &tooLong)) {
        return false;
    }
    // Blank records are numbered too. Numbering starts at 1, after any records that skipAll passed
    // over.
    record->number = ++p.number;
    record->unbalancedQuote = unbalanced;
    record->tooLong = tooLong;
    record->fields.clear();
    for (const QByteArray& field : parsed.fields) {
        record->fields.append(TrimControls(p.decoded(field)));
    }
    record->text =
        decodeText(QByteArrayView(p.buffer.constData() + p.pos, parsed.textEnd - p.pos), p.encoding);
    p.pos = parsed.end;
    return true;
}

// Parses without collecting fields. progress is called every 1024 records (count & 0x3FF is zero)
// with the byte position. If it returns false, the result is -1 and number is not advanced.
qint64 CsvReader::skipAll(const std::function<bool(qint64 done)>& progress) {
    Parser& p = *m_parser;
    qint64 count = 0;
    Parser::Parsed parsed;
    for (;;) {
        bool unbalanced = false;
        bool tooLong = false;
        if (!p.nextParsed(false, &parsed, &unbalanced, &tooLong)) {
            break;
        }
        p.pos = parsed.end;
        ++count;
        if (progress && (count & 0x3FF) == 0 && !progress(position())) {
            return -1;
        }
    }
    p.number += count;
    return count;
}

// Bytes consumed since the reader began, a skipped byte-order mark included.
qint64 CsvReader::position() const {
    return m_parser->dropped + m_parser->pos;
}

QString CsvReader::error() const {
    return m_parser->error;
}

// ---- Inspecting a file ---------------------------------------------------------

CsvInspection inspectCsvFile(const QString& path, std::optional<char> separator,
                             const std::function<bool(qint64 done, qint64 total)>& progress) {
    // Progress runs up to twice the size: the first pass reports bytes read, the second reports
    // the size plus the reader's position. A callback returning false in either pass gives
    // Cancelled.
    CsvInspection result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.result = CsvInspection::Result::Unreadable;
        result.error = file.errorString();
        return result;
    }
    const qint64 size = file.size();
    result.info.size = size;
    // Twice through the file: the encoding first, then the records (each half of the progress).
    auto report = [&](qint64 done) { return !progress || progress(done, 2 * size); };

    Utf8Check utf8;
    QByteArray chunk;
    qint64 done = 0;
    bool first = true;
    for (;;) {
        chunk = file.read(16 * kChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                result.result = CsvInspection::Result::Unreadable;
                result.error = file.errorString();
                return result;
            }
            break;
        }
        qsizetype from = 0;
        // Only the first chunk can start with a byte-order mark; its three bytes are left out of
        // the NUL and UTF-8 checks.
        if (first && chunk.startsWith(kBom)) {
            result.info.byteOrderMark = true;
            from = 3;
        }
        first = false;
        // A single NUL byte after the mark marks the file as not text, as with UTF-16 or binary
        // data.
        if (std::memchr(chunk.constData() + from, 0, size_t(chunk.size() - from))) {
            result.result = CsvInspection::Result::NotText;
            return result;
        }
        utf8.feed(chunk.constData() + from, chunk.size() - from);
        done += chunk.size();
        if (!report(done)) {
            result.result = CsvInspection::Result::Cancelled;
            return result;
        }
    }
    // A byte-order mark decides UTF-8 even when the bytes fail the check. Without one, the whole
    // file must pass Utf8Check with no sequence cut off at its end, otherwise Windows-1252 is
    // used.
    result.info.encoding =
        result.info.byteOrderMark || utf8.valid() ? TextEncoding::Utf8 : TextEncoding::Windows1252;

    // The second pass starts over and skips the mark again itself. It counts records with the
    // chosen separator, so line breaks inside quotes do not add records.
    file.seek(0);
    CsvReader reader(file, separator, result.info.encoding);
    const qint64 records = reader.skipAll([&](qint64 at) { return report(size + at); });
    if (records < 0) {
        result.result = CsvInspection::Result::Cancelled;
        return result;
    }
    // A read error while counting makes the file Unreadable, even though skipAll returned a count.
    if (!reader.error().isEmpty()) {
        result.result = CsvInspection::Result::Unreadable;
        result.error = reader.error();
        return result;
    }
    result.info.records = records;
    return result;
}

} // namespace kolvu
