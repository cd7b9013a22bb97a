#include "common/TextRoutines.h"

#include <QStringDecoder>
#include <algorithm>

namespace kolvu {

namespace {

const QChar kAcute(0x00B4);

} // namespace

QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
}

int CountSeparators(const QString& line, const QString& sep) {
    if (line.isEmpty() || sep.isEmpty()) {
        return 0;
    }
    int count = 0;
    for (qsizetype at = line.indexOf(sep); at >= 0; at = line.indexOf(sep, at + 1)) {
        ++count;
    }
    return count;
}

QString GetCsvField(const QString& line, int index, const QString& sep) {
    if (line.isEmpty() || index < 0 || sep.isEmpty()) {
        return {};
    }
    const bool quoted = sep.size() == 3;
    qsizetype start = 0;
    if (index > 0) {
        qsizetype at = -1;
        for (int n = 0; n < index; ++n) {
            at = line.indexOf(sep, at + 1);
            if (at < 0) {
                return {};
            }
        }
        // After a quoted separator the field begins at the next field's opening quote.
        start = at + (quoted ? 2 : 1);
    }
    const qsizetype next = line.indexOf(sep, start);
    qsizetype end = line.size();
    if (next >= 0) {
        // A quoted separator's first character is the closing quote of this field.
        end = next + (quoted ? 1 : 0);
    }
    // Trimmed before and after the quotes go, so that a blank or a CR after the
    // closing quote does not leave that quote in the field.
    QString field = TrimControls(line.mid(start, end - start));
    if (field.startsWith(QLatin1Char('"'))) {
        field.remove(0, 1);
    }
    if (field.endsWith(QLatin1Char('"'))) {
        field.chop(1);
    }
    field.replace(QLatin1Char('\''), kAcute);
    field.replace(QLatin1Char('"'), kAcute);
    return TrimControls(field);
}

QString RemoveApostrophes(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('\''));
    return out;
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty()) {
        return text;
    }
    QString out = text;
    // QString::replace scans left to right and resumes after each inserted text.
    out.replace(oldText, newText);
    return out;
}

bool beginsWithYes(const QString& text) {
    return !text.isEmpty() && QStringLiteral("TtYy").contains(text.at(0));
}

QString MinutesSecondsText(qint64 seconds, bool padSeconds) {
    const qint64 whole = std::max<qint64>(0, seconds);
    return QString::number(whole / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(whole % 60, padSeconds ? 2 : 1, 10, QLatin1Char('0'));
}

bool IsAllDigits(const QString& text) {
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

namespace {

// The upper case of each UTF-16 unit whose upper case is one unit of its own;
// 0 for surrogates and for characters that grow (ß, ligatures) or are 0.
const std::vector<char16_t>& singleUpper() {
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> units(0x10000, 0);
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c)) {
                continue;
            }
            const QString upper = QString(QChar(char16_t(c))).toUpper();
            if (upper.size() == 1) {
                units[c] = upper.at(0).unicode();
            }
        }
        return units;
    }();
    return table;
}

} // namespace

UpperSearch::UpperSearch(const QString& text) : m_text(text), m_upper(text.toUpper()) {}

bool UpperSearch::foundIn(std::initializer_list<QStringView> parts) const {
    // toUpper() maps each character on its own, so mapping the units one by one
    // gives the joined text's upper case as long as none of them grows.
    const std::vector<char16_t>& table = singleUpper();
    m_mapped.clear();
    for (QStringView part : parts) {
        for (QChar ch : part) {
            const char16_t unit = ch.unicode();
            const char16_t upper =
                unit < 0x80 ? (unit >= u'a' && unit <= u'z' ? char16_t(unit - 0x20) : unit) : table[unit];
            if (upper == 0) {
                QString joined;
                for (QStringView whole : parts) {
                    joined += whole;
                }
                return joined.toUpper().contains(m_upper);
            }
            m_mapped.push_back(upper);
        }
    }
    return QStringView(m_mapped.data(), qsizetype(m_mapped.size())).contains(m_upper);
}

QString likeContainsPattern(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QStringList SplitCommaText(const QString& line) {
    auto separator = [](QChar c) { return c.unicode() <= u' '; };
    QStringList fields;
    const qsizetype end = line.size();
    qsizetype at = 0;
    while (at < end && separator(line[at])) {
        ++at;
    }
    while (at < end) {
        QString field;
        if (line[at] == u'"') {
            // Up to the closing quote (or the end of the line); "" inside is one quote.
            for (++at; at < end; ++at) {
                if (line[at] == u'"') {
                    if (at + 1 < end && line[at + 1] == u'"') {
                        field.append(u'"');
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                field.append(line[at]);
            }
        } else {
            const qsizetype start = at;
            while (at < end && !separator(line[at]) && line[at] != u',') {
                ++at;
            }
            field = line.mid(start, at - start);
        }
        fields.append(field);
        while (at < end && separator(line[at])) {
            ++at;
        }
        if (at < end && line[at] == u',') {
            if (at + 1 == end) {
                fields.append(QString());
            }
            do {
                ++at;
            } while (at < end && separator(line[at]));
        }
    }
    return fields;
}

QString DecodeText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        view = view.sliced(3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        return text;
    }
    // The characters Windows-1252 puts where Latin-1 has control characters.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        text.append(c >= 0x80 && c < 0xA0 ? QChar(high[c - 0x80]) : QChar(char16_t(c)));
    }
    return text;
}

} // namespace kolvu
