/*
 * Wraps a raw sqlite3 handle for tests. The constructor opens an existing file read-write and
 * registers the program's SQL functions. `rows()` prepares, binds, steps and converts each row to
 * QVariants. `value()` and `exec()` sit on `rows()`, reading its first cell or the error it leaves
 * in `m_error`.
 */
#include "tests/data/SqliteFile.h"
#include "platform/db/SqliteFunctions.h"

#include <QFile>
#include <sqlite3.h>

SqliteFile::SqliteFile(const QString& path) {
    // Without SQLITE_OPEN_CREATE a missing file fails to open rather than being made; sqlite3 can
    // return a handle even on failure, so it is closed and `m_db` reset, which `isOpen()` then
    // reports.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    kolvu::db::registerSqliteFunctions(m_db);
}

SqliteFile::~SqliteFile() {
    sqlite3_close(m_db);
}

QList<QVariantList> SqliteFile::rows(const QString& sql, const QVariantList& params) {
    QList<QVariantList> result;
    // Cleared first so `exec()` sees only this call's error.
    m_error.clear();
    sqlite3_stmt* stmt = nullptr;
    if (!m_db || sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not open");
        return result;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        // Binding is by position from 1; SQLITE_TRANSIENT makes sqlite copy the text because
        // `utf8` ends with this branch; an invalid QVariant is left unbound.
        if (p.typeId() == QMetaType::QString) {
            const QByteArray utf8 = p.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (p.typeId() == QMetaType::Double) {
            sqlite3_bind_double(stmt, i + 1, p.toDouble());
        } else if (p.isValid()) {
            sqlite3_bind_int64(stmt, i + 1, p.toLongLong());
        }
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            // Text and blob columns both become a QString built from the column's bytes.
            default:
                row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                  sqlite3_column_bytes(stmt, c)));
            }
        }
        result << row;
    }
    // A step error after some rows keeps the rows already read and also sets `m_error`.
    if (rc != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    sqlite3_finalize(stmt);
    return result;
}

QVariant SqliteFile::value(const QString& sql, const QVariantList& params) {
    const QList<QVariantList> r = rows(sql, params);
    // No rows or no columns gives an invalid QVariant, the same as a NULL cell.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

bool SqliteFile::exec(const QString& sql, const QVariantList& params) {
    rows(sql, params);
    return m_error.isEmpty();
}
