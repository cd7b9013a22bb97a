// Backup and restore without windows: both layouts bring back the same data,
// a failed run harms neither the live data nor the old backup, and no bad
// backup gets into the live folders.

#include "common/StringTable.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseCopy.h"
#include "platform/sys/FileLayer.h"
#include "platform/sys/FileTree.h"
#include "platform/sys/SysFakes.h"
#include "platform/sys/ZipArchive.h"
#include "shell/BackupCommands.h"
#include "tests/platform/sys/RawZip.h"
#include "tests/shell/backup/BackupFixture.h"
#include "tests/support/FileFlags.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <memory>
#include <sys/stat.h>

namespace kolvu::test {
namespace {

using backup::Layout;
using backup::Result;

// Puts a file layer in place for the time of a test step.
class LayerInUse {
public:
    explicit LayerInUse(sys::FileLayer& layer) { sys::setFileLayer(&layer); }
    ~LayerInUse() { sys::setFileLayer(nullptr); }
};

QStringList withoutLockFiles(QStringList state) {
    state.removeIf([](const QString& line) {
        return line.contains(QStringLiteral("PDOXUSRS")) || line.contains(QStringLiteral(".lck"));
    });
    return state;
}

QStringList archiveNames(const QString& archive) {
    sys::ZipReader reader;
    QString error;
    EXPECT_TRUE(reader.open(archive, &error)) << error.toStdString();
    QStringList names;
    for (const sys::ZipEntry& entry : reader.entries()) {
        names << entry.name;
    }
    return names;
}

class BackupServiceTest : public BackupTest {
protected:
    // The live database as a backup holds it, in a file of its own.
    QString databaseCopy(const QString& name) {
        const QString file = tempPath(name);
        db::Database live;
        db::DatabaseOptions options;
        options.registerSession = false;
        options.create = false;
        live.open(databaseFile(), options);
        db::copyDatabase(live, file);
        return file;
    }

    // The entries of a sound archive of the live data (database, one picture, one template).
    QList<RawZipEntry> soundEntries() {
        return {storedEntry(QStringLiteral("Daten/"), {}),
                deflatedEntry(QStringLiteral("Daten/kolvu.sqlite"),
                              readFile(databaseCopy(QStringLiteral("db.sqlite")))),
                storedEntry(QStringLiteral("Daten/JPG/1.jpg"), "jpeg"),
                deflatedEntry(QStringLiteral("Berichte/Leihschein.xml"), "<report/>")};
    }

    QString archiveOf(const QList<RawZipEntry>& entries) {
        const QString folder = newFolder(QStringLiteral("quelle"));
        const QString archive = folder + QLatin1Char('/') + backup::archiveName();
        EXPECT_TRUE(writeRawZip(archive, entries));
        return archive;
    }

    QStringList m_beside{QStringLiteral("Berichte"), QStringLiteral("DATEN")};
};

TEST_F(BackupServiceTest, BothLayoutsBringBackTheSameData) {
    for (const Layout layout : {Layout::Plain, Layout::Zip}) {
        SCOPED_TRACE(layout == Layout::Plain ? "plain" : "zip");
        TdmVudadov& module = startedDataModule();
        const QStringList before = withoutLockFiles(liveState());
        const QString target =
            newFolder(layout == Layout::Plain ? QStringLiteral("plain") : QStringLiteral("zip"));

        const Result made = backup::createBackup(folders(), &module.Database1, target, layout);
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        if (layout == Layout::Plain) {
            EXPECT_EQ(made.place, target);
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Daten/kolvu.sqlite")));
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Daten/JPG/2000001000011.jpg")));
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Berichte/Etiketten/Rueckenschild.xml")));
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/Daten/PDOXUSRS.NET")));
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      (QStringList{QStringLiteral("Berichte"), QStringLiteral("Daten")}));
        } else {
            EXPECT_EQ(made.place, target + QLatin1Char('/') + backup::archiveName());
            EXPECT_EQ(
                archiveNames(made.place),
                (QStringList{QStringLiteral("Daten/"), QStringLiteral("Daten/kolvu.sqlite"),
                             QStringLiteral("Daten/JPG/"), QStringLiteral("Daten/JPG/2000001000011.jpg"),
                             QStringLiteral("Daten/JPG/2000001000028.jpg"), QStringLiteral("Berichte/"),
                             QStringLiteral("Berichte/Etiketten/"),
                             QStringLiteral("Berichte/Etiketten/Rueckenschild.xml"),
                             QStringLiteral("Berichte/Leihschein.xml")}));
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{backup::archiveName()});
        }

