#pragma once
// Query: a read-only data set over an SQL statement with named parameters.

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVariant>
#include <vector>

struct sqlite3_stmt;

namespace kolvu::db {

class DataSource;

// A named parameter ":name" of a query's statement.
class Param {
public:
    explicit Param(const QString& name) : m_name(name) {}
    const QString& name() const { return m_name; }
    // The type the value is bound as (Unknown: as the value is).
    FieldType type() const { return m_type; }
    void setType(FieldType type) { m_type = type; }
    const QVariant& value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    // Set explicitly (a master's field then no longer fills it).
    bool bound() const { return m_bound; }
    void setBound(bool bound) { m_bound = bound; }

    void setValue(const QVariant& value);
    void setAsString(const QString& value); // empty text binds as NULL
    void setAsInteger(int value);
    void setAsLargeInt(qint64 value); // codes and ids
    void setAsFloat(double value);
    void setAsDate(const QDate& value); // bound as ISO text
    void setAsDateTime(const QDateTime& value);
    void clear();
    // The value as SQLite gets it.
    QVariant bindValue() const;

private:
    QString m_name;
    FieldType m_type = FieldType::Unknown;
    QVariant m_value;
    bool m_bound = false;
};

// The statement passes through the SQL adapter (table-file names, Paradox-isms)
// before it is prepared. Every value goes in as a parameter. With a master
// data source, parameters not set explicitly take the master's current field of
// the same name (a missing integer id binds as 0), and the query re-opens
// whenever the master's record changes. Columns with the same name get "_1",
// "_2" ("Name", "Name_1").
class Query : public DataSet {
public:
    explicit Query(Database* database = nullptr, const QString& sql = {});
    ~Query() override;

    const QString& sql() const { return m_sql; }
    void setSql(const QString& sql); // closes the query; parameters are re-parsed, values kept by name
    std::vector<Param>& params() { return m_params; }
    Param& paramByName(const QString& name); // ignores case; Error when absent
    Param* findParam(const QString& name);

    // Runs a statement without result rows; returns the rows it changed.
    int execSQL();

    // Runs the open query's statement once more with some parameters set to
    // other values (names without ":") and adds the rows it gives at the end,
    // but for rows already there (by their row id): what a window that shows the
    // newest rows reads after a new row, instead of all it shows. Returns the rows added.
    int appendRows(const QVariantMap& parameterValues);

    DataSource* masterSource() const { return master(); }
    void setMasterSource(DataSource* source);

    bool canModify() const override { return false; }

protected:
    void readRows(RowSink& sink) override;
    int compareRows(const Row& a, const Row& b) const override;

private:
    int rowIdColumn(sqlite3_stmt* statement) const;
    friend class DataSource;
    void bindParams(void* statement) const;
    void masterRecordChanged() override;
    QVariantList masterParamValues() const;

    QString m_sql;
    std::vector<Param> m_params;
    QVariantList m_lastMasterValues;
    int m_keyColumn = -1; // the column whose row ids name the rows; -1: their positions
    // The statement through the SQL adapter, made once for each text.
    const QByteArray& adaptedSql() const;
    mutable QByteArray m_adapted;
    mutable QString m_adaptedFor;

    // The columns a prepared statement gave, kept until SQLite prepares it again
    // for a changed schema: naming and typing them costs more than a small read.
    struct Layout {
        Statement::Layout statement;
        std::vector<Column> columns;
        int keyColumn = -1; // the column that holds its table's row id, if one does
    };
    const Layout& layoutOf(const Statement& statement);
    std::vector<Layout> m_layouts; // most recently used first
};

} // namespace kolvu::db
