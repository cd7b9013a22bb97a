#pragma once
// The raw-data resources of a Windows module, read as plain bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace kolvu {

// Index of the RCDATA resources of a module image; every offset of the image is
// checked, so a damaged or hostile file yields fewer resources, never a bad read.
class PeResources {
public:
    // nullopt when the bytes are no complete module image with a resource section
    // (a truncated file is refused as a whole).
    static std::optional<PeResources> read(const QByteArray& image);

    // The resource of that name (ignoring case) or decimal id; nullopt when absent.
    std::optional<QByteArrayView> rcdata(const QString& name) const;
    QStringList names() const { return m_index.keys(); }

private:
    struct Span {
        qint64 offset = 0;
        qint64 size = 0;
    };
    QByteArray m_image;
    QHash<QString, Span> m_index; // upper-case name
};

} // namespace kolvu
