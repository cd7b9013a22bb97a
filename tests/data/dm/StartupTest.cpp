// The start-up of the data module: settings copies, the forced reorganisation,
// a failed opening with its second try, and the repair path.

#include "tests/data/dm/DataModuleFixture.h"

#include "common/StringTable.h"
#include "data/CreateDatabase.h"
#include "data/Schema.h"
#include "platform/core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kolvu::test {
namespace {

class StartupTest : public DataModuleTest {
protected:
    QString marker() const { return folder() + TdmVudadov::ForceReindexFileName(); }

    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Replaces the database by one that cannot be read.
    void damageDatabase() {
        closeSql();
        writeFile(databaseFile(), QByteArray("Das ist keine Datenbank. ").repeated(200));
    }

    // What a reorganisation that repairs the file does: a new database in its place.
    void recreateDatabase() {
        closeSql();
        QFile::remove(databaseFile());
        QString error;
        ASSERT_TRUE(createDatabase(databaseFile(), &error)) << error.toStdString();
    }

    void expectOpeningFailed() { dialogs().expectMessage(MsgType::Plain, S(64720)); }
};

TEST_F(StartupTest, CopiesTheSettingsOfAFreshDatabase) {
    exec(QStringLiteral(
        "UPDATE vorgaben SET MaxVudadov = 7, MaxKlasse = '10', reservierungszeit = 14, FoermlicheAnrede = "
        "'T', "
        "MailMitClient = '2', SpeichernFragen = 'T', InvNrAuto = 'F', ScaleFactor = 0, Proxy = "
        "'proxy.schule', "
        "ProxyConnection = 'http', ProxyUsername = 'anna', ProxyPort = 8080, Passwort = NULL"));
    userSettings()->setValue(TdmVudadov::ProxyPasswordSettingsKey(), QStringLiteral("geheim"));

    TdmVudadov& module = startedDataModule();

    EXPECT_EQ(module.MaxVudadov, 7);
    EXPECT_EQ(module.MaxKlasse, QStringLiteral("10"));
    EXPECT_EQ(module.ReservierungsTage, 14);
    EXPECT_EQ(module.FoermlicheAnrede, QStringLiteral("T"));
    EXPECT_EQ(module.Mailversand, 2);
    EXPECT_TRUE(module.SpeichernFragen());
    EXPECT_FALSE(module.InvNrAuto());
    EXPECT_EQ(module.Scalefactor, 100);
    EXPECT_EQ(module.Proxy, QStringLiteral("proxy.schule"));
    EXPECT_EQ(module.ProxyConnection, QStringLiteral("http"));
    EXPECT_EQ(module.ProxyUsername, QStringLiteral("anna"));
    EXPECT_EQ(module.ProxyPort, 8080);
    EXPECT_EQ(module.ProxyPassword, QStringLiteral("geheim"));
    EXPECT_TRUE(module.Passwort.isEmpty());
    EXPECT_TRUE(module.Angemeldet);
    EXPECT_EQ(module.AusleiheText, S(64708));
    EXPECT_EQ(module.RueckgabeText, S(64709));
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
    EXPECT_TRUE(module.tblKind.filtered());
    EXPECT_EQ(module.tblKind.filter(), QStringLiteral("aktiv='T'"));
}

// A long log is not read into memory at the start: the log table keeps only its
// row ids, the log query the newest rows; a loan still adds its row to both.
TEST_F(StartupTest, TheStartReadsNoLongLog) {
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
                        "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) "
                        "SELECT CASE WHEN i <= 1500 THEN '2024-01-01' WHEN i < 2500 THEN '2024-02-01' "
                        "ELSE '2024-03-01' END, 'Ausleihe', i, i FROM n"));
    TdmVudadov& module = startedDataModule();
    EXPECT_TRUE(module.tblProtokoll.paged());
    EXPECT_EQ(module.tblProtokoll.recordCount(), 2500);
    EXPECT_EQ(module.qryProtokoll.recordCount(), 1000);
    module.qryProtokoll.last();
    EXPECT_EQ(module.qryProtokoll.fieldByName(QStringLiteral("Datum")).asDate(), QDate(2024, 3, 1));
    module.qryProtokoll.first();
    EXPECT_EQ(module.qryProtokoll.fieldByName(QStringLiteral("Datum")).asDate(), QDate(2024, 2, 1));

    module.tblProtokoll.append();
    module.tblProtokoll.fieldByName(QStringLiteral("Aktion")).setAsString(QStringLiteral("Ausleihe"));
    module.tblProtokoll.post();
    EXPECT_EQ(module.tblProtokoll.fieldByName(QStringLiteral("Id")).asInteger(), 2501);
    EXPECT_EQ(module.tblProtokoll.recNo(), 2501);
    module.tblProtokoll.first();
    EXPECT_EQ(module.tblProtokoll.fieldByName(QStringLiteral("Kind_id")).asInteger(), 1);
}

