// The backup and restore commands as the librarian meets them: the rights,
// the questions and folder choosers, the messages, and the start-up's repair
// path running both.

#include "shell/backup/BackupCommands.h"
#include "commands/CommandIds.h"
#include "commands/CommandRegistry.h"
#include "common/StringTable.h"
#include "platform/db/Database.h"
#include "platform/sys/ProgramRestart.h"
#include "platform/sys/SysFakes.h"
#include "tests/shell/backup/BackupFixture.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

namespace kolvu::test {
namespace {

// Drives the backup and restore commands against the fixture's data, scripting each dialog answer
// in the order the commands ask.
class BackupCommandsTest : public BackupTest {
protected:
    void TearDown() override {
        // A restore from the menu requests a restart; clearing the request keeps it from carrying
        // into the next test.
        sys::clearRestartRequest();
        BackupTest::TearDown();
    }

    void expectFolder(int captionId, const QString& folder) {
        // An empty folder stands for a cancelled chooser.
        dialogs().expectFile(folder, S(captionId), FileDialogKind::Folder);
    }

    // The information a finished backup gives.
    QString backupDone(const QString& target) const {
        // The lines of the message are joined with "\n\r", and every path uses native separators
        // so that it matches the text the command shows.
        return S(64624, QDir::toNativeSeparators(target)) + QStringLiteral("\n\r") + S(64625) +
               QStringLiteral("\n\r") + S(64626) + QDir::toNativeSeparators(dataFolder()) +
               QStringLiteral("\n\r") + S(64627) + QDir::toNativeSeparators(reportsFolder());
    }
    QString restoreDone() const {
        return S(64630) + QStringLiteral("\n\r") + S(64626) + QDir::toNativeSeparators(dataFolder()) +
               QStringLiteral("\n\r") + S(64627) + QDir::toNativeSeparators(reportsFolder());
    }

    // A backup written by the command, answering its questions.
    void backUp(TdmVudadov& module, const QString& target, bool zip, bool existing = false) {
        // The dialogs are expected in the order the command asks: target folder, overwrite (only
        // for an existing backup), zip or not, then the closing information.
        expectFolder(64654, target);
        if (existing) {
            dialogs().expectExactMessage(MsgType::Confirmation, S(64577), Yes);
        }
        dialogs().expectExactMessage(MsgType::Confirmation, S(64655), zip ? Yes : No);
        dialogs().expectExactMessage(MsgType::Information, backupDone(target));
        Datensicherung4Click(module, BackupCaller::Menu);
    }

    // The restore's questions up to the work: sure, which folder, archive or folder (when both are there).
    void expectRestoreQuestions(const QString& folder, std::optional<Button> archive) {
        dialogs().expectExactMessage(MsgType::Confirmation, S(64635), Yes);
        expectFolder(64631, folder);
        if (archive) {
            dialogs().expectExactMessage(MsgType::Confirmation, S(64632), *archive);
        }
    }
    // A box of the type whose text holds the part.
    void expectBoxWith(MsgType type, const QString& part) {
        // Matches on type and contained text rather than the exact text, and answers Ok.
        BoxMatch match;
        match.type = type;
        match.contains = part;
        dialogs().expectMessage(match, Ok);
    }

    // Counts the rows of buch through the test's own connection.
    int copies() { return value(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt(); }
};

TEST_F(BackupCommandsTest, ABackupNeedsTheRightToWriteOrChange) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(false);
    module.Ausleihrecht = true;
    // The lending right alone is not enough, so only the warning appears and no folder is asked
    // for.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Rechte, um eine Datensicherung"));
    Datensicherung4Click(module, BackupCaller::Menu);

    // The change right suffices without the write right; the zipped backup is left under
    // archiveName() in the target.
    module.AendernRecht = true;
    const QString target = newFolder(QStringLiteral("stick"));
    backUp(module, target, true);
    EXPECT_TRUE(QFileInfo::exists(target + QLatin1Char('/') + backup::archiveName()));
}

TEST_F(BackupCommandsTest, AnOldBackupIsOverwrittenOnlyWhenTheUserSaysSo) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    const QString target = newFolder(QStringLiteral("stick"));
    backUp(module, target, false);
    const QStringList old = files(target);
    writeFile(dataFolder() + QStringLiteral("/JPG/neu.jpg"), "neu");

    expectFolder(64654, target);
    // Declining to overwrite must leave the target exactly as the first backup left it.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64577), No);
    Datensicherung4Click(module, BackupCaller::Menu);
    EXPECT_EQ(files(target), old);

