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
#include "shell/backup/BackupCommands.h"
#include "tests/platform/sys/RawZip.h"
#include "tests/shell/backup/BackupFixture.h"
#include "tests/support/FileFlags.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kolvu::test {
namespace {

using backup::Layout;
using backup::Result;

// Puts a file layer in place for the time of a test step.
class LayerInUse {
public:
    // The layer is installed for the whole program; the destructor sets no layer again, so file
    // operations after the scope go the default way.
    explicit LayerInUse(sys::FileLayer& layer) { sys::setFileLayer(&layer); }
    ~LayerInUse() { sys::setFileLayer(nullptr); }
};

// Lock files are left out because no backup takes them, so a restored state would differ from the
// one before the backup by exactly these lines.
QStringList withoutLockFiles(QStringList state) {
    state.removeIf([](const QString& line) {
        return line.contains(QStringLiteral("PDOXUSRS")) || line.contains(QStringLiteral(".lck"));
    });
    return state;
}

// Names are listed in archive order; a failed open is recorded as a non-fatal failure with the
// reader's error text.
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
        // The copy goes below the test's root under the given name, and a later call with the same
        // name writes to the same file.
        const QString file = tempPath(name);
        db::Database live;
        db::DatabaseOptions options;
        // Session registration and creation are off, so opening the live file neither adds a
        // session nor creates a missing file.
        options.registerSession = false;
        options.create = false;
        live.open(databaseFile(), options);
        // The copy holds the live database's contents in a file of its own, which soundEntries and
        // the cases below pack into archives.
        db::copyDatabase(live, file);
        return file;
    }

    // The entries of a sound archive of the live data (database, one picture, one template).
    QList<RawZipEntry> soundEntries() {
        // Index 0 is the Daten folder, 1 the database, 2 a picture and 3 a report; the cases below
        // pick entries by these indexes, so this order must stay.
        return {storedEntry(QStringLiteral("Daten/"), {}),
                deflatedEntry(QStringLiteral("Daten/kolvu.sqlite"),
                              readFile(databaseCopy(QStringLiteral("db.sqlite")))),
                storedEntry(QStringLiteral("Daten/JPG/1.jpg"), "jpeg"),
                deflatedEntry(QStringLiteral("Berichte/Leihschein.xml"), "<report/>")};
    }

    // Every call writes to the same file name in the quelle folder, so a test that builds several
    // archives gets one path each time.
    QString archiveOf(const QList<RawZipEntry>& entries) {
        const QString folder = newFolder(QStringLiteral("quelle"));
        // The archive carries the name backup::archiveName gives, the same name createBackup uses.
        const QString archive = folder + QLatin1Char('/') + backup::archiveName();
        EXPECT_TRUE(writeRawZip(archive, entries));
        return archive;
    }

    // A plain backup on a stick: the rows of its database and its other files.
    static QStringList plainBackupState(const QString& stick) {
        // The stick's rows come first, read from the database in its Daten folder.
        QStringList state = contents(stick + QStringLiteral("/Daten/") + db::Database::defaultFileName());
        for (const QString& line : files(stick)) {
            // Unlike liveState, the lines keep the Daten/ prefix because files runs on the stick's
            // root; the database's own line is skipped since its rows are compared above.
            if (!line.startsWith(QStringLiteral("Daten/") + db::Database::defaultFileName())) {
                state << line;
            }
        }
        return state;
    }

    // The entries beside the live folders, in name order: B sorts before D; any staging folder
    // left behind would add a third name.
    QStringList m_beside{QStringLiteral("Berichte"), QStringLiteral("DATEN")};
};

