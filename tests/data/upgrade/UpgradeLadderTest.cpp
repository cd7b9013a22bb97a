// The schema upgrade on databases of older versions: what each step keeps and
// converts, the versions it refuses, the every-run block, and a step that
// fails half-way, which is rolled back whole.

#include "tests/data/upgrade/OldDatabases.h"

#include "data/CreateDatabase.h"
#include "data/SchemaUpgrade.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace kolvu::test {
namespace {

using upgrade::Hooks;
using upgrade::upgradeSchema;

// Fixture around one connection, m_db: old() and fresh() both reopen it on the same file,
// "daten.sqlite", so a test that loops over cases closes m_db at the end of each pass before the
// next pass opens it again.
class UpgradeLadderTest : public KolvuTest {
protected:
    void TearDown() override { m_db.close(); }

    // Every case and every helper below works on this one path; the loops that call fresh() remove
    // the file first.
    QString file() { return tempPath(QStringLiteral("daten.sqlite")); }
    // Builds a database in the layout of the given older version at file() and opens m_db on it,
    // without upgrading it.
    db::Database& old(double version) {
        createOldDatabase(file(), version);
        openPlain(m_db, file());
        return m_db;
    }
    // EXPECT rather than ASSERT: a failed creation prints its error text, and the file is still
    // opened, so the test goes on and fails at its own checks.
    db::Database& fresh() {
        QString error;
        EXPECT_TRUE(createDatabase(file(), &error)) << error.toStdString();
        openPlain(m_db, file());
        return m_db;
    }
    db::Database& db() { return m_db; }
    QVariant value(const QString& sql) { return m_db.selectValue(sql); }
    // Looks the column up case-insensitively and gives its declared type, or an empty string when
    // the table has no such column; the tests use the empty string to show that a column was
    // dropped or has not been added yet.
    QString type(const QString& table, const QString& column) {
        for (const db::ColumnInfo& info : m_db.columns(table)) {
            if (info.name.compare(column, Qt::CaseInsensitive) == 0) {
                return info.declaredType;
            }
        }
        return {};
    }
    // The collations of the index's columns, as the file holds it.
    QString collations(const char* index) {
        QStringList shown;
        for (const QVariantList& f :
             m_db.select(QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(QString::fromUtf8(index))).rows) {
            if (f.value(5).toInt()) {
                shown << f.value(4).toString();
            }
        }
        return shown.join(u' ');
    }
    // The index lines of the database's catalogue.
    static QStringList indexLines(db::Database& database) {
        // Keeps every catalogue line that contains "index " anywhere, compared case-sensitively.
        return catalogue(database).split(u'\n').filter(QStringLiteral("index "));
    }
    // Those of a database made new.
    QStringList newDatabaseIndexLines() {
        QString error;
        db::Database made;
        const QString madeFile = tempPath(QStringLiteral("neu.sqlite"));
        EXPECT_TRUE(createDatabase(madeFile, &error)) << error.toStdString();
        openPlain(made, madeFile);
        return indexLines(made);
    }
    // Hooks that note the name of every index the step creates.
    static Hooks notingIndexesOf(int step, QStringList* created) {
        Hooks hooks;
        // The hook gets the step number running and each statement. Only CREATE INDEX statements
        // of the chosen step are noted, by the text between the first and second double quote:
        // CREATE INDEX "kind__nameid" ON … gives kind__nameid.
        hooks.beforeStatement = [step, created](int running, const QString& sql) {
            if (running == step && sql.startsWith(QLatin1String("CREATE INDEX"))) {
                *created << sql.section(u'"', 1, 1);
            }
        };
        return hooks;
    }
    // The rows of the tables named by the pattern in a dump of contents().
    static QStringList rowsOf(const QString& dump, const QString& tables) {
        // The pattern is put into the regular expression unescaped, as an alternation.
        // "autor|verlag" matches the lines that begin "autor: " or "verlag: ".
        return dump.split(u'\n').filter(QRegularExpression(QStringLiteral("^(%1): ").arg(tables)));
    }
    QStringList texts(const QString& sql) {
        QStringList list;
        for (const QVariantList& row : m_db.select(sql).rows) {
            // NULL shows as "<null>", so an empty string and a missing value compare differently.
            list << (row.value(0).isNull() ? QStringLiteral("<null>") : row.value(0).toString());
        }
        return list;
    }
    // Hooks whose only change is a fixed answer to the media-type question.
    static Hooks answering(bool book) {
        Hooks hooks;
        hooks.presetMediaTypeBook = [book] { return book; };
        return hooks;
    }

private:
    db::Database m_db;
};

TEST_F(UpgradeLadderTest, TheOldestDatabaseKeepsItsDataThroughEveryConversion) {
    old(kOldest);
    int questions = 0;
    Hooks hooks = answering(true);
    // Replaces the fixed answer with one that counts how often the upgrade asks.
    hooks.presetMediaTypeBook = [&] {
        ++questions;
        return true;
    };

    const upgrade::Result result = upgradeSchema(db(), hooks);

    // The oldest file has no version column at all, so the run reports kNoVersionColumn as its
    // start.
    EXPECT_EQ(result.from, upgrade::kNoVersionColumn);
    // Versions come back scaled: the stored 1.62 is reported as 1620000.
    EXPECT_EQ(result.to, 1620000);
    EXPECT_TRUE(result.restart);
    // The question comes once for the whole run of steps, not once per step.
    EXPECT_EQ(questions, 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.62);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT AppVersion FROM vorgaben")).toDouble(), 2.999);
    // Numbers become their text without decimals; a reading age of 0 is none.
    EXPECT_EQ(texts(QStringLiteral("SELECT lesealter FROM buch ORDER BY Id")),
              (QStringList{QStringLiteral("<null>"), QStringLiteral("3"), QStringLiteral("8"),
                           QStringLiteral("<null>"), QStringLiteral("4")}));
    // COALESCE covers only plz, so a reader with a NULL Klasse makes the whole text NULL, shown as
    // "<null>". "3/1067" shows a stored number turned into text without decimals.
    EXPECT_EQ(texts(QStringLiteral("SELECT Klasse || '/' || COALESCE(plz, '-') FROM kind ORDER BY Id")),
              (QStringList{QStringLiteral("3/1067"), QStringLiteral("4/80331"), QStringLiteral("10/-"),
                           QStringLiteral("<null>")}));
    EXPECT_EQ(value(QStringLiteral("SELECT MaxKlasse FROM vorgaben")).toString(), QStringLiteral("10"));
    EXPECT_EQ(texts(QStringLiteral("SELECT Name FROM autor ORDER BY Id")),
              (QStringList{QStringLiteral("Funke"), QStringLiteral("Ende"), QStringLiteral("Lindgren")}));
    // The rebuilt authors' table gives the id of the deleted last author to nobody.
    db().exec(QStringLiteral("INSERT INTO autor (Name) VALUES ('Kästner')"));
    // Only three authors remain, yet the insert gets 5. The rebuild kept the table's autoincrement
    // sequence at 4 instead of restarting after the highest id left.
    EXPECT_EQ(db().lastInsertId(), 5);
    // Every copy is a book; the window grew by the new fields.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Medientyp = 2")).toInt(), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT Height FROM fenster WHERE WindowName = 'Vudadov'")).toInt(), 670);
    EXPECT_EQ(value(QStringLiteral("SELECT Height FROM fenster WHERE WindowName = 'Protokoll'")).toInt(),
              200);
    // The loan of copy 1 that was never returned is marked; the return of copy 2 and the open loan of copy 3
    // stay.
    EXPECT_EQ(
        texts(QStringLiteral("SELECT Aktion FROM protokoll ORDER BY Id")),
        (QStringList{QStringLiteral("Ohne_Rückgabe"), QStringLiteral("Ausleihe"), QStringLiteral("Rückgabe"),
                     QStringLiteral("Ausleihe"), QStringLiteral("Ausleihe")}));
    // The loan date of a copy on the shelf is cleared; the lent copies keep theirs.
    EXPECT_EQ(texts(QStringLiteral("SELECT COALESCE(Datum, '-') FROM buch ORDER BY Id")),
              (QStringList{QStringLiteral("2024-02-01"), QStringLiteral("-"), QStringLiteral("2024-02-03"),
                           QStringLiteral("-"), QStringLiteral("-")}));
    // Each reader ends in group 4, active ("T") and unmarked ("F"), with a user name.
    EXPECT_EQ(
        texts(QStringLiteral(
            "SELECT CAST(usergruppe AS INTEGER) || aktiv || Markiert || Username FROM kind ORDER BY Id")),
        (QStringList{QStringLiteral("4TFEmil Berg"), QStringLiteral("4TFDora Albers"),
                     QStringLiteral("4TFTim Krause"), QStringLiteral("4TFAnna Schulz")}));
    // The work table that the conversions fill (see the "kolvu_umbau" insert in the failing-step
    // cases) is gone after a run that succeeds.
    EXPECT_FALSE(db().tableExists(QStringLiteral("kolvu_umbau")));
}

TEST_F(UpgradeLadderTest, TheMediaTypeQuestionDecidesTheCopiesType) {
    // The same file is built again for each answer, and closed at the end of each pass.
    for (const bool book : {true, false}) {
        SCOPED_TRACE(book);
        old(1.11);
        const upgrade::Result result = upgradeSchema(db(), answering(book));
        EXPECT_TRUE(result.restart);
        // Answering yes sets Medientyp 2 on all five copies; answering no leaves them NULL. The
        // medientyp rows come out the same either way.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Medientyp = 2")).toInt(),
                  book ? 5 : 0);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Medientyp IS NULL")).toInt(),
                  book ? 0 : 5);
        EXPECT_EQ(texts(QStringLiteral(
                      "SELECT COALESCE(TypS, '') || ':' || Bezeichnung FROM medientyp ORDER BY ID")),
                  (QStringList{QStringLiteral(":-ohne-"), QStringLiteral("Buch:Buch"),
                               QStringLiteral("CD:Compact Disc"), QStringLiteral("DVD:DVD"),
                               QStringLiteral("Video:Video-Kassette")}));
        // The year of admission was blank and moved to Jahr with its blanks.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Jahr = '    '")).toInt(), 5);
        // The empty type shows that the Aufnahmejahr column no longer exists.
        EXPECT_TRUE(type(QStringLiteral("buch"), QStringLiteral("Aufnahmejahr")).isEmpty());
        db().close();
    }
}

