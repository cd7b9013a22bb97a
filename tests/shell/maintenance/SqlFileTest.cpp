/*
 * Tests runSqlFile against the maintenance fixture's database. Each test writes a .SQL file with
 * writeFile(), queues the dialog boxes and answers the run must produce, then checks the return
 * value, the buch rows and the connection. copy() is used to seed buch rows. connectionSettings()
 * takes a snapshot of the connection before a run. expectConnectionAsBefore() compares that
 * snapshot after the run, then proves the connection still writes and commits. Because dialogs()
 * both scripts the expected boxes and records the shown ones, a test can also inspect the text of
 * a question after the run.
 */
#include "common/StringTable.h"
#include "platform/db/Database.h"
#include "tests/shell/maintenance/MaintenanceFixture.h"

#include <QFile>

#include <sqlite3.h>

namespace kolvu::test {
namespace {

// The bytes of a literal, NULs included.
template <size_t N> QByteArray raw(const char (&text)[N]) {
    // N - 1 drops the terminating NUL the compiler appends to every literal, so NULs inside the
    // literal survive where a plain const char* constructor would stop at the first one.
    return QByteArray(text, N - 1);
}

// Adds helpers to MaintenanceTest for counting titles and for a snapshot of everything a file
// could leave changed on the connection.
class SqlFileTest : public MaintenanceTest {
protected:
    // Counts buch rows whose Titel matches exactly, with the title bound as a parameter so quotes
    // or semicolons in it need no escaping; the tests read 1 or 0 to tell whether a write landed.
    int titled(const QString& titel) {
        return value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel = :t"),
                     {{QStringLiteral("t"), titel}})
            .toInt();
    }

    // What a statement could change on the program's connection for the rest of
    // the session, read back: "name=value" each.
    QStringList connectionSettings() {
        db::Database& database = dm().Database1;
        QStringList settings;
        for (const char* pragma : {"query_only",
                                   "locking_mode",
                                   "max_page_count",
                                   "hard_heap_limit",
                                   "soft_heap_limit",
                                   "journal_mode",
                                   "ignore_check_constraints",
                                   "foreign_keys",
                                   "recursive_triggers",
                                   "reverse_unordered_selects",
                                   "defer_foreign_keys",
                                   "synchronous",
                                   "cache_size",
                                   "busy_timeout",
                                   "temp_store",
                                   "cell_size_check",
                                   "automatic_index",
                                   "trusted_schema",
                                   "legacy_alter_table",
                                   "secure_delete",
                                   "cache_spill",
                                   "mmap_size",
                                   "threads",
                                   "analysis_limit",
                                   "journal_size_limit",
                                   "writable_schema",
                                   "fullfsync",
                                   "checkpoint_fullfsync",
                                   "user_version",
                                   "application_id",
                                   "auto_vacuum",
                                   "wal_autocheckpoint",

                                   "count_changes",
                                   "full_column_names"}) {
            const db::SqlRows rows =
                database.select(QStringLiteral("PRAGMA %1").arg(QString::fromUtf8(pragma)));
            settings << QString::fromUtf8(pragma) + QLatin1Char('=') + rows.value(0, 0).toString();
        }
        // case_sensitive_like has nothing to read: LIKE itself shows it.
        settings
            << QStringLiteral("like=") +
                   database.selectValue(QStringLiteral("SELECT ('a' LIKE 'A') || ('ä' LIKE 'Ä')")).toString();
        // Databases attached (the temporary one is listed from its first use on).
        for (const QVariantList& row : database.select(QStringLiteral("PRAGMA database_list")).rows) {
            // Leaving temp out keeps the snapshot equal whether or not a run touched temp; objects
            // left in temp are caught by the next loop instead.
            if (row.value(1).toString() != QLatin1String("temp")) {
                settings << QStringLiteral("database=") + row.value(1).toString();
            }
        }
        // Any table, view, index or trigger still in temp.sqlite_master is recorded as "temp=type
        // name", so a temp object that survives a run makes the lists differ.
        for (const QVariantList& row :
             database.select(QStringLiteral("SELECT type, name FROM temp.sqlite_master")).rows) {
            settings << QStringLiteral("temp=") + row.value(0).toString() + QLatin1Char(' ') +
                            row.value(1).toString();
        }
        return settings;
    }

