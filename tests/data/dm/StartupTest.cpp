// The start-up of the data module: settings copies, the forced reorganisation,
// a failed opening with its second try, and the repair path.

#include "tests/data/dm/DataModuleFixture.h"
#include "tests/support/FileFlags.h"

#include "common/StringTable.h"
#include "data/CreateDatabase.h"
#include "data/Schema.h"
#include "platform/core/Settings.h"
#include "platform/db/EngineConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iostream>
#include <unistd.h>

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
    const char* yesNo; // SpeichernFragen and InvNrAuto
    bool yes;
};

class SettingsRowTest : public StartupTest, public ::testing::WithParamInterface<SettingsRowCase> {};

// Lenient numbers, only "T" is yes, and reading the row never writes it.
TEST_P(SettingsRowTest, ReadsTheRowAsItIsAndWritesNothing) {
    const SettingsRowCase& c = GetParam();
    exec(QStringLiteral("UPDATE vorgaben SET MailMitClient = :m, SpeichernFragen = :s, InvNrAuto = :s"),
         {{QStringLiteral("m"), QString::fromUtf8(c.mailMitClient)},
          {QStringLiteral("s"), QString::fromUtf8(c.yesNo)}});
    exec(QStringLiteral("CREATE TABLE writes (n INTEGER)"));
    exec(QStringLiteral(
        "CREATE TRIGGER vorgaben_written AFTER UPDATE ON vorgaben BEGIN INSERT INTO writes VALUES (1); END"));

    TdmVudadov& module = startedDataModule();

    EXPECT_EQ(module.Mailversand, c.mailversand);
    EXPECT_EQ(module.SpeichernFragen(), c.yes);
    EXPECT_EQ(module.InvNrAuto(), c.yes);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM writes")).toInt(), 0);
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT COALESCE(SpeichernFragen, '') || '/' || COALESCE(InvNrAuto, '') FROM vorgaben"))
            .toString(),
        QString::fromUtf8(c.yesNo) + QLatin1Char('/') + QString::fromUtf8(c.yesNo));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRowTest,
    ::testing::Values(SettingsRowCase{"1", 1, "T", true}, SettingsRowCase{"", 0, "F", false},
                      SettingsRowCase{"x", 0, "F", false}, SettingsRowCase{"3", 3, "J", false},
                      SettingsRowCase{"0", 0, "", false}, SettingsRowCase{"2", 2, "t", false}));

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

// ---- Locked, read-only and unreadable databases ---------------------------------

// Runs an action as a box appears, before the scripted answer: what the user does
// meanwhile (another computer finishes its work).
class ActingDialogs : public DialogService {
public:
    ActingDialogs(DialogService& answers, std::function<void()> action)
        : m_answers(answers), m_action(std::move(action)) {
        setDialogs(this);
    }
    ~ActingDialogs() override { setDialogs(&m_answers); }
    Button message(const MessageRequest& request) override {
        if (m_action) {
            m_action();
        }
        return m_answers.message(request);
    }
    std::optional<QString> input(const InputRequest& request) override { return m_answers.input(request); }
    QString file(const FileRequest& request) override { return m_answers.file(request); }

private:
    DialogService& m_answers;
    std::function<void()> m_action;
};

// A computer that dies in the middle of a write leaves the file and its journal:
// the next start rolls the write back and starts without any repair.
TEST_F(StartupTest, AWriteCutOffByACrashIsRolledBackWithoutARepair) {
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                        "INSERT INTO buch (Titel, Inventarnummer, Medientyp) "
                        "SELECT 'Buch ' || i || ' ' || hex(randomblob(20)), i, 2 FROM n"));
    closeSql();
    db::Database writer;
    db::DatabaseOptions options;
    options.registerSession = false;
    options.create = false;
    writer.open(databaseFile(), options);
    writer.exec(QStringLiteral("PRAGMA cache_size = 2"));
    writer.begin();
    writer.exec(QStringLiteral("UPDATE buch SET Titel = 'halb geschrieben'"));
    // The changed pages have spilled into the file, the old ones wait in the journal:
    // a copy of both now is what a crash leaves behind.
    const QString crashed = rootDir() + QStringLiteral("/Absturz/DATEN/");
    ASSERT_TRUE(QDir().mkpath(crashed));
    for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
        ASSERT_TRUE(QFile::copy(databaseFile() + suffix, crashed + db::Database::defaultFileName() + suffix))
            << suffix.toStdString();
    }
    writer.rollback();
    writer.close();
    ASSERT_TRUE(db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), crashed));

    TdmVudadov& module = startedDataModule();

    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_EQ(module.DatabaseFile(), crashed + db::Database::defaultFileName());
    EXPECT_EQ(
        module.Database1.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel LIKE 'Buch %'"))
            .toInt(),
        2000);
    EXPECT_FALSE(QFileInfo::exists(crashed + db::Database::defaultFileName() + QStringLiteral("-journal")));
}

struct LockCase {
    const char* name;
    QList<Button> answers; // to the question while the database is locked
    bool releasedAtFirstQuestion;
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
    sql().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const QByteArray before = readFile(databaseFile());
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    module.onReindex = [&] { ++reorganisations; };
    module.onBackup = [] { ADD_FAILURE() << "backup offered"; };
    module.onRestore = [] { ADD_FAILURE() << "restore offered"; };
    for (Button answer : c.answers) {
        dialogs().expectMessage(MsgType::Warning, QStringLiteral("an einem anderen Arbeitsplatz gesperrt"),
                                answer);
    }
    bool released = false;
    ActingDialogs acting(dialogs(), [&] {
        if (c.releasedAtFirstQuestion && !released) {
            sql().exec(QStringLiteral("COMMIT"));
            released = true;
        }
    });

