/*
 * Checks both sides of the dialog service. With no provider set, a message box answers Cancel, an
 * input gives no value and a file dialog gives an empty path. With a scripted provider, each
 * shorthand shows its own message type; the four notices offer only Ok and ask offers Yes and No.
 */
#include "platform/core/DialogService.h"
#include "platform/core/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace kolvu;

namespace {

// Takes the provider away for one test and gives it back afterwards.
class WithoutProvider : public ::testing::Test {
protected:
    // The current provider is saved before clearing it, and TearDown puts it back for the tests
    // that follow.
    void SetUp() override {
        m_saved = &dialogs();
        setDialogs(nullptr);
    }
    void TearDown() override { setDialogs(m_saved); }

private:
    DialogService* m_saved = nullptr;
};

} // namespace

TEST_F(WithoutProvider, DefaultAnswersLikeAClosedBox) {
    MessageRequest request;
    request.text = QStringLiteral("Löschen?");
    request.buttons = Yes | No;
    EXPECT_EQ(dialogs().message(request), Cancel);
    EXPECT_EQ(dialogs().input(InputRequest{}), std::nullopt);
    EXPECT_EQ(dialogs().file(FileRequest{}), QString());
}

TEST(DialogService, ShorthandsShowTheirTypeAndButtons) {
    ScriptedDialogs scripted;
    DialogService* saved = &dialogs();
    // The scripted provider is a local, so the saved one is restored before any assertion that
    // could end the test early.
    setDialogs(&scripted);
    // expectMessage returns the provider, so expectations chain; five are queued, a to e, and only
    // e answers No.
    scripted.expectMessage(QStringLiteral("a"))
        .expectMessage(QStringLiteral("b"))
        .expectMessage(QStringLiteral("c"));
    scripted.expectMessage(QStringLiteral("d")).expectMessage(QStringLiteral("e"), No);
    showMessage(QStringLiteral("a"));
    showInfo(QStringLiteral("b"), QStringLiteral("Titel"));
    showWarning(QStringLiteral("c"));
    showError(QStringLiteral("d"));
    const Button answer = ask(QStringLiteral("e"));
    setDialogs(saved);

    EXPECT_EQ(answer, No);
    const QList<ShownBox> shown = scripted.shown();
    ASSERT_EQ(shown.size(), 5);
    const MsgType types[] = {MsgType::Plain, MsgType::Information, MsgType::Warning, MsgType::Error,
                             MsgType::Confirmation};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shown[i].type, types[i]) << i;
        EXPECT_EQ(shown[i].buttons, i < 4 ? Ok : (Yes | No)) << i;
    }
    EXPECT_EQ(shown[1].caption, QStringLiteral("Titel"));
}
