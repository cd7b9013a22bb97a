#include "exchange/ImportTransaction.h"

#include "platform/db/Database.h"

namespace kolvu {

// Nested begin() calls of the connection are savepoints inside its transaction.

ImportTransaction::ImportTransaction(db::Database& database) : m_database(database) {
    m_database.begin();
}

ImportTransaction::~ImportTransaction() {
    if (m_open) {
        db::guarded([this] { rollback(); });
    }
}

void ImportTransaction::beginLine() {
    m_database.begin();
    m_lineOpen = true;
}

void ImportTransaction::commitLine() {
    m_lineOpen = false;
    m_database.commit();
}

void ImportTransaction::rollbackLine() {
    m_lineOpen = false;
    m_database.rollback();
}

void ImportTransaction::commit() {
    if (m_lineOpen) {
        rollbackLine();
    }
    m_database.commit();
    // A commit that fails leaves the transaction to the destructor's rollback.
    m_open = false;
}

void ImportTransaction::rollback() {
    if (m_lineOpen) {
        m_lineOpen = false;
        m_database.rollback();
    }
    m_open = false;
    m_database.rollback();
}

} // namespace kolvu
