/*
 * Stores a grid's column layout in the user settings as bytes. The bytes are a raw marker, a
 * version, a column count, then each column's field name, title, width and visibility. The
 * QDataStream version is fixed, so the bytes read the same under later Qt versions. Reading
 * accepts only bytes in exactly that shape, and it returns nullopt for anything else, just as for
 * a missing setting.
 */
#include "platform/ui/data/GridLayout.h"

#include "platform/core/Settings.h"

#include <QDataStream>
#include <QIODevice>
#include <QSettings>

namespace kolvu::ui {

namespace {

const QByteArray kMagic = QByteArrayLiteral("KolvuGridLayout");
constexpr quint16 kVersion = 1;
// The cap stops a damaged count from making the reading loop run almost without end.
constexpr quint32 kMaxColumns = 1000;
constexpr qint32 kMaxWidth = 100000;

} // namespace

QByteArray gridLayoutToBytes(const QList<GridColumn>& columns) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // The marker is written raw, with no length prefix, so that startsWith() can check for it on
    // reading.
    out.writeRawData(kMagic.constData(), int(kMagic.size()));
    out << kVersion << quint32(columns.size());
    for (const GridColumn& column : columns) {
        out << column.fieldName << column.title << qint32(column.width) << column.visible;
    }
    return bytes;
}

std::optional<QList<GridColumn>> gridLayoutFromBytes(const QByteArray& bytes) {
    if (!bytes.startsWith(kMagic)) {
        return std::nullopt;
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    in.skipRawData(int(kMagic.size()));
    quint16 version = 0;
    quint32 count = 0;
    in >> version >> count;
    if (in.status() != QDataStream::Ok || version != kVersion || count > kMaxColumns) {
        return std::nullopt;
    }
    QList<GridColumn> columns;
    for (quint32 i = 0; i < count; ++i) {
        GridColumn column;
        qint32 width = -1;
        in >> column.fieldName >> column.title >> width >> column.visible;
        // A width of -1 is allowed, and any smaller width is rejected. One bad column rejects the
        // whole layout, and never a part of it.
        if (in.status() != QDataStream::Ok || column.fieldName.isEmpty() || width < -1 || width > kMaxWidth) {
            return std::nullopt;
        }
        column.width = width;
        columns << column;
    }
    // Bytes left over after the last column also reject the layout.
    if (!in.atEnd()) {
        return std::nullopt;
    }
    return columns;
}

void storeGridLayout(const QString& settingName, const QList<GridColumn>& columns) {
    auto settings = userSettings();
    settings->setValue(settingName, gridLayoutToBytes(columns));
    // sync() writes the setting to storage at once rather than at some later point.
    settings->sync();
}

std::optional<QList<GridColumn>> loadGridLayout(const QString& settingName) {
    auto settings = userSettings();
    const QVariant value = settings->value(settingName);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return gridLayoutFromBytes(value.toByteArray());
}

} // namespace kolvu::ui
