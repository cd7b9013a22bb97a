// A new database file checked with sqlite3 against the tables, indexes and
// default rows the program expects.

#include "data/CreateDatabase.h"
#include "data/Schema.h"
#include "tests/data/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

using kolvu::createDatabase;

// Every column of every table: name, declared type, "NN" for NOT NULL, "=x" for the default.
// "KEY" is the auto-increment id.
struct ExpectedTable {
    const char* table;
    // Entries are separated by "; " and each has the exact form that describeColumn builds, so
    // that they can be compared as plain strings, e.g. "markiert VARCHAR(1) ='F'" with the quotes
    // of the stored default kept.
    const char* columns;
};

const ExpectedTable kExpectedTables[] = {
    {"buch",
     "Id KEY; Autor_id INTEGER; Verlag_id INTEGER; Status_id INTEGER; Kind_id INTEGER; Titel VARCHAR(255); "
     "Barcode VARCHAR(13); Datum DATE; markiert VARCHAR(1) ='F'; Stichwort VARCHAR(250); flags INTEGER; "
     "IstSchulbuch VARCHAR(1) ='F'; lesealter VARCHAR(10); ISBN VARCHAR(20); RLabel VARCHAR(20); Medientyp "
     "REAL; "
     "Freitext1 VARCHAR(80); Freitext2 VARCHAR(80); Freitext3 VARCHAR(80); Freitext4 VARCHAR(80); "
     "Freitext5 VARCHAR(80); Jahr VARCHAR(10); PMark VARCHAR(1) ='F'; Antolin VARCHAR(1) ='N'; Antolin_Seit "
     "DATE; "
     "Antolingelesen REAL; antolin_id REAL =0; preis CURRENCY; Schulfach VARCHAR(25); Inventarnummer "
     "INTEGER; "
     "reserviert_von DATE; reserviert_bis DATE; ResMailGesendet VARCHAR(1) ='F'; reserviertID REAL; InvDatum "
     "DATE; "
     "CreateUser REAL; UpdateUser REAL; CreateDate DATE; UpdateDate DATE; ausgelistet VARCHAR(1) ='F'"},
    {"kind",
     "Id KEY; Name VARCHAR(30); Vorname VARCHAR(30); Strasse VARCHAR(30); Ort VARCHAR(30); Telefon "
     "VARCHAR(30); "
     "Klasse VARCHAR(10); Barcode VARCHAR(13); Bemerkungen TEXT; Markiert VARCHAR(1) ='F'; aktiv VARCHAR(1) "
     "='T'; "
     "MaxVudadov REAL =0; MaxVudadovInd VARCHAR(1) ='F'; Geschlecht VARCHAR(1); GebJahr VARCHAR(4); "
     "Passwort VARCHAR(255); usergruppe REAL =4; email VARCHAR(150); Anrede VARCHAR(70); plz VARCHAR(10); "
     "Username VARCHAR(30); CreateUser REAL; UpdateUser REAL; CreateDate DATE; UpdateDate DATE"},
    {"autor", "Id KEY; Name VARCHAR(60) NN; Vorname VARCHAR(30); Info TEXT; markiert VARCHAR(1) ='F'"},
    {"verlag",
     "Id KEY; Name VARCHAR(100) NN; Ort VARCHAR(40); Plz REAL; Tel VARCHAR(40); markiert VARCHAR(1) ='F'; "
     "Strasse VARCHAR(40); Fax VARCHAR(40)"},
    {"status", "Id KEY; Bezeichnung VARCHAR(40)"},
    {"medientyp",
     "ID KEY; TypS VARCHAR(10); Bezeichnung VARCHAR(40); ausleihfrist REAL =0; Zaehlen VARCHAR(1) ='T'; "
     "colour VARCHAR(20)"},
    {"protokoll",
     "Datum DATE; Aktion VARCHAR(20); Kind_id INTEGER; Buch_id INTEGER; Id KEY; Ausgabedatum DATE"},
    {"vorgaben",
     "MaxVudadov REAL; RpSchuelerliste VARCHAR(255); RpoffeneAusleihe VARCHAR(255); RpVudadoveikarten "
     "VARCHAR(255); "
     "Version REAL; SpeichernFragen VARCHAR(1); FlagName0 VARCHAR(30); FlagName1 VARCHAR(30); FlagName2 "
     "VARCHAR(30); "
     "FlagName3 VARCHAR(30); FlagName4 VARCHAR(30); FlagName5 VARCHAR(30); FlagName6 VARCHAR(30); "
     "FlagName7 VARCHAR(30); FlagName8 VARCHAR(30); LastBarcode REAL; rpBuchCodes VARCHAR(255); MaxKlasse "
     "VARCHAR(3); "
     "rpInventarListe VARCHAR(255); rpPruefListe VARCHAR(255); rpAusleihStatistik VARCHAR(255); "
     "rpSchulvudadov VARCHAR(255); AppVersion REAL; ScaleFactor REAL; InvNrAuto VARCHAR(1); "
     "Freitext1Bez VARCHAR(20); Freitext2Bez VARCHAR(20); Freitext3Bez VARCHAR(20); Freitext4Bez "
     "VARCHAR(20); "
     "Freitext5Bez VARCHAR(20); rpMahnungen VARCHAR(255); zaehler REAL; Passwort VARCHAR(255); Proxy "
     "VARCHAR(50); "
     "ProxyConnection VARCHAR(50); ProxyPassword VARCHAR(50); ProxyUsername VARCHAR(50); ProxyPort REAL; "
     "rpErsatz VARCHAR(255); Gebuehr VARCHAR(1); Geb_Betrag_Tag CURRENCY; Geb_Betrag_Woche CURRENCY; "
     "rpLeihschein VARCHAR(255); rpLeihschein_klasse VARCHAR(255); rpBeleg VARCHAR(255); Sprache REAL; "
     "reservierungszeit REAL; MailMitClient VARCHAR(1); FoermlicheAnrede VARCHAR(1); ReservierungsMailText "
     "TEXT"},
    {"benutzergruppen", "Gruppenname VARCHAR(50); Beschreibung VARCHAR(255); Lesen VARCHAR(1); Aendern "
                        "VARCHAR(1); Ausleihe VARCHAR(1); "
                        "Vorgaben VARCHAR(1); Useradmin VARCHAR(1); Id KEY; Schreiben VARCHAR(1)"},
    {"fenster", "WindowName VARCHAR(60); XPos INTEGER; YPos INTEGER; Width INTEGER; Height INTEGER"},
    {"statistik", "buch_id REAL; Kind_id REAL; Dauer REAL"},
    {"buchcodes", "Barcode VARCHAR(13)"},
    {"antolin",
     "Id KEY; Autor VARCHAR(80); Titel VARCHAR(80); Verlag VARCHAR(80); Isbn VARCHAR(10); In_antolin DATE; "
     "Klasse REAL; Wie_oft REAL; Isbn13 VARCHAR(13); ImBestand VARCHAR(1); Isbn_10 VARCHAR(13); Isbn_13 "
     "VARCHAR(17)"},
};

