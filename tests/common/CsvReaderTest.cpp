// Reading CSV files: records with quotes, line ends and damaged input, the
// encoding of a file, and long files read in pieces.

#include "common/CsvReader.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

// One list per column, with index i holding record i+1.
struct Read {
    QList<QStringList> fields;
    QStringList texts;
    QList<bool> unbalanced;
    QList<bool> tooLong;
};

// Wraps the bytes in a QBuffer and reads until next() returns false. record.number must run 1, 2,
// 3… by record, not by line.
Read readAll(const QByteArray& bytes, std::optional<char> separator,
             TextEncoding encoding = TextEncoding::Utf8) {
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device, separator, encoding);
    Read read;
    CsvRecord record;
    while (reader.next(&record)) {
        EXPECT_EQ(record.number, read.fields.size() + 1);
        read.fields.append(record.fields);
        read.texts.append(record.text);
        read.unbalanced.append(record.unbalancedQuote);
        read.tooLong.append(record.tooLong);
    }
    return read;
}

// Builds the list from UTF-8 literals so that text such as "Müller" compares correctly.
QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) {
        out.append(QString::fromUtf8(item));
    }
    return out;
}

TEST(CsvReader, Records) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<char> separator;
        QList<QStringList> expected;
    };
    // The cases show the reader's rules. A quote is special only at a field's start, and blanks
    // around fields are trimmed. A CR LF inside quotes becomes LF, and a final line end adds no
    // record. An empty line gives one empty field. Quoted fields split on a separator other than
    // their own stay one raw field, and nullopt keeps the whole line as one field.
    const Case cases[] = {
        {"plain fields", "a;b;c", ';', {list({"a", "b", "c"})}},
        {"a separator inside quotes", "\"a;b\";c", ';', {list({"a;b", "c"})}},
        {"doubled quotes", "\"Er sagte \"\"Hallo\"\"\";x", ';', {list({"Er sagte \"Hallo\"", "x"})}},
        {"apostrophes stay", "O'Neil;x", ';', {list({"O'Neil", "x"})}},
        {"a line break inside quotes",
         "\"Zeile 1\r\nZeile 2\";x\ny;z",
         ';',
         {list({"Zeile 1\nZeile 2", "x"}), list({"y", "z"})}},
        {"mixed line ends", "a\r\nb\rc\nd", ';', {list({"a"}), list({"b"}), list({"c"}), list({"d"})}},
        {"a final line end makes no record", "a;b\r\n", ';', {list({"a", "b"})}},
        {"an empty line is a blank record", "a\n\nb", ';', {list({"a"}), list({""}), list({"b"})}},
        {"empty fields", ";;c;", ';', {list({"", "", "c", ""})}},
        {"blanks around fields and quotes", " a ; \"b\" ;c\t", ';', {list({"a", "b", "c"})}},
        {"a quote inside a plain field", "5\" Diskette;x", ';', {list({"5\" Diskette", "x"})}},
        {"quoted fields with another separator", "\"a\",\"b\",\"c\"", ';', {list({"\"a\",\"b\",\"c\""})}},
        {"quoted fields with their separator", "\"a\",\"b\",\"c\"", ',', {list({"a", "b", "c"})}},
        {"tabs", "a\tb\t\"c\td\"", '\t', {list({"a", "b", "c\td"})}},
        {"no separator", "a;b,c", std::nullopt, {list({"a;b,c"})}},
        {"a byte-order mark", "\xEF\xBB\xBF\"a\";b", ';', {list({"a", "b"})}},
        {"an empty file", "", ';', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = readAll(c.bytes, c.separator);
        EXPECT_EQ(read.fields, c.expected);
        // No case here may be flagged with an unbalanced quote.
        EXPECT_FALSE(read.unbalanced.contains(true));
    }
}