// Each layout backs up, then the live data change, then the restore must bring back exactly the
// rows and files taken before the backup.
TEST_F(BackupServiceTest, BothLayoutsBringBackTheSameData) {
    for (const Layout layout : {Layout::Plain, Layout::Zip}) {
        SCOPED_TRACE(layout == Layout::Plain ? "plain" : "zip");
        // The module is started in each pass because the previous pass closed its database.
        TdmVudadov& module = startedDataModule();
        // Lock files are taken out of the expected state, since the backup leaves them behind.
        const QStringList before = withoutLockFiles(liveState());
        const QString target =
            newFolder(layout == Layout::Plain ? QStringLiteral("plain") : QStringLiteral("zip"));

        // The running module's open database is handed in here, where the other tests pass
        // nullptr.
        const Result made = backup::createBackup(folders(), &module.Database1, target, layout);
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        if (layout == Layout::Plain) {
            EXPECT_EQ(made.place, target);
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Daten/kolvu.sqlite")));
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Daten/JPG/2000001000011.jpg")));
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Berichte/Etiketten/Rueckenschild.xml")));
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/Daten/PDOXUSRS.NET")));
            // The plain target holds only the two folders, without lock files or any staging
            // folder.
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      (QStringList{QStringLiteral("Berichte"), QStringLiteral("Daten")}));
        } else {
            EXPECT_EQ(made.place, target + QLatin1Char('/') + backup::archiveName());
            // In the archive each folder entry comes before its contents, and the data before the
            // reports.
            EXPECT_EQ(
                archiveNames(made.place),
                (QStringList{QStringLiteral("Daten/"), QStringLiteral("Daten/kolvu.sqlite"),
                             QStringLiteral("Daten/JPG/"), QStringLiteral("Daten/JPG/2000001000011.jpg"),
                             QStringLiteral("Daten/JPG/2000001000028.jpg"), QStringLiteral("Berichte/"),
                             QStringLiteral("Berichte/Etiketten/"),
                             QStringLiteral("Berichte/Etiketten/Rueckenschild.xml"),
                             QStringLiteral("Berichte/Leihschein.xml")}));
            // A zip backup leaves only the archive in the target.
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{backup::archiveName()});
        }

        // Work goes on after the backup: a reader leaves, a copy comes, pictures change.
        exec(QString::fromUtf8("DELETE FROM kind WHERE Name = 'Bär'"));
        addCopy(QStringLiteral("Nach der Sicherung"));
        QFile::remove(dataFolder() + QStringLiteral("/JPG/2000001000028.jpg"));
        writeFile(dataFolder() + QStringLiteral("/JPG/neu.jpg"), "neu");
        writeFile(reportsFolder() + QStringLiteral("/Leihschein.xml"), "<report changed=\"1\"/>");
        // Both the test's connection and the module's database are closed before the restore,
        // because a restore refuses to swap while other connections hold the database.
        closeSql();
        module.Database1.close();

        // made.place is the target folder for a plain backup and the archive's path for a zip, so
        // one call covers both layouts.
        const Result restored = backup::restoreBackup(folders(), made.place);
        ASSERT_TRUE(restored.ok()) << restored.error.toStdString();
        EXPECT_EQ(withoutLockFiles(liveState()), before);
        EXPECT_EQ(besideLive(), m_beside);
        // The restored file records none of the sessions that were open when it was saved.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kolvu_sessions")).toInt(), 0);
        // value opened the test connection again; closing it lets the next pass start as this one
        // did.
        closeSql();
    }
}

// A second archive written after a picture is removed must lack that picture, so the archive is
// built anew and not merged with the old one.
TEST_F(BackupServiceTest, ANewArchiveReplacesTheOldOneWhole) {
    const QString target = newFolder(QStringLiteral("stick"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Zip).ok());
    // The removed picture is one the first archive holds.
    QFile::remove(dataFolder() + QStringLiteral("/JPG/2000001000028.jpg"));
    const Result second = backup::createBackup(folders(), nullptr, target, Layout::Zip);
    ASSERT_TRUE(second.ok()) << second.error.toStdString();
    EXPECT_FALSE(archiveNames(second.place).contains(QStringLiteral("Daten/JPG/2000001000028.jpg")));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{backup::archiveName()});
}

// Each case starts with an old plain copy and an old archive in the target; a failing new backup
// must leave both byte for byte.
TEST_F(BackupServiceTest, AFailedBackupLeavesTheOldBackupAsItWas) {
    struct Case {
        const char* name;
        Layout layout;
        qint64 bytesLeft; // negative: no limit
        bool readOnly;
        const char* reason;
    };
    // 30000 bytes is less than the 50000-byte picture added below, so each backup that takes that
    // picture runs out of room.
    const Case cases[] = {
        {"zip onto a full disk", Layout::Zip, 30000, false, "Datenträger ist voll"},
        {"plain copy onto a full disk", Layout::Plain, 30000, false, "Datenträger ist voll"},
        {"zip into a write-protected folder", Layout::Zip, -1, true, "schreibgeschützt"},
        {"plain copy into a write-protected folder", Layout::Plain, -1, true, "schreibgeschützt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = newFolder(QString::fromLatin1(c.name));
        // Both layouts are written without a limit first, so the target holds an old backup of
        // each kind whatever the case's layout.
        ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Plain).ok());
        ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Zip).ok());
        const QStringList old = files(target);
        // The new picture makes the next backup larger than the room the limited layer allows.
        writeFile(dataFolder() + QStringLiteral("/JPG/nach-der-sicherung.jpg"), QByteArray(50000, 'j'));

        // The limits apply only inside the scope below; the earlier backups and the checks after
        // it use the default layer.
        sys::LimitedFileLayer layer;
        layer.bytesLeft = c.bytesLeft;
        if (c.readOnly) {
            // Only the target is write-protected, so the live folders can still be read.
            layer.readOnlyFolders << target;
        }
        Result result;
        {
            LayerInUse inUse(layer);
            result = backup::createBackup(folders(), nullptr, target, c.layout);
        }
        EXPECT_EQ(result.status, Result::Failed);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reason))) << result.error.toStdString();
        // files compares sizes and checksums, so even one partly rewritten old file fails this
        // check.
        EXPECT_EQ(files(target), old);
        // The picture is removed so each case starts from the same live data.
        QFile::remove(dataFolder() + QStringLiteral("/JPG/nach-der-sicherung.jpg"));
    }
}

TEST_F(BackupServiceTest, AFolderThatRefusesWritingRefusesTheBackup) {
    const QString target = newFolder(QStringLiteral("gesperrt"));
    // The immutable flag cannot be set on every file system or by every user; then the test is
    // skipped rather than failed.
    if (!setImmutable(target, true)) {
        GTEST_SKIP() << "the file system cannot protect the folder";
    }
    const Result result = backup::createBackup(folders(), nullptr, target, Layout::Zip);
    // The flag is cleared right after the call, so the folder stays removable whatever the checks
    // below find.
    setImmutable(target, false);
    EXPECT_EQ(result.status, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("Rechte"))) << result.error.toStdString();
    // Not even a temporary file may be left in the folder.
    EXPECT_TRUE(QDir(target).isEmpty());
}

