#pragma once
// The controls that the data forms build alike, made in one place: each under
// its component name (the language file keys on it), names and texts given as
// UTF-8 as they stand in the form's source.

#include "platform/ui/data/GridLayout.h"

#include <QList>
#include <Qt>

class QAction;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace kolvu::db {
class DataSet;
class DataSource;
} // namespace kolvu::db

namespace kolvu::ui {

class DBCheckBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBMemo;
class DBNavigator;

// A grid of a form's own rows, several of which can be chosen, and its context
// menu that edits, deletes or copies the chosen rows.
struct RowsGrid {
    DBGrid* grid = nullptr;
    QMenu* menu = nullptr;
    QAction* edit = nullptr;
    QAction* remove = nullptr;
    QAction* copy = nullptr;
};

// The component names of a RowsGrid's parts.
struct RowsGridNames {
    const char* grid;
    const char* menu;
    const char* edit;
    const char* remove;
    const char* copy;
};

// One box of the stamps: a user ("von") and a date ("am"), shown, never edited.
struct StampBox {
    QGroupBox* box = nullptr;
    QLineEdit* user = nullptr;
    DBEdit* date = nullptr;
};

// The page "Erfassung": who made the row and when ("Erstellt"), and who changed it last ("geändert").
struct StampsPage {
    QWidget* page = nullptr;
    StampBox created;
    StampBox changed;
};

// A form's two navigators: moving through the rows, and changing them.
struct Navigators {
    DBNavigator* move = nullptr;
    DBNavigator* change = nullptr;
};

// Makes the controls on one parent widget, bound to one data source.
class FormBuilder {
public:
    FormBuilder(QWidget* parent, db::DataSource* source) : m_parent(parent), m_source(source) {}

    DBEdit* edit(const char* name, const char* field) const;
    DBCheckBox* check(const char* name, const char* caption, const char* field, const char* checked = "T",
                      const char* unchecked = "F") const;
    // lines > 0 fixes the memo's height to that many lines of text.
    DBMemo* memo(const char* name, const char* field, int lines = 0) const;
    // A choice among listSource's rows that writes their keyField and shows
    // their listFields ("Name;Vorname").
    DBLookupComboBox* lookup(const char* name, const char* field, db::DataSource* listSource,
                             const char* keyField, const char* listFields) const;
    // A plain edit that shows a text and takes none.
    QLineEdit* display(const char* name) const;
    QLabel* label(const char* name, const char* text, QWidget* buddy = nullptr) const;
    // "edFilter", the search text typed beside its label, cleared by one click.
    QLineEdit* filterEdit(QLabel* label) const;
    DBGrid* grid(const char* name, const QList<GridColumn>& columns) const;
    // A grid that only shows its rows.
    DBGrid* shownGrid(const char* name, const QList<GridColumn>& columns) const;
    // The menu belongs to menuOwner (the form), so that it outlives the page.
    RowsGrid rowsGrid(const RowsGridNames& names, const QList<GridColumn>& columns, QWidget* menuOwner) const;
    Navigators navigators() const;

    QWidget* parent() const { return m_parent; }

private:
    QWidget* m_parent;
    db::DataSource* m_source;
};

// Labelled fields in a grid over the builder's parent: each label stands in
// its cell and names its field, which takes the cells to the right of it.
class FieldGrid {
public:
    explicit FieldGrid(const FormBuilder& builder);

    QLabel* add(const char* labelName, const char* text, QWidget* field, int row, int column, int span = 1,
                Qt::Alignment labelAlignment = {});
    QGridLayout* layout() const { return m_grid; }

private:
    FormBuilder m_builder;
    QGridLayout* m_grid;
};

// The stamps of source's row on a page of tabs. Its date edits are named
// createdDate and changedDate; its labels "Label<firstLabel>" and on.
StampsPage addStampsPage(QTabWidget* tabs, const char* pageName, db::DataSource* source,
                         const char* createdDate, const char* changedDate, int firstLabel);
// A source over a query that the form shows and never edits.
db::DataSource* shownSource(db::DataSet* set, const char* name, QObject* owner);
QWidget* addPage(QTabWidget* tabs, const char* name, const char* caption);
QAction* addMenuItem(QMenu* menu, const char* name, const char* caption);
GridColumn column(const char* field, const char* title = nullptr, int width = -1);
// The buttons at the foot of a form: left ones, a gap, right ones; Enter presses none of them.
void layOutButtons(QWidget* panel, const QList<QPushButton*>& left, const QList<QPushButton*>& right);
// "StatusBar1", without a size grip.
QStatusBar* makeStatusBar(QWidget* form);
// A plain-text field added to the bar.
QLabel* addStatusField(QStatusBar* bar, int stretch = 0);
// The form from top to bottom: the panels above, the pages (taking the room
// left), the panels below.
void layOutForm(QWidget* form, const QList<QWidget*>& above, QTabWidget* pages, const QList<QWidget*>& below);

} // namespace kolvu::ui
