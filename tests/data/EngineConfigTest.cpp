// The engine's configuration files: user over machine, writing, and the layout
// that outside tools write.

#include "platform/db/EngineConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kolvu::db::EngineConfig;

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    // Records whether the variable was set and its old value before overwriting it, so that the
    // destructor can tell "unset" from "set to empty".
    ScopedEnv(const char* name, const QString& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
        m_old = qgetenv(name);
        qputenv(name, value.toUtf8());
    }
    // Puts the old value back, or unsets the variable if it had not been set before.
    ~ScopedEnv() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The ASSERT in this void helper only returns from the helper, and the calling test then goes on.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, so contains checks on it simply fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are set up in declaration order: dir first, then the two paths inside it, then the
// environment variables pointing at them. Neither file nor its folder exists at the start, and the
// variables are restored before dir is removed.
class EngineConfigTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString userFile = dir.filePath(QStringLiteral("user/Marbo/kolvu-engine.ini"));
    QString machineFile = dir.filePath(QStringLiteral("etc/kolvu-engine.ini"));
    ScopedEnv user{"KOLVU_ENGINE_CONFIG", userFile};
    ScopedEnv machine{"KOLVU_ENGINE_CONFIG_SYSTEM", machineFile};
};

TEST_F(EngineConfigTest, PathsFollowTheEnvironment) {
    EXPECT_EQ(EngineConfig::userConfigPath(), userFile);
    EXPECT_EQ(EngineConfig::machineConfigPath(), machineFile);
}

TEST_F(EngineConfigTest, NothingConfiguredWithoutFiles) {
    EXPECT_FALSE(EngineConfig::aliasPath(QStringLiteral("vudadovei")).has_value());
    EXPECT_TRUE(EngineConfig::netDir().isEmpty());
}

// Values come from the machine file until the user file sets the same key; keys the user file
// lacks still come from the machine file.
TEST_F(EngineConfigTest, UserFileWinsKeyByKeyOverTheMachineFile) {
    QDir().mkpath(QFileInfo(machineFile).absolutePath());
    writeFile(machineFile, "[ALIAS.vudadovei]\nPATH=/srv/kolvu/DATEN/\n[ALIAS.other]\nPATH=/srv/other/\n"
                           "[DRIVERS.PARADOX.INIT]\nNET_DIR=/srv/kolvu\n");
    EXPECT_EQ(EngineConfig::aliasPath(QStringLiteral("vudadovei")), QStringLiteral("/srv/kolvu/DATEN/"));
    EXPECT_EQ(EngineConfig::netDir(), QStringLiteral("/srv/kolvu"));

    ASSERT_TRUE(EngineConfig::setAliasPath(QStringLiteral("vudadovei"), QStringLiteral("/home/anna/DATEN/")));
    EXPECT_EQ(EngineConfig::aliasPath(QStringLiteral("vudadovei")), QStringLiteral("/home/anna/DATEN/"));
    EXPECT_EQ(EngineConfig::aliasPath(QStringLiteral("other")), QStringLiteral("/srv/other/"));
    EXPECT_EQ(EngineConfig::netDir(), QStringLiteral("/srv/kolvu"));

    ASSERT_TRUE(EngineConfig::setNetDir(QStringLiteral("/home/anna")));
    EXPECT_EQ(EngineConfig::netDir(), QStringLiteral("/home/anna"));
    // Setting the net folder for the user leaves the machine file's value in place.
    EXPECT_TRUE(readFile(machineFile).contains("NET_DIR=/srv/kolvu"));
}

