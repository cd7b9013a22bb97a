// The start-up of the data module: settings copies, the forced reorganisation,
// a failed opening with its second try, and the repair path.

#include "tests/data/dm/DataModuleFixture.h"
#include "tests/support/ActingDialogs.h"
#include "tests/support/FileFlags.h"

#include "common/PasswordHash.h"
#include "common/StringTable.h"
#include "data/CreateDatabase.h"
#include "data/Schema.h"
#include "platform/core/Settings.h"
#include "platform/db/DotLock.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/LockProtocol.h"
#include "platform/db/ThisProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace kolvu::test {
namespace {

// Drives the data module's start through DataModuleCreate or the fixture's startedDataModule
// against prepared database files, then checks what the module read, which dialogs it showed and
// what it left on disk. Each test first shapes the file through the fixture's SQL connection, then
// closes that connection or keeps it holding a lock. It builds the module with makeDataModule,
// connects handlers to the module's request signals through answer, and queues every expected box
// with its answer before the start. Parameterised suites reuse this fixture for settings rows,
// repair answers, missing files, locks, read failures and foreign dot locks.
class StartupTest : public DataModuleTest {
protected:
    // Path of the file whose presence asks the start for a reorganisation, built from the
    // fixture's folder() and the module's name for that file.
    QString marker() const { return folder() + TdmVudadov::ForceReindexFileName(); }

    // Creates the file or empties it, then writes the bytes; a failed ASSERT here only leaves this
    // helper, and the calling test goes on.
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
    // empty one compare alike.
    QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Replaces the database by one that cannot be read.
    void damageDatabase() {
        // The fixture's connection is closed first, so it does not hold the file while its bytes
        // are replaced.
        closeSql();
        // 25 characters repeated 200 times give 5000 bytes of text with no database header, so any
        // opening of the file fails.
        writeFile(databaseFile(), QByteArray("Das ist keine Datenbank. ").repeated(200));
    }

    // What a reorganisation that repairs the file does: a new database in its place.
    void recreateDatabase() {
        // Closes the connection, deletes the file and builds a new database at the same path; on
        // failure the assertion prints the error text that createDatabase filled in.
        closeSql();
        QFile::remove(databaseFile());
        QString error;
        ASSERT_TRUE(createDatabase(databaseFile(), &error)) << error.toStdString();
    }

    // Queues one plain message with the text S(64720); tests on the repair path queue it once for
    // each failed opening.
    void expectOpeningFailed() { dialogs().expectMessage(MsgType::Plain, S(64720)); }

    // A computer that died in the middle of a write: the changed pages have
    // spilled into the file, the old ones wait in the journal. A copy of both
    // in a data folder of its own, which the alias now names.
    QString leaveACrash() {
        // Two thousand copies with distinct random titles give the table enough pages that the
        // update below cannot stay inside a two-page cache.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO buch (Titel, Inventarnummer, Medientyp) "
                            "SELECT 'Buch ' || i || ' ' || hex(randomblob(20)), i, 2 FROM n"));
        // The fixture connection is closed, so only the writer below works on the file.
        closeSql();
        db::Database writer;
        db::DatabaseOptions options;
        // The writer registers no session and may not create a file, so it opens the existing
        // database as it stands.
        options.registerSession = false;
        options.create = false;
        writer.open(databaseFile(), options);
        // A cache of two pages makes SQLite spill changed pages into the database file before any
        // commit, after their originals went into the rollback journal.
        writer.exec(QStringLiteral("PRAGMA cache_size = 2"));
        // The open transaction rewrites every title, so at the moment of the copy the file and its
        // journal both hold a half-done write.
        writer.begin();
        writer.exec(QStringLiteral("UPDATE buch SET Titel = 'halb geschrieben'"));
        const QString crashed = rootDir() + QStringLiteral("/Absturz/DATEN/");
        EXPECT_TRUE(QDir().mkpath(crashed));
        // Copies the database and then its journal, under the default file name, into the new
        // folder; the journal is what lets the next opening roll the copy back.
        for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
            EXPECT_TRUE(
                QFile::copy(databaseFile() + suffix, crashed + db::Database::defaultFileName() + suffix))
                << suffix.toStdString();
        }
        // The original is rolled back and closed, so only the copy keeps the cut-off write.
        writer.rollback();
        writer.close();
        // Points the module's alias at the copy, so the next start opens the crashed file and not
        // the fixture's own.
        EXPECT_TRUE(db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), crashed));
        return crashed;
    }
};

TEST_F(StartupTest, CopiesTheSettingsOfAFreshDatabase) {
    // ScaleFactor 0 and a NULL Passwort are stored on purpose: the checks below expect 100 and an
    // empty password with the user logged in.
    exec(QStringLiteral(
        "UPDATE vorgaben SET MaxVudadov = 7, MaxKlasse = '10', reservierungszeit = 14, FoermlicheAnrede = "
        "'T', "
        "MailMitClient = '2', SpeichernFragen = 'T', InvNrAuto = 'F', ScaleFactor = 0, Proxy = "
        "'proxy.schule', "
        "ProxyConnection = 'http', ProxyUsername = 'anna', ProxyPort = 8080, Passwort = NULL"));
    // The proxy password is taken from the user's settings, not from the table row.
    userSettings()->setValue(TdmVudadov::ProxyPasswordSettingsKey(), QStringLiteral("geheim"));

    TdmVudadov& module = startedDataModule();

    EXPECT_EQ(module.MaxVudadov, 7);
    EXPECT_EQ(module.MaxKlasse, QStringLiteral("10"));
    EXPECT_EQ(module.ReservierungsTage, 14);
    EXPECT_EQ(module.FoermlicheAnrede, QStringLiteral("T"));
    EXPECT_EQ(module.Mailversand, 2);
    EXPECT_TRUE(module.SpeichernFragen());
    EXPECT_FALSE(module.InvNrAuto());
    // The stored 0 is read as 100.
    EXPECT_EQ(module.Scalefactor, 100);
    EXPECT_EQ(module.Proxy, QStringLiteral("proxy.schule"));
    EXPECT_EQ(module.ProxyConnection, QStringLiteral("http"));
    EXPECT_EQ(module.ProxyUsername, QStringLiteral("anna"));
    EXPECT_EQ(module.ProxyPort, 8080);
    EXPECT_EQ(module.ProxyPassword, QStringLiteral("geheim"));
    EXPECT_TRUE(module.Passwort.isEmpty());
    // Logged in because no settings password is stored.
    EXPECT_TRUE(module.Angemeldet);
    EXPECT_EQ(module.AusleiheText, S(64708));
    EXPECT_EQ(module.RueckgabeText, S(64709));
    // Besides matching the string table, the two texts must be exactly these words.
    EXPECT_EQ(module.AusleiheText, QStringLiteral("Ausleihe"));
    EXPECT_EQ(module.RueckgabeText, QString::fromUtf8("Rückgabe"));
    EXPECT_FALSE(module.CopyMode);
    EXPECT_FALSE(module.ImportMode);
    EXPECT_EQ(module.LeihModus, TLeihModus::Rueckgabe);

    // What stays open for the whole run; the settings table is opened for single reads only.
    for (db::DataSet* open : std::initializer_list<db::DataSet*>{
             &module.tblAutor, &module.tblVerlag, &module.tblKind, &module.tblProtokoll, &module.qryProtokoll,
             &module.tblMedientyp, &module.tblStatus, &module.tblBuch}) {
        EXPECT_TRUE(open->active()) << open->name().toStdString();
    }
    EXPECT_FALSE(module.tblVorgaben.active());
    // The children table stays open behind a filter that shows only rows with aktiv='T'.
    EXPECT_TRUE(module.tblKind.filtered());
    EXPECT_EQ(module.tblKind.filter(), QStringLiteral("aktiv='T'"));
}

