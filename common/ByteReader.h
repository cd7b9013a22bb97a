#pragma once
// Little-endian reads from a byte range that refuse anything outside it.

#include <QByteArrayView>
#include <QString>
#include <QtEndian>
#include <optional>

namespace kolvu {

// A view on bytes from a file we do not trust; every read is checked against its size.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(QByteArrayView data) : m_data(data) {}

    qint64 size() const { return m_data.size(); }
    // True when [offset, offset + length) lies inside the range (overflow-safe).
    bool contains(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    std::optional<quint16> u16(qint64 offset) const {
        if (!contains(offset, 2)) {
            return std::nullopt;
        }
        return qFromLittleEndian<quint16>(m_data.data() + offset);
    }
    std::optional<quint32> u32(qint64 offset) const {
        if (!contains(offset, 4)) {
            return std::nullopt;
        }
        return qFromLittleEndian<quint32>(m_data.data() + offset);
    }
    std::optional<qint32> i32(qint64 offset) const {
        if (!contains(offset, 4)) {
            return std::nullopt;
        }
        return qFromLittleEndian<qint32>(m_data.data() + offset);
    }
    std::optional<QByteArrayView> view(qint64 offset, qint64 length) const {
        if (!contains(offset, length)) {
            return std::nullopt;
        }
        return m_data.sliced(offset, length);
    }
    // UTF-16LE text of byteLength bytes (an odd last byte is ignored); nullopt outside the range.
    std::optional<QString> utf16(qint64 offset, qint64 byteLength) const {
        if (!contains(offset, byteLength)) {
            return std::nullopt;
        }
        QString text;
        text.reserve(byteLength / 2);
        for (qint64 i = 0; i + 1 < byteLength; i += 2) {
            text.append(QChar(qFromLittleEndian<quint16>(m_data.data() + offset + i)));
        }
        return text;
    }

private:
    QByteArrayView m_data;
};

} // namespace kolvu