        // Work goes on after the backup: a reader leaves, a copy comes, pictures change.
        exec(QString::fromUtf8("DELETE FROM kind WHERE Name = 'Bär'"));
        addCopy(QStringLiteral("Nach der Sicherung"));
        QFile::remove(dataFolder() + QStringLiteral("/JPG/2000001000028.jpg"));
        writeFile(dataFolder() + QStringLiteral("/JPG/neu.jpg"), "neu");
        writeFile(reportsFolder() + QStringLiteral("/Leihschein.xml"), "<report changed=\"1\"/>");
        closeSql();
        module.Database1.close();

        const Result restored = backup::restoreBackup(folders(), made.place);
        ASSERT_TRUE(restored.ok()) << restored.error.toStdString();
        EXPECT_EQ(withoutLockFiles(liveState()), before);
        EXPECT_EQ(besideLive(), m_beside);
        // The restored file records none of the sessions that were open when it was saved.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kolvu_sessions")).toInt(), 0);
        closeSql();
    }
}

TEST_F(BackupServiceTest, ANewArchiveReplacesTheOldOneWhole) {
    const QString target = newFolder(QStringLiteral("stick"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Zip).ok());
    QFile::remove(dataFolder() + QStringLiteral("/JPG/2000001000028.jpg"));
    const Result second = backup::createBackup(folders(), nullptr, target, Layout::Zip);
    ASSERT_TRUE(second.ok()) << second.error.toStdString();
    EXPECT_FALSE(archiveNames(second.place).contains(QStringLiteral("Daten/JPG/2000001000028.jpg")));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{backup::archiveName()});
}

TEST_F(BackupServiceTest, AFailedBackupLeavesTheOldBackupAsItWas) {
    struct Case {
        const char* name;
        Layout layout;
        qint64 bytesLeft; // negative: no limit
        bool readOnly;
        const char* reason;
    };
    const Case cases[] = {
        {"zip onto a full disk", Layout::Zip, 30000, false, "Datenträger ist voll"},
        {"plain copy onto a full disk", Layout::Plain, 30000, false, "Datenträger ist voll"},
        {"zip into a write-protected folder", Layout::Zip, -1, true, "schreibgeschützt"},
        {"plain copy into a write-protected folder", Layout::Plain, -1, true, "schreibgeschützt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = newFolder(QString::fromLatin1(c.name));
        ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Plain).ok());
        ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Zip).ok());
        const QStringList old = files(target);
        writeFile(dataFolder() + QStringLiteral("/JPG/nach-der-sicherung.jpg"), QByteArray(50000, 'j'));

        sys::LimitedFileLayer layer;
        layer.bytesLeft = c.bytesLeft;
        if (c.readOnly) {
            layer.readOnlyFolders << target;
        }
        Result result;
        {
            LayerInUse inUse(layer);
            result = backup::createBackup(folders(), nullptr, target, c.layout);
        }
        EXPECT_EQ(result.status, Result::Failed);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reason))) << result.error.toStdString();
        EXPECT_EQ(files(target), old);
        QFile::remove(dataFolder() + QStringLiteral("/JPG/nach-der-sicherung.jpg"));
    }
}

TEST_F(BackupServiceTest, AFolderThatRefusesWritingRefusesTheBackup) {
    const QString target = newFolder(QStringLiteral("gesperrt"));
    if (!setImmutable(target, true)) {
        GTEST_SKIP() << "the file system cannot protect the folder";
    }
    const Result result = backup::createBackup(folders(), nullptr, target, Layout::Zip);
    setImmutable(target, false);
    EXPECT_EQ(result.status, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("Rechte"))) << result.error.toStdString();
    EXPECT_TRUE(QDir(target).isEmpty());
}

TEST_F(BackupServiceTest, ATargetInsideTheLiveFoldersIsRefused) {
    const QString parent = QFileInfo(dataFolder()).absolutePath();
    QDir().mkpath(dataFolder() + QStringLiteral("/Sicherung"));
    for (const QString& target : {dataFolder(), dataFolder() + QStringLiteral("/JPG"),
                                  dataFolder() + QStringLiteral("/Sicherung"), reportsFolder()}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(backup::targetProblem(folders(), target).isEmpty());
        for (const Layout layout : {Layout::Plain, Layout::Zip}) {
            EXPECT_EQ(backup::createBackup(folders(), nullptr, target, layout).status, Result::Failed);
        }
    }
    // Beside the live folders an archive may go, a plain copy would land on them.
    EXPECT_TRUE(backup::targetProblem(folders(), parent).isEmpty());
    const Result plain = backup::createBackup(folders(), nullptr, parent, Layout::Plain);
    EXPECT_EQ(plain.status, Result::Failed);
    EXPECT_TRUE(plain.error.contains(QStringLiteral("Originalordner"))) << plain.error.toStdString();
    EXPECT_TRUE(backup::createBackup(folders(), nullptr, parent, Layout::Zip).ok());
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + QStringLiteral("/JPG/2000001000011.jpg")));
}