// A long log is not read into memory at the start: the log table keeps only its
// row ids, the log query the newest rows; a loan still adds its row to both.
TEST_F(StartupTest, TheStartReadsNoLongLog) {
    // Rows 1 to 1500 are dated January, rows 1501 to 2499 February and row 2500 March, so the
    // newest 1000 rows begin in February.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
                        "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) "
                        "SELECT CASE WHEN i <= 1500 THEN '2024-01-01' WHEN i < 2500 THEN '2024-02-01' "
                        "ELSE '2024-03-01' END, 'Ausleihe', i, i FROM n"));
    TdmVudadov& module = startedDataModule();
    EXPECT_TRUE(module.tblProtokoll.paged());
    // Although paged, the table still reports all 2500 rows.
    EXPECT_EQ(module.tblProtokoll.recordCount(), 2500);
    // The query holds the newest 1000 rows, ids 1501 to 2500: its last row is the March one and
    // its first a February one.
    EXPECT_EQ(module.qryProtokoll.recordCount(), 1000);
    module.qryProtokoll.last();
    EXPECT_EQ(module.qryProtokoll.fieldByName(QStringLiteral("Datum")).asDate(), QDate(2024, 3, 1));
    module.qryProtokoll.first();
    EXPECT_EQ(module.qryProtokoll.fieldByName(QStringLiteral("Datum")).asDate(), QDate(2024, 2, 1));

    // An appended and posted row gets the next id, 2501, and the paged table places it as record
    // 2501, after every earlier row.
    module.tblProtokoll.append();
    module.tblProtokoll.fieldByName(QStringLiteral("Aktion")).setAsString(QStringLiteral("Ausleihe"));
    module.tblProtokoll.post();
    EXPECT_EQ(module.tblProtokoll.fieldByName(QStringLiteral("Id")).asInteger(), 2501);
    EXPECT_EQ(module.tblProtokoll.recNo(), 2501);
    // Moving to the first record still reaches the oldest row, whose Kind_id is 1.
    module.tblProtokoll.first();
    EXPECT_EQ(module.tblProtokoll.fieldByName(QStringLiteral("Kind_id")).asInteger(), 1);
}

// The read-ahead after the start: what the user does meanwhile is served
// between its pieces, and afterwards every table holds what the file holds,
// the copies in their order and their title order as the file gives it.
TEST_F(StartupTest, TheTablesAreReadAheadWhileTheWindowIsServed) {
    // Titles rotate through four spellings that differ only in case, in the umlaut or in ß against
    // ss, each followed by a number falling from 2999 at i = 1 to 0 at i = 3000, so title order
    // and id order differ and the collation decides among near-equal titles.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO buch (Titel, Inventarnummer, Medientyp) "
                        "SELECT CASE i % 4 WHEN 0 THEN 'Öl ' WHEN 1 THEN 'ol ' WHEN 2 THEN 'Straße ' "
                        "ELSE 'Strasse ' END || (3000 - i), i, 2 FROM n"));
    // 2500 log rows that the read-ahead has to read as well.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
                        "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) "
                        "SELECT '2024-01-01', 'Ausleihe', i, i FROM n"));
    TdmVudadov& module = startedDataModule();
    bool readAhead = false;
    bool clickServedMeanwhile = false;
    // The flag is set only when the module signals that the read-ahead has ended.
    QObject::connect(&module, &TdmVudadov::tablesReadAhead, &module, [&readAhead] { readAhead = true; });
    // ReadTablesAhead returns with the reading unfinished; the rest happens while the event loop
    // runs, which the check of clickServedMeanwhile proves.
    module.ReadTablesAhead();
    // A click that comes while the reading has begun.
    QTimer::singleShot(0, &module, [&] { clickServedMeanwhile = !readAhead; });
    QElapsedTimer waited;
    waited.start();
    // Runs events for at most 50 ms at a time until the signal arrives, giving up after 60 seconds
    // so that a hung read-ahead fails the assertion below.
    while (!readAhead && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(readAhead);
    EXPECT_TRUE(clickServedMeanwhile);
    for (db::Table* table : {&module.tblMedientyp, &module.tblAutor, &module.tblVerlag, &module.tblStatus,
                             &module.tblKind, &module.tblBuch, &module.tblProtokoll}) {
        // Every table must report its rows as read.
        EXPECT_TRUE(table->rowsRead()) << table->name().toStdString();
    }
    EXPECT_EQ(module.tblProtokoll.recordCount(), 2500);
    // Walks the table from its first record to its last in the current index and collects the ids.
    auto ids = [](db::Table& table) {
        QList<qint64> result;
        for (table.first(); !table.eof(); table.next()) {
            result << table.fieldByName(QStringLiteral("Id")).asLargeInt();
        }
        return result;
    };
    // Asks the file itself, through the fixture's connection, for the copy ids in the given order.
    auto fileIds = [this](const QString& orderBy) {
        QList<qint64> result;
        const db::SqlRows rows = sql().select(QStringLiteral("SELECT Id FROM buch ORDER BY ") + orderBy);
        for (int i = 0; i < rows.size(); ++i) {
            result << rows.value(i, 0).toLongLong();
        }
        return result;
    };
    // In the default index the copies come in id order.
    EXPECT_EQ(ids(module.tblBuch), fileIds(QStringLiteral("Id")));
    // With the title index the order must equal the file's order by title under GERMAN_NOCASE,
    // with rowid breaking ties between titles that the collation treats as equal.
    module.tblBuch.setIndexName(TdmVudadov::CopiesTitleIndex());
    EXPECT_EQ(ids(module.tblBuch), fileIds(QStringLiteral("Titel COLLATE GERMAN_NOCASE, rowid")));
}

TEST_F(StartupTest, AStoredSettingsPasswordLocksTheSettings) {
    // A non-empty Passwort keeps the user logged out, and the module keeps the stored text
    // unchanged.
    exec(QStringLiteral("UPDATE vorgaben SET Passwort = 'pbkdf2$...'"));
    TdmVudadov& module = startedDataModule();
    EXPECT_FALSE(module.Angemeldet);
    EXPECT_EQ(module.Passwort, QStringLiteral("pbkdf2$..."));
}

// One stored settings row and what the module must read from it.
struct SettingsRowCase {
    // Text stored in MailMitClient.
    const char* mailMitClient;
    // The Mailversand number expected from that text.
    int mailversand;
    const char* yesNo; // SpeichernFragen and InvNrAuto
    // Expected result of both SpeichernFragen() and InvNrAuto().
    bool yes;
};

// Runs the StartupTest fixture once for each SettingsRowCase.
class SettingsRowTest : public StartupTest, public ::testing::WithParamInterface<SettingsRowCase> {};

// Lenient numbers, only "T" is yes, and reading the row never writes it.
TEST_P(SettingsRowTest, ReadsTheRowAsItIsAndWritesNothing) {
    const SettingsRowCase& c = GetParam();
    // Both yes/no columns receive the same text, bound as a parameter.
    exec(QStringLiteral("UPDATE vorgaben SET MailMitClient = :m, SpeichernFragen = :s, InvNrAuto = :s"),
         {{QStringLiteral("m"), QString::fromUtf8(c.mailMitClient)},
          {QStringLiteral("s"), QString::fromUtf8(c.yesNo)}});
    // The trigger adds a row to writes for every update of vorgaben, so any write by the start
    // shows up as a count above zero.
    exec(QStringLiteral("CREATE TABLE writes (n INTEGER)"));
    exec(QStringLiteral(
        "CREATE TRIGGER vorgaben_written AFTER UPDATE ON vorgaben BEGIN INSERT INTO writes VALUES (1); END"));

    TdmVudadov& module = startedDataModule();

    EXPECT_EQ(module.Mailversand, c.mailversand);
    EXPECT_EQ(module.SpeichernFragen(), c.yes);
    EXPECT_EQ(module.InvNrAuto(), c.yes);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM writes")).toInt(), 0);
    // The stored texts must be unchanged; COALESCE makes NULL and empty text compare alike in case
    // the empty value is stored as NULL.
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT COALESCE(SpeichernFragen, '') || '/' || COALESCE(InvNrAuto, '') FROM vorgaben"))
            .toString(),
        QString::fromUtf8(c.yesNo) + QLatin1Char('/') + QString::fromUtf8(c.yesNo));
}

