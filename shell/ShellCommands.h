#pragma once
// The shell's own commands: the main window, the login and the log window.

namespace kolvu {

class CommandRegistry;

void registerShellCommands(CommandRegistry& commands);

} // namespace kolvu
