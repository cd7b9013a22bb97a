// The reorganisation of the data module: old databases come out as a new one
// is made, the indexes under their names, the data sets open again, other
// programs on the database, failures half-way, the end after the upgrade that
// asks for it, and its runs at start.

#include "tests/data/upgrade/OldDatabases.h"

#include "tests/data/dm/DataModuleFixture.h"

#include "common/StringTable.h"
#include "data/CreateDatabase.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"

#include <QFile>
#include <sqlite3.h>

#include <optional>

namespace kolvu::test {
namespace {

// Text of the Information box expected in the cases whose upgrade ends the program: the oldest and
// 1.11 databases in the parameter list, the marker run on 1.11 and the 1.06 database in the last
// test.
const QString kRestart = QStringLiteral("Update der Datenbank wurde durchgeführt.");
// Expected in a Plain box when another connection has entered its session on the database file;
// reindex() then returns false before any table or index changes.
const QString kOthers = QStringLiteral("Prüfung kann nicht durchgeführt werden");

// Adds to DataModuleTest a recorder for the module's progress signals, a second connection for the
// tests that play another program, and a count of programMustEnd; m_calls and m_ended are never
// cleared, so they add up over every module a test makes.
class ReindexTest : public DataModuleTest {
protected:
    // Dropping the listener disconnects the recording lambdas, which capture this, before the base
    // class tears the module down; the second connection is closed before the database file goes.
    void TearDown() override {
        m_listener.reset();
        m_other.close();
        DataModuleTest::TearDown();
    }

    // The data folder's database replaced by one of that version.
    void useOldDatabase(double version) {
        // The fixture's own connection is closed first so it does not hold the old file while
        // createOldDatabase writes a new one at the same path.
        closeSql();
        createOldDatabase(databaseFile(), version);
    }
    // Builds the reference database only if the temp file is missing, so later calls in one test
    // reuse it, and returns catalogue, a "--" line and default rows: the same shape
    // currentCatalogue gives, so the two strings compare as a whole.
    QString newCatalogue() {
        const QString file = tempPath(QStringLiteral("neu.sqlite"));
        QString error;
        if (!QFile::exists(file)) {
            EXPECT_TRUE(createDatabase(file, &error)) << error.toStdString();
        }
        // openPlain keeps this inspecting connection outside the session registry.
        db::Database made;
        openPlain(made, file);
        return catalogue(made) + QStringLiteral("\n--\n") + defaultRows(made);
    }
    QString currentCatalogue() { return catalogue(sql()) + QStringLiteral("\n--\n") + defaultRows(sql()); }

    // A module whose progress hooks record what they are asked.
    TdmVudadov& module(bool started) {
        // Each call replaces the listener, so only the latest module's signals are recorded, while
        // m_calls keeps what earlier modules recorded; the failure test therefore checks only the
        // tail of calls().
        m_module = started ? &startedDataModule() : &makeDataModule();
        m_listener = std::make_unique<QObject>();
        QObject* listener = m_listener.get();
        QObject::connect(
            m_module, &TdmVudadov::progressBegun, listener,
            [this](const QString& label, int maximum, bool fresh) {
                // Recorded as, for example, "begin Update der Datenbank 10 1": the label, a
                // maximum of 10 and fresh true printed as 1.
                m_calls << QStringLiteral("begin %1 %2 %3").arg(label).arg(maximum).arg(int(fresh));
            });
        QObject::connect(m_module, &TdmVudadov::progressLabelled, listener, [this](const QString& label) {
            m_calls << QStringLiteral("label ") + label;
            // Lets a test act when the run reaches a named phase, such as writing from the other
            // connection at "Bücher" or throwing at "Verlage".
            if (onLabel) {
                onLabel(label);
            }
        });
        QObject::connect(m_module, &TdmVudadov::progressStepped, listener, [this] {
            m_calls << QStringLiteral("step");
            // The nested-run test uses this hook to call Reindex again from inside the first step.
            if (onStep) {
                onStep();
            }
        });
        QObject::connect(m_module, &TdmVudadov::progressAt, listener,
                         [this](int position) { m_calls << QStringLiteral("at %1").arg(position); });
        QObject::connect(m_module, &TdmVudadov::progressEnded, listener,
                         [this] { m_calls << QStringLiteral("end"); });
        QObject::connect(m_module, &TdmVudadov::progressBusy, listener, [this](bool busy) {
            m_calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
        });
        // Counts the program's demands to end; the restart cases expect exactly one.
        answer(*m_module, &TdmVudadov::programMustEnd, [this] { ++m_ended; });
        return *m_module;
    }
    // Runs the reorganisation; false when it ended with its refusal or failure.
    bool reindex() {
        try {
            // m_module is set only by module(), which must be called first.
            m_module->Reindex();
            return true;
        } catch (const db::Abort&) {
            return false;
        }
    }