// Worked cases: "x" and empty text read as 0, while "3" reads as 3; of "T", "F", "J", "t" and
// empty text only "T" yields true, so the check depends on case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRowTest,
    ::testing::Values(SettingsRowCase{"1", 1, "T", true}, SettingsRowCase{"", 0, "F", false},
                      SettingsRowCase{"x", 0, "F", false}, SettingsRowCase{"3", 3, "J", false},
                      SettingsRowCase{"0", 0, "", false}, SettingsRowCase{"2", 2, "t", false}));

TEST_F(StartupTest, AReorganisationMarkerRunsTheReorganisationBeforeTheTablesOpen) {
    writeFile(marker(), "1");
    // The module is built without starting, so the handler can be connected before
    // DataModuleCreate.
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    // Inside the reorganisation the copies table is still closed and the marker still exists, so
    // the marker goes only after the reorganisation has run.
    answer(module, &TdmVudadov::reorganisationWanted, [&] {
        ++reorganisations;
        EXPECT_FALSE(module.tblBuch.active());
        EXPECT_TRUE(QFileInfo::exists(marker()));
    });
    // An information box about the reorganisation is expected first.
    dialogs().expectMessage(MsgType::Information, S(64721));

    EXPECT_TRUE(module.DataModuleCreate());
    // Exactly one reorganisation, after which the marker is gone and the tables are open.
    EXPECT_EQ(reorganisations, 1);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_TRUE(module.tblBuch.active());
}

TEST_F(StartupTest, AMarkerThatCannotBeDeletedIsNamedAndTheStartGoesOn) {
    // A folder of that name cannot be removed as a file, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(marker() + QStringLiteral("/inhalt")));
    // mkpath made a folder with a subfolder at the marker's path, so deleting the marker fails
    // while the reorganisation is still requested.
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    answer(module, &TdmVudadov::reorganisationWanted, [&] { ++reorganisations; });
    dialogs().expectMessage(MsgType::Information, S(64721));
    // The warning must be exactly S(64714) filled in with the marker path in native separators.
    dialogs().expectExactMessage(MsgType::Warning, S(64714, QDir::toNativeSeparators(marker())));

    // The start still succeeds and opens the tables after its one reorganisation.
    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_EQ(reorganisations, 1);
    EXPECT_TRUE(module.tblBuch.active());
}

TEST_F(StartupTest, AFailedReorganisationKeepsTheMarkerForTheNextStart) {
    writeFile(marker(), "1");
    TdmVudadov& module = makeDataModule();
    // A db::Error thrown by the handler stands for a reorganisation that failed.
    answer(module, &TdmVudadov::reorganisationWanted,
           [] { throw db::Error(QStringLiteral("Die Tabelle buch ist gesperrt.")); });
    dialogs().expectMessage(MsgType::Information, S(64721));
    // The error's text is shown as it is, in an error box of its own.
    dialogs().expectExactMessage(MsgType::Error, QStringLiteral("Die Tabelle buch ist gesperrt."));

    // The start itself still reports success.
    EXPECT_TRUE(module.DataModuleCreate());
    // The marker survives, so the next start asks for the reorganisation again.
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(StartupTest, OpeningFailsOnceAndSucceedsAfterTheReorganisation) {
    // The schema description of the author table is taken before the table is dropped, so the
    // handler can rebuild the table and each of its indexes as the schema defines them.
    const schema::Table* autor = schema::table(u"Autor");
    ASSERT_NE(autor, nullptr);
    exec(QStringLiteral("DROP TABLE autor"));
    // Closed, so the module's first opening meets the file without the fixture's connection.
    closeSql();
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    answer(module, &TdmVudadov::reorganisationWanted, [&] {
        ++reorganisations;
        exec(schema::createTableSql(*autor));
        for (const schema::Index& index : autor->indexes) {
            exec(schema::createIndexSql(*autor, index));
        }
        // Closed again after the rebuild, so the fixture holds no connection when the module opens
        // the file a second time.
        closeSql();
    });
    // One failed opening is reported, as S(64720) followed by "\n\r", before the second opening
    // succeeds.
    dialogs().expectMessage(MsgType::Plain, S(64720) + QStringLiteral("\n\r"));

    EXPECT_TRUE(module.DataModuleCreate());
    // One reorganisation suffices; afterwards the rebuilt author table is open and the user is
    // logged in.
    EXPECT_EQ(reorganisations, 1);
    EXPECT_TRUE(module.tblAutor.active());
    EXPECT_TRUE(module.Angemeldet);
}

// A file that does not fit this program (here: a table is missing) is adapted
// by the reorganisation, but only while no other computer works on it.
TEST_F(StartupTest, WhileAnotherComputerWorksAFileThatDoesNotFitIsNeitherUpgradedNorRepaired) {
    // Without the author table the file no longer fits the program's schema.
    exec(QStringLiteral("DROP TABLE autor"));
    // Creates the session table only if the file has none, with these columns.
    exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvu_sessions (Id INTEGER PRIMARY KEY AUTOINCREMENT, Host TEXT, "
        "Pid INTEGER, BootId TEXT, ProcessStart TEXT, Started TEXT, Heartbeat INTEGER)"));
    // A session row whose heartbeat is the current Unix second names another host and process, so
    // the file looks in use elsewhere.
    exec(QStringLiteral(
        "INSERT INTO kolvu_sessions (Host, Pid, Started, Heartbeat) VALUES ('PC-Ausleihe', 4711, "
        "'2024-03-01 08:00:00', CAST(strftime('%s','now') AS INTEGER))"));
    closeSql();
    TdmVudadov& module = makeDataModule();
    // Each of these handlers fails the test if it is ever called.
    answer(module, &TdmVudadov::reorganisationWanted,
           [] { ADD_FAILURE() << "reorganised beside another computer"; });
    answer(module, &TdmVudadov::backupWanted, [] { ADD_FAILURE() << "backup offered"; });
    answer(module, &TdmVudadov::restoreWanted, [] { ADD_FAILURE() << "restore offered"; });
    // The first warning names the other computer and is answered Retry; the second, saying the
    // file must be repaired or adapted to this program version, is answered Cancel.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("PC-Ausleihe (PID 4711)"), Retry);
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("muss repariert oder an diese Programmversion"),
                            Cancel);

    EXPECT_FALSE(module.DataModuleCreate());
    // No box may contain the first 40 characters of the text that expectOpeningFailed queues.
    for (const ShownBox& box : dialogs().shown()) {
        EXPECT_FALSE(box.text.contains(S(64720).left(40))) << box.text.toStdString();
    }
}

// Alone means proven alone: when the look at who else works on the file
// fails, the file is not adapted either, and the user is told why.
TEST_F(StartupTest, WhenNobodyCanTellWhoElseWorksAFileThatDoesNotFitIsNeitherUpgradedNorRepaired) {
    exec(QStringLiteral("DROP TABLE autor"));
    // A session table that cannot be read as such.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kolvu_sessions (Wer TEXT)"));
    closeSql();
    TdmVudadov& module = makeDataModule();
    answer(module, &TdmVudadov::reorganisationWanted,
           [] { ADD_FAILURE() << "reorganised without knowing who else works on the file"; });
    answer(module, &TdmVudadov::backupWanted, [] { ADD_FAILURE() << "backup offered"; });
    answer(module, &TdmVudadov::restoreWanted, [] { ADD_FAILURE() << "restore offered"; });
    // A single warning, answered Cancel, says the other users could not be determined.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("ließ sich nicht feststellen"), Cancel);

    EXPECT_FALSE(module.DataModuleCreate());
    // No box may contain the opening of the text that expectOpeningFailed queues.
    for (const ShownBox& box : dialogs().shown()) {
        EXPECT_FALSE(box.text.contains(S(64720).left(40))) << box.text.toStdString();
    }
}