// Record 2 opens a quote it never closes. It is split plainly with the quote kept, and its raw
// text and flag are set. Records 3 and 4 are read as normal.
TEST(CsvReader, AnUnclosedQuoteSpoilsOnlyItsOwnLine) {
    const Read read = readAll("a;b\n\"offen;x\nc;d\ne;f\n", ';');
    ASSERT_EQ(read.fields.size(), 4);
    EXPECT_EQ(read.fields.at(1), list({"\"offen", "x"}));
    EXPECT_EQ(read.texts.at(1), QStringLiteral("\"offen;x"));
    EXPECT_EQ(read.unbalanced, (QList<bool>{false, true, false, false}));
    EXPECT_EQ(read.fields.at(2), list({"c", "d"}));

    // A quote left open over more lines than a record may have spoils no more.
    QByteArray lines = "\"offen;x\n";
    // The quote stays open for kMaxRecordLines + 5 lines. Only record 1 is flagged, and the next
    // record starts at "z;0".
    for (int i = 0; i < CsvReader::kMaxRecordLines + 5; ++i) {
        lines += "z;" + QByteArray::number(i) + "\n";
    }
    lines += "ende\"";
    const Read many = readAll(lines, ';');
    ASSERT_GE(many.fields.size(), 2);
    EXPECT_TRUE(many.unbalanced.at(0));
    EXPECT_EQ(many.fields.at(1), list({"z", "0"}));
}

TEST(CsvReader, ARecordTooLongIsCutAndTheNextOneRead) {
    // A field 100000 bytes over kMaxRecordBytes marks record 1 tooLong. Its first field "a" is
    // still read, and "c;d" follows intact.
    const QByteArray longField(CsvReader::kMaxRecordBytes + 100000, 'x');
    const Read read = readAll("a;" + longField + ";b\nc;d\n", ';');
    ASSERT_EQ(read.fields.size(), 2);
    EXPECT_EQ(read.tooLong, (QList<bool>{true, false}));
    EXPECT_EQ(read.fields.at(0).first(), QStringLiteral("a"));
    EXPECT_EQ(read.fields.at(1), list({"c", "d"}));
    // Just over the limit, its end read together with the rest: too long all the same.
    const Read over = readAll(QByteArray(CsvReader::kMaxRecordBytes + 40000, 'x') + "\nc;d\n", ';');
    EXPECT_EQ(over.tooLong, (QList<bool>{true, false}));
    const Read within = readAll(QByteArray(CsvReader::kMaxRecordBytes, 'x') + "\nc;d\n", ';');
    EXPECT_EQ(within.tooLong, (QList<bool>{false, false}));
}

TEST(CsvReader, Windows1252) {
    // With TextEncoding::Windows1252 the single high bytes decode to the characters in the
    // expected list.
    const Read read = readAll("M\xFCller;\x80 12,50;\x84Zitat\x93", ';', TextEncoding::Windows1252);
    ASSERT_EQ(read.fields.size(), 1);
    EXPECT_EQ(read.fields.at(0), list({"Müller", "€ 12,50", "„Zitat“"}));
}

// Records of every kind written as a careful exporter writes them, read back
// across the reader's buffer boundaries.
TEST(CsvReader, ManyRecordsReadInPiecesComeBackWhole) {
    // The fixed seed makes the 20000 records the same on every run.
    QRandomGenerator random(4711);
    // The pieces include the separator, a quote, CR LF and LF, so the written fields depend on
    // quoting.
    const QStringList pieces = list({"a", "Müller", " ", ";", "\"", "\r\n", "\n", "ß", "x y", ""});
    QList<QStringList> written;
    QByteArray bytes;
    for (int r = 0; r < 20000; ++r) {
        QStringList fields;
        QStringList quoted;
        const int count = 1 + random.bounded(6);
        for (int f = 0; f < count; ++f) {
            QString field;
            const int length = random.bounded(5);
            for (int p = 0; p < length; ++p) {
                field += pieces.at(random.bounded(pieces.size()));
            }
            // The expected value is trimmed, with CR LF folded to LF, as the reader does. The
            // written form doubles each quote and wraps the raw field: ` "a` is written `" ""a"`
            // and read back as `"a`.
            QString stored = field.trimmed();
            stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            fields.append(stored);
            quoted.append(QLatin1Char('"') + QString(field).replace(u'"', QStringLiteral("\"\"")) +
                          QLatin1Char('"'));
        }
        written.append(fields);
        // Every third record ends in CR LF and the others in LF. 20000 records give an input long
        // enough to cross the reader's buffer boundaries.
        bytes += quoted.join(QLatin1Char(';')).toUtf8() + (r % 3 == 0 ? "\r\n" : "\n");
    }
    const Read read = readAll(bytes, ';');
    ASSERT_EQ(read.fields.size(), written.size());
    for (qsizetype r = 0; r < written.size(); ++r) {
        ASSERT_EQ(read.fields.at(r), written.at(r)) << "record " << r + 1;
    }
}

