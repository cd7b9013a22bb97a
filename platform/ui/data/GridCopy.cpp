#include "platform/ui/data/GridCopy.h"

#include "platform/core/DialogService.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DataActions.h"

#include <QScopeGuard>

#include <vector>

namespace kolvu::ui {

sys::GridCells gridCells(DBGrid& grid) {
    sys::GridCells cells;
    db::DataSet* set = grid.dataSet();
    if (!set || !set->active()) {
        return cells;
    }
    std::vector<const db::Field*> fields;
    const QList<GridColumn> columns = grid.columns();
    for (int column = 0; column < columns.size(); ++column) {
        const db::Field* field = grid.fieldOfColumn(column);
        if (field && columns.at(column).visible) {
            fields.push_back(field);
            cells.header.append(field->displayLabel());
        }
    }
    auto addRow = [&] {
        QStringList row;
        row.reserve(qsizetype(fields.size()));
        for (const db::Field* field : fields) {
            row.append(field->displayText());
        }
        cells.rows.append(row);
    };

    set->checkBrowseMode();
    const db::Bookmark place = set->bookmark();
    set->disableControls();
    const auto restore = qScopeGuard([&] {
        if (place.valid) {
            set->gotoBookmark(place);
        }
        set->enableControls();
    });
    const QList<db::Bookmark> selected = grid.selectedRows();
    if (!selected.isEmpty()) {
        for (const db::Bookmark& mark : selected) {
            if (set->gotoBookmark(mark)) {
                addRow();
            }
        }
    } else {
        // To the end of the view: its count may include rows a refresh has not placed yet.
        for (set->first(); !set->eof(); set->next()) {
            addRow();
        }
    }
    return cells;
}

void copyGrid(DBGrid& grid, const QString& question, const QString& noSpreadsheetMessage) {
    const bool toSpreadsheet = ask(question, Ok | Cancel) == Ok;
    sys::GridCells cells;
    bool handedOver = false;
    {
        WaitCursor wait;
        // A pending edit that cannot be posted ends the copy (its error has been shown).
        if (!runDataAction([&] { cells = gridCells(grid); })) {
            return;
        }
        sys::putOnClipboard(sys::tabSeparatedText(cells));
        if (toSpreadsheet) {
            handedOver = sys::handOverToSpreadsheet(cells);
        }
    }
    if (toSpreadsheet && !handedOver) {
        showError(noSpreadsheetMessage);
    }
}

} // namespace kolvu::ui
