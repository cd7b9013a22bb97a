#pragma once
// A data module on a fresh database and the main window over it, with helpers
// to activate the window and to stand in for the forms it opens.

#include "commands/CommandIds.h"
#include "shell/TomMain.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace kolvu::test {

// A window shown without blocking or modally by a stand-in action.
class StandInForm : public ui::Form {
public:
    explicit StandInForm(const QString& name);
    int activations = 0;
    std::function<void()> onActivate;

protected:
    void formActivate() override;
};

class MainWindowTest : public DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main window over an empty registry, created as the program creates
    // it (formCreate has run).
    TomMain& makeMain();
    TomMain& main() { return *m_main; }
    CommandRegistry& commands() { return *m_commands; }
    // Registers, for every command of the window, a routine that records its key in ran().
    void registerAllActions();
    // Registers the routine in place of what the command ran; an empty one takes the command out.
    void setAction(CommandId command, std::function<void()> action);
    QStringList& ran() { return m_ran; }

    // The counter of the settings row; -1 for NULL.
    int counter();
    void setCounter(const QVariant& value);
    // The reader "meier" with the password "Geheim1" in the group Administratoren:
    // user management is in force.
    void addAdministrator();
    // Expects the warning of an activation without user management.
    void expectOpenModeWarning();
    // Shows the window and waits until its first activation has counted.
    void showAndWaitForActivation();

    static void settle();

private:
    std::unique_ptr<CommandRegistry> m_commands;
    std::unique_ptr<TomMain> m_main;
    QStringList m_ran;
};

} // namespace kolvu::test
