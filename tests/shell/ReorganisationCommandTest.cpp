// The reorganisation from the main window's command: its progress window and hourglass.

#include "tests/data/dm/DataModuleFixture.h"

#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "common/dialogs/TfrmProgress.h"
#include "shell/ProgressWindow.h"
#include "shell/ShellCommands.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

#include <functional>

namespace kolvu::test {
namespace {

// Lets the test look at the program while a box is up, then answers as scripted.
class WatchingDialogs : public DialogService {
public:
    explicit WatchingDialogs(DialogService& answers) : m_answers(answers) {}
    std::function<void(const MessageRequest&)> onMessage;
    Button message(const MessageRequest& request) override {
        if (onMessage) {
            onMessage(request);
        }
        return m_answers.message(request);
    }
    std::optional<QString> input(const InputRequest& request) override { return m_answers.input(request); }
    QString file(const FileRequest& request) override { return m_answers.file(request); }

private:
    DialogService& m_answers;
};

class ReorganisationCommandTest : public DataModuleTest {
protected:
    void TearDown() override {
        setDialogs(&dialogs());
        m_commands.reset();
        DataModuleTest::TearDown();
    }
    CommandRegistry& commands() {
        if (!m_commands) {
            m_commands = std::make_unique<CommandRegistry>(dm());
            registerShellCommands(*m_commands);
        }
        return *m_commands;
    }
    ProgressWindow* progress() {
        return commands().findChild<ProgressWindow*>(QStringLiteral("progressWindow"));
    }

private:
    std::unique_ptr<CommandRegistry> m_commands;
};

TEST_F(ReorganisationCommandTest, ShowsItsProgressWindowWhileTheDataSetsAreClosed) {
    startedDataModule();
    ASSERT_TRUE(commands().isRegistered(cmd::Reorganisation));
    ASSERT_NE(progress(), nullptr);
    WatchingDialogs watching(dialogs());
    bool looked = false;
    watching.onMessage = [&](const MessageRequest& request) {
        if (request.text != S(64723)) {
            return;
        }
        looked = true;
        // The tables are still closed: only the progress window and this box take input.
        EXPECT_FALSE(dm().tblBuch.active());
        TfrmProgress* window = progress()->window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(window->Label1->text(), QStringLiteral("Antolin"));
        EXPECT_EQ(window->ProgressBar1->maximum(), 10);
        EXPECT_EQ(window->ProgressBar1->value(), 10);
        // The hourglass is gone before the closing message.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    };
    setDialogs(&watching);
    dialogs().expectMessage(MsgType::Plain, S(64723));

    EXPECT_TRUE(commands().run(cmd::Reorganisation));

    EXPECT_TRUE(looked);
    EXPECT_EQ(progress()->window(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dm().tblBuch.active());
}

TEST_F(ReorganisationCommandTest, TheStartUpRunsTheSameReorganisation) {
    TdmVudadov& module = makeDataModule();
    commands();
    ASSERT_TRUE(module.answered(&TdmVudadov::reorganisationWanted));
    ASSERT_TRUE(module.answered(&TdmVudadov::programMustEnd));
    // Each failed opening runs it; a missing table it cannot make, so the second try fails too.
    exec(QStringLiteral("DROP TABLE status"));
    closeSql();
    dialogs().expectMessage(MsgType::Plain, S(64720));
    dialogs().expectMessage(MsgType::Plain, S(64723));
    dialogs().expectMessage(MsgType::Plain, S(64720));
    dialogs().expectMessage(MsgType::Plain, S(64723));
    dialogs().expectMessage(MsgType::Plain, S(64722));
    dialogs().expectMessage(MsgType::Confirmation, S(64719), No);
    dialogs().expectMessage(MsgType::Confirmation, S(64688), No);
    dialogs().expectMessage(MsgType::Information, S(64689));
    EXPECT_FALSE(module.DataModuleCreate());
    EXPECT_EQ(progress()->window(), nullptr);
}

TEST_F(ReorganisationCommandTest, TheBackupBeforeAnUpgradeChecksTheRightsOnlyAfterTheStart) {
    TdmVudadov& module = makeDataModule();
    commands();
    ASSERT_TRUE(module.answered(&TdmVudadov::upgradeBackupWanted));
    QFile marker(folder() + TdmVudadov::ForceReindexFileName());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // At start nobody is logged in: the backup asks for its folder at once.
    answer(module, &TdmVudadov::reorganisationWanted, [&module] { emit module.upgradeBackupWanted(); });
    dialogs().expectMessage(MsgType::Information, S(64721));
    dialogs().expectFile(QString(), S(64654), FileDialogKind::Folder);
    ASSERT_TRUE(module.DataModuleCreate());

    // From the menu the backup command checks the user's rights.
    module.Schreibrecht = false;
    module.AendernRecht = false;
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("nicht über die benötigten Rechte"));
    emit module.upgradeBackupWanted();
}

} // namespace
} // namespace kolvu::test
