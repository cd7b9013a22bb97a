/*
 * Wraps engine calls made from user actions in db::guarded, showing errors through the dialog
 * service, and builds the delete question and the closing check on top of that.
 */
#include "platform/ui/data/DataActions.h"

#include "platform/core/DialogService.h"
#include "platform/db/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/ui/UiTexts.h"

namespace kolvu::ui {

bool runDataAction(const std::function<void()>& work) {
    return db::guarded(work, [](const db::Error& error) { kolvu::showError(error.message()); });
}

QString deleteRecordQuestion() {
    return uiText(UiText::DeleteRecord);
}

bool confirmRecordDelete() {
    return kolvu::ask(deleteRecordQuestion(), Yes | No, MsgType::Confirmation) == Yes;
}

bool closeWithPendingEdit(db::DataSet& dataSet, const QString& question) {
    if (!dataSet.active() || !dataSet.isEditing()) {
        return true;
    }
    if (kolvu::ask(question, Yes | No) == Yes) {
        // Yes closes only when the post ran through and the set has left editing; otherwise the
        // form stays open with the edit kept.
        return runDataAction([&] { dataSet.post(); }) && !dataSet.isEditing();
    }
    db::guarded([&] { dataSet.cancel(); });
    return true;
}

} // namespace kolvu::ui
