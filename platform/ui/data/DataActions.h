#pragma once
// What every data-aware control does at the boundary to the engine: run work
// with its errors shown, and ask before a record is deleted.

#include <QString>
#include <functional>

namespace kolvu::db {
class DataSet;
}

namespace kolvu::ui {

// Runs engine work from a user action. An Error is shown through the dialog
// service (kolvu::showError), an Abort ends it silently. True when it ran to its end.
bool runDataAction(const std::function<void()>& work);

// The question before a record is deleted: "Datensatz löschen?".
QString deleteRecordQuestion();
// Asks it as a confirmation with Yes and No; true for Yes.
bool confirmRecordDelete();

// A data form closing while its record is being edited: asks the question
// (Yes and No); Yes saves, No drops the edit. False keeps the form open: the
// save was refused, so that nothing typed is lost and no edit is left behind.
bool closeWithPendingEdit(db::DataSet& dataSet, const QString& question);

} // namespace kolvu::ui
