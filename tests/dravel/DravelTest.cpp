// Dravel run as the administrator runs it: its exit codes and error lines, the
// configuration it writes, and the start-up taking the directory from there.

#include "platform/db/EngineConfig.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/support/FileFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <iostream>
#include <sys/stat.h>

namespace kolvu::test {
namespace {

// exitCode stays -1 only if the fields are never filled from a finished process.
struct Outcome {
    int exitCode = -1;
    QString errors;
};

class DravelTest : public DataModuleTest {
protected:
    // The path comes from the environment each time it is read; the child process gets the same
    // environment, so changing the variable moves the file for both.
    QString config() const { return qEnvironmentVariable("KOLVU_ENGINE_CONFIG_SYSTEM"); }

    // Waits at most 30 seconds, expects a normal exit and nothing on standard output, and returns
    // the exit code with standard error decoded as UTF-8.
    Outcome dravel(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(DRAVEL_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << process.errorString().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    // Creates the parent folders first. ASSERT_TRUE leaves only this helper, not the calling test.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        // A missing file reads as an empty array, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QString ofLength(int length) {
    const QString part = QStringLiteral("/Bücherei");
    // Repeats the 9-character "/Bücherei" often enough and cuts it. For 127, 127/9+1 = 15 copies
    // give 135 characters, and the first 127 are kept.
    return part.repeated(length / part.size() + 1).left(length);
}

TEST_F(DravelTest, StoresTheDirectoryOrRefusesIt) {
    // Starts from a file holding "/alt".
    writeFile(config(), "[DRIVERS.PARADOX.INIT]\nNET_DIR=/alt\n");
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString stored; // what the engine reads afterwards
    };
    const QString blanks = QStringLiteral("/srv/Bücherei Süd/Netz Verzeichnis");
    const Case cases[] = {
        {"a directory", {QStringLiteral("/srv/kolvu")}, 0, QStringLiteral("/srv/kolvu")},
        {"blanks and umlauts", {blanks}, 0, blanks},
        {"quotes, backslash, comma and semicolon",
         {QStringLiteral("/srv/a \"b\" \\ c, d; e")},
         0,
         QStringLiteral("/srv/a \"b\" \\ c, d; e")},
        {"leading and trailing blanks", {QStringLiteral(" /srv/x ")}, 0, QStringLiteral(" /srv/x ")},
        {"further arguments are ignored",
         {QStringLiteral("/srv/erstes"), QStringLiteral("/srv/zweites")},
         0,
         QStringLiteral("/srv/erstes")},
        {"no argument: the machine's data folder", {}, 0, QStringLiteral("/var/lib/kolvu")},
        {"an empty argument counts as none", {QString()}, 0, QStringLiteral("/var/lib/kolvu")},
        {"exactly 127 characters", {ofLength(127)}, 0, ofLength(127)},
        {"128 characters", {ofLength(128)}, 2, ofLength(127)},
        {"a line break", {QStringLiteral("/srv/a\nb")}, 2, ofLength(127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(config());
        const Outcome run = dravel(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(db::EngineConfig::netDir(), c.stored);
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        } else {
            // One line saying why; the file is as it was.
            EXPECT_TRUE(run.errors.startsWith(QStringLiteral("Dravel: "))) << run.errors.toStdString();
            // Exactly one line: a single trailing newline.
            EXPECT_EQ(run.errors.count(u'\n'), 1) << run.errors.toStdString();
            EXPECT_EQ(readFile(config()), before);
        }
    }
}

TEST_F(DravelTest, KeepsEverythingElseInTheFile) {
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"no file yet", {}, "[DRIVERS.PARADOX.INIT]\nNET_DIR=\"/srv/neu\"\n"},
        {"other sections, a comment, the entry in the old spelling",
         "; von Hand\n[ALIAS.vudadovei]\nPATH=/srv/daten/\n\n[drivers paradox init]\nLANGDRIVER=x\nNET DIR = "
         "/alt\n\n[ANDERES]\nNET_DIR=/bleibt\n",
         "; von Hand\n[ALIAS.vudadovei]\nPATH=/srv/daten/\n\n[drivers paradox init]\nLANGDRIVER=x\nNET "
         "DIR=\"/srv/neu\"\n\n[ANDERES]\nNET_DIR=/bleibt\n"},
        {"the section without the entry", "[DRIVERS.PARADOX.INIT]\nLANGDRIVER=x\n\n[ZWEITE]\nA=1\n",
         "[DRIVERS.PARADOX.INIT]\nLANGDRIVER=x\nNET_DIR=\"/srv/neu\"\n\n[ZWEITE]\nA=1\n"},
        {"CR LF line ends and no final line break", "[ALIAS.vudadovei]\r\nPATH=/srv/daten/",
         "[ALIAS.vudadovei]\r\nPATH=/srv/daten/\r\n\r\n[DRIVERS.PARADOX.INIT]\r\nNET_DIR=\"/srv/neu\"\r\n"},
        {"the name as the engine writes a blank", "[DRIVERS%20PARADOX%20INIT]\nNET%20DIR=/alt\n",
         "[DRIVERS%20PARADOX%20INIT]\nNET%20DIR=\"/srv/neu\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(config());
        // A default-constructed QByteArray is null, so "no file yet" writes nothing, while every
        // other case writes its bytes.
        if (!c.before.isNull()) {
            writeFile(config(), c.before);
        }
        EXPECT_EQ(dravel({QStringLiteral("/srv/neu")}).exitCode, 0);
        EXPECT_EQ(readFile(config()), c.after);
        EXPECT_EQ(db::EngineConfig::netDir(), QStringLiteral("/srv/neu"));
    }
}

// The file is replaced whole: written beside it and renamed, readable by every user.
TEST_F(DravelTest, ReplacesTheFileInOneStep) {
    writeFile(config(), "[DRIVERS.PARADOX.INIT]\nNET_DIR=/alt\n");
    // 0644, the same mode the file must have after Dravel replaces it.
    QFile::setPermissions(config(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(config()).constData(), &before), 0);

    ASSERT_EQ(dravel({QStringLiteral("/srv/neu")}).exitCode, 0);

    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(config()).constData(), &after), 0);
    // A new inode shows that the file was replaced, not rewritten in place.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0644u);
    // Only the configuration remains in its folder: nothing written beside it is left over.
    EXPECT_EQ(QDir(QFileInfo(config()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(config()).fileName()});
}

TEST_F(DravelTest, AConfigurationThatCannotBeWrittenIsReported) {
    // A plain file, so no folder can be created below it.
    const QString blocker = rootDir() + QStringLiteral("/blocker");
    writeFile(blocker, "a file, not a folder");
    const QString folder = rootDir() + QStringLiteral("/config/locked");
    writeFile(folder + QStringLiteral("/kolvu-engine.ini"), "[DRIVERS.PARADOX.INIT]\nNET_DIR=/alt\n");
    struct Case {
        const char* name;
        QString config;
        bool immutableFolder;
    };
    const Case cases[] = {
        {"its folder lies below a file", blocker + QStringLiteral("/kolvu-engine.ini"), false},
        {"its name is a folder", rootDir() + QStringLiteral("/config"), false},
        {"its folder may not be changed", folder + QStringLiteral("/kolvu-engine.ini"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // If the folder cannot be made immutable, the case is reported as skipped and not run.
        if (c.immutableFolder && !setImmutable(folder, true)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this file system lets root change every folder\n";
            continue;
        }
        qputenv("KOLVU_ENGINE_CONFIG_SYSTEM", QFile::encodeName(c.config));
        const QByteArray before = readFile(c.config);
        const Outcome run = dravel({QStringLiteral("/srv/neu")});
        // The folder is unlocked straight after the run, before any check can fail, so it is not
        // left locked.
        if (c.immutableFolder) {
            setImmutable(folder, false);
        }
        // Exit code 1 for a file that cannot be written, apart from the 2 given for a refused
        // argument.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("Dravel: "))) << run.errors.toStdString();
        // The message names either the file or its folder.
        EXPECT_TRUE(run.errors.contains(c.config) || run.errors.contains(QFileInfo(c.config).absolutePath()))
            << run.errors.toStdString();
        EXPECT_EQ(readFile(c.config), before);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kolvu-engine.ini")});
}

// A data folder without "DATEN" in its path gives the session no directory of its
// own: the start-up takes the one Dravel stored for the machine.
TEST_F(DravelTest, TheStartUpUsesWhatDravelWrote) {
    const QString netDir = rootDir() + QStringLiteral("/Bücherei Süd");
    ASSERT_TRUE(QDir().mkpath(netDir));
    ASSERT_EQ(dravel({netDir}).exitCode, 0);
    closeSql();
    const QString folder = rootDir() + QStringLiteral("/Bibliothek/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The copy lies in a folder without "DATEN" in its path.
    ASSERT_TRUE(QFile::copy(databaseFile(), folder + db::Database::defaultFileName()));
    ASSERT_TRUE(db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), folder));

    TdmVudadov& module = startedDataModule();
    EXPECT_EQ(module.DatabaseFile(), folder + db::Database::defaultFileName());
    EXPECT_EQ(module.NetFileDir(), netDir);

    // The folder above "DATEN" still comes first.
    ASSERT_TRUE(db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), dataDir() + QLatin1Char('/')));
    EXPECT_EQ(startedDataModule().NetFileDir(), QDir::cleanPath(dataDir() + QStringLiteral("/..")));
}

} // namespace
} // namespace kolvu::test
