#pragma once
// A read-write sqlite3 connection for checking a database file in tests.

#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;

class SqliteFile {
public:
    explicit SqliteFile(const QString& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Rows of a statement, each value as text, integer, real or null; an error gives no rows.
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    QVariant value(const QString& sql, const QVariantList& params = {});
    // Runs a statement; false with lastError() on failure.
    bool exec(const QString& sql, const QVariantList& params = {});
    QString lastError() const { return m_error; }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};
