#pragma once
// A started data module over a small fixture database (one author, one
// publisher, the default media types and groups) for the rules' tests.

#include "tests/data/dm/DataModuleFixture.h"

#include "platform/db/Errors.h"

#include <QVariantMap>
#include <functional>

namespace kolvu::test {

class RulesTest : public DataModuleTest {
protected:
    void SetUp() override;

    // Every right, as while no administrator has a password.
    void grantAllRights();
    // No right at all (a reader of group "Leser" logged in as userId).
    void loginWithoutRights(int userId, const QString& userName);

    // Rows written behind the data module's back; the tables are refreshed after.
    int addCopyRow(const QVariantMap& values);
    int addReaderRow(const QVariantMap& values);
    void refreshTables();

    // Runs an operation of a data set as a form would: false when it was refused
    // (silently or with an error).
    static bool succeeds(const std::function<void()>& operation);

    // Puts the table on the row with this id and into edit state.
    void editRow(db::Table& table, int id);
    QVariant column(const QString& table, const QString& column, int id);

    int authorId() const { return m_author; }
    int publisherId() const { return m_publisher; }

private:
    int m_author = 0;
    int m_publisher = 0;
};

} // namespace kolvu::test