    // The connection works as before: its settings, a write of the program, and
    // another computer reading afterwards.
    void expectConnectionAsBefore(const QStringList& before) {
        EXPECT_EQ(connectionSettings(), before);
        // An open transaction left behind would keep the program's later writes uncommitted and
        // invisible to other connections.
        EXPECT_FALSE(dm().Database1.inTransaction());
        // Shows the connection is not left read-only or locked; setting every Titel to 'Alt' also
        // restores the single seeded row for the next case.
        EXPECT_NO_THROW(dm().Database1.exec(QStringLiteral("UPDATE buch SET Titel = 'Alt'")));
        db::Database other;
        db::DatabaseOptions options;
        options.registerSession = false;
        options.busyTimeoutMs = 300;
        // A separate connection, with registerSession off and a 300 ms busy timeout, reads the
        // same file; it counts exactly 1 'Alt' row only if the write above was committed to disk
        // and no lock kept it out.
        other.open(dm().Database1.filePath(), options);
        EXPECT_EQ(other.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel = 'Alt'")).toInt(),
                  1);
    }
};

TEST_F(SqlFileTest, AllStatementsRunTogetherOrNoneDoes) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    // The first UPDATE has a semicolon inside its string and names the table as "buch.db", and a
    // comment stands between the statements; the count of 2 shows the file is split by SQL tokens,
    // not at every ';'.
    const QString two = writeFile(QStringLiteral("zwei.SQL"),
                                  "UPDATE \"buch.db\" SET Titel = 'Neu; mit Semikolon' WHERE Titel = 'Alt';\n"
                                  "-- Kommentar\nINSERT INTO buch (Titel) VALUES ('Zweites');\n");
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Diese 2 SQL-Anweisungen"), Yes);
    // The information box must match exactly: 2 statements, 2 changed rows (one updated, one
    // inserted), after a CRLF.
    dialogs().expectExactMessage(MsgType::Information,
                                 S(64606) + QStringLiteral("\r\nAnweisungen: 2, geänderte Datensätze: 2"));
    // runSqlFile returns the number of statements run, and false (0) on any refusal or failure.
    EXPECT_EQ(runSqlFile(dm(), two), 2);
    EXPECT_EQ(titled(QStringLiteral("Neu; mit Semikolon")), 1);
    // The open books table shows what the file wrote.
    EXPECT_EQ(dm().tblBuch.recordCount(), 2);

    // The trial run finds the failing statement before anything is asked.
    const QString failing = writeFile(QStringLiteral("fehler.SQL"),
                                      "UPDATE buch SET Titel = 'Nie';\nUPDATE gibtsnicht SET x = 1;");
    // No confirmation is queued here, because the trial run finds statement 2 failing and shows
    // only the error box.
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Anweisung 2 von 2, nichts wurde geändert"));
    EXPECT_FALSE(runSqlFile(dm(), failing));
    // The first UPDATE ran in the trial and was rolled back with the rest.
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
    // An empty file and a file of only comments and a bare ';' both give a warning, not an error.
    const Case cases[] = {
        {"empty", "", MsgType::Warning, "keine SQL-Anweisung"},
        {"only comments", "-- nichts\n/* auch nichts */ ;", MsgType::Warning, "keine SQL-Anweisung"},
    };
    for (const Case& c : cases) {
        dialogs().expectMessage(c.type, QString::fromUtf8(c.part));
        EXPECT_FALSE(runSqlFile(dm(), writeFile(QString::fromUtf8(c.name) + QStringLiteral(".SQL"), c.bytes)))
            << c.name;
    }
    // A path that does not exist gives a read error before any parsing.
    dialogs().expectMessage(MsgType::Error, QStringLiteral("kann nicht gelesen werden"));
    EXPECT_FALSE(runSqlFile(dm(), tempPath(QStringLiteral("fehlt.SQL"))));

    // Windows-1252 text is read as such.
    const QString ansi = writeFile(QStringLiteral("ansi.SQL"), "UPDATE buch SET Titel = 'M\xFC"
                                                               "de';");
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Müde"), Yes);
    dialogs().expectMessage(MsgType::Information, S(64606));
    EXPECT_EQ(runSqlFile(dm(), ansi), 1);
    EXPECT_EQ(titled(QStringLiteral("Müde")), 1);

