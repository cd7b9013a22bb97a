// The German order of names and titles wherever a librarian sees them sorted:
// the indexes of a new database, the rows of the data module's tables in the
// order of those indexes (also for a row saved just now), and the statements
// that sort by them.

#include "tests/data/dm/DataModuleFixture.h"

#include "data/Schema.h"
#include "platform/db/Field.h"

#include <QStringList>

namespace kolvu::test {
namespace {

// Surnames with first names: umlauts at the start sort as their plain letter,
// "ß" as "ss", an accent as its letter; "Straße" and "Strasse" are the same
// name, so the first name decides between them.
struct Person {
    const char* name;
    const char* vorname;
};
const Person kInserted[] = {
    {"Zander", "Zoë"}, {"Öztürk", "Emre"},   {"Straße", "Bernd"}, {"ÉMILE", "Paul"},
    {"Abel", "Anna"},  {"Strasse", "Anton"}, {"Ober", "Olga"},    {"Äbersold", "Max"},
};
const QStringList kGermanOrder{
    QStringLiteral("Abel"),   QStringLiteral("Äbersold"), QStringLiteral("ÉMILE"),  QStringLiteral("Ober"),
    QStringLiteral("Öztürk"), QStringLiteral("Strasse"),  QStringLiteral("Straße"), QStringLiteral("Zander"),
};

class GermanOrderTest : public DataModuleTest {
protected:
    // The surnames in the data set's order (the first word of a title or publisher).
    static QStringList names(db::DataSet& set, const char* field) {
        QStringList shown;
        for (set.first(); !set.eof(); set.next()) {
            shown << set.fieldByName(QString::fromUtf8(field)).asString().section(u' ', 0, 0);
        }
        return shown;
    }
    QStringList column(const QString& statement) {
        QStringList shown;
        for (const QVariantList& row : sql().select(statement).rows) {
            shown << row.value(0).toString().section(u' ', 0, 0);
        }
        return shown;
    }
    // The plan SQLite makes for the statement names the index.
    bool servedBy(const QString& statement, const QString& index) {
        QString plan;
        for (const QVariantList& row : sql().select(QStringLiteral("EXPLAIN QUERY PLAN ") + statement).rows) {
            plan += row.value(3).toString() + QLatin1Char(' ');
        }
        return plan.contains(index);
    }
};

TEST_F(GermanOrderTest, NamesAndTitlesSortInTheGermanOrderWhereverTheyAreSorted) {
    for (const Person& p : kInserted) {
        const QVariantMap values{{QStringLiteral("n"), QString::fromUtf8(p.name)},
                                 {QStringLiteral("v"), QString::fromUtf8(p.vorname)}};
        exec(QStringLiteral("INSERT INTO autor (Name, Vorname) VALUES (:n, :v)"), values);
        exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Klasse, aktiv) VALUES (:n, :v, '3a', 'T')"),
             values);
        // One text with the first name: "Strasse Anton" comes before "Straße Bernd".
        exec(QStringLiteral("INSERT INTO verlag (Name, Ort) VALUES (:n || ' ' || :v, 'Ort')"), values);
        exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer, RLabel) VALUES (:n || ' ' || :v, 1, "
                            ":n || ' ' || :v)"),
             values);
    }
    exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'F'"));
    TdmVudadov& dm = startedDataModule();
    dm.SetAllRights(true);
    struct Case {
        const char* what;
        db::Table* table;
        const char* index;
        const char* field;
        const char* sql; // the same order in a statement, served by the index
        const char* physical;
    };
    const Case cases[] = {
        {"authors", &dm.tblAutor, "AutorName", "Name",
         "SELECT Name FROM autor ORDER BY Name COLLATE GERMAN_NOCASE, Vorname COLLATE GERMAN_NOCASE",
         "autor__AutorName"},
        {"readers", &dm.tblKind, "nameid", "Name",
         "SELECT Name FROM kind ORDER BY Name COLLATE GERMAN_NOCASE, Vorname COLLATE GERMAN_NOCASE",
         "kind__nameid"},
        {"readers by class", &dm.tblKind, "KlasseNameid", "Name",
         "SELECT Name FROM kind ORDER BY Klasse COLLATE KLASSE, Name COLLATE GERMAN_NOCASE, "
         "Vorname COLLATE GERMAN_NOCASE",
         "kind__KlasseNameid"},
        {"publishers", &dm.tblVerlag, "VerlagName", "Name",
         "SELECT Name FROM verlag ORDER BY Name COLLATE GERMAN_NOCASE", "verlag__VerlagName"},
        {"titles", &dm.tblBuch, "idx_Titel", "Titel",
         "SELECT Titel FROM buch ORDER BY Titel COLLATE GERMAN_NOCASE", "buch__idx_Titel"},
        {"spine labels", &dm.tblBuch, "rueckenlabel", "RLabel",
         "SELECT RLabel FROM buch ORDER BY RLabel COLLATE GERMAN_NOCASE", "buch__Rueckenlabel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.table->setIndexName(QString::fromUtf8(c.index));
        EXPECT_EQ(names(*c.table, c.field), kGermanOrder);
        EXPECT_TRUE(servedBy(QString::fromUtf8(c.sql), QString::fromUtf8(c.physical)));
        EXPECT_EQ(column(QString::fromUtf8(c.sql)), kGermanOrder);
    }

    // An author saved now stands where the German order puts him, in the table as in the file.
    dm.tblAutor.setIndexName(QStringLiteral("AutorName"));
    dm.tblAutor.insert();
    dm.tblAutor.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Übel"));
    dm.tblAutor.post();
    QStringList expected = kGermanOrder;
    expected.insert(expected.indexOf(QStringLiteral("Zander")), QStringLiteral("Übel"));
    EXPECT_EQ(names(dm.tblAutor, "Name"), expected);
    EXPECT_EQ(column(QString::fromUtf8(cases[0].sql)), expected);
}

TEST_F(GermanOrderTest, CodesKeepTheirIndexesForTheExactLookUps) {
    // Barcodes are looked up by "Barcode = :code COLLATE NOCASE AND Barcode = :code".
    for (const char* table : {"buch", "kind"}) {
        SCOPED_TRACE(table);
        const schema::Table& t = *schema::table(QString::fromUtf8(table));
        const schema::Index* index = t.index(u"BarcodeId");
        ASSERT_TRUE(index);
        EXPECT_EQ(index->collation, QStringLiteral("NOCASE"));
        EXPECT_TRUE(
            servedBy(QStringLiteral("SELECT Id FROM %1 WHERE Barcode = '2000001000010' COLLATE NOCASE "
                                    "AND Barcode = '2000001000010'")
                         .arg(QString::fromUtf8(table)),
                     schema::physicalIndexName(t, *index)));
    }
}

} // namespace
} // namespace kolvu::test