// Every named index: stored name and its fields ("nocase", "desc" after a field).
struct ExpectedIndex {
    // Table the index must belong to, compared with tbl_name in sqlite_master.
    const char* table;
    const char* name;
    // Key columns joined by ", ", each followed by its collation or sort word; " unique" comes
    // last, after every field, for a unique index.
    const char* fields;
};

// Order here does not matter, since both name lists are sorted before they are compared; but the
// list must hold every index created by an explicit statement, or the final equality check fails.
const ExpectedIndex kExpectedIndexes[] = {
    {"kind", "kind__nameid", "Name german, Vorname german"},
    {"kind", "kind__Barcodeid", "Barcode nocase"},
    {"kind", "kind__Kindid", "Id"},
    {"kind", "kind__KlasseNameid", "Klasse by grade, Name german, Vorname german"},
    {"kind", "kind__NamenMitZiffern", "Id"},
    {"autor", "autor__AutorID", "Id"},
    {"autor", "autor__AutorName", "Name german, Vorname german"},
    {"buch", "buch__Antolin", "Antolingelesen desc"},
    {"buch", "buch__Buchid", "Id"},
    {"buch", "buch__autorid", "Autor_id"},
    {"buch", "buch__BarcodeId", "Barcode nocase"},
    {"buch", "buch__idx_Titel", "Titel german"},
    {"buch", "buch__idx_Inventarnummer", "Inventarnummer"},
    {"buch", "buch__Verlag_id", "Verlag_id"},
    {"buch", "buch__Kind_id", "Kind_id"},
    {"buch", "buch__Statusid", "Status_id"},
    {"buch", "buch__ISBN", "ISBN"},
    {"buch", "buch__Medientyp", "Medientyp"},
    {"buch", "buch__Rueckenlabel", "RLabel german"},
    {"buch", "buch__Jahr", "Jahr"},
    {"verlag", "verlag__VerlagID", "Id"},
    {"verlag", "verlag__VerlagName", "Name german"},
    {"verlag", "verlag__idxPlzOrt", "Plz, Ort german"},
    {"protokoll", "protokoll__Kind_id", "Kind_id"},
    {"protokoll", "protokoll__Buch_id", "Buch_id"},
    {"protokoll", "protokoll__Datum", "Datum"},
    {"medientyp", "medientyp__Key_id", "TypS german"},
    {"antolin", "antolin__ImBestand", "ImBestand"},
    {"antolin", "antolin__ISBN", "Isbn"},
    {"antolin", "antolin__ISBN13", "Isbn13"},
    {"antolin", "antolin__gelesen", "Wie_oft desc"},
    {"status", "status__statusid", "Id"},
    {"fenster", "fenster__WindowName", "WindowName unique"},
};

