/*
 * Checks and compacts the database file, re-creates a table's schema indexes, and converts column
 * types by copying a table into a rebuilt one. rebuildDatabase runs integrity_check, tries REINDEX
 * once, and throws with the first remaining problem; otherwise it runs VACUUM while no other
 * session has the file. convertColumns reads the stored columns and CREATE text, builds a new
 * definition and a carry-over expression per column, then in one transaction copies the rows into
 * kolvu_umbau, swaps the names, replays the saved index SQL and restores sqlite_sequence.
 * conversionsToSchema supplies Copy conversions for type changes within text or within numbers.
 */
#include "data/Reorganisation.h"

#include "common/StringTable.h"
#include "platform/core/Text.h"
#include "platform/db/SessionRegistry.h"

#include <QDir>

namespace kolvu::reorg {

namespace {

QString q(const QString& identifier) {
    return db::Database::quoteIdentifier(identifier);
}

// The report of PRAGMA integrity_check without its heading lines; empty when the file is sound.
QStringList integrityProblems(db::Database& database) {
    QStringList problems;
    const db::SqlRows rows = database.select(QStringLiteral("PRAGMA integrity_check"));
    for (const QVariantList& row : rows.rows) {
        const QString line = row.value(0).toString();
        // A sound file gives the single line "ok"; lines starting with "***" are headings and are
        // skipped.
        if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("***"))) {
            problems << line;
        }
    }
    return problems;
}

bool isText(db::FieldType type) {
    return type == db::FieldType::String || type == db::FieldType::Memo;
}

bool isNumber(db::FieldType type) {
    return type == db::FieldType::Integer || type == db::FieldType::Float || type == db::FieldType::Currency;
}

QString normalizedType(const QString& declared) {
    // "varchar( 40 )" becomes "VARCHAR(40)", so case and spacing alone never count as a type
    // change.
    QString type = declared.simplified().toUpper();
    type.remove(QLatin1Char(' '));
    return type;
}

// The value of column x carried into a column of the target's kind.
QString carried(const QString& x, const Conversion& conversion) {
    // A whole number stored as integer or real loses its decimals: 1067.0 gives "1067", 2.5 gives
    // "2.5". Text passes through CAST AS TEXT, and NULL stays NULL.
    const QString number =
        QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') AND %1 = CAST(%1 AS INTEGER) "
                       "THEN CAST(CAST(%1 AS INTEGER) AS TEXT) ELSE CAST(%1 AS TEXT) END")
            .arg(x);
    QString value;
    switch (conversion.carry) {
    case Carry::Copy:
        value = x;
        break;
    case Carry::NumberAsText:
        value = number;
        break;
    case Carry::ReadingAge:
        // Only a numeric 0 becomes NULL; a stored text "0" has typeof 'text' and is kept as "0".
        value = QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') AND %1 = 0 THEN NULL ELSE %2 END")
                    .arg(x, number);
        break;
    }
    const schema::Column& target = conversion.target;
    if (target.type == schema::ColumnType::String || target.type == schema::ColumnType::YesNo) {
        // An empty text is stored as NULL, and text never exceeds its column.
        value = QStringLiteral("NULLIF(substr(%1, 1, %2), '')").arg(value).arg(target.width);
    }
    return value;
}

// Rebuilds an unconverted column's definition from its stored info. AUTOINCREMENT goes only on a
// primary-key column, and only when the table's CREATE text contains it. The default is appended
// as stored.
QString definitionOf(const db::ColumnInfo& info, bool autoIncrement) {
    QString text = q(info.name);
    if (!info.declaredType.isEmpty()) {
        text += QLatin1Char(' ') + info.declaredType;
    }
    if (info.primaryKey > 0) {
        text += QStringLiteral(" PRIMARY KEY");
        if (autoIncrement) {
            text += QStringLiteral(" AUTOINCREMENT");
        }
    }
    if (info.notNull) {
        text += QStringLiteral(" NOT NULL");
    }
    if (!info.defaultValue.isEmpty()) {
        text += QStringLiteral(" DEFAULT ") + info.defaultValue;
    }
    return text;
}

