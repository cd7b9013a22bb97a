#pragma once
// The commands of exchange: the CSV import, the statistics export, the Antolin
// match, the online lookup and ordering.

namespace kolvu {

class CommandRegistry;

void registerExchangeCommands(CommandRegistry& commands);

} // namespace kolvu
