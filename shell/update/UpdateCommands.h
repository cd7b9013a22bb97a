#pragma once
// The update commands: the download form behind "Update suchen", the silent
// check of every tenth activation and the title-list download for the wizard.

namespace kolvu {

class CommandRegistry;

void registerUpdateCommands(CommandRegistry& commands);

} // namespace kolvu
