/*
 * Makes the data forms' recurring controls and layouts in one place. A FormBuilder holds one
 * parent widget and one data source: each method creates a control on that parent, gives it the
 * object name passed in and binds it to the source where the control takes one. FieldGrid places
 * label–field pairs on a QGridLayout over the builder's parent. The free functions add tab pages,
 * menu items, status bar fields, the stamps page and the outer layouts. Every name and text
 * arrives as UTF-8 and is converted with utf8().
 */
#include "platform/ui/data/FormBuilder.h"

#include "platform/core/Text.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolvu::ui {

namespace {

// One box of the stamps page: the user's name, the date of the field.
StampBox stampBox(QWidget* page, db::DataSource* source, const char* name, const char* caption,
                  const char* userName, const char* dateName, const char* field, int firstLabel) {
    // The group box is parented to the page. The controls inside it are made by a second builder
    // on the box, so they become children of the box and are bound to the same source.
    StampBox stamp;
    stamp.box = new QGroupBox(utf8(caption), page);
    stamp.box->setObjectName(utf8(name));
    const FormBuilder inBox(stamp.box, source);
    stamp.user = inBox.display(userName);
    // The stamp controls are disabled, so these values are shown and never edited.
    stamp.user->setEnabled(false);
    stamp.date = inBox.edit(dateName, field);
    stamp.date->setEnabled(false);
    auto* layout = new QFormLayout(stamp.box);
    // Label names are numbered from firstLabel: with 5, "von" gets Label5 and "am" gets Label6.
    layout->addRow(makeLabel(stamp.box, QStringLiteral("Label%1").arg(firstLabel), QStringLiteral("von")),
                   stamp.user);
    layout->addRow(makeLabel(stamp.box, QStringLiteral("Label%1").arg(firstLabel + 1), QStringLiteral("am")),
                   stamp.date);
    return stamp;
}

} // namespace

DBEdit* FormBuilder::edit(const char* name, const char* field) const {
    // DBEdit takes its source and field in the constructor. The check box and lookup are bound
    // after construction.
    auto* edit = new DBEdit(m_source, utf8(field), m_parent);
    edit->setObjectName(utf8(name));
    return edit;
}

DBCheckBox* FormBuilder::check(const char* name, const char* caption, const char* field, const char* checked,
                               const char* unchecked) const {
    auto* box = new DBCheckBox(utf8(caption), m_parent);
    box->setObjectName(utf8(name));
    box->bind(m_source, utf8(field));
    // These are the stored values for checked and unchecked. The defaults are "T" and "F".
    box->setValues(utf8(checked), utf8(unchecked));
    return box;
}

DBMemo* FormBuilder::memo(const char* name, const char* field, int lines) const {
    auto* memo = new DBMemo(m_source, utf8(field), m_parent);
    memo->setObjectName(utf8(name));
    // When lines is 0 or negative, the memo's height is left to the layout.
    if (lines > 0) {
        // With a line spacing of 16 and 3 lines, the height is 16 * 3 + 12 = 60 pixels.
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * lines + 12);
    }
    return memo;
}

DBLookupComboBox* FormBuilder::lookup(const char* name, const char* field, db::DataSource* listSource,
                                      const char* keyField, const char* listFields) const {
    auto* combo = new DBLookupComboBox(m_parent);
    combo->setObjectName(utf8(name));
    combo->bind(m_source, utf8(field));
    combo->setListSource(listSource, utf8(keyField), utf8(listFields));
    return combo;
}

QLineEdit* FormBuilder::display(const char* name) const {
    auto* edit = new QLineEdit(m_parent);
    edit->setObjectName(utf8(name));
    // The edit is read-only rather than disabled, so its text can still be selected.
    edit->setReadOnly(true);
    return edit;
}

QLabel* FormBuilder::label(const char* name, const char* text, QWidget* buddy) const {
    QLabel* label = makeLabel(m_parent, utf8(name), utf8(text));
    if (buddy) {
        label->setBuddy(buddy);
    }
    return label;
}

QLineEdit* FormBuilder::filterEdit(QLabel* label) const {
    auto* edit = new QLineEdit(m_parent);
    // The object name is always "edFilter". Making the label its buddy lets the label's shortcut
    // move focus to the edit.
    edit->setObjectName(QStringLiteral("edFilter"));
    edit->setClearButtonEnabled(true);
    label->setBuddy(edit);
    return edit;
}

DBGrid* FormBuilder::grid(const char* name, const QList<GridColumn>& columns) const {
    auto* grid = new DBGrid(m_source, m_parent);
    grid->setObjectName(utf8(name));
    grid->setColumns(columns);
    return grid;
}

DBGrid* FormBuilder::shownGrid(const char* name, const QList<GridColumn>& columns) const {
    DBGrid* shown = grid(name, columns);
    shown->setReadOnly(true);
    return shown;
}

