#pragma once
// Work on many rows of a data set as one piece: the bulk change and the delete
// of marked rows. Each row passes the data module's rules on its own; the whole
// run is one transaction, so a cancel, an error or a crash half-way leaves
// every row as it was.

#include "platform/db/DataSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kolvu {

// What a run did.
struct BulkOutcome {
    int done = 0;        // rows changed or deleted
    QStringList refused; // one line per row left as it was: the row and why
    QStringList notices; // one line per notice the rules gave on a row that changed: the row and the notice
    bool cancelled = false;
    int notDone() const { return int(refused.size()); }
};

// A box's text as one line of a list of rows.
QString oneLine(const QString& text);

// Runs work over the rows of a data set, in the order given.
class BulkRun {
public:
    // Changes the row the data set stands on (in edit state); throwing refuses the row.
    using RowChange = std::function<void(db::DataSet&)>;
    // The row's name in the list of rows left as they were ("Name, Vorname").
    using RowName = std::function<QString(const db::DataSet&)>;
    // After each row, with the rows handled and the rows changed or deleted so far; false cancels the run.
    using Progress = std::function<bool(int handled, int done)>;

    BulkRun(db::DataSet& dataSet, RowName rowName, Progress progress = {});

    // Edit, change and post each row. A row whose post a rule refuses, or that
    // fails, is rolled back and listed with the messages it caused; the rows
    // changed are written together at the end. Cancelled: nothing is written.
    BulkOutcome change(const QList<db::Bookmark>& rows, const RowChange& rowChange);
    // Delete each row, from the last in the view up; a refused delete is rolled
    // back and listed (in the view's order).
    BulkOutcome remove(const QList<db::Bookmark>& rows);

private:
    BulkOutcome run(const QList<db::Bookmark>& rows, const std::function<void()>& rowWork);

    db::DataSet& m_set;
    RowName m_rowName;
    Progress m_progress;
};

} // namespace kolvu
