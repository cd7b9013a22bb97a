#pragma once
// The writes of one import run as a unit: one transaction around the run and a
// savepoint around each line, so that a line that fails is undone alone, the
// others stay, and a run that is cancelled or breaks off leaves nothing. The
// import reaches the engine's transactions only through this class.

namespace kolvu {

namespace db {
class Database;
}

class ImportTransaction {
public:
    // Begins the run's transaction (waiting for another computer's write as a post does).
    explicit ImportTransaction(db::Database& database);
    // Rolls back whatever is still open.
    ~ImportTransaction();
    ImportTransaction(const ImportTransaction&) = delete;
    ImportTransaction& operator=(const ImportTransaction&) = delete;

    void beginLine();
    void commitLine();
    void rollbackLine();
    bool lineOpen() const { return m_lineOpen; }

    // The run as a whole; a line still open is rolled back first.
    void commit();
    void rollback();

private:
    db::Database& m_database;
    bool m_open = true;
    bool m_lineOpen = false;
};

} // namespace kolvu
