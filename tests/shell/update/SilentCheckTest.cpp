// The main window's silent update check on every tenth activation, against the
// local test server: it asks in the background and speaks only of an update.

#include "common/StringTable.h"
#include "shell/update/UpdateCheck.h"
#include "shell/update/UpdateCommands.h"
#include "shell/update/UpdateInfo.h"
#include "tests/shell/MainWindowFixture.h"
#include "tests/support/LocalWebServer.h"

#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

const char kVersionPath[] = "/Software/Download/VersInfo.txt";

class SilentCheckTest : public MainWindowTest {
protected:
    // Fixes the stored versions at 1.6 and 2.997 so each served text compares against known
    // numbers. The endpoints and commands are set up before makeMain(), which comes last.
    void SetUp() override {
        MainWindowTest::SetUp();
        exec(QStringLiteral("UPDATE vorgaben SET Version = 1.6, AppVersion = 2.997"));
        setUpdateEndpoints(UpdateEndpoints{server.url({}), {}});
        registerUpdateCommands(commands());
        makeMain();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // Endpoints go back to none after the base tear-down.
        setUpdateEndpoints(std::nullopt);
    }
    void offer(const QByteArray& text, int delayMs = 0) {
        LocalWebServer::Reply reply;
        reply.body = text;
        reply.contentType = "text/plain";
        reply.delayMs = delayMs;
        server.serve(QLatin1String(kVersionPath), reply);
    }
    // The check of the last activation has ended (or none was started).
    bool checkDone() {
        // Returns false while no UpdateCheck child exists on the command registry, and true only
        // once one exists and has stopped running; waitFor polls it.
        const UpdateCheck* check = commands().findChild<UpdateCheck*>();
        return check && !check->isRunning();
    }
    bool informationShown() {
        for (const ShownBox& box : dialogs().shown()) {
            // Only an information box carrying the S(64598) text counts, so other boxes shown
            // during activation are ignored.
            if (box.type == MsgType::Information && box.text.contains(S(64598))) {
                return true;
            }
        }
        return false;
    }

    LocalWebServer server;
};

struct CheckCase {
    const char* name;
    int counterBefore;
    QByteArray versionText;
    bool asks;
    bool tells;
};

class SilentCheckCaseTest : public SilentCheckTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SilentCheckCaseTest, AsksOnEveryTenthActivationAndTellsOnlyOfAnUpdate) {
    const CheckCase& c = GetParam();
    offer(c.versionText);
    setCounter(c.counterBefore);
    expectOpenModeWarning();
    if (c.tells) {
        dialogs().expectMessage(MsgType::Information, S(64598));
    }
    showAndWaitForActivation();
    ASSERT_TRUE(waitFor([&] { return checkDone(); }));
    EXPECT_EQ(server.requests().size(), c.asks ? 1 : 0);
    EXPECT_EQ(informationShown(), c.tells);
}

// A counter of 9 or 19 makes this the 10th or 20th activation, which asks; a counter of 10 makes
// the 11th, which does not. An update is told when the second line is higher (2.998 > 2.997) or
// the first is (1.61 > 1.6). A missing or non-numeric second line tells nothing.
INSTANTIATE_TEST_SUITE_P(Table, SilentCheckCaseTest,
                         ::testing::Values(CheckCase{"tenthWithUpdate", 9, "1.60\r\n2.998\r\n", true, true},
                                           CheckCase{"tenthCurrent", 9, "1.60\r\n2.997\r\n", true, false},
                                           CheckCase{"tenthOneLine", 9, "1.60\r\n", true, false},
                                           CheckCase{"tenthNotANumber", 9, "1.60\r\nneu\r\n", true, false},
                                           CheckCase{"twentiethNewerDatabase", 19, "1.61\r\n2.997\r\n", true,
                                                     true},
                                           CheckCase{"eleventh", 10, "1.60\r\n2.998\r\n", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SilentCheckTest, TheMainWindowNeverWaitsForTheServer) {
    // The reply is held back 1500 ms, so the activation has finished long before the answer
    // arrives.
    offer("1.60\r\n2.998\r\n", 1500);
    setCounter(9);
    expectOpenModeWarning();
    dialogs().expectMessage(MsgType::Information, S(64598));
    showAndWaitForActivation();
    // The activation is done (its counter is stored) while the server has not answered yet.
    EXPECT_EQ(counter(), 10);
    EXPECT_FALSE(informationShown());
    EXPECT_FALSE(checkDone());
    ASSERT_TRUE(waitFor([&] { return checkDone(); }));
    EXPECT_TRUE(informationShown());
}

TEST_F(SilentCheckTest, DoesNothingWithoutAServer) {
    // Empty endpoints: a check object still ends at once with no request, and the counter still
    // advances from 9 to 10.
    setUpdateEndpoints(UpdateEndpoints{});
    offer("1.60\r\n2.998\r\n");
    setCounter(9);
    expectOpenModeWarning();
    showAndWaitForActivation();
    EXPECT_TRUE(checkDone());
    EXPECT_EQ(counter(), 10);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SilentCheckTest, SaysNothingWhenTheServerCannotBeReached) {
    // Port 1 on localhost refuses the connection; the failure shows no box.
    setUpdateEndpoints(UpdateEndpoints{QStringLiteral("http://127.0.0.1:1"), {}});
    setCounter(9);
    expectOpenModeWarning();
    showAndWaitForActivation();
    ASSERT_TRUE(waitFor([&] { return checkDone(); }));
    EXPECT_FALSE(informationShown());
}

} // namespace
} // namespace kolvu::test
