#pragma once
// What every data-aware control does at the boundary to the engine: run work
// with its errors shown, and ask before a record is deleted.

#include <QString>
#include <functional>

namespace kolvu::ui {

// Runs engine work from a user action. An Error is shown through the dialog
// service (kolvu::showError), an Abort ends it silently. True when it ran to its end.
bool runDataAction(const std::function<void()>& work);

// The question before a record is deleted: "Datensatz löschen?".
QString deleteRecordQuestion();
// Asks it as a confirmation with Yes and No; true for Yes.
bool confirmRecordDelete();

} // namespace kolvu::ui
