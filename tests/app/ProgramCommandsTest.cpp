// The commands the program registers against those its main window offers.

#include "app/ProgramCommands.h"
#include "commands/CommandIds.h"
#include "shell/MainCommands.h"
#include "shell/TomMain.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QAction>
#include <QTest>
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace kolvu::test {
namespace {

// The main window's commands whose forms or routines are not built yet. A
// library that builds one registers it and takes it off this list.
const std::vector<CommandId>& notAvailableYet() {
    static const std::vector<CommandId> ids = {};
    return ids;
}

bool markedMissing(CommandId id) {
    const auto& ids = notAvailableYet();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class ProgramCommandsTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        m_commands = std::make_unique<CommandRegistry>(dm());
        registerProgramCommands(*m_commands);
    }
    void TearDown() override {
        m_commands.reset();
        DataModuleTest::TearDown();
    }
    CommandRegistry& commands() { return *m_commands; }

    // Every command the main window runs: its rows, and those its handlers run.
    static std::set<CommandId> windowCommands() {
        std::set<CommandId> ids = {cmd::SucheUpdate, cmd::SystemInfo};
        for (const MainCommand& command : mainCommands()) {
            if (command.need == Need::Command) {
                ids.insert(command.command);
            }
        }
        return ids;
    }

private:
    std::unique_ptr<CommandRegistry> m_commands;
};

TEST_F(ProgramCommandsTest, EveryCommandOfTheMainWindowIsRegisteredOrSaidToBeMissing) {
    for (CommandId id : windowCommands()) {
        SCOPED_TRACE(id.key());
        EXPECT_NE(commands().isRegistered(id), markedMissing(id))
            << (markedMissing(id) ? "registered: take it off the list of missing commands"
                                  : "neither registered nor on the list of missing commands");
    }
    // The list names only commands of the window.
    for (CommandId id : notAvailableYet()) {
        EXPECT_EQ(windowCommands().count(id), 1u) << id.key();
    }
}

TEST_F(ProgramCommandsTest, EveryKeptFormCanBeMadeBesideTheOthers) {
    // Two forms that claim the same hook slot, or a form that cannot be built
    // from the data module, fail here rather than in a librarian's hands.
    for (CommandId id : commands().ids()) {
        SCOPED_TRACE(id.key());
        EXPECT_NO_THROW(commands().form<ui::Form>(id));
    }
}

TEST_F(ProgramCommandsTest, TheMainWindowOffersWhatIsRegisteredAndSaysWhatIsMissing) {
    TomMain* main = commands().form<TomMain>(cmd::MainWindow);
    ASSERT_NE(main, nullptr);
    // Without an administrator every right is granted, so the rights disable nothing.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Die Nutzung ohne Benutzername/Passwort"));
    main->FormActivate();
    for (const MainCommand& command : mainCommands()) {
        if (!command.name || command.need != Need::Command) {
            continue;
        }
        const QString name = QString::fromLatin1(command.name);
        SCOPED_TRACE(name.toStdString());
        const QAction* action = main->menuAction(name);
        const QWidget* button = main->findChild<QWidget*>(name);
        const bool enabled = action ? action->isEnabled() : button->isEnabled();
        const QString hint = action ? action->toolTip() : button->toolTip();
        EXPECT_EQ(enabled, !markedMissing(command.command));
        EXPECT_EQ(hint == TomMain::notAvailableHint(), markedMissing(command.command)) << hint.toStdString();
    }
}

} // namespace
} // namespace kolvu::test
