#pragma once
// Copying a grid: its rows as TAB-separated text on the clipboard and, when the
// user wants it, as a spreadsheet opened with the desktop's spreadsheet program.

#include "platform/sys/GridHandOver.h"

#include <QString>

namespace kolvu::ui {

class DBGrid;

// What a copy of the grid hands over: the shown columns in their current order,
// titled as the grid shows them; the selected rows in the order they were
// selected, else every row the data set shows (filter applied), from the first.
// Each cell is the field's display text, with the value behind it for the
// spreadsheet's numbers, amounts and dates. The data set stays on its row and
// its controls are not redrawn meanwhile.
sys::GridCells gridCells(DBGrid& grid);

// The whole copy, as the data forms' "Kopieren nach Excel oder in
// Zwischenablage" runs it: asks `question` (OK: the spreadsheet too; Cancel:
// the clipboard only), puts the text on the clipboard, and for OK writes the
// spreadsheet into the user's documents folder and opens it; when that fails
// `noSpreadsheetMessage` is shown as an error (the text is on the clipboard),
// followed by `savedMessage` with "#1#" the file when the file was written but
// no program opens it. The hourglass is shown meanwhile.
void copyGrid(DBGrid& grid, const QString& question, const QString& noSpreadsheetMessage,
              const QString& savedMessage = {});

} // namespace kolvu::ui
