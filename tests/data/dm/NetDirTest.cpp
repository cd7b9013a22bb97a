// The network control directory taken from the alias path, and its session setting.

#include "tests/data/dm/DataModuleFixture.h"

#include <QDir>

namespace kolvu::test {
namespace {

// One alias path and the network directory the module should derive from it; an empty netDir means
// none is expected.
struct NetDirCase {
    const char* aliasPath;
    const char* netDir;
};

class NetDirFromAliasPath : public ::testing::TestWithParam<NetDirCase> {};

TEST_P(NetDirFromAliasPath, TakesThePartBeforeDaten) {
    const NetDirCase& c = GetParam();
    // The cases show how the cut works. DATEN matches in any case and with either slash kind. The
    // trailing separator is dropped. The first DATEN wins, so "/a/DATEN/b/DATEN/" gives "/a". A
    // path without DATEN, or an empty one, gives an empty result.
    EXPECT_EQ(TdmVudadov::NetDirFromAliasPath(QString::fromUtf8(c.aliasPath)), QString::fromUtf8(c.netDir));
}

INSTANTIATE_TEST_SUITE_P(Cases, NetDirFromAliasPath,
                         ::testing::Values(NetDirCase{"C:\\VUDADOVEI\\DATEN\\", "C:\\VUDADOVEI"},
                                           NetDirCase{"c:\\x\\daten\\", "c:\\x"},
                                           NetDirCase{"/home/a/DATEN/", "/home/a"},
                                           NetDirCase{"/srv/Bücherei Süd/Daten/", "/srv/Bücherei Süd"},
                                           NetDirCase{"/a/DATEN/b/DATEN/", "/a"},
                                           NetDirCase{"C:\\x/daten\\", "C:\\x"},
                                           NetDirCase{"C:\\Programme\\Kolvu\\", ""},
                                           NetDirCase{"/home/a/", ""}, NetDirCase{"", ""}));

using ApplyNetFileDir = DataModuleTest;

TEST_F(ApplyNetFileDir, AcceptsAnExistingFolderAndTheEmptyOne) {
    TdmVudadov& module = makeDataModule();
    // A return of 0 means the folder was accepted; the empty string is accepted too and clears the
    // setting.
    EXPECT_EQ(module.ApplyNetFileDir(rootDir()), 0);
    EXPECT_EQ(module.NetFileDir(), rootDir());
    EXPECT_EQ(module.ApplyNetFileDir(QString()), 0);
    EXPECT_EQ(module.NetFileDir(), QString());
}

TEST_F(ApplyNetFileDir, AMissingFolderIsReportedAndTheStartGoesOn) {
    TdmVudadov& module = makeDataModule();
    // A folder is set first so the test can show that the refused call below keeps it.
    module.ApplyNetFileDir(rootDir());
    dialogs().expectExactMessage(MsgType::Error, QStringLiteral("BDE error 2 has occured."));
    // A missing folder gives a nonzero result with the error shown, and the earlier folder stays
    // set.
    EXPECT_NE(module.ApplyNetFileDir(rootDir() + QStringLiteral("/gibt es nicht")), 0);
    EXPECT_EQ(module.NetFileDir(), rootDir());
}

TEST_F(ApplyNetFileDir, TheStartUpSetsTheFolderAboveDaten) {
    TdmVudadov& module = startedDataModule();
    // Start-up sets the parent of the data folder, written as a cleaned path without the "..".
    EXPECT_EQ(module.NetFileDir(), QDir::cleanPath(dataDir() + QStringLiteral("/..")));
}

} // namespace
} // namespace kolvu::test