TEST_F(StartupTest, ADamagedFileIsRepairedByTheReorganisation) {
    damageDatabase();
    TdmVudadov& module = makeDataModule();
    // The handler puts a new database in the file's place, so the second opening succeeds.
    answer(module, &TdmVudadov::reorganisationWanted, [&] { recreateDatabase(); });
    // One failed opening is reported before the reorganisation.
    expectOpeningFailed();

    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_TRUE(module.tblBuch.active());
}

// Answers to the backup and restore questions on the repair path, and whether the main window is
// requested.
struct RepairCase {
    // Answer to the backup question.
    Button backup;
    // Answer to the restore question.
    Button restore;
    // 1 when the main window is expected to be requested, else 0.
    int mainWindows;
};

class RepairPathTest : public StartupTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(RepairPathTest, OffersBackupAndRestoreAndEnds) {
    const RepairCase& c = GetParam();
    damageDatabase();
    // The damaged bytes are kept to prove at the end that the start wrote nothing.
    const QByteArray damaged = readFile(databaseFile());
    TdmVudadov& module = makeDataModule();
    QStringList calls;
    // Each handler only records its name, so the order of the requests can be compared.
    answer(module, &TdmVudadov::reorganisationWanted, [&] { calls << QStringLiteral("reorganisation"); });
    answer(module, &TdmVudadov::mainWindowWanted, [&] { calls << QStringLiteral("main window"); });
    answer(module, &TdmVudadov::backupWanted, [&] { calls << QStringLiteral("backup"); });
    answer(module, &TdmVudadov::restoreWanted, [&] { calls << QStringLiteral("restore"); });
    // Two failed openings are reported, matching the two reorganisations recorded below.
    expectOpeningFailed();
    expectOpeningFailed();
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Confirmation, S(64719), c.backup);
    dialogs().expectMessage(MsgType::Confirmation, S(64688), c.restore);
    dialogs().expectMessage(MsgType::Information, S(64689));

    EXPECT_FALSE(module.DataModuleCreate());

    // Worked example: for {Yes, No, 1} the expected order is reorganisation, reorganisation, main
    // window, backup.
    QStringList expected{QStringLiteral("reorganisation"), QStringLiteral("reorganisation")};
    if (c.mainWindows > 0) {
        expected << QStringLiteral("main window");
    }
    if (c.backup == Yes) {
        expected << QStringLiteral("backup");
    }
    if (c.restore == Yes) {
        expected << QStringLiteral("restore");
    }
    EXPECT_EQ(calls, expected);
    // The tables stay closed after the repair path.
    EXPECT_FALSE(module.tblBuch.active());
    // Nothing was written into the damaged file.
    EXPECT_EQ(readFile(databaseFile()), damaged);
}

// In these cases the main window is requested exactly when backup or restore is answered Yes.
INSTANTIATE_TEST_SUITE_P(Answers, RepairPathTest,
                         ::testing::Values(RepairCase{Yes, No, 1}, RepairCase{No, Yes, 1},
                                           RepairCase{Yes, Yes, 1}, RepairCase{No, No, 0}));

// A missing file and one of 0 bytes are alike: neither is old nor damaged. The
// user chooses a restore or a new database, and nothing is written before.
struct MissingCase {
    // Name used for the case in test names and printed output.
    const char* name;
    bool empty;         // a file of 0 bytes, else none
    bool withRestore;   // a restore command is there to offer
    Button restore;     // to the restore question
    bool restoreBrings; // the restore puts a database in place
    Button newDatabase; // to the question for a new database (when asked)
    // Whether DataModuleCreate is to return true.
    bool started;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class MissingDatabaseTest : public StartupTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingDatabaseTest, OffersARestoreOrANewDatabaseAndWritesNothingBeforeTheChoice) {
    const MissingCase& c = GetParam();
    closeSql();
    const QString saved = rootDir() + QStringLiteral("/gesichert.sqlite");
    // The database is moved aside rather than deleted, so a restore can copy it back.
    ASSERT_TRUE(QFile::rename(databaseFile(), saved));
    if (c.empty) {
        // A file of 0 bytes at the database path.
        writeFile(databaseFile(), {});
    }
    TdmVudadov& module = makeDataModule();
    answer(module, &TdmVudadov::reorganisationWanted, [] { ADD_FAILURE() << "reorganised"; });
    if (c.withRestore) {
        // The handler exists only when a restore can be offered; it copies the saved file back
        // only when the case says the restore brings one.
        answer(module, &TdmVudadov::restoreWanted, [&] {
            if (c.restoreBrings) {
                QFile::remove(databaseFile());
                ASSERT_TRUE(QFile::copy(saved, databaseFile()));
            }
        });
    }
    // Part of the first warning: the file is either empty with 0 bytes or was not found.
    const QString what =
        c.empty ? QStringLiteral("ist leer (0 Byte)") : QStringLiteral("wurde nicht gefunden");
    if (c.withRestore) {
        dialogs().expectMessage(MsgType::Warning, what, c.restore);
    }
    // The new-database question follows unless a restore was offered, accepted and brought a file.
    // EmptyRestored (true, Yes, true) gives false, so no question;
    // EmptyRestoreBroughtNothingThenNew (true, Yes, false) gives true.
    const bool askedForNew = !c.withRestore || c.restore != Yes || !c.restoreBrings;
    if (askedForNew) {
        // It is a Confirmation after a restore offer and a Warning when it is the first box.
        dialogs().expectMessage(c.withRestore ? MsgType::Confirmation : MsgType::Warning,
                                QStringLiteral("neue, leere Datenbank"), c.newDatabase);
    }
    if (!c.started) {
        // A box saying the program ends is expected when the start fails.
        dialogs().expectMessage(MsgType::Information, QStringLiteral("Kolvu wird beendet"));
    }
    // What the file holds while the user is asked.
    QList<qint64> sizes;
    // The callback runs as boxes are shown; it records the file size, -1 when there is no file,
    // and checks that no journal exists.
    ActingDialogs acting(dialogs(), [&] {
        sizes << (QFileInfo::exists(databaseFile()) ? QFileInfo(databaseFile()).size() : -1);
        EXPECT_FALSE(QFileInfo::exists(databaseFile() + QStringLiteral("-journal")));
    });

    EXPECT_EQ(module.DataModuleCreate(), c.started);

    // Every recorded size must still be 0 for an empty file or -1 for a missing one, so nothing
    // was written before the user chose.
    for (qint64 size : sizes) {
        EXPECT_EQ(size, c.empty ? 0 : -1);
    }
    EXPECT_EQ(module.tblBuch.active(), c.started);
    if (!c.started) {
        // Without a start the path keeps its first state: an empty file stays at 0 bytes, a
        // missing one stays missing.
        EXPECT_EQ(QFileInfo::exists(databaseFile()), c.empty);
        if (c.empty) {
            EXPECT_EQ(QFileInfo(databaseFile()).size(), 0);
        }
    }
}

