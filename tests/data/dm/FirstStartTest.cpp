// The first start: a data folder with a new database when no alias is configured.

#include "data/FirstStart.h"

#include "common/SystemRoutines.h"
#include "data/TdmVudadov.h"
#include "platform/db/Database.h"
#include "platform/db/EngineConfig.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kolvu::test {
namespace {

class FirstStartTest : public KolvuTest {
protected:
    void SetUp() override {
        // A home folder with blanks and umlauts, as librarians' user names give them.
        m_home = tempPath(QString::fromUtf8("Frau Müller-Lüdenscheid/Dokumente & Daten"));
        ASSERT_TRUE(QDir().mkpath(m_home));
        qputenv("KOLVU_DATA_HOME", QFile::encodeName(m_home));
    }
    QString expectedFolder() const { return m_home + QStringLiteral("/Kolvu/DATEN/"); }

    QString m_home;
};

TEST_F(FirstStartTest, CreatesTheDefaultFolderWithADatabaseAndRecordsTheAlias) {
    ASSERT_FALSE(GetAliasPath(TdmVudadov::AliasName()));
    QString error;
    ASSERT_TRUE(EnsureDataFolder(&error)) << error.toStdString();

    EXPECT_EQ(db::EngineConfig::aliasPath(TdmVudadov::AliasName()), expectedFolder());
    const QString file = expectedFolder() + db::Database::defaultFileName();
    ASSERT_TRUE(QFileInfo::exists(file));

    // The new database opens as the program opens it.
    TdmVudadov module;
    EXPECT_TRUE(module.DataModuleCreate());
    EXPECT_TRUE(module.tblBuch.active());
    EXPECT_EQ(module.NetFileDir(), m_home + QStringLiteral("/Kolvu"));
}

TEST_F(FirstStartTest, AnExistingDatabaseInTheDefaultFolderIsKept) {
    QString error;
    ASSERT_TRUE(EnsureDataFolder(&error)) << error.toStdString();
    const QString file = expectedFolder() + db::Database::defaultFileName();
    {
        db::Database database;
        database.open(file, db::DatabaseOptions{5000, false, false, false, {}});
        database.exec(QStringLiteral("INSERT INTO autor (Name) VALUES ('Bleibt')"));
    }
    // The configuration is lost (a new user profile), the data folder is not.
    ASSERT_TRUE(QFile::remove(db::EngineConfig::userConfigPath()));
    ASSERT_TRUE(EnsureDataFolder(&error)) << error.toStdString();
    EXPECT_EQ(db::EngineConfig::aliasPath(TdmVudadov::AliasName()), expectedFolder());
    db::Database database;
    database.open(file, db::DatabaseOptions{5000, false, false, false, {}});
    EXPECT_EQ(
        database.selectValue(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name = 'Bleibt'")).toInt(), 1);
}

TEST_F(FirstStartTest, AConfiguredAliasIsLeftAsItIs) {
    const QString elsewhere = tempPath(QStringLiteral("Schule/DATEN/"));
    ASSERT_TRUE(db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), elsewhere));
    QString error;
    EXPECT_TRUE(EnsureDataFolder(&error));
    EXPECT_EQ(db::EngineConfig::aliasPath(TdmVudadov::AliasName()), elsewhere);
    EXPECT_FALSE(QFileInfo::exists(expectedFolder()));
}

TEST_F(FirstStartTest, AFolderThatCannotBeMadeIsReported) {
    // A file where the folder should go.
    QFile blocker(m_home + QStringLiteral("/Kolvu"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(EnsureDataFolder(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(GetAliasPath(TdmVudadov::AliasName()));
}

} // namespace
} // namespace kolvu::test