RowsGrid FormBuilder::rowsGrid(const RowsGridNames& names, const QList<GridColumn>& columns,
                               QWidget* menuOwner) const {
    RowsGrid rows;
    rows.grid = grid(names.grid, columns);
    // Multi-select lets the menu's actions apply to several marked rows. With CustomContextMenu,
    // the grid emits customContextMenuRequested instead of showing a menu itself, so the caller
    // has to connect that signal to rows.menu.
    rows.grid->setMultiSelect(true);
    rows.grid->setContextMenuPolicy(Qt::CustomContextMenu);
    rows.menu = new QMenu(menuOwner);
    rows.menu->setObjectName(utf8(names.menu));
    rows.edit = addMenuItem(rows.menu, names.edit, "&Ändern der markierten Zeilen");
    rows.remove = addMenuItem(rows.menu, names.remove, "&Löschen der markierten Zeilen");
    rows.copy = addMenuItem(rows.menu, names.copy, "&Kopieren nach Excel oder in Zwischenablage");
    return rows;
}

Navigators FormBuilder::navigators() const {
    Navigators both;
    both.move = new DBNavigator(m_source, m_parent);
    both.move->setObjectName(QStringLiteral("DBNavigator1"));
    // The first navigator only moves between rows. The second one, below, only inserts, deletes,
    // posts and cancels.
    both.move->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last});
    both.change = new DBNavigator(m_source, m_parent);
    both.change->setObjectName(QStringLiteral("DBNavigator2"));
    both.change->setVisibleButtons(
        {NavButton::Insert, NavButton::Delete, NavButton::Post, NavButton::Cancel});
    return both;
}

FieldGrid::FieldGrid(const FormBuilder& builder)
    : m_builder(builder), m_grid(new QGridLayout(builder.parent())) {}

QLabel* FieldGrid::add(const char* labelName, const char* text, QWidget* field, int row, int column, int span,
                       Qt::Alignment labelAlignment) {
    QLabel* label = m_builder.label(labelName, text, field);
    m_grid->addWidget(label, row, column, labelAlignment);
    // The label sits in the given cell and the field starts one column to its right. For example,
    // row 2, column 0, span 3 puts the label at (2,0) and the field over columns 1 to 3 of row 2.
    m_grid->addWidget(field, row, column + 1, 1, span);
    return label;
}

StampsPage addStampsPage(QTabWidget* tabs, const char* pageName, db::DataSource* source,
                         const char* createdDate, const char* changedDate, int firstLabel) {
    StampsPage stamps;
    stamps.page = addPage(tabs, pageName, "Erfassung");
    // The created box uses labels firstLabel and firstLabel+1, and the changed box uses
    // firstLabel+2 and +3. With 7, that gives Label7 to Label10.
    stamps.created = stampBox(stamps.page, source, "GroupBox2", "Erstellt", "edCreateuser", createdDate,
                              "CreateDate", firstLabel);
    stamps.changed = stampBox(stamps.page, source, "GroupBox3", "geändert", "edUpdateUser", changedDate,
                              "UpdateDate", firstLabel + 2);
    auto* layout = new QVBoxLayout(stamps.page);
    layout->addWidget(stamps.created.box);
    layout->addWidget(stamps.changed.box);
    // The stretch keeps both boxes at the top of the page.
    layout->addStretch();
    return stamps;
}

db::DataSource* shownSource(db::DataSet* set, const char* name, QObject* owner) {
    auto* source = new db::DataSource(set, owner);
    source->setObjectName(utf8(name));
    // autoEdit is switched off on this source, and owner owns it.
    source->setAutoEdit(false);
    return source;
}

QWidget* addPage(QTabWidget* tabs, const char* name, const char* caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(utf8(name));
    tabs->addTab(page, utf8(caption));
    return page;
}

QAction* addMenuItem(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(utf8(caption));
    action->setObjectName(utf8(name));
    return action;
}

GridColumn column(const char* field, const char* title, int width) {
    // A null title becomes an empty QString.
    return {utf8(field), title ? utf8(title) : QString(), width};
}

void layOutButtons(QWidget* panel, const QList<QPushButton*>& left, const QList<QPushButton*>& right) {
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 4);
    for (QPushButton* button : left) {
        // In a dialog, an autoDefault button becomes the default when it has focus, and Enter then
        // presses it. Turning this off on every button keeps Enter from pressing any of them.
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    layout->addStretch();
    for (QPushButton* button : right) {
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
}

QStatusBar* makeStatusBar(QWidget* form) {
    auto* bar = new QStatusBar(form);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    return bar;
}

QLabel* addStatusField(QStatusBar* bar, int stretch) {
    auto* field = new QLabel(bar);
    // Plain text means the field's contents are never read as rich text.
    field->setTextFormat(Qt::PlainText);
    bar->addWidget(field, stretch);
    return field;
}

void layOutForm(QWidget* form, const QList<QWidget*>& above, QTabWidget* pages,
                const QList<QWidget*>& below) {
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(6, 6, 6, 0);
    for (QWidget* panel : above) {
        layout->addWidget(panel);
    }
    // With stretch factor 1, the pages take all spare height, and the panels keep their preferred
    // heights.
    layout->addWidget(pages, 1);
    for (QWidget* panel : below) {
        layout->addWidget(panel);
    }
}

} // namespace kolvu::ui
