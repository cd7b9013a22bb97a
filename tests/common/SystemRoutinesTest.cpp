/*
 * Tests the system helpers. It covers how an alias path is looked up, through a replaceable
 * resolver or the engine's configuration files, and normalised to end in a separator. It also
 * covers the private temp directory and the switches for the internet check and the debug menu.
 * The fixture derives from test::KolvuTest and adds writeFile for the configuration files.
 */
#include "common/SystemRoutines.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kolvu;

namespace {

class SystemRoutinesTest : public test::KolvuTest {
protected:
    void writeFile(const QString& path, const QByteArray& text) {
        // Parent directories are created first, because opening a file for writing does not create
        // them.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

} // namespace

TEST_F(SystemRoutinesTest, AliasPathEndsWithASeparator) {
    struct Case {
        std::optional<QString> configured;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("/srv/kolvu/DATEN/"), QStringLiteral("/srv/kolvu/DATEN/")},
        {QStringLiteral("/srv/kolvu/DATEN"), QStringLiteral("/srv/kolvu/DATEN/")},
        {QStringLiteral("C:\\VUDADOVEI\\DATEN\\"), QStringLiteral("C:\\VUDADOVEI\\DATEN\\")},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The resolver returns each case's configured value. GetAliasPath adds a separator only
        // when one is missing, accepts a backslash as a separator, and maps an empty or missing
        // path to nullopt.
        setAliasResolver([&c](const QString&) { return c.configured; });
        EXPECT_EQ(GetAliasPath(QStringLiteral("vudadovei")), c.expected)
            << c.configured.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST_F(SystemRoutinesTest, AliasPathComesFromTheEngineConfiguration) {
    const QByteArray data = QFile::encodeName(dataDir());
    // The user configuration holds the path in quotes, and the quotes are not part of the result.
    writeFile(env().engineConfigPath(), "[ALIAS.vudadovei]\nPATH=\"" + data + "/\"\nDRIVER=STANDARD\n");
    writeFile(qEnvironmentVariable("KOLVU_ENGINE_CONFIG_SYSTEM"),
              "[ALIAS.schule]\nPATH=/srv/schule/DATEN/\n");
    EXPECT_EQ(GetAliasPath(QStringLiteral("vudadovei")), dataDir() + QLatin1Char('/'));
    // Alias names match regardless of case. An alias that exists only in the system file named by
    // KOLVU_ENGINE_CONFIG_SYSTEM is found as well.
    EXPECT_EQ(GetAliasPath(QStringLiteral("Vudadovei")), dataDir() + QLatin1Char('/'));
    EXPECT_EQ(GetAliasPath(QStringLiteral("schule")), QStringLiteral("/srv/schule/DATEN/"));
    EXPECT_EQ(GetAliasPath(QStringLiteral("unbekannt")), std::nullopt);
}

TEST_F(SystemRoutinesTest, TempDirectoryIsPrivate) {
    const QString dir = GetTempDirectory();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    // Repeated calls return the same directory. It lies apart from the system temp directory and
    // has no group or other permission bits.
    EXPECT_EQ(GetTempDirectory(), dir);
    EXPECT_NE(QDir::cleanPath(dir), QDir::cleanPath(QDir::tempPath()));
    const QFileInfo info(dir);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions());
}

TEST_F(SystemRoutinesTest, InternetCheckCanBeReplaced) {
    setInternetCheck([] { return false; });
    EXPECT_FALSE(IsInternetConnected());
    setInternetCheck([] { return true; });
    EXPECT_TRUE(IsInternetConnected());
}

TEST_F(SystemRoutinesTest, IdeRunsOnlyWhenAsked) {
    qunsetenv("KOLVU_DEBUG_MENU");
    EXPECT_FALSE(IsIdeRunning());
    qputenv("KOLVU_DEBUG_MENU", "1");
    EXPECT_TRUE(IsIdeRunning());
    // The variable is unset again so it does not leak into later tests.
    qunsetenv("KOLVU_DEBUG_MENU");
}