TEST_F(UpgradeLadderTest, NoQuestionWhenTheCopiesHaveAMediaTypeAlready) {
    old(1.44);
    Hooks hooks;
    // Any call to the question fails the test: a 1.44 file already has media types.
    hooks.presetMediaTypeBook = [] {
        ADD_FAILURE() << "asked";
        return true;
    };
    EXPECT_FALSE(upgradeSchema(db(), hooks).restart);
}

TEST_F(UpgradeLadderTest, TheUserGroupsComeAtTheirVersionOnceOnly) {
    struct Case {
        const char* name;
        bool ownGroupTable;
        QStringList groups;
    };
    const QString admins = QStringLiteral("1 Administratoren");
    // With no table of its own, the four groups take ids 1 to 4. A table that already exists keeps
    // its "Eigene" row at id 1, and the four groups follow as ids 2 to 5.
    const Case cases[] = {
        {"new table",
         false,
         {admins, QStringLiteral("2 Hauptbenutzer"), QStringLiteral("3 Ausleihe"),
          QStringLiteral("4 Leser")}},
        // A table that exists already gets the four groups besides its own, as further rows.
        {"table of its own",
         true,
         {QStringLiteral("1 Eigene"), QStringLiteral("2 Administratoren"), QStringLiteral("3 Hauptbenutzer"),
          QStringLiteral("4 Ausleihe"), QStringLiteral("5 Leser")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        old(1.44);
        if (c.ownGroupTable) {
            db().exec(
                QStringLiteral("CREATE TABLE benutzergruppen (Gruppenname VARCHAR(50), Beschreibung "
                               "VARCHAR(255), Lesen VARCHAR(1), Aendern VARCHAR(1), Ausleihe VARCHAR(1), "
                               "Vorgaben VARCHAR(1), Useradmin VARCHAR(1), Id INTEGER PRIMARY KEY "
                               "AUTOINCREMENT, Schreiben VARCHAR(1))"));
            db().exec(QStringLiteral("INSERT INTO benutzergruppen (Gruppenname) VALUES ('Eigene')"));
        }
        // Reader 2 loses its group first. The count of 4 below includes it, so the upgrade gives a
        // reader without a group the number 4.
        db().exec(QStringLiteral("UPDATE kind SET usergruppe = NULL WHERE Id = 2"));
        upgradeSchema(db());
        EXPECT_EQ(texts(QStringLiteral("SELECT Id || ' ' || Gruppenname FROM benutzergruppen ORDER BY Id")),
                  c.groups);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kind WHERE usergruppe = 4")).toInt(), 4);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.62);
        db().close();
    }
}

TEST_F(UpgradeLadderTest, ColumnsStoredNarrowerAreWidenedKeepingTheirValues) {
    old(1.52);
    // SQLite does not enforce VARCHAR lengths, so a 30-character password can be stored before
    // widening. Reading it back whole afterwards shows that the rebuilt column kept it.
    const QString thirty(30, QLatin1Char('x'));
    db().exec(QStringLiteral("UPDATE kind SET Passwort = ?1 WHERE Id = 1"), QVariantList{thirty});
    db().exec(QStringLiteral("UPDATE buch SET preis = 12.5 WHERE Id = 1"));
    upgradeSchema(db());
    EXPECT_EQ(type(QStringLiteral("kind"), QStringLiteral("Passwort")), QStringLiteral("VARCHAR(255)"));
    EXPECT_EQ(type(QStringLiteral("vorgaben"), QStringLiteral("Passwort")), QStringLiteral("VARCHAR(255)"));
    EXPECT_EQ(type(QStringLiteral("antolin"), QStringLiteral("Isbn_13")), QStringLiteral("VARCHAR(17)"));
    EXPECT_EQ(type(QStringLiteral("buch"), QStringLiteral("preis")), QStringLiteral("CURRENCY"));
    EXPECT_EQ(value(QStringLiteral("SELECT Passwort FROM kind WHERE Id = 1")).toString(), thirty);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT preis FROM buch WHERE Id = 1")).toDouble(), 12.5);
    EXPECT_EQ(value(QStringLiteral("SELECT ausgelistet FROM buch WHERE Id = 5")).toString(),
              QStringLiteral("F"));
}

TEST_F(UpgradeLadderTest, VersionsOffTheLadderGoOnFromWhereThePartSays) {
    // fixture picks the layout of the file; stored is the version number written over it; after is
    // the version expected once the run is done.
    const struct {
        const char* name;
        double fixture;
        double stored;
        double after;
    } cases[] = {
        // Between 1.20 and 1.42 the every-run block runs, then the ladder goes on from 1.42.
        {"1.20", 1.20, 1.20, 1.62},
        {"1.3", 1.20, 1.3, 1.62},
        // Above 1.42 and on no step: nothing runs, the version stays.
        {"1.555", 1.53, 1.555, 1.555},
        {"1.60", 1.60, 1.60, 1.62},
        {"1.61", 1.61, 1.61, 1.62},
        {"current", 1.62, 1.62, 1.62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        old(c.fixture);
        // Writes an off-ladder number over the version, so the layout is the fixture's but the
        // version read is c.stored.
        db().exec(QStringLiteral("UPDATE vorgaben SET Version = ?1"), QVariantList{c.stored});
        upgradeSchema(db());
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), c.after);
        db().close();
    }
}

TEST_F(UpgradeLadderTest, AVersionThatCannotBeReadIsRefusedAndNothingChanges) {
    const struct {
        const char* name;
        const char* change;
        const char* message;
    } cases[] = {
        {"empty", "UPDATE vorgaben SET Version = NULL", "fehlt die Versionsnummer"},
        {"text", "UPDATE vorgaben SET Version = 'eins'", "„eins“) ist keine gültige Zahl"},
        {"zero", "UPDATE vorgaben SET Version = 0", "ist keine gültige Zahl"},
        {"newer", "UPDATE vorgaben SET Version = 1.7",
         "Version 1.70; dieses Programm kennt nur Versionen bis 1.62"},
        {"no row", "DELETE FROM vorgaben", "enthalten keine Zeile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        old(1.52);
        db().exec(QString::fromUtf8(c.change));
        // Snapshot of the schema and every row, compared after the refusal to show that nothing
        // was written.
        const QString before = catalogue(db()) + contents(db());
        try {
            upgradeSchema(db());
            // Reached only if no db::Error was thrown; an exception of any other type would end
            // the test as an error instead.
            ADD_FAILURE() << "upgraded";
        } catch (const db::Error& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message)))
                << error.message().toStdString();
            // Each refusal, whatever its cause, also says that the database stays unchanged.
            EXPECT_TRUE(error.message().contains(QStringLiteral("bleibt unverändert")));
        }
        EXPECT_EQ(catalogue(db()) + contents(db()), before);
        db().close();
    }
}

