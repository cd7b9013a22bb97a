/*
 * Fills the command registry by passing it, in turn, to the registration function of the shell,
 * catalogue, circulation, reports and exchange parts.
 */
#include "app/ProgramCommands.h"

#include "catalogue/CatalogueCommands.h"
#include "circulation/CirculationCommands.h"
#include "exchange/ExchangeCommands.h"
#include "reports/ReportsCommands.h"
#include "shell/ShellCommands.h"

namespace kolvu {

void registerProgramCommands(CommandRegistry& commands) {
    registerShellCommands(commands);
    registerCatalogueCommands(commands);
    registerCirculationCommands(commands);
    registerReportsCommands(commands);
    registerExchangeCommands(commands);
}

} // namespace kolvu
