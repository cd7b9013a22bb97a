/*
 * Fills a combo box from the rows of a second data set and writes the chosen row's key into the
 * bound field. The list is rebuilt lazily: changes on the list source only set m_listDirty, and
 * ensureList builds a fresh model at the next display, show, popup or setKeyValue. display maps
 * the field's value to an entry with indexOfKey and, when asked, moves the list data set to that
 * key. A user choice runs through picked and choose, which start an edit, write through the link's
 * onWrite using m_chosenKey, and display again. hidePopup and m_justClosed let picked tell a
 * choice made in the drop-down from other activations.
 */
#include "platform/ui/data/DBLookupComboBox.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/data/DataActions.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace kolvu::ui {

namespace {

// KeyRole holds a row's key on its first-column item; EmptyEntryRole marks the "no key" entry,
// which carries no KeyRole.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int EmptyEntryRole = Qt::UserRole + 2;

// Null matches nothing, not even another null. Values that both convert to integers compare as
// numbers, so 5 and "5" match; all others compare as text.
bool sameKey(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) {
        return false;
    }
    bool aNumber = false;
    bool bNumber = false;
    const qint64 an = a.toLongLong(&aNumber);
    const qint64 bn = b.toLongLong(&bNumber);
    if (aNumber && bNumber) {
        return an == bn;
    }
    return a.toString() == b.toString();
}

} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : QComboBox(parent) {
    m_model = new QStandardItemModel(this);
    setModel(m_model);
    m_link.onDisplay = [this] { display(true); };
    // The link calls this while choose runs writeShowingErrors; m_chosenKey is set only around
    // that call, and a null key clears the field.
    m_link.onWrite = [this] {
        if (db::Field* f = m_link.field()) {
            if (m_chosenKey.isNull()) {
                f->clear();
            } else {
                f->setValue(m_chosenKey);
            }
        }
    };
    // activated comes from user interaction only, so the setCurrentIndex calls in display never
    // trigger a write.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::picked);
}

void DBLookupComboBox::setListSource(db::DataSource* listSource, const QString& keyField,
                                     const QString& listFields) {
    if (m_listSource) {
        disconnect(m_listSource, nullptr, this, nullptr);
    }
    m_listSource = listSource;
    m_keyField = keyField;
    // Example: " Name ; Vorname;" gives the two names "Name" and "Vorname".
    m_listFields = listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& name : m_listFields) {
        name = name.trimmed();
    }
    if (listSource) {
        // Only a change to the key field, a shown field, or the whole record (null field) marks
        // the list stale.
        connect(listSource, &db::DataSource::dataChanged, this, [this](db::Field* changed) {
            if (!changed || changed->name().compare(m_keyField, Qt::CaseInsensitive) == 0 ||
                m_listFields.contains(changed->name(), Qt::CaseInsensitive)) {
                listChanged();
            }
        });
        connect(listSource, &db::DataSource::stateChanged, this, &DBLookupComboBox::listChanged);
    }
    // Several list fields show as columns of the drop-down.
    if (m_listFields.size() > 1) {
        auto* table = new QTableView(this);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setShowGrid(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->horizontalHeader()->setStretchLastSection(true);
        setView(table);
    }
    // The column is clamped to the fields present: index 3 with two fields shows column 1.
    // m_listFieldIndex keeps the requested value for a later setListSource.
    setModelColumn(qBound(0, m_listFieldIndex, qMax(0, int(m_listFields.size()) - 1)));
    m_listDirty = true;
    display(true);
}

void DBLookupComboBox::setListFieldIndex(int index) {
    m_listFieldIndex = index;
    setModelColumn(qBound(0, index, qMax(0, int(m_listFields.size()) - 1)));
}

void DBLookupComboBox::setEmptyText(const QString& text) {
    m_emptyText = text;
    m_listDirty = true;
    display(false);
}

