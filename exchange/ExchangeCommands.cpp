#include "exchange/ExchangeCommands.h"

#include "shell/CommandIds.h"

namespace kolvu {

void registerExchangeCommands(CommandRegistry& commands) {
    // Each form of the folder adds its command here (see shell/CommandRegistry.h).
}

} // namespace kolvu