TEST_F(BackupServiceTest, ATargetInsideTheLiveFoldersIsRefused) {
    const QString parent = QFileInfo(dataFolder()).absolutePath();
    // A folder below the data folder checks that any target nested inside live data is refused,
    // not only the live folders themselves.
    QDir().mkpath(dataFolder() + QStringLiteral("/Sicherung"));
    for (const QString& target : {dataFolder(), dataFolder() + QStringLiteral("/JPG"),
                                  dataFolder() + QStringLiteral("/Sicherung"), reportsFolder()}) {
        SCOPED_TRACE(target.toStdString());
        // targetProblem gives the reason as text; an empty text means the target is accepted.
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
    // The refused plain backup onto the parent left the live pictures where they were.
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + QStringLiteral("/JPG/2000001000011.jpg")));
}

TEST_F(BackupServiceTest, ADatabaseThatCannotBeOpenedIsSavedAsItIsForRepair) {
    QFile file(databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The first 100 bytes are overwritten in place; ReadWrite keeps the rest of the file.
    file.write(QByteArray(100, '\x13'));
    file.close();
    const QByteArray damaged = readFile(databaseFile());
    const QString target = newFolder(QStringLiteral("reparatur"));
    const Result result = backup::createBackup(folders(), nullptr, target, Layout::Plain);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // The backup holds the damaged file byte for byte.
    EXPECT_EQ(readFile(target + QStringLiteral("/Daten/kolvu.sqlite")), damaged);
}

TEST_F(BackupServiceTest, NoBadArchiveGetsIntoTheLiveFolders) {
    // Two paths that an escaping entry would write to: one below the test's root, one absolute in
    // the system's temp folder, with the process id keeping parallel runs apart.
    const QString outside = tempPath(QStringLiteral("draussen.txt"));
    const QString absolute = QDir::tempPath() + QStringLiteral("/kolvu-absolut-") +
                             QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".txt");
    QList<RawZipEntry> sound = soundEntries();

    QByteArray damagedDatabase = readFile(databaseCopy(QStringLiteral("kaputt.sqlite")));
    // The loop below writes up to page 7, ending before 8 * 4096 = 32768, so the copy must be
    // longer than that.
    ASSERT_GT(damagedDatabase.size(), 8 * 4096);
    // The headers of some b-tree pages are overwritten, as a crash in the middle of a write could leave them.
    for (int page = 2; page < 8; ++page) {
        // For pages 2 to 7 the 12 bytes from page * 4096 are overwritten, e.g. bytes 8192 to 8203
        // for page 2.
        damagedDatabase.replace(page * 4096, 12, QByteArray(12, '\x77'));
    }
    // The live database changed by a statement, as a backup's database.
    auto changedDatabase = [&](const QString& name, const QString& change) {
        // Each changed database starts from its own copy of the live one, so the cases differ from
        // the sound database only by their statement.
        const QString file = databaseCopy(name);
        db::Database database;
        db::DatabaseOptions options;
        options.registerSession = false;
        // Unlike databaseCopy, create stays at its default; the statement changes only the copy.
        database.open(file, options);
        database.exec(change);
        return deflatedEntry(QStringLiteral("Daten/kolvu.sqlite"), readFile(file));
    };
    const RawZipEntry newer =
        changedDatabase(QStringLiteral("neuer.sqlite"), QStringLiteral("UPDATE vorgaben SET Version = 9.5"));
    // One MiB of zeros packs down to very little.
    RawZipEntry bomb = deflatedEntry(QStringLiteral("Daten/gross.bin"), QByteArray(1 << 20, '\0'));
    // The header claims 10 << 30 bytes, i.e. 10 GiB, so declared size and packed size are far
    // apart.
    bomb.declaredSize = qint64(10) << 30;
    // The sound archive as bytes serves only the truncated case, cut to 3/5 of its length.
    const QByteArray goodArchive = rawZip(sound);

    struct Case {
        const char* name;
        QList<RawZipEntry> entries; // empty: the bytes below
        QByteArray bytes;
        const char* reason;
    };
    // Each case pairs a flaw with a word its error must contain; in one file twice the second name
    // differs from Daten/JPG/1.jpg only in case.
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
    // The state is taken once, so a case that unpacked anything into the live folders would also
    // fail every later case's check.
    const QStringList before = liveState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases without entries are written as raw bytes, under the archive's usual name in
        // quelle.
        const QString archive = c.entries.isEmpty() ? QString() : archiveOf(c.entries);
        const QString source =
            archive.isEmpty() ? tempPath(QStringLiteral("quelle/") + backup::archiveName()) : archive;
        // newFolder makes sure quelle exists before writeFile puts the bytes there.
        if (archive.isEmpty()) {
            newFolder(QStringLiteral("quelle"));
            writeFile(source, c.bytes);
        }
        const Result result = backup::restoreBackup(folders(), source);
        EXPECT_EQ(result.status, Result::Failed);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reason))) << result.error.toStdString();
        // Every refusal leaves the live folders, the space beside them and the two escape paths
        // untouched.
        EXPECT_EQ(liveState(), before);
        EXPECT_EQ(besideLive(), m_beside);
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(absolute));
    }
    // The sound archive itself is taken, also with the permission bits that common tools write
    // without a file type.
    QList<RawZipEntry> bare = sound;
    // bare keeps only the permission bits: 0755 for folders, 0644 for files.
    for (RawZipEntry& entry : bare) {
        entry.unixMode = entry.name.endsWith(QLatin1Char('/')) ? 0755 : 0644;
    }
    // After all the refusals above, both forms of the sound archive must still be restored.
    for (const QList<RawZipEntry>& entries : {sound, bare}) {
        const Result sane = backup::restoreBackup(folders(), archiveOf(entries));
        EXPECT_TRUE(sane.ok()) << sane.error.toStdString();
    }
}