    backUp(module, target, false, true);
    // Once overwriting is allowed, the newly added picture reaches the plain copy under Daten.
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Daten/JPG/neu.jpg")));
    // The database stays in use: the tables were never closed.
    EXPECT_TRUE(module.tblBuch.active());
}

TEST_F(BackupCommandsTest, ACancelledChooserOrATargetInsideTheDataDoesNothing) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    // Cancelling the chooser ends the command with no further dialog.
    expectFolder(64654, QString());
    Datensicherung4Click(module, BackupCaller::Menu);

    expectFolder(64654, dataFolder() + QStringLiteral("/JPG"));
    dialogs().expectMessage(MsgType::Error, QStringLiteral("nicht im Daten- oder Berichtsordner"));
    Datensicherung4Click(module, BackupCaller::Menu);
    // No backup is written into the data's own subfolder; it still holds its two files.
    EXPECT_EQ(QDir(dataFolder() + QStringLiteral("/JPG")).entryList(QDir::Files).size(), 2);
}

// A backup checks the whole file first: a damaged database, which a plain start
// need not notice, replaces the last sound backup only when the user says so.
TEST_F(BackupCommandsTest, ADamagedDatabaseIsBackedUpOnlyWhenTheUserSaysSo) {
    // The rows fill the protokoll index on Datum, so that damaging its root page is noticed by the
    // full check a backup runs.
    for (int i = 0; i < 50; ++i) {
        exec(QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES ('2024-03-01', "
                            "'Ausleihe', 1, :i)"),
             {{QStringLiteral("i"), i}});
    }
    const qint64 page = value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND "
                                             "tbl_name = 'protokoll' AND sql LIKE '%Datum%'"))
                            .toLongLong();
    const qint64 pageSize = value(QStringLiteral("PRAGMA page_size")).toLongLong();
    closeSql();
    QFile file(databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page 3 with 4096-byte pages starts at byte 8192.
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    file.write(QByteArray(pageSize, char(0xA5)));
    file.close();
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    const QString target = newFolder(QStringLiteral("Stick"));
    // The damage question is asked after the zip question. With No no plain backup appears in the
    // target; with Yes the backup is written and reported.
    for (const Button answer : {No, Yes}) {
        expectFolder(64654, target);
        dialogs().expectExactMessage(MsgType::Confirmation, S(64655), No);
        dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Die Datenbank ist beschädigt ("),
                                answer);
        if (answer == Yes) {
            dialogs().expectExactMessage(MsgType::Information, backupDone(target));
        }
        Datensicherung4Click(module, BackupCaller::Menu);
        EXPECT_EQ(backup::plainBackupIn(target).isEmpty(), answer == No);
    }
}

TEST_F(BackupCommandsTest, AFailedBackupSaysWhereAndWhy) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    // The parent of the data folder contains the data itself, so a backup into it fails; the error
    // names the folder and then explains the unpacked copy.
    const QString parent = QFileInfo(dataFolder()).absolutePath();
    expectFolder(64654, parent);
    dialogs().expectExactMessage(MsgType::Confirmation, S(64655), No);
    expectBoxWith(MsgType::Error,
                  S(64628, QDir::toNativeSeparators(parent)) + QStringLiteral("\nEine ungepackte Kopie"));
    Datensicherung4Click(module, BackupCaller::Menu);
}

// A restore from the menu needs the right to write or to change data, as a backup does.
TEST_F(BackupCommandsTest, ARestoreNeedsTheRightToWriteOrToChange) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    module.Schreibrecht = false;
    module.AendernRecht = false;
    // With neither right the command warns and returns false before asking anything.
    dialogs().expectExactMessage(MsgType::Warning, S(60050));
    EXPECT_FALSE(Wiederherstellung1Click(module, BackupCaller::Menu));

    // Either right alone passes the check; answering No to the first question then ends the
    // restore with an information and a false result.
    for (const bool writing : {true, false}) {
        SCOPED_TRACE(writing);
        module.SetAllRights(false);
        module.Schreibrecht = writing;
        module.AendernRecht = !writing;
        dialogs().expectExactMessage(MsgType::Confirmation, S(64635), No);
        dialogs().expectExactMessage(MsgType::Information, S(64636));
        EXPECT_FALSE(Wiederherstellung1Click(module, BackupCaller::Menu));
    }
    // A declined restore never closes the tables.
    EXPECT_TRUE(module.tblBuch.active());
}

