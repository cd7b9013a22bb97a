/*
 * Loads an Antolin list and gives access to its lines and fields. fromFile checks that the file
 * exists, fits within kMaxBytes and opens, putting a German message into *error otherwise; it then
 * hands the bytes to fromBytes. fromBytes decodes the bytes as UTF-8, or as Windows-1252 when that
 * fails, and splits them into lines without line ends. field and fieldCount cut a line at the
 * separator; problem() judges whether the content is a usable list.
 */
#include "exchange/AntolinList.h"

#include "common/StringTable.h"
#include "common/TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace kolvu {

namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes keep their C1 code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromCp1252(const QByteArray& bytes) {
    // Each byte yields exactly one QChar, so the string is sized to the byte count up front and
    // filled in place; bytes outside 0x80..0x9F keep their own value as code point.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

} // namespace

QString AntolinList::separator() {
    // The separator is quote, semicolon, quote, so a line "a";"b" has one separator and two
    // fields.
    return QStringLiteral("\";\"");
}

QString AntolinList::decode(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        view = view.sliced(3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    // Any invalid sequence sends the whole input to Windows-1252, not just the bad part.
    if (!utf8.hasError()) {
        return text;
    }
    return fromCp1252(bytes);
}

std::optional<AntolinList> AntolinList::fromFile(const QString& path, QString* error) {
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    // error is written without a null check, so callers must pass a valid pointer.
    if (!file.exists()) {
        *error = QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(path);
        return std::nullopt;
    }
    if (file.size() > kMaxBytes) {
        *error = QStringLiteral("Die Datei \"%1\" ist zu groß für eine Antolin-Liste.").arg(name);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(name, file.errorString());
        return std::nullopt;
    }
    // fromBytes cannot fail, so past these checks a list is always returned; its content is judged
    // later by problem().
    return fromBytes(file.readAll());
}

AntolinList AntolinList::fromBytes(const QByteArray& bytes) {
    AntolinList list;
    const QString text = decode(bytes);
    list.m_lines = text.split(QLatin1Char('\n'));
    for (QString& line : list.m_lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    // "a\r\nb\r\n" splits into "a", "b" and an empty element, which is dropped here; only one
    // trailing empty line is removed.
    if (!list.m_lines.isEmpty() && list.m_lines.last().isEmpty()) {
        list.m_lines.removeLast();
    }
    return list;
}

QString AntolinList::field(int line, int index) const {
    if (line < 0 || line >= lineCount()) {
        return {};
    }
    return GetCsvField(m_lines.at(line), index, separator());
}

int AntolinList::fieldCount(int line) const {
    // A blank or whitespace-only line has no fields, rather than the one field the separator count
    // would give.
    if (line < 0 || line >= lineCount() || m_lines.at(line).trimmed().isEmpty()) {
        return 0;
    }
    return CountSeparators(m_lines.at(line), separator()) + 1;
}

QStringList AntolinList::headerFields() const {
    QStringList fields;
    // The list always has kFieldsOffered entries, whatever the header holds.
    for (int i = 0; i < kFieldsOffered; ++i) {
        fields << field(0, i);
    }
    return fields;
}

std::optional<QString> AntolinList::problem() const {
    // A header with no data line below it is refused too.
    if (lineCount() < 2) {
        return S(60942);
    }
    const int header = fieldCount(0);
    if (header < kFieldsNeeded) {
        return QStringLiteral(
                   "Die Datei ist keine Antolin-Liste: Ihre Kopfzeile hat %1 Felder, eine Antolin-Liste hat "
                   "mindestens %2 in doppelten Anführungszeichen, durch Semikolon getrennt.")
            .arg(header)
            .arg(kFieldsNeeded);
    }
    return std::nullopt;
}

} // namespace kolvu
