/*
 * Registers three things: the update dialog as a modal form made per run, whose endProgram quits
 * the application; the SucheUpdate action, which starts a single UpdateCheck parented to the
 * registry; and the title-list hook, which shows a modal form in list mode and returns its result.
 */
#include "shell/update/UpdateCommands.h"

#include "commands/CommandIds.h"
#include "data/TdmVudadov.h"
#include "shell/update/TfrmUpdate.h"
#include "shell/update/UpdateCheck.h"

#include <QCoreApplication>

namespace kolvu {

void registerUpdateCommands(CommandRegistry& commands) {
    commands.addForm(
        cmd::Update, Modality::Modal,
        [](CommandRegistry& r) {
            auto* form = new TfrmUpdate(r.dataModule(), &r);
            QObject::connect(form, &TfrmUpdate::endProgram, qApp, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            return form;
        },
        FormLifetime::PerRun);
    auto* check = new UpdateCheck(commands.dataModule(), &commands);
    commands.addAction(cmd::SucheUpdate, [check] { check->start(); });
    commands.attachHooks(commands.dataModule().formHooks.titleListDownload,
                         TitleListDownloadHooks{[&commands](QString* error) {
                             // A form on the stack: antolinList is read after showModal returns
                             // and before the form is destroyed.
                             TfrmUpdate form(commands.dataModule(), &commands);
                             form.AntolinDownload = true;
                             form.showModal();
                             return form.antolinList(error);
                         }});
}

} // namespace kolvu
