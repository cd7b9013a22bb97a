#pragma once
// A small copies table in a temporary database, with a data source over it.

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kolvu::ui::testing {

// Rows of "buch" (Id: Titel, IstSchulbuch, Antolin, Medientyp, Datum, Geschlecht):
//   1: Alpha  T  J  2     2024-03-01  W
//   2: Beta   F  N  1     NULL        M
//   3: Gamma  NULL NULL NULL NULL     NULL
//   4: Delta  t  N  3     2023-12-24  W
class DbUiTest : public kolvu::test::KolvuTest {
protected:
    void SetUp() override {
        db.open(QDir(dataDir()).filePath(db::Database::defaultFileName()));
        db.exec(QStringLiteral("CREATE TABLE buch (Id INTEGER PRIMARY KEY AUTOINCREMENT, Titel VARCHAR(30), "
                               "IstSchulbuch VARCHAR(1), Antolin VARCHAR(1), Medientyp INTEGER, Datum DATE, "
                               "Geschlecht VARCHAR(1), Bemerkungen TEXT, Bild BLOB)"));
        db.exec(
            QStringLiteral("CREATE TABLE medientyp (Id INTEGER PRIMARY KEY AUTOINCREMENT, TypS VARCHAR(10), "
                           "Bezeichnung VARCHAR(40))"));
        db.exec(QStringLiteral(
            "INSERT INTO buch (Titel, IstSchulbuch, Antolin, Medientyp, Datum, Geschlecht, Bemerkungen) "
            "VALUES "
            "('Alpha', 'T', 'J', 2, '2024-03-01', 'W', 'Zeile 1' || char(13) || char(10) || 'Zeile 2'), "
            "('Beta', 'F', 'N', 1, NULL, 'M', NULL), "
            "('Gamma', NULL, NULL, NULL, NULL, NULL, NULL), "
            "('Delta', 't', 'N', 3, '2023-12-24', 'W', NULL)"));
        db.exec(QStringLiteral("INSERT INTO medientyp (TypS, Bezeichnung) VALUES "
                               "('BU', 'Buch'), ('CD', 'Compact Disc'), ('DVD', 'Film')"));
        table = std::make_unique<db::Table>(&db, QStringLiteral("buch.db"));
        table->setName(QStringLiteral("tblBuch"));
        table->open();
        source = std::make_unique<db::DataSource>(table.get());
    }

    void TearDown() override {
        source.reset();
        table.reset();
        db.close();
    }

    // Starts again from the four rows (for a table of cases in one test).
    void recreate() {
        TearDown();
        QFile::remove(QDir(dataDir()).filePath(db::Database::defaultFileName()));
        SetUp();
    }

    // A column of a stored row, read past the data set.
    QVariant stored(qint64 id, const char* column) {
        return db.selectValue(QStringLiteral("SELECT %1 FROM buch WHERE Id = ?").arg(QLatin1String(column)),
                              QVariantList{id});
    }
    int storedCount() { return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt(); }
    db::Field& field(const char* name) { return table->fieldByName(QLatin1String(name)); }
    qint64 currentId() { return field("Id").asLargeInt(); }

    static void leave(QWidget& widget) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&widget, &out);
    }

public:
    db::Database db;
    std::unique_ptr<db::Table> table;
    std::unique_ptr<db::DataSource> source;
};

} // namespace kolvu::ui::testing
