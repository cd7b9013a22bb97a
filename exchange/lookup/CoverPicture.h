#pragma once
// The cover picture as the lookup handles it: downloaded bytes in, checked, shown
// and saved into the picture cache as a JPEG file. The only place that decodes
// or encodes covers for the lookup, so that the program's JPEG picture class can
// take over here alone.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kolvu {

class CoverPicture {
public:
    // Covers larger than this on either side are refused before decoding.
    static constexpr int kMaxSide = 6000;
    static constexpr int kQuality = 75;

    // Decodes JPEG data (and GIF, which the service also names as covers).
    // False with *error, and the picture emptied, for anything else or damaged data.
    bool load(const QByteArray& bytes, QString* error = nullptr);
    void clear();
    bool isEmpty() const { return m_image.isNull(); }
    QSize size() const { return m_image.size(); }
    // For showing it.
    const QImage& image() const { return m_image; }
    // Writes the picture as JPEG (quality 75); the file is replaced only when the
    // whole picture is written. False with *error otherwise.
    bool saveJpeg(const QString& path, QString* error = nullptr) const;

private:
    QImage m_image;
};

} // namespace kolvu
