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
    if (h.size() < 16 || std::memcmp(header->data(), kMagic, 8) != 0) {
        return nullptr;
    }
    const quint32 flags = *h.u32(8);
    const qint32 count = *h.i32(12);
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
    lcf->m_resources = std::move(*resources);
    lcf->m_headerKind = kind;
    lcf->m_languageId = languageId;
    lcf->m_position = position;
    lcf->m_stringSlot = position + int(flags & 1);
    lcf->m_codePage = kind == HeaderKind::LcHeade2 ? *h.i32(16 + tableSize + qint64(position) * 4)
                                                   : defaultAnsiCodePage(languageId);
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
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) {
        return nullptr;
    }
    return fromBytes(bytes, languageId, result);
}

std::optional<QString> TLcf::text(int stringId) const {
    if (stringId < 0 || stringId > 0xFFFF) {
        return std::nullopt;
    }
    const auto resource = m_resources.rcdata(QString::number(stringId));
    if (!resource) {
        return std::nullopt;
    }
    const ByteReader r(*resource);
    const qint64 slot = qint64(m_stringSlot) * 8;
    const auto offset = r.u32(slot);
    const auto length = r.i32(slot + 4);
    if (!offset || !length || *length < 0) {
        return std::nullopt;
    }
    return r.utf16(*offset, *length);
}

QList<int> TLcf::stringIds() const {
    QList<int> ids;
    for (const QString& name : m_resources.names()) {
        bool ok = false;
        const int id = name.toInt(&ok);
        if (ok && id >= 0 && id <= 0xFFFF && name == QString::number(id)) {
            ids.append(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<QList<LcfFormEntry>> TLcf::formEntries(const QString& className) const {
    const auto resource = m_resources.rcdata(className);
    if (!resource) {
        return std::nullopt;
    }
    QList<LcfFormEntry> entries;
    const ByteReader r(*resource);
    const auto noteLength = r.i32(0);
    if (!noteLength || *noteLength < 0) {
        return entries;
    }
    const qint64 countAt = 4 + qint64(*noteLength);
    const auto count = r.i32(countAt);
    const qint64 table = countAt + 4;
    if (!count || *count < 0 || !r.contains(table, qint64(*count) * 8)) {
        return entries;
    }
    for (qint64 i = 0; i < *count; ++i) {
        const qint64 entry = table + *r.u32(table + i * 8);
        const auto keyOffset = r.u32(entry);
        const auto keyLength = r.i32(entry + 4);
        const qint64 slot = entry + 8 + qint64(m_position) * 8;
        const auto textOffset = r.u32(slot);
        const auto textLength = r.i32(slot + 4);
        if (!keyOffset || !keyLength || !textOffset || !textLength || *textLength < 0 || *keyLength < 0) {
            continue;
        }
        const auto key = r.view(entry + *keyOffset, *keyLength);
        const auto text = r.utf16(entry + *textOffset, *textLength);
        if (!key || !text) {
            continue;
        }
        entries.append(splitKey(QString::fromLatin1(*key), *text));
    }
    return entries;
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
    return pages.value(languageId & 0x3FF, 0);
}

} // namespace kolvu