    db::Database& other() { return m_other; }
    const QStringList& calls() const { return m_calls; }
    int ended() const { return m_ended; }
    std::function<void(const QString&)> onLabel;
    std::function<void()> onStep;

    // The data sets the start-up leaves open.
    static std::vector<db::DataSet*> keptOpen(TdmVudadov& dm) {
        return {&dm.tblAutor,     &dm.tblVerlag,    &dm.tblKind,   &dm.tblProtokoll,
                &dm.qryProtokoll, &dm.tblMedientyp, &dm.tblStatus, &dm.tblBuch};
    }

private:
    TdmVudadov* m_module = nullptr;
    // The progress is recorded while it exists.
    std::unique_ptr<QObject> m_listener;
    db::Database m_other;
    QStringList m_calls;
    int m_ended = 0;
};

// One old database version and how its upgrade goes.
struct OldCase {
    const char* name;
    double version;
    // Empty for versions whose upgrade asks no question about the new "Medientyp" field; otherwise
    // the answer given, and either answer must still give the new database's catalogue.
    std::optional<bool> presetBook; // the question is asked
    // True when the upgrade ends the program instead of reopening the data sets.
    bool restart;
};

// Lets gtest print a failing parameter by its name alone.
void PrintTo(const OldCase& c, std::ostream* os) {
    *os << c.name;
}

class OldDatabaseTest : public ReindexTest, public ::testing::WithParamInterface<OldCase> {};

// Tables, columns, types, indexes and default rows: what a new database has.
TEST_P(OldDatabaseTest, ComesOutAsANewDatabaseIsMade) {
    const OldCase& c = GetParam();
    useOldDatabase(c.version);
    // Only the oldest and 1.11 databases are asked; No as well as Yes must end at the same schema.
    if (c.presetBook) {
        dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("neues Feld \"Medientyp\""),
                                *c.presetBook ? Yes : No);
    }
    // A restarting upgrade ends with kRestart; the others end with the Plain box S(64723).
    dialogs().expectMessage(c.restart ? MsgType::Information : MsgType::Plain,
                            c.restart ? kRestart : S(64723));
    TdmVudadov& dm = module(false);

    EXPECT_TRUE(reindex());

    // Compared as std::string so gtest shows both full texts when they differ.
    EXPECT_EQ(currentCatalogue().toStdString(), newCatalogue().toStdString());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.62);
    EXPECT_EQ(dm.RestartPending(), c.restart);
    EXPECT_EQ(ended(), c.restart ? 1 : 0);
    // After a restart demand the connection is closed; otherwise it stays open.
    EXPECT_EQ(dm.Database1.isOpen(), !c.restart);
    // Nothing of the data is lost.
    EXPECT_EQ(
        value(QStringLiteral("SELECT group_concat(Name, ',') FROM (SELECT Name FROM autor ORDER BY Id)"))
            .toString(),
        QStringLiteral("Funke,Ende,Lindgren"));
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(Titel || '/' || Inventarnummer, ',') FROM "
                                   "(SELECT * FROM buch ORDER BY Id)"))
                  .toString(),
              QStringLiteral("Titel 1/1,Titel 2/2,Titel 3/3,Titel 4/4,Titel 5/5"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM protokoll")).toInt(), 5);
    // All four sample readers must come out in user group 4 and active.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kind WHERE usergruppe = 4 AND aktiv = 'T'")).toInt(),
              4);
    EXPECT_FALSE(sql().inTransaction());
}

