// DataSet: its fields, how they bind to the columns, and calculated and lookup values.

#include "platform/db/DataSet.h"
#include "platform/db/Messages.h"

#include "platform/db/DataSetPrivate.h"

#include <algorithm>
#include <functional>

namespace kolvu::db {

namespace {

// The type an expression column gets from its first values.
ColumnType typeFromCells(const std::vector<DataSet::Row*>& rows,
                         const std::function<CellView(const DataSet::Row&)>& cellOf) {
    ColumnType type;
    const size_t probe = std::min<size_t>(rows.size(), 64);
    for (size_t i = 0; i < probe; ++i) {
        switch (cellOf(*rows[i]).tag) {
        case CellView::Integer:
            type.type = FieldType::Integer;
            return type;
        case CellView::Real:
            type.type = FieldType::Float;
            return type;
        case CellView::Text:
            type.type = FieldType::String;
            return type;
        case CellView::Blob:
            type.type = FieldType::Blob;
            return type;
        default:
            break;
        }
    }
    return type;
}

} // namespace

// Looks up by exact name first, then falls back to a case-insensitive match, so with fields "Name"
// and "NAME" a search for "NAME" returns the second one. Without an exact match, the first
// case-insensitive hit in list order wins.
Field* DataSet::findField(const QString& name) const {
    for (Field* field : m_fieldList) {
        if (field->name() == name) {
            return field;
        }
    }
    for (Field* field : m_fieldList) {
        if (field->name().compare(name, Qt::CaseInsensitive) == 0) {
            return field;
        }
    }
    return nullptr;
}

// This is the throwing form of findField: when the name is missing it raises Error with
// NoSuchField, naming both this data set and the field.
Field& DataSet::fieldByName(const QString& name) const {
    Field* field = findField(name);
    if (!field) {
        throw Error(message(msg::NoSuchField, m_name, name));
    }
    return *field;
}

// If a Data field with this name already exists (for instance one that bindFields created
// automatically), it is marked declared and retyped rather than duplicated. A calculated or lookup
// field with the same name throws FieldTwice instead.
Field* DataSet::addDataField(const QString& name, FieldType type, int size) {
    checkInactive("Felder anlegen");
    if (Field* existing = findField(name)) {
        if (existing->kind() == FieldKind::Data) {
            existing->m_declared = true;
            if (type != FieldType::Unknown) {
                existing->setType(type, size);
            }
            return existing;
        }
        throw Error(message(msg::FieldTwice, m_name, name));
    }
    auto field = std::unique_ptr<Field>(new Field(this, name, type, size, FieldKind::Data));
    field->m_declared = true;
    // Only a known type is fixed. With Unknown, bindFields later copies the column's type and size
    // into the field.
    field->m_typeFixed = type != FieldType::Unknown;
    Field* raw = field.get();
    m_fieldStore.push_back(std::move(field));
    // Clearing the flag makes the next bindFields rebind in full even when sameColumns is set, so
    // the new field gets its column.
    m_fieldsBound = false;
    m_fieldList.push_back(raw);
    raw->m_index = int(m_fieldList.size()) - 1;
    return raw;
}

// Any existing field with the name, data or not, is refused. Calculated fields never take their
// type from a column.
Field* DataSet::addCalculatedField(const QString& name, FieldType type, int size) {
    checkInactive("Felder anlegen");
    if (findField(name)) {
        throw Error(message(msg::FieldTwice, m_name, name));
    }
    auto field = std::unique_ptr<Field>(new Field(this, name, type, size, FieldKind::Calculated));
    field->m_declared = true;
    field->m_typeFixed = true;
    // Each calculated field owns one slot in every row's CalculatedValues: the first gets 0, the
    // second 1, and m_calcSlots ends as the vector length that ensureCalculated allocates.
    field->m_calcSlot = m_calcSlots++;
    Field* raw = field.get();
    m_fieldStore.push_back(std::move(field));
    m_fieldsBound = false;
    m_fieldList.push_back(raw);
    raw->m_index = int(m_fieldList.size()) - 1;
    return raw;
}

// The field is created as a calculated field, taking its slot, and is only then switched to
// Lookup. ensureCalculated fills lookup slots before onCalcFields runs.
Field* DataSet::addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                               DataSet* lookupDataSet, const QString& lookupKeyFields,
                               const QString& lookupResultField) {
    Field* field = addCalculatedField(name, type, size);
    field->m_kind = FieldKind::Lookup;
    field->setLookup({keyFields, lookupDataSet, lookupKeyFields, lookupResultField});
    return field;
}