TEST_F(BackupServiceTest, TheTotalSizeOfAnArchiveIsCapped) {
    backup::RestoreLimits limits;
    // The cap comes from the RestoreLimits passed to this call alone, and its number appears in
    // the error.
    limits.maxTotalBytes = 50000;
    const QString archive = archiveOf(soundEntries());
    const QStringList before = liveState();
    // The archive is made before the state is taken; it lies below the test's root, not in the
    // live folders.
    const Result result = backup::restoreBackup(folders(), archive, limits);
    EXPECT_EQ(result.status, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("größer als 50000 Bytes")))
        << result.error.toStdString();
    EXPECT_EQ(liveState(), before);
}

TEST_F(BackupServiceTest, APlainBackupWithALinkInsideIsRefused) {
    const QString target = newFolder(QStringLiteral("ordner"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, target, Layout::Plain).ok());
    // The link is planted after the backup, so the plain copy itself holds it among its pictures.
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

    // A second connection with default options stands for a program on another workstation holding
    // the database open.
    db::Database other; // another computer's program
    other.open(databaseFile());
    // Restore splits staging from swapping: staging succeeds with the other connection open, only
    // swapIn refuses.
    auto restore =
        std::make_unique<backup::Restore>(folders(), target + QLatin1Char('/') + backup::archiveName());
    ASSERT_TRUE(restore->stage().ok());
    // Nothing is swapped on a refusal: the live state stays as it was before.
    const Result refused = restore->swapIn();
    EXPECT_EQ(refused.status, Result::Failed);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("an anderen Arbeitsplätzen geöffnet")))
        << refused.error.toStdString();
    EXPECT_EQ(liveState(), before);

    other.close();
    // The same Restore retries the swap once the other connection is closed.
    const Result restored = restore->swapIn();
    EXPECT_TRUE(restored.ok()) << restored.error.toStdString();
    closeSql();
    // SetUp added three copies; the backup holds them, so the DELETE before it is undone.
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
    // The first case fails while unpacking; the second fails after the data are swapped in, and
    // the data must go back.
    const Case cases[] = {
        {"the disk runs full while unpacking", 20000, false, "Datenträger ist voll"},
        // The data are swapped in, the reports cannot be: the data go back.
        {"the reports cannot be replaced", -1, true, "schreibgeschützt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layer for each case, so the room used by one case does not carry over.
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
        // Both cases end with the live state and the space beside the live folders as they were
        // before.
        EXPECT_EQ(liveState(), before);
        EXPECT_EQ(besideLive(), m_beside);
    }
}

// An older backup is taken only when the upgrade that the next start runs on it would succeed
// and leave every table and column of this version; what is restored is the backup as it was.
TEST_F(BackupServiceTest, AnOlderBackupIsRefusedWhenTheUpgradeWouldNotLeaveItWhole) {
    // The live database made older by statements, in an archive beside the other entries.
    auto olderArchive = [&](const QStringList& changes, QString* database) {
        *database = databaseCopy(QStringLiteral("aelter.sqlite"));
        {
            // The statements run in a scope, so this connection is closed before the file is read
            // into the archive.
            db::Database older;
            db::DatabaseOptions options;
            options.registerSession = false;
            options.create = false;
            older.open(*database, options);
            for (const QString& change : changes) {
                older.exec(change);
            }
        }
        QList<RawZipEntry> entries = soundEntries();
        // Index 1 of the sound entries is the database, replaced here by the aged copy.
        entries[1] = deflatedEntry(QStringLiteral("Daten/kolvu.sqlite"), readFile(*database));
        return archiveOf(entries);
    };
    struct Case {
        const char* name;
        QStringList changes;
        const char* reason; // nullptr: restored
    };
    // The second case drops the indexes before the columns, since SQLite refuses to drop a column
    // that an index uses.
    const Case cases[] = {
        {"1.60 with its log table replaced",
         {QStringLiteral("UPDATE vorgaben SET Version = 1.6"), QStringLiteral("DROP TABLE protokoll"),
          QStringLiteral("CREATE TABLE protokoll(x)")},
         "Tabelle „protokoll“ fehlt die Spalte"},
        {"1.43 that an upgrade step fails on",
         {QStringLiteral("UPDATE vorgaben SET Version = 1.43"),
          QStringLiteral("DROP INDEX kind__NamenMitZiffern"), QStringLiteral("DROP INDEX kind__nameid"),
          QStringLiteral("DROP INDEX kind__KlasseNameid"),
          QStringLiteral("ALTER TABLE kind DROP COLUMN Username"),
          QStringLiteral("ALTER TABLE kind DROP COLUMN Vorname")},
         "ab Version 1.43 abgebrochen"},
        {"a sound 1.60", {QStringLiteral("UPDATE vorgaben SET Version = 1.6")}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString database;
        const QString archive = olderArchive(c.changes, &database);
        const QStringList before = liveState();
        const Result result = backup::restoreBackup(folders(), archive);
        EXPECT_EQ(besideLive(), m_beside);
        // Refused or restored, no staging folder may stay beside the live ones.
        if (c.reason) {
            EXPECT_EQ(result.status, Result::Failed);
            EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reason))) << result.error.toStdString();
            EXPECT_EQ(liveState(), before);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        // The restore leaves it at its version (the start upgrades it, with its questions).
        EXPECT_EQ(liveContents(), contents(database));
    }
}