// Builds "name TYPE[ NN][ =default]" from one table_info row; any column with a nonzero pk gets
// "KEY" in place of its declared type, so the row (0, "Id", "INTEGER", 0, NULL, 1) becomes "Id
// KEY". The check for a default relies on a NULL dflt_value coming back as an invalid QVariant,
// which the media type test also expects for a NULL TypS.
QString describeColumn(const QVariantList& info) {
    // PRAGMA table_info: cid, name, type, notnull, dflt_value, pk
    QString text = info[1].toString() + QLatin1Char(' ');
    // "KEY" does not show whether AUTOINCREMENT is set; that is checked by the test that watches
    // ids after a delete.
    text += info[5].toInt() ? QStringLiteral("KEY") : info[2].toString();
    if (info[3].toInt()) {
        text += QStringLiteral(" NN");
    }
    if (info[4].isValid()) {
        text += QStringLiteral(" =") + info[4].toString();
    }
    return text;
}

// Each test gets a fresh folder holding a newly created kolvu.db, opened through SqliteFile.
// Members are destroyed in reverse order, so db is closed before the temporary folder and its file
// are removed.
class NewDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // QTemporaryDir can fail to create its folder; the ASSERT in SetUp stops the test before
        // anything uses the path.
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("kolvu.db"));
        QString error;
        // On failure the message filled in by createDatabase is printed with the assertion.
        ASSERT_TRUE(createDatabase(file, &error)) << error.toStdString();
        db = std::make_unique<SqliteFile>(file);
        ASSERT_TRUE(db->isOpen());
    }

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<SqliteFile> db;
};

// For each expected table, reads its columns in cid order and compares them position by position,
// then compares the full list of table names.
TEST_F(NewDatabase, HasExactlyTheTablesAndColumnsOfTheSchema) {
    QStringList expectedTables;
    for (const ExpectedTable& t : kExpectedTables) {
        const QString table = QString::fromUtf8(t.table);
        expectedTables << table;
        QStringList actual;
        for (const QVariantList& info : db->rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
            actual << describeColumn(info);
        }
        const QStringList expected = QString::fromUtf8(t.columns).split(QStringLiteral("; "));
        // Loops to the longer of the two lists; QStringList::value returns an empty string past
        // the end, so a missing or extra column shows up as a mismatch against "" and is not
        // skipped.
        for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
            EXPECT_EQ(actual.value(i).toStdString(), expected.value(i).toStdString())
                << t.table << " column " << i;
        }
    }
    // sqlite_sequence is left out because SQLite creates it for tables with AUTOINCREMENT; it is
    // not part of the expected schema.
    QStringList actualTables;
    for (const QVariantList& row :
         db->rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> "
                                 "'sqlite_sequence' ORDER BY rowid"))) {
        actualTables << row[0].toString();
    }
    // Exact list equality: an extra table, a missing one or a wrong creation order all fail here.
    EXPECT_EQ(actualTables, expectedTables);
}

