#pragma once
// The main window's backup and restore commands: their questions, folder
// choosers and messages over the backup routines (shell/backup/BackupService.h).

namespace kolvu {

class CommandRegistry;
class TdmVudadov;

// Who runs a backup or a restore.
enum class BackupCaller {
    Menu,   // the user, from the main window: the rights are checked
    Repair, // the start-up's repair path: the database could not be opened, so
            // no rights are known and the program ends afterwards anyway
};

// TomMain.Datensicherung4Click: asks for the folder and the layout, writes the
// backup and says how it went.
void Datensicherung4Click(TdmVudadov& dm, BackupCaller caller);

// TomMain.Wiederherstellung1Click: asks for the backup and brings it back.
// True when the live data were replaced: the database is closed then and the
// program must start again to read them (the caller decides how it ends).
bool Wiederherstellung1Click(TdmVudadov& dm, BackupCaller caller);

// Registers both commands and answers the data module's backupWanted and
// restoreWanted for as long as the registry lives. A restore from the menu
// ends the program and starts it again.
void registerBackupCommands(CommandRegistry& commands);

} // namespace kolvu