TEST_F(BackupServiceTest, ADatabaseThatCannotBeOpenedIsSavedAsItIsForRepair) {
    QFile file(databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(100, '\x13'));
    file.close();
    const QByteArray damaged = readFile(databaseFile());
    const QString target = newFolder(QStringLiteral("reparatur"));
    const Result result = backup::createBackup(folders(), nullptr, target, Layout::Plain);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(readFile(target + QStringLiteral("/Daten/kolvu.sqlite")), damaged);
}

TEST_F(BackupServiceTest, NoBadArchiveGetsIntoTheLiveFolders) {
    const QString outside = tempPath(QStringLiteral("draussen.txt"));
    const QString absolute = QDir::tempPath() + QStringLiteral("/kolvu-absolut-") +
                             QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".txt");
    QList<RawZipEntry> sound = soundEntries();

    QByteArray damagedDatabase = readFile(databaseCopy(QStringLiteral("kaputt.sqlite")));
    ASSERT_GT(damagedDatabase.size(), 8 * 4096);
    // The headers of some b-tree pages are overwritten, as a crash in the middle of a write could leave them.
    for (int page = 2; page < 8; ++page) {
        damagedDatabase.replace(page * 4096, 12, QByteArray(12, '\x77'));
    }
    // The live database changed by a statement, as a backup's database.
    auto changedDatabase = [&](const QString& name, const QString& change) {
        const QString file = databaseCopy(name);
        db::Database database;
        db::DatabaseOptions options;
        options.registerSession = false;
        database.open(file, options);
        database.exec(change);
        return deflatedEntry(QStringLiteral("Daten/kolvu.sqlite"), readFile(file));
    };
    const RawZipEntry newer =
        changedDatabase(QStringLiteral("neuer.sqlite"), QStringLiteral("UPDATE vorgaben SET Version = 9.5"));
    RawZipEntry bomb = deflatedEntry(QStringLiteral("Daten/gross.bin"), QByteArray(1 << 20, '\0'));
    bomb.declaredSize = qint64(10) << 30;
    const QByteArray goodArchive = rawZip(sound);

    struct Case {
        const char* name;
        QList<RawZipEntry> entries; // empty: the bytes below
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"not a zip", {}, QByteArray("Das ist keine Sicherung.\n").repeated(50), "kein ZIP-Archiv"},
        {"truncated", {}, goodArchive.left(goodArchive.size() * 3 / 5), "Das Archiv"},
        {"a name that climbs out",
         sound + QList{storedEntry(QStringLiteral("Daten/../../draussen.txt"), "x")},
         {},
         "liegt nicht in"},
        {"an absolute name", sound + QList{storedEntry(absolute, "x")}, {}, "liegt nicht in"},
        {"a link",
         sound + QList{storedEntry(QStringLiteral("Daten/JPG/passwd"), "/etc/passwd", S_IFLNK | 0777)},
         {},
         "Verknüpfung"},
        {"a folder of its own",
         sound + QList{storedEntry(QStringLiteral("Programme/x.exe"), "x")},
         {},
         "liegt nicht in"},
        {"a zip bomb", sound + QList{bomb}, {}, "ungewöhnlich stark gepackt"},
        {"one file twice",
         sound + QList{storedEntry(QStringLiteral("daten/JPG/1.jpg"), "zwei")},
         {},
         "mehrfach"},
        {"a damaged database",
         {sound[0], deflatedEntry(QStringLiteral("Daten/kolvu.sqlite"), damagedDatabase), sound[2]},
         {},
         "beschädigt"},
        {"no database", {sound[0], sound[2], sound[3]}, {}, "keine Datenbank"},
        {"the old format",
         {sound[0], storedEntry(QStringLiteral("Daten/BUCH.DB"), "paradox")},
         {},
         "alten Format"},
        {"a newer program", {sound[0], newer}, {}, "neueren Programmversion"},
        {"no version",
         {sound[0], changedDatabase(QStringLiteral("ohne.sqlite"),
                                    QStringLiteral("UPDATE vorgaben SET Version = NULL"))},
         {},
         "fehlt die Versionsnummer"},
        {"a version with a decimal comma",
         {sound[0], changedDatabase(QStringLiteral("komma.sqlite"),
                                    QStringLiteral("UPDATE vorgaben SET Version = '99,0'"))},
         {},
         "keine gültige Zahl"},
        {"no settings row",
         {sound[0], changedDatabase(QStringLiteral("leer.sqlite"), QStringLiteral("DELETE FROM vorgaben"))},
         {},
         "keine Zeile"},
        {"a table without a column of this version",
         {sound[0], changedDatabase(QStringLiteral("spalte.sqlite"),
                                    QStringLiteral("ALTER TABLE kind DROP COLUMN Anrede"))},
         {},
         "fehlt die Spalte „Anrede“"},
        {"nothing of the data", {sound[3]}, {}, "keinen Ordner Daten"},
    };
    const QStringList before = liveState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = c.entries.isEmpty() ? QString() : archiveOf(c.entries);
        const QString source =
            archive.isEmpty() ? tempPath(QStringLiteral("quelle/") + backup::archiveName()) : archive;
        if (archive.isEmpty()) {
            newFolder(QStringLiteral("quelle"));
            writeFile(source, c.bytes);
        }
        const Result result = backup::restoreBackup(folders(), source);
        EXPECT_EQ(result.status, Result::Failed);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reason))) << result.error.toStdString();
        EXPECT_EQ(liveState(), before);
        EXPECT_EQ(besideLive(), m_beside);
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(absolute));
    }
    // The sound archive itself is taken, also with the permission bits that common tools write
    // without a file type.
    QList<RawZipEntry> bare = sound;
    for (RawZipEntry& entry : bare) {
        entry.unixMode = entry.name.endsWith(QLatin1Char('/')) ? 0755 : 0644;
    }
    for (const QList<RawZipEntry>& entries : {sound, bare}) {
        const Result sane = backup::restoreBackup(folders(), archiveOf(entries));
        EXPECT_TRUE(sane.ok()) << sane.error.toStdString();
    }
}