// For each named index, checks the table it belongs to, its key columns with collation and
// direction, and whether it is unique; then checks that no other named index exists.
TEST_F(NewDatabase, HasTheNamedIndexes) {
    QStringList expectedNames;
    for (const ExpectedIndex& i : kExpectedIndexes) {
        const QString name = QString::fromUtf8(i.name);
        expectedNames << name;
        // A missing index gives no row, which prints as an empty table name and so fails against
        // i.table.
        EXPECT_EQ(
            db->value(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?"),
                      {name})
                .toString()
                .toStdString(),
            i.table)
            << i.name;
        QStringList fields;
        // PRAGMA index_xinfo: seqno, cid, name, desc, coll, key
        for (const QVariantList& f : db->rows(QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(name))) {
            // Entries with key 0 are the extra columns that index_xinfo lists after the key, such
            // as the rowid, so only the indexed columns are described.
            if (!f[5].toInt()) {
                continue;
            }
            QString field = f[2].toString();
            // BINARY, the default collation, adds no word; only these three collation names are
            // mapped, and any other name would leave the field bare and fail the comparison.
            if (f[4].toString() == QStringLiteral("NOCASE")) {
                field += QStringLiteral(" nocase");
            } else if (f[4].toString() == QStringLiteral("GERMAN_NOCASE")) {
                field += QStringLiteral(" german");
            } else if (f[4].toString() == QStringLiteral("KLASSE")) {
                field += QStringLiteral(" by grade");
            }
            if (f[3].toInt()) {
                field += QStringLiteral(" desc");
            }
            fields << field;
        }
        QString described = fields.join(QStringLiteral(", "));
        if (db->value(QStringLiteral("SELECT \"unique\" FROM pragma_index_list(?) WHERE name = ?"),
                      {QString::fromUtf8(i.table), name})
                .toInt()) {
            described += QStringLiteral(" unique");
        }
        EXPECT_EQ(described.toStdString(), i.fields) << i.name;
    }
    QStringList actualNames;
    // Indexes that SQLite makes on its own for UNIQUE or PRIMARY KEY constraints have NULL sql, so
    // only indexes created by an explicit statement are compared.
    for (const QVariantList& row : db->rows(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))) {
        actualNames << row[0].toString();
    }
    expectedNames.sort();
    actualNames.sort();
    EXPECT_EQ(actualNames, expectedNames);
}