    // A syntax error is reported with the offending token, here SETT, in the error text.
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
    // Each file mixes a transaction statement with ordinary ones, in upper, lower and mixed case
    // and after a comment. The COMMIT case puts a failing INSERT after the COMMIT, which must
    // never be reached.
    const Case cases[] = {
        {"commit", "UPDATE buch SET Titel = 'Neu';\nCOMMIT;\nINSERT INTO gibtsnicht VALUES (1);", "COMMIT"},
        {"end", "UPDATE buch SET Titel = 'Neu'; END; BEGIN;", "END"},
        {"rollback", "UPDATE buch SET Titel = 'Neu';\n/* zurück */ rollback;", "rollback"},
        {"savepoint", "SAVEPOINT a; UPDATE buch SET Titel = 'Neu'; RELEASE a;", "SAVEPOINT a"},
        {"begin", "Begin Transaction; UPDATE buch SET Titel = 'Neu';", "Begin Transaction"},
    };
    for (const Case& c : cases) {
        // The fragment ends in the closing quote “, so for example "SAVEPOINT a“" matches the
        // statement as it was written, case and name included.
        dialogs().expectMessage(MsgType::Error, QStringLiteral("%1“").arg(QString::fromUtf8(c.named)));
        EXPECT_FALSE(runSqlFile(dm(), writeFile(QString::fromUtf8(c.name) + QStringLiteral(".SQL"), c.bytes)))
            << c.name;
        // Nothing ran, so the seeded 'Alt' is untouched and no transaction is open.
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
    // A deferred BEGIN takes no lock until the first read, so the SELECT is what makes the reader
    // hold its read lock until the ROLLBACK below.
    reader.exec(QStringLiteral("BEGIN"));
    reader.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch"));
    // Shortens the program connection's wait for a lock to 50 ms, so the blocked commit fails
    // quickly.
    sqlite3_busy_timeout(dm().Database1.handle(), 50);

    // The question still comes, with 1 UPDATE touching 1 row; only the commit after the Yes runs
    // into the reader's lock.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("UPDATE – Anweisungen: 1, Datensätze: 1"),
                            Yes);
    dialogs().expectMessage(MsgType::Error, S(60202));
    EXPECT_FALSE(runSqlFile(dm(), update));
    // Once the reader lets go, Titel must still be 'Alt', which shows the failed commit was rolled
    // back and not left pending.
    reader.exec(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(dm().Database1.inTransaction());
    EXPECT_EQ(titled(QStringLiteral("Alt")), 1);
    EXPECT_EQ(titled(QStringLiteral("Neu")), 0);
}

TEST_F(SqlFileTest, TheQuestionListsEveryStatementAndCountsWhatEachKindTouches) {
    // Five books, 'Buch 0' to 'Buch 4', give the DELETE below a known count.
    for (int i = 0; i < 5; ++i) {
        copy({{QStringLiteral("Titel"), QStringLiteral("Buch %1").arg(i)}});
    }
    reader({{QStringLiteral("Name"), QStringLiteral("Adler")}});
    // A 3000-character title checks that the details list every statement in full, including the
    // statements after a long one.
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
    // The question is matched by its last statement and answered No, which ends the run without
    // changes.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("DROP TABLE status;"), No);
    EXPECT_FALSE(runSqlFile(dm(), file));
    const ShownBox& question = dialogs().shown().back();
    const QString lines = question.text;
    // The two UPDATEs add up to 2 rows, 1 from buch and 1 from kind. The DELETE is listed under
    // buch and counts 4, because the trial run first renamed 'Buch 0', leaving 'Buch 1' to 'Buch
    // 4' to match LIKE 'Buch%'. CREATE INDEX shows no row count.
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
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Anweisung 1 von 2, nichts wurde geändert"));
    EXPECT_FALSE(runSqlFile(dm(), file));
    const QString direct =
        writeFile(QStringLiteral("direkt.SQL"),
                  "UPDATE sqlite_master SET sql = 'CREATE TABLE kaputt (' WHERE name = 'status';");
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Anweisung 1 von 1, nichts wurde geändert"));
    EXPECT_FALSE(runSqlFile(dm(), direct));
    db::Database again;
    db::DatabaseOptions options;
    options.registerSession = false;
    // A fresh connection sees status still present and quick_check reporting ok, so no broken
    // schema entry reached the file.
    again.open(dm().Database1.filePath(), options);
    EXPECT_TRUE(again.tableExists(QStringLiteral("status")));
    EXPECT_EQ(again.selectValue(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

TEST_F(SqlFileTest, AFileThatIsNoTextInAKnownEncodingIsRefusedNamingThePlace) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* part;
    };
    const Case cases[] = {
        // SQLite stops reading a statement at a NUL: the run once never ended.
        {"nul", raw("UPDATE buch SET Titel = 'Neu';\n\0SELECT 2;\n"),
         "in Zeile 2 an Stelle 1 steht das Steuerzeichen NUL"},
        {"nul in a text", raw("UPDATE buch SET Titel = 'N\0eu';"),
         "in Zeile 1 an Stelle 27 steht das Steuerzeichen NUL"},
        {"utf-16 without its mark", raw("U\0P\0D\0A\0T\0E\0"),
         "in Zeile 1 an Stelle 2 steht das Steuerzeichen NUL"},
        {"a control character", "UPDATE buch\r\nSET Titel = 'Neu'\x1b;",
         "in Zeile 2 an Stelle 18 steht das Steuerzeichen U+001B"},
        {"a byte Windows-1252 does not have", "UPDATE buch SET Titel = 'Neu\x81';",
         "an Stelle 29 steht das Steuerzeichen U+0081"},
        {"utf-32", raw("\xFF\xFE\0\0U\0\0\0"), "keine Textdatei in einer bekannten Kodierung (UTF-8"},
        {"utf-16 cut in a character", raw("\xFF\xFEU\0P"),
         "keine Textdatei in einer bekannten Kodierung (UTF-8"},
        {"utf-8 mark before other bytes",
         "\xEF\xBB\xBFUPDATE buch SET Titel = 'M\xFC"
         "de';",
         "keine Textdatei in einer bekannten Kodierung (UTF-8"},
    };
    for (const Case& c : cases) {
        // Every case must leave the seeded 'Alt' and no open transaction, and the trace names the
        // case that broke that.
        SCOPED_TRACE(c.name);
        dialogs().expectMessage(MsgType::Error, QString::fromUtf8(c.part));
        EXPECT_FALSE(runSqlFile(dm(), writeFile(QStringLiteral("datei.SQL"), c.bytes)));
        EXPECT_EQ(titled(QStringLiteral("Alt")), 1);
        EXPECT_FALSE(dm().Database1.inTransaction());
    }
}

TEST_F(SqlFileTest, UnicodeFilesWithTheirByteOrderMarkAreRead) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    const QString statement = QStringLiteral("UPDATE buch SET Titel = 'Müde ∑' WHERE Titel = 'Alt';");
    // Builds UTF-16 by hand: the mark (FF FE for little-endian, FE FF for big-endian), then each
    // QChar's low and high byte in that order. ∑ fits in one 16-bit unit, so splitting unicode()
    // is enough.
    const auto utf16 = [&](bool little) {
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : statement) {
            const char low = char(c.unicode() & 0xFF);
            const char high = char(c.unicode() >> 8);
            bytes.append(little ? low : high).append(little ? high : low);
        }
        return bytes;
    };
    const std::pair<const char*, QByteArray> files[] = {
        {"utf-16 little-endian", utf16(true)},
        {"utf-16 big-endian", utf16(false)},
        {"utf-8 with its mark", QByteArray("\xEF\xBB\xBF") + statement.toUtf8()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // The confirmation must show the statement decoded back to the same text, ü and ∑
        // included.
        dialogs().expectMessage(MsgType::Confirmation, statement, Yes);
        dialogs().expectMessage(MsgType::Information, S(64606));
        EXPECT_EQ(runSqlFile(dm(), writeFile(QStringLiteral("unicode.SQL"), bytes)), 1);
        EXPECT_EQ(titled(QStringLiteral("Müde ∑")), 1);
        // Resets the title so the next encoding's WHERE Titel = 'Alt' matches again and the run
        // touches 1 row.
        dm().Database1.exec(QStringLiteral("UPDATE buch SET Titel = 'Alt'"));
    }
}

TEST_F(SqlFileTest, APragmaThatSetsSomethingIsRefusedAndTheConnectionStaysAsItWas) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    const QStringList before = connectionSettings();
    const char* pragmas[] = {
        "PRAGMA query_only=1",
        "PRAGMA locking_mode=EXCLUSIVE",
        "PRAGMA main.locking_mode = exclusive",
        "PRAGMA max_page_count=2",
        "PRAGMA hard_heap_limit=100000",
        "PRAGMA soft_heap_limit=100000",
        "PRAGMA journal_mode=MEMORY",
        "PRAGMA journal_mode=OFF",
        "PRAGMA case_sensitive_like=1",
        "PRAGMA ignore_check_constraints=1",
        "PRAGMA foreign_keys=ON",
        "PRAGMA recursive_triggers=1",
        "PRAGMA reverse_unordered_selects=1",
        "PRAGMA defer_foreign_keys=1",
        "PRAGMA synchronous=OFF",
        "PRAGMA cache_size=1",
        "PRAGMA temp.cache_size=3",
        "PRAGMA busy_timeout=1",
        "PRAGMA temp_store=MEMORY",
        "PRAGMA cell_size_check=1",
        "PRAGMA automatic_index=0",
        "PRAGMA trusted_schema=0",
        "PRAGMA legacy_alter_table=1",
        "PRAGMA secure_delete=1",
        "PRAGMA cache_spill=0",
        "PRAGMA mmap_size=1000000",
        "PRAGMA threads=4",
        "PRAGMA analysis_limit=1",
        "PRAGMA journal_size_limit=1",
        "PRAGMA writable_schema=1",
        "PRAGMA fullfsync=1",
        "PRAGMA checkpoint_fullfsync=1",
        "PRAGMA user_version=7",
        "PRAGMA application_id=5",
        "PRAGMA auto_vacuum=FULL",
        "PRAGMA wal_autocheckpoint=1",
        "PRAGMA count_changes=1",
        "PRAGMA full_column_names=1",
        "PRAGMA optimize",
        "PRAGMA shrink_memory",
        "PRAGMA incremental_vacuum",
        "PRAGMA wal_checkpoint",
        "pragma Query_Only = true",
        "PRAGMA unbekannt=1",
    };
    for (const char* pragma : pragmas) {
        SCOPED_TRACE(pragma);
        const QByteArray file =
            QByteArray("UPDATE buch SET Titel = 'Neu';\n") + pragma + ";\nUPDATE buch SET Titel = 'Neuer';";
        dialogs().expectMessage(MsgType::Error, QStringLiteral("Anweisung 2 von 3, nichts wurde geändert"));
        EXPECT_FALSE(runSqlFile(dm(), writeFile(QStringLiteral("pragma.SQL"), file)));
        EXPECT_TRUE(
            dialogs().shown().back().text.contains(QStringLiteral("Einstellung der Datenbankverbindung")));
        EXPECT_EQ(titled(QStringLiteral("Alt")), 1);
        expectConnectionAsBefore(before);
    }

