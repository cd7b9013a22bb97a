/*
 * Finds loans that were never returned and rewrites them in the log. The copy ids are read once in
 * ascending order and handled in blocks. Each block runs one UPDATE, whose first and last copy id
 * bound a window function that sets each log row beside the next row of the same copy. The
 * changed-row counts of all blocks are summed inside a single transaction, and progress hears the
 * count done after each block.
 */
#include "data/LoanLogCheck.h"

#include "data/LogWords.h"

#include <algorithm>

namespace kolvu {

namespace {

// Copies checked by one statement: the bar moves, and each statement reads one range of the log's copy index.
constexpr int kCopiesPerStatement = 2000;

} // namespace

int markLoansWithoutReturn(db::Database& database, const std::function<void(int done, int total)>& progress) {
    // Ascending ids make each block of indexes from..to one contiguous BETWEEN range that holds
    // exactly those copies.
    const db::SqlRows copies = database.select(QStringLiteral("SELECT Id FROM buch ORDER BY Id"));
    const int total = copies.size();
    // progress hears (0, total) even when there are no copies; the loop then never runs and 0 is
    // returned.
    if (progress) {
        progress(0, total);
    }
    // LEAD works within one copy's rows, and a copy's last row gets NULL, so it never matches.
    // Bounding by whole copies leaves each partition complete. The join drops log rows whose copy
    // is not in buch.
    const QString mark =
        QStringLiteral("UPDATE protokoll SET Aktion = :without WHERE Id IN ("
                       "SELECT Id FROM (SELECT p.Id, p.Aktion, "
                       "LEAD(p.Aktion) OVER (PARTITION BY p.Buch_id ORDER BY p.Id) AS Folgende "
                       "FROM protokoll p JOIN buch b ON b.Id = p.Buch_id "
                       "WHERE p.Buch_id BETWEEN :first AND :last) "
                       "WHERE Aktion = :loan AND Folgende = :loan)");
    int changed = 0;
    db::Transaction transaction(database);
    for (int from = 0; from < total; from += kCopiesPerStatement) {
        // to is an inclusive index: with 4500 copies the blocks are 0..1999, 2000..3999 and
        // 4000..4499.
        const int to = std::min(total, from + kCopiesPerStatement) - 1;
        changed += database.exec(mark, QVariantMap{{QStringLiteral("without"), LogWords::ohneRueckgabe()},
                                                   {QStringLiteral("loan"), LogWords::ausleihe()},
                                                   {QStringLiteral("first"), copies.value(from, 0)},
                                                   {QStringLiteral("last"), copies.value(to, 0)}});
        if (progress) {
            // to + 1 is the number of copies checked so far, ending at total.
            progress(to + 1, total);
        }
    }
    transaction.commit();
    return changed;
}

} // namespace kolvu
