#include "catalogue/CatalogueCommands.h"

#include "catalogue/TfrmAutor.h"
#include "catalogue/TfrmInventur.h"
#include "catalogue/TfrmMedientyp.h"
#include "catalogue/TfrmVerlag.h"
#include "shell/CommandIds.h"

namespace kolvu {

void registerCatalogueCommands(CommandRegistry& commands) {
    commands.addForm(cmd::Autoren, Modality::Modal, [](CommandRegistry& r) -> ui::Form* {
        auto* form = new TfrmAutor(r.dataModule());
        // A double click on a copy shows the books form on it without blocking, once it is there.
        form->showBooksForm = [&r] {
            if (ui::Form* books = r.form<ui::Form>(cmd::Buecher)) {
                books->showNonModal();
            }
        };
        return form;
    });
    commands.addForm<TfrmVerlag>(cmd::Verlage, Modality::Modal);
    commands.addForm<TfrmMedientyp>(cmd::Medientypen, Modality::Modal);
    commands.addForm<TfrmInventur>(cmd::Inventur, Modality::Modal, FormLifetime::PerRun);
}

} // namespace kolvu
