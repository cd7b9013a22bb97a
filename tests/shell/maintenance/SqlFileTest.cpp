#include "common/StringTable.h"
#include "platform/db/Database.h"
#include "tests/shell/maintenance/MaintenanceFixture.h"

#include <sqlite3.h>

namespace kolvu::test {
namespace {

class SqlFileTest : public MaintenanceTest {
protected:
    int titled(const QString& titel) {
        return value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel = :t"),
                     {{QStringLiteral("t"), titel}})
            .toInt();
    }
};

TEST_F(SqlFileTest, AllStatementsRunTogetherOrNoneDoes) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    const QString two = writeFile(QStringLiteral("zwei.SQL"),
                                  "UPDATE \"buch.db\" SET Titel = 'Neu; mit Semikolon' WHERE Titel = 'Alt';\n"
                                  "-- Kommentar\nINSERT INTO buch (Titel) VALUES ('Zweites');\n");
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Diese 2 SQL-Anweisungen"), Yes);
    dialogs().expectExactMessage(MsgType::Information,
                                 S(64606) + QStringLiteral("\r\nAnweisungen: 2, geänderte Datensätze: 2"));
    EXPECT_EQ(runSqlFile(dm(), two), 2);
    EXPECT_EQ(titled(QStringLiteral("Neu; mit Semikolon")), 1);
    // The open books table shows what the file wrote.
    EXPECT_EQ(dm().tblBuch.recordCount(), 2);

    // The trial run finds the failing statement before anything is asked.
    const QString failing = writeFile(QStringLiteral("fehler.SQL"),
                                      "UPDATE buch SET Titel = 'Nie';\nUPDATE gibtsnicht SET x = 1;");
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Anweisung 2 von 2, nichts wurde geändert"));
    EXPECT_FALSE(runSqlFile(dm(), failing));
    EXPECT_EQ(titled(QStringLiteral("Nie")), 0);
}

TEST_F(SqlFileTest, BadFilesAreRefusedWithAReason) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    struct Case {
        const char* name;
        QByteArray bytes;
        MsgType type;
        const char* part;
    };
    const Case cases[] = {
        {"empty", "", MsgType::Warning, "keine SQL-Anweisung"},
        {"only comments", "-- nichts\n/* auch nichts */ ;", MsgType::Warning, "keine SQL-Anweisung"},
    };
    for (const Case& c : cases) {
        dialogs().expectMessage(c.type, QString::fromUtf8(c.part));
        EXPECT_FALSE(runSqlFile(dm(), writeFile(QString::fromUtf8(c.name) + QStringLiteral(".SQL"), c.bytes)))
            << c.name;
    }
    dialogs().expectMessage(MsgType::Error, QStringLiteral("kann nicht gelesen werden"));
    EXPECT_FALSE(runSqlFile(dm(), tempPath(QStringLiteral("fehlt.SQL"))));

    // Windows-1252 text is read as such.
    const QString ansi = writeFile(QStringLiteral("ansi.SQL"), "UPDATE buch SET Titel = 'M\xFC"
                                                               "de';");
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Müde"), Yes);
    dialogs().expectMessage(MsgType::Information, S(64606));
    EXPECT_EQ(runSqlFile(dm(), ansi), 1);
    EXPECT_EQ(titled(QStringLiteral("Müde")), 1);

    const QString syntax = writeFile(QStringLiteral("syntax.SQL"), "UPDATE buch SETT Titel = 1");
    dialogs().expectMessage(MsgType::Error, QStringLiteral("SETT"));
    EXPECT_FALSE(runSqlFile(dm(), syntax));
}

TEST_F(SqlFileTest, StatementsThatEndTheTransactionAreRefusedBeforeAnythingRuns) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* named;
    };
    const Case cases[] = {
        {"commit", "UPDATE buch SET Titel = 'Neu';\nCOMMIT;\nINSERT INTO gibtsnicht VALUES (1);", "COMMIT"},
        {"end", "UPDATE buch SET Titel = 'Neu'; END; BEGIN;", "END"},
        {"rollback", "UPDATE buch SET Titel = 'Neu';\n/* zurück */ rollback;", "rollback"},
        {"savepoint", "SAVEPOINT a; UPDATE buch SET Titel = 'Neu'; RELEASE a;", "SAVEPOINT a"},
        {"begin", "Begin Transaction; UPDATE buch SET Titel = 'Neu';", "Begin Transaction"},
    };
    for (const Case& c : cases) {
        dialogs().expectMessage(MsgType::Error, QStringLiteral("%1“").arg(QString::fromUtf8(c.named)));
        EXPECT_FALSE(runSqlFile(dm(), writeFile(QString::fromUtf8(c.name) + QStringLiteral(".SQL"), c.bytes)))
            << c.name;
        EXPECT_EQ(titled(QStringLiteral("Alt")), 1) << c.name;
        EXPECT_FALSE(dm().Database1.inTransaction()) << c.name;
    }
}

