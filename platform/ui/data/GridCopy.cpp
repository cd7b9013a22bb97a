/*
 * Turns a DBGrid's shown data into sys::GridCells and hands them on. gridCells takes the fields,
 * titles and cell kinds from the visible columns in order. It then visits the selected rows, or
 * every row from the first, and stores each cell's display text and typed value. During that walk
 * the data set's position is saved and its controls are disabled, and a scope guard restores both.
 * copyGrid asks the user, runs gridCells under a wait cursor and through runDataAction, puts the
 * text on the clipboard, and may pass the cells to a spreadsheet, reporting any failure.
 */
#include "platform/ui/data/GridCopy.h"

#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/core/Placeholders.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DataActions.h"

#include <QDir>
#include <QScopeGuard>

#include <vector>

namespace kolvu::ui {

namespace {

// How a spreadsheet takes the field's values. Codes (barcodes, ISBNs) are texts in the file and stay texts.
sys::CellKind kindOf(const db::Field& field) {
    // The currency flag is checked before the type, so a currency-flagged Float field still gives
    // a Currency cell.
    if (field.currency()) {
        return sys::CellKind::Currency;
    }
    switch (field.type()) {
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
    case db::FieldType::Float:
        return sys::CellKind::Number;
    case db::FieldType::Currency:
        return sys::CellKind::Currency;
    case db::FieldType::Date:
        return sys::CellKind::Date;
    case db::FieldType::DateTime:
        return sys::CellKind::DateTime;
    case db::FieldType::Time:
        return sys::CellKind::Time;
    default:
        return sys::CellKind::Text;
    }
}

QVariant valueOf(const db::Field& field, sys::CellKind kind) {
    // A null field gives an empty QVariant, whatever its kind.
    if (field.isNull()) {
        return {};
    }
    switch (kind) {
    case sys::CellKind::Number:
    case sys::CellKind::Currency:
        return field.asFloat();
    case sys::CellKind::Date:
        return field.asDate();
    case sys::CellKind::DateTime:
        return field.asDateTime();
    case sys::CellKind::Time:
        return field.asDateTime().time();
    // Text cells carry no value, and their display text is the whole cell.
    case sys::CellKind::Text:
        break;
    }
    return {};
}

} // namespace

sys::GridCells gridCells(DBGrid& grid) {
    sys::GridCells cells;
    db::DataSet* set = grid.dataSet();
    // A missing or closed set gives cells with no header and no rows.
    if (!set || !set->active()) {
        return cells;
    }
    cells.dateFormat = sys::spreadsheetFormat(Formats::current().shortDateFormat);
    cells.timeFormat = sys::spreadsheetFormat(Formats::current().longTimeFormat);
    std::vector<const db::Field*> fields;
    const QList<GridColumn> columns = grid.columns();
    for (int column = 0; column < columns.size(); ++column) {
        const db::Field* field = grid.fieldOfColumn(column);
        // Columns with no field, or hidden ones, are skipped. fields, header and kinds grow
        // together, so index i means the same column in all three.
        if (field && columns.at(column).visible) {
            fields.push_back(field);
            // Titled as the grid shows the column ("Autor", not the field "LookupAutor").
            cells.header.append(grid.columnTitle(column));
            cells.kinds.append(kindOf(*field));
        }
    }
    auto addRow = [&] {
        QStringList row;
        QVariantList values;
        row.reserve(qsizetype(fields.size()));
        values.reserve(qsizetype(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i) {
            row.append(fields[i]->displayText());
            values.append(valueOf(*fields[i], cells.kinds.at(qsizetype(i))));
        }
        cells.rows.append(row);
        cells.values.append(values);
    };

    // This runs before the bookmark is taken and before the guard exists. If it throws, nothing
    // has been disabled yet, so there is nothing to restore.
    set->checkBrowseMode();
    const db::Bookmark place = set->bookmark();
    // With controls disabled, the row-by-row moves below do not redraw the grid. The guard enables
    // them again on every exit, including an exception.
    set->disableControls();
    const auto restore = qScopeGuard([&] {
        // When the saved bookmark is invalid, the set is left on the row the walk ended on.
        if (place.valid) {
            set->gotoBookmark(place);
        }
        set->enableControls();
    });
    const QList<db::Bookmark> selected = grid.selectedRows();
    if (!selected.isEmpty()) {
        for (const db::Bookmark& mark : selected) {
            // A selected bookmark that can no longer be reached is skipped without a row.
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

void copyGrid(DBGrid& grid, const QString& question, const QString& noSpreadsheetMessage,
              const QString& savedMessage) {
    // The question is asked before the wait cursor is shown.
    const bool toSpreadsheet = ask(question, Ok | Cancel) == Ok;
    sys::GridCells cells;
    sys::HandOver handedOver = sys::HandOver::NotWritten;
    QString file;
    {
        WaitCursor wait;
        // A pending edit that cannot be posted ends the copy (its error has been shown).
        if (!runDataAction([&] { cells = gridCells(grid); })) {
            return;
        }
        // The clipboard is filled before the spreadsheet is tried, so the text is there even if
        // the spreadsheet fails.
        sys::putOnClipboard(sys::tabSeparatedText(cells));
        if (toSpreadsheet) {
            handedOver = sys::handOverToSpreadsheet(cells, &file);
        }
    }
    if (!toSpreadsheet || handedOver == sys::HandOver::Opened) {
        return;
    }
    // NotWritten, or an empty savedMessage, falls through to show only noSpreadsheetMessage.
    if (handedOver == sys::HandOver::NotOpened && !savedMessage.isEmpty()) {
        // Without a program for it the file waits where the user finds it.
        showError(noSpreadsheetMessage + QStringLiteral("\n\r") +
                  fillPlaceholders(savedMessage, QDir::toNativeSeparators(file)));
        return;
    }
    showError(noSpreadsheetMessage);
}

} // namespace kolvu::ui