// The case's name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Versions, OldDatabaseTest,
                         ::testing::Values(OldCase{"oldest", kOldest, true, true},
                                           OldCase{"v1_11_yes", 1.11, true, true},
                                           OldCase{"v1_11_no", 1.11, false, true},
                                           OldCase{"v1_44", 1.44, std::nullopt, false},
                                           OldCase{"v1_52", 1.52, std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReindexTest, ACurrentDatabaseGetsEveryIndexUnderItsNameAndItsDataSetsBack) {
    // A stray index and a missing required one: the run must drop the first and build the second
    // again.
    exec(QStringLiteral("CREATE INDEX buch_alt ON buch (Titel)"));
    exec(QStringLiteral("DROP INDEX kind__nameid"));
    addCopy(QStringLiteral("Tintenherz"));
    // The second copy is made current so the test can see the cursor come back to it after the
    // data sets reopen.
    const int second = addCopy(QStringLiteral("Momo"));
    TdmVudadov& dm = module(true);
    dm.tblBuch.locate(QStringLiteral("Id"), second);
    dialogs().expectMessage(MsgType::Plain, S(64723));

    EXPECT_TRUE(reindex());

    // For every index the schema declares: found under its schema name, carrying its physical
    // name, with the same number of fields, each with the expected collation and direction.
    for (const schema::Table& table : schema::tables()) {
        for (const schema::Index& index : table.indexes) {
            const auto found = sql().findIndex(table.sqlName(), index.name);
            ASSERT_TRUE(found) << index.name.toStdString();
            EXPECT_EQ(found->name, schema::physicalIndexName(table, index));
            ASSERT_EQ(found->columns.size(), index.fields.size());
            for (int i = 0; i < index.fields.size(); ++i) {
                const schema::Column* column = table.column(index.fields[i].column);
                // Collation rule: BINARY unless the index is case-insensitive and the column holds
                // text; then the field's own collation, or the index's when the field names none.
                // A case-insensitive index on a number column thus still gets BINARY.
                const bool folded = index.caseInsensitive && column->isText();
                const QString& own = index.fields[i].collation;
                EXPECT_EQ(found->columns[i].collation, !folded         ? QStringLiteral("BINARY")
                                                       : own.isEmpty() ? index.collation
                                                                       : own)
                    << index.name.toStdString();
                EXPECT_EQ(found->columns[i].descending, index.fields[i].descending)
                    << index.name.toStdString();
            }
        }
    }
    // Indexes the schema does not declare are gone.
    EXPECT_FALSE(sql().findIndex(QStringLiteral("buch"), QStringLiteral("buch_alt")));
    for (db::DataSet* open : keptOpen(dm)) {
        EXPECT_TRUE(open->active()) << open->name().toStdString();
        EXPECT_FALSE(open->controlsDisabled()) << open->name().toStdString();
    }
    EXPECT_FALSE(dm.tblVorgaben.active());
    EXPECT_FALSE(dm.tblReindex.active());
    EXPECT_EQ(dm.tblBuch.fieldByName(QStringLiteral("Id")).asInteger(), second);
    EXPECT_FALSE(dm.Database1.inTransaction());
    // The raw SQLite handle is in autocommit too, so no transaction was left open below the
    // wrapper either.
    EXPECT_NE(sqlite3_get_autocommit(dm.Database1.handle()), 0);
    EXPECT_FALSE(dm.Reorganising());
    // Expected order: busy, the window with maximum 10, two steps, then for each of seven phases a
    // step before its label (nine steps in all), then a jump to 10, idle and end.
    QStringList expected{QStringLiteral("busy"), QStringLiteral("begin Update der Datenbank 10 1"),
                         QStringLiteral("step"), QStringLiteral("step")};
    for (const char* phase :
         {"Schülerdaten", "Autoren", "Bücher", "Verlage", "Protokoll", "Medientyp", "Antolin"}) {
        expected << QStringLiteral("step") << QStringLiteral("label ") + QString::fromUtf8(phase);
    }
    expected << QStringLiteral("at 10") << QStringLiteral("idle") << QStringLiteral("end");
    EXPECT_EQ(calls(), expected);
}

// An edit left open on tblBuch must reach the file before the reorganisation.
TEST_F(ReindexTest, WhatTheUserTypedIsSavedFirst) {
    const int copy = addCopy(QStringLiteral("Tintenherz"));
    TdmVudadov& dm = module(true);
    dm.SetAllRights(true);
    dm.tblBuch.locate(QStringLiteral("Id"), copy);
    dm.tblBuch.edit();
    dm.tblBuch.fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("Tintenblut"));
    // Saved as moving away from the row would save it: with the settings' question.
    dialogs().expectMessage(MsgType::Confirmation,
                            QStringLiteral("Sollen die Änderungen gespeichert werden?"), Yes);
    dialogs().expectMessage(MsgType::Plain, S(64723));
    EXPECT_TRUE(reindex());
    // The title typed in the open edit is what the table holds afterwards.
    EXPECT_EQ(value(QStringLiteral("SELECT Titel FROM buch WHERE Id = %1").arg(copy)).toString(),
              QStringLiteral("Tintenblut"));
}

