#pragma once
// A data folder with a fresh database, its alias configured, and a data module over it.

#include "data/TdmVudadov.h"
#include "platform/db/Database.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QObject>
#include <QVariantMap>
#include <memory>
#include <type_traits>
#include <utility>

namespace kolvu::test {

class DataModuleTest : public KolvuTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString rootDir() { return env().rootDir(); }
    // The data folder with its final separator, as the alias holds it.
    QString folder() const { return m_folder; }
    QString databaseFile() const;
    // A second connection for preparing and inspecting the data.
    db::Database& sql();
    // Closes the second connection (the start-up tests replace the file).
    void closeSql();
    void exec(const QString& statement, const QVariantMap& params = {});
    QVariant value(const QString& statement, const QVariantMap& params = {});

    // Rows for the services' tests; ids returned.
    int addReader(const QString& name, const QString& vorname, const QString& email = {},
                  const QString& anrede = {});
    int addCopy(const QString& titel, const QString& barcode = {}, const QString& isbn = {});

    // A new data module (not started).
    TdmVudadov& makeDataModule();
    // A data module that has run its start-up successfully.
    TdmVudadov& startedDataModule();
    TdmVudadov& dm() { return *m_dm; }

private:
    QString m_folder;
    std::unique_ptr<db::Database> m_sql;
    std::unique_ptr<TdmVudadov> m_dm;
};

// Makes `step` the one answer to a signal by which the data module asks for a
// step (nullptr: nothing answers it), as tests stand in for the program's steps.
template <class... Args, class Step>
void answer(TdmVudadov& dm, void (TdmVudadov::*signal)(Args...), Step step) {
    QObject::disconnect(&dm, signal, nullptr, nullptr);
    if constexpr (!std::is_null_pointer_v<Step>) {
        QObject::connect(&dm, signal, &dm, std::move(step));
    }
}

} // namespace kolvu::test
