/*
 * Reads the statistics CSV for display by decoding its bytes, splitting them on any of the three
 * line-break styles and splitting each line by the comma-text rule. statisticsHeader names the
 * columns that are shown.
 */
#include "reports/StatisticsFile.h"

#include "common/TextRoutines.h"

#include <QFile>
#include <QRegularExpression>

namespace kolvu {

QStringList statisticsHeader() {
    return {QStringLiteral("ISBN"),  QStringLiteral("EAN"),          QStringLiteral("Titel"),
            QStringLiteral("Dauer"), QStringLiteral("Geburtsdatum"), QStringLiteral("Geschlecht")};
}

std::optional<QList<QStringList>> readStatisticsFile(const QString& fileName) {
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString text = DecodeText(file.readAll());
    // A device error during the read also means nullopt, even though some text was decoded.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // A line break at the end closes the last line; it starts none.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
        rows.append(SplitCommaText(line));
    }
    return rows;
}

} // namespace kolvu