// Records planted beside an archive, in a backup's target and beside the live folders: a restore
// or backup never finishes or undoes them. Beside the archive they are not even looked at; where
// the program swaps, it refuses and names the record; and the start names it too.
TEST_F(BackupServiceTest, APlantedSwapRecordIsNeverFinishedOrUndone) {
    // Each record starts with this header line; the lines below it hold four tab-separated fields,
    // the last one naming a folder.
    const QByteArray v1 = "Kolvu-Ordnertausch 1\n";
    struct Case {
        const char* what;
        QByteArray record;
        bool plantOld;
    };
    const Case cases[] = {
        {"naming the data", v1 + "0\t1\t0\tDATEN\n0\t1\t0\tDaten\n", false},
        {"naming the reports", v1 + "0\t1\t0\tBerichte\n", false},
        {"naming a sibling", v1 + "0\t1\t0\tFotos\n", false},
        {"naming the folder above", v1 + "0\t1\t0\t..\n", false},
        {"with a planted alt-0", v1 + "0\t1\t1\tBerichte\n", true},
    };
    const QString downloads = newFolder(QStringLiteral("Downloads"));
    const QString archive = downloads + QLatin1Char('/') + backup::archiveName();
    ASSERT_TRUE(writeRawZip(archive, soundEntries()));
    const QString stick = newFolder(QStringLiteral("stick"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, stick, Layout::Plain).ok());
    const QString live = QFileInfo(dataFolder()).absolutePath();
    // Each place holds a user's own Fotos folder, which a record naming Fotos must not touch.
    for (const QString& where : {downloads, stick, live}) {
        writeFile(where + QStringLiteral("/Fotos/Urlaub.jpg"), "des Benutzers");
    }
    // The record goes to tausch in a hidden folder; the native path is what errors and warnings
    // are checked against.
    auto plant = [&](const QString& where, const Case& c) {
        const QString root = where + QStringLiteral("/.Kolvu-Wiederherstellung-x");
        writeFile(root + QStringLiteral("/tausch"), c.record);
        if (c.plantOld) {
            writeFile(root + QStringLiteral("/alt-0/Leihschein.xml"), "<fremd/>");
        }
        // The record's native path is returned, the form the errors and warnings below must
        // contain.
        return QDir::toNativeSeparators(root + QStringLiteral("/tausch"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("beside an archive");
            // Beside an archive the record is ignored: the restore succeeds and every file there
            // stays.
            plant(downloads, c);
            const QStringList there = files(downloads);
            const Result restored = backup::restoreBackup(folders(), archive);
            EXPECT_TRUE(restored.ok()) << restored.error.toStdString();
            // The record is removed afterwards so the next place starts clean.
            EXPECT_EQ(files(downloads), there);
            sys::removeTree(downloads + QStringLiteral("/.Kolvu-Wiederherstellung-x"));
        }
        {
            SCOPED_TRACE("in a backup's target");
            const QString record = plant(stick, c);
            const QStringList there = files(stick);
            // Both layouts refuse, name the record and leave the stick as it was.
            for (const Layout layout : {Layout::Plain, Layout::Zip}) {
                const Result made = backup::createBackup(folders(), nullptr, stick, layout);
                EXPECT_EQ(made.status, Result::Failed);
                EXPECT_TRUE(made.error.contains(record)) << made.error.toStdString();
                EXPECT_EQ(files(stick), there);
            }
            sys::removeTree(stick + QStringLiteral("/.Kolvu-Wiederherstellung-x"));
        }
        {
            SCOPED_TRACE("beside the live folders");
            const QString record = plant(live, c);
            // The test connection is closed, so the refusal comes from the record and not from an
            // open database.
            closeSql();
            const QStringList before = liveState();
            const QStringList beside = besideLive();
            const Result restored = backup::restoreBackup(folders(), archive);
            EXPECT_EQ(restored.status, Result::Failed);
            EXPECT_TRUE(restored.error.contains(record)) << restored.error.toStdString();
            EXPECT_EQ(liveState(), before);
            EXPECT_EQ(besideLive(), beside);
            EXPECT_EQ(readFile(live + QStringLiteral("/Fotos/Urlaub.jpg")), "des Benutzers");
            // The next start must warn with the record's path, still start, and leave the live
            // folders and the space beside them as they were.
            TdmVudadov& module = makeDataModule();
            dialogs().expectMessage(MsgType::Warning, record);
            EXPECT_TRUE(module.DataModuleCreate());
            module.Database1.close();
            EXPECT_EQ(liveState(), before);
            EXPECT_EQ(besideLive(), beside);
            sys::removeTree(live + QStringLiteral("/.Kolvu-Wiederherstellung-x"));
        }
    }
}

TEST_F(BackupServiceTest, ABackupWithoutReportsLeavesTheLiveReports) {
    for (const Layout layout : {Layout::Plain, Layout::Zip}) {
        SCOPED_TRACE(layout == Layout::Plain ? "plain" : "zip");
        const QString saved = tempPath(QStringLiteral("berichte-beiseite"));
        // The reports folder is moved away so the backup finds none; it is moved back before the
        // restore.
        ASSERT_TRUE(QDir().rename(reportsFolder(), saved));
        const QString target =
            newFolder(layout == Layout::Plain ? QStringLiteral("plain") : QStringLiteral("zip"));
        // An old backup's reports are not left beside a new backup without any.
        writeFile(target + QStringLiteral("/Berichte/alt.xml"), "<alt/>");
        // An old backup's reports lie in the target before this backup runs.
        const Result made = backup::createBackup(folders(), nullptr, target, layout);
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        // A plain backup without reports removes the old Berichte folder, while a zip backup only
        // writes its archive and leaves that folder.
        EXPECT_EQ(QFileInfo::exists(target + QStringLiteral("/Berichte")), layout == Layout::Zip);
        ASSERT_TRUE(QDir().rename(saved, reportsFolder()));
        const QStringList reports = files(reportsFolder());

        const Result restored = backup::restoreBackup(folders(), made.place);
        ASSERT_TRUE(restored.ok()) << restored.error.toStdString();
        // A restore from a backup without reports keeps the live reports as they are.
        EXPECT_EQ(files(reportsFolder()), reports);
        // The folder is removed so the next pass starts with an empty target.
        QDir(target + QStringLiteral("/Berichte")).removeRecursively();
    }
}

// A real disk that runs full: a small tmpfs in a mount namespace of its own
// (where the machine allows one). The test runs itself again inside it.
TEST_F(BackupServiceTest, ARealDiskThatRunsFullLeavesTheOldBackup) {
    // Set only in the child run; an empty value means this is the outer run that starts the child.
    const QString smallDisk = qEnvironmentVariable("KOLVU_SMALL_DISK");
    if (smallDisk.isEmpty()) {
        const QString mountPoint = newFolder(QStringLiteral("klein"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KOLVU_SMALL_DISK"), mountPoint);
        child.setProcessEnvironment(environment);
        // unshare -r -m gives the child its own user and mount namespace; there a 1 MiB tmpfs is
        // mounted on mountPoint ($1), exit 77 marks a failed mount, and this program ($2) reruns
        // only this test.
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
        // Exit 77 or an unshare message means the machine allows no namespace, which skips the
        // test rather than failing it.
        if (child.exitCode() == 77 || output.contains(QStringLiteral("unshare: "))) {
            GTEST_SKIP() << "no mount namespace here: " << output.toStdString();
        }
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // The child must pass its one test and not skip it; a skip would mean the small disk was
        // never used.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
        return;
    }
    // Two old backups go onto the 1 MiB disk first.
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, smallDisk, Layout::Plain).ok());
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, smallDisk, Layout::Zip).ok());
    const QStringList old = files(smallDisk);
    QByteArray noise;
    for (int i = 0; i < 2 * 1024 * 1024; ++i) {
        // Each byte is the top byte of the 32-bit product of i and the constant, 2 MiB in all, so
        // the new data are larger than the whole disk.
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
    // The scripted dialogs choose the small disk as the folder and confirm the question; the error
    // must name both the space needed and the space free.
    dialogs().expectFile(smallDisk, S(64654), FileDialogKind::Folder);
    dialogs().expectExactMessage(MsgType::Confirmation, S(64577), Yes);
    dialogs().expectMessage(MsgType::Error, S(64629, QString::number(backup::neededSpace(folders())),
                                              QString::number(sys::GetDriveFreeSpace(smallDisk))));
    Datensicherung4Click(module, BackupCaller::Repair);
    // The refused command wrote nothing onto the disk.
    EXPECT_EQ(files(smallDisk), old);
}

} // namespace
} // namespace kolvu::test