    EXPECT_EQ(module.DataModuleCreate(), c.started);

    EXPECT_EQ(reorganisations, 0);
    EXPECT_EQ(module.tblBuch.active(), c.started);
    if (!c.started) {
        EXPECT_EQ(readFile(databaseFile()), before);
        EXPECT_FALSE(QFileInfo::exists(databaseFile() + QStringLiteral("-journal")));
    }
}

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
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        return true;
    }
    return setImmutable(path, true) && ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

TEST_F(StartupTest, AReadOnlyDatabaseStartsAndSaysThatNothingCanBeSaved) {
    exec(QStringLiteral("UPDATE vorgaben SET MaxVudadov = 6"));
    closeSql();
    const QByteArray before = readFile(databaseFile());
    struct Case {
        const char* name;
        bool openedReadOnly; // else the file itself may not be written
    };
    for (const Case c : {Case{"opened read-only", true}, Case{"a file that may not be written", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.openedReadOnly && !makeUnwritable(databaseFile())) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this file system lets root write every file\n";
            continue;
        }
        TdmVudadov& module = makeDataModule();
        module.Database1Options.readOnly = c.openedReadOnly;
        module.onReindex = [] { ADD_FAILURE() << "reorganised"; };
        dialogs().expectMessage(MsgType::Warning, QStringLiteral("ist schreibgeschützt"));

        EXPECT_TRUE(module.DataModuleCreate());

        EXPECT_TRUE(module.tblBuch.active());
        EXPECT_EQ(module.MaxVudadov, 6);
        // A change is refused with the engine's message, not lost silently.
        module.tblKind.append();
        module.tblKind.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
        module.SetAllRights(true);
        module.keineFragen = true;
        EXPECT_THROW(module.tblKind.post(), db::Error);
        module.tblKind.cancel();
        makeDataModule(); // closes the connection
        EXPECT_TRUE(dialogs().pending().isEmpty());
        setImmutable(databaseFile(), false);
        EXPECT_EQ(readFile(databaseFile()), before);
    }
    QFile::setPermissions(databaseFile(), QFile::ReadOwner | QFile::WriteOwner);
}

class UnreadableDatabaseTest;

struct UnreadableCase {
    const char* name;
    std::function<void(UnreadableDatabaseTest&)> prepare;
    const char* reason; // in the box 64720
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableDatabaseTest : public StartupTest, public ::testing::WithParamInterface<UnreadableCase> {
public:
    using StartupTest::closeSql;
    using StartupTest::databaseFile;
    using StartupTest::exec;
    using StartupTest::readFile;
    using StartupTest::value;
    using StartupTest::writeFile;
};

// Damage is found before anything is written into the file; the start goes the repair way.
TEST_P(UnreadableDatabaseTest, TakesTheRepairPathAndLeavesTheFileAsItWas) {
    const UnreadableCase& c = GetParam();
    c.prepare(*this);
    closeSql();
    const QByteArray before = readFile(databaseFile());
    TdmVudadov& module = makeDataModule();
    int reorganisations = 0;
    module.onReindex = [&] { ++reorganisations; };
    const QString box = S(64720) + QStringLiteral("\n\rDie Datenbankdatei ") +
                        QDir::toNativeSeparators(databaseFile()) + QString::fromUtf8(c.reason);
    dialogs().expectMessage(MsgType::Plain, box);
    dialogs().expectMessage(MsgType::Plain, box);
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Information, S(64689));

    EXPECT_FALSE(module.DataModuleCreate());

    EXPECT_EQ(reorganisations, 2);
    EXPECT_FALSE(module.Database1.isOpen());
    EXPECT_EQ(readFile(databaseFile()), before);
    EXPECT_FALSE(QFileInfo::exists(databaseFile() + QStringLiteral("-journal")));
}

// Overwrites the first page of the log's date index, which no start-up query reads.
void damageAnIndexPage(UnreadableDatabaseTest& t) {
    for (int i = 0; i < 50; ++i) {
        t.exec(QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES ('2024-03-01', "
                              "'Ausleihe', 1, :i)"),
               {{QStringLiteral("i"), i}});
    }
    const qint64 page = t.value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND "
                                               "tbl_name = 'protokoll' AND sql LIKE '%Datum%'"))
                            .toLongLong();
    const qint64 pageSize = t.value(QStringLiteral("PRAGMA page_size")).toLongLong();
    ASSERT_GT(page, 1);
    t.closeSql();
    QFile file(t.databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    file.write(QByteArray(pageSize, char(0xA5)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableDatabaseTest,
    ::testing::Values(UnreadableCase{"Empty",
                                     [](UnreadableDatabaseTest& t) {
                                         t.closeSql();
                                         t.writeFile(t.databaseFile(), {});
                                     },
                                     " ist leer."},
                      UnreadableCase{"ADamagedPage", damageAnIndexPage, " ist beschädigt (Page "}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AnEmptySettingsTableIsNoReasonToFail) {
    exec(QStringLiteral("DELETE FROM vorgaben"));
    TdmVudadov& module = startedDataModule();
    EXPECT_EQ(module.Scalefactor, 100);
    EXPECT_TRUE(module.Angemeldet);
}

} // namespace
} // namespace kolvu::test
