#pragma once
// The commands of exchange: the CSV import and the statistics export.

namespace kolvu {

class CommandRegistry;

void registerExchangeCommands(CommandRegistry& commands);

} // namespace kolvu
