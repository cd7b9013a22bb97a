#pragma once
// Grid column titles in the current language, kept apart from the user's column layout.

#include "platform/ui/data/GridLayout.h"

#include <QList>
#include <QString>

namespace kolvu {

namespace ui {
class DBGrid;
}

// Gives the grid its design columns with their titles in the current language,
// then the user's order, widths and visibility over them. The language file
// names a title by the column's design position ("DBGrid1.Columns<2>.Title.Caption"
// in the section of the form's class); a stored layout's own titles never count,
// so a change of language reaches every column. layout: the user's columns
// (stored or as shown); only the design's fields are kept, each once, and the
// design columns the layout lacks follow at the end.
void applyGridLanguage(ui::DBGrid& grid, const QString& formClass, const QList<ui::GridColumn>& design,
                       const QList<ui::GridColumn>& layout);

} // namespace kolvu
