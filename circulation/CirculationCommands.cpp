#include "circulation/CirculationCommands.h"

#include "circulation/TfrmAusleihen.h"
#include "shell/CommandIds.h"

namespace kolvu {

void registerCirculationCommands(CommandRegistry& commands) {
    commands.addForm<TfrmAusleihen>(cmd::Ausleihe, Modality::NonModal);
}

} // namespace kolvu
