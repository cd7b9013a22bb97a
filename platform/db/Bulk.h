#pragma once
// Bulk work: many rows in one transaction, without posting each through a data set.
//
//  - UnitOfWork: one transaction (BEGIN IMMEDIATE, so a busy file is waited
//    for before any work) whose steps each run in a savepoint of their own: a
//    step that a rule refuses (Abort or Error) is undone alone and counted, the
//    others stay. Nothing is written unless commit() is reached. What the
//    imports, the maintenance commands and the title-list match run their rows in.
//  - Table::changeRows / Table::deleteRows (Table.h): marked rows by row id in
//    one unit of work, checked against what the table read, with a RowRule for
//    each row where the data module's rules must see it, then one refresh of
//    those rows.
//  - Cursor: a forward-only read of a statement for reports and exports. It
//    holds the file's read lock while rows are left to read (other computers
//    cannot commit meanwhile): read to the end at once, never across a question
//    to the user.
//
// Which to take:
//  - Marked rows of an open table (the books list, the readers): the data
//    module's ChangeRows / DeleteRows (data/TdmVudadov.h). They check the user's
//    rights once, set the change stamps and keep a reader who still has copies,
//    then call changeRows / deleteRows. Without a rule of the caller the rows go
//    in a few "UPDATE ... WHERE rowid IN (...)" statements; a rule makes it a
//    savepoint and a statement per row, several times the work, so give one
//    only where a row may be refused or needs values of its own:
//
//        const QList<qint64> ids = ...; // the marked rows' Id
//        const db::BulkResult done = dm.ChangeRows(dm.tblBuch, ids, {{"Schulfach", "Mathematik"}});
//        // done.written rows changed; done.refused with done.messages (one per refused row)
//
//    A row changed or deleted on another computer since the table read it
//    stops the whole change with an Error (nothing written): read again, ask again.
//    The data set's events (beforePost and the rest) do not run: what the data
//    module's post rules check for the fields changed belongs in the rule.
//  - Rows the program makes or matches itself (imports, maintenance): a UnitOfWork
//    over Database::exec / Statement, one step() per row, then refresh() of the
//    open tables it touched:
//
//        db::UnitOfWork work(dm.Database1);
//        for (const Line& line : lines) {
//            work.step([&] { dm.Database1.exec(insertSql, values(line)); });
//        }
//        work.commit(); // work.refused() rows left out, work.messages() why
//
//  - Reading many rows for a report or an export: a Cursor, read to its end:
//
//        db::Cursor rows(dm.Database1, "SELECT Titel, Barcode FROM buch WHERE Kind_id > 0");
//        while (rows.next()) { write(rows.value(0).toString(), rows.value(1).toString()); }

#include "platform/db/Errors.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kolvu::db {

class Database;
class Statement;

// One row of bulk work: its values as the file holds them and as they are to be
// written. A rule reads both, may set further values (stamps), notes what the
// user should hear of the row, and refuses the row by throwing Abort
// (silently) or Error (its message is kept). A rule reads the file at most: it
// runs for every row before any is written.
class RowChange {
public:
    RowChange(qint64 key, QStringList columns, std::vector<QVariant> old);
    // The columns' places by their names (as spelt and in lower case), shared by the rows of one bulk work.
    using ColumnIndex = std::shared_ptr<const QHash<QString, int>>;
    static ColumnIndex indexOfColumns(const QStringList& columns);
    // Where the old values of the rows of one bulk work come from, read when first asked for.
    class OldValues {
    public:
        virtual QVariant value(qint64 key, int column) const = 0;

    protected:
        ~OldValues() = default;
    };
    RowChange(qint64 key, QStringList columns, const OldValues* old, ColumnIndex index);

    qint64 key() const { return m_key; }
    const QStringList& columns() const { return m_columns; }
    bool hasColumn(const QString& column) const { return indexOf(column) >= 0; }
    // Column names ignore case; Error for a column the table does not have.
    QVariant oldValue(const QString& column) const;
    QVariant value(const QString& column) const; // the new value, or the old one when not set
    bool isSet(const QString& column) const;
    // A stored value (Values.h storage rules applied by the caller of the bulk work).
    void setValue(const QString& column, const QVariant& stored);
    // The same by a column's place (columnIndex(): Error for a column the table does not have),
    // for rules that ask for the same columns of many rows.
    int columnIndex(const QString& column) const { return checkedIndex(column); }
    QVariant value(int column) const;
    void setValue(int column, const QVariant& stored);
    // The columns set, in table order, with their new values.
    std::vector<std::pair<int, QVariant>> assignments() const;
    // A notice about the row (a rule's warning that does not refuse it).
    void note(const QString& text) { m_notes.append(text); }
    const QStringList& notes() const { return m_notes; }

private:
    int indexOf(const QString& column) const;
    int checkedIndex(const QString& column) const;
    QVariant old(int index) const;
    const std::pair<int, QVariant>* assigned(int index) const;
    qint64 m_key;
    QStringList m_columns;
    std::vector<QVariant> m_old; // all of them, or none when m_source reads them
    const OldValues* m_source = nullptr;
    std::vector<std::pair<int, QVariant>> m_new; // the columns set, in the order set
    QStringList m_notes;
    ColumnIndex m_index;
};

using RowRule = std::function<void(RowChange&)>;

// A message about one row of bulk work.
struct RowMessage {
    qint64 key = 0;
    QString text; // empty for a row refused silently
};

// What bulk work did.
struct BulkResult {
    int written = 0;            // rows changed or deleted
    int refused = 0;            // rows a rule refused (undone alone)
    QStringList messages;       // the refusals' messages (Error), in the order of the rows
    QList<RowMessage> refusals; // every refused row, in the order of the rows
    QList<RowMessage> notices;  // what the rules noted on rows written (RowChange::note)
};

class UnitOfWork {
public:
    explicit UnitOfWork(Database& database); // inside a transaction: a savepoint of it
    ~UnitOfWork();                           // undoes everything unless committed
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    // Runs a step in a savepoint of its own. True when it ran through; false
    // when it was refused (Abort, or an Error about the row: its message is
    // kept) and undone. An error of the file itself (locked, full, damaged,
    // read-only) ends the whole unit: it reaches the caller, nothing is written.
    bool step(const std::function<void()>& work);
    // Whether an error is the file's own (the whole unit cannot go on) rather than a row's.
    static bool isFileError(const Error& error);
    void commit();

    Database& database() const { return m_database; }
    int done() const { return m_done; }
    int refused() const { return m_refused; }
    const QStringList& messages() const { return m_messages; }

private:
    Database& m_database;
    bool m_open = true;
    int m_done = 0;
    int m_refused = 0;
    QStringList m_messages;
};

// A forward-only read of one statement (it passes the SQL adapter; values by name).
class Cursor {
public:
    Cursor(Database& database, const QString& sql, const QVariantMap& params = {});
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // The next row; false at the end, after which the file is free again.
    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const; // ignores case; -1 when absent
    // qint64, double, QString, QByteArray or null.
    QVariant value(int column) const;
    QVariant value(const QString& column) const; // Error when there is no such column
    qint64 rowsRead() const { return m_rows; }

private:
    std::unique_ptr<Statement> m_statement;
    QStringList m_names;
    qint64 m_rows = 0;
    bool m_atEnd = false;
    bool m_pending = false; // the first row, stepped to before next() asked for it
};

} // namespace kolvu::db