TEST_F(UpgradeLadderTest, AVersion160DatabaseGetsItsNameIndexesInTheGermanOrder) {
    old(1.60);
    db().exec(
        QStringLiteral("INSERT INTO autor (Name, Vorname) VALUES ('Öztürk', 'Emre'), ('Zander', 'Zoë')"));
    const QString rowsBefore = contents(db());
    // ASSERT: the checks below mean nothing unless the 1.60 file starts with the plain NOCASE
    // collation.
    ASSERT_EQ(collations("kind__nameid"), QStringLiteral("NOCASE NOCASE"));
    QStringList changing;

    // Notes only the indexes that step 1600000 creates; result.from below confirms that 1.60 maps
    // to that step number.
    const upgrade::Result result = upgradeSchema(db(), notingIndexesOf(1600000, &changing));

    EXPECT_EQ(result.from, 1600000);
    EXPECT_EQ(result.to, 1620000);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT AppVersion FROM vorgaben")).toDouble(), 2.999);
    // Sorted, because the test checks which indexes the step recreates, not in what order.
    changing.sort();
    EXPECT_EQ(changing,
              (QStringList{QStringLiteral("autor__AutorName"), QStringLiteral("buch__Rueckenlabel"),
                           QStringLiteral("buch__idx_Titel"), QStringLiteral("kind__KlasseNameid"),
                           QStringLiteral("kind__nameid"), QStringLiteral("medientyp__Key_id"),
                           QStringLiteral("verlag__VerlagName"), QStringLiteral("verlag__idxPlzOrt")}));
    EXPECT_EQ(collations("kind__nameid"), QStringLiteral("GERMAN_NOCASE GERMAN_NOCASE"));
    // The barcode indexes are not in the list above and keep NOCASE.
    EXPECT_EQ(collations("kind__Barcodeid"), QStringLiteral("NOCASE"));
    EXPECT_EQ(collations("buch__BarcodeId"), QStringLiteral("NOCASE"));
    // The indexes stand as a new database has them; the rows are untouched.
    EXPECT_EQ(indexLines(db()), newDatabaseIndexLines());
    const QString tables = QStringLiteral("autor|verlag|medientyp");
    EXPECT_EQ(rowsOf(contents(db()), tables), rowsOf(rowsBefore, tables));
    // INDEXED BY makes SQLite raise an error if it cannot use that index, so this query also
    // proves the index is usable under GERMAN_NOCASE. "Öztürk" sorts between "Lindgren" and
    // "Zander"; in plain byte order it would come after "Zander".
    EXPECT_EQ(texts(QStringLiteral("SELECT Name FROM autor INDEXED BY autor__AutorName WHERE Name > '' "
                                   "COLLATE GERMAN_NOCASE ORDER BY Name COLLATE GERMAN_NOCASE")),
              (QStringList{QStringLiteral("Ende"), QStringLiteral("Funke"), QStringLiteral("Lindgren"),
                           QStringLiteral("Öztürk"), QStringLiteral("Zander")}));
}