TEST_F(SqlFileTest, AFailingCommitIsShownAndChangesNothing) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    const QString update = writeFile(QStringLiteral("update.SQL"), "UPDATE buch SET Titel = 'Neu'");
    // Another computer reads: the write lock of the commit is not given.
    db::Database reader;
    db::DatabaseOptions options;
    options.registerSession = false;
    reader.open(dm().Database1.filePath(), options);
    reader.exec(QStringLiteral("BEGIN"));
    reader.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch"));
    sqlite3_busy_timeout(dm().Database1.handle(), 50);

    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("UPDATE – Anweisungen: 1, Datensätze: 1"),
                            Yes);
    dialogs().expectMessage(MsgType::Error, S(60202));
    EXPECT_FALSE(runSqlFile(dm(), update));
    reader.exec(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(dm().Database1.inTransaction());
    EXPECT_EQ(titled(QStringLiteral("Alt")), 1);
    EXPECT_EQ(titled(QStringLiteral("Neu")), 0);
}

TEST_F(SqlFileTest, TheQuestionListsEveryStatementAndCountsWhatEachKindTouches) {
    for (int i = 0; i < 5; ++i) {
        copy({{QStringLiteral("Titel"), QStringLiteral("Buch %1").arg(i)}});
    }
    reader({{QStringLiteral("Name"), QStringLiteral("Adler")}});
    const QString longComment(3000, QLatin1Char('x'));
    const QString file =
        writeFile(QStringLiteral("viel.SQL"),
                  (QStringLiteral("UPDATE buch SET Titel = '%1' WHERE Titel = 'Buch 0';\n").arg(longComment) +
                   QStringLiteral("UPDATE kind SET Vorname = 'A';\n"
                                  "INSERT INTO buch (Titel) VALUES ('Neu');\n"
                                  "DELETE FROM \"buch.db\" WHERE Titel LIKE 'Buch%';\n"
                                  "CREATE INDEX probe ON buch (Titel);\n"
                                  "DROP TABLE status;"))
                      .toUtf8());
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("DROP TABLE status;"), No);
    EXPECT_FALSE(runSqlFile(dm(), file));
    const ShownBox& question = dialogs().shown().back();
    const QString lines = question.text;
    for (const char* line :
         {"UPDATE – Anweisungen: 2, Datensätze: 2", "INSERT – Anweisungen: 1, Datensätze: 1",
          "DELETE FROM buch – Anweisungen: 1, Datensätze: 4", "CREATE INDEX – Anweisungen: 1",
          "DROP TABLE status – Anweisungen: 1, Datensätze: "}) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << lines.toStdString();
    }
    // Every statement in full, the one behind the long one too.
    EXPECT_TRUE(question.details.contains(longComment));
    EXPECT_TRUE(
        question.details.contains(QStringLiteral("DELETE FROM \"buch.db\" WHERE Titel LIKE 'Buch%';")));
    // The trial run is taken back.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt(), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'probe'")).toInt(), 0);
    EXPECT_FALSE(dm().Database1.inTransaction());
}

TEST_F(SqlFileTest, TheSchemaCannotBeWrittenDirectly) {
    const QString file =
        writeFile(QStringLiteral("schema.SQL"),
                  "PRAGMA writable_schema=ON;\n"
                  "UPDATE sqlite_master SET sql = 'CREATE TABLE kaputt (' WHERE name = 'status';");
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Anweisung 2 von 2, nichts wurde geändert"));
    EXPECT_FALSE(runSqlFile(dm(), file));
    db::Database again;
    db::DatabaseOptions options;
    options.registerSession = false;
    again.open(dm().Database1.filePath(), options);
    EXPECT_TRUE(again.tableExists(QStringLiteral("status")));
    EXPECT_EQ(again.selectValue(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

TEST_F(SqlFileTest, DroppingATableIsShownAskedAndNeedsUserAdministration) {
    const QString drop = writeFile(QStringLiteral("drop.SQL"), "/* weg */ DROP TABLE status");
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("DROP TABLE status"), Yes);
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("löscht eine ganze Tabelle"), No);
    EXPECT_FALSE(runSqlFile(dm(), drop));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'status'")).toInt(), 1);

    dm().UserAdminRecht = false;
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_FALSE(runSqlFile(dm(), drop));
}

} // namespace
} // namespace kolvu::test
