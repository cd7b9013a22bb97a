#pragma once
// The rows a new database starts with: the settings row, the media types and
// the user groups, with the values the schema upgrade presets.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace kolvu::schema {

// Where the upgrade's report template presets point; a new installation may
// pass its own report folder instead.
inline constexpr const char* kDefaultReportFolder = "C:\\programme\\marbo\\Vudadovei\\Berichte\\";

// The loan limit of a new database, so that lending works before the settings are edited.
inline constexpr int kDefaultMaxVudadov = 5;

// One row to insert: column name and value (an empty text is stored as NULL).
struct Row {
    QString table; // the program's table name: "Medientyp"
    QList<std::pair<QString, QVariant>> values;

    QVariant value(const QString& column) const; // ignoring case; invalid when absent
};

// Ids 1 to 5: "-ohne-", "Buch", "CD", "DVD", "Video".
QList<Row> defaultMediaTypes();
// Ids 1 to 4: "Administratoren", "Hauptbenutzer", "Ausleihe", "Leser".
QList<Row> defaultUserGroups();
// The one settings row, its report templates in reportFolder (ending with a separator).
Row defaultSettings(const QString& reportFolder);
// The settings row, then the media types, then the user groups.
QList<Row> defaultRows(const QString& reportFolder);

// "INSERT INTO "table" ("col", ...) VALUES (?, ...)" for binding the row's values in order.
QString insertSql(const Row& row);

} // namespace kolvu::schema