namespace kolvu::test {
namespace {

// The restore or backup of a killing test, run in a program of its own (the running test
// again) that is killed on the way.
class KilledRun {
public:
    // Runs the job with a kill before step n; true when the program was killed.
    static bool killedAt(int n, const QString& job, const QString& dataFolder, const QString& place) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The step, job, live data folder and place go to the child through the environment, where
        // runHere reads them.
        environment.insert(QStringLiteral("KOLVU_KILL_AT"), QString::number(n));
        environment.insert(QStringLiteral("KOLVU_KILL_JOB"), job);
        environment.insert(QStringLiteral("KOLVU_KILL_DATA"), dataFolder);
        environment.insert(QStringLiteral("KOLVU_KILL_PLACE"), place);
        // The killed program is the same user's: its settings are the next start's.
        environment.insert(QStringLiteral("KOLVU_KILL_SETTINGS"), TestEnvironment::current().settingsDir());
        // The one test runs whichever shard of the program this one is.
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) {
            environment.remove(QString::fromLatin1(name));
        }
        child.setProcessEnvironment(environment);
        // The child runs the current test alone; runHere at its start turns that run into the job.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2")
                 .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
        EXPECT_TRUE(child.waitForFinished(120000));
        const QString output =
            QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        // A crash exit counts as killed; a normal exit means the job ran past its last step and
        // must have passed its one test.
        if (child.exitStatus() == QProcess::CrashExit) {
            return true;
        }
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return false;
    }