// The last lambda names each generated test after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Answers, MissingDatabaseTest,
    ::testing::Values(MissingCase{"MissingNothingChosen", false, false, No, false, No, false},
                      MissingCase{"EmptyNothingChosen", true, false, No, false, No, false},
                      MissingCase{"EmptyNewDatabase", true, false, No, false, Yes, true},
                      MissingCase{"MissingNewDatabase", false, false, No, false, Yes, true},
                      MissingCase{"EmptyRestored", true, true, Yes, true, No, true},
                      MissingCase{"EmptyRestoreDeclined", true, true, No, false, No, false},
                      MissingCase{"EmptyRestoreBroughtNothingThenNew", true, true, Yes, false, Yes, true}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AFailingReorganisationLeadsToTheRepairPath) {
    damageDatabase();
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    // Every reorganisation counts itself and throws, so each attempt fails.
    answer(module, &TdmVudadov::reorganisationWanted, [&] {
        ++reorganisations;
        throw db::Error(QStringLiteral("Die Reorganisation ist fehlgeschlagen."));
    });
    expectOpeningFailed();
    expectOpeningFailed();
    // After both failed openings the start ends on the repair path with these two messages.
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Information, S(64689));

    EXPECT_FALSE(module.DataModuleCreate());
    // The reorganisation is tried twice before the start gives up.
    EXPECT_EQ(reorganisations, 2);
}

// ---- Locked, read-only and unreadable databases ---------------------------------

// A computer that dies in the middle of a write leaves the file and its journal:
// the next start rolls the write back and starts without any repair.
TEST_F(StartupTest, AWriteCutOffByACrashIsRolledBackWithoutARepair) {
    const QString crashed = leaveACrash();

    // startedDataModule opens the crashed copy through the alias that leaveACrash set.
    TdmVudadov& module = startedDataModule();

    // No dialog at all: the start needed no repair.
    EXPECT_TRUE(dialogs().shown().isEmpty());
    // The module reports the crashed copy as its database file.
    EXPECT_EQ(module.DatabaseFile(), crashed + db::Database::defaultFileName());
    // All 2000 original titles are back, so the half-done update was rolled back from the journal.
    EXPECT_EQ(
        module.Database1.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel LIKE 'Buch %'"))
            .toInt(),
        2000);
    // The rollback used up the journal.
    EXPECT_FALSE(QFileInfo::exists(crashed + db::Database::defaultFileName() + QStringLiteral("-journal")));
}

struct LockCase {
    // Name used for the case in test names.
    const char* name;
    QList<Button> answers; // to the question while the database is locked
    // Whether the fixture's exclusive transaction ends when the first box is shown.
    bool releasedAtFirstQuestion;
    // Whether DataModuleCreate is to return true.
    bool started;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class LockedDatabaseTest : public StartupTest, public ::testing::WithParamInterface<LockCase> {};

// A database that another computer holds is waited for: never taken for old or
// damaged data, never reorganised, nothing written into it.
TEST_P(LockedDatabaseTest, AsksToTryAgainAndNeverRepairs) {
    const LockCase& c = GetParam();
    // BEGIN EXCLUSIVE on the fixture's connection holds the database lock for the whole start
    // unless the callback commits.
    sql().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    // Snapshot taken while the lock is held, compared with the file when the start gives up.
    const QByteArray before = readFile(databaseFile());
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    answer(module, &TdmVudadov::reorganisationWanted, [&] { ++reorganisations; });
    answer(module, &TdmVudadov::backupWanted, [] { ADD_FAILURE() << "backup offered"; });
    answer(module, &TdmVudadov::restoreWanted, [] { ADD_FAILURE() << "restore offered"; });
    // One locked-database warning per listed answer, in order.
    for (Button answer : c.answers) {
        dialogs().expectMessage(MsgType::Warning, QStringLiteral("an einem anderen Arbeitsplatz gesperrt"),
                                answer);
    }
    bool released = false;
    // At the first box shown the callback can commit, which frees the file before the module tries
    // again.
    ActingDialogs acting(dialogs(), [&] {
        if (c.releasedAtFirstQuestion && !released) {
            sql().exec(QStringLiteral("COMMIT"));
            released = true;
        }
    });

    EXPECT_EQ(module.DataModuleCreate(), c.started);

    // A locked file never leads to a reorganisation.
    EXPECT_EQ(reorganisations, 0);
    EXPECT_EQ(module.tblBuch.active(), c.started);
    if (!c.started) {
        // When the start gave up, the file is byte for byte as before and no journal was left.
        EXPECT_EQ(readFile(databaseFile()), before);
        EXPECT_FALSE(QFileInfo::exists(databaseFile() + QStringLiteral("-journal")));
    }
}

// FreeAgainAtTheRetry frees the lock at the first box, so Retry starts; in StillLockedThenGivenUp,
// Retry meets the lock again and a second warning is answered Cancel.
INSTANTIATE_TEST_SUITE_P(Answers, LockedDatabaseTest,
                         ::testing::Values(LockCase{"FreeAgainAtTheRetry", {Retry}, true, true},
                                           LockCase{"GivenUp", {Cancel}, false, false},
                                           LockCase{"StillLockedThenGivenUp", {Retry, Cancel}, false, false}),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                             return std::string(info.param.name);
                         });

// A file the program may not write: no write permission, and (for root, whom
// permissions do not stop) the immutable flag. False where neither holds here.
bool makeUnwritable(const QString& path) {
    // Read permission for everyone and write permission for no one.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // access tells whether this process may still write; for an ordinary user the permissions
    // alone are enough.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        return true;
    }
    // Reached only when the permissions did not stop this process; the flag counts only if access
    // refuses the write afterwards.
    return setImmutable(path, true) && ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

TEST_F(StartupTest, AReadOnlyDatabaseStartsAndSaysThatNothingCanBeSaved) {
    // A value that the read-only start must still read: MaxVudadov 6.
    exec(QStringLiteral("UPDATE vorgaben SET MaxVudadov = 6"));
    closeSql();
    // The bytes compared after each case; neither case may change the file.
    const QByteArray before = readFile(databaseFile());
    // The two ways of keeping the start from writing.
    struct Case {
        const char* name;
        bool openedReadOnly; // else the file itself may not be written
    };
    // The first case opens read-only through the module's options; the second makes the file
    // itself unwritable, when that can be done here.
    for (const Case c : {Case{"opened read-only", true}, Case{"a file that may not be written", false}}) {
        SCOPED_TRACE(c.name);
        // When neither permissions nor the immutable flag stop this process, the second case is
        // skipped with a line shaped like GoogleTest's own.
        if (!c.openedReadOnly && !makeUnwritable(databaseFile())) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this file system lets root write every file\n";
            continue;
        }
        TdmVudadov& module = makeDataModule();
        // Set after makeDataModule and before DataModuleCreate, so the opening uses it.
        module.Database1Options.readOnly = c.openedReadOnly;
        answer(module, &TdmVudadov::reorganisationWanted, [] { ADD_FAILURE() << "reorganised"; });
        // Each case expects one warning that the database is write-protected.
        dialogs().expectMessage(MsgType::Warning, QStringLiteral("ist schreibgeschützt"));

        EXPECT_TRUE(module.DataModuleCreate());

        EXPECT_TRUE(module.tblBuch.active());
        // The start still reads the stored settings.
        EXPECT_EQ(module.MaxVudadov, 6);
        // A change is refused with the engine's message, not lost silently.
        module.tblKind.append();
        module.tblKind.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
        module.SetAllRights(true);
        module.keineFragen = true;
        // The post throws db::Error, so the refusal reaches the caller.
        EXPECT_THROW(module.tblKind.post(), db::Error);
        module.tblKind.cancel();
        makeDataModule(); // closes the connection
        // Every queued box has been used.
        EXPECT_TRUE(dialogs().pending().isEmpty());
        // The flag is cleared before the bytes are read back; in the first case it was never set.
        setImmutable(databaseFile(), false);
        EXPECT_EQ(readFile(databaseFile()), before);
    }
    // Owner write permission is given back once both cases have run.
    QFile::setPermissions(databaseFile(), QFile::ReadOwner | QFile::WriteOwner);
}

// Where the damage lies: a page of the file, by number.
struct FilePage {
    // 1-based page number, counted as SQLite's rootpage counts.
    qint64 number = 0;
    // Page size in bytes.
    qint64 size = 0;
};