// One table failing does not stop the others: its error box names it and the run still counts as
// done.
TEST_F(ReindexTest, ATableLockedByAnotherConnectionIsReportedAloneAndTheOthersAreDone) {
    exec(QStringLiteral("CREATE INDEX buch_alt ON buch (Titel)"));
    exec(QStringLiteral("CREATE INDEX kind_alt ON kind (Name)"));
    openPlain(other(), databaseFile());
    module(true);
    // The other connection writes while the copies' indexes are made, and is done by the next table.
    onLabel = [this](const QString& label) {
        // The other connection holds a write transaction on vorgaben while the copies' table is
        // worked on, and commits at the next label.
        if (label == QStringLiteral("Bücher")) {
            other().begin();
            other().exec(QStringLiteral("UPDATE vorgaben SET zaehler = 1"));
        } else if (other().inTransaction()) {
            other().commit();
        }
    };
    // Matched in full, with the \r\n inside, not as a part of the text.
    dialogs().expectExactMessage(MsgType::Information,
                                 QStringLiteral("Reorganisationsfehler bei Tabelle BUCH.\r\nBitte führen Sie "
                                                "die Reorganisation erneut aus."));
    dialogs().expectMessage(MsgType::Plain, S(64723));

    EXPECT_TRUE(reindex());

    // buch's stray index stays because that table failed; kind's stray is dropped and verlag's
    // index is there, so the tables after it were done.
    EXPECT_TRUE(sql().findIndex(QStringLiteral("buch"), QStringLiteral("buch_alt")));
    EXPECT_FALSE(sql().findIndex(QStringLiteral("kind"), QStringLiteral("kind_alt")));
    EXPECT_TRUE(sql().findIndex(QStringLiteral("verlag"), QStringLiteral("idxPlzOrt")));
}

// A second program that has entered its session makes the run refuse before the upgrade of the
// 1.52 database starts.
TEST_F(ReindexTest, AnotherProgramOnTheDatabaseStopsItBeforeAnythingChanges) {
    useOldDatabase(1.52);
    db::DatabaseOptions options;
    options.create = false;
    other().open(databaseFile(), options); // enters its session
    // Schema and every row before the attempt, to show that nothing changed.
    const QString before = catalogue(sql()) + contents(sql());
    dialogs().expectMessage(MsgType::Plain, kOthers);
    TdmVudadov& dm = module(false);

    EXPECT_FALSE(reindex());

    EXPECT_EQ(catalogue(sql()) + contents(sql()), before);
    EXPECT_FALSE(dm.Reorganising());
    // Only busy and idle: the refusal comes before the progress window opens.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("busy"), QStringLiteral("idle")}));
}

// A refusal on a current database leaves the data sets as they were, and the run goes through once
// the other session ends.
TEST_F(ReindexTest, AnotherProgramLeavesTheDataSetsOpen) {
    TdmVudadov& dm = module(true);
    db::DatabaseOptions options;
    options.create = false;
    other().open(databaseFile(), options);
    dialogs().expectMessage(MsgType::Plain, kOthers);
    EXPECT_FALSE(reindex());
    for (db::DataSet* open : keptOpen(dm)) {
        EXPECT_TRUE(open->active()) << open->name().toStdString();
    }
    // Once the other program has ended, the reorganisation runs.
    other().close();
    dialogs().expectMessage(MsgType::Plain, S(64723));
    EXPECT_TRUE(reindex());
}

