#pragma once
// The rows a report runs over ("frDSDruck"): a snapshot taken from a row
// source, so that the report never holds a statement open while it lays out,
// previews or waits for the printer.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kolvu::report {

// Where the rows come from: read forward once.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QStringList columns() const = 0;
    // The next row's values in column order; false at the end.
    virtual bool next(std::vector<QVariant>* values) = 0;
};

class ReportData {
public:
    ReportData() = default;
    ReportData(QStringList columns, std::vector<std::vector<QVariant>> rows);
    static ReportData fromSource(RowSource& source);

    const QStringList& columns() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }
    const std::vector<QVariant>& row(int index) const { return m_rows[size_t(index)]; }
    // The column's index ignoring case; -1 when there is none.
    int columnIndex(const QString& name) const;
    // Column index by a lower-case name (what expressions hold).
    int columnIndexLower(const QString& lowerName) const;

private:
    void index();
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    QHash<QString, int> m_byLowerName;
};

} // namespace kolvu::report