    // In the killed program: the job, through the killing layer.
    static bool runHere() {
        // Without a step number this is the parent run, which goes on with the test's own body.
        const QString at = qEnvironmentVariable("KOLVU_KILL_AT");
        if (at.isEmpty()) {
            return false;
        }
        // The settings folder is taken from the parent, so the killed job records into the
        // settings the parent's next start reads.
        qputenv("KOLVU_SETTINGS_DIR", qgetenv("KOLVU_KILL_SETTINGS"));
        const backup::Folders live = backup::foldersFor(qEnvironmentVariable("KOLVU_KILL_DATA"));
        const QString place = qEnvironmentVariable("KOLVU_KILL_PLACE");
        // The killing layer gets the step number n and handles the job's file operations while it
        // runs.
        sys::KillingLayer layer(at.toInt());
        LayerInUse inUse(layer);
        const Result result = qEnvironmentVariable("KOLVU_KILL_JOB") == QLatin1String("restore")
                                  ? backup::restoreBackup(live, place)
                                  : backup::createBackup(live, nullptr, place, Layout::Plain);
        // Reaching this check means no kill came: the job must then succeed.
        EXPECT_TRUE(result.ok()) << result.error.toStdString();
        return true;
    }
};

// A restore and a plain backup killed before each of their renames and new files, in turn: the
// next start (for a restore) or the next restore from the backup finds the old or the new folders
// in place, whole, and nothing else beside them.
TEST_F(BackupServiceTest, AKillAtAnyStepLeavesTheOldOrTheNewFoldersWhole) {
    // In the child run only the job runs, and the rest of the test is skipped.
    if (KilledRun::runHere()) {
        return;
    }
    closeSql();
    // The old state is taken after closing the connection, so an open session does not add itself
    // to the rows.
    const QStringList oldState = withoutLockFiles(liveState());
    const QString oldBackup = newFolder(QStringLiteral("alt"));
    // The old data go into an archive; the changed data below go into a plain backup, the source
    // of the killed restore.
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, oldBackup, Layout::Zip).ok());
    const QString oldArchive = oldBackup + QLatin1Char('/') + backup::archiveName();
    exec(QStringLiteral("DELETE FROM kind"));
    closeSql();
    writeFile(dataFolder() + QStringLiteral("/JPG/neu.jpg"), "neu");
    QFile::remove(reportsFolder() + QStringLiteral("/Leihschein.xml"));
    const QStringList newState = withoutLockFiles(liveState());
    const QString newBackup = newFolder(QStringLiteral("neu"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, newBackup, Layout::Plain).ok());
    // The old archive is restored live, so each killed restore goes from old to new.
    ASSERT_TRUE(backup::restoreBackup(folders(), oldArchive).ok());
    ASSERT_EQ(withoutLockFiles(liveState()), oldState);

    SCOPED_TRACE("restore");
    bool sawOld = false;
    bool sawNew = false;
    // Each run kills one step later, until a run finishes without a kill.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Each run restores the plain backup of the new state.
        const bool killed = KilledRun::killedAt(n, QStringLiteral("restore"), dataFolder(), newBackup);
        // The start settles what the kill left.
        TdmVudadov& module = makeDataModule();
        EXPECT_TRUE(module.DataModuleCreate());
        module.Database1.close();
        const QStringList now = withoutLockFiles(liveState());
        EXPECT_TRUE(now == oldState || now == newState) << now.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(besideLive(), m_beside);
        // Once the new folders are in, every later kill leaves them in.
        EXPECT_FALSE(sawNew && now == oldState);
        sawOld = sawOld || now == oldState;
        sawNew = sawNew || now == newState;
        if (!killed) {
            EXPECT_EQ(now, newState);
            break;
        }
        // After a kill that left the new state, the old archive is restored again so the next run
        // also starts from the old state.
        if (now == newState) {
            ASSERT_TRUE(backup::restoreBackup(folders(), oldArchive).ok());
        }
        // 500 runs bound the loop in case the job keeps being killed.
        ASSERT_LT(n, 500);
    }
    // Some kill must leave the old state and some the new one, so kills before and after the swap
    // were both reached.
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);

    // A plain backup of the new folders over an old backup on a stick.
    const QString stick = newFolder(QStringLiteral("stick"));
    auto stickState = [&] { return plainBackupState(stick); };
    // The old folders on the stick, the new ones live.
    auto oldOnStick = [&] {
        // The stick gets a plain backup of the old state, then the new state is restored live.
        ASSERT_TRUE(backup::restoreBackup(folders(), oldArchive).ok());
        ASSERT_TRUE(backup::createBackup(folders(), nullptr, stick, Layout::Plain).ok());
        ASSERT_TRUE(backup::restoreBackup(folders(), newBackup).ok());
    };
    oldOnStick();
    const QStringList oldPlain = stickState();
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, stick, Layout::Plain).ok());
    const QStringList newPlain = stickState();
    // The two states must differ, or the loop could not tell which one a kill left.
    ASSERT_NE(oldPlain, newPlain);
    oldOnStick();
    sawOld = sawNew = false;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        const bool killed = KilledRun::killedAt(n, QStringLiteral("backup"), dataFolder(), stick);
        {
            // A restore from the stick settles what the kill left there first.
            backup::Restore restore(folders(), stick);
            const Result staged = restore.stage();
            EXPECT_TRUE(staged.ok()) << staged.error.toStdString();
        }
        const QStringList now = stickState();
        EXPECT_TRUE(now == oldPlain || now == newPlain) << now.join(QLatin1Char('\n')).toStdString();
        // Nothing but the two folders may remain on the stick.
        EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Berichte"), QStringLiteral("Daten")}));
        EXPECT_FALSE(sawNew && now == oldPlain);
        sawOld = sawOld || now == oldPlain;
        sawNew = sawNew || now == newPlain;
        if (!killed) {
            EXPECT_EQ(now, newPlain);
            break;
        }
        if (now == newPlain) {
            oldOnStick();
        }
        ASSERT_LT(n, 500);
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);

    // The next backup settles a kill between the renames before it writes.
    oldOnStick();
    // Kills step by step until one leaves a hidden .Kolvu- folder and no Daten folder on the
    // stick; every other kill resets the stick and goes on.
    for (int n = 1; KilledRun::killedAt(n, QStringLiteral("backup"), dataFolder(), stick); ++n) {
        if (QDir(stick).entryList({QStringLiteral(".Kolvu-*")}, QDir::Dirs | QDir::Hidden).isEmpty() ||
            QFileInfo::exists(stick + QStringLiteral("/Daten"))) {
            oldOnStick();
            continue;
        }
        // Killed with the old data out and the new not yet in.
        const Result again = backup::createBackup(folders(), nullptr, stick, Layout::Plain);
        ASSERT_TRUE(again.ok()) << again.error.toStdString();
        EXPECT_EQ(stickState(), newPlain);
        EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Berichte"), QStringLiteral("Daten")}));
        return;
    }
    ADD_FAILURE() << "no kill left the stick without its data folder";
}

