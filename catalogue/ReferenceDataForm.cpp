/*
 * A modal form for editing one table of reference data, built in code: a browsing and an editing
 * navigator, a search line with a marked-only switch, a details and a table page, and buttons to
 * save, cancel and refresh. The data module's row-changed signal and the rights function passed in
 * decide which controls can be edited and which navigator buttons work. Each showing starts with
 * formShow resetting the new-record state; insertNewRecordOnce may then insert one record with a
 * placeholder name, trackNewRecord catches its Id when it is posted, and Button2Click deletes it
 * again on cancel. Window place and size are read in formCreate and saved in formClose.
 */
#include "catalogue/ReferenceDataForm.h"

#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/db/Errors.h"
#include "platform/ui/ContentScale.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DataActions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace kolvu {

ReferenceDataForm::ReferenceDataForm(TdmVudadov& dm, db::Table& table, db::DataSource& source,
                                     RowChanged changed, RowRightsOf rights, Kind kind, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_table(table), m_source(source), m_kind(std::move(kind)),
      m_rights(rights) {
    // changed names one of the data module's signals; the destructor undoes this connection.
    connect(&m_dm, changed, this, &ReferenceDataForm::rowChanged);
    setObjectName(m_kind.objectName);
    setWindowTitle(m_kind.caption);
    setWindowName(m_kind.windowName);
    resize(560, 440);
    buildFrame();
    trackNewRecord();
}

ReferenceDataForm::~ReferenceDataForm() {
    disconnect(&m_dm, nullptr, this, nullptr);
    // Removing the handler by its token keeps the table's later posts from running this form's
    // lambda.
    m_table.events().afterPost.remove(m_afterPost);
}

void ReferenceDataForm::buildFrame() {
    using ui::NavButton;
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    DBNavigator1 = new ui::DBNavigator(&m_source, Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // DBNavigator1 shows only the moving buttons and DBNavigator2 only the editing ones;
    // setNavigatorRights still sets Insert and Delete on both.
    DBNavigator1->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last});
    DBNavigator2 = new ui::DBNavigator(&m_source, Panel1);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setVisibleButtons(
        {NavButton::Insert, NavButton::Delete, NavButton::Post, NavButton::Cancel});
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(DBNavigator1);
    top->addSpacing(12);
    top->addWidget(DBNavigator2);
    top->addStretch();

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Label1 = ui::makeLabel(Panel2, QStringLiteral("Label1"), m_kind.searchCaption);
    EdFilter = new QLineEdit(Panel2);
    EdFilter->setObjectName(QStringLiteral("EdFilter"));
    Label1->setBuddy(EdFilter);
    CheckBox1 = new QCheckBox(QStringLiteral("nur markierte  anzeigen "), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* search = new QHBoxLayout(Panel2);
    search->setContentsMargins(4, 0, 4, 4);
    search->addWidget(Label1);
    search->addWidget(EdFilter, 1);
    search->addSpacing(12);
    search->addWidget(CheckBox1);
    // Every change of the search text filters at once, and clearing it lifts the filter;
    // clearSearch relies on this.
    connect(EdFilter, &QLineEdit::textChanged, this, &ReferenceDataForm::EdFilterChange);
    connect(CheckBox1, &QCheckBox::clicked, this, &ReferenceDataForm::CheckBox1Click);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsDetails = new QWidget;
    tsDetails->setObjectName(QStringLiteral("tsDetails"));
    // Details is left empty here for addDetail to fill; addGridPage adds its read-only pages after
    // Details and Tabelle.
    PageControl1->addTab(tsDetails, QStringLiteral("Details"));
    tsTabelle = new QWidget;
    tsTabelle->setObjectName(QStringLiteral("tsTabelle"));
    PageControl1->addTab(tsTabelle, QStringLiteral("Tabelle"));
    DBGrid1 = new ui::DBGrid(&m_source, tsTabelle);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto* tabelle = new QVBoxLayout(tsTabelle);
    tabelle->setContentsMargins(0, 0, 0, 0);
    tabelle->addWidget(DBGrid1);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Button1 = ui::makeButton(Panel3, QStringLiteral("Button1"), QStringLiteral("&Speichern und beenden"));
    Button2 = ui::makeButton(Panel3, QStringLiteral("Button2"), QStringLiteral("a&bbrechen"));
    Button3 = ui::makeButton(Panel3, QStringLiteral("Button3"), QStringLiteral("aktualisieren"));
    setDefaultButton(Button1);
    setCancelButton(Button2);
    auto* bottom = new QHBoxLayout(Panel3);
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    bottom->addStretch();
    bottom->addWidget(Button3);
    connect(Button1, &QPushButton::clicked, this, &ReferenceDataForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &ReferenceDataForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Panel1);
    window->addWidget(Panel2);
    window->addWidget(PageControl1, 1);
    window->addWidget(Panel3);
}

void ReferenceDataForm::addDetail(QFormLayout* layout, const char* labelName, const QString& caption,
                                  QWidget* control) {
    QLabel* label = ui::makeLabel(tsDetails, utf8(labelName), caption);
    label->setBuddy(control);
    layout->addRow(label, control);
}

ui::DBEdit* ReferenceDataForm::makeEdit(QWidget* parent, const char* name, const char* field) {
    auto* edit = new ui::DBEdit(&m_source, utf8(field), parent);
    edit->setObjectName(utf8(name));
    return edit;
}

ui::DBCheckBox* ReferenceDataForm::makeMarkedBox() {
    auto* box = new ui::DBCheckBox(QStringLiteral("markiert"), tsDetails);
    box->setObjectName(QStringLiteral("DBCheckBox1"));
    box->bind(&m_source, QStringLiteral("markiert"));
    return box;
}

ui::DBGrid* ReferenceDataForm::addGridPage(QWidget** page, const char* pageName, const QString& caption,
                                           db::DataSource* source, const char* gridName,
                                           const QList<ui::GridColumn>& columns) {
    *page = new QWidget;
    (*page)->setObjectName(utf8(pageName));
    PageControl1->addTab(*page, caption);
    auto* grid = new ui::DBGrid(source, *page);
    grid->setObjectName(utf8(gridName));
    grid->setReadOnly(true);
    grid->setColumns(columns);
    auto* layout = new QVBoxLayout(*page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

QString ReferenceDataForm::placeholderName() const {
    return S(m_kind.placeholderId);
}

// ---- The record the form was opened for ------------------------------------------

void ReferenceDataForm::trackNewRecord() {
    // The insert state ends by a post or a cancel; only a post runs the after-post.
    connect(&m_source, &db::DataSource::stateChanged, this, [this] {
        // ended is true only on the first state change out of Insert after insertNewRecordOnce;
        // any later change sets m_insertEnded back to false.
        const bool ended = m_awaitingEnd && m_table.state() != db::DataSetState::Insert;
        if (ended) {
            m_awaitingEnd = false;
        }
        m_insertEnded = ended;
    });
    m_afterPost = m_table.events().afterPost.add([this](db::DataSet& dataSet) {
        // The flag is taken and cleared, so only the post that ended the opened insert stores an
        // Id, and only once.
        if (std::exchange(m_insertEnded, false)) {
            m_newId = dataSet.fieldByName(QStringLiteral("Id")).asLargeInt();
        }
    });
}

bool ReferenceDataForm::insertNewRecordOnce() {
    // m_newPending is cleared even when Neuanlage is off, so at most one insert happens per
    // showing, and only on the first call after formShow.
    if (!std::exchange(m_newPending, false) || !m_dm.Neuanlage) {
        return false;
    }
    // If open or insert throws, the lines after it do not run, so m_openedForNew and m_awaitingEnd
    // stay false and Button2Click has nothing to delete.
    return ui::runDataAction([this] {
        if (!m_table.active()) {
            m_table.open();
        }
        m_table.insert();
        m_openedForNew = true;
        m_awaitingEnd = true;
        m_table.fieldByName(QStringLiteral("Name")).setAsString(placeholderName());
    });
}

// ---- Handlers ----------------------------------------------------------------------

void ReferenceDataForm::EdFilterChange() {
    const QString text = EdFilter->text();
    // An empty text removes the filter instead of filtering on nothing.
    ui::runDataAction([&] {
        if (!text.isEmpty()) {
            m_dm.SetzeFilter(m_table, text, false);
        } else {
            m_dm.LoescheFilter(m_table);
        }
    });
}

void ReferenceDataForm::CheckBox1Click() {
    ui::runDataAction([this] {
        if (CheckBox1->isChecked()) {
            m_dm.SetzeMarkiertFilter(m_table);
        } else {
            m_dm.LoescheMarkiertFilter(m_table);
        }
    });
}

void ReferenceDataForm::Button1Click() {
    // A refused post keeps the form open on the record, so that nothing typed is lost.
    const bool posted = !m_table.isEditing() || ui::runDataAction([this] { m_table.post(); });
    // posted is true when nothing was being edited, else it is the outcome of the post; the form
    // closes only if the table then left editing.
    if (posted && !m_table.isEditing()) {
        done(ui::ModalResult::Ok);
    }
}

void ReferenceDataForm::Button2Click() {
    ui::runDataAction([this] {
        if (m_table.isEditing()) {
            m_table.cancel();
        }
        // Only the record this showing created, never another one.
        if (m_openedForNew && m_newId > 0 && m_table.locate(QStringLiteral("Id"), m_newId)) {
            // Reached only when the opened insert was posted, as m_newId is set only then; a
            // cancel of the insert itself leaves nothing to delete. Zeroing keeps a second cancel
            // from deleting again.
            m_table.remove();
            m_newId = 0;
        }
    });
    done(ui::ModalResult::Cancel);
}

void ReferenceDataForm::focusPlaceholder(ui::DBEdit* edit) {
    // While the flag is set nameEntered returns at once, so focus given here keeps the
    // placeholder, which is then selected for overtyping.
    m_keepPlaceholderOnce = true;
    edit->setFocus(Qt::OtherFocusReason);
    m_keepPlaceholderOnce = false;
    edit->selectAll();
}

void ReferenceDataForm::nameEntered(ui::DBEdit* edit) {
    if (m_keepPlaceholderOnce) {
        return;
    }
    // Only the unchanged placeholder is removed, and only when the link lets editing start;
    // setModified then marks the emptied field as changed.
    if (edit->text() == placeholderName() && edit->link().startChange()) {
        edit->clear();
        edit->link().setModified();
    }
}

bool ReferenceDataForm::navigationKey(QKeyEvent* event) {
    return ui::navigatorKey(*DBNavigator1, event);
}

bool ReferenceDataForm::newRecordKey(QKeyEvent* event, QWidget* nameEdit) {
    // Only Ctrl+Insert (a keypad modifier ignored) that DBNavigator1 accepts is handled; with the
    // table then in Insert the Details page is shown and the name edit focused. The key counts as
    // handled even when no insert state follows.
    if (event->key() != Qt::Key_Insert || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier ||
        !navigationKey(event)) {
        return false;
    }
    if (m_table.active() && m_table.state() == db::DataSetState::Insert) {
        PageControl1->setCurrentWidget(tsDetails);
        nameEdit->setFocus(Qt::ShortcutFocusReason);
    }
    return true;
}

// ---- Editable state ------------------------------------------------------------------

void ReferenceDataForm::dis_en_able(bool Enable) {
    // Every data control of the form, those added after buildFrame included, follows Enable:
    // read-only when false, edits and memos bold when true.
    for (ui::DBCheckBox* box : findChildren<ui::DBCheckBox*>()) {
        box->setReadOnly(!Enable);
    }
    for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
        edit->setReadOnly(!Enable);
        ui::setBold(edit, Enable);
    }
    for (ui::DBMemo* memo : findChildren<ui::DBMemo*>()) {
        memo->setReadOnly(!Enable);
        ui::setBold(memo, Enable);
    }
    for (ui::DBGrid* grid : findChildren<ui::DBGrid*>()) {
        grid->setReadOnly(!Enable);
    }
    // The navigator rights come from the module's write and change rights, whatever Enable is.
    NavigatorButtons rights;
    rights.insert = rights.remove = rights.edit = m_dm.Schreibrecht;
    rights.post = rights.cancel = m_dm.AendernRecht;
    setNavigatorRights(rights);
}

void ReferenceDataForm::rowChanged() {
    if (isActiveWindow()) {
        // m_rights is a member function of the data module, called on m_dm; only the active form
        // applies its result.
        const RowRights rights = (m_dm.*m_rights)();
        setNavigatorRights(rights.navigator);
        dis_en_able(rights.editable);
    }
}

void ReferenceDataForm::setNavigatorRights(const NavigatorButtons& enabled) {
    using ui::NavButton;
    DBNavigator2->setButtonEnabled(NavButton::Insert, enabled.insert);
    DBNavigator2->setButtonEnabled(NavButton::Delete, enabled.remove);
    DBNavigator2->setButtonEnabled(NavButton::Post, enabled.post);
    DBNavigator2->setButtonEnabled(NavButton::Cancel, enabled.cancel);
    // The keys run through DBNavigator1: the same rights hold there.
    DBNavigator1->setButtonEnabled(NavButton::Insert, enabled.insert);
    DBNavigator1->setButtonEnabled(NavButton::Delete, enabled.remove);
}

// ---- Activation steps -------------------------------------------------------------------

void ReferenceDataForm::switchAutoSelectOff() {
    for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
        edit->setAutoSelect(false);
    }
}

void ReferenceDataForm::enableFromRights() {
    // Any one of the change, user-administration or write rights makes the controls editable.
    dis_en_able(m_dm.AendernRecht || m_dm.UserAdminRecht || m_dm.Schreibrecht);
}

void ReferenceDataForm::translate() {
    // German stays when the call inside db::guarded does not return a language.
    int language = LanguageGerman;
    db::guarded([&] { language = m_dm.GetSprache(); });
    applyLanguage(this, language);
}

// ---- Life cycle ---------------------------------------------------------------------------

void ReferenceDataForm::formCreate() {
    const std::optional<StoredWindow> stored = m_dm.LoadWindow(m_kind.windowName);
    // Without a stored place the form stands in the middle, not in a corner.
    if (!stored) {
        centreOnDesktop();
        return;
    }
    // A stored rect without size keeps the default size and place, but the stored scale still
    // applies.
    if (stored->rect.width() > 0 && stored->rect.height() > 0) {
        // Clamped to the screens, so a place stored for another screen layout still puts the form
        // where it can be seen.
        const QRect placed = ui::clampToScreens(stored->rect);
        resize(placed.size());
        move(placed.topLeft());
    }
    ui::scaleContents(*this, stored->multiplier, stored->divisor);
}

void ReferenceDataForm::formShow() {
    // Reset on every showing, so that the next insertNewRecordOnce acts again and a cancel deletes
    // only what this showing created.
    m_newPending = true;
    m_openedForNew = false;
    m_awaitingEnd = false;
    m_insertEnded = false;
    m_newId = 0;
}

bool ReferenceDataForm::formCloseQuery() {
    // Asked before the search is emptied: emptying it would post the record unasked.
    return ui::closeWithPendingEdit(m_table, S(m_kind.closeQuestionId));
}

void ReferenceDataForm::formClose() {
    m_dm.SaveWindow(m_kind.windowName, x(), y(), width(), height());
    closeQueries();
    clearSearch();
}

void ReferenceDataForm::clearSearch() {
    if (EdFilter->text().isEmpty()) {
        return;
    }
    // Filtering anew starts at the first row; the caller (the books form) takes the current one.
    const qint64 current =
        m_table.active() && !m_table.isEmpty() ? m_table.fieldByName(QStringLiteral("Id")).asLargeInt() : 0;
    // Clearing fires EdFilterChange, which lifts the filter and moves to the first row, so the Id
    // read before is located again; 0, for a closed or empty table, skips the locate.
    EdFilter->clear();
    if (current > 0) {
        ui::runDataAction([&] { m_table.locate(QStringLiteral("Id"), current); });
    }
}

} // namespace kolvu
