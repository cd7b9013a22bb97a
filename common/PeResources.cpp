#include "common/PeResources.h"

#include "common/ByteReader.h"

#include <QList>
#include <QSet>
#include <cstring>

namespace kolvu {

namespace {

constexpr quint32 kRtRcdata = 10;
constexpr quint32 kHighBit = 0x80000000u;
constexpr int kMaxSections = 96; // what the Windows loader accepts

struct Section {
    quint32 virtualAddress = 0;
    quint32 rawSize = 0;
    quint32 rawPointer = 0;
};

struct DirEntry {
    quint32 name = 0;
    quint32 data = 0;
};

// File offset of [rva, rva + length) when it lies wholly in one section's file data.
std::optional<qint64> fileOffset(const QList<Section>& sections, quint32 rva, quint32 length) {
    for (const Section& s : sections) {
        if (rva < s.virtualAddress) {
            continue;
        }
        const quint64 inSection = quint64(rva) - s.virtualAddress;
        if (inSection <= s.rawSize && length <= s.rawSize - inSection) {
            return qint64(s.rawPointer) + qint64(inSection);
        }
    }
    return std::nullopt;
}

// Entries of the resource directory at offset; empty when it does not fit.
QList<DirEntry> entriesAt(const ByteReader& area, qint64 offset) {
    const auto named = area.u16(offset + 12);
    const auto ids = area.u16(offset + 14);
    if (!named || !ids) {
        return {};
    }
    const qint64 count = qint64(*named) + *ids;
    if (!area.contains(offset + 16, count * 8)) {
        return {};
    }
    QList<DirEntry> entries;
    entries.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = offset + 16 + i * 8;
        entries.append({*area.u32(at), *area.u32(at + 4)});
    }
    return entries;
}

// Walks the directory tree. A hostile file may point entries back at a directory
// already read (a loop, or many entries at one directory) or many names at one
// long name: either would make the work grow with the square of the file's size.
// Each directory is read once and the names together may not hold more bytes
// than the area; a file that breaks either rule is refused.
class DirectoryWalk {
public:
    explicit DirectoryWalk(const ByteReader& area) : m_area(area), m_nameBytesLeft(area.size()) {}

    bool refused() const { return m_refused; }

    QList<DirEntry> directory(qint64 offset) {
        if (m_refused) {
            return {};
        }
        if (m_read.contains(offset)) {
            m_refused = true;
            return {};
        }
        m_read.insert(offset);
        return entriesAt(m_area, offset);
    }

    std::optional<QString> name(quint32 name) {
        if (!(name & kHighBit)) {
            return QString::number(name & 0xFFFF);
        }
        const qint64 at = name & ~kHighBit;
        const auto length = m_area.u16(at);
        if (!length) {
            return std::nullopt;
        }
        const qint64 bytes = qint64(*length) * 2;
        if (bytes > m_nameBytesLeft) {
            m_refused = true;
            return std::nullopt;
        }
        m_nameBytesLeft -= bytes;
        return m_area.utf16(at + 2, bytes);
    }

private:
    const ByteReader& m_area;
    QSet<qint64> m_read;
    qint64 m_nameBytesLeft;
    bool m_refused = false;
};

} // namespace

std::optional<PeResources> PeResources::read(const QByteArray& image) {
    const ByteReader file(image);
    if (file.size() < 64 || image.at(0) != 'M' || image.at(1) != 'Z') {
        return std::nullopt;
    }
    const qint64 pe = *file.u32(0x3C);
    if (!file.contains(pe, 24) || std::memcmp(image.constData() + pe, "PE\0\0", 4) != 0) {
        return std::nullopt;
    }
    const int sectionCount = *file.u16(pe + 6);
    const qint64 optionalSize = *file.u16(pe + 20);
    const qint64 opt = pe + 24;
    const auto magic = file.u16(opt);
    if (!magic || !file.contains(opt, optionalSize)) {
        return std::nullopt;
    }
    qint64 rvaCountAt = 0;
    if (*magic == 0x10B) {
        rvaCountAt = opt + 92; // 32-bit image
    } else if (*magic == 0x20B) {
        rvaCountAt = opt + 108; // 64-bit image
    } else {
        return std::nullopt;
    }
    const qint64 directories = rvaCountAt + 4;
    const qint64 resourceDirectory = directories + 2 * 8;
    if (resourceDirectory + 8 > opt + optionalSize || *file.u32(rvaCountAt) < 3) {
        return std::nullopt;
    }
    const quint32 resourceRva = *file.u32(resourceDirectory);
    const quint32 resourceSize = *file.u32(resourceDirectory + 4);

    if (sectionCount < 1 || sectionCount > kMaxSections) {
        return std::nullopt;
    }
    const qint64 table = opt + optionalSize;
    if (!file.contains(table, qint64(sectionCount) * 40)) {
        return std::nullopt;
    }
    QList<Section> sections;
    for (int i = 0; i < sectionCount; ++i) {
        const qint64 at = table + qint64(i) * 40;
        const Section s{*file.u32(at + 12), *file.u32(at + 16), *file.u32(at + 20)};
        if (s.rawSize > 0 && !file.contains(s.rawPointer, s.rawSize)) {
            return std::nullopt; // the file ends inside a section: truncated
        }
        sections.append(s);
    }

    // The resource area: from its root up to its stated size or the end of its section.
    std::optional<qint64> base;
    qint64 areaSize = 0;
    for (const Section& s : sections) {
        const quint64 inSection = quint64(resourceRva) - s.virtualAddress;
        if (resourceRva >= s.virtualAddress && inSection < s.rawSize) {
            base = qint64(s.rawPointer) + qint64(inSection);
            areaSize = qMin<qint64>(resourceSize, qint64(s.rawSize - inSection));
            break;
        }
    }
    if (!base || areaSize < 16) {
        return std::nullopt;
    }
    const ByteReader area(*file.view(*base, areaSize));

    PeResources result;
    result.m_image = image;
    DirectoryWalk walk(area);
    for (const DirEntry& type : walk.directory(0)) {
        if ((type.name & kHighBit) || type.name != kRtRcdata || !(type.data & kHighBit)) {
            continue;
        }
        for (const DirEntry& named : walk.directory(type.data & ~kHighBit)) {
            if (!(named.data & kHighBit)) {
                continue;
            }
            const auto name = walk.name(named.name);
            const QList<DirEntry> languages = walk.directory(named.data & ~kHighBit);
            if (walk.refused()) {
                return std::nullopt;
            }
            if (!name || languages.isEmpty() || (languages.first().data & kHighBit)) {
                continue;
            }
            const qint64 dataEntry = languages.first().data;
            const auto rva = area.u32(dataEntry);
            const auto size = area.u32(dataEntry + 4);
            if (!rva || !size) {
                continue;
            }
            const auto offset = fileOffset(sections, *rva, *size);
            const QString key = name->toUpper();
            if (offset && !result.m_index.contains(key)) {
                result.m_index.insert(key, {*offset, qint64(*size)});
            }
        }
        break;
    }
    if (walk.refused()) {
        return std::nullopt;
    }
    return result;
}

std::optional<QByteArrayView> PeResources::rcdata(const QString& name) const {
    const auto it = m_index.constFind(name.toUpper());
    if (it == m_index.constEnd()) {
        return std::nullopt;
    }
    return QByteArrayView(m_image).sliced(it->offset, it->size);
}

} // namespace kolvu
