#include "shell/ShellCommands.h"

#include "shell/BackupCommands.h"
#include "shell/CommandIds.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmProtokoll.h"
#include "shell/TomMain.h"

namespace kolvu {

void registerShellCommands(CommandRegistry& commands) {
    // The main window runs every other command through the registry.
    commands.addForm(cmd::MainWindow, Modality::NonModal,
                     [](CommandRegistry& r) { return new TomMain(r.dataModule(), r); });
    commands.addForm<TfrmLogin>(cmd::Anmelden, Modality::Modal);
    commands.addForm<TfrmProtokoll>(cmd::Protokoll, Modality::NonModal);
    registerBackupCommands(commands);
}

} // namespace kolvu
