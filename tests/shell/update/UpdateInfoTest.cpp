// The version text, the installed versions and their comparison; the download
// form's reports and its time estimate.

#include "shell/update/UpdateInfo.h"
#include "common/StringTable.h"
#include "shell/update/DownloadProgress.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <gtest/gtest.h>

namespace kolvu {
namespace {

// The table shows versionValue scales a version to millionths: "1.60" and "1.6" both give
// 1'600'000 and "2.997001" gives 2'997'001. Blanks around the number are allowed, so " 3 " gives
// 3'000'000. A comma, a seventh decimal, a sign, a trailing point, an exponent or trailing words
// give no value at all.
TEST(VersionValueTest, ReadsDecimalsWithAPointWithoutTheLocale) {
    struct Case {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {"1.60", 1'600'000},  {"1.6", 1'600'000},
        {"2.1", 2'100'000},   {"2.10", 2'100'000},
        {"2.997", 2'997'000}, {"2.997001", 2'997'001},
        {" 3 ", 3'000'000},   {"0.92", 920'000},
        {"1,60", {}},         {"", {}},
        {"abc", {}},          {"2.9970001", {}},
        {"-1.0", {}},         {"1.", {}},
        {"1e3", {}},          {"1.60 Beta", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(versionValue(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

// One row of the parameterised table; database and program stay zero in the error rows, where they
// are never compared.
struct TextCase {
    const char* name;
    QByteArray text;
    VersionTextResult result;
    qint64 database = 0;
    qint64 program = 0;
};

class VersionTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(VersionTextTest, ReadsTheDatabaseAndTheProgramVersion) {
    Versions offered;
    EXPECT_EQ(parseVersionText(GetParam().text, &offered), GetParam().result);
    // The numbers are checked only on Ok, so the test makes no demand on what a failed parse
    // leaves in offered.
    if (GetParam().result == VersionTextResult::Ok) {
        EXPECT_EQ(offered.database, GetParam().database);
        EXPECT_EQ(offered.program, GetParam().program);
    }
}

// The rows show that the first line is the database version and the second the program version,
// with CRLF or LF endings. Further lines are ignored, and an empty second line counts as missing
// rather than letting the third stand in. Each row's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionTextTest,
    ::testing::Values(TextCase{"crlf", "1.60\r\n2.997\r\n", VersionTextResult::Ok, 1'600'000, 2'997'000},
                      TextCase{"lf", "1.60\n2.998", VersionTextResult::Ok, 1'600'000, 2'998'000},
                      TextCase{"furtherLines", "1.61\r\n3.0\r\nVeröffentlicht 2025\r\n",
                               VersionTextResult::Ok, 1'610'000, 3'000'000},
                      TextCase{"empty", "", VersionTextResult::MissingLine},
                      TextCase{"oneLine", "1.60\r\n", VersionTextResult::MissingLine},
                      TextCase{"secondLineEmpty", "1.60\r\n\r\n2.997\r\n", VersionTextResult::MissingLine},
                      TextCase{"notANumber", "1.60\r\nneu\r\n", VersionTextResult::NotANumber},
                      TextCase{"germanComma", "1,60\r\n2,997\r\n", VersionTextResult::NotANumber},
                      TextCase{"htmlPage", "<html>\r\n<body>404</body>\r\n", VersionTextResult::NotANumber}),
    [](const auto& info) { return std::string(info.param.name); });

class InstalledVersionTest : public test::DataModuleTest {
protected:
    // Every test starts with a started data module, since the cases below write and read the
    // vorgaben table through dm().
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
    }
};

// A setting may be a double or a string with either a point or a comma, so "1,60" reads as
// 1'600'000. An empty or unreadable Version empties the whole result even when AppVersion is
// valid, and an error text must then be set.
TEST_F(InstalledVersionTest, ReadsTheSettingsRowWithACommaAsAPoint) {
    struct Case {
        QVariant version;
        QVariant appVersion;
        std::optional<qint64> database;
        std::optional<qint64> program;
    } cases[] = {
        {1.6, 2.997, 1'600'000, 2'997'000},
        {QStringLiteral("1,60"), QStringLiteral("2,99"), 1'600'000, 2'990'000},
        {QStringLiteral("1.60"), 2.1, 1'600'000, 2'100'000},
        {QVariant(), 2.997, {}, {}},
        {QStringLiteral("alt"), 2.997, {}, {}},
    };
    for (const Case& c : cases) {
        // The update has no WHERE, so each case replaces the values of the one before it.
        exec(QStringLiteral("UPDATE vorgaben SET Version = :v, AppVersion = :a"),
             {{QStringLiteral("v"), c.version}, {QStringLiteral("a"), c.appVersion}});
        QString error;
        const std::optional<Versions> installed = installedVersions(dm(), &error);
        SCOPED_TRACE(c.version.toString().toStdString());
        // ASSERT stops at the first case whose presence is wrong, so the dereferences of the
        // expected values below never meet an empty optional.
        ASSERT_EQ(installed.has_value(), c.database.has_value()) << error.toStdString();
        if (installed) {
            EXPECT_EQ(installed->database, *c.database);
            EXPECT_EQ(installed->program, *c.program);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(UpdateAvailableTest, ComparesBothVersionsAsNumbers) {
    // Builds Versions from both the text and its value; the dereference assumes each text in the
    // table parses.
    auto versions = [](const char* database, const char* program) {
        return Versions{QString::fromLatin1(database), QString::fromLatin1(program),
                        *versionValue(QString::fromLatin1(database)),
                        *versionValue(QString::fromLatin1(program))};
    };
    // An update is expected when either offered number exceeds the installed one. For example,
    // "2.1" against "2.10" is equal and gives false, and an installed "3.0" against "2.997" gives
    // false. "1.61"/"2.997" against "1.60"/"2.998" gives true because of the program alone.
    struct Case {
        const char* installedDb;
        const char* installedApp;
        const char* offeredDb;
        const char* offeredApp;
        bool update;
    } cases[] = {
        {"1.60", "2.997", "1.60", "2.997", false}, {"1.60", "2.99", "1.60", "2.997", true},
        {"1.60", "2.1", "1.60", "2.10", false},    {"1.60", "2.997", "1.60", "2.997001", true},
        {"1.5", "2.997", "1.60", "2.997", true},   {"1.60", "3.0", "1.60", "2.997", false},
        {"1.61", "2.997", "1.60", "2.998", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            updateAvailable(versions(c.installedDb, c.installedApp), versions(c.offeredDb, c.offeredApp)),
            c.update)
            << c.installedDb << "/" << c.installedApp << " against " << c.offeredDb << "/" << c.offeredApp;
    }
    // The message puts the version texts as written, "2.99" rather than a value, between S(64598)
    // and S(64601), with CRLF endings and one bare LF.
    EXPECT_EQ(updateAvailableText(versions("1.60", "2.99"), versions("1.61", "2.997")),
              S(64598) +
                  QStringLiteral("\r\n\nIhre Version: Datenbank= 1.60, Programm: 2.99\r\nUpdate-Version: "
                                 "Datenbank= 1.61, Programm: 2.997\r\n") +
                  S(64601));
}

// Codes 1, 2, 4 and 5 abort on cancel; 3, 6, 7 and 0 carry on. Codes 3, 7 and 0 leave the status
// unset, and a status is compared only where no abort happens.
TEST(DownloadStepTest, ACancelStopsTheDownloadOnlyAtTheReportsThatCanStopIt) {
    struct Case {
        int code;
        bool abortsWhenCancelled;
        const char* status; // empty: unchanged
    } cases[] = {
        {1, true, "Datei wurde gefunden..."},
        {2, true, "Es wird verbunden..."},
        {3, false, ""},
        {4, true, "Der Download wurde gestartet..."},
        {5, true, "Datei wird heruntergeladen..."},
        {6, false, "Download erfolgreich beendet..."},
        {7, false, ""},
        {0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const DownloadStep running = downloadStep(c.code, false, 500, 1000);
        EXPECT_FALSE(running.abort);
        // value_or turns an unset status into the empty string of the "unchanged" rows.
        EXPECT_EQ(running.status.value_or(QString()), QString::fromUtf8(c.status));
        const DownloadStep cancelled = downloadStep(c.code, true, 500, 1000);
        EXPECT_EQ(cancelled.abort, c.abortsWhenCancelled);
        if (!c.abortsWhenCancelled) {
            EXPECT_EQ(cancelled.status.value_or(QString()), QString::fromUtf8(c.status));
        }
    }
}

// The percent is received*100/total rounded: 333 gives 33 and 335 gives 34. It is capped at 100,
// so 2000 of 1000 gives 100. A total of -1 or 0 gives -1 for an unknown length. Code 6 gives 100
// whatever was received, and code 2 gives no percent.
TEST(DownloadStepTest, ShowsThePercentOrThatTheLengthIsUnknown) {
    struct Case {
        int code;
        qint64 received;
        qint64 total;
        std::optional<int> percent;
    } cases[] = {
        {4, 0, 1000, 0},  {5, 0, 1000, 0}, {5, 333, 1000, 33},   {5, 335, 1000, 34}, {5, 1000, 1000, 100},
        {5, 500, -1, -1}, {5, 500, 0, -1}, {5, 2000, 1000, 100}, {6, 10, -1, 100},   {2, 0, -1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(downloadStep(c.code, false, c.received, c.total).percent, c.percent)
            << c.code << " " << c.received << "/" << c.total;
    }
}

// The remaining time is the elapsed seconds per percent times the percent still to go. For
// example, 5 s at 10 gives 0.5 × 90 = 45, and 7 s at 30 gives 7/30 × 70 = 16.3, cut to 16. With 0
// s at 0 the table expects 100.
TEST(DownloadStepTest, EstimatesTheRemainingTimeFromTheSecondsPerPercent) {
    struct Case {
        qint64 elapsed;
        int percent;
        qint64 remaining;
    } cases[] = {{0, 0, 100}, {30, 50, 30}, {5, 10, 45}, {65, 100, 0}, {7, 30, 16}, {3725, 50, 3725}};
    for (const Case& c : cases) {
        EXPECT_EQ(remainingSecondsAt(c.elapsed, c.percent), c.remaining)
            << c.elapsed << " s at " << c.percent;
    }
    // The estimate is shown at 0, 10 and 100 but not at 15 or -1.
    for (const auto& [percent, shown] :
         {std::pair{0, true}, {10, true}, {15, false}, {100, true}, {-1, false}}) {
        EXPECT_EQ(remainingShownAt(percent), shown) << percent;
    }
}

} // namespace
} // namespace kolvu