TEST_F(UpgradeLadderTest, AVersion161DatabaseGetsItsClassIndexInTheOrderOfTheGrades) {
    old(1.61);
    db().exec(QStringLiteral("DELETE FROM kind"));
    // Class names whose text order differs from grade order: as text, "10a" sorts before "5a".
    db().exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Klasse) VALUES ('Abel', 'Anna', '10a'), "
                             "('Berg', 'Ben', '5b'), ('Cramer', 'Cem', '7c'), ('Dorn', 'Dora', '5a')"));
    const QString rowsBefore = contents(db());
    ASSERT_EQ(collations("kind__KlasseNameid"), QStringLiteral("GERMAN_NOCASE GERMAN_NOCASE GERMAN_NOCASE"));
    QStringList changing;

    const upgrade::Result result = upgradeSchema(db(), notingIndexesOf(1610000, &changing));

    EXPECT_EQ(result.from, 1610000);
    EXPECT_EQ(result.to, 1620000);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT AppVersion FROM vorgaben")).toDouble(), 2.999);
    EXPECT_EQ(changing, QStringList{QStringLiteral("kind__KlasseNameid")});
    // Only the first key column changes, to KLASSE; the name columns keep GERMAN_NOCASE.
    EXPECT_EQ(collations("kind__KlasseNameid"), QStringLiteral("KLASSE GERMAN_NOCASE GERMAN_NOCASE"));
    EXPECT_EQ(indexLines(db()), newDatabaseIndexLines());
    EXPECT_EQ(rowsOf(contents(db()), QStringLiteral("kind")), rowsOf(rowsBefore, QStringLiteral("kind")));
    // Through the index, the grades come out as 5a, 5b, 7c, 10a: KLASSE compares 10 as greater
    // than 7, where plain text would put "10a" first.
    EXPECT_EQ(
        texts(QStringLiteral("SELECT Klasse FROM kind INDEXED BY kind__KlasseNameid WHERE Klasse > '' "
                             "COLLATE KLASSE ORDER BY Klasse COLLATE KLASSE, Name COLLATE GERMAN_NOCASE")),
        (QStringList{QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("7c"),
                     QStringLiteral("10a")}));
}

