#pragma once
// The commands of reports: printing, the print wizard, statistics, the online lookup, ordering, the Antolin
// match.

namespace kolvu {

class CommandRegistry;

void registerReportsCommands(CommandRegistry& commands);

} // namespace kolvu