TEST_F(NewDatabase, HasOneSettingsRowWithTheUpgradePresets) {
    // The later SELECTs read a column without a WHERE clause, so they are only meaningful when
    // exactly one row exists; ASSERT stops the test otherwise.
    ASSERT_EQ(db->value(QStringLiteral("SELECT COUNT(*) FROM vorgaben")).toInt(), 1);
    // The expected report paths below are this folder joined to a file name by plain
    // concatenation, so the stored value must be exactly folder followed by the name.
    const QString folder = QString::fromUtf8(kolvu::schema::kDefaultReportFolder);
    const QString mailText = QString::fromUtf8("das reservierte Buch/Medium [ %s ] ist nun verfügbar.\n\rDie "
                                               "Reservierung wird aufrecht erhalten bis zum "
                                               "%s.\n\rNach diesem Datum wird die Reservierung wieder "
                                               "entfernt.\n\r\n\rMit freundlichen Grüßen,\n\rIhr "
                                               "Büchereiteam");
    // An invalid QVariant means the column must be NULL; double values are compared with tolerance
    // further down.
    const std::pair<const char*, QVariant> expected[] = {
        {"Version", 1.62},
        {"AppVersion", 2.999},
        {"MaxVudadov", 5.0},
        {"SpeichernFragen", QStringLiteral("T")},
        {"FlagName0", QVariant()},
        {"FlagName1", QStringLiteral("Freies Feld 1")},
        {"FlagName8", QStringLiteral("Freies Feld 8")},
        {"LastBarcode", QVariant()},
        {"MaxKlasse", QVariant()},
        {"rpBuchCodes", QVariant()},
        {"rpInventarListe", folder + QStringLiteral("Inventarliste.frf")},
        {"rpPruefListe", folder + QStringLiteral("PruefListe.frf")},
        {"rpAusleihStatistik", folder + QStringLiteral("AusleihStatistik.frf")},
        {"rpSchulvudadov", folder + QStringLiteral("Schulvudadov.frf")},
        {"rpMahnungen", folder + QStringLiteral("Mahnungen.frf")},
        {"rpLeihschein", folder + QStringLiteral("Lernmittel-Leihschein.fr3")},
        {"rpLeihschein_klasse", folder + QStringLiteral("Lernmittel-Leihschein_klasse.fr3")},
        {"rpBeleg", folder + QStringLiteral("Beleg.fr3")},
        {"rpErsatz", QVariant()},
        {"ScaleFactor", 100.0},
        {"InvNrAuto", QStringLiteral("J")},
        {"Freitext1Bez", QStringLiteral("Freitext1")},
        {"Freitext5Bez", QStringLiteral("Freitext5")},
        {"Passwort", QVariant()},
        {"ProxyPassword", QVariant()},
        {"Gebuehr", QStringLiteral("F")},
        {"Geb_Betrag_Tag", 0.10},
        {"Geb_Betrag_Woche", 0.50},
        {"Sprache", 1031.0},
        {"reservierungszeit", QVariant()},
        {"MailMitClient", QStringLiteral("1")},
        {"FoermlicheAnrede", QStringLiteral("T")},
        {"ReservierungsMailText", mailText},
    };
    for (const auto& [column, value] : expected) {
        const QVariant actual =
            db->value(QStringLiteral("SELECT \"%1\" FROM vorgaben").arg(QString::fromUtf8(column)));
        // A NULL would convert to 0.0, so a stored value is required first; EXPECT_DOUBLE_EQ
        // allows a few ULPs, so a REAL such as 1.62 or 0.10 matches its literal.
        if (value.typeId() == QMetaType::Double) {
            ASSERT_TRUE(actual.isValid()) << column;
            EXPECT_DOUBLE_EQ(actual.toDouble(), value.toDouble()) << column;
        } else {
            // The actual value is printed as text as well, since a QVariant alone does not show
            // its content in the failure message.
            EXPECT_EQ(actual, value) << column << ": " << actual.toString().toStdString();
        }
    }
}

// Checks the version as text and as a scaled integer, then checks that the Version column written
// to vorgaben matches the scaled form.
TEST_F(NewDatabase, StoredVersionIsTheCurrentSchemaVersion) {
    EXPECT_EQ(kolvu::currentSchemaVersion(), QStringLiteral("1.62"));
    EXPECT_EQ(kolvu::currentSchemaVersionScaled(), 1620000);
    const double stored = db->value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble();
    // Scaling by a million and rounding avoids comparing doubles exactly: 1.62 cannot be held
    // exactly in binary, but lround(1.62 * 1000000.0) is 1620000.
    EXPECT_EQ(std::lround(stored * 1000000.0), kolvu::currentSchemaVersionScaled());
}