TEST_F(UpgradeLadderTest, TheSchemaCheckTakesEveryLadderResultAndRefusesWhatIsMissing) {
    fresh();
    // An empty string means the check found no problem.
    EXPECT_EQ(upgrade::schemaProblem(db()), QString());
    db().close();
    // Older versions are the upgrade's; every one it brings on has the program's schema.
    for (const double version : {kOldest, 1.52}) {
        SCOPED_TRACE(version);
        old(version);
        EXPECT_EQ(upgrade::schemaProblem(db()), QString());
        upgradeSchema(db(), answering(true));
        EXPECT_EQ(upgrade::schemaProblem(db()), QString());
        db().close();
    }
    const struct {
        const char* name;
        const char* change;
        const char* message;
    } cases[] = {
        {"no version", "UPDATE vorgaben SET Version = NULL", "fehlt die Versionsnummer"},
        {"decimal comma", "UPDATE vorgaben SET Version = '99,0'", "„99,0“) ist keine gültige Zahl"},
        {"newer", "UPDATE vorgaben SET Version = 1.63", "dieses Programm kennt nur Versionen bis 1.62"},
        {"no settings row", "DELETE FROM vorgaben", "enthalten keine Zeile"},
        {"a column missing", "ALTER TABLE kind DROP COLUMN Anrede",
         "Tabelle „Kind“ fehlt die Spalte „Anrede“"},
        {"a table missing", "DROP TABLE medientyp", "fehlt die Tabelle „Medientyp“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // fresh() creates the file at the same path each pass, so the previous pass's file is
        // removed first.
        QFile::remove(file());
        fresh();
        db().exec(QString::fromUtf8(c.change));
        const QString problem = upgrade::schemaProblem(db());
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.message))) << problem.toStdString();
        db().close();
    }
}

