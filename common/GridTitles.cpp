/*
 * Puts the current language file's column titles on a data grid, then lays the user's column list
 * over the design. Titles are found by design position, then carried over to the user's columns by
 * field name, and the merged list replaces the grid's columns.
 */
#include "common/GridTitles.h"

#include "common/Lcf.h"
#include "common/LcfTargets.h"
#include "common/Translate.h"
#include "platform/ui/data/DBGrid.h"

#include <QHash>
#include <QSet>

namespace kolvu {

namespace {

// The file's titles for the design columns shown now.
void translateTitles(ui::DBGrid& grid, const QString& formClass) {
    const TLcf* file = currentLanguageFile();
    const auto entries = file ? file->formEntries(formClass) : std::nullopt;
    if (!entries) {
        return;
    }
    const QString header = QStringLiteral("header:");
    for (const LcfFormEntry& entry : *entries) {
        // Only entries for a component named like the grid's object name count; case is ignored.
        if (entry.component.compare(grid.objectName(), Qt::CaseInsensitive) != 0) {
            continue;
        }
        const auto slot = lcf::resolveTextSlot(&grid, entry.propertyPath);
        // A slot key "header:N" names design column N. Other keys, a number that does not parse,
        // and an N outside the current columns are skipped.
        if (!slot || !slot->key.startsWith(header)) {
            continue;
        }
        bool ok = false;
        const int column = slot->key.mid(header.size()).toInt(&ok);
        if (ok && column >= 0 && column < grid.columns().size()) {
            grid.setColumnTitle(column, entry.text);
        }
    }
}

} // namespace

void applyGridLanguage(ui::DBGrid& grid, const QString& formClass, const QList<ui::GridColumn>& design,
                       const QList<ui::GridColumn>& layout) {
    // The design columns must be on the grid before translating, since the file numbers its
    // columns by design position.
    grid.setColumns(design);
    translateTitles(grid, formClass);
    QHash<QString, QString> titles; // lower-case field name -> title in the current language
    for (int i = 0; i < design.size(); ++i) {
        titles.insert(design[i].fieldName.toLower(), grid.columnTitle(i));
    }
    QList<ui::GridColumn> result;
    QSet<QString> taken;
    // Each layout column keeps its own width and visibility but takes the translated title. Fields
    // missing from the design and repeats of a field are dropped: design a,b,c with layout c,x,a,c
    // gives c,a and then b.
    for (ui::GridColumn column : layout) {
        const QString key = column.fieldName.toLower();
        if (!titles.contains(key) || taken.contains(key)) {
            continue;
        }
        taken.insert(key);
        column.title = titles.value(key);
        result << column;
    }
    for (ui::GridColumn column : design) {
        const QString key = column.fieldName.toLower();
        if (!taken.contains(key)) {
            column.title = titles.value(key, column.title);
            result << column;
        }
    }
    grid.setColumns(result);
}

} // namespace kolvu
