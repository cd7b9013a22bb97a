#pragma once
// The shell's own commands: the main window, the login, the log window, the
// settings with the user groups, and the system information.

namespace kolvu {

class CommandRegistry;

void registerShellCommands(CommandRegistry& commands);

} // namespace kolvu
