#pragma once
// What the desk calls on windows it does not know: the log window registers
// its refresh and close while it exists, the books form its modal edit of a
// copy, the printing forms their print routines.

#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace kolvu {

// The log window TfrmProtokoll's part; an unset function is skipped.
struct LogWindowHooks {
    // The window is shown (the desk then re-reads the log query for it).
    std::function<bool()> isShown;
    // Repaints the window after the log query was re-read (the newest row current).
    std::function<void()> refresh;
    // Closes (hides) the window.
    std::function<void()> close;
};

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
    // TfrmDrucken: loads the template file, sets the variables (text literals in
    // single quotes) and prints the data module's qryDrucken in the mode.
    std::function<void(QWidget* sender, const QString& templateFile, const QVariantMap& variables,
                       const QString& mode)>
        PrintReport;
};

LogWindowHooks& logWindowHooks();
BooksFormDeskHooks& booksFormDeskHooks();
DeskPrintHooks& deskPrintHooks();

// The calls the desk makes; each does nothing while no window registered.
bool logWindowShown();
void refreshLogWindow();
void closeLogWindow();

} // namespace kolvu
