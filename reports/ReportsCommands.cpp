#include "reports/ReportsCommands.h"

#include "commands/CommandIds.h"
#include "data/TdmVudadov.h"
#include "reports/DeskPrinting.h"
#include "reports/ReportRunner.h"
#include "reports/TfrmDruckAssistent.h"
#include "reports/TfrmDrucken.h"
#include "reports/TfrmStatAssi.h"

namespace kolvu {

void registerReportsCommands(CommandRegistry& commands) {
    registerReportsCommands(commands, std::make_shared<ReportRunner>(commands.dataModule()));
}

void registerReportsCommands(CommandRegistry& commands, std::shared_ptr<ReportRunner> runner) {
    // Each form holds the runner it prints with; so does the desk's hook slot.
    commands.addForm(cmd::Drucken, Modality::Modal, [runner](CommandRegistry& r) -> ui::Form* {
        return new TfrmDrucken(r.dataModule(), *runner);
    });
    // A fresh wizard for each use; the runner outlives it.
    commands.addForm(
        cmd::Druckassistent, Modality::Modal,
        [runner](CommandRegistry& r) -> ui::Form* {
            return new TfrmDruckAssistent(r.dataModule(),
                                          std::make_unique<RunnerWizardRoutines>(r.dataModule(), *runner));
        },
        FormLifetime::PerRun);
    commands.attachHooks(commands.dataModule().formHooks.deskPrinting, deskPrintHooks(runner));
    commands.addForm<TfrmStatAssi>(cmd::StatistikSenden, Modality::Modal, FormLifetime::PerRun);
}

} // namespace kolvu
