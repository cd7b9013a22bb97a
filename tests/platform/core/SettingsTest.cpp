/*
 * Tests for the user settings store. userSettings() returns an INI file inside the folder named by
 * KOLVU_SETTINGS_DIR, and its values are still there for a later handle. resetUserSettings()
 * clears every key, or every key except the whole keys and groups it is given.
 * protectUserSettings() leaves the file readable only by its owner. All four tests share that one
 * file, so each test writes the keys it checks itself.
 */
#include "platform/core/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kolvu;

TEST(Settings, LiveInTheTestsOwnFolderAndPersist) {
    const QString dir = qEnvironmentVariable("KOLVU_SETTINGS_DIR");
    // The test runner has to set this variable; without it the rest of the test would check a
    // settings file somewhere else.
    ASSERT_FALSE(dir.isEmpty());
    {
        auto s = userSettings();
        EXPECT_TRUE(s->fileName().startsWith(dir));
        EXPECT_EQ(s->format(), QSettings::IniFormat);
        s->setValue(QStringLiteral("BuchSort"), 3);
    }
    EXPECT_EQ(userSettings()->value(QStringLiteral("BuchSort")).toInt(), 3);
}

TEST(Settings, ResetRemovesEveryValue) {
    userSettings()->setValue(QStringLiteral("KindGrid/Breite"), 120);
    userSettings()->setValue(QStringLiteral("BuchabfrageTyp"), 1);
    ASSERT_TRUE(resetUserSettings());
    EXPECT_TRUE(userSettings()->allKeys().isEmpty());
}

TEST(Settings, ResetKeepsTheNamedValuesAndGroups) {
    {
        auto s = userSettings();
        for (const char* key : {"Proxy", "ProxyPassword", "ProxyPasswordAlt", "Webdienst/Endpunkt",
                                "Webdienst/PartnerTag", "WebdienstAlt/x", "BuchGrid"}) {
            s->setValue(QString::fromLatin1(key), 1);
        }
    }
    // Only the exact key "ProxyPassword" and the group "Webdienst" are kept, so
    // "ProxyPasswordAlt", "WebdienstAlt/x" and "BuchGrid" go: a name matches a whole key or a
    // whole group, not a prefix.
    ASSERT_TRUE(resetUserSettings({QStringLiteral("ProxyPassword"), QStringLiteral("Webdienst")}));
    QStringList left = userSettings()->allKeys();
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("ProxyPassword"), QStringLiteral("Webdienst/Endpunkt"),
                                 QStringLiteral("Webdienst/PartnerTag")}));
}

TEST(Settings, ProtectLeavesTheFileToItsOwner) {
    userSettings()->setValue(QStringLiteral("ProxyPassword"), QStringLiteral("x"));
    ASSERT_TRUE(protectUserSettings());
    const QFileDevice::Permissions p = QFileInfo(userSettings()->fileName()).permissions();
    EXPECT_TRUE(p & QFile::ReadOwner);
    // None of the group or other bits may remain, for reading or for writing.
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}
