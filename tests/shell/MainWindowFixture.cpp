/*
 * Starts the data module for each test, makes a command registry over it, and sends the forms'
 * window positions through the module's SaveWindow and LoadWindowScaled. TearDown undoes these
 * steps in the reverse order before the base TearDown runs. The main window is made only when a
 * test calls makeMain. The other helpers seed the settings row and the kind table, register
 * actions that record their command name, and pump the event loop until posted work has run.
 */
#include "tests/shell/MainWindowFixture.h"

#include "common/PasswordHash.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/ui/UiTexts.h"
#include "shell/MainCommands.h"

#include <QApplication>

namespace kolvu::test {

StandInForm::StandInForm(const QString& name) {
    setObjectName(name);
    resize(200, 120);
}

// The count goes up before onActivate runs, so a callback that closes the form still leaves the
// activation counted.
void StandInForm::formActivate() {
    ++activations;
    if (onActivate) {
        onActivate();
    }
}

void MainWindowTest::SetUp() {
    DataModuleTest::SetUp();
    // After a fatal failure in the base SetUp there is no started module, so the registry and the
    // window store are not set up.
    if (HasFatalFailure()) {
        return;
    }
    TdmVudadov& module = startedDataModule();
    m_commands = std::make_unique<CommandRegistry>(module);
    // Both lambdas capture the module by reference, so the store is cleared in TearDown before the
    // base tears the module down.
    ui::Form::setWindowStore(
        [&module](const QString& name, QRect rect) {
            module.SaveWindow(name, rect.x(), rect.y(), rect.width(), rect.height());
        },
        [&module](const QString& name, const ui::Form::ScaleFn& scaleBy) -> std::optional<QRect> {
            return module.LoadWindowScaled(name, scaleBy);
        });
}

void MainWindowTest::TearDown() {
    // The window goes before the registry it was made over. settle then lets deferred deletions
    // run before the window store is cleared.
    m_main.reset();
    m_commands.reset();
    settle();
    ui::Form::setWindowStore({}, {});
    unloadLanguageFile();
    setLanguageFolder({});
    ui::setUiLanguage(1031);
    TomMain::resetMakerAddresses();
    DataModuleTest::TearDown();
}

TomMain& MainWindowTest::makeMain() {
    m_main.reset(ui::createForm<TomMain>(dm(), commands()));
    return *m_main;
}

void MainWindowTest::registerAllActions() {
    // Only commands of kind Need::Command that are not yet registered get a recorder. Actions a
    // test set earlier are kept, and the recorded key is the command's name.
    for (const MainCommand& command : mainCommands()) {
        if (command.need == Need::Command && !commands().isRegistered(command.command)) {
            const QString key = command.command.name();
            commands().addAction(command.command, [this, key] { m_ran << key; });
        }
    }
    commands().addAction(cmd::SucheUpdate, [this] { m_ran << cmd::SucheUpdate.name(); });
}

void MainWindowTest::setAction(CommandId command, std::function<void()> action) {
    commands().remove(command);
    if (action) {
        commands().addAction(command, std::move(action));
    }
}

int MainWindowTest::counter() {
    const QVariant v = value(QStringLiteral("SELECT zaehler FROM vorgaben"));
    // NULL maps to -1, so a missing counter can be told apart from 0.
    return v.isNull() ? -1 : v.toInt();
}

void MainWindowTest::setCounter(const QVariant& v) {
    exec(QStringLiteral("UPDATE vorgaben SET zaehler = :z"), {{QStringLiteral("z"), v}});
}

void MainWindowTest::addAdministrator() {
    exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Username, Passwort, usergruppe, aktiv) "
                        "VALUES ('Meier', 'Anna', 'meier', :p, 1, 'T')"),
         {{QStringLiteral("p"), hashPassword(QStringLiteral("Geheim1"))}});
}

void MainWindowTest::expectOpenModeWarning() {
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Die Nutzung ohne Benutzername/Passwort"));
}

void MainWindowTest::showAndWaitForActivation() {
    const int before = counter();
    main().showNonModal();
    // Activation is detected by the counter column changing. The ASSERT returns only from this
    // helper, not from the test.
    ASSERT_TRUE(waitFor([&] { return counter() != before; })) << "the window was not activated";
    settle();
}

void MainWindowTest::settle() {
    // Several rounds, so that events posted while earlier ones were handled also get to run.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

} // namespace kolvu::test