void DBLookupComboBox::refreshList() {
    m_listDirty = true;
    display(false);
}

void DBLookupComboBox::listChanged() {
    // locateList moves the list data set, which fires these signals; this guard keeps that move
    // from marking the list stale.
    if (m_locating) {
        return;
    }
    m_listDirty = true;
    // Not moving the list here: two boxes on one list would move it to and fro.
    if (isVisible()) {
        display(false);
    }
}

void DBLookupComboBox::ensureList() {
    if (!m_listDirty) {
        return;
    }
    m_listDirty = false;
    // The rows go into a model that nothing watches yet, then replace the shown one
    // at once: the box and its view would take in every row as it came.
    auto* model = new QStandardItemModel(this);
    // The guard installs the new model on every return path, so an inactive list or a missing key
    // field still leaves a model holding only the empty entry.
    const auto handOver = qScopeGuard([this, model] {
        const int column = modelColumn();
        setModel(model); // deletes the model it replaces
        m_model = model;
        setModelColumn(column);
    });
    // There is at least one column even without list fields; the key text is shown there then.
    const int columns = qMax(1, int(m_listFields.size()));
    model->setColumnCount(columns);
    if (!m_emptyText.isEmpty()) {
        auto* item = new QStandardItem(m_emptyText);
        item->setData(true, EmptyEntryRole);
        QList<QStandardItem*> row{item};
        for (int c = 1; c < columns; ++c) {
            row << new QStandardItem();
        }
        model->appendRow(row);
    }
    db::DataSet* list = m_listSource ? m_listSource->dataSet() : nullptr;
    if (!list || !list->active()) {
        return;
    }
    db::Field* key = list->findField(m_keyField);
    if (!key) {
        return;
    }
    std::vector<db::Field*> shown;
    for (const QString& name : m_listFields) {
        shown.push_back(list->findField(name));
    }
    // displayRowCount and displayValue follow the data set's filter and order, so entries match
    // what its grid shows.
    const int rows = list->displayRowCount();
    for (int r = 0; r < rows; ++r) {
        const QVariant keyValue = list->displayValue(r, key);
        if (keyValue.isNull()) {
            continue; // a new list row not stored yet
        }
        QList<QStandardItem*> row;
        for (db::Field* f : shown) {
            row << new QStandardItem(f ? list->displayText(r, f) : QString());
        }
        // Without list fields each entry shows its key as text.
        if (row.isEmpty()) {
            row << new QStandardItem(keyValue.toString());
        }
        row.first()->setData(keyValue, KeyRole);
        model->appendRow(row);
    }
}

int DBLookupComboBox::indexOfKey(const QVariant& key) const {
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QStandardItem* item = m_model->item(r, 0);
        // A null key finds the empty entry if there is one; otherwise -1 leaves no entry shown.
        if (key.isNull() ? item->data(EmptyEntryRole).toBool() : sameKey(item->data(KeyRole), key)) {
            return r;
        }
    }
    return -1;
}

void DBLookupComboBox::display(bool moveList) {
    ensureList();
    db::Field* f = m_link.field();
    const QVariant key = f ? f->value() : QVariant();
    setCurrentIndex(indexOfKey(key));
    if (f && moveList) {
        locateList(key);
    }
}

void DBLookupComboBox::locateList(const QVariant& key) {
    db::DataSet* list = m_listSource ? m_listSource->dataSet() : nullptr;
    // The list is moved only while it is browsing, and only when its current row holds a different
    // key, so no needless locate runs.
    if (key.isNull() || !list || list->state() != db::DataSetState::Browse) {
        return;
    }
    db::Field* keyField = list->findField(m_keyField);
    if (!keyField || sameKey(keyField->value(), key)) {
        return;
    }
    // m_locating brackets the locate so listChanged ignores the signals it causes.
    m_locating = true;
    runDataAction([&] { list->locate(m_keyField, key); });
    m_locating = false;
}