void overwritePage(const QString& file, const FilePage& page) {
    QFile data(file);
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    // Page n starts at (n - 1) times the page size: page 5 of 4096 bytes starts at byte 16384.
    ASSERT_TRUE(data.seek((page.number - 1) * page.size));
    // The whole page is replaced by one repeated byte.
    data.write(QByteArray(page.size, char(0xA5)));
}

class DamagedDatabaseTest : public StartupTest {
protected:
    // The first page of the log's date index, which no start-up query reads.
    FilePage logDateIndexPage() {
        // Fifty log rows with one date give the date index entries of its own.
        for (int i = 0; i < 50; ++i) {
            exec(QStringLiteral(
                     "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES ('2024-03-01', "
                     "'Ausleihe', 1, :i)"),
                 {{QStringLiteral("i"), i}});
        }
        // The index is found in sqlite_master as the log index whose SQL mentions Datum.
        return pageOf(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND "
                                     "tbl_name = 'protokoll' AND sql LIKE '%Datum%'"));
    }
    // The root page of the log, whose newest rows the start reads.
    FilePage logPage() {
        return pageOf(
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'protokoll'"));
    }
    FilePage pageOf(const QString& rootPageSql) {
        FilePage page{value(rootPageSql).toLongLong(),
                      value(QStringLiteral("PRAGMA page_size")).toLongLong()};
        // Page 1 holds the database header and the schema table, so the chosen root page must lie
        // beyond it.
        EXPECT_GT(page.number, 1);
        return page;
    }
    // Starts on the file with the page overwritten: the repair path, with the reorganisation twice.
    TdmVudadov& startIntoTheRepairPath(const QString& file, const FilePage& page) {
        // Overwrites the page, builds the module and expects the repair path, with a handler that
        // only counts, so the damage stays.
        overwritePage(file, page);
        TdmVudadov& module = makeDataModule();
        int reorganisations = 0;
        answer(module, &TdmVudadov::reorganisationWanted, [&] { ++reorganisations; });
        expectRepairPath();
        EXPECT_FALSE(module.DataModuleCreate());
        EXPECT_EQ(reorganisations, 2);
        // The counting handler captured a local by reference, so nullptr is handed in its place
        // before that local ends.
        answer(module, &TdmVudadov::reorganisationWanted, nullptr);
        return module;
    }
    void expectRepairPath() {
        // The damage text names the database file in native separators and follows S(64720).
        const QString damaged = QStringLiteral("\n\rDie Datenbankdatei ") +
                                QDir::toNativeSeparators(dm().DatabaseFile()) +
                                QStringLiteral(" ist beschädigt (");
        // Once for each of the two failed openings, then the two closing messages.
        dialogs().expectMessage(MsgType::Plain, S(64720) + damaged);
        dialogs().expectMessage(MsgType::Plain, S(64720) + damaged);
        dialogs().expectMessage(MsgType::Plain, S(64722));
        dialogs().expectMessage(MsgType::Information, S(64689));
    }
};

// After a crash the whole file is checked before anything is written into it:
// damage takes the repair path, the session is not even entered.
TEST_F(DamagedDatabaseTest, AfterACrashDamageIsFoundBeforeAnythingIsWritten) {
    // The page is found in the original before leaveACrash copies the file, so its number holds
    // for the copy too.
    const FilePage page = logDateIndexPage();
    const QString crashed = leaveACrash();
    // The page is overwritten in the crashed copy while its journal still waits.
    TdmVudadov& module = startIntoTheRepairPath(crashed + db::Database::defaultFileName(), page);

    // The module leaves the database closed after the repair path.
    EXPECT_FALSE(module.Database1.isOpen());
    db::Database look;
    db::DatabaseOptions options;
    options.withoutLock = true;
    // A separate connection opened withoutLock looks at the file after the module has given up.
    look.open(module.DatabaseFile(), options);
    // The cut-off write was rolled back; nothing of the start went into the file.
    EXPECT_EQ(look.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel LIKE 'Buch %'")).toInt(),
              2000);
    // Either there is no session table or it has no rows, so the start never entered a session.
    EXPECT_FALSE(look.tableExists(QStringLiteral("kolvu_sessions")) &&
                 look.selectValue(QStringLiteral("SELECT COUNT(*) FROM kolvu_sessions")).toInt() > 0);
    // No journal is left beside the file.
    EXPECT_FALSE(QFileInfo::exists(module.DatabaseFile() + QStringLiteral("-journal")));
}

TEST_F(DamagedDatabaseTest, DamageThatTheStartReadsIsProvedAndTakesTheRepairPath) {
    // The log's root page is among those a start reads, so the damage is met during the opening.
    const FilePage page = logPage();
    closeSql();
    startIntoTheRepairPath(databaseFile(), page);
}

// A plain start does not check the whole file: damage that it does not read
// waits for the check of a reorganisation, a backup or a request.
TEST_F(DamagedDatabaseTest, DamageThatAPlainStartDoesNotReadWaitsForTheCheck) {
    const FilePage page = logDateIndexPage();
    closeSql();
    overwritePage(databaseFile(), page);
    // The damaged index page is not read, so the start succeeds.
    TdmVudadov& module = startedDataModule();
    // The start shows no box at all.
    EXPECT_TRUE(dialogs().shown().isEmpty());
    // The full check finds the damage and returns a non-empty report.
    EXPECT_FALSE(module.CheckDatabaseIntegrity().isEmpty());
}

// ---- A file that cannot be read -------------------------------------------------------

// The default file layer with reads of the database file that fail on request,
// as a share that drops out or a failing disk make them fail.
class FailingReads {
public:
    FailingReads() {
        // The default VFS is kept as the real layer that every call passes through to.
        s_real = sqlite3_vfs_find(nullptr);
        // Copies every entry of the default VFS and then replaces only its name, its file size and
        // xOpen.
        s_vfs = *s_real;
        s_vfs.zName = "kolvu-test-failing";
        // Each open file gets room for the wrapper File followed directly by the real layer's own
        // file object.
        s_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        s_vfs.xOpen = open;
        // Registered as the new default, so connections opened afterwards without a named VFS go
        // through it.
        sqlite3_vfs_register(&s_vfs, 1);
    }
    // Unregistering removes the layer; connections opened later use whichever VFS SQLite then
    // makes the default.
    ~FailingReads() { sqlite3_vfs_unregister(&s_vfs); }
    // Reads of the database file fail after so many more succeeded; -1: none fails.
    void failAfter(int reads) { s_left = reads; }

private:
    // Layout of each file object SQLite allocates through this VFS: base comes first so that
    // SQLite can treat the object as a sqlite3_file, and the real layer's object follows it.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        // Only reads of the main database file can fail; journal and temporary files are never
        // made to fail.
        bool mainDb;
    };
    // Gets the real layer's file object stored behind the wrapper.
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    // Opens through the real layer into the space after the wrapper, then, if that open set
    // methods, points the wrapper at a table that forwards every call and counts reads.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        File* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        // With null methods SQLite does not call xClose on a failed open; they are set only after
        // the real open has set its own.
        file->base.pMethods = nullptr;
        const int rc = s_real->xOpen(s_real, name, file->real, flags, out);
        if (file->real->pMethods) {
            // Copies the real methods into the one static table shared by every wrapped file, then
            // overrides each entry with a forwarder to the real object.
            s_methods = *file->real->pMethods;
            s_methods.xClose = [](sqlite3_file* x) { return real(x)->pMethods->xClose(real(x)); };
            s_methods.xRead = read;
            s_methods.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 o) {
                return real(x)->pMethods->xWrite(real(x), b, n, o);
            };
            s_methods.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) {
                return real(x)->pMethods->xTruncate(real(x), n);
            };
            s_methods.xSync = [](sqlite3_file* x, int n) { return real(x)->pMethods->xSync(real(x), n); };
            s_methods.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) {
                return real(x)->pMethods->xFileSize(real(x), n);
            };
            s_methods.xLock = [](sqlite3_file* x, int n) { return real(x)->pMethods->xLock(real(x), n); };
            s_methods.xUnlock = [](sqlite3_file* x, int n) { return real(x)->pMethods->xUnlock(real(x), n); };
            s_methods.xCheckReservedLock = [](sqlite3_file* x, int* n) {
                return real(x)->pMethods->xCheckReservedLock(real(x), n);
            };
            s_methods.xFileControl = [](sqlite3_file* x, int op, void* a) {
                return real(x)->pMethods->xFileControl(real(x), op, a);
            };
            s_methods.xSectorSize = [](sqlite3_file* x) { return real(x)->pMethods->xSectorSize(real(x)); };
            s_methods.xDeviceCharacteristics = [](sqlite3_file* x) {
                return real(x)->pMethods->xDeviceCharacteristics(real(x));
            };
            // Version 1 tells SQLite that the shared-memory and memory-map methods are absent, so
            // no call can bypass the wrapper.
            s_methods.iVersion = 1;
            file->base.pMethods = &s_methods;
        }
        return rc;
    }
    // While s_left is -1 reads pass. Otherwise each main-database read counts it down, and the
    // read that finds it at 0 fails; resetting it to 0 makes every later read fail too. Worked:
    // failAfter(12) lets 12 reads pass, then the 13th and all later ones return SQLITE_IOERR_READ
    // until failAfter(-1).
    static int read(sqlite3_file* x, void* buffer, int amount, sqlite3_int64 offset) {
        if (reinterpret_cast<File*>(x)->mainDb && s_left >= 0 && s_left-- == 0) {
            s_left = 0;
            return SQLITE_IOERR_READ;
        }
        return real(x)->pMethods->xRead(real(x), buffer, amount, offset);
    }

    // Static state shared by all instances and all wrapped files: the real VFS, this VFS, the
    // forwarding methods and the read countdown, which starts at -1.
    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline sqlite3_io_methods s_methods{};
    static inline int s_left = -1;
};

