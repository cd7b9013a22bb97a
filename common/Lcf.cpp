/*
 * Loads a language file from a PE image whose RCDATA resources hold a header of language ids,
 * numbered string resources and one resource per form class. fromFile limits the size and passes
 * the bytes to fromBytes. fromBytes finds the language's position in the header, then decodeAll
 * decodes every resource once into m_texts and m_forms under a byte budget. text() and
 * formEntries() only read those maps.
 */
#include "common/Lcf.h"

#include "common/ByteReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>

namespace kolvu {

namespace {

constexpr char kMagic[] = "LCHEADER";

// Splits "Component-Property.Path-rest" into component and property path.
LcfFormEntry splitKey(const QString& key, const QString& text) {
    // "DBGrid1-Columns<2>.Title.Caption-x" gives component "DBGrid1" and path
    // "Columns<2>.Title.Caption". Without a second dash the path runs to the end; without any dash
    // the whole key is the component and the path is empty.
    const qsizetype dash = key.indexOf(u'-');
    if (dash < 0) {
        return {key, QString(), text};
    }
    const qsizetype second = key.indexOf(u'-', dash + 1);
    const qsizetype length = second < 0 ? -1 : second - dash - 1;
    return {key.left(dash), key.mid(dash + 1, length), text};
}

} // namespace

std::unique_ptr<TLcf> TLcf::fromBytes(const QByteArray& bytes, int languageId, int* result) {
    *result = Invalid;
    auto resources = PeResources::read(bytes);
    if (!resources) {
        return nullptr;
    }
    HeaderKind kind = HeaderKind::LcHeader;
    auto header = resources->rcdata(QStringLiteral("LCHEADER"));
    if (!header) {
        header = resources->rcdata(QStringLiteral("LCHEADE2"));
        kind = HeaderKind::LcHeade2;
    }
    if (!header) {
        return nullptr;
    }
    const ByteReader h(*header);
    // The header holds the 8-byte magic, a flags dword at 8, a count at 12, and then count
    // language ids of 4 bytes each from offset 16. An LCHEADE2 header adds a second table of count
    // code pages after the first.
    if (h.size() < 16 || std::memcmp(header->data(), kMagic, 8) != 0) {
        return nullptr;
    }
    const quint32 flags = *h.u32(8);
    const qint32 count = *h.i32(12);
    // The product is computed in 64 bits, so a large count cannot overflow; a negative count is
    // refused.
    const qint64 tableSize = qint64(count) * 4;
    if (count < 0 || !h.contains(16, tableSize) ||
        (kind == HeaderKind::LcHeade2 && !h.contains(16 + tableSize, tableSize))) {
        return nullptr;
    }
    std::unique_ptr<TLcf> lcf(new TLcf);
    for (qint32 i = 0; i < count; ++i) {
        lcf->m_languages.append(*h.i32(16 + qint64(i) * 4));
    }
    const int position = int(lcf->m_languages.indexOf(languageId));
    if (position < 0) {
        *result = LanguageMissing;
        return nullptr;
    }
    lcf->m_headerKind = kind;
    lcf->m_languageId = languageId;
    lcf->m_position = position;
    // The flags' low bit moves the string slot one past the form position. At position 2 with the
    // bit set, strings are read from slot 3, at byte 24.
    lcf->m_stringSlot = position + int(flags & 1);
    // Only LCHEADE2 stores a code page per language; an LCHEADER file falls back to the language's
    // default page.
    lcf->m_codePage = kind == HeaderKind::LcHeade2 ? *h.i32(16 + tableSize + qint64(position) * 4)
                                                   : defaultAnsiCodePage(languageId);
    if (!lcf->decodeAll(*resources, decodeBudget(bytes.size()))) {
        return nullptr;
    }
    *result = Loaded;
    return lcf;
}

std::unique_ptr<TLcf> TLcf::fromFile(const QString& path, int languageId, int* result) {
    *result = Invalid;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileSize) {
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    // Reading one byte past the limit catches a file that grew after the size check.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) {
        return nullptr;
    }
    return fromBytes(bytes, languageId, result);
}

