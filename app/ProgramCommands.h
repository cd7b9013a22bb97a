#pragma once
// Every command of the program, registered by the library that builds it.

namespace kolvu {

class CommandRegistry;

void registerProgramCommands(CommandRegistry& commands);

} // namespace kolvu