// A plain backup killed at any step, also before the new data folder is in its place on the stick:
// the next start settles the stick as it settles the live folders (it remembers where it wrote).
TEST_F(BackupServiceTest, AKilledBackupsTargetIsSettledAtTheNextStart) {
    if (KilledRun::runHere()) {
        return;
    }
    closeSql();
    const QString oldStick = newFolder(QStringLiteral("alter-stick"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, oldStick, Layout::Plain).ok());
    const QStringList oldPlain = plainBackupState(oldStick);
    exec(QStringLiteral("DELETE FROM kind"));
    closeSql();
    const QString newStick = newFolder(QStringLiteral("neuer-stick"));
    ASSERT_TRUE(backup::createBackup(folders(), nullptr, newStick, Layout::Plain).ok());
    const QStringList newPlain = plainBackupState(newStick);
    ASSERT_NE(oldPlain, newPlain);
    // The stick is not created here; oldOnStick builds it.
    const QString stick = tempPath(QStringLiteral("stick"));
    auto oldOnStick = [&] {
        // The stick is rebuilt from oldStick file by file before every run, so each kill starts
        // from the same old backup.
        sys::removeTree(stick);
        for (const sys::TreeEntry& entry : sys::listTree(oldStick, sys::Links::List)) {
            const QString to = stick + QLatin1Char('/') + entry.relativePath;
            if (entry.folder) {
                QDir().mkpath(to);
            } else {
                writeFile(to, readFile(oldStick + QLatin1Char('/') + entry.relativePath));
            }
        }
    };
    bool sawNoData = false;
    bool sawNew = false;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        oldOnStick();
        const bool killed = KilledRun::killedAt(n, QStringLiteral("backup"), dataFolder(), stick);
        // Records a kill that left the stick without its Daten folder, which the next start must
        // bring back.
        sawNoData = sawNoData || !QFileInfo::exists(stick + QStringLiteral("/Daten"));
        TdmVudadov& module = makeDataModule();
        EXPECT_TRUE(module.DataModuleCreate());
        module.Database1.close();
        // ASSERT, since plainBackupState reads the database in the Daten folder.
        ASSERT_TRUE(QFileInfo::exists(stick + QStringLiteral("/Daten")));
        const QStringList now = plainBackupState(stick);
        EXPECT_TRUE(now == oldPlain || now == newPlain) << now.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(sawNew && now == oldPlain);
        sawNew = sawNew || now == newPlain;
        EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Berichte"), QStringLiteral("Daten")}));
        if (!killed) {
            EXPECT_EQ(now, newPlain);
            break;
        }
        // 100 runs bound the loop in case the job keeps being killed.
        ASSERT_LT(n, 100);
    }
    // At least one kill must fall between moving the old data out and bringing the new data in.
    EXPECT_TRUE(sawNoData);
}

} // namespace
} // namespace kolvu::test
