/*
 * Holds a report's rows as a snapshot, with a lower-cased name index over the columns. Both
 * construction paths build that index after the columns are set.
 */
#include "platform/report/ReportData.h"

namespace kolvu::report {

ReportData::ReportData(QStringList columns, std::vector<std::vector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {
    index();
}

ReportData ReportData::fromSource(RowSource& source) {
    ReportData data;
    data.m_columns = source.columns();
    std::vector<QVariant> values;
    while (source.next(&values)) {
        // Short rows are padded with invalid QVariants and long rows are cut, so every row matches
        // the column count.
        values.resize(size_t(data.m_columns.size()));
        data.m_rows.push_back(values);
    }
    data.index();
    return data;
}

void ReportData::index() {
    m_byLowerName.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString key = m_columns[i].toLower();
        // The first column wins among names equal ignoring case. For example, with "Name" and
        // "NAME", both map to key "name" and to index 0.
        if (!m_byLowerName.contains(key)) {
            m_byLowerName.insert(key, i);
        }
    }
}

int ReportData::columnIndex(const QString& name) const {
    return columnIndexLower(name.toLower());
}

int ReportData::columnIndexLower(const QString& lowerName) const {
    return m_byLowerName.value(lowerName, -1);
}

} // namespace kolvu::report
