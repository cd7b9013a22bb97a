// DataSet: filter, Locate, Lookup and bookmarks.

#include "platform/db/DataSet.h"

#include "platform/db/DataSetPrivate.h"

#include <cmath>

namespace kolvu::db {

namespace {

bool isNumber(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
}

// What a search value is compared as, for one key field.
struct SearchKey {
    const Field* field = nullptr;
    bool text = false; // compared as text (case and prefix options apply)
    QString textValue;
    QVariant stored; // the stored form otherwise
};

// The key of a searched value, compared with stored values without building
// their keys: matches(stored) is locateKey(stored, folded) == the value's key.
class LocateProbe {
public:
    LocateProbe(const QVariant& value, bool folded) : m_key(locateKey(value, folded)), m_folded(folded) {
        if (m_key.startsWith(QLatin1Char('\x02'))) {
            const QString digits = m_key.mid(1);
            m_integer = digits.toLongLong(&m_isInteger);
            m_isInteger = m_isInteger && QString::number(m_integer) == digits;
        }
    }
    bool matches(const QVariant& stored) const {
        if (!m_folded && holds<QString>(stored)) {
            return *static_cast<const QString*>(stored.constData()) == m_key;
        }
        if (holds<qint64>(stored)) {
            return m_isInteger && *static_cast<const qint64*>(stored.constData()) == m_integer;
        }
        return locateKey(stored, m_folded) == m_key;
    }
    size_t hash() const { return qHash(m_key, 0); }

private:
    QString m_key;
    bool m_folded = false;
    bool m_isInteger = false;
    qint64 m_integer = 0;
};

} // namespace

QString locateKey(const QVariant& stored, bool folded) {
    switch (stored.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("\x01");
    case QMetaType::QString:
        return folded ? stored.toString().toCaseFolded() : stored.toString();
    case QMetaType::LongLong:
        return QLatin1Char('\x02') + QString::number(stored.toLongLong());
    case QMetaType::Double: {
        const double d = stored.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) {
            return QLatin1Char('\x02') + QString::number(qint64(d));
        }
        return QLatin1Char('\x03') + QString::number(d, 'g', 17);
    }
    default:
        return QLatin1Char('\x04') + stored.toString();
    }
}

size_t locateHash(const QVariant& stored, bool folded) {
    if (!folded && holds<QString>(stored)) {
        return qHash(*static_cast<const QString*>(stored.constData()), 0);
    }
    return qHash(locateKey(stored, folded), 0);
}

bool storedEqual(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) {
        return a.isNull() && b.isNull();
    }
    if (isNumber(a) && isNumber(b)) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            return a.toLongLong() == b.toLongLong();
        }
        return a.toDouble() == b.toDouble();
    }
    return a == b;
}

// ---------------------------------------------------------------- filter

void DataSet::compileFilter() {
    m_filter.reset();
    if (m_filterText.trimmed().isEmpty()) {
        return;
    }
#ifdef KOLVU_DB_HAVE_FILTER_EXPRESSION
    QString error;
    auto expression = FilterExpression::parse(m_filterText, &error);
    if (!expression) {
        throw Error(QStringLiteral("Der Filter \"%1\" ist ungültig: %2").arg(m_filterText, error));
    }
    // Field names are resolved once, so each row is read by position.
    if (!expression->bind(
            [this](const QString& name) {
                const Field* field = findField(name);
                return field ? field->index() : -1;
            },
            &error)) {
        throw Error(QStringLiteral("Der Filter \"%1\" ist ungültig: %2").arg(m_filterText, error));
    }
    m_filter = std::make_unique<Filter>();
    m_filter->expression = std::move(expression);
#else
    throw Error(QStringLiteral("Der Filter \"%1\" kann nicht ausgewertet werden.").arg(m_filterText));
#endif
}

void DataSet::setFilter(const QString& text) {
    if (text == m_filterText) {
        return;
    }
    if (!active() || !m_filtered) {
        m_filterText = text;
        m_filter.reset();
        return;
    }
    checkBrowseMode();
    const QString previous = m_filterText;
    m_filterText = text;
    try {
        compileFilter();
    } catch (...) {
        m_filterText = previous;
        compileFilter();
        throw;
    }
    rebuildView();
    first();
}

void DataSet::setFiltered(bool filtered) {
    if (filtered == m_filtered) {
        return;
    }
    if (!active()) {
        m_filtered = filtered;
        return;
    }
    checkBrowseMode();
    if (filtered) {
        compileFilter();
    } else {
        m_filter.reset();
    }
    m_filtered = filtered;
    rebuildView();
    first();
}

void DataSet::setFilterOptions(FilterOptions options) {
    if (options == m_filterOptions) {
        return;
    }
    m_filterOptions = options;
    if (active() && m_filtered) {
        refilter();
    }
}

void DataSet::refilter() {
    checkActive();
    checkBrowseMode();
    if (m_filtered) {
        compileFilter();
    }
    rebuildView();
    first();
}