// Two failure points, a statement of the upgrade and the publishers' phase; each must leave the
// program as before the run, with the error's text at the end of the S(64724) box, and a second
// run must succeed.
TEST_F(ReindexTest, AFailureHalfWayRestoresTheProgramAndSaysWhy) {
    const struct {
        const char* name;
        bool inUpgrade;
    } cases[] = {{"upgrade", true}, {"index phase", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TdmVudadov& dm = module(true);
        const int copy = addCopy(QStringLiteral("Tintenherz"));
        // Refreshed so the copy added through SQL is visible to tblBuch before locating it.
        dm.tblBuch.refresh();
        dm.tblBuch.locate(QStringLiteral("Id"), copy);
        if (c.inUpgrade) {
            // Throws when the first upgrade statement is announced.
            answer(dm, &TdmVudadov::upgradeStatementComing,
                   [](int, const QString&) { throw db::Error(QStringLiteral("Testfehler")); });
        } else {
            onLabel = [](const QString& label) {
                if (label == QStringLiteral("Verlage")) {
                    throw db::Error(QStringLiteral("Testfehler"));
                }
            };
        }
        dialogs().expectMessage(MsgType::Plain, S(64724));

        EXPECT_FALSE(reindex());

        EXPECT_TRUE(dialogs().shown().last().text.endsWith(QStringLiteral("Testfehler")));
        for (db::DataSet* open : keptOpen(dm)) {
            EXPECT_TRUE(open->active()) << open->name().toStdString();
            EXPECT_FALSE(open->controlsDisabled()) << open->name().toStdString();
        }
        EXPECT_EQ(dm.tblBuch.fieldByName(QStringLiteral("Id")).asInteger(), copy);
        EXPECT_FALSE(dm.Database1.inTransaction());
        EXPECT_FALSE(dm.Reorganising());
        // Only the last two records are checked, since calls() also holds earlier iterations'
        // records.
        EXPECT_EQ(calls().mid(calls().size() - 2),
                  (QStringList{QStringLiteral("idle"), QStringLiteral("end")}));
        // The next run goes through.
        answer(dm, &TdmVudadov::upgradeStatementComing, nullptr);
        onLabel = nullptr;
        dialogs().expectMessage(MsgType::Plain, S(64723));
        EXPECT_TRUE(reindex());
    }
}

// A call to Reindex during a running reorganisation must not start a second one.
TEST_F(ReindexTest, NoSecondRunWhileOneIsRunning) {
    TdmVudadov& dm = module(true);
    int nested = 0;
    onStep = [&] {
        // Only the first step reenters; the counter keeps later steps from doing it again.
        if (nested++ == 0) {
            EXPECT_TRUE(dm.Reorganising());
            dm.Reindex(); // refused at once: no second box, no second window
        }
    };
    dialogs().expectMessage(MsgType::Plain, S(64723));
    EXPECT_TRUE(reindex());
    // One progress window means the nested call started nothing.
    EXPECT_EQ(calls().count(QStringLiteral("begin Update der Datenbank 10 1")), 1);
}

// An index that misses a row is detected by integrity_check and rebuilt by the run.
TEST_F(ReindexTest, ADamagedIndexIsBuiltAnew) {
    for (int i = 0; i < 5; ++i) {
        addCopy(QStringLiteral("Titel %1").arg(i), QStringLiteral("200000100000%1").arg(i));
    }
    // The barcode index's page as it was before a copy came: the index misses that copy.
    const int page =
        value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'buch__BarcodeId'")).toInt();
    const int size = value(QStringLiteral("PRAGMA page_size")).toInt();
    // Closed before the file is read or written directly, so no connection holds its pages;
    // value() opens the connection again.
    closeSql();
    QFile file(databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(qint64(page - 1) * size);
    const QByteArray before = file.read(size);
    file.close();
    addCopy(QStringLiteral("Titel 9"), QStringLiteral("2000001000099"));
    closeSql();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(qint64(page - 1) * size);
    // The old page put back: the index now lacks the sixth copy although the table has it.
    file.write(before);
    file.close();
    ASSERT_NE(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    closeSql();
    dialogs().expectMessage(MsgType::Plain, S(64723));
    module(false);

    EXPECT_TRUE(reindex());

    EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // INDEXED BY forces the count through the rebuilt index, which must now see all six barcodes.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch INDEXED BY buch__BarcodeId WHERE Barcode > ''"))
                  .toInt(),
              6);
}

// A table whose pages are damaged is left byte for byte as it was, and the failure box says the
// reorganisation cannot repair it.
TEST_F(ReindexTest, DamagedTablesAreNotTouched) {
    // Two hundred long titles so the table spans several pages below its root.
    for (int i = 0; i < 200; ++i) {
        addCopy(QStringLiteral("Ein langer Titel, damit die Tabelle mehrere Seiten braucht %1").arg(i));
    }
    const int page = value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'buch'")).toInt();
    const int size = value(QStringLiteral("PRAGMA page_size")).toInt();
    closeSql();
    QFile file(databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The copies' root page points at pages that hold no part of the table.
    file.seek(qint64(page - 1) * size + 12);
    file.write(QByteArray(64, '\x07'));
    file.close();
    auto rootPage = [&] {
        QFile f(databaseFile());
        f.open(QIODevice::ReadOnly);
        f.seek(qint64(page - 1) * size);
        return f.read(size);
    };
    // Copy of the damaged page, compared after the run to show nothing wrote to it.
    const QByteArray damaged = rootPage();
    dialogs().expectMessage(MsgType::Plain, S(64724));
    module(false);

    EXPECT_FALSE(reindex());

    EXPECT_TRUE(dialogs().shown().last().text.contains(
        QStringLiteral("Die Reorganisation kann sie nicht reparieren")))
        << dialogs().shown().last().text.toStdString();
    // Closed so the page is read from the file.
    closeSql();
    EXPECT_TRUE(rootPage() == damaged);
    EXPECT_NE(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// With the marker file present, starting on a 1.11 database reorganises, upgrades and ends the
// program; DataModuleCreate returns false, the data sets stay closed and the marker is removed.
TEST_F(ReindexTest, AfterTheUpgradeThatAsksForItTheProgramEndsAndTheMarkerIsGone) {
    useOldDatabase(1.11);
    QFile marker(folder() + TdmVudadov::ForceReindexFileName());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    TdmVudadov& dm = module(false);
    // The module asks for the reorganisation through this signal; answering it runs Reindex during
    // start-up.
    answer(dm, &TdmVudadov::reorganisationWanted, [&dm] { dm.Reindex(); });
    dialogs().expectMessage(MsgType::Information, S(64721));
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("neues Feld"), Yes);
    dialogs().expectMessage(MsgType::Information, kRestart);

    EXPECT_FALSE(dm.DataModuleCreate());

    EXPECT_FALSE(QFile::exists(marker.fileName()));
    EXPECT_EQ(ended(), 1);
    EXPECT_FALSE(dm.Database1.isOpen());
    for (db::DataSet* set : keptOpen(dm)) {
        EXPECT_FALSE(set->active()) << set->name().toStdString();
    }
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.62);
}

// On a current database the marker makes the start-up reorganise first, dropping the stray index,
// and then open the data sets as usual.
TEST_F(ReindexTest, TheMarkerAtStartReorganisesBeforeTheTablesOpen) {
    QFile marker(folder() + TdmVudadov::ForceReindexFileName());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    exec(QStringLiteral("CREATE INDEX kind_alt ON kind (Name)"));
    closeSql();
    TdmVudadov& dm = module(false);
    answer(dm, &TdmVudadov::reorganisationWanted, [&dm] { dm.Reindex(); });
    dialogs().expectMessage(MsgType::Information, S(64721));
    dialogs().expectMessage(MsgType::Plain, S(64723));

    EXPECT_TRUE(dm.DataModuleCreate());

    EXPECT_FALSE(QFile::exists(marker.fileName()));
    EXPECT_FALSE(sql().findIndex(QStringLiteral("kind"), QStringLiteral("kind_alt")));
    for (db::DataSet* open : keptOpen(dm)) {
        EXPECT_TRUE(open->active()) << open->name().toStdString();
    }
}

// A failing marker run does not stop the start-up, but the marker stays for the next one.
TEST_F(ReindexTest, AFailingMarkerRunKeepsTheMarkerForTheNextStart) {
    QFile marker(folder() + TdmVudadov::ForceReindexFileName());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // 1.7 is above the 1.62 the upgrade brings, so the run refuses to go back to an older version.
    exec(QStringLiteral("UPDATE vorgaben SET Version = 1.7"));
    closeSql();
    TdmVudadov& dm = module(false);
    answer(dm, &TdmVudadov::reorganisationWanted, [&dm] { dm.Reindex(); });
    dialogs().expectMessage(MsgType::Information, S(64721));
    dialogs().expectMessage(MsgType::Plain, QStringLiteral("nicht auf eine ältere Version zurückgesetzt"));

    EXPECT_TRUE(dm.DataModuleCreate());

    EXPECT_TRUE(QFile::exists(marker.fileName()));
}

// The backup hook runs only when the user agrees to the upgrade's question, and before anything
// changes; with nothing to upgrade neither question nor backup comes.
TEST_F(ReindexTest, ABackupIsOfferedBeforeAnUpgradeChangesTheSchema) {
    const struct {
        const char* name;
        double version; // 0: a current database
        Button answer;
        bool backedUp;
    } cases[] = {
        {"yes", 1.52, Yes, true},
        {"no", 1.52, No, false},
        // Nothing to upgrade: the reorganisation runs at once, without a question.
        {"current", 0, No, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "current" case uses the file the "no" case has just brought to 1.62.
        if (c.version > 0) {
            useOldDatabase(c.version);
            dialogs().expectMessage(MsgType::Confirmation,
                                    QStringLiteral("Die Datenbank hat die Version 1.52; die Reorganisation "
                                                   "bringt sie nun auf die Version 1.6"),
                                    c.answer);
        }
        dialogs().expectMessage(MsgType::Plain, S(64723));
        TdmVudadov& dm = module(false);
        int backups = 0;
        // The backup hook sees version 1.52 still and a progress already set back to idle.
        answer(dm, &TdmVudadov::upgradeBackupWanted, [&] {
            ++backups;
            // The data are still as they were, and nothing waits on the hourglass.
            EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.52);
            EXPECT_EQ(calls().last(), QStringLiteral("idle"));
        });

        EXPECT_TRUE(reindex());

        EXPECT_EQ(backups, c.backedUp ? 1 : 0);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.62);
        // Cleared and closed so the next case starts with no hook and no open connection.
        answer(dm, &TdmVudadov::upgradeBackupWanted, nullptr);
        closeSql();
    }
}

TEST_F(ReindexTest, WorkOnTheCurrentSchemaUpgradesAnOlderDatabaseFirst) {
    // A current database: nothing happens, no box.
    TdmVudadov& current = module(true);
    // On a current database EnsureCurrentSchema emits no progress at all.
    current.EnsureCurrentSchema();
    EXPECT_TRUE(calls().isEmpty());

    // The postcodes are numbers at 1.42.
    useOldDatabase(1.42);
    TdmVudadov& dm = module(false);
    dialogs().expectMessage(MsgType::Plain, S(64723));
    dm.EnsureCurrentSchema();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.62);
    // The 1.42 database's numeric postcode comes out as the text "1067".
    EXPECT_EQ(value(QStringLiteral("SELECT plz FROM kind WHERE Name = 'Berg'")).toString(),
              QStringLiteral("1067"));

    // One that the reorganisation cannot bring up: the caller's work does not start.
    exec(QStringLiteral("UPDATE vorgaben SET Version = 1.52"));
    answer(dm, &TdmVudadov::upgradeStatementComing,
           [](int, const QString&) { throw db::Error(QStringLiteral("Testfehler")); });
    dialogs().expectMessage(MsgType::Plain, S(64724));
    EXPECT_THROW(dm.EnsureCurrentSchema(), db::Abort);
    // The failed upgrade left the version at 1.52.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Version FROM vorgaben")).toDouble(), 1.52);
    answer(dm, &TdmVudadov::upgradeStatementComing, nullptr);

    // One whose upgrade ends the program: the work does not start either.
    useOldDatabase(1.06);
    TdmVudadov& ending = module(false);
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("neues Feld"), Yes);
    dialogs().expectMessage(MsgType::Information, kRestart);
    // An upgrade that ends the program also throws db::Abort; ended() is 1 because no earlier part
    // of this test ended it.
    EXPECT_THROW(ending.EnsureCurrentSchema(), db::Abort);
    EXPECT_EQ(ended(), 1);
}

} // namespace
} // namespace kolvu::test
