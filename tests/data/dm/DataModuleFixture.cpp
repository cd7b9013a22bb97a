/*
 * Sets up each data-module test. A template database is created once per test program, then copied
 * into the test's data folder, and the module's alias is pointed at that folder. A second
 * connection, `sql()`, is opened on first use for preparing and checking rows. `makeDataModule()`
 * and `startedDataModule()` build the module under test, and TearDown destroys it before that
 * second connection.
 */
#include "tests/data/dm/DataModuleFixture.h"

#include "data/CreateDatabase.h"
#include "platform/db/EngineConfig.h"

#include <QFile>
#include <QTemporaryDir>

namespace kolvu::test {

namespace {

// A fresh database made once for the test program; each test gets a copy of it.
QString templateDatabase(QString* error) {
    // Statics live until the program ends; if creation fails, `made` stays empty and the next test
    // tries again in the same folder.
    static QTemporaryDir folder(TestEnvironment::baseFolder() + QStringLiteral("/kolvu-template-XXXXXX"));
    static QString made;
    if (made.isEmpty()) {
        const QString file = folder.filePath(db::Database::defaultFileName());
        if (!folder.isValid() || !createDatabase(file, error)) {
            return {};
        }
        made = file;
    }
    return made;
}

} // namespace

void DataModuleTest::SetUp() {
    m_folder = dataDir() + QLatin1Char('/');
    QString error;
    const QString made = templateDatabase(&error);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();
    // `QFile::copy` does not overwrite, so the test's data folder must not hold the database yet.
    ASSERT_TRUE(QFile::copy(made, databaseFile()));
    ASSERT_TRUE(db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), m_folder));
}

void DataModuleTest::TearDown() {
    // The module goes first, so its connection is gone before the helper's closes.
    m_dm.reset();
    closeSql();
}

QString DataModuleTest::databaseFile() const {
    return m_folder + db::Database::defaultFileName();
}

db::Database& DataModuleTest::sql() {
    if (!m_sql) {
        m_sql = std::make_unique<db::Database>();
        db::DatabaseOptions options;
        // The helper connection registers no session and does not create a missing file.
        options.registerSession = false;
        options.create = false;
        m_sql->open(databaseFile(), options);
    }
    return *m_sql;
}

void DataModuleTest::closeSql() {
    m_sql.reset();
}

void DataModuleTest::exec(const QString& statement, const QVariantMap& params) {
    sql().exec(statement, params);
}

QVariant DataModuleTest::value(const QString& statement, const QVariantMap& params) {
    return sql().selectValue(statement, params);
}

int DataModuleTest::addReader(const QString& name, const QString& vorname, const QString& email,
                              const QString& anrede) {
    exec(
        QStringLiteral("INSERT INTO kind (Name, Vorname, email, Anrede, aktiv) VALUES (:n, :v, :e, :a, 'T')"),
        {{QStringLiteral("n"), name},
         {QStringLiteral("v"), vorname},
         {QStringLiteral("e"), email},
         {QStringLiteral("a"), anrede}});
    return static_cast<int>(sql().lastInsertId());
}

int DataModuleTest::addCopy(const QString& titel, const QString& barcode, const QString& isbn) {
    exec(QStringLiteral("INSERT INTO buch (Titel, Barcode, ISBN, Inventarnummer, Medientyp) "
                        "VALUES (:t, :b, :i, (SELECT COALESCE(MAX(Inventarnummer), 0) + 1 FROM buch), 2)"),
         {{QStringLiteral("t"), titel}, {QStringLiteral("b"), barcode}, {QStringLiteral("i"), isbn}});
    return static_cast<int>(sql().lastInsertId());
}

TdmVudadov& DataModuleTest::makeDataModule() {
    // The old module is destroyed before the new one is built, so two modules never hold the file
    // together.
    m_dm.reset();
    m_dm = std::make_unique<TdmVudadov>();
    // A locked file is given up soon in tests.
    m_dm->Database1Options.busyTimeoutMs = 100;
    return *m_dm;
}

TdmVudadov& DataModuleTest::startedDataModule() {
    TdmVudadov& module = makeDataModule();
    // A failed start-up is recorded as a test failure, but the module is still returned.
    EXPECT_TRUE(module.DataModuleCreate());
    return module;
}

} // namespace kolvu::test