TEST_F(BackupCommandsTest, WithBothLayoutsInTheFolderTheUserChoosesWhichOneIsRestored) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    const QString target = newFolder(QStringLiteral("stick"));
    // The same folder ends up holding a plain copy of three books and an archive of four.
    backUp(module, target, false); // three copies
    addCopy(QStringLiteral("Vierte"));
    backUp(module, target, true, true); // four copies
    addCopy(QStringLiteral("Fünfte"));

    for (const Button answer : {No, Yes}) {
        SCOPED_TRACE(answer == Yes ? "archive" : "folder");
        // A fresh module each round, since a successful restore leaves Database1 closed.
        TdmVudadov& running = startedDataModule();
        running.SetAllRights(true);
        expectRestoreQuestions(target, answer);
        dialogs().expectMessage(MsgType::Information, restoreDone());
        EXPECT_TRUE(Wiederherstellung1Click(running, BackupCaller::Menu));
        EXPECT_FALSE(running.Database1.isOpen());
        closeSql();
        // No restores the plain folder (3 books), Yes the archive (4).
        EXPECT_EQ(copies(), answer == Yes ? 4 : 3);
        closeSql();
    }
}

TEST_F(BackupCommandsTest, ARestoreFromTheMenuStartsTheProgramAnew) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    const QString target = newFolder(QStringLiteral("stick"));
    backUp(module, target, true);
    CommandRegistry commands(module);
    registerBackupCommands(commands);
    expectRestoreQuestions(target, Yes);
    expectBoxWith(MsgType::Information, QStringLiteral("neu gestartet"));
    // Run through the registry as from the menu, the restore announces a restart and requests one
    // instead of reopening the data.
    EXPECT_TRUE(commands.run(cmd::Wiederherstellung));
    EXPECT_TRUE(sys::restartRequested());
}

TEST_F(BackupCommandsTest, TheRestoreNamesTheFaultyTemplatesItBrought) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    // A template that once crashed the loader and one that is only damaged.
    writeFile(reportsFolder() + QStringLiteral("/Mahnungen.vrx"),
              (QStringLiteral("<report><band type=\"detail\" height=\"6\"><text x=\"0\" y=\"0\" w=\"9\" "
                              "h=\"5\">[") +
               QString(20000, QLatin1Char('(')) + QStringLiteral("1") + QString(20000, QLatin1Char(')')) +
               QStringLiteral("]</text></band></report>"))
                  .toUtf8());
    // Truncated markup, so the template cannot be parsed.
    writeFile(reportsFolder() + QStringLiteral("/Beleg.vrx"), "<report><band");
    const QString target = newFolder(QStringLiteral("stick"));
    backUp(module, target, true);
    expectRestoreQuestions(target, Yes);
    // The faulty templates are listed in alphabetical order after message 60206.
    dialogs().expectExactMessage(MsgType::Information, restoreDone() + QStringLiteral("\n\r\n\r") + S(60206) +
                                                           QStringLiteral("\n\rBeleg.vrx, Mahnungen.vrx"));
    // From the repair path, a restore requests no restart; the result is true despite the faulty
    // templates.
    EXPECT_TRUE(Wiederherstellung1Click(module, BackupCaller::Repair));
    // The faults themselves in the field that scrolls.
    EXPECT_EQ(
        dialogs().shown().back().details,
        QStringLiteral(
            "Beleg.vrx: Zeile 1, Spalte 13: Die Vorlage endet, bevor alle ihre Elemente geschlossen sind.\n\r"
            "Mahnungen.vrx: Zeile 1, Spalte 69: Der Ausdruck ist zu tief verschachtelt (mehr als "
            "100 Klammern, Funktionen oder Vorzeichen ineinander) in \"[") +
            QString(79, QLatin1Char('(')) + QStringLiteral(" …\""));
}

TEST_F(BackupCommandsTest, ARestoreIsRefusedWhileAnotherComputerWorksAndTheDataStayOpen) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    const QString target = newFolder(QStringLiteral("stick"));
    backUp(module, target, true);
    exec(QStringLiteral("DELETE FROM buch"));
    // A second open connection to the same file stands for another computer at work.
    db::Database other;
    other.open(databaseFile());

    expectRestoreQuestions(target, Yes);
    expectBoxWith(MsgType::Error, QStringLiteral("an anderen Arbeitsplätzen geöffnet"));
    EXPECT_FALSE(Wiederherstellung1Click(module, BackupCaller::Menu));
    EXPECT_TRUE(module.tblBuch.active());
    // The refused restore undid nothing, so buch stays empty.
    EXPECT_EQ(copies(), 0);
}

