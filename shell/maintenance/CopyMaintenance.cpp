// The copies' maintenance: the book-barcode and ISBN check, the duplicate
// check and the picture reload.

#include "shell/maintenance/Maintenance.h"

#include "bulkedit/BulkChange.h"
#include "common/Isbn.h"
#include "common/StringTable.h"
#include "data/TableGuards.h"
#include "exchange/lookup/PictureCache.h"
#include "platform/core/DialogService.h"
#include "shell/maintenance/MaintenanceSupport.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <utility>

namespace kolvu {

namespace {

using maintenance::copyName;

const QString kLineBreak = QStringLiteral("\r\n");

// A box text of the copies' rule as a pattern over the one-line notice of a row.
QRegularExpression noticePattern(int id) {
    const QStringList parts = S(id).split(QStringLiteral("#1#"));
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QStringList escaped;
    for (const QString& part : parts) {
        escaped.append(
            QRegularExpression::escape(QString(part).replace(breaks, QStringLiteral(" ")).trimmed()));
    }
    return QRegularExpression(escaped.join(QStringLiteral(".*")));
}

// The notices of the copies' rule that it writes into ProtokollListe itself
// (duplicate inventory numbers and barcodes) are not written twice.
QStringList withoutRuleNotices(const QStringList& notices) {
    const QRegularExpression inventory = noticePattern(64729);
    const QRegularExpression barcode = noticePattern(64735);
    QStringList lines;
    for (const QString& notice : notices) {
        if (!inventory.match(notice).hasMatch() && !barcode.match(notice).hasMatch()) {
            lines.append(notice);
        }
    }
    return lines;
}

// Posts each copy through the copies' rules in one transaction; a copy the
// rules refuse stays as it was. setUp runs first inside the transaction and
// says whether it wrote copies behind the books table.
BulkOutcome postCopies(TdmVudadov& dm, MaintenanceProgress& progress, const QList<qint64>& ids,
                       const BulkRun::RowChange& change, const std::function<bool()>& setUp = {}) {
    QList<db::Bookmark> rows;
    rows.reserve(ids.size());
    for (qint64 id : ids) {
        rows.append(db::Bookmark{id, true});
    }
    db::Transaction work(dm.Database1);
    const bool wroteBehind = setUp && setUp();
    progress.start(int(rows.size()));
    BulkOutcome outcome;
    if (!rows.isEmpty() || wroteBehind) {
        AllRowsOf all(dm.tblBuch, true);
        if (wroteBehind) {
            dm.tblBuch.refresh();
        } else {
            maintenance::loadRows(dm.tblBuch, ids);
        }
        BulkRun run(dm.tblBuch, copyName, [&progress](int handled, int) {
            progress.setPosition(handled);
            return true;
        });
        // One read of the books table after the walk instead of one per duplicate found
        // (each copy is read anew when the walk edits it).
        const bool deferred = std::exchange(dm.deferDuplicateRefresh, true);
        dm.duplicatesMarkedMeanwhile = false;
        const auto refreshOnce = qScopeGuard([&] {
            dm.deferDuplicateRefresh = deferred;
            if (std::exchange(dm.duplicatesMarkedMeanwhile, false)) {
                db::guarded([&] { dm.tblBuch.refresh(); });
            }
        });
        outcome = run.change(rows, change);
    }
    work.commit();
    return outcome;
}

void protocolAfterCopies(TdmVudadov& dm, const BulkOutcome& outcome) {
    QStringList lines;
    for (const QString& refused : outcome.refused) {
        lines.append(QStringLiteral("Nicht gespeichert: ") + refused);
    }
    maintenance::addToProtocol(dm, lines + withoutRuleNotices(outcome.notices));
}

} // namespace

// ---- Book-barcode and ISBN check ------------------------------------------------

std::optional<int> checkCopyBarcodes(TdmVudadov& dm, MaintenanceProgress& progress) {
    if (!maintenance::mayPostRows(dm)) {
        return std::nullopt;
    }
    maintenance::QuestionsOff questions(dm);
    dm.NumMessages = 0;
    // What each copy gets, decided on the codes as stored.
    struct Completion {
        QString isbn;
        QString barcode;
    };
    QHash<qint64, Completion> completions;
    QList<qint64> ids;
    const db::SqlRows copies = dm.Database1.select(QStringLiteral(
        "SELECT Id, Barcode, ISBN FROM buch WHERE (Barcode IS NULL) <> (ISBN IS NULL) ORDER BY Id"));
    for (int row = 0; row < copies.size(); ++row) {
        const QString barcode = copies.value(row, 1).toString();
        const QString isbn = copies.value(row, 2).toString();
        Completion c;
        // Only a book's EAN ("978") carries an ISBN-10: "979" has none, "20" is our own label.
        if (isbn.isEmpty() && barcode.size() == 13 && barcode.startsWith(QStringLiteral("978"))) {
            c.isbn = Isbn13ToIsbn10(barcode).value_or(QString());
        } else if (barcode.isEmpty() && IsbnCharsOnly(isbn).size() == 10) {
            c.barcode = Isbn10ToIsbn13(IsbnCharsOnly(isbn)).value_or(QString());
        }
        if (!c.isbn.isEmpty() || c.barcode.size() == 13) {
            const qint64 id = copies.value(row, 0).toLongLong();
            completions.insert(id, c);
            ids.append(id);
        }
    }
    const BulkOutcome outcome = postCopies(dm, progress, ids, [&completions](db::DataSet& copy) {
        const Completion& c = completions[copy.fieldByName(QStringLiteral("Id")).asLargeInt()];
        if (!c.isbn.isEmpty()) {
            copy.fieldByName(QStringLiteral("ISBN")).setAsString(c.isbn);
        } else {
            copy.fieldByName(QStringLiteral("Barcode")).setAsString(c.barcode);
        }
    });
    progress.finish();
    protocolAfterCopies(dm, outcome);
    showInfo(S(64620));
    if (!dm.ProtokollListe.isEmpty()) {
        showProtocol(dm);
    }
    return outcome.done;
}

// ---- Duplicate check ------------------------------------------------------------

std::optional<int> checkDuplicates(TdmVudadov& dm, MaintenanceProgress& progress) {
    if (!maintenance::mayPostRows(dm)) {
        return std::nullopt;
    }
    dm.NumMessages = 0;
    const bool clearMarks = ask(S(64622), Yes | No, MsgType::Confirmation) == Yes;
    maintenance::QuestionsOff questions(dm);
    // The copies the rule can find anything on: a missing inventory number, or
    // an inventory number or barcode that another copy has too. A post of any
    // other copy would change nothing but its stamp.
    const db::SqlRows candidates = dm.Database1.select(QStringLiteral(
        "SELECT Id FROM buch WHERE Inventarnummer IS NULL OR Inventarnummer <= 0 "
        "OR Inventarnummer IN (SELECT Inventarnummer FROM buch WHERE Inventarnummer IS NOT NULL "
        "GROUP BY Inventarnummer HAVING COUNT(*) > 1) "
        "OR Barcode IN (SELECT Barcode FROM buch WHERE Barcode IS NOT NULL GROUP BY Barcode HAVING COUNT(*) "
        "> 1) "
        "ORDER BY Id"));
    QList<qint64> ids;
    ids.reserve(candidates.size());
    for (int row = 0; row < candidates.size(); ++row) {
        ids.append(candidates.value(row, 0).toLongLong());
    }
    const BulkOutcome outcome = postCopies(
        dm, progress, ids, [](db::DataSet&) {},
        [&] {
            return clearMarks &&
                   dm.Database1.exec(QStringLiteral("UPDATE buch SET PMark = 'F' WHERE PMark <> 'F'")) > 0;
        });
    progress.finish();
    protocolAfterCopies(dm, outcome);
    showInfo(S(64623));
    if (!dm.ProtokollListe.isEmpty()) {
        showProtocol(dm);
    }
    return int(ids.size());
}

// ---- Picture reload -------------------------------------------------------------

std::optional<PictureReloadResult> reloadPictures(TdmVudadov& dm, MaintenanceProgress& progress) {
    auto lookup = [&dm]() -> const BookLookupHooks* {
        const BookLookupHooks* hooks = dm.formHooks.bookLookup.get();
        return hooks && hooks->BildSpeichern ? hooks : nullptr;
    };
    if (!lookup()) {
        showError(S(60777));
        return std::nullopt;
    }
    // Codes beginning "20" are our own labels: the service knows none of them.
    const db::SqlRows copies = dm.Database1.select(QStringLiteral(
        "SELECT Id, Barcode, ISBN FROM buch WHERE (Barcode IS NOT NULL AND Barcode NOT LIKE '20%') "
        "OR (ISBN IS NOT NULL AND ISBN NOT LIKE '20%') ORDER BY Id"));
    PictureReloadResult result;
    progress.start(copies.size());
    for (int row = 0; row < copies.size(); ++row) {
        ++result.total;
        const QString barcode = copies.value(row, 1).toString();
        const QString code = barcode.size() >= 10 && !barcode.startsWith(QStringLiteral("20"))
                                 ? barcode
                                 : IsbnCharsOnly(copies.value(row, 2).toString());
        // A code that cannot name a file inside the picture folder is never looked up.
        const QString file = PictureCache::fileFor(code);
        if (file.isEmpty()) {
            ++result.skipped;
        } else {
            if (!QFileInfo::exists(file)) {
                ++result.searched;
                QString error;
                const BookLookupHooks* hooks = lookup();
                const PictureOutcome outcome =
                    hooks ? hooks->BildSpeichern(copies.value(row, 0).toInt(), code, QString(), true, &error)
                          : PictureOutcome::Failed;
                if (outcome == PictureOutcome::Failed) {
                    ++result.failed;
                    if (result.firstFailure.isEmpty()) {
                        result.firstFailure = hooks ? error : S(60778);
                    }
                }
            }
            if (QFileInfo::exists(file)) {
                ++result.found;
            }
        }
        progress.setPosition(row + 1);
        if (progress.cancelled()) {
            result.cancelled = true;
            break;
        }
    }
    progress.finish();
    QString text = S(64595) + QString::number(result.searched) + kLineBreak + S(64596) +
                   QString::number(result.found) + kLineBreak + S(64597) + QString::number(result.total);
    if (result.failed > 0) {
        text += kLineBreak + S(60779, QString::number(result.failed), result.firstFailure);
    }
    if (result.skipped > 0) {
        text += kLineBreak + S(60780, QString::number(result.skipped));
    }
    if (result.cancelled) {
        text += kLineBreak + S(60781);
    }
    showInfo(text);
    return result;
}

} // namespace kolvu
