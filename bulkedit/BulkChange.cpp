#include "bulkedit/BulkChange.h"

#include "platform/core/MessageCollector.h"
#include "platform/db/Bulk.h"
#include "platform/db/Database.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace kolvu {

// ---- BulkRun ---------------------------------------------------------------

QString oneLine(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

namespace {

void cancelEdit(db::DataSet& set) {
    if (set.active() && set.isEditing()) {
        db::guarded([&] { set.cancel(); });
    }
}

} // namespace

BulkRun::BulkRun(db::DataSet& dataSet, RowName rowName, Progress progress)
    : m_set(dataSet), m_rowName(std::move(rowName)), m_progress(std::move(progress)) {}

BulkOutcome BulkRun::change(const QList<db::Bookmark>& rows, const RowChange& rowChange) {
    return run(rows, [&] {
        m_set.edit();
        rowChange(m_set);
        // The data module's rules refuse a post by throwing (after cancelling the edit or not).
        m_set.post();
    });
}

BulkOutcome BulkRun::remove(const QList<db::Bookmark>& rows) {
    // From the last row up: the rows above a deleted one keep their places,
    // so that finding the next one costs nothing however many there are.
    QList<db::Bookmark> upwards = rows;
    std::stable_sort(upwards.begin(), upwards.end(), [this](const db::Bookmark& a, const db::Bookmark& b) {
        return m_set.positionOf(a) > m_set.positionOf(b);
    });
    BulkOutcome outcome = run(upwards, [&] { m_set.remove(); });
    std::reverse(outcome.refused.begin(), outcome.refused.end());
    return outcome;
}

BulkOutcome BulkRun::run(const QList<db::Bookmark>& rows, const std::function<void()>& rowWork) {
    BulkOutcome outcome;
    m_set.checkBrowseMode();
    // The forms hear of the run once, at its end, not of every row.
    m_set.disableControls();
    const auto controlsBack = qScopeGuard([this] { m_set.enableControls(); });
    // One transaction for the run, a savepoint for each row; what is not
    // committed is rolled back when the work goes.
    db::UnitOfWork work(*m_set.database());
    int handled = 0;
    for (const db::Bookmark& mark : rows) {
        if (m_set.gotoBookmark(mark)) {
            const QString name = m_rowName ? m_rowName(m_set) : QString();
            // The rules' notices of this row are listed with it instead of one box each.
            MessageCollector notices;
            const qsizetype failuresBefore = work.messages().size();
            const bool kept = work.step([&] {
                try {
                    rowWork();
                } catch (...) {
                    // The edit goes before its savepoint is undone.
                    cancelEdit(m_set);
                    throw;
                }
            });
            if (!kept) {
                QStringList reasons;
                for (const QString& text : notices.takeTexts()) {
                    reasons.append(oneLine(text));
                }
                if (work.messages().size() > failuresBefore) {
                    reasons.append(oneLine(work.messages().constLast()));
                }
                outcome.refused.append(reasons.isEmpty() ? name
                                                         : name + QStringLiteral(": ") + reasons.join(u' '));
            } else {
                ++outcome.done;
                for (const QString& text : notices.takeTexts()) {
                    outcome.notices.append(name.isEmpty() ? oneLine(text)
                                                          : name + QStringLiteral(": ") + oneLine(text));
                }
            }
        }
        ++handled;
        if (m_progress && !m_progress(handled, outcome.done)) {
            outcome.cancelled = true;
            outcome.done = 0;
            outcome.notices.clear();
            return outcome; // the work rolls back
        }
    }
    work.commit();
    return outcome;
}

} // namespace kolvu
