#pragma once
// Small JPEG pictures made by the tests, and edits of their markers.

#include "platform/ui/JpegCodec.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>

namespace kolvu::ui::testing {

// A picture with a gradient and a few solid shapes, so that every mode has something to show.
inline QImage samplePicture(int width = 40, int height = 30) {
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 128));
        }
    }
    QPainter painter(&picture);
    painter.fillRect(QRect(width / 4, height / 4, width / 4, height / 4), Qt::red);
    painter.fillRect(QRect(width / 2, height / 2, width / 4, height / 4), Qt::yellow);
    return picture;
}

inline QByteArray sampleJpeg(int width = 40, int height = 30, bool progressive = false, bool grey = false) {
    JpegEncodeOptions options;
    options.Quality = 90;
    options.Progressive = progressive;
    options.GrayScale = grey;
    return JpegCodec::encode(samplePicture(width, height), options);
}

// One marker segment of a JPEG file: where its 0xFF starts and where it ends
// (for SOS: after its entropy-coded data).
struct Segment {
    int marker = 0;
    int start = 0;
    int end = 0;
};

inline int byteAt(const QByteArray& bytes, int at) {
    return static_cast<unsigned char>(bytes.at(at));
}

inline QList<Segment> segmentsOf(const QByteArray& bytes) {
    QList<Segment> segments;
    int at = 2; // after SOI
    while (at + 1 < bytes.size() && byteAt(bytes, at) == 0xFF) {
        Segment s;
        s.marker = byteAt(bytes, at + 1);
        s.start = at;
        if (s.marker == 0xD9) {
            s.end = at + 2;
            segments << s;
            break;
        }
        if (at + 3 >= bytes.size()) {
            break;
        }
        int end = at + 2 + ((byteAt(bytes, at + 2) << 8) | byteAt(bytes, at + 3));
        if (s.marker == 0xDA) {
            // Entropy-coded data up to the next marker that is neither a stuffed 0 nor a restart.
            while (end + 1 < bytes.size() &&
                   !(byteAt(bytes, end) == 0xFF && byteAt(bytes, end + 1) != 0 &&
                     (byteAt(bytes, end + 1) < 0xD0 || byteAt(bytes, end + 1) > 0xD7))) {
                ++end;
            }
        }
        s.end = end;
        segments << s;
        at = end;
    }
    return segments;
}

// The frame header (SOF0 .. SOF2) with other dimensions.
inline QByteArray withDimensions(QByteArray bytes, int width, int height) {
    for (const Segment& s : segmentsOf(bytes)) {
        if (s.marker >= 0xC0 && s.marker <= 0xC2 && s.start + 8 < bytes.size()) {
            bytes[s.start + 5] = char(height >> 8);
            bytes[s.start + 6] = char(height & 0xFF);
            bytes[s.start + 7] = char(width >> 8);
            bytes[s.start + 8] = char(width & 0xFF);
        }
    }
    return bytes;
}

// A comment marker right after SOI: its length field and the bytes after it.
inline QByteArray withComment(const QByteArray& bytes, int length, const QByteArray& text = "comment text") {
    QByteArray comment("\xFF\xFE", 2);
    comment.append(char(length >> 8)).append(char(length & 0xFF)).append(text);
    return bytes.left(2) + comment + bytes.mid(2);
}

// Bytes that are no marker in front of the frame header.
inline QByteArray withBytesBeforeFrame(QByteArray bytes, const QByteArray& garbage) {
    for (const Segment& s : segmentsOf(bytes)) {
        if (s.marker >= 0xC0 && s.marker <= 0xC2) {
            bytes.insert(s.start, garbage);
            break;
        }
    }
    return bytes;
}

// The last scan repeated before EOI (a progressive file with many scans).
inline QByteArray withRepeatedLastScan(const QByteArray& bytes, int copies) {
    const QList<Segment> segments = segmentsOf(bytes);
    Segment last;
    for (const Segment& s : segments) {
        if (s.marker == 0xDA) {
            last = s;
        }
    }
    const QByteArray scan = bytes.mid(last.start, last.end - last.start);
    return bytes.left(last.end) + scan.repeated(copies) + bytes.mid(last.end);
}

} // namespace kolvu::ui::testing
