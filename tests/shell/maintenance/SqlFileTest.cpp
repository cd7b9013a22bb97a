#include "common/StringTable.h"
#include "tests/shell/maintenance/MaintenanceFixture.h"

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

    const QString failing = writeFile(QStringLiteral("fehler.SQL"),
                                      "UPDATE buch SET Titel = 'Nie';\nUPDATE gibtsnicht SET x = 1;");
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("SQL-Anweisungen"), Yes);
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
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("SETT"), Yes);
    dialogs().expectMessage(MsgType::Error, QStringLiteral("syntax"));
    EXPECT_FALSE(runSqlFile(dm(), syntax));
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