QVariant DBLookupComboBox::keyValue() const {
    const int index = currentIndex();
    if (index < 0) {
        return {};
    }
    // The empty entry has no KeyRole, so it yields a null QVariant, as no entry does.
    return m_model->item(index, 0)->data(KeyRole);
}

bool DBLookupComboBox::setKeyValue(const QVariant& key) {
    ensureList();
    const int index = indexOfKey(key);
    // An unknown non-null key writes nothing. A null key without an empty entry still writes NULL
    // through choose(-1).
    if (index < 0 && !key.isNull()) {
        return false;
    }
    if (index >= 0) {
        setCurrentIndex(index);
    }
    return choose(index);
}

void DBLookupComboBox::picked(int index) {
    // std::exchange reads and clears the flag, so only the first activation after a close counts
    // as coming from the list.
    const bool fromList = std::exchange(m_justClosed, false);
    if (choose(index) && fromList && index >= 0 && m_model->item(index, 0)->data(EmptyEntryRole).toBool()) {
        emit emptyEntryChosen();
    }
}

bool DBLookupComboBox::choose(int index) {
    const QVariant key = index >= 0 ? m_model->item(index, 0)->data(KeyRole) : QVariant();
    // "No key" for a data set without rows has nothing to write into: it begins no new row.
    if (key.isNull() && !m_link.editing()) {
        const db::DataSet* set = m_link.dataSet();
        // With no row to write into, display(false) restores the shown entry and the call reports
        // success without starting an insert.
        if (set && set->active() && set->isEmpty()) {
            display(false);
            return true;
        }
    }
    // Read-only or a refused edit: the link is reset and false tells setKeyValue nothing was
    // written.
    if (isReadOnly() || !m_link.startChange()) {
        m_link.reset();
        return false;
    }
    m_chosenKey = key;
    m_link.setModified();
    const bool ok = m_link.writeShowingErrors();
    m_chosenKey = QVariant();
    if (!ok) {
        m_link.reset();
        return false;
    }
    // display(true) also moves the list data set to the newly written key.
    display(true);
    emit changed();
    return true;
}

void DBLookupComboBox::showPopup() {
    if (isReadOnly()) {
        return;
    }
    ensureList();
    if (auto* table = qobject_cast<QTableView*>(view())) {
        // Example: columns of 80 and 120 pixels give the view a minimum width of 224.
        table->resizeColumnsToContents();
        int width = 0;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            width += table->columnWidth(c);
        }
        table->setMinimumWidth(width + 24);
    }
    QComboBox::showPopup();
    // Records whether the drop-down really opened, because hidePopup is also called without one.
    m_popupOpen = view()->isVisible();
}

void DBLookupComboBox::hidePopup() {
    // Qt also calls this when the box is hidden, with or without a drop-down.
    const bool wasOpen = std::exchange(m_popupOpen, false);
    QComboBox::hidePopup();
    if (!wasOpen) {
        return;
    }
    // The list hands its choice over after it has closed; a choice that does not follow
    // at once (Escape, a click elsewhere) never comes.
    m_justClosed = true;
    // A zero-delay timer clears the flag once the current event is handled, so a later keyboard
    // activation is not taken as a choice from the list.
    QTimer::singleShot(0, this, [this] { m_justClosed = false; });
    emit closeUp();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent* event) {
    // A read-only box swallows every key except Tab, Backtab, Escape, Return and Enter, so the
    // keyboard cannot change its entry.
    if (isReadOnly() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab &&
        event->key() != Qt::Key_Escape && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent* event) {
    if (isReadOnly()) {
        // Ignored rather than accepted, so the wheel event goes on to the parent, for example a
        // scroll area.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DBLookupComboBox::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    // Catches list changes that arrived while the box was hidden, since listChanged only
    // redisplays visible boxes.
    if (m_listDirty) {
        display(false);
    }
}

} // namespace kolvu::ui
