/*
 * Reads an .xlsx file into plain tables that tests can check. It collects the sheet names, the
 * shared strings and each cell style's number format. It then places every value of the first
 * worksheet at its cell reference in three parallel tables: text, kind and format. All entries are
 * read into memory before the archive is closed and parsed. nullopt comes only when the zip cannot
 * be opened or the workbook or first sheet is missing. An XML error still returns what was read,
 * with the message in error.
 */
#include "tests/support/XlsxCells.h"

#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

#include <zip.h>

namespace kolvu::test {

namespace {

// Reads the entry in 4096-byte pieces. A negative read ends the loop and keeps the bytes read so
// far.
std::optional<QByteArray> entry(zip_t* archive, const char* name) {
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file) {
        return std::nullopt;
    }
    QByteArray data;
    char buffer[4096];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
        data.append(buffer, int(n));
    }
    zip_fclose(file);
    return data;
}

// "B3" -> column 1, row 2.
bool cellPosition(QStringView reference, int* column, int* row) {
    // Letters count in base 26 with A as 1: "AB3" gives 1*26+2 = 28, so column 27, row 2. With no
    // letters or no number after them, the reference is refused.
    int c = 0;
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter()) {
        c = c * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    if (c == 0 || !ok) {
        return false;
    }
    *column = c - 1;
    *row = r - 1;
    return true;
}

// The text of an <si> or <is> element: its <t> parts joined.
QString textOfItem(QXmlStreamReader& xml) {
    // The element's name is kept so the loop stops at its own end tag. This also collects the <t>
    // parts of rich-text runs nested inside.
    const QString end = xml.name().toString();
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == end) {
            break;
        }
        if (token == QXmlStreamReader::StartElement && xml.name() == u"t") {
            text += xml.readElementText();
        }
    }
    return text;
}

} // namespace

std::optional<XlsxContent> readXlsx(const QString& path, QString* error) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        if (error) {
            *error = QStringLiteral("not a zip file (%1)").arg(code);
        }
        return std::nullopt;
    }
    const auto workbook = entry(archive, "xl/workbook.xml");
    const auto sheet = entry(archive, "xl/worksheets/sheet1.xml");
    const auto shared = entry(archive, "xl/sharedStrings.xml");
    const auto styles = entry(archive, "xl/styles.xml");
    zip_close(archive);
    if (!workbook || !sheet) {
        if (error) {
            *error = QStringLiteral("no workbook or no first worksheet");
        }
        return std::nullopt;
    }

    XlsxContent content;
    QXmlStreamReader names(*workbook);
    while (!names.atEnd()) {
        if (names.readNext() == QXmlStreamReader::StartElement && names.name() == u"sheet") {
            content.sheetNames << names.attributes().value(QStringLiteral("name")).toString();
        }
    }

    QStringList strings;
    if (shared) {
        QXmlStreamReader xml(*shared);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
                // A string's index is its position among the <si> elements, which is what a cell
                // of type "s" refers to.
                strings << textOfItem(xml);
            }
        }
    }

    // The number format of each cell style: <numFmts> names the codes, <cellXfs> the styles.
    QMap<int, QString> codes;
    QStringList styleFormats;
    if (styles) {
        QXmlStreamReader xml(*styles);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // Each <xf> looks up the codes read so far, so this relies on <numFmts> coming before
            // <cellXfs>, as the schema orders them.
            if (token == QXmlStreamReader::StartElement && xml.name() == u"numFmt") {
                codes.insert(xml.attributes().value(QStringLiteral("numFmtId")).toInt(),
                             xml.attributes().value(QStringLiteral("formatCode")).toString());
            } else if (token == QXmlStreamReader::StartElement && xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
                inCellXfs = false;
            } else if (token == QXmlStreamReader::StartElement && inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
                // Format 0 gives an empty string. A built-in id the file does not define is named
                // by number, for example "builtin 14".
                styleFormats << (id == 0 ? QString() : codes.value(id, QStringLiteral("builtin %1").arg(id)));
            }
        }
    }

    QXmlStreamReader xml(*sheet);
    int column = 0;
    int row = 0;
    QString type;
    QString format;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"c") {
            if (!cellPosition(xml.attributes().value(QStringLiteral("r")), &column, &row)) {
                // An unreadable reference skips the values that follow until the next <c>.
                column = row = -1;
            }
            // Type and format stay set until the next <c>, and the <v> or <is> inside the cell
            // uses them.
            type = xml.attributes().value(QStringLiteral("t")).toString();
            // A missing "s" reads as 0, the first style. An index past the list gives an empty
            // format.
            format = styleFormats.value(xml.attributes().value(QStringLiteral("s")).toInt());
            continue;
        }
        QString text;
        if (xml.name() == u"is") {
            text = textOfItem(xml);
        } else if (xml.name() == u"v") {
            text = xml.readElementText();
            if (type == u"s") {
                // An index outside the shared strings gives an empty string.
                text = strings.value(text.toInt());
            }
        } else {
            continue;
        }
        if (row < 0 || column < 0) {
            continue;
        }
        // Rows and cells grow with empty entries up to the position, so gaps read as empty strings
        // and rows may differ in length.
        const auto place = [&](QList<QStringList>& table, const QString& value) {
            while (table.size() <= row) {
                table.append(QStringList());
            }
            QStringList& cells = table[row];
            while (cells.size() <= column) {
                cells.append(QString());
            }
            cells[column] = value;
        };
        place(content.rows, text);
        place(content.kinds,
              type.isEmpty() || type == u"n" ? QStringLiteral("number") : QStringLiteral("text"));
        place(content.formats, format);
    }
    // error is set only here, so on success it is left untouched.
    if (xml.hasError() && error) {
        *error = xml.errorString();
    }
    return content;
}

} // namespace kolvu::test