TEST_F(UpgradeLadderTest, TheEveryRunBlockChangesNothingOnACurrentDatabase) {
    fresh();
    db().exec(QStringLiteral("INSERT INTO autor (Name, Vorname) VALUES ('Funke', 'Cornelia')"));
    db().exec(
        QStringLiteral("INSERT INTO kind (Name, Vorname, Klasse, plz, aktiv) VALUES ('Berg', 'Emil', '3a', "
                       "'01067', 'T')"));
    db().exec(
        QStringLiteral("INSERT INTO buch (Titel, Inventarnummer, Medientyp) VALUES ('Tintenherz', 1, 2)"));
    db().exec(QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES ('2024-01-10', "
                             "'Ausleihe', 1, 1), ('2024-01-11', 'Ausleihe', 1, 1)"));
    const QString before = catalogue(db()) + contents(db());
    Hooks hooks;
    QStringList changing;
    // Notes every schema-changing statement of any step. The step number is ignored, so a
    // statement from any step counts.
    hooks.beforeStatement = [&](int, const QString& sql) {
        if (sql.startsWith(QLatin1String("ALTER")) || sql.startsWith(QLatin1String("CREATE")) ||
            sql.startsWith(QLatin1String("DROP"))) {
            changing << sql;
        }
    };

    const upgrade::Result result = upgradeSchema(db(), hooks);

    // On a new database the run starts and ends at 1620000 and runs no step: from equals to.
    EXPECT_EQ(result.from, 1620000);
    EXPECT_EQ(result.to, 1620000);
    EXPECT_FALSE(result.restart);
    EXPECT_TRUE(changing.isEmpty()) << changing.join(QLatin1Char('\n')).toStdString();
    // The every-run block still runs, but it leaves the schema and every row as they were.
    EXPECT_EQ(catalogue(db()) + contents(db()), before);
}