TEST_F(BackupServiceTest, TheTotalSizeOfAnArchiveIsCapped) {
    backup::RestoreLimits limits;
    limits.maxTotalBytes = 50000;
    const QString archive = archiveOf(soundEntries());
    const QStringList before = liveState();
    const Result result = backup::restoreBackup(folders(), archive, limits);
    EXPECT_EQ(result.status, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("größer als 50000 Bytes")))
        << result.error.toStdString();
    EXPECT_EQ(liveState(), before);
}

TEST_F(BackupServiceTest, APlainBackupWithALinkInsideIsRefused) {
    const QString target = newFolder(QStringLiteral("ordner"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Plain).ok());
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), target + QStringLiteral("/Daten/JPG/passwd")));
    const QStringList before = liveState();
    const Result result = backup::restoreBackup(folders(), target);
    EXPECT_EQ(result.status, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("Verknüpfung"))) << result.error.toStdString();
    EXPECT_EQ(liveState(), before);
    EXPECT_EQ(besideLive(), m_beside);
}

TEST_F(BackupServiceTest, ARestoreWaitsUntilNoOtherProgramHasTheDatabaseOpen) {
    const QString target = newFolder(QStringLiteral("stick"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Zip).ok());
    exec(QStringLiteral("DELETE FROM buch"));
    const QStringList before = liveState();

    db::Database other; // another computer's program
    other.open(databaseFile());
    auto restore =
        std::make_unique<backup::Restore>(folders(), target + QLatin1Char('/') + backup::archiveName());
    ASSERT_TRUE(restore->stage().ok());
    const Result refused = restore->swapIn();
    EXPECT_EQ(refused.status, Result::Failed);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("an anderen Arbeitsplätzen geöffnet")))
        << refused.error.toStdString();
    EXPECT_EQ(liveState(), before);

    other.close();
    const Result restored = restore->swapIn();
    EXPECT_TRUE(restored.ok()) << restored.error.toStdString();
    closeSql();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt(), 3);
    // The old data go once the restore ends.
    restore.reset();
    EXPECT_EQ(besideLive(), m_beside);
}

TEST_F(BackupServiceTest, AFailureWhileRestoringLeavesTheLiveFolders) {
    const QString target = newFolder(QStringLiteral("stick"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Zip).ok());
    const QString archive = target + QLatin1Char('/') + backup::archiveName();
    exec(QStringLiteral("DELETE FROM kind"));
    const QStringList before = liveState();
    struct Case {
        const char* name;
        qint64 bytesLeft;
        bool reportsProtected;
        const char* reason;
    };
    const Case cases[] = {
        {"the disk runs full while unpacking", 20000, false, "Datenträger ist voll"},
        // The data are swapped in, the reports cannot be: the data go back.
        {"the reports cannot be replaced", -1, true, "schreibgeschützt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys::LimitedFileLayer layer;
        layer.bytesLeft = c.bytesLeft;
        if (c.reportsProtected) {
            layer.readOnlyFolders << reportsFolder();
        }
        Result result;
        {
            LayerInUse inUse(layer);
            result = backup::restoreBackup(folders(), archive);
        }
        EXPECT_EQ(result.status, Result::Failed);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reason))) << result.error.toStdString();
        EXPECT_EQ(liveState(), before);
        EXPECT_EQ(besideLive(), m_beside);
    }
}

