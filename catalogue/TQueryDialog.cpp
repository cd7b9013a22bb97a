/*
 * Builds and runs the query-by-form window. Each Execute overload hands run a row builder for its
 * source; run reuses the window cached for that source kind or makes one, applies the dialog's
 * settings, builds the rows and shows the window modally. layOutColumns stores the column
 * positions on the form before any row is added, and each row places its controls by them. Each
 * builder returns how far down its rows reach, which finishRows and fitWindow use. A builder
 * reports an unusable source by throwing BuildFailure.
 */
#include "catalogue/TQueryDialog.h"

#include "catalogue/QueryControls.h"
#include "catalogue/QueryString.h"
#include "catalogue/TQDateEdit.h"
#include "catalogue/TQueryForm.h"
#include "common/Translate.h"
#include "platform/core/DialogService.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/UiTexts.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBComboBox.h"
#include "platform/ui/data/DBDateEdit.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBRadioGroup.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <array>
#include <optional>
#include <vector>

namespace kolvu {

namespace {

// Shared by every dialog of the process, one window per kind of source.
std::array<QPointer<TQueryForm>, 3>& cache() {
    // Indexed by SourceKind's numeric value (Form 0, Grid 1, DataSet 2); each QPointer becomes
    // null when its window is destroyed.
    static std::array<QPointer<TQueryForm>, 3> windows;
    return windows;
}

QPointer<TQueryForm>& cached(TQueryDialog::SourceKind kind) {
    return cache()[size_t(kind)];
}

// A source the window cannot be built from (a column whose field the data set lacks).
struct BuildFailure {};

bool isDateType(db::FieldType type) {
    return type == db::FieldType::Date || type == db::FieldType::DateTime;
}

// Compares meta-objects, so a subclass of T does not match, while qobject_cast alone would accept
// it.
template <class T> bool exactly(const QObject* object) {
    return object && object->metaObject() == &T::staticMetaObject;
}

// The items put into as many slots as the source has candidates, each at the
// slot of its tag (or before the one there already); a tag outside the slots
// leaves its item out. Items of equal tags end in reverse order.
template <class T, class TagOf>
std::vector<T> orderedByTag(const std::vector<T>& items, size_t slotCount, TagOf tagOf) {
    // Example: items a, b, c with tags 1, 0, 1 and three slots give [_, a, _], then [b, a, _],
    // then c is inserted before a as [b, c, a, _], so the output is b, c, a. The bound check uses
    // the grown size, so each insertion lets one more tag fit.
    std::vector<std::optional<T>> places(slotCount);
    for (const T& item : items) {
        const int tag = tagOf(item);
        if (tag < 0 || size_t(tag) >= places.size()) {
            continue;
        }
        if (places[size_t(tag)]) {
            places.insert(places.begin() + tag, item);
        } else {
            places[size_t(tag)] = item;
        }
    }
    std::vector<T> ordered;
    for (const std::optional<T>& slot : places) {
        if (slot) {
            ordered.push_back(*slot);
        }
    }
    return ordered;
}

// How far down the rows built so far reach.
int rowsBuiltHeight(const TQueryForm& form) {
    // Starts at the 5-pixel top margin and takes the lowest bottom edge of FldArea's direct
    // children plus the 5-pixel row gap.
    int bottom = 5;
    for (const QWidget* control : form.FldArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        bottom = std::max(bottom, control->geometry().bottom() + 1 + 5);
    }
    return bottom;
}

} // namespace

// Constructing any dialog clears the process-wide cache, so windows built with another dialog's
// settings are not reused.
TQueryDialog::TQueryDialog(QObject* owner) : QObject(owner), DialogFont(QApplication::font()) {
    clearCache();
}

TQueryDialog::~TQueryDialog() = default;

TQueryForm* TQueryDialog::cachedForm(SourceKind kind) {
    return cached(kind);
}

void TQueryDialog::clearCache() {
    for (QPointer<TQueryForm>& window : cache()) {
        // A window still in its modal loop is not deleted, only forgotten; every slot is set to
        // null either way.
        if (window && !window->isShownModally()) {
            delete window.data();
        }
        window = nullptr;
    }
}

bool TQueryDialog::Execute(ui::DBGrid* grid) {
    if (!grid) {
        return false;
    }
    return run(SourceKind::Grid, [this, grid](TQueryForm& form) { return rowsFromGrid(form, *grid); });
}

bool TQueryDialog::Execute(db::DataSet* dataSet) {
    if (!dataSet) {
        return false;
    }
    return run(SourceKind::DataSet,
               [this, dataSet](TQueryForm& form) { return rowsFromDataSet(form, *dataSet); });
}

bool TQueryDialog::Execute(ui::Form* form) {
    if (!form) {
        return false;
    }
    return run(SourceKind::Form, [this, form](TQueryForm& window) { return rowsFromForm(window, *form); });
}

bool TQueryDialog::run(SourceKind kind, const RowBuilder& buildRows) {
    QPointer<TQueryForm>& slot = cached(kind);
    // The captions of a window built before the language changed would stay in the old one.
    if (slot && slot->builtLanguage != ui::uiLanguage() && !slot->isShownModally()) {
        delete slot.data();
    }
    // The slot is empty on the first run, after a cache clear, after the window was destroyed or
    // after the language change above. Otherwise the cached window is shown again as its last run
    // left it.
    if (!slot) {
        // Cached before it is built: a window whose building failed stays, as far as it got.
        slot = new TQueryForm();
        TQueryForm& form = *slot;
        form.builtLanguage = ui::uiLanguage();
        m_current = &form;
        try {
            applySettings(form);
            const int rowsHeight = buildRows(form);
            form.finishRows(rowsHeight);
            if (AutoSize) {
                fitWindow(form, rowsHeight);
            }
        } catch (const BuildFailure&) {
            // The window keeps the rows added before the throw, and finishRows gets their measured
            // height.
            form.finishRows(rowsBuiltHeight(form));
            MessageRequest request;
            request.caption = QStringLiteral("Query Dialog");
            request.text = QStringLiteral("Error Creating Query Dialog");
            dialogs().message(request);
            return false;
        }
    }
    TQueryForm* form = slot;
    m_current = form;
    // The language, the build callback and the relationship connection are set on every run, reuse
    // included, because they depend on this dialog. Both are removed after showModal, so the
    // cached window does not call into a dialog that may since have been destroyed.
    applyLanguage(form, ui::uiLanguage());
    form->onBuild = [this, form] {
        return BuildQueryString(form->queryRows(), Relationship, QueryType, SQLOptions.WildcardType);
    };
    const auto clicked = connect(form, &TQueryForm::relationshipClicked, this,
                                 [this](TRelation chosen) { Relationship = chosen; });
    if (Position == poScreenCenter) {
        form->centreOnDesktop();
    }
    form->showModal();
    disconnect(clicked);
    form->onBuild = nullptr;
    // Any QueryResult other than 1 leaves QueryString unchanged.
    const bool ok = form->QueryResult == 1;
    if (ok) {
        QueryString = form->builtText;
    }
    // Clearing here empties every slot, so windows of other kinds built by other dialogs are
    // dropped as well.
    if (ClearDialog) {
        clearCache();
        m_current = nullptr;
    }
    return ok;
}

int TQueryDialog::fontPoints(const TQueryForm& form) const {
    const int points = QFontInfo(form.font()).pointSize();
    return points > 2 ? points : 8;
}

void TQueryDialog::applySettings(TQueryForm& form) const {
    form.setWindowTitle(DialogTitle);
    form.setFont(DialogFont);
    form.resize(DialogWidth, DialogHeight);
    if (Position == poDesigned) {
        form.move(DialogLeft, DialogTop);
    }
    if (Color.isValid()) {
        for (QWidget* panel : {static_cast<QWidget*>(form.BottomPanel), form.FldArea}) {
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, Color);
            panel->setPalette(palette);
            panel->setAutoFillBackground(true);
        }
    }
    TQueryForm::Settings& s = form.settings;
    s.queryType = QueryType;
    s.opType = OperatorType;
    s.sqlOptions = SQLOptions;
    s.showFieldHints = ShowFieldHints;
    s.highlightPrompts = HighlightPrompts;
    s.highlightColor = HighlightColor;
    s.dateFormat = DateFormat;
    s.dateTimeFormat = DateTimeFormat;
    s.calDateFormat = CalDateFormat;
    s.calDateTimeFormat = CalDateTimeFormat;
    // The formula of the column widths, at least as wide as the German words.
    const int points = fontPoints(form);
    // Example: a 10-point font gives (10 − 2) × 24 = 192 pixels for text operators and 96 for
    // symbols; the measured width of kNichtZwischen plus 28 is the floor.
    const int formula = (points - 2) * (OperatorType == opText ? 24 : 12);
    const int words = form.fontMetrics().horizontalAdvance(QString::fromUtf8(kNichtZwischen)) + 28;
    form.operatorWidth = std::max(formula, words);
}

