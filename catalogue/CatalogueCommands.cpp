#include "catalogue/CatalogueCommands.h"

#include "catalogue/TfrmInventur.h"
#include "shell/CommandIds.h"

namespace kolvu {

void registerCatalogueCommands(CommandRegistry& commands) {
    // Each form of the folder adds its command here (see shell/CommandRegistry.h).
    commands.addForm<TfrmInventur>(cmd::Inventur, Modality::Modal, FormLifetime::PerRun);
}

} // namespace kolvu
