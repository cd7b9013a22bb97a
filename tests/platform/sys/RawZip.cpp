/*
 * Builds ZIP archives byte by byte for tests, so an entry can carry a declared size, method or
 * Unix mode of the test's choosing. storedEntry and deflatedEntry make entries and compute their
 * CRC. rawZip writes each local header followed by its data, then the central directory and the
 * end record. writeRawZip stores the result in a file.
 */
#include "tests/platform/sys/RawZip.h"

#include <QFile>
#include <QtEndian>

namespace kolvu::test {

namespace {

// The largest value a 32-bit size field holds. A size at or above it switches the entry to the
// zip64 form, and the 32-bit field is then set to this value.
constexpr qint64 k32 = 0xFFFFFFFFLL;

// ZIP fields are little-endian, so each helper appends the value low byte first.
void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put64(QByteArray& out, quint64 value) {
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

} // namespace

quint32 crc32Of(const QByteArray& data) {
    // A bitwise CRC-32: it starts with all bits set and inverts at the end, so an empty input
    // gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only after a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray rawDeflate(const QByteArray& data) {
    // qCompress gives a 4-byte length, a 2-byte zlib header, the deflate data and a 4-byte checksum.
    const QByteArray zlib = qCompress(data, 9);
    return zlib.mid(6, zlib.size() - 10);
}

RawZipEntry storedEntry(const QString& name, const QByteArray& content, quint32 unixMode) {
    // Method 0 stores the content as it is, and the declared size is the content's own size.
    return {name, content, 0, crc32Of(content), content.size(), unixMode};
}

RawZipEntry deflatedEntry(const QString& name, const QByteArray& content) {
    // Method 8 holds the raw deflate stream, while the CRC and the declared size describe the
    // uncompressed content.
    return {name, rawDeflate(content), 8, crc32Of(content), content.size(), 0};
}

QByteArray rawZip(const QList<RawZipEntry>& entries) {
    QByteArray out;
    QByteArray directory;
    for (const RawZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const bool zip64 = entry.declaredSize >= k32 || entry.data.size() >= k32;
        QByteArray extra;
        if (zip64) {
            // The extra field holds the declared size, then the size of the stored data, each in
            // 64 bits.
            put16(extra, 0x0001);
            put16(extra, 16);
            put64(extra, quint64(entry.declaredSize));
            put64(extra, quint64(entry.data.size()));
        }
        // The version needed to extract is 45 for zip64 entries and 20 otherwise; both headers get
        // the same value.
        const quint16 needed = zip64 ? 45 : 20;
        // The local header's position is kept for the central directory record.
        const quint32 offset = quint32(out.size());
        // Fields that the local and central headers share. The stored data size is written before
        // the declared size.
        auto common = [&](QByteArray& header) {
            put16(header, 0x0800); // UTF-8 names
            put16(header, quint16(entry.method));
            put16(header, 0);      // time
            put16(header, 0x5821); // date 2024-01-01
            put32(header, entry.crc);
            put32(header, zip64 ? quint32(k32) : quint32(entry.data.size()));
            put32(header, zip64 ? quint32(k32) : quint32(entry.declaredSize));
            put16(header, quint16(name.size()));
            put16(header, quint16(extra.size()));
        };
        put32(out, 0x04034b50);
        put16(out, needed);
        common(out);
        out += name;
        out += extra;
        out += entry.data;

        put32(directory, 0x02014b50);
        // When a mode is given, the high byte marks the host as Unix, so readers take the mode
        // from the top 16 bits of the external attributes written below.
        put16(directory, quint16((entry.unixMode ? 3 : 0) << 8 | 63));
        put16(directory, needed);
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, entry.unixMode << 16);
        put32(directory, offset);
        directory += name;
        directory += extra;
    }
    // The central directory follows all entry data. The end record gives its size and offset, with
    // the entry count written twice.
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

bool writeRawZip(const QString& path, const QList<RawZipEntry>& entries) {
    QFile file(path);
    // Opening WriteOnly truncates an existing file. The result is false if the file cannot be
    // opened or the write reports an error.
    return file.open(QIODevice::WriteOnly) && file.write(rawZip(entries)) >= 0;
}

} // namespace kolvu::test
