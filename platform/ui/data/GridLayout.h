#pragma once
// GridColumn and the stored form of a grid's column layout.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kolvu::ui {

// One column of a DBGrid: the field it shows, its title and width.
struct GridColumn {
    QString fieldName;
    QString title;  // empty: the field's display label
    int width = -1; // pixels; -1: from the field's display width
    bool visible = true;
    bool operator==(const GridColumn& other) const = default;
};

// The layout as bytes (a versioned format of our own: order, fields, titles,
// widths, visibility).
QByteArray gridLayoutToBytes(const QList<GridColumn>& columns);
// std::nullopt for bytes that are not such a layout (foreign, damaged, cut off).
std::optional<QList<GridColumn>> gridLayoutFromBytes(const QByteArray& bytes);

// The layout under a value name of the user's settings ("BuchGrid").
void storeGridLayout(const QString& settingName, const QList<GridColumn>& columns);
// std::nullopt when the value is missing or is no layout.
std::optional<QList<GridColumn>> loadGridLayout(const QString& settingName);

} // namespace kolvu::ui