TEST_F(BackupServiceTest, ABackupWithoutReportsLeavesTheLiveReports) {
    for (const Layout layout : {Layout::Plain, Layout::Zip}) {
        SCOPED_TRACE(layout == Layout::Plain ? "plain" : "zip");
        const QString saved = tempPath(QStringLiteral("berichte-beiseite"));
        ASSERT_TRUE(QDir().rename(reportsFolder(), saved));
        const QString target =
            newFolder(layout == Layout::Plain ? QStringLiteral("plain") : QStringLiteral("zip"));
        // An old backup's reports are not left beside a new backup without any.
        writeFile(target + QStringLiteral("/Berichte/alt.xml"), "<alt/>");
        const Result made = backup::createBackup(folders(), nullptr, target, layout);
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        EXPECT_EQ(QFileInfo::exists(target + QStringLiteral("/Berichte")), layout == Layout::Zip);
        ASSERT_TRUE(QDir().rename(saved, reportsFolder()));
        const QStringList reports = files(reportsFolder());

        const Result restored = backup::restoreBackup(folders(), made.place);
        ASSERT_TRUE(restored.ok()) << restored.error.toStdString();
        EXPECT_EQ(files(reportsFolder()), reports);
        QDir(target + QStringLiteral("/Berichte")).removeRecursively();
    }
}

// A real disk that runs full: a small tmpfs in a mount namespace of its own
// (where the machine allows one). The test runs itself again inside it.
TEST_F(BackupServiceTest, ARealDiskThatRunsFullLeavesTheOldBackup) {
    const QString smallDisk = qEnvironmentVariable("KOLVU_SMALL_DISK");
    if (smallDisk.isEmpty()) {
        const QString mountPoint = newFolder(QStringLiteral("klein"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KOLVU_SMALL_DISK"), mountPoint);
        child.setProcessEnvironment(environment);
        child.start(
            QStringLiteral("unshare"),
            {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("mount -t tmpfs -o size=1m kolvu-klein \"$1\" || exit 77; exec \"$2\" "
                            "--gtest_filter=BackupServiceTest.ARealDiskThatRunsFullLeavesTheOldBackup"),
             QStringLiteral("sh"), mountPoint, QCoreApplication::applicationFilePath()});
        if (!child.waitForStarted(10000)) {
            GTEST_SKIP() << "unshare is not there";
        }
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output =
            QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        if (child.exitCode() == 77 || output.contains(QStringLiteral("unshare: "))) {
            GTEST_SKIP() << "no mount namespace here: " << output.toStdString();
        }
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
        return;
    }
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, smallDisk, Layout::Plain).ok());
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, smallDisk, Layout::Zip).ok());
    const QStringList old = files(smallDisk);
    QByteArray noise;
    for (int i = 0; i < 2 * 1024 * 1024; ++i) {
        noise.append(char((i * 2654435761u) >> 24));
    }
    writeFile(dataFolder() + QStringLiteral("/JPG/gross.jpg"), noise);
    for (const Layout layout : {Layout::Zip, Layout::Plain}) {
        const Result result = backup::createBackup(folders(), nullptr, smallDisk, layout);
        EXPECT_EQ(result.status, Result::Failed);
        EXPECT_TRUE(result.error.contains(QStringLiteral("Datenträger ist voll")))
            << result.error.toStdString();
        EXPECT_EQ(files(smallDisk), old);
    }
    // The command says beforehand that the disk is too small, with both numbers.
    TdmVudadov& module = makeDataModule();
    dialogs().expectFile(smallDisk, S(64654), FileDialogKind::Folder);
    dialogs().expectExactMessage(MsgType::Confirmation, S(64577), Yes);
    dialogs().expectMessage(MsgType::Error, S(64629, QString::number(backup::neededSpace(folders())),
                                              QString::number(sys::GetDriveFreeSpace(smallDisk))));
    Datensicherung4Click(module, BackupCaller::Repair);
    EXPECT_EQ(files(smallDisk), old);
}

} // namespace
} // namespace kolvu::test