TEST_F(UpgradeLadderTest, TheEveryRunBlockFillsWhatIsEmptyAndKeepsTheRest) {
    const struct {
        const char* name;
        const char* change;
        const char* check;
        const char* expected;
    } cases[] = {
        {"language kept", "UPDATE vorgaben SET Sprache = 1033", "SELECT Sprache FROM vorgaben", "1033"},
        {"language empty", "UPDATE vorgaben SET Sprache = NULL", "SELECT Sprache FROM vorgaben", "1031"},
        {"counting", "UPDATE medientyp SET Zaehlen = NULL WHERE ID = 3",
         "SELECT Zaehlen FROM medientyp WHERE ID = 3", "T"},
        {"mail mode T", "UPDATE vorgaben SET MailMitClient = 'T'", "SELECT MailMitClient FROM vorgaben", "1"},
        {"mail mode kept", "UPDATE vorgaben SET MailMitClient = '2'", "SELECT MailMitClient FROM vorgaben",
         "2"},
        {"fees", "UPDATE vorgaben SET Gebuehr = NULL, Geb_Betrag_Tag = 1",
         "SELECT Gebuehr || Geb_Betrag_Tag || '/' || Geb_Betrag_Woche FROM vorgaben", "F0.1/0.5"},
        {"groups again", "DELETE FROM benutzergruppen",
         "SELECT group_concat(Id || Gruppenname, ',') FROM benutzergruppen",
         "1Administratoren,2Hauptbenutzer,3Ausleihe,4Leser"},
        {"reader without group", "INSERT INTO kind (Name, aktiv, usergruppe) VALUES ('Berg', 'T', NULL)",
         "SELECT usergruppe FROM kind", "4"},
        {"mail text", "UPDATE vorgaben SET ReservierungsMailText = NULL",
         "SELECT substr(ReservierungsMailText, 1, 27) FROM vorgaben", "das reservierte Buch/Medium"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        fresh();
        db().exec(QString::fromUtf8(c.change));
        upgradeSchema(db());
        // The mail text case compares only the first 27 characters, through substr.
        EXPECT_EQ(value(QString::fromUtf8(c.check)).toString(), QString::fromUtf8(c.expected));
        db().close();
    }
}

TEST_F(UpgradeLadderTest, AFailingStepEndsBeforeItsVersionIsWritten) {
    const struct {
        const char* name;
        double version;
        const char* failing; // the start of the statement that fails
        const char* column;  // the column the step works on
        const char* typeBefore;
    } cases[] = {
        // The class conversion fails half-way, after its new table is filled.
        {"1.06 conversion", 1.06, "DROP TABLE \"kind\"", "Klasse", "VARCHAR(3)"},
        {"1.07 addition", 1.07, "UPDATE \"vorgaben\" SET \"AppVersion\"", "AppVersion", ""},
        {"1.42 conversion", 1.42, "INSERT INTO \"kolvu_umbau\"", "plz", "REAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        old(c.version);
        const QString before = catalogue(db()) + contents(db());
        // AppVersion lives in vorgaben; the other columns checked here are in kind.
        const QString table =
            c.column == std::string_view("AppVersion") ? QStringLiteral("vorgaben") : QStringLiteral("kind");
        Hooks hooks;
        // Throws before the first statement that starts with the given text, in whichever step it
        // runs. For 1.06 this is the DROP of "kind", after the class conversion has already filled
        // its new table.
        hooks.beforeStatement = [&](int, const QString& sql) {
            if (sql.startsWith(QString::fromUtf8(c.failing))) {
                throw db::Error(QStringLiteral("Testfehler"));
            }
        };
        try {
            upgradeSchema(db(), hooks);
            ADD_FAILURE() << "upgraded";
        } catch (const db::Error& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("Testfehler")));
            // The message names the version the file stays at, formatted the way the upgrade
            // formats versions.
            EXPECT_TRUE(error.message().contains(QStringLiteral("bleibt bei Version ") +
                                                 upgrade::versionText(upgrade::scaled(c.version))))
                << error.message().toStdString();
        }
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), c.version);
        // For 1.07 the expected type is empty: before the failed step there was no AppVersion
        // column.
        EXPECT_EQ(type(table, QString::fromUtf8(c.column)), QString::fromUtf8(c.typeBefore));
        EXPECT_EQ(catalogue(db()) + contents(db()), before);
        // No transaction is left open, so the next run can begin its own.
        EXPECT_FALSE(db().inTransaction());
        // The next run does the step.
        upgradeSchema(db());
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.62);
        db().close();
    }
}

