/*
 * Fills placeholders in one left-to-right scan into a fresh string, so inserted values are never
 * scanned again.
 */
#include "platform/core/Placeholders.h"

#include <QStringView>

namespace kolvu {

QString fillPlaceholders(const QString& text, const QString& p1, const QString& p2) {
    return fillPlaceholders(text, QStringList{p1, p2});
}

QString fillPlaceholders(const QString& text, const QStringList& values) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('#')) {
            qsizetype j = i + 1;
            // Only ASCII digits count; any other character ends the number.
            while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128) {
                ++j;
            }
            // A '#' needs at least one digit and a closing '#'. With values {a, b}, "#2#" becomes
            // b, while "#3#", "#0#" and "##" are copied as they stand.
            if (j > i + 1 && j < text.size() && text[j] == QLatin1Char('#')) {
                const int number = QStringView(text).mid(i + 1, j - i - 1).toInt();
                if (number >= 1 && number <= values.size()) {
                    out += values[number - 1];
                    i = j + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

QString fillPercentS(const QString& text, const QStringList& values) {
    QString out;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        // When there are more values than "%s", the extra values are dropped; when there are
        // fewer, the remaining "%s" stay in the text.
        if (at < 0) {
            break;
        }
        out += QStringView(text).mid(from, at - from);
        out += value;
        from = at + 2;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace kolvu
