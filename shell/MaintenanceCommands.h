#pragma once
// The main window's maintenance commands and CSV exports over their routines
// (Maintenance.h, CsvExports.h): progress in the main window's bar and status
// line, the settings-password prompt, the file dialogs, the busy flag and the
// cancel of the picture reload.

namespace kolvu {

class CommandRegistry;

// Registers the commands of "Extras" (reader and book barcodes, school-year
// change, duplicates, pictures, loan repair, SQL file) and of "Datei" (Export,
// Protokollexport); other work runs them through the registry by their ids.
void registerMaintenanceCommands(CommandRegistry& commands);

} // namespace kolvu