bool DataSet::acceptRow(Row& row) {
    ReadOverride scope(m_override, &row);
#ifdef KOLVU_DB_HAVE_FILTER_EXPRESSION
    if (m_filter && m_filter->expression) {
        const auto value = [this](int index) -> QVariant {
            return index >= 0 && index < int(m_fieldList.size()) ? m_fieldList[size_t(index)]->value()
                                                                 : QVariant();
        };
        try {
            if (!m_filter->expression->matchesIndexed(
                    value, m_filterOptions.testFlag(FilterOption::CaseInsensitive),
                    !m_filterOptions.testFlag(FilterOption::NoPartialCompare))) {
                return false;
            }
        } catch (const FilterError& error) {
            throw Error(error.message());
        }
    }
#endif
    return !m_events.onFilterRecord || m_events.onFilterRecord(*this);
}

// A filter reads a few fields of each row, scattered over its values: fetch
// the values of a row ahead, so that the filter does not wait for each of them.
void DataSet::prefetchRow(size_t index) const {
    if (index + 2 < m_rows.size()) {
        __builtin_prefetch(m_rows[index + 2].get());
    }
    if (index < m_rows.size()) {
        const std::vector<QVariant>& values = m_rows[index]->values;
        const char* from = reinterpret_cast<const char*>(values.data());
        const char* to = reinterpret_cast<const char*>(values.data() + values.size());
        for (const char* line = from; line < to; line += 64) {
            __builtin_prefetch(line);
        }
    }
}

void DataSet::rebuildView() {
    m_renumberFrom = SIZE_MAX;
    for (Row* row : m_view) {
        row->viewPos = -1;
    }
    m_view.clear();
    m_view.reserve(m_rows.size());
    const bool filtering = m_filtered && (m_filter || m_events.onFilterRecord);
    const size_t count = m_rows.size();
    for (size_t i = 0; i < count; ++i) {
        Row* row = m_rows[i].get();
        if (filtering) {
            prefetchRow(i + 2);
        }
        if (!filtering || acceptRow(*row)) {
            row->viewPos = int(m_view.size());
            m_view.push_back(row);
        } else {
            row->viewPos = -1;
        }
    }
    m_cursor = m_view.empty() ? -1 : std::clamp(m_cursor, 0, int(m_view.size()) - 1);
}

// ---------------------------------------------------------------- locate and lookup

void DataSet::resetLocateIndexes() {
    m_locateIndexes.clear();
    m_keyIndex.reset();
}

DataSet::Row* DataSet::findByKey(qint64 key) const {
    if (!m_keyIndex) {
        m_keyIndex = std::make_unique<KeyIndex>();
        m_keyIndex->rows.reserve(qsizetype(m_rows.size()));
        for (const auto& row : m_rows) {
            m_keyIndex->rows.insert(row->key, row.get());
        }
    }
    return m_keyIndex->rows.value(key, nullptr);
}