// The conversion is needed and keeps every value: same declared type and
// constraint means done; a text never becomes narrower.
bool needsConversion(const db::ColumnInfo& stored, const schema::Column& target) {
    const QString targetType = target.sqlType();
    if (normalizedType(stored.declaredType) == normalizedType(targetType) &&
        stored.notNull == target.required) {
        return false;
    }
    const db::ColumnType from = db::columnTypeFromDeclared(stored.declaredType);
    const db::ColumnType to = db::columnTypeFromDeclared(targetType);
    // A stored VARCHAR(40) converts to VARCHAR(60) but not to VARCHAR(20), and a Memo never
    // becomes a String; the column then keeps its stored definition.
    if (isText(from.type) && to.type == db::FieldType::String) {
        return from.type == db::FieldType::String && to.size >= from.size;
    }
    // Every other pair that differs in type or NOT NULL, such as a number to text, converts.
    return true;
}

} // namespace

bool othersUseDatabase(db::Database& database) {
    db::SessionRegistry* sessions = database.sessions();
    // Without a session registry, nobody else is counted.
    return sessions && sessions->othersOpen();
}

RebuildResult rebuildDatabase(db::Database& database) {
    if (othersUseDatabase(database)) {
        return OthersUseDatabase;
    }
    const QString file = QDir::toNativeSeparators(database.filePath());
    // The error names the file with native separators plus the detail from the check or the failed
    // statement.
    auto damaged = [&](const QString& what) { return db::Error(S(60849, file, what)); };
    QStringList problems;
    try {
        problems = integrityProblems(database);
        if (!problems.isEmpty()) {
            // Damage in an index is mended by building the index anew from its table.
            database.exec(QStringLiteral("REINDEX"));
            problems = integrityProblems(database);
        }
    } catch (const db::Error& error) {
        // Any db::Error from the check or REINDEX is reported as damage to the file.
        throw damaged(error.message());
    }
    if (!problems.isEmpty()) {
        // Only the first line that remains after REINDEX is reported.
        throw damaged(problems.first());
    }
    // Compacting rewrites the whole file: only while nobody else reads it.
    if (!othersUseDatabase(database)) {
        database.exec(QStringLiteral("VACUUM"));
    }
    return RebuildDone;
}

const QList<ReorganisedTable>& reorganisedTables() {
    // The static list is built once, on the first call, in the order of entries.
    static const QList<ReorganisedTable> tables = [] {
        struct Entry {
            const char* table;
            const char* phase;
            const char* caption;
        };
        static const Entry entries[] = {
            {"Kind", "Schülerdaten", "KIND"},
            {"Autor", "Autoren", "AUTOR"},
            {"buch", "Bücher", "BUCH"},
            {"verlag", "Verlage", "VERLAG"},
            {"protokoll", "Protokoll", "PROTOKOLL"},
            {"Medientyp", "Medientyp", "MEDIENTYP"},
            {"Antolin", "Antolin", "ANTOLIN"},
        };
        QList<ReorganisedTable> list;
        for (const Entry& entry : entries) {
            list << ReorganisedTable{schema::table(utf8(entry.table)), utf8(entry.phase),
                                     utf8(entry.caption)};
        }
        return list;
    }();
    return tables;
}

void recreateIndexes(db::Database& database, const schema::Table& table) {
    const QString name = database.resolveTable(table.sqlName());
    // An empty resolved name means the table is not in the file.
    if (name.isEmpty()) {
        throw db::Error(S(60848, table.fileName));
    }
    db::Transaction transaction(database);
    // Indexes whose sql is NULL are the automatic ones for PRIMARY KEY or UNIQUE; they cannot be
    // dropped and stay.
    const db::SqlRows existing = database.select(
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL"),
        QVariantList{name});
    // All old indexes go before any is created, so a schema index with an existing name does not
    // collide.
    for (const QVariantList& row : existing.rows) {
        database.exec(QStringLiteral("DROP INDEX %1").arg(q(row.value(0).toString())));
    }
    for (const schema::Index& index : table.indexes) {
        database.exec(schema::createIndexSql(table, index));
    }
    transaction.commit();
}

