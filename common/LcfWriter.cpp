/*
 * Builds the byte layouts TLcf reads: a header resource, string resources and form resources, and
 * a minimal 32-bit PE image whose one ".rsrc" section holds them as named RCDATA. All integers are
 * little-endian and go through put16 and put32 into space that grow or the constructor has already
 * zero-filled, so gaps and unused fields stay zero. moduleImage computes every table offset up
 * front from the resource count and then fills the tree. The header fields land at the offsets
 * LcfWriter.h publishes: the data directory's third entry is at 0xC8 and the section header at
 * 0x138.
 */
#include "common/LcfWriter.h"

#include <QtEndian>
#include <algorithm>

namespace kolvu {

namespace {

// Writes inside the existing bytes only; every caller grows or sizes out first.
void put16(QByteArray& out, qint64 at, quint16 value) {
    qToLittleEndian<quint16>(value, out.data() + at);
}

void put32(QByteArray& out, qint64 at, quint32 value) {
    qToLittleEndian<quint32>(value, out.data() + at);
}

// Extends out to size with zero bytes (QByteArray::resize leaves new bytes undefined).
void grow(QByteArray& out, qint64 size) {
    if (size > out.size()) {
        out.append(QByteArray(size - out.size(), '\0'));
    }
}

void append32(QByteArray& out, quint32 value) {
    const qint64 at = out.size();
    grow(out, at + 4);
    put32(out, at, value);
}

// UTF-16LE by code unit, so the byte length is twice the QString size: "Ab" gives 4 bytes.
QByteArray utf16(const QString& text) {
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        put16(bytes, i * 2, text.at(i).unicode());
    }
    return bytes;
}

// Appends zero bytes until the size is a multiple of alignment; an aligned size is left unchanged.
void pad(QByteArray& out, int alignment) {
    while (out.size() % alignment != 0) {
        out.append('\0');
    }
}

// Rounds up to a multiple: 0x1234 with 0x200 gives 0x1400, while 0x1400 stays 0x1400.
quint32 alignUp(quint32 value, quint32 alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The high bit of a resource entry's offset marks a subdirectory, and of its name field a name
// string, as the PE resource format defines.
constexpr quint32 kSubdirectory = 0x80000000u;
constexpr quint32 kRtRcdata = 10;
constexpr int kFileAlignment = 0x200;
constexpr int kSectionAlignment = 0x1000;

// A resource directory header with named and id entry counts.
void appendDirectory(QByteArray& out, int named, int ids) {
    const qint64 at = out.size();
    grow(out, at + 16);
    put16(out, at + 12, quint16(named));
    put16(out, at + 14, quint16(ids));
}

} // namespace

// The 8-byte magic, flags and language count, then the ids, then the code pages with no count of
// their own. One language and no code pages give 20 bytes.
QByteArray LcfWriter::headerResource(const QList<int>& languages, quint32 flags,
                                     const QList<int>& codePages) {
    QByteArray out("LCHEADER");
    append32(out, flags);
    append32(out, quint32(languages.size()));
    for (int id : languages) {
        append32(out, quint32(id));
    }
    for (int page : codePages) {
        append32(out, quint32(page));
    }
    return out;
}

// Offsets count from the resource start, so the first text follows the whole slot table: texts
// "Hi" and nullopt give a 16-byte table, slot 0 at offset 16 with length 4, slot 1 with offset 0
// and length 0xFFFFFFFF. An empty text gets a real offset and length 0.
QByteArray LcfWriter::stringResource(const Slots& texts) {
    QByteArray out(texts.size() * 8, '\0');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!texts[i]) {
            put32(out, i * 8 + 4, 0xFFFFFFFFu);
            continue;
        }
        put32(out, i * 8, quint32(out.size()));
        const QByteArray text = utf16(*texts[i]);
        put32(out, i * 8 + 4, quint32(text.size()));
        out.append(text);
    }
    return out;
}

// Each table entry holds only its entry's offset from the table start; its second four bytes stay
// zero. An entry is a head (head size, key length, one offset/length slot per language), then the
// key, then the texts, with text offsets counted from the entry start. With two languages the head
// is 24 bytes, so after a 9-byte key the first text lies at 33. Positions past entry.texts get "no
// text", and texts past languageCount are not written.
QByteArray LcfWriter::formResource(const QList<FormEntry>& entries, int languageCount,
                                   const QByteArray& note) {
    QByteArray out;
    append32(out, quint32(note.size()));
    out.append(note);
    append32(out, quint32(entries.size()));
    const qint64 table = out.size();
    grow(out, table + entries.size() * 8);
    for (qsizetype e = 0; e < entries.size(); ++e) {
        const FormEntry& entry = entries[e];
        const qint64 start = out.size();
        put32(out, table + e * 8, quint32(start - table));
        const qint64 head = 8 + qint64(languageCount) * 8;
        grow(out, start + head);
        put32(out, start, quint32(head));
        put32(out, start + 4, quint32(entry.key.size()));
        out.append(entry.key);
        for (int p = 0; p < languageCount; ++p) {
            const qint64 slot = start + 8 + qint64(p) * 8;
            if (p >= entry.texts.size() || !entry.texts[p]) {
                put32(out, slot + 4, 0xFFFFFFFFu);
                continue;
            }
            const QByteArray text = utf16(*entry.texts[p]);
            put32(out, slot, quint32(out.size() - start));
            put32(out, slot + 4, quint32(text.size()));
            out.append(text);
        }
    }
    return out;
}

