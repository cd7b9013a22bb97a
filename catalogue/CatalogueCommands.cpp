/*
 * Registers the catalogue forms with the command registry, each made by a factory that receives
 * the registry. The authors and books forms get callbacks that look up the other forms through the
 * registry when they are called, not when the form is created. The registry is captured by
 * reference, so it must outlive every form it makes. The desk's copyToComplete signal is routed to
 * the books form.
 */
#include "catalogue/CatalogueCommands.h"

#include "catalogue/TfrmAutor.h"
#include "catalogue/TfrmInventur.h"
#include "catalogue/TfrmMedientyp.h"
#include "catalogue/TfrmVerlag.h"
#include "catalogue/TfrmVudadov.h"
#include "circulation/TfrmAusleihen.h"
#include "commands/CommandIds.h"
#include "data/TdmVudadov.h"

namespace kolvu {

void registerCatalogueCommands(CommandRegistry& commands) {
    commands.addForm(cmd::Autoren, Modality::Modal, [](CommandRegistry& r) -> ui::Form* {
        auto* form = new TfrmAutor(r.dataModule());
        // A double click on a copy shows the books form on it without blocking, once it is there.
        form->showBooksForm = [&r] {
            // The books form is shown only if the registry already has it; nothing is created
            // here.
            if (ui::Form* books = r.form<ui::Form>(cmd::Buecher)) {
                books->showNonModal();
            }
        };
        return form;
    });
    commands.addForm<TfrmVerlag>(cmd::Verlage, Modality::Modal);
    commands.addForm<TfrmMedientyp>(cmd::Medientypen, Modality::Modal);
    // PerRun gives stock-taking a lifetime per run.
    commands.addForm<TfrmInventur>(cmd::Inventur, Modality::Modal, FormLifetime::PerRun);
    commands.addForm(cmd::Buecher, Modality::Modal, [](CommandRegistry& r) -> ui::Form* {
        TfrmVudadov::Links links;
        links.authors = [&r] { return r.form<TfrmAutor>(cmd::Autoren); };
        links.publishers = [&r] { return r.form<TfrmVerlag>(cmd::Verlage); };
        links.mediaTypes = [&r] { return r.form<TfrmMedientyp>(cmd::Medientypen); };
        links.desk = [&r] { return r.form<TfrmAusleihen>(cmd::Ausleihe); };
        return new TfrmVudadov(r.dataModule(), std::move(links));
    });
    // The desk shows the books form on a copy it has just created.
    QObject::connect(&commands.dataModule(), &TdmVudadov::copyToComplete, &commands, [&commands](int buchId) {
        if (auto* books = commands.form<TfrmVudadov>(cmd::Buecher)) {
            books->editCopy(buchId);
        }
    });
}

} // namespace kolvu
