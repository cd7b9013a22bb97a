/*
 * Reads a reading-promotion title list into text lines and answers field queries on them. fromFile
 * checks that the file exists, its size and whether it can be read, then hands the bytes to
 * fromBytes. fromBytes decodes them and splits them into lines without line endings. field and
 * fieldCount cut one line at the separator '";"' each time they are asked. problem() rejects a
 * list the match cannot use.
 */
#include "exchange/antolin/AntolinList.h"

#include "common/StringTable.h"
#include "common/TextRoutines.h"

#include <QFile>
#include <QFileInfo>

namespace kolvu {

QString AntolinList::separator() {
    return QStringLiteral("\";\"");
}

QString AntolinList::decode(const QByteArray& bytes) {
    return DecodeText(bytes);
}

std::optional<AntolinList> AntolinList::fromFile(const QString& path, QString* error) {
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.exists()) {
        *error = QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(path);
        return std::nullopt;
    }
    // The size is checked before reading, so an oversized file is never loaded.
    if (file.size() > kMaxBytes) {
        *error = QStringLiteral("Die Datei \"%1\" ist zu groß für eine Antolin-Liste.").arg(name);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(name, file.errorString());
        return std::nullopt;
    }
    return fromBytes(file.readAll());
}

AntolinList AntolinList::fromBytes(const QByteArray& bytes) {
    AntolinList list;
    const QString text = decode(bytes);
    // Splitting at "\n" alone and chopping a trailing "\r" reads both Windows and Unix line ends.
    list.m_lines = text.split(QLatin1Char('\n'));
    for (QString& line : list.m_lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    // A file ending in a line break leaves one empty last piece. Example: "a\r\nb\r\n" splits into
    // "a", "b" and "", and dropping the last gives 2 lines.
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
    if (line < 0 || line >= lineCount() || m_lines.at(line).trimmed().isEmpty()) {
        return 0;
    }
    // Example: "\"A\";\"B\";\"C\"" holds two separators, so it has 3 fields. A blank line gives 0
    // rather than 1.
    return CountSeparators(m_lines.at(line), separator()) + 1;
}

QStringList AntolinList::headerFields() const {
    QStringList fields;
    // The result always has 11 entries, one for each choice-box index, even when the header has
    // fewer fields.
    for (int i = 0; i < kFieldsOffered; ++i) {
        fields << field(0, i);
    }
    return fields;
}

std::optional<QString> AntolinList::problem() const {
    // An empty file or a header alone gives fewer than two lines and is refused before the
    // header's fields are counted.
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