// One separator character, alone or in quotes, is accepted. An empty string, two characters, a
// lone quote or another sign gives nullopt.
TEST(CsvSeparator, WhatTheUserTyped) {
    struct Case {
        const char* typed;
        std::optional<char> expected;
    };
    const Case cases[] = {
        {";", ';'},         {",", ','},           {"\t", '\t'},         {"\";\"", ';'},      {"\",\"", ','},
        {"", std::nullopt}, {";;", std::nullopt}, {"\"", std::nullopt}, {"§", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csvSeparator(QString::fromUtf8(c.typed)), c.expected) << c.typed;
    }
}

class CsvReaderFileTest : public KolvuTest {
protected:
    // Truncate makes each case replace the previous file's bytes at the same path.
    QString write(const QByteArray& bytes) {
        const QString path = tempPath(QStringLiteral("import.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
};

TEST_F(CsvReaderFileTest, TheEncodingAndTheRecordsOfAFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        CsvInspection::Result result;
        TextEncoding encoding;
        qint64 records;
    };
    // 1048575 bytes of 'a' place the two-byte "ü" at offsets 1048575 and 1048576, across the end
    // of a 16 × 64 KiB piece, so the check must join pieces to see valid UTF-8.
    QByteArray splitSequence(16 * 64 * 1024 - 1, 'a');
    splitSequence += "\xC3\xBC\n"; // "ü" across the first piece's end
    // A BOM decides UTF-8 even when invalid bytes follow. The overlong C0 AF falls back to
    // Windows-1252. A quoted line break counts one record, not two. An empty file is Ok with 0
    // records, and bytes with a NUL are NotText.
    const Case cases[] = {
        {"UTF-8", "Name;Ort\nMüller;Köln\n", CsvInspection::Result::Ok, TextEncoding::Utf8, 2},
        {"Windows-1252", "Name;Ort\nM\xFCller;K\xF6ln\n", CsvInspection::Result::Ok,
         TextEncoding::Windows1252, 2},
        {"plain ASCII", "a;b\nc;d", CsvInspection::Result::Ok, TextEncoding::Utf8, 2},
        {"a byte-order mark wins",
         "\xEF\xBB\xBF"
         "a;\xFC",
         CsvInspection::Result::Ok, TextEncoding::Utf8, 1},
        {"an overlong form is no UTF-8", "a\xC0\xAF", CsvInspection::Result::Ok, TextEncoding::Windows1252,
         1},
        {"a sequence across pieces", splitSequence, CsvInspection::Result::Ok, TextEncoding::Utf8, 1},
        {"a line break inside quotes", "\"a\nb\";c\nd", CsvInspection::Result::Ok, TextEncoding::Utf8, 2},
        {"empty", "", CsvInspection::Result::Ok, TextEncoding::Utf8, 0},
        {"binary", QByteArray("PK\x03\x04\x00\x00", 6), CsvInspection::Result::NotText, TextEncoding::Utf8,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvInspection seen = inspectCsvFile(write(c.bytes), ';');
        EXPECT_EQ(seen.result, c.result);
        // Encoding and record count are compared only when the file was read as text.
        if (c.result == CsvInspection::Result::Ok) {
            EXPECT_EQ(seen.info.encoding, c.encoding);
            EXPECT_EQ(seen.info.records, c.records);
        }
    }
}

TEST_F(CsvReaderFileTest, AMissingFileIsUnreadableAndACancelStops) {
    // A file that does not exist is Unreadable and comes with an error text.
    const CsvInspection missing = inspectCsvFile(tempPath(QStringLiteral("fehlt.csv")), ';');
    EXPECT_EQ(missing.result, CsvInspection::Result::Unreadable);
    EXPECT_FALSE(missing.error.isEmpty());

    // A 3 MiB file read with a progress callback that returns false stops as Cancelled.
    const QString path = write(QByteArray(3 * 1024 * 1024, 'a'));
    const CsvInspection cancelled = inspectCsvFile(path, ';', [](qint64, qint64) { return false; });
    EXPECT_EQ(cancelled.result, CsvInspection::Result::Cancelled);
}

} // namespace
} // namespace kolvu::test