TEST_F(BackupCommandsTest, ARestoreThatFailsAfterClosingOpensTheDataAgain) {
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    // tblGruppen is opened beforehand to check that a rollback reopens exactly the tables that
    // were open.
    module.tblGruppen.open();
    const QString target = newFolder(QStringLiteral("stick"));
    backUp(module, target, false);
    exec(QStringLiteral("UPDATE vorgaben SET MaxVudadov = 9"));
    const QStringList before = liveState();
    // The data could be put in place, the reports cannot: everything goes back.
    sys::LimitedFileLayer layer;
    layer.readOnlyFolders << reportsFolder();
    sys::setFileLayer(&layer);
    // Only a plain backup exists, so the archive-or-folder question is not asked.
    expectRestoreQuestions(target, std::nullopt);
    dialogs().expectMessage(MsgType::Error, S(64633, QDir::toNativeSeparators(target)));
    const bool restored = Wiederherstellung1Click(module, BackupCaller::Menu);
    // The layer is removed before the checks, so the reopen checks and later tests see normal file
    // access.
    sys::setFileLayer(nullptr);
    EXPECT_FALSE(restored);
    EXPECT_TRUE(module.Database1.isOpen());
    EXPECT_TRUE(module.tblBuch.active());
    EXPECT_TRUE(module.tblGruppen.active());
    // tblAntolin was closed before and stays closed.
    EXPECT_FALSE(module.tblAntolin.active());
    // The data are the same as before the restore, including the setting changed just before it.
    EXPECT_EQ(module.MaxVudadov, 9);
    EXPECT_EQ(liveState(), before);
}

TEST_F(BackupCommandsTest, TheRepairPathBacksUpTheDamagedDataAndRestoresTheLastGoodBackup) {
    TdmVudadov& good = startedDataModule();
    good.SetAllRights(true);
    const QString lastGood = newFolder(QStringLiteral("letzte-gute"));
    backUp(good, lastGood, true);
    closeSql();
    good.Database1.close();
    QFile damage(databaseFile());
    // Overwrites the whole file with repeated text, so the start-up cannot open it at all.
    ASSERT_TRUE(damage.open(QIODevice::WriteOnly));
    damage.write(QByteArray("Das ist keine Datenbank. ").repeated(200));
    damage.close();
    const QByteArray damaged = readFile(databaseFile());

    TdmVudadov& module = makeDataModule();
    CommandRegistry commands(module);
    registerBackupCommands(commands);
    int reorganisations = 0;
    // Counts how often the data module asks for a reorganisation during the start-up.
    answer(module, &TdmVudadov::reorganisationWanted, [&] { ++reorganisations; });
    const QString forRepair = newFolder(QStringLiteral("fuer-reparatur"));
    // Start-up messages come before the repair offer; answering Yes leads to a backup of the
    // damaged data, then the offer to restore.
    dialogs().expectMessage(MsgType::Plain, S(64720));
    dialogs().expectMessage(MsgType::Plain, S(64720));
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Confirmation, S(64719), Yes);
    // Nobody is logged in: the repair path asks for no rights.
    expectFolder(64654, forRepair);
    dialogs().expectExactMessage(MsgType::Confirmation, S(64655), No);
    dialogs().expectExactMessage(MsgType::Information, backupDone(forRepair));
    dialogs().expectMessage(MsgType::Confirmation, S(64688), Yes);
    // The restore is taken from the archive of the last good backup.
    expectRestoreQuestions(lastGood, Yes);
    dialogs().expectExactMessage(MsgType::Information, restoreDone());
    dialogs().expectMessage(MsgType::Information, S(64689));

    // The start-up reports failure even though the data were repaired.
    EXPECT_FALSE(module.DataModuleCreate());
    EXPECT_EQ(reorganisations, 2);
    // The unpacked backup keeps the damaged file byte for byte.
    EXPECT_EQ(readFile(forRepair + QStringLiteral("/Daten/kolvu.sqlite")), damaged);
    EXPECT_EQ(copies(), 3);
    // On the repair path nothing asks for a restart, unlike a restore from the menu.
    EXPECT_FALSE(sys::restartRequested());
}

} // namespace
} // namespace kolvu::test