namespace {

// Hands out the bytes a file may decode; once spent, every further text is refused.
class Budget {
public:
    explicit Budget(qint64 bytes) : m_left(bytes) {}
    // A request larger than what is left sets the balance to -1, so exhausted() stays true and
    // every later spend fails. Spending exactly what is left leaves 0, which does not count as
    // exhausted.
    bool spend(qint64 bytes) {
        if (bytes > m_left) {
            m_left = -1;
            return false;
        }
        m_left -= bytes;
        return true;
    }
    bool exhausted() const { return m_left < 0; }

private:
    qint64 m_left;
};

std::optional<QString> decodeText(const ByteReader& r, qint64 offset, qint64 length, Budget& budget) {
    if (!r.contains(offset, length) || !budget.spend(length)) {
        return std::nullopt;
    }
    return r.utf16(offset, length);
}

// The text in a string resource's slot; nullopt for a negative length or a slot outside it.
std::optional<QString> stringText(QByteArrayView resource, int stringSlot, Budget& budget) {
    const ByteReader r(resource);
    const qint64 slot = qint64(stringSlot) * 8;
    const auto offset = r.u32(slot);
    const auto length = r.i32(slot + 4);
    if (!offset || !length || *length < 0) {
        return std::nullopt;
    }
    return decodeText(r, *offset, *length, budget);
}

// The entries of a class resource that carry a text at the language position.
QList<LcfFormEntry> formTexts(QByteArrayView resource, int position, Budget& budget) {
    QList<LcfFormEntry> entries;
    const ByteReader r(resource);
    const auto noteLength = r.i32(0);
    if (!noteLength || *noteLength < 0) {
        return entries;
    }
    // A class resource starts with a length and that many skipped bytes. Then comes the entry
    // count and a table of 8-byte rows, each starting with the entry's offset from the table.
    const qint64 countAt = 4 + qint64(*noteLength);
    const auto count = r.i32(countAt);
    const qint64 table = countAt + 4;
    if (!count || *count < 0 || !r.contains(table, qint64(*count) * 8)) {
        return entries;
    }
    for (qint64 i = 0; i < *count && !budget.exhausted(); ++i) {
        const qint64 entry = table + *r.u32(table + i * 8);
        const auto keyOffset = r.u32(entry);
        const auto keyLength = r.i32(entry + 4);
        // After the entry's key offset and length, each language has an 8-byte slot holding a text
        // offset and a text length, both relative to the entry.
        const qint64 slot = entry + 8 + qint64(position) * 8;
        const auto textOffset = r.u32(slot);
        const auto textLength = r.i32(slot + 4);
        if (!keyOffset || !keyLength || !textOffset || !textLength || *textLength < 0 || *keyLength < 0) {
            continue;
        }
        // Key bytes are charged to the budget like text bytes. An entry whose key or text fails is
        // skipped; the loop ends only once the budget is spent.
        const auto key = r.view(entry + *keyOffset, *keyLength);
        if (!key || !budget.spend(key->size())) {
            continue;
        }
        const auto text = decodeText(r, entry + *textOffset, *textLength, budget);
        if (!text) {
            continue;
        }
        entries.append(splitKey(QString::fromLatin1(*key), *text));
    }
    return entries;
}

bool isHeaderName(const QString& name) {
    return name == QLatin1String("LCHEADER") || name == QLatin1String("LCHEADE2");
}

} // namespace

bool TLcf::decodeAll(const PeResources& resources, qint64 bytes) {
    Budget budget(bytes);
    for (const QString& name : resources.names()) {
        const QByteArrayView resource = *resources.rcdata(name);
        bool ok = false;
        const int id = name.toInt(&ok);
        // A name is a string resource only when it reads back as the same decimal number from 0 to
        // 65535, so "007" or "+5" count as form classes.
        if (ok && id >= 0 && id <= 0xFFFF && name == QString::number(id)) {
            // The id is listed even when its text fails to decode, so stringIds() may hold ids
            // that text() does not find.
            m_stringIds.append(id);
            if (auto text = stringText(resource, m_stringSlot, budget)) {
                m_texts.insert(id, *text);
            }
        } else if (!isHeaderName(name)) {
            m_forms.insert(name, formTexts(resource, m_position, budget));
        }
        if (budget.exhausted()) {
            return false;
        }
    }
    std::sort(m_stringIds.begin(), m_stringIds.end());
    return true;
}

std::optional<QString> TLcf::text(int stringId) const {
    const auto it = m_texts.constFind(stringId);
    if (it == m_texts.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QList<int> TLcf::stringIds() const {
    return m_stringIds;
}

std::optional<QList<LcfFormEntry>> TLcf::formEntries(const QString& className) const {
    // The lookup upper-cases the class name, so it finds only a resource stored under an
    // upper-case name.
    const auto it = m_forms.constFind(className.toUpper());
    if (it == m_forms.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

int defaultAnsiCodePage(int languageId) {
    // Primary language (the low ten bits of the id) -> code page.
    static const QHash<int, int> pages = [] {
        QHash<int, int> map;
        const std::pair<int, QList<int>> groups[] = {
            {1252, {0x03, 0x06, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0F, 0x10, 0x13, 0x14, 0x16, 0x1D}},
            {1250, {0x05, 0x0E, 0x15, 0x18, 0x1A, 0x1B, 0x1C, 0x24}},
            {1251, {0x02, 0x19, 0x22, 0x23, 0x2F}},
            {1253, {0x08}},
            {1254, {0x1F}},
            {1255, {0x0D}},
            {1256, {0x01}},
            {1257, {0x25, 0x26, 0x27}},
        };
        for (const auto& [page, languages] : groups) {
            for (int language : languages) {
                map.insert(language, page);
            }
        }
        return map;
    }();
    // Only the low ten bits choose the page: 0x0407 & 0x3FF is 0x07, which maps to 1252. A
    // language missing from the groups gives 0.
    return pages.value(languageId & 0x3FF, 0);
}

} // namespace kolvu