TEST_F(EngineConfigTest, WritesTheDocumentedLayout) {
    ASSERT_TRUE(EngineConfig::setAliasPath(QStringLiteral("vudadovei"), QStringLiteral("/home/anna/DATEN/")));
    ASSERT_TRUE(EngineConfig::setNetDir(QStringLiteral("/home/anna")));
    const QByteArray text = readFile(userFile);
    // The alias section gets DRIVER=STANDARD ahead of PATH, and only the user file is written.
    EXPECT_TRUE(text.contains("[ALIAS.vudadovei]\nDRIVER=STANDARD\nPATH=/home/anna/DATEN/\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("[DRIVERS.PARADOX.INIT]\nNET_DIR=/home/anna\n")) << text.constData();
    EXPECT_FALSE(QFileInfo::exists(machineFile));
}

TEST_F(EngineConfigTest, MachineWideNetDirGoesIntoTheMachineFile) {
    // The second argument true sends the value to the machine file, and no user file is created.
    ASSERT_TRUE(EngineConfig::setNetDir(QStringLiteral("/srv/kolvu"), true));
    EXPECT_TRUE(readFile(machineFile).contains("NET_DIR=/srv/kolvu"));
    EXPECT_FALSE(QFileInfo::exists(userFile));
    EXPECT_EQ(EngineConfig::netDir(), QStringLiteral("/srv/kolvu"));
}

// What a set-up tool writes by hand, following the header's rules.
TEST_F(EngineConfigTest, ReadsFilesWrittenByOtherTools) {
    // A null path means the alias must be absent; a null netDir means netDir must be empty.
    const struct {
        const char* name;
        const char* file;
        const char* alias;
        const char* path;
        const char* netDir;
    } cases[] = {
        {"canonical, quoted",
         "[ALIAS.vudadovei]\nPATH=\"/srv/B\xc3\xbc"
         "cherei, Schule/DATEN/\"\n"
         "[DRIVERS.PARADOX.INIT]\nNET_DIR=\"/srv/B\xc3\xbc"
         "cherei, Schule\"\n",
         "vudadovei",
         "/srv/B\xc3\xbc"
         "cherei, Schule/DATEN/",
         "/srv/B\xc3\xbc"
         "cherei, Schule"},
        {"escapes", "[DRIVERS.PARADOX.INIT]\nNET_DIR=\"/srv/a \\\"b\\\" \\\\ c;d\"\n", "vudadovei", nullptr,
         "/srv/a \"b\" \\ c;d"},
        {"CR LF and a comment", "; written by hand\r\n[ALIAS.vudadovei]\r\nPATH=/srv/x/\r\n", "vudadovei",
         "/srv/x/", nullptr},
        {"names as the old configuration spells them",
         "[drivers paradox init]\nNET DIR = /srv/kolvu \n[alias VUDADOVEI]\npath=/srv/y/\n", "vudadovei",
         "/srv/y/", "/srv/kolvu"},
        {"alias name in other case", "[ALIAS.Vudadovei]\nPATH=/srv/z/\n", "VUDADOVEI", "/srv/z/", nullptr},
        {"unquoted comma", "[DRIVERS.PARADOX.INIT]\nNET_DIR=/srv/M\xc3\xbcller, Schule\n", "vudadovei",
         nullptr, "/srv/M\xc3\xbcller, Schule"},
    };
    // Each case has its own folder, and userEnv points the user file at it for this case only; the
    // machine file still names a path that does not exist.
    for (const auto& c : cases) {
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("kolvu-engine.ini"));
        writeFile(file, c.file);
        ScopedEnv userEnv("KOLVU_ENGINE_CONFIG", file);
        const auto path = EngineConfig::aliasPath(QString::fromUtf8(c.alias));
        if (c.path) {
            EXPECT_EQ(path.value_or(QString()).toStdString(), c.path) << c.name;
        } else {
            EXPECT_FALSE(path.has_value()) << c.name;
        }
        EXPECT_EQ(EngineConfig::netDir().toStdString(), c.netDir ? c.netDir : "") << c.name;
    }
}

TEST_F(EngineConfigTest, ValuesSurviveWritingAndReading) {
    // Paths with a comma, semicolon, quotes, backslash, leading or trailing blanks, or a leading @
    // must come back unchanged from both setters.
    const char* const paths[] = {
        "/home/anna/Bücherei Daten/DATEN/",
        "/srv/Müller, Schule/DATEN/",
        "/srv/a;b/",
        "/srv/\"quoted\"/",
        "/srv/back\\slash/",
        " /leading blank/",
        "@variant/",
        "/srv/trailing blank ",
    };
    for (const char* p : paths) {
        const QString path = QString::fromUtf8(p);
        ASSERT_TRUE(EngineConfig::setAliasPath(QStringLiteral("vudadovei"), path)) << p;
        EXPECT_EQ(EngineConfig::aliasPath(QStringLiteral("vudadovei")).value_or(QString()), path) << p;
        ASSERT_TRUE(EngineConfig::setNetDir(path)) << p;
        EXPECT_EQ(EngineConfig::netDir(), path) << p;
    }
}

// The section already there, spelled in another case, is reused: no lowercase duplicate is added,
// the key keeps its spelling "path", and other keys stay.
TEST_F(EngineConfigTest, WritesIntoTheSectionAlreadyThere) {
    QDir().mkpath(QFileInfo(userFile).absolutePath());
    writeFile(userFile, "[alias.VUDADOVEI]\npath=/old/\nOPTION=kept\n[ALIAS.other]\nPATH=/other/\n");
    ASSERT_TRUE(EngineConfig::setAliasPath(QStringLiteral("vudadovei"), QStringLiteral("/new/")));
    const QByteArray text = readFile(userFile);
    EXPECT_EQ(text.count("vudadovei"), 0) << text.constData();
    EXPECT_EQ(text.count("VUDADOVEI"), 1) << text.constData();
    EXPECT_TRUE(text.contains("path=/new/")) << text.constData();
    EXPECT_TRUE(text.contains("OPTION=kept")) << text.constData();
    EXPECT_EQ(EngineConfig::aliasPath(QStringLiteral("other")), QStringLiteral("/other/"));
}

TEST_F(EngineConfigTest, ReportsAFileThatCannotBeWritten) {
    // The parent of the configured file is a plain file, so neither setter can write and both must
    // report failure.
    writeFile(dir.filePath(QStringLiteral("blocker")), "a file, not a folder");
    ScopedEnv userEnv("KOLVU_ENGINE_CONFIG", dir.filePath(QStringLiteral("blocker/kolvu-engine.ini")));
    EXPECT_FALSE(EngineConfig::setAliasPath(QStringLiteral("vudadovei"), QStringLiteral("/x/")));
    EXPECT_FALSE(EngineConfig::setNetDir(QStringLiteral("/x")));
}

TEST_F(EngineConfigTest, RefusesAliasNamesThatAreNoSectionName) {
    // Empty, blank and slash or backslash names are refused by both setter and getter, and no user
    // file is written.
    for (const char* alias : {"", " ", "a/b", "a\\b"}) {
        EXPECT_FALSE(EngineConfig::setAliasPath(QString::fromUtf8(alias), QStringLiteral("/x/"))) << alias;
        EXPECT_FALSE(EngineConfig::aliasPath(QString::fromUtf8(alias)).has_value()) << alias;
    }
    EXPECT_FALSE(QFileInfo::exists(userFile));
}

TEST(EngineConfigDataFolder, DefaultLiesBelowTheDataHome) {
    QTemporaryDir dir;
    {
        ScopedEnv home("KOLVU_DATA_HOME", dir.path());
        EXPECT_EQ(EngineConfig::dataFolderDefault(), dir.path() + QStringLiteral("/Kolvu/DATEN/"));
    }
    // Set to empty, not unset; the default must still end in /Kolvu/DATEN/.
    ScopedEnv none("KOLVU_DATA_HOME", QString());
    EXPECT_TRUE(EngineConfig::dataFolderDefault().endsWith(QStringLiteral("/Kolvu/DATEN/")));
}

} // namespace
