/*
 * Registers the shell's forms and actions with the command registry and wires the data module's
 * start-up signals. A ProgressWindow parented to the registry follows the data module's progress
 * signals from registration on. The reorganisation can be started from the menu or by the data
 * module's own request, and both end in Reindex. The maintenance commands are registered last.
 */
#include "shell/ShellCommands.h"

#include "commands/CommandIds.h"
#include "data/TdmVudadov.h"
#include "shell/MaintenanceCommands.h"
#include "shell/ProgressWindow.h"
#include "shell/TfrmBenutzergruppen.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmSystemInfo.h"
#include "shell/TfrmVorgaben.h"
#include "shell/TomMain.h"
#include "shell/backup/BackupCommands.h"
#include "shell/logview/TfrmProtokoll.h"
#include "shell/update/UpdateCommands.h"

#include <QCoreApplication>

namespace kolvu {

void registerShellCommands(CommandRegistry& commands) {
    // The main window runs every other command through the registry.
    commands.addForm(cmd::MainWindow, Modality::NonModal,
                     [](CommandRegistry& r) { return new TomMain(r.dataModule(), r); });
    commands.addForm<TfrmLogin>(cmd::Anmelden, Modality::Modal);
    commands.addForm<TfrmProtokoll>(cmd::Protokoll, Modality::NonModal);
    registerBackupCommands(commands);
    registerUpdateCommands(commands);
    commands.addForm(cmd::Vorgaben, Modality::Modal, [](CommandRegistry& r) {
        auto* form = new TfrmVorgaben(r.dataModule(), r);
        // The connection is made in the factory, so every settings form it creates can end the
        // program.
        QObject::connect(form, &TfrmVorgaben::endProgram, qApp, &QCoreApplication::quit);
        return form;
    });
    commands.addForm<TfrmBenutzergruppen>(cmd::Benutzergruppen, Modality::Modal);
    commands.addForm<TfrmSystemInfo>(cmd::SystemInfo, Modality::Modal, FormLifetime::PerRun);

    // The reorganisation: the menu's command, the start-up's step, its progress window.
    TdmVudadov& dm = commands.dataModule();
    // Parented to the registry, so Qt deletes it together with the registry; nothing else owns it.
    auto* progress = new ProgressWindow(&commands);
    progress->setObjectName(QStringLiteral("progressWindow"));
    progress->follow(dm);
    // The menu command and the data module's reorganisationWanted request both call Reindex
    // directly.
    commands.addAction(cmd::Reorganisation, [&dm] { dm.Reindex(); });
    QObject::connect(&dm, &TdmVudadov::reorganisationWanted, &commands, [&dm] { dm.Reindex(); });
    // exit(0) ends the event loop with code 0.
    QObject::connect(&dm, &TdmVudadov::programMustEnd, &commands, [] { QCoreApplication::exit(0); });
    // At start nobody is logged in: the backup of the repair path, without a rights check.
    QObject::connect(&dm, &TdmVudadov::upgradeBackupWanted, &commands, [&dm, &commands] {
        // While the program is starting, the data module is told to make the backup itself through
        // backupWanted. Once it is running, the same request goes through the registry's
        // Datensicherung command, like a choice from the menu.
        if (dm.Starting()) {
            emit dm.backupWanted();
        } else {
            commands.run(cmd::Datensicherung);
        }
    });
    registerMaintenanceCommands(commands);
}

} // namespace kolvu
