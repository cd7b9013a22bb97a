#include "reports/ReportsCommands.h"

#include "reports/TfrmStatAssi.h"
#include "shell/CommandIds.h"

namespace kolvu {

void registerReportsCommands(CommandRegistry& commands) {
    commands.addForm<TfrmStatAssi>(cmd::StatistikSenden, Modality::Modal, FormLifetime::PerRun);
}

} // namespace kolvu
