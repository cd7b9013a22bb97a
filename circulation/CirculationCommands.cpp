/*
 * Registers the circulation forms: the lending desk, shown non-modally; the readers form, shown
 * modally and given a link that fetches the desk from the registry; and the reader search, shown
 * modally with a per-run lifetime.
 */
#include "circulation/CirculationCommands.h"

#include "circulation/TfrmAusleihen.h"
#include "circulation/TfrmKinder.h"
#include "circulation/TfrmSucheLeser.h"
#include "commands/CommandIds.h"

namespace kolvu {

void registerCirculationCommands(CommandRegistry& commands) {
    commands.addForm<TfrmAusleihen>(cmd::Ausleihe, Modality::NonModal);
    // The readers form lends and logs through the desk.
    commands.addForm(cmd::Kinder, Modality::Modal, [](CommandRegistry& r) {
        return new TfrmKinder(r.dataModule(), [&r] { return r.form<TfrmAusleihen>(cmd::Ausleihe); });
    });
    commands.addForm<TfrmSucheLeser>(cmd::SucheLeser, Modality::Modal, FormLifetime::PerRun);
}

} // namespace kolvu
