#include "shell/ShellCommands.h"

#include "shell/BackupCommands.h"
#include "shell/CommandIds.h"
#include "shell/TfrmBenutzergruppen.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmProtokoll.h"
#include "shell/TfrmSystemInfo.h"
#include "shell/TfrmVorgaben.h"
#include "shell/TomMain.h"

namespace kolvu {

void registerShellCommands(CommandRegistry& commands) {
    // The main window runs every other command through the registry.
    commands.addForm(cmd::MainWindow, Modality::NonModal,
                     [](CommandRegistry& r) { return new TomMain(r.dataModule(), r); });
    commands.addForm<TfrmLogin>(cmd::Anmelden, Modality::Modal);
    commands.addForm<TfrmProtokoll>(cmd::Protokoll, Modality::NonModal);
    registerBackupCommands(commands);
    commands.addForm(cmd::Vorgaben, Modality::Modal,
                     [](CommandRegistry& r) { return new TfrmVorgaben(r.dataModule(), r); });
    commands.addForm<TfrmBenutzergruppen>(cmd::Benutzergruppen, Modality::Modal);
    commands.addForm<TfrmSystemInfo>(cmd::SystemInfo, Modality::Modal, FormLifetime::PerRun);
}

} // namespace kolvu
