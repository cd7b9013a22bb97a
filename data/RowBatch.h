#pragma once
// Rows that the import adds to the catalogue, written in bulk rather than
// posted through the data module's tables.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace kolvu {

namespace db {
class Statement;
class Table;
} // namespace db

class TdmVudadov;

// Authors, publishers, copies and readers added in bulk by the import: each row
// gets the new-record defaults and passes the before-post rules that a post
// through tblAutor, tblVerlag, tblBuch or tblKind gives it (during an import:
// ImportMode set for copies, no save question), and is written by a
// prepared statement, so that the tables neither keep the rows nor read each
// one back. What does not depend on the row (the rights, the catalogue having
// an author and a publisher, the default media type, the stamps) is settled
// once for the batch. A refused row throws (Abort after the rule's message, or
// Error); the caller's savepoint undoes what it wrote.
class RowBatch {
public:
    explicit RowBatch(TdmVudadov& dm);
    ~RowBatch();
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    // values: column -> value as the table's field takes it (a text is cut to
    // the column's width, an empty one is stored as NULL). Gives the new Id.
    qint64 addAuthor(const QVariantMap& values);
    qint64 addPublisher(const QVariantMap& values);
    // Without an Inventarnummer the copy gets the next one when the settings
    // say so; a Medientyp given replaces the default type "Buch".
    qint64 addCopy(const QVariantMap& values);
    // A reader of a file: without a user name, a password or a group of its
    // own (the group "Leser" is given), so the checks of those have nothing to find.
    qint64 addReader(const QVariantMap& values);

    // The caller's savepoint undid rows of the batch: what was settled from
    // them (an author and a publisher being there, the default media type) is
    // looked at again.
    void undone();
    // The data module's tables that rows were added to, and the tables named
    // (whose rows the caller changed by statements), read their rows again when
    // something first needs them: a batch of millions of rows is not read back
    // into memory at its end.
    void rereadTables(std::initializer_list<db::Table*> changed = {});

    // Copies are added without the rule that the catalogue hold an author and a
    // publisher: the caller judges it once, when every row of the batch is in
    // (catalogueReady), so that the order of the rows does not decide.
    void judgeCatalogueAtEnd() { m_catalogueAtEnd = true; }
    // Whether the catalogue holds an author and a publisher now.
    bool catalogueReady() const;

private:
    // The shared before-post rule: the rights and the save question.
    void beforePost();
    qint64 write(db::Table& table, const QVariantMap& values);

    TdmVudadov& m_dm;
    bool m_mayChange = false;
    int m_stampUser = 0;
    QDate m_today;
    bool m_catalogueReady = false;
    bool m_catalogueAtEnd = false;
    std::optional<int> m_defaultMediaType;
    // One statement for each table and set of columns written ('1' for a column written).
    std::map<std::pair<const db::Table*, QByteArray>, std::unique_ptr<db::Statement>> m_inserts;
    std::set<db::Table*> m_written;
};

} // namespace kolvu