void DataSet::bindFields(bool sameColumns) {
    // The field list is reused as is; only the types of columns still Unknown are probed again.
    if (sameColumns && m_fieldsBound) {
        // A query opened again with the same text: only what the rows decide can differ.
        retypeExpressionColumns();
        return;
    }
    // Cleared first, so if a declared field with no column throws below, the data set stays
    // unbound.
    m_fieldsBound = false;
    // Automatic fields whose column is gone go; declared ones must find theirs.
    for (auto it = m_fieldStore.begin(); it != m_fieldStore.end();) {
        Field* field = it->get();
        if (field->kind() != FieldKind::Data) {
            ++it;
            continue;
        }
        const auto column = std::find_if(m_columns.begin(), m_columns.end(), [field](const Column& c) {
            return c.name.compare(field->name(), Qt::CaseInsensitive) == 0;
        });
        if (column == m_columns.end()) {
            if (field->m_declared) {
                throw Error(message(msg::NoSuchField, m_name, field->name()));
            }
            it = m_fieldStore.erase(it);
            continue;
        }
        ++it;
    }
    std::vector<Field*> dataFields;
    std::vector<Row*> firstRows;
    // Typing probes at most the first 64 rows of the whole read, in read order.
    for (size_t i = 0; i < std::min<size_t>(m_rows->all.size(), 64); ++i) {
        firstRows.push_back(m_rows->all.at(i));
    }
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Column& column = m_columns[c];
        // Only columns the read left untyped are typed from their cells; typeFromCells may still
        // leave one untyped when no probed cell has one of its four tags.
        if (column.type.type == FieldType::Unknown) {
            column.type =
                typeFromCells(firstRows, [this, c](const Row& row) { return storedCell(row, int(c)); });
        }
        Field* field = nullptr;
        // The first Data field in store order whose name matches the column case-insensitively
        // takes it.
        for (const auto& candidate : m_fieldStore) {
            if (candidate->kind() == FieldKind::Data &&
                candidate->name().compare(column.name, Qt::CaseInsensitive) == 0) {
                field = candidate.get();
                break;
            }
        }
        // Without automatic fields a column no field names is simply skipped. With them a new,
        // undeclared field is made, which a later full rebind may erase again.
        if (!field) {
            if (!m_autoFields) {
                continue;
            }
            m_fieldStore.push_back(std::unique_ptr<Field>(
                new Field(this, column.name, column.type.type, column.type.size, FieldKind::Data)));
            field = m_fieldStore.back().get();
        }
        field->m_column = int(c);
        field->m_declaredType = column.declaredType;
        // A field declared with a known type keeps it; all others follow the column.
        if (!field->m_typeFixed) {
            field->m_type = column.type.type;
            field->m_size = column.type.size;
        }
        // AutoInc columns make their field read-only, which assign enforces.
        if (column.type.type == FieldType::AutoInc) {
            field->m_readOnly = true;
        }
        dataFields.push_back(field);
    }
    // With automatic fields, data fields come in column order followed by the other fields in
    // store order. Otherwise every stored field keeps its store order.
    m_fieldList.clear();
    if (m_autoFields) {
        m_fieldList = dataFields;
        for (const auto& field : m_fieldStore) {
            if (field->kind() != FieldKind::Data) {
                m_fieldList.push_back(field.get());
            }
        }
    } else {
        for (const auto& field : m_fieldStore) {
            m_fieldList.push_back(field.get());
        }
    }
    // Indices are renumbered, because erasing and reordering invalidate those set by addDataField
    // and addCalculatedField.
    for (size_t i = 0; i < m_fieldList.size(); ++i) {
        m_fieldList[i]->m_index = int(i);
    }
    m_fieldsBound = true;
}

// Only columns whose type is still Unknown are probed. The first rows are gathered at most once,
// and only if such a column exists.
void DataSet::retypeExpressionColumns() {
    std::vector<Row*> firstRows;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Column& column = m_columns[c];
        if (column.type.type != FieldType::Unknown) {
            continue;
        }
        if (firstRows.empty()) {
            for (size_t i = 0; i < std::min<size_t>(m_rows->all.size(), 64); ++i) {
                firstRows.push_back(m_rows->all.at(i));
            }
        }
        column.type = typeFromCells(firstRows, [this, c](const Row& row) { return storedCell(row, int(c)); });
        for (Field* field : m_fieldList) {
            // Fields with a fixed type, and fields of other columns, keep their type.
            if (field->kind() == FieldKind::Data && field->m_column == int(c) && !field->m_typeFixed) {
                field->m_type = column.type.type;
                field->m_size = column.type.size;
            }
        }
    }
}

