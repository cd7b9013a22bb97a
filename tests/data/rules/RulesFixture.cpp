/*
 * Gives the rules' tests a started data module over a small database. SetUp runs the base setup
 * first, then writes one author and one publisher with plain SQL and switches off the save prompt
 * in the settings row, and only then starts the module. The row helpers write copies and readers
 * the same way, behind the module's back, and then refresh whichever of its tables are open so
 * their contents match the database. The rights helpers set the module's rights and user directly.
 * succeeds turns an error thrown by an operation into a non-fatal test failure and a false result.
 */
#include "tests/data/rules/RulesFixture.h"

#include "platform/db/Database.h"

#include <QStringList>

namespace kolvu::test {

namespace {

// Builds the column list and the named placeholders from the same pass over the map, so they line
// up. For example {Name, Ort} gives "INSERT INTO verlag (Name, Ort) VALUES (:Name, :Ort)", and the
// map is bound by key. The new row's id is returned as an int.
int insertRow(db::Database& sql, const QString& table, const QVariantMap& values) {
    QStringList names;
    QStringList placeholders;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        placeholders << QLatin1Char(':') + it.key();
    }
    sql.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
             values);
    return int(sql.lastInsertId());
}

} // namespace

void RulesTest::SetUp() {
    DataModuleTest::SetUp();
    m_author = insertRow(sql(), QStringLiteral("autor"),
                         {{QStringLiteral("Name"), QStringLiteral("Lindgren")},
                          {QStringLiteral("Vorname"), QStringLiteral("Astrid")}});
    m_publisher = insertRow(sql(), QStringLiteral("verlag"),
                            {{QStringLiteral("Name"), QStringLiteral("Oetinger")},
                             {QStringLiteral("Ort"), QStringLiteral("Hamburg")}});
    // Changes the settings row directly with SQL, before the module is started.
    exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'F'"));
    startedDataModule();
}

void RulesTest::grantAllRights() {
    dm().SetAllRights(true);
}

void RulesTest::loginWithoutRights(int userId, const QString& userName) {
    dm().SetAllRights(false);
    // The rights are cleared before the user is set. The name is stored upper-cased, so "leser"
    // becomes "LESER".
    dm().UserID = userId;
    dm().UserName = userName.toUpper();
}

int RulesTest::addCopyRow(const QVariantMap& values) {
    QVariantMap row{{QStringLiteral("Titel"), QStringLiteral("Ein Buch")},
                    {QStringLiteral("Autor_id"), m_author},
                    {QStringLiteral("Verlag_id"), m_publisher},
                    {QStringLiteral("Medientyp"), 2},
                    {QStringLiteral("PMark"), QStringLiteral("F")}};
    // The caller's values replace the defaults under the same key. For example {PMark: "T"}
    // overrides "F", and any other key is added.
    row.insert(values);
    const int id = insertRow(sql(), QStringLiteral("buch"), row);
    // The row went in through SQL, so the module's open tables are reloaded to show it.
    refreshTables();
    return id;
}

int RulesTest::addReaderRow(const QVariantMap& values) {
    QVariantMap row{{QStringLiteral("Name"), QStringLiteral("Leser")},
                    {QStringLiteral("aktiv"), QStringLiteral("T")},
                    {QStringLiteral("usergruppe"), 4}};
    row.insert(values);
    const int id = insertRow(sql(), QStringLiteral("kind"), row);
    refreshTables();
    return id;
}

void RulesTest::refreshTables() {
    for (db::Table* table :
         {&dm().tblBuch, &dm().tblKind, &dm().tblAutor, &dm().tblVerlag, &dm().tblMedientyp}) {
        // A table that is not open is left alone.
        if (table->active()) {
            table->refresh();
        }
    }
}

bool RulesTest::succeeds(const std::function<void()>& operation) {
    // The result of db::guarded is returned unchanged. An error is reported with ADD_FAILURE,
    // which does not stop the test.
    return db::guarded(operation, [](const db::Error& error) {
        ADD_FAILURE() << "unexpected error: " << error.message().toStdString();
    });
}

void RulesTest::editRow(db::Table& table, int id) {
    // ASSERT_TRUE in a void helper only returns from editRow. So edit() is not called for a
    // missing id, but the calling test goes on.
    ASSERT_TRUE(table.locate(QStringLiteral("Id"), id))
        << "no row " << id << " in " << table.name().toStdString();
    table.edit();
}

QVariant RulesTest::column(const QString& table, const QString& name, int id) {
    // The table and column names are spliced into the SQL text, and only the id is bound.
    return value(QStringLiteral("SELECT %1 FROM %2 WHERE Id = :id").arg(name, table),
                 {{QStringLiteral("id"), id}});
}

} // namespace kolvu::test