TEST_F(NewDatabase, HasTheDefaultMediaTypes) {
    const QList<QVariantList> expected = {
        {1, QVariant(), QStringLiteral("-ohne-")},
        {2, QStringLiteral("Buch"), QStringLiteral("Buch")},
        {3, QStringLiteral("CD"), QStringLiteral("Compact Disc")},
        {4, QStringLiteral("DVD"), QStringLiteral("DVD")},
        {5, QStringLiteral("Video"), QStringLiteral("Video-Kassette")},
    };
    // ORDER BY ID makes the comparison independent of the order in which rows were inserted.
    const QList<QVariantList> rows =
        db->rows(QStringLiteral("SELECT ID, TypS, Bezeichnung FROM medientyp ORDER BY ID"));
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        // The id is compared as an int so that only the value matters, not the QVariant type the
        // driver returns.
        EXPECT_EQ(rows[i][0].toInt(), expected[i][0].toInt());
        EXPECT_EQ(rows[i][1], expected[i][1]) << i;
        EXPECT_EQ(rows[i][2], expected[i][2]) << i;
    }
    // The count equals the five rows checked above, so every default media type must count and
    // have a loan period of 0.
    EXPECT_EQ(
        db->value(QStringLiteral("SELECT COUNT(*) FROM medientyp WHERE Zaehlen = 'T' AND ausleihfrist = 0"))
            .toInt(),
        5);
}

// Ids, names, descriptions and the six right flags of the four default groups, each row packed
// into one "|"-separated string.
TEST_F(NewDatabase, HasTheDefaultUserGroups) {
    // Rights in the order Lesen, Schreiben, Ausleihe, Aendern, Vorgaben, Useradmin.
    const QStringList expected = {
        QStringLiteral("1|Administratoren|volle Zugriffsrechte auf alle Funktionen|TTTTTT"),
        QStringLiteral("2|Hauptbenutzer|Datenänderung und Ausleihe, keine Änderung von Einstellungen und "
                       "Benutzerrechten|TTTTFF"),
        QStringLiteral("3|Ausleihe|nur Ausleihe, keine sonstigen Änderungen|FFTFFF"),
        QStringLiteral("4|Leser|Reservierung bei vorhandenem Modul Kolvu-Intranet|FFFFFF"),
    };
    QStringList actual;
    for (const QVariantList& r : db->rows(QStringLiteral(
             "SELECT Id, Gruppenname, Beschreibung, Lesen || Schreiben || Ausleihe || Aendern || Vorgaben || "
             "Useradmin FROM benutzergruppen ORDER BY Id"))) {
        // In SQLite a NULL in any right column makes the whole || chain NULL, which prints as an
        // empty last field here and fails the comparison.
        actual << QStringLiteral("%1|%2|%3|%4")
                      .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
    }
    EXPECT_EQ(actual, expected);
}

// vorgaben, medientyp and benutzergruppen are left out because they hold the default rows checked
// by the tests above.
TEST_F(NewDatabase, HoldsNoOtherRows) {
    for (const char* table : {"buch", "kind", "autor", "verlag", "status", "protokoll", "fenster",
                              "statistik", "buchcodes", "antolin"}) {
        EXPECT_EQ(
            db->value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromUtf8(table))).toInt(), 0)
            << table;
    }
}

// With five default media types the next id is 6, and with four default groups it is 5.
TEST_F(NewDatabase, IdsGoOnAfterTheDefaultRowsAndAreNeverReused) {
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO medientyp (TypS) VALUES ('Spiel')")));
    EXPECT_EQ(db->value(QStringLiteral("SELECT MAX(ID) FROM medientyp")).toInt(), 6);
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO benutzergruppen (Gruppenname) VALUES ('Gäste')")));
    EXPECT_EQ(db->value(QStringLiteral("SELECT MAX(Id) FROM benutzergruppen")).toInt(), 5);

    // Inserting, deleting every row and inserting again must give id 2: with AUTOINCREMENT SQLite
    // remembers the highest id in sqlite_sequence, while a plain rowid key would hand out 1 again
    // on an empty table.
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO protokoll (Aktion) VALUES ('Ausleihe')")));
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM protokoll")));
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO protokoll (Aktion) VALUES ('Ausleihe')")));
    EXPECT_EQ(db->value(QStringLiteral("SELECT Id FROM protokoll")).toInt(), 2);
}

