#pragma once
// The commands of circulation: the lending and return desk.

namespace kolvu {

class CommandRegistry;

void registerCirculationCommands(CommandRegistry& commands);

} // namespace kolvu
