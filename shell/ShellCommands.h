#pragma once
// The shell's own commands: the main window, the login, the log window, and the
// settings with the user groups.

namespace kolvu {

class CommandRegistry;

void registerShellCommands(CommandRegistry& commands);

} // namespace kolvu