void TQueryDialog::layOutColumns(TQueryForm& form, const QStringList& captions, bool measured) const {
    const int points = fontPoints(form);
    int width = 70;
    for (const QString& caption : captions) {
        // Grids and data sets allow a caption size × (points − 1) pixels or its measured width
        // plus 4, whichever is larger, with 70 as the minimum; forms use the measured width only.
        // Example: 6 characters at 9 points give 48, so the width stays 70 unless the text
        // measures wider.
        const int formula = measured ? 0 : int(caption.size()) * (points - 1);
        width = std::max({width, formula, form.fontMetrics().horizontalAdvance(caption) + 4});
    }
    form.captionWidth = width + 10;
    form.valueLeft = form.captionWidth + form.operatorWidth + 10;
    // The value column runs to 45 pixels short of the window's right edge. The header's second
    // section covers the operator column and its 10-pixel gap.
    form.valueWidth = form.width() - form.valueLeft - 45;
    form.QueryHeader->resizeSection(0, form.captionWidth);
    form.QueryHeader->resizeSection(1, form.valueLeft - form.captionWidth);
}

QString TQueryDialog::nameOf(const db::Field& field) const {
    // The engine's fields have no origin of their own to name them by.
    return field.name();
}

int TQueryDialog::addFieldRow(TQueryForm& form, const QString& caption, const db::Field& field,
                              int top) const {
    QLabel* label = form.addCaption(caption, top);
    TOpComboBox* box = form.addOperatorBox(label, field.type(), OperatorSet::Full, top);
    const QString hint = valueHint(HintKind::Edit, field.type(), caption);
    if (isDateType(field.type())) {
        // Date fields get a date edit that carries the field's display format; other fields get a
        // plain edit. Both are named by nameOf.
        form.addDateEdit(box, field.type(), nameOf(field), field.displayFormat(), hint, top);
    } else {
        form.addEdit(box, field.type(), nameOf(field), hint, top);
    }
    return box->height() + 5;
}