// One name yields the plain value; several yield a QVariantList in the order given. An unknown
// name throws through fieldByName.
QVariant DataSet::fieldValues(const QString& fieldNames) const {
    const QStringList names = splitFieldNames(fieldNames);
    if (names.size() == 1) {
        return fieldByName(names.first()).value();
    }
    QVariantList values;
    for (const QString& name : names) {
        values.append(fieldByName(name).value());
    }
    return values;
}

// ---------------------------------------------------------------- reading and writing fields

const DataSet::Row* DataSet::readRow() const {
    // Precedence: the override row (during a calculation or filter), then the edit buffer, then
    // the cursor's row in the view. With an empty view or the cursor out of range, the result is
    // nullptr.
    if (m_override) {
        return m_override;
    }
    if (m_edit) {
        return m_edit.get();
    }
    ensureRows();
    if (m_cursor >= 0 && m_cursor < viewSize()) {
        return viewRow(m_cursor);
    }
    return nullptr;
}

// Data fields read their cell, and a column index outside m_columns reads as null. Calculated and
// lookup fields first bring the row's values up to date, then read their slot.
QVariant DataSet::storedOf(const Field& field) const {
    const Row* row = readRow();
    if (!row) {
        return {};
    }
    if (field.m_kind == FieldKind::Data) {
        if (field.m_column < 0 || size_t(field.m_column) >= m_columns.size()) {
            return {};
        }
        return rowValue(*row, field.m_column);
    }
    ensureCalculated(*row);
    const CalculatedValues* calc = row->calc.get();
    return calc && size_t(field.m_calcSlot) < calc->values.size() ? calc->values[size_t(field.m_calcSlot)]
                                                                  : QVariant();
}

bool DataSet::storedIsNull(const Field& field) const {
    const Row* row = readRow();
    if (!row) {
        return true;
    }
    // For a stored row the cell is tested directly without building a QVariant; the edit buffer
    // and calculated fields go through storedOf.
    if (field.m_kind == FieldKind::Data && row != m_edit.get()) {
        return field.m_column < 0 || size_t(field.m_column) >= m_columns.size() ||
               cellOf(*row, field.m_column).isNull();
    }
    return storedOf(field).isNull();
}

// Returns scratch only for a text cell of a Data field on a stored row; nullptr means no text cell
// could be read this way.
const QString* DataSet::storedText(const Field& field, QString& scratch) const {
    const Row* row = readRow();
    if (!row || field.m_kind != FieldKind::Data || row == m_edit.get() || field.m_column < 0 ||
        size_t(field.m_column) >= m_columns.size()) {
        return nullptr;
    }
    const CellView cell = cellOf(*row, field.m_column);
    if (cell.tag != CellView::Text) {
        return nullptr;
    }
    cell.textInto(scratch);
    return &scratch;
}

// The integer counterpart of storedText: *value is written only when true is returned.
bool DataSet::storedInteger(const Field& field, qint64* value) const {
    const Row* row = readRow();
    if (!row || field.m_kind != FieldKind::Data || row == m_edit.get() || field.m_column < 0 ||
        size_t(field.m_column) >= m_columns.size()) {
        return false;
    }
    const CellView cell = cellOf(*row, field.m_column);
    if (cell.tag != CellView::Integer) {
        return false;
    }
    *value = cell.integer();
    return true;
}

QVariant DataSet::oldStoredOf(const Field& field) const {
    // While an existing row is edited, m_editRow still holds its values before the edit. An
    // inserted row has no old data values, so they read as null.
    if (field.m_kind == FieldKind::Data && !m_override && m_editRow && field.m_column >= 0) {
        return rowValue(*m_editRow, field.m_column);
    }
    if (field.m_kind == FieldKind::Data && !m_override && m_state == DataSetState::Insert) {
        return {};
    }
    return storedOf(field);
}