    // PRAGMAs that only describe the tables or check the file are read.
    const QString reading = writeFile(QStringLiteral("lesen.SQL"),
                                      "PRAGMA table_info(buch);\nPRAGMA index_list(buch);\n"
                                      "PRAGMA quick_check;\nSELECT * FROM pragma_table_info('kind');\n"
                                      "UPDATE buch SET Titel = 'Neu';");
    // All five statements run and count toward the return value of 5, the reading ones included.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Diese 5 SQL-Anweisungen"), Yes);
    dialogs().expectMessage(MsgType::Information, S(64606));
    EXPECT_EQ(runSqlFile(dm(), reading), 5);
    EXPECT_EQ(titled(QStringLiteral("Neu")), 1);
}

TEST_F(SqlFileTest, ARefusedOrFailingFileLeavesTheConnectionAsItWas) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    const QStringList before = connectionSettings();
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* part;
    };
    // ATTACH and DETACH are refused even for ':memory:' and temp. The failing case creates a TEMP
    // table in statement 1, and the temp list of the snapshot must show it gone afterwards.
    const Case cases[] = {
        {"attach", "UPDATE buch SET Titel = 'Neu';\nATTACH ':memory:' AS m;\nCREATE TABLE m.x (a);",
         "hängt eine Datenbank an oder ab"},
        {"attach a file", "ATTACH 'fremd.db' AS f; CREATE TABLE f.x (a);", "hängt eine Datenbank an oder ab"},
        {"detach", "DETACH temp;", "hängt eine Datenbank an oder ab"},
        {"nul", raw("UPDATE buch SET Titel = 'Neu';\n\0SELECT 2;\n"), "Steuerzeichen NUL"},
        {"a failing statement",
         "CREATE TEMP TABLE t (a); UPDATE buch SET Titel = 'Neu'; UPDATE gibtsnicht SET x = 1;",
         "Anweisung 3 von 3, nichts wurde geändert"},
        {"transaction control", "UPDATE buch SET Titel = 'Neu'; COMMIT;",
         "eine Transaktion beginnt oder beendet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().expectMessage(MsgType::Error, QString::fromUtf8(c.part));
        EXPECT_FALSE(runSqlFile(dm(), writeFile(QStringLiteral("datei.SQL"), c.bytes)));
        EXPECT_EQ(titled(QStringLiteral("Alt")), 1);
        expectConnectionAsBefore(before);
    }
    // The relative name resolves against the working directory; no such file there shows the
    // ATTACH case never ran.
    EXPECT_FALSE(QFile::exists(QStringLiteral("fremd.db")));
}