int TQueryDialog::rowsFromGrid(TQueryForm& form, ui::DBGrid& grid) const {
    db::DataSet* dataSet = grid.dataSet();
    QList<ui::GridColumn> columns = grid.columns();
    // Without persistent columns there is one column per visible field, captioned by its display
    // label; with persistent columns a nonempty title wins.
    const bool persistent = !columns.isEmpty();
    if (!persistent && dataSet) {
        for (const db::Field* field : dataSet->fields()) {
            if (field->visible()) {
                ui::GridColumn column;
                column.fieldName = field->name();
                columns.append(column);
            }
        }
    }
    QStringList captions;
    for (const ui::GridColumn& column : columns) {
        const db::Field* field = dataSet ? dataSet->findField(column.fieldName) : nullptr;
        const QString label = field ? field->displayLabel() : column.fieldName;
        captions << (persistent && !column.title.isEmpty() ? column.title : label);
    }
    layOutColumns(form, captions, false);
    // Without a data source only the column widths are set and no rows are built.
    if (!grid.dataSource()) {
        return 5;
    }
    int top = 5;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const db::Field* field = dataSet ? dataSet->findField(columns[i].fieldName) : nullptr;
        // A column whose field the data set lacks aborts the build and keeps the rows added so
        // far; fields that are not searchable are skipped.
        if (!field) {
            throw BuildFailure{};
        }
        if (isSearchable(field->type())) {
            top += addFieldRow(form, captions[i], *field, top);
        }
    }
    return top;
}

int TQueryDialog::rowsFromDataSet(TQueryForm& form, const db::DataSet& dataSet) const {
    std::vector<const db::Field*> fields(dataSet.fields().begin(), dataSet.fields().end());
    if (FieldOrder == orTag) {
        fields = orderedByTag(fields, fields.size(), [](const db::Field* field) { return field->tag(); });
    }
    QStringList captions;
    for (const db::Field* field : fields) {
        captions << field->displayLabel();
    }
    layOutColumns(form, captions, false);
    int top = 5;
    for (size_t i = 0; i < fields.size(); ++i) {
        const db::Field& field = *fields[i];
        if (isSearchable(field.type())) {
            top += addFieldRow(form, captions[qsizetype(i)], field, top);
        }
    }
    return top;
}