// Calculated and lookup fields are writable only inside a calculation, on its override row, that
// is, from onCalcFields. Data fields need edit mode, no calculation, write access and a bound
// column.
void DataSet::assign(Field& field, const QVariant& stored) {
    if (field.m_kind != FieldKind::Data) {
        if (!m_calculating || !m_override) {
            throw Error(message(msg::CalculatedOnlyWhileCalculating, m_name, field.name()));
        }
        m_override->calc->values[size_t(field.m_calcSlot)] = stored;
        return;
    }
    if (m_calculating) {
        throw Error(message(msg::NoChangeWhileCalculating, m_name, field.name()));
    }
    if (!isEditing() || m_override) {
        throw Error(message(msg::NotEditing, m_name));
    }
    if (field.readOnly() || field.type() == FieldType::AutoInc) {
        throw Error(message(msg::FieldReadOnly, field.displayLabel()));
    }
    if (field.m_column < 0) {
        throw Error(message(msg::FieldWithoutColumn, m_name, field.name()));
    }
    QVariant& slot = m_editValues[size_t(field.m_column)];
    if (field.events().onValidate) {
        // The check sees the new value in the field; a refusal restores the old one.
        const QVariant previous = slot;
        // Validation sees the new value in the edit buffer. On a throw, the old value is put back
        // only while the edit buffer still exists.
        slot = stored;
        try {
            field.events().onValidate(field);
        } catch (...) {
            if (m_edit) {
                m_editValues[size_t(field.m_column)] = previous;
            }
            throw;
        }
        // If the validate handler ended the edit, the value is neither marked assigned nor
        // announced.
        if (!m_edit) {
            return;
        }
    } else {
        slot = stored;
    }
    m_assigned[size_t(field.m_column)] = true;
    m_modified = true;
    if (m_edit->calc) {
        // Resetting the generation makes the edit row's calculated values recompute on the next
        // read, provided m_calcGeneration is not itself 0.
        m_edit->calc->generation = 0;
    }
    if (field.events().onChange) {
        field.events().onChange(field);
    }
    notifyDataChange(&field);
}

void DataSet::ensureCalculated(const Row& row) const {
    if (m_calcSlots == 0) {
        return;
    }
    if (row.has(Row::Partial) && &row != m_edit.get()) {
        // Read first: reading the row's page during the calculation would drop its values.
        const_cast<DataSet*>(this)->loadPage(const_cast<Row&>(row));
    }
    // The slot vector is rebuilt when calculated fields were added since it was allocated.
    if (!row.calc || row.calc->values.size() != size_t(m_calcSlots)) {
        row.calc = std::make_unique<CalculatedValues>();
        row.calc->values.assign(size_t(m_calcSlots), QVariant());
    }
    // While any calculation runs, reads of other rows return their current values instead of
    // recursing into another calculation.
    if (row.calc->generation == m_calcGeneration || m_calculating) {
        return;
    }
    // The generation is set before computing, so reads of this same row from onCalcFields return
    // instead of starting over.
    row.calc->generation = m_calcGeneration;
    // Slots the handler does not assign read as null rather than keeping values from the previous
    // calculation.
    std::fill(row.calc->values.begin(), row.calc->values.end(), QVariant());
    // Field reads and assign now target this row, and the RAII guards restore the previous row and
    // flag even if a handler throws.
    ReadOverride scope(m_override, &row);
    struct Calculating {
        bool& flag;
        bool saved;
        explicit Calculating(bool& f) : flag(f), saved(f) { flag = true; }
        ~Calculating() { flag = saved; }
    } calculating(m_calculating);
    // Lookups are filled before onCalcFields, so the handler can read them.
    for (Field* field : m_fieldList) {
        if (field->kind() == FieldKind::Lookup) {
            row.calc->values[size_t(field->m_calcSlot)] = lookupFieldValue(*field, row);
        }
    }
    if (m_events.onCalcFields) {
        m_events.onCalcFields(const_cast<DataSet&>(*this));
    }
}

// The keys come from fieldValues, which reads the override row set by ensureCalculated. No lookup
// data set, an inactive one, or any null key gives null.
QVariant DataSet::lookupFieldValue(const Field& field, const Row&) const {
    const Field::LookupDefinition& definition = field.lookup();
    if (!definition.lookupDataSet || !definition.lookupDataSet->active()) {
        return {};
    }
    const QVariant keys = fieldValues(definition.keyFields);
    if (keys.typeId() == QMetaType::QVariantList) {
        for (const QVariant& key : keys.toList()) {
            if (key.isNull()) {
                return {};
            }
        }
    } else if (keys.isNull()) {
        return {};
    }
    const QVariant found = definition.lookupDataSet->lookupInWholeSet(definition.lookupKeyFields, keys,
                                                                      definition.lookupResultField);
    QVariant stored;
    QString error;
    // The found value is converted to this field's type and size; a failed conversion yields null
    // and its error text is dropped.
    if (!storedValue(field.type(), field.size(), found, &stored, &error)) {
        return {};
    }
    return stored;
}

} // namespace kolvu::db
