#pragma once
// ZIP files written byte by byte, for archives that no honest writer makes:
// entries that lie about their size, links, names that climb out of the folder.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kolvu::test {

struct RawZipEntry {
    QString name;
    QByteArray data;         // as stored in the archive (already deflated for method 8)
    int method = 0;          // 0 stored, 8 deflated
    quint32 crc = 0;         // of the content
    qint64 declaredSize = 0; // uncompressed size the headers claim
    quint32 unixMode = 0;    // st_mode for the external attributes; 0: none (made by DOS)
};

// An entry stored as it is, with its true size and checksum.
RawZipEntry storedEntry(const QString& name, const QByteArray& content, quint32 unixMode = 0);
// An entry deflated, with its true size and checksum.
RawZipEntry deflatedEntry(const QString& name, const QByteArray& content);

// The archive's bytes; sizes above 4 GiB get the ZIP64 extra field.
QByteArray rawZip(const QList<RawZipEntry>& entries);
bool writeRawZip(const QString& path, const QList<RawZipEntry>& entries);

quint32 crc32Of(const QByteArray& data);
// Raw deflate data (no zlib header or trailer).
QByteArray rawDeflate(const QByteArray& data);

} // namespace kolvu::test