bool convertColumns(db::Database& database, const QString& tableName, const QList<Conversion>& conversions,
                    const std::function<void(const QString& sql)>& beforeStatement) {
    const QString table = database.resolveTable(tableName);
    if (table.isEmpty()) {
        // A missing table reports false, like a table that needs nothing.
        return false;
    }
    const QVector<db::ColumnInfo> columns = database.columns(table);
    QStringList definitions;
    QStringList names;
    QStringList values;
    bool converting = false;
    const QString createSql =
        database
            .selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1"),
                         QVariantList{table})
            .toString();
    // The whole CREATE text is searched case-insensitively.
    const bool autoIncrement = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    for (const db::ColumnInfo& column : columns) {
        const Conversion* conversion = nullptr;
        // Names match case-insensitively; when two conversions name the same column, the last one
        // wins.
        for (const Conversion& c : conversions) {
            if (c.target.name.compare(column.name, Qt::CaseInsensitive) == 0) {
                conversion = &c;
            }
        }
        names << q(column.name);
        // A primary-key column is never converted and keeps its stored definition.
        if (conversion && column.primaryKey == 0 && needsConversion(column, conversion->target)) {
            schema::Column target = conversion->target;
            // The stored name is kept, so one column list serves both the INSERT and the SELECT.
            target.name = column.name;
            definitions << schema::columnSql(target);
            values << carried(q(column.name), *conversion);
            converting = true;
        } else {
            definitions << definitionOf(column, autoIncrement);
            values << q(column.name);
        }
    }
    // Nothing to convert: false is returned before any statement or transaction.
    if (!converting) {
        return false;
    }

    auto run = [&](const QString& sql, const QVariantList& params = {}) {
        if (beforeStatement) {
            beforeStatement(sql);
        }
        database.exec(sql, params);
    };
    const QString rebuilt = QStringLiteral("kolvu_umbau");
    db::Transaction unit(database);
    // The index SQL is read before the old table is dropped, because dropping a table drops its
    // indexes.
    const QStringList indexSql = [&] {
        QStringList list;
        const db::SqlRows rows = database.select(
            QStringLiteral(
                "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL"),
            QVariantList{table});
        for (const QVariantList& row : rows.rows) {
            list << row.value(0).toString();
        }
        return list;
    }();
    const bool hasSequence = database.tableExists(QStringLiteral("sqlite_sequence"));
    // The table's sequence value is read before the drop, which takes away the table's row in
    // sqlite_sequence.
    const QVariant nextId =
        hasSequence ? database.selectValue(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"),
                                           QVariantList{table})
                    : QVariant();

    // A scratch table left under the fixed name is removed before it is created anew.
    run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(q(rebuilt)));
    run(QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
            .arg(q(rebuilt), definitions.join(QStringLiteral(",\n  "))));
    // Every column is named, the primary key too, so rows keep their ids.
    run(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
            .arg(q(rebuilt), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), q(table)));
    run(QStringLiteral("DROP TABLE %1").arg(q(table)));
    run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(rebuilt), q(table)));
    for (const QString& sql : indexSql) {
        run(sql);
    }
    if (!nextId.isNull()) {
        // Ids of rows deleted at the end are not given out again.
        run(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?1) WHERE name = ?2"),
            QVariantList{nextId, table});
        // No row was updated when none carries the table's name, so it is inserted.
        if (database.changes() == 0) {
            run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?2, ?1)"),
                QVariantList{nextId, table});
        }
    }
    // Nothing is committed unless every statement above has run.
    unit.commit();
    return true;
}

QList<Conversion> conversionsToSchema(db::Database& database, const schema::Table& table) {
    QList<Conversion> list;
    for (const db::ColumnInfo& stored : database.columns(table.sqlName())) {
        const schema::Column* target = table.column(stored.name);
        // Unknown columns, AutoInc targets and primary keys are skipped.
        if (!target || target->type == schema::ColumnType::AutoInc || stored.primaryKey > 0) {
            continue;
        }
        const db::ColumnType from = db::columnTypeFromDeclared(stored.declaredType);
        const db::ColumnType to = db::columnTypeFromDeclared(target->sqlType());
        // Only changes within text or within numbers are proposed, so Copy carries the values.
        const bool sameKind =
            (isText(from.type) && isText(to.type)) || (isNumber(from.type) && isNumber(to.type));
        if (sameKind && needsConversion(stored, *target)) {
            list << Conversion{*target, Carry::Copy};
        }
    }
    return list;
}

} // namespace kolvu::reorg
