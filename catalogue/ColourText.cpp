/*
 * Converts colours to and from the text form used by report templates, using a table of named
 * constants packed as 00BBGGRR. Writing picks the first name in table order whose value matches,
 * else a "$" hex number. Reading tries the names first, case-insensitively, then "$" hex, "0x" hex
 * and decimal numbers. Anything beyond 24 bits or negative is rejected. The chart cell falls back
 * to white.
 */
#include "catalogue/ColourText.h"

#include <array>

namespace kolvu {

namespace {

struct NamedColour {
    const char* name;
    quint32 value; // 00BBGGRR
};

// The colour constants that have a name of their own, in the order their names are preferred.
constexpr std::array<NamedColour, 20> kNamed{{
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

quint32 valueOf(const QColor& colour) {
    // For example, QColor(255, 0, 0) packs to 0x0000FF, which matches "clRed".
    return quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
}

QColor colourOf(quint32 value) {
    // colourOf unpacks the same byte order as valueOf, so a value converted there and back keeps
    // its red, green and blue.
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

} // namespace

QString ColorToString(const QColor& colour) {
    const quint32 value = valueOf(colour);
    // The first matching entry wins, so table order decides which name is written.
    for (const NamedColour& named : kNamed) {
        if (named.value == value) {
            return QString::fromLatin1(named.name);
        }
    }
    // For example, red 0x12, green 0x34, blue 0x56 give "$00563412".
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<QColor> StringToColor(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const NamedColour& named : kNamed) {
        // Names are compared after trimming, in any case, so " CLWHITE " reads as white.
        if (trimmed.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            return colourOf(named.value);
        }
    }
    bool ok = false;
    qint64 number = 0;
    if (trimmed.startsWith(QLatin1Char('$'))) {
        // For example, "$00FF0000" reads as 0xFF0000, which is blue in this byte order.
        number = trimmed.mid(1).toLongLong(&ok, 16);
    } else if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        number = trimmed.mid(2).toLongLong(&ok, 16);
    } else {
        number = trimmed.toLongLong(&ok, 10);
    }
    // Only plain colours: system colours, clNone and clDefault carry a high byte.
    if (!ok || number < 0 || number > 0xFFFFFF) {
        return std::nullopt;
    }
    return colourOf(quint32(number));
}

QColor chartColourOrWhite(const QString& text) {
    return StringToColor(text).value_or(QColor(Qt::white));
}

} // namespace kolvu