// Names are upper-cased before sorting, so the order follows upper-case UTF-16 comparison; the
// stable sort keeps equal names in input order.
QByteArray LcfWriter::moduleImage(const QList<Resource>& unsorted) {
    // Named entries sorted by their upper-case names, as the resource compiler writes them.
    QList<Resource> resources = unsorted;
    for (Resource& r : resources) {
        r.name = r.name.toUpper();
    }
    std::stable_sort(resources.begin(), resources.end(),
                     [](const Resource& a, const Resource& b) { return a.name < b.name; });
    const int n = int(resources.size());

    // The .rsrc section: type directory, name directory, one language directory per
    // resource, data entries, names, then the data.
    const qint64 nameDirectory = 16 + 8;
    // For two resources: name directory at 24, language directories at 56 (24 bytes each), data
    // entries at 104 (16 each), names from 136.
    const qint64 languageDirectories = nameDirectory + 16 + qint64(n) * 8;
    const qint64 dataEntries = languageDirectories + qint64(n) * 24;
    const qint64 names = dataEntries + qint64(n) * 16;

    QByteArray rsrc;
    appendDirectory(rsrc, 0, 1);
    append32(rsrc, kRtRcdata);
    append32(rsrc, kSubdirectory | quint32(nameDirectory));
    appendDirectory(rsrc, n, 0);
    grow(rsrc, names);
    // Each name is a 16-bit length then its UTF-16 code units, packed one after another.
    QList<qint64> nameOffsets;
    for (const Resource& r : resources) {
        nameOffsets.append(rsrc.size());
        const qint64 at = rsrc.size();
        grow(rsrc, at + 2);
        put16(rsrc, at, quint16(r.name.size()));
        rsrc.append(utf16(r.name));
    }
    // Each name entry points at its name string and its language directory, whose single entry
    // points at the data entry. The data is padded to 8 bytes and its RVA is the section RVA plus
    // its offset in rsrc, since the section loads at kResourceRva.
    for (int i = 0; i < n; ++i) {
        const qint64 entry = nameDirectory + 16 + qint64(i) * 8;
        const qint64 language = languageDirectories + qint64(i) * 24;
        const qint64 data = dataEntries + qint64(i) * 16;
        put32(rsrc, entry, kSubdirectory | quint32(nameOffsets[i]));
        put32(rsrc, entry + 4, kSubdirectory | quint32(language));
        put16(rsrc, language + 14, 1); // one id entry: language neutral (0)
        put32(rsrc, language + 16 + 4, quint32(data));
        pad(rsrc, 8);
        put32(rsrc, data, kResourceRva + quint32(rsrc.size()));
        put32(rsrc, data + 4, quint32(resources[i].data.size()));
        rsrc.append(resources[i].data);
    }
    // The section occupies rawSize bytes in the file; the headers take the first
    // kResourceSectionStart bytes.
    const quint32 rsrcSize = quint32(rsrc.size());
    const quint32 rawSize = alignUp(rsrcSize, kFileAlignment);

    // Entry point and code size stay zero; the image base, alignments, OS and subsystem versions,
    // stack and heap sizes and the count of 16 data directories are the only other fields.
    // SizeOfImage covers headers and section: an rsrc of 0x300 bytes gives 0x1000 plus 0x1000,
    // i.e. 0x2000.
    QByteArray image(kResourceSectionStart, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 0x3C, kPeHeaderOffset);
    image.replace(kPeHeaderOffset, 4, QByteArray("PE\0\0", 4));
    const int coff = kPeHeaderOffset + 4;
    put16(image, coff, 0x014C);      // i386
    put16(image, coff + 2, 1);       // one section
    put16(image, coff + 16, 0xE0);   // optional header size
    put16(image, coff + 18, 0x210E); // executable image, DLL, 32-bit, stripped
    const int opt = coff + 20;
    put16(image, opt, 0x10B);
    put32(image, opt + 8, rawSize); // initialised data
    put32(image, opt + 20, kResourceRva);
    put32(image, opt + 24, kResourceRva);
    put32(image, opt + 28, 0x10000000);
    put32(image, opt + 32, kSectionAlignment);
    put32(image, opt + 36, kFileAlignment);
    put16(image, opt + 40, 4);
    put16(image, opt + 48, 4);
    put32(image, opt + 56, kResourceRva + alignUp(rsrcSize, kSectionAlignment));
    put32(image, opt + 60, kResourceSectionStart);
    put16(image, opt + 68, 2); // GUI subsystem
    put32(image, opt + 72, 0x100000);
    put32(image, opt + 76, 0x1000);
    put32(image, opt + 80, 0x100000);
    put32(image, opt + 84, 0x1000);
    put32(image, opt + 92, 16);
    put32(image, kResourceDirectoryEntry, kResourceRva);
    put32(image, kResourceDirectoryEntry + 4, rsrcSize);
    image.replace(kSectionHeader, 5, QByteArray(".rsrc"));
    put32(image, kSectionHeader + 8, rsrcSize);
    put32(image, kSectionHeader + 12, kResourceRva);
    put32(image, kSectionHeader + 16, rawSize);
    put32(image, kSectionHeader + 20, kResourceSectionStart);
    put32(image, kSectionHeader + 36, 0x40000040); // initialised data, readable

    image.append(rsrc);
    image.append(QByteArray(rawSize - rsrcSize, '\0'));
    return image;
}

} // namespace kolvu
