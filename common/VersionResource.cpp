/*
 * Builds and reads version resources as a tree of blocks. Each block holds a 16-bit total length,
 * a value length and a type, then a NUL-terminated UTF-16 key, the value and the child blocks,
 * each padded to four bytes. writeVersionResource assembles the tree bottom-up with block(). parse
 * walks it recursively, checking bounds and depth, and find looks up backslash-separated paths
 * case-insensitively. readVersionSection finds the section named kVersionSection in a
 * little-endian ELF file through its section header table and section-name table, reading every
 * piece within a size cap.
 */
#include "common/VersionResource.h"

#include "common/ByteReader.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

namespace kolvu {

namespace {

// Block type for a binary value, whose value length counts bytes.
constexpr quint16 kBinary = 0;
// Block type for a text value, whose value length counts UTF-16 characters.
constexpr quint16 kText = 1;
// The root has depth 0. A block nested deeper than this fails to parse, and its parent stops
// reading children at that point.
constexpr int kMaxDepth = 8;

void pad4(QByteArray& bytes) {
    while (bytes.size() % 4 != 0) {
        bytes.append('\0');
    }
}

void appendU16(QByteArray& bytes, quint16 value) {
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

void appendU32(QByteArray& bytes, quint32 value) {
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// Each QChar becomes one little-endian 16-bit unit, followed by a zero unit: "ab" gives 6 bytes.
QByteArray utf16z(const QString& text) {
    QByteArray bytes;
    for (QChar c : text) {
        appendU16(bytes, c.unicode());
    }
    appendU16(bytes, 0);
    return bytes;
}

// A block: length, value length (bytes, or characters for text), type, key,
// the value and the children, each aligned to four bytes.
QByteArray block(const QString& key, quint16 type, const QByteArray& value, quint16 valueLength,
                 const QList<QByteArray>& children = {}) {
    QByteArray bytes;
    // Placeholder for the total length, filled in once the whole block has been built.
    appendU16(bytes, 0);
    appendU16(bytes, valueLength);
    appendU16(bytes, type);
    bytes += utf16z(key);
    pad4(bytes);
    bytes += value;
    for (const QByteArray& child : children) {
        // Padding goes before each child, so the last child has no trailing padding and the total
        // does not count any.
        pad4(bytes);
        bytes += child;
    }
    // The total covers header, key, padding, value and children.
    qToLittleEndian(quint16(bytes.size()), bytes.data());
    return bytes;
}

qsizetype aligned4(qsizetype offset) {
    // Rounds up to a multiple of four: 13 gives 16, and 16 stays 16.
    return (offset + 3) & ~qsizetype(3);
}

} // namespace

QByteArray writeVersionResource(const VersionResourceContent& content) {
    QByteArray fixed;
    if (content.fixed) {
        const FixedVersionBlock& f = *content.fixed;
        // Thirteen 32-bit words, 52 bytes, make up the fixed block, with the signature first.
        for (quint32 value : {content.signature, quint32(0x00010000), f.fileVersionMS, f.fileVersionLS,
                              f.productVersionMS, f.productVersionLS, f.fileFlagsMask, f.fileFlags, f.fileOS,
                              f.fileType, f.fileSubtype, f.fileDateMS, f.fileDateLS}) {
            appendU32(fixed, value);
        }
    }
    QList<QByteArray> children;
    if (!content.tableKey.isEmpty()) {
        QList<QByteArray> strings;
        for (const auto& [name, text] : content.strings) {
            const QByteArray value = utf16z(text);
            // A text's length counts characters including the NUL: "1.0" takes 8 bytes and has
            // length 4.
            strings.append(block(name, kText, value, quint16(value.size() / 2)));
        }
        children.append(block(QStringLiteral("StringFileInfo"), kText, {}, 0,
                              {block(content.tableKey, kText, {}, 0, strings)}));
    }
    if (!content.translations.isEmpty()) {
        QByteArray list;
        for (quint32 translation : content.translations) {
            appendU32(list, translation);
        }
        children.append(block(QStringLiteral("VarFileInfo"), kText, {}, 0,
                              {block(QStringLiteral("Translation"), kBinary, list, quint16(list.size()))}));
    }
    // With no fixed block the root's value length is 0.
    return block(QStringLiteral("VS_VERSION_INFO"), kBinary, fixed, quint16(fixed.size()), children);
}

std::optional<VersionResource> VersionResource::parse(QByteArrayView bytes) {
    qsizetype length = 0;
    std::optional<Block> root = parseBlock(bytes, 0, bytes.size(), 0, &length);
    if (!root || root->key.compare(QLatin1String("VS_VERSION_INFO"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    VersionResource resource;
    resource.m_root = std::move(*root);
    return resource;
}

std::optional<VersionResource::Block> VersionResource::parseBlock(QByteArrayView bytes, qsizetype offset,
                                                                  qsizetype end, int depth,
                                                                  qsizetype* length) {
    // Limiting the reader to end keeps a child from reading beyond its parent's block.
    const ByteReader reader(bytes.first(end));
    const std::optional<quint16> total = reader.u16(offset);
    const std::optional<quint16> valueLength = reader.u16(offset + 2);
    const std::optional<quint16> type = reader.u16(offset + 4);
    // A total of at least 6 is required, which also makes each child step advance the parser.
    if (!total || !valueLength || !type || *total < 6 || !reader.contains(offset, *total) ||
        depth > kMaxDepth) {
        return std::nullopt;
    }
    const qsizetype blockEnd = offset + *total;
    Block result;
    result.type = *type;
    qsizetype at = offset + 6;
    // The key is read up to its NUL inside the block; a key without a NUL fails the block.
    for (;; at += 2) {
        const std::optional<quint16> c = at + 2 <= blockEnd ? reader.u16(at) : std::nullopt;
        if (!c) {
            return std::nullopt;
        }
        if (*c == 0) {
            at += 2;
            break;
        }
        result.key.append(QChar(*c));
    }
    at = aligned4(at);
    // Writers differ on whether a text's length counts characters or bytes: take what the block holds.
    qsizetype valueBytes = *type == kText ? qsizetype(*valueLength) * 2 : qsizetype(*valueLength);
    // The value is clamped to what is left: a text claiming 10 characters (20 bytes) with 12 bytes
    // left takes 12.
    valueBytes = std::min(valueBytes, std::max<qsizetype>(0, blockEnd - at));
    if (valueBytes > 0) {
        result.value = reader.view(at, valueBytes)->toByteArray();
    }
    at = aligned4(at + valueBytes);
    // Children are read while a 6-byte header still fits. A bad child ends the list, and the
    // children read before it are kept.
    while (at + 6 <= blockEnd) {
        qsizetype childLength = 0;
        std::optional<Block> child = parseBlock(bytes, at, blockEnd, depth + 1, &childLength);
        if (!child) {
            break;
        }
        result.children.append(std::move(*child));
        at = aligned4(at + childLength);
    }
    *length = *total;
    return result;
}

const VersionResource::Block* VersionResource::find(const QString& path) const {
    const Block* block = &m_root;
    // "\" splits into no names and gives the root; "\VarFileInfo\Translation" takes two steps,
    // each through the first child whose name matches.
    for (const QString& name : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const Block* next = nullptr;
        for (const Block& child : block->children) {
            if (child.key.compare(name, Qt::CaseInsensitive) == 0) {
                next = &child;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        block = next;
    }
    return block;
}

std::optional<QByteArray> VersionResource::value(const QString& path) const {
    const Block* block = find(path);
    if (!block) {
        return std::nullopt;
    }
    return block->value;
}

std::optional<QString> VersionResource::text(const QString& path) const {
    const std::optional<QByteArray> bytes = value(path);
    if (!bytes) {
        return std::nullopt;
    }
    QString text = *ByteReader(*bytes).utf16(0, bytes->size());
    const qsizetype nul = text.indexOf(QChar(0));
    // The text ends at the first NUL.
    if (nul >= 0) {
        text.truncate(nul);
    }
    return text;
}

namespace {

// Caps on what is read of an executable: its headers and the one section.
constexpr qint64 kMaxSectionTable = 4 << 20;
constexpr qint64 kMaxNameTable = 1 << 20;
// The version section is read only when it is at most 64 KiB.
constexpr qint64 kMaxResource = 1 << 16;

std::optional<QByteArray> readAt(QFile& file, qint64 offset, qint64 length, qint64 cap) {
    // Checking against the file size before seeking, in the subtraction form, avoids an
    // overflowing offset plus length.
    if (offset < 0 || length < 0 || length > cap || offset > file.size() || length > file.size() - offset ||
        !file.seek(offset)) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(length);
    if (bytes.size() != length) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QByteArray> readVersionSection(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // An executable of this platform: little-endian, 32 or 64 bits.
    const std::optional<QByteArray> header = readAt(file, 0, 64, 64);
    // Checks the ELF magic, and byte 5 equal to 1 for little-endian data.
    if (!header ||
        !header->startsWith("\x7f"
                            "ELF") ||
        header->at(5) != 1) {
        return std::nullopt;
    }
    // Byte 4 gives the class: 2 for 64 bits, 1 for 32; any other value fails.
    const bool wide = header->at(4) == 2;
    if (!wide && header->at(4) != 1) {
        return std::nullopt;
    }
    const ByteReader h(*header);
    // A 64-bit field is read as two 32-bit halves. A high half above 0x7fffffff is rejected so
    // that the value stays a positive qint64.
    auto word = [wide](const ByteReader& r, qint64 at) -> std::optional<qint64> {
        if (wide) {
            const std::optional<quint32> low = r.u32(at);
            const std::optional<quint32> high = r.u32(at + 4);
            if (!low || !high || *high > 0x7fffffff) {
                return std::nullopt;
            }
            return qint64(*high) << 32 | *low;
        }
        const std::optional<quint32> value = r.u32(at);
        return value ? std::optional<qint64>(*value) : std::nullopt;
    };
    // The ELF header's section-table offset, entry size, entry count and name-section index sit at
    // different offsets for each class.
    const std::optional<qint64> tableOffset = word(h, wide ? 0x28 : 0x20);
    const std::optional<quint16> entrySize = h.u16(wide ? 0x3A : 0x2E);
    const std::optional<quint16> count = h.u16(wide ? 0x3C : 0x30);
    const std::optional<quint16> namesIndex = h.u16(wide ? 0x3E : 0x32);
    // The minimum sizes make sure that every field read from an entry lies inside that entry.
    const int minimumEntry = wide ? 64 : 40;
    if (!tableOffset || !entrySize || !count || !namesIndex || *entrySize < minimumEntry ||
        *namesIndex >= *count) {
        return std::nullopt;
    }
    // The whole section table is read at once, entrySize times count bytes, capped at 4 MiB.
    const std::optional<QByteArray> table =
        readAt(file, *tableOffset, qint64(*entrySize) * *count, kMaxSectionTable);
    if (!table) {
        return std::nullopt;
    }
    const ByteReader sections(*table);
    struct Section {
        quint32 name = 0;
        quint32 type = 0;
        qint64 offset = 0;
        qint64 size = 0;
    };
    auto section = [&](int index) -> std::optional<Section> {
        // The name is an offset into the name table; the offset and size fields sit at positions
        // that depend on the class.
        const qint64 at = qint64(index) * *entrySize;
        const std::optional<quint32> name = sections.u32(at);
        const std::optional<quint32> type = sections.u32(at + 4);
        const std::optional<qint64> offset = word(sections, at + (wide ? 0x18 : 0x10));
        const std::optional<qint64> size = word(sections, at + (wide ? 0x20 : 0x14));
        if (!name || !type || !offset || !size) {
            return std::nullopt;
        }
        return Section{*name, *type, *offset, *size};
    };
    const std::optional<Section> names = section(*namesIndex);
    const std::optional<QByteArray> nameTable =
        names ? readAt(file, names->offset, names->size, kMaxNameTable) : std::nullopt;
    if (!nameTable) {
        return std::nullopt;
    }
    // Sections of this type occupy no bytes in the file, so they are skipped.
    constexpr quint32 kNoBits = 8;
    for (int i = 0; i < *count; ++i) {
        const std::optional<Section> s = section(i);
        if (!s || s->name >= quint32(nameTable->size())) {
            continue;
        }
        const char* name = nameTable->constData() + s->name;
        const qsizetype room = nameTable->size() - s->name;
        // The length is bounded by room; requiring length < room means the name's NUL lies inside
        // the table.
        const qsizetype length = qsizetype(qstrnlen(name, uint(room)));
        if (length < room && QByteArrayView(name, length) == QByteArrayView(kVersionSection) &&
            s->type != kNoBits) {
            // The first matching section decides the outcome; if it cannot be read within the cap,
            // nullopt is returned without looking further.
            return readAt(file, s->offset, s->size, kMaxResource);
        }
    }
    return std::nullopt;
}

} // namespace kolvu
