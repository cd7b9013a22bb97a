// The settings row: the settings password check, the ranges of its numbers and
// the report folder beside the data folder.

#include "tests/data/dm/DataModuleFixture.h"

#include "common/PasswordHash.h"
#include "common/Scramble.h"

#include <QCoreApplication>

namespace kolvu::test {
namespace {

class SettingsRowChecksTest : public DataModuleTest {
protected:
    // Writes the stored password to the row and to the module's Passwort alike, keeping both in
    // step.
    void storePassword(const QString& stored) {
        exec(QStringLiteral("UPDATE vorgaben SET Passwort = :p"), {{QStringLiteral("p"), stored}});
        dm().Passwort = stored;
    }
    QString storedPassword() { return value(QStringLiteral("SELECT Passwort FROM vorgaben")).toString(); }
    // Posts one change of the settings row; false when it was refused.
    bool post(const char* column, const QVariant& v) {
        db::Table& t = dm().tblVorgaben;
        t.open();
        t.edit();
        t.fieldByName(QString::fromLatin1(column)).setValue(v);
        // guarded turns a thrown refusal into false. A refused post leaves the table in edit mode,
        // so it is cancelled before closing, or the next case would meet a table still editing.
        const bool posted = db::guarded([&] { t.post(); });
        if (t.isEditing()) {
            t.cancel();
        }
        t.close();
        return posted;
    }
};

TEST_F(SettingsRowChecksTest, TheSettingsPasswordIsComparedWithItsHash) {
    startedDataModule();
    // The password is stored as a hash and the entry must match exactly, so another case, a
    // trailing space or an empty entry fail.
    storePassword(hashPassword(QStringLiteral("Bücherwurm")));
    const struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {{"Bücherwurm", true}, {"bücherwurm", false}, {"", false}, {"Bücherwurm ", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(dm().CheckSettingsPassword(QString::fromUtf8(c.typed)), c.accepted) << c.typed;
    }
}

TEST_F(SettingsRowChecksTest, WithoutAStoredPasswordEveryEntryIsAccepted) {
    startedDataModule();
    // An empty stored password accepts any entry and stores nothing.
    storePassword(QString());
    EXPECT_TRUE(dm().CheckSettingsPassword(QString()));
    EXPECT_TRUE(dm().CheckSettingsPassword(QStringLiteral("irgendwas")));
    EXPECT_TRUE(storedPassword().isEmpty());
}

TEST_F(SettingsRowChecksTest, AnOldScrambledPasswordIsAcceptedOnceAndThenStoredAsAHash) {
    startedDataModule();
    const QString legacy = ScrambleSettingsPassword(QStringLiteral("Lesen123"));
    storePassword(legacy);

    EXPECT_FALSE(dm().CheckSettingsPassword(QStringLiteral("Lesen124")));
    EXPECT_EQ(storedPassword(), legacy) << "a wrong entry changes nothing";
    // The scrambled text itself is no password.
    EXPECT_FALSE(dm().CheckSettingsPassword(legacy));

    // The right entry is accepted and replaces the scrambled text with a hash in the row and in
    // Passwort. Later checks use the hash without writing it again.
    EXPECT_TRUE(dm().CheckSettingsPassword(QStringLiteral("Lesen123")));
    const QString stored = storedPassword();
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    EXPECT_EQ(dm().Passwort, stored);
    EXPECT_TRUE(dm().CheckSettingsPassword(QStringLiteral("Lesen123")));
    EXPECT_FALSE(dm().CheckSettingsPassword(QStringLiteral("Lesen124")));
    EXPECT_EQ(storedPassword(), stored) << "stored once";
}

TEST_F(SettingsRowChecksTest, ChangedNumbersMustLieInTheirRanges) {
    startedDataModule();
    const struct Case {
        const char* column;
        QVariant value;
        bool accepted;
    } cases[] = {
        {"reservierungszeit", 14, true},
        {"reservierungszeit", 0, true},
        {"reservierungszeit", 365, true},
        {"reservierungszeit", -1, false},
        {"reservierungszeit", 10000, false},
        {"Geb_Betrag_Tag", 1.5, true},
        {"Geb_Betrag_Tag", -0.1, false},
        {"Geb_Betrag_Woche", 1000.01, false},
        {"ScaleFactor", 0, true}, // stands for 100
        {"ScaleFactor", 120, true},
        {"ScaleFactor", 20, false},
        {"ScaleFactor", 500, false},
        {"MaxVudadov", -3, false},
        {"MaxVudadov", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value.toString().toStdString());
        // Each refused change is expected to show a warning with "muss zwischen"; accepted ones
        // are read back from the row as numbers.
        if (!c.accepted) {
            dialogs().expectMessage(MsgType::Warning, QString::fromUtf8("muss zwischen"));
        }
        EXPECT_EQ(post(c.column, c.value), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(
                value(QStringLiteral("SELECT %1 FROM vorgaben").arg(QLatin1String(c.column))).toDouble(),
                c.value.toDouble());
        }
    }
}

TEST_F(SettingsRowChecksTest, AnOldValueOutsideItsRangeDoesNotBlockOtherChanges) {
    startedDataModule();
    // Out-of-range values are written directly, and posting only zaehler still succeeds, so
    // unchanged columns are not held to their ranges.
    exec(QStringLiteral("UPDATE vorgaben SET reservierungszeit = -1, ScaleFactor = 20"));
    EXPECT_TRUE(post("zaehler", 41));
    EXPECT_EQ(value(QStringLiteral("SELECT zaehler FROM vorgaben")).toInt(), 41);
}

TEST_F(SettingsRowChecksTest, TheReportFolderLiesBesideTheDataFolder) {
    const struct Case {
        const char* data;
        QString folder;
    } cases[] = {
        {"/srv/bibliothek/Kolvu/DATEN/", QStringLiteral("/srv/bibliothek/Kolvu/Berichte/")},
        {"/srv/bibliothek/Kolvu/DATEN", QStringLiteral("/srv/bibliothek/Kolvu/Berichte/")},
        {"/home/bib/Schule am See/Daten/", QStringLiteral("/home/bib/Schule am See/Berichte/")},
        {"", QCoreApplication::applicationDirPath() + QStringLiteral("/Berichte/")},
    };
    for (const Case& c : cases) {
        // The parent of the data folder gains "Berichte/", with or without a trailing separator;
        // an empty data folder falls back to the application directory.
        EXPECT_EQ(TdmVudadov::ReportFolderOf(QString::fromUtf8(c.data)), c.folder) << c.data;
    }
    startedDataModule();
    // The started module applies the same rule to the fixture's folder().
    EXPECT_EQ(dm().ReportFolder(), TdmVudadov::ReportFolderOf(folder()));
}

} // namespace
} // namespace kolvu::test
