#pragma once
// What the desk calls on windows it does not know: the books form its modal
// edit of a copy, the printing forms their print routines. The log window is
// reached through shell/LogWindowHooks.h.

#include "shell/LogWindowHooks.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace kolvu {

// The books form TfrmVudadov's part.
struct BooksFormDeskHooks {
    // Shows the books form modally on the copy with this id, so that the
    // librarian completes a copy the desk has just created.
    std::function<void(int buchId)> editCopy;
};

// The printing forms' part: registered once the report engine can print.
struct DeskPrintHooks {
    // TfrmDruckAssistent.PrintLeihschein: the loan slip of a reader; mode "Print", "Vorschau" or
    // "Bearbeiten".
    std::function<void(QWidget* sender, int kindId, const QString& mode)> PrintLeihschein;
    // The report runner: loads the template file, sets the variables (typed
    // values by name) and prints the data module's qryDrucken in the mode.
    std::function<void(QWidget* sender, const QString& templateFile, const QVariantMap& variables,
                       const QString& mode)>
        PrintReport;
};

BooksFormDeskHooks& booksFormDeskHooks();
DeskPrintHooks& deskPrintHooks();

} // namespace kolvu