// The form path knows the program's own data-aware edits, date edits, combo
// boxes, check boxes and radio groups; other controls give no row.
int TQueryDialog::rowsFromForm(TQueryForm& form, ui::Form& source) const {
    struct Item {
        QLabel* label;
        QWidget* control;
        db::Field* field;
    };
    std::vector<Item> items;
    QStringList captions;
    const auto fieldOf = [](db::DataSource* dataSource, const QString& name) -> db::Field* {
        db::DataSet* dataSet = dataSource ? dataSource->dataSet() : nullptr;
        db::Field* field = dataSet ? dataSet->findField(name) : nullptr;
        // Only fields of kind Data count; a missing data source, data set or field gives null.
        return field && field->kind() == db::FieldKind::Data ? field : nullptr;
    };
    std::vector<QLabel*> labels;
    for (QLabel* label : source.findChildren<QLabel*>()) {
        if (exactly<QLabel>(label) && label->buddy()) {
            labels.push_back(label);
        }
    }
    if (FieldOrder == orTag) {
        // The slot count is the number of all the form's descendants, not the number of labels.
        labels = orderedByTag(labels, size_t(source.findChildren<QObject*>().size()),
                              [](const QLabel* label) { return label->property("Tag").toInt(); });
    }
    for (QLabel* label : labels) {
        QWidget* control = label->buddy();
        db::Field* field = nullptr;
        // Each branch needs the exact class, so a subclass of these controls gives no row. Edits
        // and date edits also need a searchable field type; the other kinds accept any data field.
        if (auto* edit = qobject_cast<ui::DBEdit*>(control); edit && exactly<ui::DBEdit>(control)) {
            field = fieldOf(edit->dataSource(), edit->dataField());
            field = field && isSearchable(field->type()) ? field : nullptr;
        } else if (auto* date = qobject_cast<ui::DBDateEdit*>(control);
                   date && exactly<ui::DBDateEdit>(control)) {
            field = fieldOf(date->dataSource(), date->dataField());
            field = field && isSearchable(field->type()) ? field : nullptr;
        } else if (auto* combo = qobject_cast<ui::DBComboBox*>(control);
                   combo && exactly<ui::DBComboBox>(control)) {
            field = fieldOf(combo->dataSource(), combo->dataField());
        } else if (auto* check = qobject_cast<ui::DBCheckBox*>(control);
                   check && exactly<ui::DBCheckBox>(control)) {
            field = fieldOf(check->dataSource(), check->dataField());
        } else if (auto* radio = qobject_cast<ui::DBRadioGroup*>(control);
                   radio && exactly<ui::DBRadioGroup>(control)) {
            field = fieldOf(radio->dataSource(), radio->dataField());
        }
        if (field) {
            items.push_back({label, control, field});
            captions << label->text();
        }
    }
    layOutColumns(form, captions, true);
    int top = 5;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const QString caption = captions[qsizetype(i)];
        const db::FieldType type = item.field->type();
        const QString name = nameOf(*item.field);
        // A tooltip on the source control replaces the generated hint for every kind of row.
        const QString ownHint = item.control->toolTip();
        const auto hint = [&](HintKind kind) {
            return ownHint.isEmpty() ? valueHint(kind, type, caption) : ownHint;
        };
        // qobject_cast is enough here because only exact classes passed the filter; edits and date
        // edits fall through to addFieldRow.
        if (auto* combo = qobject_cast<ui::DBComboBox*>(item.control)) {
            QLabel* label = form.addCaption(caption, top);
            TOpComboBox* box = form.addOperatorBox(label, type, OperatorSet::Basic, top);
            QStringList entries;
            // The row copies the source combo's item texts as its choices and offers only the
            // basic operators.
            for (int k = 0; k < combo->count(); ++k) {
                entries << combo->itemText(k);
            }
            form.addComboBox(box, type, name, entries, hint(HintKind::ComboBox), top);
            top += box->height() + 5;
        } else if (auto* check = qobject_cast<ui::DBCheckBox*>(item.control)) {
            QLabel* label = form.addCaption(caption, top);
            // Only the first ';'-separated part of the checked value is used; the unchecked value
            // is taken whole.
            TQCheckBox* value = form.addCheckBox(label, type, name, check->valueChecked().section(u';', 0, 0),
                                                 check->valueUnchecked(), hint(HintKind::CheckBox), top);
            top += value->height() + 5;
        } else if (auto* radio = qobject_cast<ui::DBRadioGroup*>(item.control)) {
            QLabel* label = form.addCaption(caption, top);
            const QStringList values = radio->values().isEmpty() ? radio->items() : radio->values();
            TQRadioGroup* value = form.addRadioGroup(label, type, name, radio->items(), values,
                                                     hint(HintKind::RadioGroup), top);
            top += value->height() + 5;
        } else {
            top += addFieldRow(form, caption, *item.field, top);
        }
    }
    return top;
}

void TQueryDialog::fitWindow(TQueryForm& form, int rowsHeight) const {
    form.layout()->activate();
    const int midHeight = form.MidPanel->height();
    // The window grows by the rows' height beyond MidPanel's current height, plus 20. It is capped
    // at the screen's available height less 20 only when the rows at least fill MidPanel, and with
    // no screen the fallback never caps. Example: form 450, MidPanel 300 and rows 900 give 1070,
    // which an 800-pixel screen caps to 780.
    int height = form.height() - midHeight + rowsHeight + 20;
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : height + 20;
    if (rowsHeight >= midHeight && height > screenHeight - 20) {
        height = screenHeight - 20;
    }
    form.resize(form.width(), height);
    form.centreOnDesktop();
}

} // namespace kolvu