DataSet::Row* DataSet::findRow(const QString& keyFields, const QVariant& values, LocateOptions options,
                               bool wholeSet) const {
    const QStringList names = splitFieldNames(keyFields);
    if (names.isEmpty()) {
        throw Error(QStringLiteral("%1: Keine Suchfelder angegeben.").arg(m_name));
    }
    QVariantList list;
    if (names.size() == 1) {
        list.append(values.typeId() == QMetaType::QVariantList && values.toList().size() == 1
                        ? values.toList().first()
                        : values);
    } else {
        list = values.toList();
        if (list.size() != names.size()) {
            throw Error(
                QStringLiteral("%1: Die Anzahl der Suchwerte passt nicht zu den Suchfeldern.").arg(m_name));
        }
    }
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    std::vector<SearchKey> keys;
    for (qsizetype i = 0; i < names.size(); ++i) {
        SearchKey key;
        key.field = &fieldByName(names.at(i));
        const QVariant& value = list.at(i);
        const FieldType type = key.field->type();
        if (isTextType(type) || (type == FieldType::Unknown && value.typeId() == QMetaType::QString)) {
            key.text = true;
            key.textValue = value.isNull() ? QString() : value.toString();
        } else {
            QString error;
            if (!storedValue(type, 0, value, &key.stored, &error)) {
                return nullptr; // "abc" is no inventory number: nothing matches
            }
        }
        keys.push_back(key);
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto matches = [&](const Row& row) {
        ReadOverride scope(m_override, &row);
        for (const SearchKey& key : keys) {
            const QVariant& stored = storedOf(*key.field);
            if (key.text) {
                const QString actual = stored.isNull() ? QString() : stored.toString();
                if (partial ? !actual.startsWith(key.textValue, cs)
                            : actual.compare(key.textValue, cs) != 0) {
                    return false;
                }
            } else if (!storedEqual(stored, key.stored)) {
                return false;
            }
        }
        return true;
    };
    const SearchKey& first = keys.front();
    if (!partial && first.field->kind() == FieldKind::Data && first.field->m_column >= 0 &&
        m_rows.size() > 64) {
        // Exact search on a column: only rows whose key equals the value's are candidates.
        const size_t column = size_t(first.field->m_column);
        const bool folded = first.text && caseInsensitive;
        const QVariant probe =
            first.text ? (first.textValue.isEmpty() ? QVariant() : QVariant(first.textValue)) : first.stored;
        const LocateProbe key(probe, folded);
        const auto candidate = [&](const Row& row) {
            return key.matches(row.values[column]) && matches(row);
        };
        LocateIndex* index = nullptr;
        for (const auto& existing : m_locateIndexes) {
            if (existing->column == int(column) && existing->folded == folded) {
                index = existing.get();
                break;
            }
        }
        if (!index) {
            // The first search of a column scans: a code scanned once after opening
            // must not wait for an index.
            auto noted = std::make_unique<LocateIndex>();
            noted->column = int(column);
            noted->folded = folded;
            m_locateIndexes.push_back(std::move(noted));
        } else if (!index->built) {
            index->rows.reserve(m_rows.size());
            for (const auto& row : m_rows) {
                index->rows.emplace_back(locateHash(row->values[column], folded), row.get());
            }
            std::stable_sort(index->rows.begin(), index->rows.end(), LocateIndex::before);
            index->built = true;
        }
        if (index && index->built) {
            const LocateIndex::Entry probeEntry(key.hash(), nullptr);
            const auto [from, to] =
                std::equal_range(index->rows.begin(), index->rows.end(), probeEntry, LocateIndex::before);
            Row* best = nullptr;
            settleViewPositions();
            for (auto entry = from; entry != to; ++entry) {
                Row* row = entry->second;
                if (!wholeSet && row->viewPos < 0) {
                    continue;
                }
                if (best && (wholeSet ? false : row->viewPos >= best->viewPos)) {
                    continue;
                }
                if (candidate(*row)) {
                    best = row;
                    if (wholeSet) {
                        break;
                    }
                }
            }
            return best;
        }
        if (wholeSet) {
            for (const auto& row : m_rows) {
                if (candidate(*row)) {
                    return row.get();
                }
            }
            return nullptr;
        }
        // The rows lie scattered on the heap: fetch the row, its value and its
        // text a few rows ahead, so that the scan is not one cache miss after another.
        const size_t count = m_view.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + 16 < count) {
                __builtin_prefetch(m_view[i + 16]);
            }
            if (i + 8 < count) {
                __builtin_prefetch(m_view[i + 8]->values.data() + column);
            }
            if (i + 4 < count) {
                const QVariant& ahead = m_view[i + 4]->values[column];
                if (holds<QString>(ahead)) {
                    __builtin_prefetch(static_cast<const QString*>(ahead.constData())->constData());
                }
            }
            if (candidate(*m_view[i])) {
                return m_view[i];
            }
        }
        return nullptr;
    }
    if (wholeSet) {
        for (const auto& row : m_rows) {
            if (matches(*row)) {
                return row.get();
            }
        }
        return nullptr;
    }
    for (Row* row : m_view) {
        if (matches(*row)) {
            return row;
        }
    }
    return nullptr;
}

bool DataSet::locate(const QString& keyFields, const QVariant& values, LocateOptions options) {
    checkActive();
    checkBrowseMode();
    Row* row = findRow(keyFields, values, options, false);
    if (!row) {
        return false;
    }
    settleViewPositions();
    scrollTo(row->viewPos);
    return true;
}

QVariant DataSet::lookup(const QString& keyFields, const QVariant& values, const QString& resultFields) {
    checkActive();
    Row* row = findRow(keyFields, values, {}, false);
    return row ? valuesOfRow(*row, resultFields) : QVariant();
}

QVariant DataSet::lookupInWholeSet(const QString& keyFields, const QVariant& values,
                                   const QString& resultField) const {
    if (!active()) {
        return {};
    }
    Row* row = findRow(keyFields, values, {}, true);
    return row ? valuesOfRow(*row, resultField) : QVariant();
}

QVariant DataSet::valuesOfRow(const Row& row, const QString& fieldNames) const {
    ReadOverride scope(m_override, &row);
    return fieldValues(fieldNames);
}

// ---------------------------------------------------------------- bookmarks

Bookmark DataSet::bookmark() const {
    if (!active()) {
        return {};
    }
    if (m_editRow) {
        return {m_editRow->key, true};
    }
    if (m_state == DataSetState::Insert || m_cursor < 0) {
        return {};
    }
    return {m_view[size_t(m_cursor)]->key, true};
}

bool DataSet::bookmarkValid(const Bookmark& bookmark) const {
    if (!bookmark.valid || !active()) {
        return false;
    }
    const Row* row = findByKey(bookmark.key);
    return row && row->viewPos >= 0;
}

bool DataSet::gotoBookmark(const Bookmark& bookmark) {
    checkActive();
    checkBrowseMode();
    if (!bookmark.valid) {
        return false;
    }
    const Row* row = findByKey(bookmark.key);
    if (!row || row->viewPos < 0) {
        return false;
    }
    scrollTo(viewPosition(*row));
    return true;
}

} // namespace kolvu::db
