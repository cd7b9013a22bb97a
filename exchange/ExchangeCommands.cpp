#include "exchange/ExchangeCommands.h"

#include "commands/CommandIds.h"
#include "data/TdmVudadov.h"
#include "exchange/antolin/TfrmAntolin.h"
#include "exchange/import/ReaderCards.h"
#include "exchange/import/TfrmImport.h"
#include "exchange/lookup/TfrmBestellen.h"
#include "exchange/lookup/TfrmBuchAbfrage.h"

namespace kolvu {

void registerExchangeCommands(CommandRegistry& commands) {
    // Each form of the folder adds its command here (see commands/CommandRegistry.h).
    commands.addForm<TfrmBestellen>(cmd::Bestellen, Modality::Modal, FormLifetime::PerRun);
    commands.addForm<TfrmAntolin>(cmd::AntolinAbgleich, Modality::Modal, FormLifetime::PerRun);
    commands.addForm<TfrmBuchAbfrage>(cmd::BuchAbfrage, Modality::Modal);
    // After a reader import the reader-barcode check runs: the maintenance
    // command once it is registered, until then the readers form's card routine
    // for the readers without a code.
    commands.addForm(
        cmd::Import, Modality::Modal,
        [](CommandRegistry& r) -> ui::Form* {
            return new TfrmImport(r.dataModule(), [&r] {
                if (r.isRegistered(cmd::LeserBarcodesPruefen)) {
                    r.run(cmd::LeserBarcodesPruefen);
                    return;
                }
                giveReadersWithoutCodeACard(r.dataModule());
            });
        },
        FormLifetime::PerRun);
    commands.attachHooks(commands.dataModule().formHooks.bookLookup,
                         BookLookupHooks{[&commands] { commands.run(cmd::BuchAbfrage); },
                                         [&commands](int buchId, const QString& code, const QString& isbn,
                                                     bool silent, QString* error) {
                                             return commands.form<TfrmBuchAbfrage>(cmd::BuchAbfrage)
                                                 ->BildSpeichern(buchId, code, isbn, silent, error);
                                         }});
}

} // namespace kolvu