struct ReadFailureCase {
    // Name used for the case in test names.
    const char* name;
    int readsBeforeFailure; // 0: the opening itself fails
    // Whether the callback lets reads succeed again at the first box.
    bool mendedAtTheRetry;
};

void PrintTo(const ReadFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadFailureTest : public StartupTest, public ::testing::WithParamInterface<ReadFailureCase> {};

// A file that cannot be read is no old database and no damaged one: it is
// reported as what it is and tried again, never upgraded or repaired.
TEST_P(ReadFailureTest, IsReportedAndTriedAgainButNeverUpgraded) {
    const ReadFailureCase& c = GetParam();
    closeSql();
    const QByteArray before = readFile(databaseFile());
    // Installed after closeSql, so the module's connection is opened through the failing layer.
    FailingReads failing;
    failing.failAfter(c.readsBeforeFailure);
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    answer(module, &TdmVudadov::reorganisationWanted, [&] { ++reorganisations; });
    answer(module, &TdmVudadov::backupWanted, [] { ADD_FAILURE() << "backup offered"; });
    answer(module, &TdmVudadov::restoreWanted, [] { ADD_FAILURE() << "restore offered"; });
    // The first warning that the file could not be read is answered Retry; when the retry is to
    // fail as well, a second one is answered Cancel.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("konnte nicht gelesen werden"), Retry);
    if (!c.mendedAtTheRetry) {
        dialogs().expectMessage(MsgType::Warning, QStringLiteral("konnte nicht gelesen werden"), Cancel);
    }
    int boxes = 0;
    // At the first box a mended case switches failures off; a case that stays broken re-arms the
    // same count at every box, so the retry fails as the first try did.
    ActingDialogs acting(dialogs(), [&] {
        if (++boxes == 1 && c.mendedAtTheRetry) {
            failing.failAfter(-1);
        } else if (!c.mendedAtTheRetry) {
            failing.failAfter(c.readsBeforeFailure);
        }
    });

    EXPECT_EQ(module.DataModuleCreate(), c.mendedAtTheRetry);

    // A file that cannot be read never leads to a reorganisation.
    EXPECT_EQ(reorganisations, 0);
    for (const ShownBox& box : dialogs().shown()) {
        // No box may contain the opening of the text that expectOpeningFailed queues.
        EXPECT_FALSE(box.text.contains(S(64720).left(40))) << box.text.toStdString();
    }
    EXPECT_EQ(module.tblBuch.active(), c.mendedAtTheRetry);
    // When even the opening failed, failures are switched off and the file on disk must be
    // unchanged.
    if (c.readsBeforeFailure == 0) {
        failing.failAfter(-1);
        EXPECT_EQ(readFile(databaseFile()), before);
    }
}

// With 12 reads allowed, the opening passes and a later read fails while the tables are read.
INSTANTIATE_TEST_SUITE_P(
    Reads, ReadFailureTest,
    ::testing::Values(ReadFailureCase{"AtTheOpeningGivenUp", 0, false},
                      ReadFailureCase{"WhileTheTablesAreReadGivenUp", 12, false},
                      ReadFailureCase{"WhileTheTablesAreReadMendedAtTheRetry", 12, true}),
    [](const ::testing::TestParamInfo<ReadFailureCase>& info) { return std::string(info.param.name); });

// ---- The dot lock of a shared folder -----------------------------------------------------

// A data folder set up for several computers (the network control directory is
// configured): it uses the dot lock.
class SharedLockTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // A network control directory makes the engine use the dot lock for this folder.
        ASSERT_TRUE(db::EngineConfig::setNetDir(rootDir()));
        // Shortens the lock's beat to 20 ms for these tests; TearDown sets it back to 5000.
        db::dotlock::setBeatMs(20);
    }
    void TearDown() override {
        db::dotlock::setBeatMs(5000);
        StartupTest::TearDown();
    }
    // The lock folder that the engine derives for this database file.
    QString lockFolder() { return db::lockDirectoryPath(databaseFile()); }
    // Creates the lock folder by hand with a holder file of the given text, as a held lock would
    // leave it.
    void forgeLock(const QByteArray& holder) {
        ASSERT_TRUE(QDir().mkpath(lockFolder()));
        writeFile(lockFolder() + QStringLiteral("/inhaber"), holder);
    }
    // Adds a group with Useradmin 'T' and an active user ANNA in it, whose stored password is the
    // hash of geheim.
    void addAdministrator() {
        exec(QStringLiteral("INSERT INTO benutzergruppen (Gruppenname, Useradmin) VALUES ('Leitung', 'T')"));
        exec(QStringLiteral(
                 "INSERT INTO kind (Name, Username, Passwort, aktiv, usergruppe) VALUES ('Berg', 'ANNA', "
                 ":hash, 'T', (SELECT MAX(Id) FROM benutzergruppen))"),
             {{QStringLiteral("hash"), hashPassword(QStringLiteral("geheim"))}});
    }
};