TEST_F(StartupTest, AStoredSettingsPasswordLocksTheSettings) {
    exec(QStringLiteral("UPDATE vorgaben SET Passwort = 'pbkdf2$...'"));
    TdmVudadov& module = startedDataModule();
    EXPECT_FALSE(module.Angemeldet);
    EXPECT_EQ(module.Passwort, QStringLiteral("pbkdf2$..."));
}

struct SettingsRowCase {
    const char* mailMitClient;
    int mailversand;
    const char* speichernFragen;
    bool asked;
    bool rowWritten;
};

class SettingsRowTest : public StartupTest, public ::testing::WithParamInterface<SettingsRowCase> {};

// Lenient numbers, only "T" is yes, and the row is written only when its yes/no value changes.
TEST_P(SettingsRowTest, ReadsTheRowAsItIs) {
    const SettingsRowCase& c = GetParam();
    exec(QStringLiteral("UPDATE vorgaben SET MailMitClient = :m, SpeichernFragen = :s, InvNrAuto = 'F'"),
         {{QStringLiteral("m"), QString::fromUtf8(c.mailMitClient)},
          {QStringLiteral("s"), QString::fromUtf8(c.speichernFragen)}});
    exec(QStringLiteral("CREATE TABLE writes (n INTEGER)"));
    exec(QStringLiteral(
        "CREATE TRIGGER vorgaben_written AFTER UPDATE ON vorgaben BEGIN INSERT INTO writes VALUES (1); END"));

    TdmVudadov& module = startedDataModule();

    EXPECT_EQ(module.Mailversand, c.mailversand);
    EXPECT_EQ(module.SpeichernFragen(), c.asked);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM writes")).toInt() > 0, c.rowWritten);
    EXPECT_EQ(value(QStringLiteral("SELECT SpeichernFragen FROM vorgaben")).toString(),
              c.asked ? QStringLiteral("T") : QStringLiteral("F"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsRowTest,
                         ::testing::Values(SettingsRowCase{"1", 1, "T", true, false},
                                           SettingsRowCase{"", 0, "F", false, false},
                                           SettingsRowCase{"x", 0, "F", false, false},
                                           SettingsRowCase{"3", 3, "J", false, true},
                                           SettingsRowCase{"0", 0, "", false, true}));

TEST_F(StartupTest, AReorganisationMarkerRunsTheReorganisationBeforeTheTablesOpen) {
    writeFile(marker(), "1");
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    module.onReindex = [&] {
        ++reorganisations;
        EXPECT_FALSE(module.tblBuch.active());
        EXPECT_TRUE(QFileInfo::exists(marker()));
    };
    dialogs().expectMessage(MsgType::Information, S(64721));

    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_EQ(reorganisations, 1);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_TRUE(module.tblBuch.active());
}

TEST_F(StartupTest, AMarkerThatCannotBeDeletedIsNamedAndTheStartGoesOn) {
    // A folder of that name cannot be removed as a file, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(marker() + QStringLiteral("/inhalt")));
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    module.onReindex = [&] { ++reorganisations; };
    dialogs().expectMessage(MsgType::Information, S(64721));
    dialogs().expectExactMessage(MsgType::Warning, S(64714, QDir::toNativeSeparators(marker())));

    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_EQ(reorganisations, 1);
    EXPECT_TRUE(module.tblBuch.active());
}

TEST_F(StartupTest, AFailedReorganisationKeepsTheMarkerForTheNextStart) {
    writeFile(marker(), "1");
    TdmVudadov& module = makeDataModule();
    module.onReindex = [] { throw db::Error(QStringLiteral("Die Tabelle buch ist gesperrt.")); };
    dialogs().expectMessage(MsgType::Information, S(64721));
    dialogs().expectExactMessage(MsgType::Error, QStringLiteral("Die Tabelle buch ist gesperrt."));

    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(StartupTest, OpeningFailsOnceAndSucceedsAfterTheReorganisation) {
    const schema::Table* autor = schema::table(u"Autor");
    ASSERT_NE(autor, nullptr);
    exec(QStringLiteral("DROP TABLE autor"));
    closeSql();
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    module.onReindex = [&] {
        ++reorganisations;
        exec(schema::createTableSql(*autor));
        for (const schema::Index& index : autor->indexes) {
            exec(schema::createIndexSql(*autor, index));
        }
        closeSql();
    };
    dialogs().expectMessage(MsgType::Plain, S(64720) + QStringLiteral("\n\r"));

    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_EQ(reorganisations, 1);
    EXPECT_TRUE(module.tblAutor.active());
    EXPECT_TRUE(module.Angemeldet);
}

TEST_F(StartupTest, ADamagedFileIsRepairedByTheReorganisation) {
    damageDatabase();
    TdmVudadov& module = makeDataModule();
    module.onReindex = [&] { recreateDatabase(); };
    expectOpeningFailed();

    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_TRUE(module.tblBuch.active());
}

struct RepairCase {
    Button backup;
    Button restore;
    int mainWindows;
};

class RepairPathTest : public StartupTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(RepairPathTest, OffersBackupAndRestoreAndEnds) {
    const RepairCase& c = GetParam();
    damageDatabase();
    const QByteArray damaged = readFile(databaseFile());
    TdmVudadov& module = makeDataModule();
    QStringList calls;
    module.onReindex = [&] { calls << QStringLiteral("reorganisation"); };
    module.createMainWindow = [&] { calls << QStringLiteral("main window"); };
    module.onBackup = [&] { calls << QStringLiteral("backup"); };
    module.onRestore = [&] { calls << QStringLiteral("restore"); };
    expectOpeningFailed();
    expectOpeningFailed();
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Confirmation, S(64719), c.backup);
    dialogs().expectMessage(MsgType::Confirmation, S(64688), c.restore);
    dialogs().expectMessage(MsgType::Information, S(64689));

    EXPECT_FALSE(module.DataModuleCreate());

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
    EXPECT_FALSE(module.tblBuch.active());
    // Nothing was written into the damaged file.
    EXPECT_EQ(readFile(databaseFile()), damaged);
}

INSTANTIATE_TEST_SUITE_P(Answers, RepairPathTest,
                         ::testing::Values(RepairCase{Yes, No, 1}, RepairCase{No, Yes, 1},
                                           RepairCase{Yes, Yes, 1}, RepairCase{No, No, 0}));

TEST_F(StartupTest, AMissingDatabaseIsReportedAndNotCreated) {
    closeSql();
    ASSERT_TRUE(QFile::remove(databaseFile()));
    TdmVudadov& module = makeDataModule();
    // Without backup and restore there is nothing to offer.
    dialogs().expectMessage(MsgType::Plain, S(64720));
    dialogs().expectMessage(MsgType::Plain, S(64720));
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Information, S(64689));

    EXPECT_FALSE(module.DataModuleCreate());
    EXPECT_FALSE(QFileInfo::exists(databaseFile()));
}

TEST_F(StartupTest, ALockedDatabaseIsWaitedForThenReported) {
    // Another computer holds the database while the first try runs.
    sql().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    TdmVudadov& module = makeDataModule();
    module.onReindex = [&] { sql().exec(QStringLiteral("COMMIT")); };
    expectOpeningFailed();

    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_TRUE(module.tblBuch.active());
}

TEST_F(StartupTest, AFailingReorganisationLeadsToTheRepairPath) {
    damageDatabase();
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    module.onReindex = [&] {
        ++reorganisations;
        throw db::Error(QStringLiteral("Die Reorganisation ist fehlgeschlagen."));
    };
    expectOpeningFailed();
    expectOpeningFailed();
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Information, S(64689));

    EXPECT_FALSE(module.DataModuleCreate());
    EXPECT_EQ(reorganisations, 2);
}

TEST_F(StartupTest, AReadOnlyDatabaseGivesTheStartUpsMessages) {
    closeSql();
    TdmVudadov& module = makeDataModule();
    module.Database1Options.readOnly = true;
    expectOpeningFailed();
    expectOpeningFailed();
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Information, S(64689));

    EXPECT_FALSE(module.DataModuleCreate());
}

TEST_F(StartupTest, AnEmptySettingsTableIsNoReasonToFail) {
    exec(QStringLiteral("DELETE FROM vorgaben"));
    TdmVudadov& module = startedDataModule();
    EXPECT_EQ(module.Scalefactor, 100);
    EXPECT_TRUE(module.Angemeldet);
}

} // namespace
} // namespace kolvu::test
