#include "common/TextRoutines.h"

#include "common/CsvReader.h"

#include <QStringDecoder>
#include <algorithm>
#include <string_view>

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

// The characters beyond ASCII whose upper case holds an ASCII character (ß is
// SS, the long s is S, the ligature ﬀ is FF, ...).
const std::vector<bool>& upperHoldsAscii() {
    static const std::vector<bool> table = [] {
        std::vector<bool> holds(0x10000, false);
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c)) {
                continue;
            }
            const QString upper = QString(QChar(char16_t(c))).toUpper();
            holds[c] = std::any_of(upper.begin(), upper.end(), [](QChar u) { return u.unicode() < 0x80; });
        }
        return holds;
    }();
    return table;
}

} // namespace

UpperSearch::UpperSearch(const QString& text) : m_text(text), m_upper(text.toUpper()) {
    const bool ascii =
        std::all_of(m_upper.begin(), m_upper.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        m_upperAscii = m_upper.toLatin1();
    }
}

bool UpperSearch::foundInUtf8(std::initializer_list<QByteArrayView> parts) const {
    if (m_upper.isEmpty()) {
        return true;
    }
    // An ASCII search text is looked for byte by byte: ASCII maps to upper
    // case, any other character (whose upper case holds no ASCII) stands apart
    // as a byte that no search text holds.
    qsizetype total = 0;
    for (QByteArrayView part : parts) {
        total += part.size();
    }
    m_mappedAscii.resize(size_t(total));
    char* out = m_mappedAscii.data();
    bool ascii = true;
    bool bytewise = !m_upperAscii.isEmpty();
    const std::vector<bool>* holdsAscii = nullptr;
    for (QByteArrayView part : parts) {
        const auto* p = reinterpret_cast<const unsigned char*>(part.data());
        const unsigned char* end = p + part.size();
        while (p < end) {
            const unsigned char byte = *p;
            if (byte < 0x80) {
                *out++ = byte >= 'a' && byte <= 'z' ? char(byte - 0x20) : char(byte);
                ++p;
                continue;
            }
            ascii = false;
            if (!bytewise) {
                break;
            }
            // The character's code point (two or three bytes; anything else takes the way below).
            char32_t c = 0;
            if (byte >= 0xC2 && byte <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                c = (char32_t(byte & 0x1F) << 6) | (p[1] & 0x3F);
                p += 2;
            } else if (byte >= 0xE0 && byte <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
                       (p[2] & 0xC0) == 0x80) {
                c = (char32_t(byte & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                p += 3;
            }
            if (!holdsAscii) {
                holdsAscii = &upperHoldsAscii();
            }
            if (c < 0x80 || QChar::isSurrogate(c) || (*holdsAscii)[c]) {
                bytewise = false;
                break;
            }
            *out++ = char(0x80);
        }
        if (!ascii && !bytewise) {
            break;
        }
    }
    if (bytewise) {
        return std::string_view(m_mappedAscii.data(), size_t(out - m_mappedAscii.data()))
                   .find(std::string_view(m_upperAscii.constData(), size_t(m_upperAscii.size()))) !=
               std::string_view::npos;
    }
    if (ascii) {
        return false; // a search text beyond ASCII cannot lie in ASCII text
    }
    // Other text is decoded and mapped unit by unit, as foundIn() maps; ß
    // becomes SS as toUpper() makes it; anything else that grows, lies beyond
    // the first plane or is no valid UTF-8 takes the whole way.
    const std::vector<char16_t>& table = singleUpper();
    m_mapped.clear();
    auto whole = [&parts, this] {
        QString joined;
        for (QByteArrayView part : parts) {
            joined += QString::fromUtf8(part);
        }
        return joined.toUpper().contains(m_upper);
    };
    for (QByteArrayView part : parts) {
        const auto* p = reinterpret_cast<const unsigned char*>(part.data());
        const unsigned char* end = p + part.size();
        while (p < end) {
            char32_t c = *p;
            if (c < 0x80) {
                m_mapped.push_back(c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : char16_t(c));
                ++p;
                continue;
            }
            if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
                p += 2;
            } else if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
                       (p[2] & 0xC0) == 0x80) {
                c = ((c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                if (c < 0x800 || QChar::isSurrogate(c)) {
                    return whole();
                }
                p += 3;
            } else {
                return whole();
            }
            if (c == 0xDF) {
                m_mapped.push_back(u'S');
                m_mapped.push_back(u'S');
                continue;
            }
            const char16_t upper = table[c];
            if (upper == 0) {
                return whole();
            }
            m_mapped.push_back(upper);
        }
    }
    return QStringView(m_mapped.data(), qsizetype(m_mapped.size())).contains(m_upper);
}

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
    return decodeText(bytes, TextEncoding::Windows1252);
}

} // namespace kolvu