TEST_F(UpgradeLadderTest, AFailureLateInTheLadderTakesTheWholeRunBack) {
    const struct {
        const char* name;
        double version;
        const char* failing;
        const char* stays;
    } cases[] = {
        // The oldest database passes more than forty steps before the failing one.
        {"oldest", kOldest, "ADD COLUMN \"ausgelistet\"", "bleibt unverändert"},
        {"1.11", 1.11, "ADD COLUMN \"colour\"", "bleibt bei Version 1.11"},
        {"1.44", 1.44, "ADD COLUMN \"CreateDate\"", "bleibt bei Version 1.44"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        old(c.version);
        const QString before = catalogue(db()) + contents(db());
        Hooks hooks = answering(true);
        // failed makes the hook throw only once, so the later checks see a single failure, and the
        // match ignores case.
        bool failed = false;
        hooks.beforeStatement = [&](int, const QString& sql) {
            if (!failed && sql.contains(QString::fromUtf8(c.failing), Qt::CaseInsensitive)) {
                failed = true;
                throw db::Error(QStringLiteral("Testfehler"));
            }
        };
        try {
            upgradeSchema(db(), hooks);
            ADD_FAILURE() << "upgraded";
        } catch (const db::Error& error) {
            // The oldest file has no version column, so its message says "bleibt unverändert"
            // instead of naming a version.
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.stays)))
                << error.message().toStdString();
        }
        EXPECT_TRUE(failed);
        // Even the steps that succeeded before the failure are undone: the file equals its state
        // before the run.
        EXPECT_EQ(catalogue(db()) + contents(db()), before);
        EXPECT_FALSE(db().inTransaction());
        db().close();
    }
}

TEST_F(UpgradeLadderTest, ADiskFullDuringAConversionLeavesTheColumnAsItWas) {
    old(1.42);
    // The recursive query adds 3000 readers with plz 10001 to 13000, so copying kind needs pages
    // the file does not have.
    db().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "INSERT INTO kind (Name, Vorname, plz, aktiv) SELECT 'Leser ' || i, 'Vorname', "
                             "10000 + i, 'T' FROM n"));
    const QString before = contents(db());
    const int pages = db().selectValue(QStringLiteral("PRAGMA page_count")).toInt();
    // The file may not grow: the conversion's new table finds no room.
    db().selectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));

    try {
        upgradeSchema(db());
        ADD_FAILURE() << "upgraded";
    } catch (const db::Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Datenträger ist voll")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("bleibt bei Version 1.42")));
    }

    // plz keeps its old REAL type, and the work table is not left behind.
    EXPECT_EQ(type(QStringLiteral("kind"), QStringLiteral("plz")), QStringLiteral("REAL"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.42);
    EXPECT_EQ(contents(db()), before);
    EXPECT_FALSE(db().tableExists(QStringLiteral("kolvu_umbau")));

    // With the cap lifted, the same file upgrades. "Leser 7" had plz 10007 stored as REAL and
    // reads back as the text "10007", without decimals.
    db().selectValue(QStringLiteral("PRAGMA max_page_count = 1000000"));
    upgradeSchema(db());
    EXPECT_EQ(value(QStringLiteral("SELECT plz FROM kind WHERE Name = 'Leser 7'")).toString(),
              QStringLiteral("10007"));
}

} // namespace
} // namespace kolvu::test