// A lock that a program of this computer left when it was killed goes without
// a question. One that only says so (anybody on the share can write the
// holder file) and a file in the lock's place are judged as another
// computer's lock: named in the box, cleared only by the user's choice.
TEST_F(SharedLockTest, OnlyALockLeftByAProgramOfThisComputerProvenGoneIsClearedWithoutAQuestion) {
    closeSql();
    const QString file = databaseFile();
    struct Case {
        const char* name;
        // Leaves the lock behind in the shape the case needs.
        std::function<void()> leave;
        // Expected boxes with their text parts and answers.
        QList<std::pair<QString, Button>> boxes; // expected in this order, with the answers
        bool started;
    };
    const QString shownLock = QDir::toNativeSeparators(lockFolder());
    const Case cases[] = {
        {"killed while it held the lock",
         [&] {
             // The child opens with the dot-file protocol, starts a transaction and kills itself
             // with SIGKILL, so the lock it took is never released.
             const pid_t child = ::fork();
             if (child == 0) {
                 db::Database holder;
                 db::DatabaseOptions options;
                 options.registerSession = false;
                 options.protocol = db::LockProtocol::DotFile;
                 holder.open(file, options);
                 holder.begin();
                 ::kill(::getpid(), SIGKILL);
                 ::_exit(1);
             }
             ::waitpid(child, nullptr, 0);
         },
         {},
         true},
        {"holder file naming this computer and a process that is gone",
         [&] {
             // A child that exits at once yields a process id known to be gone.
             const pid_t gone = ::fork();
             if (gone == 0) {
                 ::_exit(0);
             }
             ::waitpid(gone, nullptr, 0);
             // The holder file names this host, its boot id and the dead pid, yet the box still
             // names this host, and the answer Cancel keeps the lock.
             forgeLock(QStringLiteral("host=%1\npid=%2\nboot=%3\nstart=1\nsince=2024-03-01T10:41:00Z\n"
                                      "beat=000000000001\n")
                           .arg(db::process::hostName())
                           .arg(gone)
                           .arg(db::process::bootId())
                           .toUtf8());
         },
         {{QStringLiteral("von %1 benutzt (seit ").arg(db::process::hostName()), Cancel}},
         false},
        {"a file in the lock's place",
         [&] { writeFile(lockFolder(), "x"); },
         {{shownLock + QStringLiteral(" gesperrt, die an der Stelle\ndes Sperrordners liegt.\n\n") +
               S(60105) + QStringLiteral("\n\nLäuft Kolvu an einem unbekannten Arbeitsplatz nicht mehr"),
           Ignore},
          {QStringLiteral("Die Sperre eines unbekannten Arbeitsplatzes (seit unbekannt) wirklich aufheben?"),
           Yes}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both shapes the lock may take are removed first: a plain file and a folder.
        QFile::remove(lockFolder());
        QDir(lockFolder()).removeRecursively();
        c.leave();
        // Each case must really leave something at the lock's place.
        ASSERT_TRUE(QFileInfo::exists(lockFolder()));
        TdmVudadov& module = makeDataModule();
        // A 50 ms busy timeout keeps each blocked attempt short.
        module.Database1Options.busyTimeoutMs = 50;
        for (const auto& [text, answer] : c.boxes) {
            // Boxes answered Yes are expected as confirmations, the others as warnings.
            dialogs().expectMessage(answer == Yes ? MsgType::Confirmation : MsgType::Warning, text, answer);
        }

        EXPECT_EQ(module.DataModuleCreate(), c.started);

        // The lock is left behind exactly when the start failed.
        EXPECT_EQ(QFileInfo::exists(lockFolder()), !c.started);
        if (c.started) {
            // A started module works with the dot-file protocol.
            EXPECT_EQ(module.Database1.lockProtocol(), db::LockProtocol::DotFile);
        }
    }
}

struct ForeignLockCase {
    // Name used for the case in test names.
    const char* name;
    bool userManagement;             // an administrator with a password exists
    Button answer;                   // to the box that names the holder
    std::optional<QString> password; // typed at the login asked for the clearing
    Button confirmation;             // to the question before the lock goes
    bool started;
};

void PrintTo(const ForeignLockCase& c, std::ostream* os) {
    *os << c.name;
}

class ForeignLockTest : public SharedLockTest, public ::testing::WithParamInterface<ForeignLockCase> {};

// Another computer was switched off while it held the lock: the start names
// it, and the lock goes only after its beat stood still, by a user who may
// administer users, after a question.
TEST_P(ForeignLockTest, NamesTheHolderAndClearsTheLockOnlyAsTheUserDecides) {
    const ForeignLockCase& c = GetParam();
    if (c.userManagement) {
        addAdministrator();
    }
    closeSql();
    // A holder file naming host PC-2 and pid 4711, kept to compare byte for byte at the end.
    const QByteArray pc2 =
        "host=PC-2\npid=4711\nboot=b\nstart=1\nsince=2024-03-01T10:41:00Z\nbeat=000000000003\n";
    forgeLock(pc2);
    TdmVudadov& module = makeDataModule();
    // A 50 ms busy timeout keeps each blocked attempt short.
    module.Database1Options.busyTimeoutMs = 50;
    answer(module, &TdmVudadov::reorganisationWanted, [] { ADD_FAILURE() << "reorganised"; });

    // The first box names PC-2 and gets the case's answer.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("von PC-2 benutzt (seit "), c.answer);
    if (c.answer == Ignore) {
        if (c.userManagement) {
            // With user management a login is asked for: first the user name anna, then the case's
            // password.
            dialogs().expectInput(QStringLiteral("anna"), QStringLiteral("Benutzername"));
            dialogs().expectInput(c.password, QStringLiteral("Passwort"));
        }
        // Clearing is allowed without user management or with the password geheim.
        // ClearedByAnAdministrator (management on, geheim) leads to the confirmation;
        // KeptAfterAWrongPassword (falsch) leads to two warnings instead.
        const bool mayClear = !c.userManagement || c.password == QStringLiteral("geheim");
        if (!mayClear) {
            dialogs().expectMessage(MsgType::Warning,
                                    QStringLiteral("Benutzername oder Passwort sind falsch"));
            dialogs().expectMessage(MsgType::Warning, QStringLiteral("Nur ein Benutzer mit dem Recht"));
        } else {
            dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Die Sperre von PC-2 (seit "),
                                    c.confirmation);
        }
        // When the start fails after Ignore, a last warning that PC-2 no longer answers is
        // answered Cancel.
        if (!c.started) {
            dialogs().expectMessage(MsgType::Warning, QStringLiteral("PC-2 antwortet nicht mehr"), Cancel);
        }
    }
    int boxes = 0;
    ActingDialogs acting(dialogs(), [&] {
        // PC-2 finishes its work while the first box is shown.
        if (++boxes == 1 && c.answer == Retry) {
            // Removing the holder file first lets rmdir remove the folder, which is then empty.
            QFile::remove(lockFolder() + QStringLiteral("/inhaber"));
            QDir().rmdir(lockFolder());
        }
    });

    EXPECT_EQ(module.DataModuleCreate(), c.started);

    // The lock is left behind exactly when the start failed.
    EXPECT_EQ(QFileInfo::exists(lockFolder()), !c.started);
    if (!c.started) {
        // A lock that stays keeps the forged holder text byte for byte.
        EXPECT_EQ(readFile(lockFolder() + QStringLiteral("/inhaber")), pc2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ForeignLockTest,
    ::testing::Values(
        ForeignLockCase{"FreedWhileWaiting", false, Retry, std::nullopt, No, true},
        ForeignLockCase{"GivenUp", false, Cancel, std::nullopt, No, false},
        ForeignLockCase{"ClearedWithoutUserManagement", false, Ignore, std::nullopt, Yes, true},
        ForeignLockCase{"KeptWhenTheQuestionIsDeclined", false, Ignore, std::nullopt, No, false},
        ForeignLockCase{"ClearedByAnAdministrator", true, Ignore, QStringLiteral("geheim"), Yes, true},
        ForeignLockCase{"KeptAfterAWrongPassword", true, Ignore, QStringLiteral("falsch"), No, false}),
    [](const ::testing::TestParamInfo<ForeignLockCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AnEmptySettingsTableIsNoReasonToFail) {
    // With no settings row the start still succeeds, using 100 for Scalefactor and logging the
    // user in.
    exec(QStringLiteral("DELETE FROM vorgaben"));
    TdmVudadov& module = startedDataModule();
    EXPECT_EQ(module.Scalefactor, 100);
    EXPECT_TRUE(module.Angemeldet);
}

} // namespace
} // namespace kolvu::test
