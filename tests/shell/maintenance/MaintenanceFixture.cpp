/*
 * Implements the MaintenanceTest helpers, which seed the kind, buch and protokoll tables through
 * one parameterized insert and fill in defaults the tests rely on. SetUp grants every right, so
 * tests only remove the rights they examine.
 */
#include "tests/shell/maintenance/MaintenanceFixture.h"

#include <QStringList>

namespace kolvu::test {

void MaintenanceTest::SetUp() {
    DataModuleTest::SetUp();
    // When the base setup already failed fatally, rights are not granted.
    if (HasFatalFailure()) {
        return;
    }
    startedDataModule().SetAllRights(true);
}

int MaintenanceTest::insert(const QString& table, const QVariantMap& columns) {
    QStringList names;
    QStringList params;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names.append(it.key());
        params.append(QLatin1Char(':') + it.key());
    }
    // Each key becomes both a column name and a named placeholder, so keys must be plain column
    // names; the values are bound.
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), params.join(u',')),
         columns);
    return static_cast<int>(sql().lastInsertId());
}

int MaintenanceTest::reader(const QVariantMap& columns) {
    // Defaults go in first and the caller's columns override them, so a reader is active unless
    // aktiv is given.
    QVariantMap all{{QStringLiteral("aktiv"), QStringLiteral("T")}};
    all.insert(columns);
    return insert(QStringLiteral("kind"), all);
}

int MaintenanceTest::copy(const QVariantMap& columns) {
    // Copies get Medientyp 2 unless one is given.
    QVariantMap all{{QStringLiteral("Medientyp"), 2}};
    all.insert(columns);
    // Without a given number a copy takes one past the highest Inventarnummer, or 1 when the table
    // is empty.
    if (!all.contains(QStringLiteral("Inventarnummer"))) {
        all.insert(QStringLiteral("Inventarnummer"),
                   value(QStringLiteral("SELECT COALESCE(MAX(Inventarnummer), 0) + 1 FROM buch")));
    }
    return insert(QStringLiteral("buch"), all);
}

void MaintenanceTest::logRow(const QString& isoDate, const QString& aktion, int kindId, int buchId) {
    insert(QStringLiteral("protokoll"), {{QStringLiteral("Datum"), isoDate},
                                         {QStringLiteral("Aktion"), aktion},
                                         {QStringLiteral("Kind_id"), kindId},
                                         {QStringLiteral("Buch_id"), buchId}});
}

QString MaintenanceTest::column(const QString& table, int id, const QString& name) {
    return value(QStringLiteral("SELECT %1 FROM %2 WHERE Id = :id").arg(name, table),
                 {{QStringLiteral("id"), id}})
        .toString();
}

int MaintenanceTest::openedFiles() const {
    return int(TestEnvironment::current().shell().opened.size());
}

} // namespace kolvu::test