TEST_F(NewDatabase, NewRowsGetTheColumnDefaults) {
    // Joins the values of the first result row with "|"; value(0) on an empty result gives an
    // empty row, so the result is "" and the comparison fails.
    auto firstRow = [&](const char* sql) {
        QStringList values;
        for (const QVariant& v : db->rows(QString::fromUtf8(sql)).value(0)) {
            values << v.toString();
        }
        return values.join(QLatin1Char('|')).toStdString();
    };
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO kind (Name) VALUES ('Meier')")));
    // The REAL defaults come back as the numbers 0 and 4 and print as "0" and "4".
    EXPECT_EQ(firstRow("SELECT aktiv, Markiert, MaxVudadovInd, MaxVudadov, usergruppe FROM kind"),
              "T|F|F|0|4");
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('Emil')")));
    EXPECT_EQ(firstRow("SELECT Antolin, PMark, ausgelistet, markiert, IstSchulbuch FROM buch"), "N|F|F|F|F");
}

// Name is NOT NULL in autor and verlag, so leaving it out must make the insert fail.
TEST_F(NewDatabase, RefusesAuthorsAndPublishersWithoutName) {
    EXPECT_FALSE(db->exec(QStringLiteral("INSERT INTO autor (Vorname) VALUES ('Erich')")));
    EXPECT_FALSE(db->exec(QStringLiteral("INSERT INTO verlag (Ort) VALUES ('Hamburg')")));
}

TEST_F(NewDatabase, UsesTheRollbackJournalAndLeavesNoOtherFile) {
    // In WAL mode SQLite keeps -wal and -shm files next to the database while it is open; with the
    // rollback journal and no open transaction the folder holds only kolvu.db, even while db is
    // still open.
    EXPECT_EQ(db->value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("kolvu.db")});
}

// Folder entries, hidden ones too.
QStringList entries(const QString& folder) {
    // Subfolders are listed as well as files, so a leftover folder counts; "." and ".." are left
    // out, so an empty folder gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(CreateDatabase, WorksInAFolderWithBlanksAndUmlauts) {
    QTemporaryDir dir;
    // Neither "Bücherei Daten" nor "DATEN" exists yet, so createDatabase must make both folders
    // and cope with a blank and non-ASCII characters in the path.
    const QString file = dir.filePath(QStringLiteral("Bücherei Daten/DATEN/Bücherei.db"));
    QString error;
    ASSERT_TRUE(createDatabase(file, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(file).isFile());
    SqliteFile db(file);
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM vorgaben")).toInt(), 1);
}

TEST(CreateDatabase, TakesTheReportFolderGiven) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kolvu.db"));
    kolvu::CreateDatabaseOptions options;
    // The report paths in vorgaben are this folder joined to the file names, so rpBeleg must
    // become the folder followed by "Beleg.fr3".
    options.reportFolder = QStringLiteral("/usr/share/kolvu/Berichte/");
    QString error;
    ASSERT_TRUE(createDatabase(file, options, &error)) << error.toStdString();
    SqliteFile db(file);
    EXPECT_EQ(db.value(QStringLiteral("SELECT rpBeleg FROM vorgaben")).toString(),
              QStringLiteral("/usr/share/kolvu/Berichte/Beleg.fr3"));
}

TEST(CreateDatabase, NeverOverwritesAnExistingFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kolvu.db"));
    {
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        // Closed at the end of this block, so createDatabase finds a complete file on disk.
        existing.write("the library's data");
    }
    QString error;
    EXPECT_FALSE(createDatabase(file, &error));
    // The message is matched by a fixed phrase.
    EXPECT_TRUE(error.contains(QStringLiteral("gibt es bereits"))) << error.toStdString();
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("the library's data"));
    // Beyond leaving the content unchanged, no journal or temporary file may be left beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("kolvu.db")});
}

