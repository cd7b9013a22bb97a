// Notices held back during a piece of work: recorded, shown later, questions answered at once.

#include "platform/core/MessageCollector.h"
#include "platform/core/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace kolvu;

namespace {

class MessageCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = &dialogs();
        setDialogs(&scripted);
    }
    void TearDown() override { setDialogs(m_saved); }

    ScriptedDialogs scripted{[](const QString& message) { ADD_FAILURE() << message.toStdString(); }};

private:
    DialogService* m_saved = nullptr;
};

TEST_F(MessageCollectorTest, NoticesWaitQuestionsDoNot) {
    {
        MessageCollector notices;
        showWarning(QStringLiteral("Warnung 1"));
        scripted.expectMessage(QStringLiteral("Frage"), Yes);
        EXPECT_EQ(ask(QStringLiteral("Frage")), Yes);
        showInfo(QStringLiteral("Info 2"));
        EXPECT_EQ(scripted.shown().size(), 1); // only the question
        EXPECT_EQ(notices.takeTexts(), (QStringList{QStringLiteral("Warnung 1"), QStringLiteral("Info 2")}));
        EXPECT_TRUE(notices.takeTexts().isEmpty());
        showError(QStringLiteral("Fehler 3"));
    }
    // The provider is back: boxes appear again.
    scripted.expectMessage(MsgType::Error, QStringLiteral("danach"));
    showError(QStringLiteral("danach"));
    EXPECT_TRUE(scripted.pending().isEmpty());
}

TEST_F(MessageCollectorTest, ReplayShowsTheNoticesInTheirOrderOnce) {
    MessageCollector outer;
    {
        MessageCollector inner;
        showInfo(QStringLiteral("erste"));
        showWarning(QStringLiteral("zweite"));
        scripted.expectMessage(MsgType::Information, QStringLiteral("erste"))
            .expectMessage(MsgType::Warning, QStringLiteral("zweite"));
        // The inner collector replays into the outer one, which still holds them back.
        inner.replay();
        EXPECT_TRUE(inner.collected().isEmpty());
    }
    EXPECT_EQ(outer.collected().size(), 2);
    outer.replay();
    outer.replay();
    EXPECT_EQ(scripted.shown().size(), 2);
}

} // namespace