TEST_F(SqlFileTest, TheTemporaryObjectsOfAFileGoWhenItHasRun) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Alt")}});
    const QStringList before = connectionSettings();
    // The file hides main.buch behind a temp table of the same name, adds a temp view and a temp
    // trigger that aborts every insert into main.buch, then updates main.buch through the temp
    // copy.
    const QString file =
        writeFile(QStringLiteral("temp.SQL"),
                  "CREATE TEMP TABLE buch AS SELECT * FROM main.buch;\n"
                  "CREATE TEMP VIEW alte AS SELECT * FROM main.buch;\n"
                  "CREATE TEMP TRIGGER gesperrt BEFORE INSERT ON main.buch BEGIN\n"
                  "  SELECT RAISE(ABORT, 'gesperrt');\nEND;\n"
                  "UPDATE main.buch SET Titel = 'Neu' WHERE Id IN (SELECT Id FROM temp.buch);");
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Diese 4 SQL-Anweisungen"), Yes);
    dialogs().expectMessage(MsgType::Information, S(64606));
    EXPECT_EQ(runSqlFile(dm(), file), 4);
    EXPECT_EQ(titled(QStringLiteral("Neu")), 1);
    // The program's later work reaches the table itself, and no trigger of the file acts on it.
    copy({{QStringLiteral("Titel"), QStringLiteral("Danach")}});
    EXPECT_EQ(titled(QStringLiteral("Danach")), 1);
    // Both rows are restored first, because expectConnectionAsBefore sets every title to 'Alt' and
    // then expects exactly 1 such row.
    dm().Database1.exec(QStringLiteral("UPDATE buch SET Titel = 'Alt' WHERE Titel = 'Neu'"));
    dm().Database1.exec(QStringLiteral("DELETE FROM buch WHERE Titel = 'Danach'"));
    expectConnectionAsBefore(before);
}

TEST_F(SqlFileTest, DroppingATableIsShownAskedAndNeedsUserAdministration) {
    const QString drop = writeFile(QStringLiteral("drop.SQL"), "/* weg */ DROP TABLE status");
    // Dropping asks twice: the summary is answered Yes, then the warning that a whole table is
    // deleted is answered No, which stops the run.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("DROP TABLE status"), Yes);
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("löscht eine ganze Tabelle"), No);
    EXPECT_FALSE(runSqlFile(dm(), drop));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'status'")).toInt(), 1);

    // With UserAdminRecht false, the exact warning is the only box expected, so the run stops
    // before the trial run and its question.
    dm().UserAdminRecht = false;
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_FALSE(runSqlFile(dm(), drop));
}

} // namespace
} // namespace kolvu::test