TEST(CreateDatabase, ReportsAFolderThatCannotBeMade) {
    QTemporaryDir dir;
    {
        // A plain file named DATEN stands where the folder would have to be made, so making the
        // folder must fail.
        QFile blocker(dir.filePath(QStringLiteral("DATEN")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QString error;
    EXPECT_FALSE(createDatabase(dir.filePath(QStringLiteral("DATEN/kolvu.db")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Ordner"))) << error.toStdString();
    // Only the blocking file may remain; no partial folder or database.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("DATEN")});
}

// While it lives, this thread reaches files as a user without rights of his
// own, even when the tests run as root (who may write into any folder).
class AsOtherUser {
public:
    // Only root is switched: setfsuid changes the user checked for file access on this thread
    // while geteuid stays 0, so root's power to write into any folder no longer applies.
    AsOtherUser() {
        if (geteuid() == 0) {
            setfsuid(kNobody);
            m_switched = true;
        }
    }
    // Sets the file-system user back to root, but only if the constructor changed it.
    ~AsOtherUser() {
        if (m_switched) {
            setfsuid(0);
        }
    }
    // The file-system user in force now (setfsuid answers with the previous one).
    static uid_t current() {
        // -1 is not a valid user, so the call changes nothing and only returns the file-system
        // user in force.
        const uid_t now = setfsuid(uid_t(-1));
        return now;
    }
    AsOtherUser(const AsOtherUser&) = delete;
    AsOtherUser& operator=(const AsOtherUser&) = delete;

    static constexpr uid_t kNobody = 65534;

private:
    // Set only when the constructor switched users, so a non-root run never calls setfsuid.
    bool m_switched = false;
};

// Makes the folder read-only for every user, then tries to create a database in it under another
// file-system user; both a false result and a message are required, and nothing may be left in the
// folder.
TEST(CreateDatabase, ReportsAnUnwritableFolder) {
    QTemporaryDir dir;
    // Readable and searchable for everyone, writable for nobody.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QString error;
    bool created = true;
    {
        AsOtherUser other;
        // If running as root did not switch users, root could still write into the folder and the
        // test would prove nothing, so the test stops here.
        ASSERT_TRUE(geteuid() != 0 || AsOtherUser::current() == AsOtherUser::kNobody)
            << "the tests run as root but cannot take another file-system user";
        created = createDatabase(dir.filePath(QStringLiteral("kolvu.db")), &error);
    }
    EXPECT_FALSE(created);
    EXPECT_FALSE(error.isEmpty());
    // Gives the owner write access again so that QTemporaryDir can remove the folder; the listing
    // is read afterwards.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(CreateDatabase, RefusesAnEmptyFileName) {
    QString error;
    // An empty path must fail with a message and not create anything.
    EXPECT_FALSE(createDatabase(QString(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A failure after some tables were written leaves neither the database nor its temporary file.
TEST(CreateDatabase, FailureMidwayLeavesNothingBehind) {
    // Statements and rows are passed straight to writeDatabase, so each case can break the schema
    // or the default rows on its own.
    struct Case {
        const char* name;
        QStringList statements;
        QList<kolvu::schema::Row> rows;
    };
    const QStringList valid = kolvu::schema::ddl();
    // Each case fails only after the valid statements have run: an unfinished CREATE TABLE at the
    // end, a row for a column named Farbe, and, in the case named duplicate id, defaultMediaTypes
    // appended after defaultRows.
    const Case cases[] = {
        {"broken statement", valid + QStringList{QStringLiteral("CREATE TABLE broken (")},
         kolvu::schema::defaultRows(QString())},
        {"row for a missing column", valid,
         kolvu::schema::defaultRows(QString()) +
             QList<kolvu::schema::Row>{
                 {QStringLiteral("Medientyp"), {{QStringLiteral("Farbe"), QStringLiteral("rot")}}}}},
        {"duplicate id", valid, kolvu::schema::defaultRows(QString()) + kolvu::schema::defaultMediaTypes()},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // The subfolder does not exist yet and has a blank in its name, so writeDatabase has to
        // create it.
        const QString file = dir.filePath(QStringLiteral("Bücherei Daten/kolvu.db"));
        QString error;
        EXPECT_FALSE(kolvu::detail::writeDatabase(file, c.statements, c.rows, &error)) << c.name;
        // The message must name the database file.
        EXPECT_TRUE(error.contains(QStringLiteral("kolvu.db"))) << c.name << ": " << error.toStdString();
        // A missing folder also lists as empty, so this passes whether the subfolder is removed or
        // left empty, but not if the database or any other file remains.
        EXPECT_TRUE(entries(dir.filePath(QStringLiteral("Bücherei Daten"))).isEmpty()) << c.name;
    }
}

} // namespace
