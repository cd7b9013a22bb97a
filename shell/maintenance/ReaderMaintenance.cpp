// The readers' maintenance: the reader-barcode check and the school-year change.

#include "shell/maintenance/Maintenance.h"

#include "bulkedit/BulkChange.h"
#include "circulation/ReaderLogic.h"
#include "common/Isbn.h"
#include "common/PasswordHash.h"
#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "data/TableGuards.h"
#include "platform/core/DialogService.h"
#include "shell/maintenance/MaintenanceSupport.h"

#include <QHash>

namespace kolvu {

namespace {

using maintenance::readerName;

// Joins the lines of the lists and of the summary that the messages and the protocol show.
const QString kLineBreak = QStringLiteral("\r\n");

// The rows of a bulk run in the order given, as bookmarks of their keys.
QList<db::Bookmark> bookmarksOf(const QList<qint64>& ids) {
    // One bookmark per id, in the same order, so BulkRun visits the readers in the order that ids
    // was built: codes to complete first, readers without a code after them.
    QList<db::Bookmark> rows;
    rows.reserve(ids.size());
    for (qint64 id : ids) {
        rows.append(db::Bookmark{id, true});
    }
    return rows;
}

// The callback only moves the progress to the count handled and always returns true, so the run is
// never stopped from here. It holds progress by reference, so progress must outlive the BulkRun.
BulkRun::Progress stepsOf(MaintenanceProgress& progress) {
    return [&progress](int handled, int) {
        progress.setPosition(handled);
        return true;
    };
}

} // namespace

// ---- Reader-barcode check -------------------------------------------------------

std::optional<int> checkReaderBarcodes(TdmVudadov& dm, MaintenanceProgress& progress) {
    if (!maintenance::mayPostRows(dm)) {
        return std::nullopt;
    }
    // Counts only active marked readers. The question about clearing the marks comes only when
    // there is at least one.
    const qint64 marked =
        dm.Database1
            .selectValue(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Markiert = 'T' AND aktiv = 'T'"))
            .toLongLong();
    bool clearMarks = false;
    if (marked > 0) {
        // Yes clears the marks and No keeps them. Any other answer, such as Cancel, ends the
        // command before anything is written.
        const Button answer = ask(S(64684), Yes | No | Cancel, MsgType::Confirmation);
        if (answer != Yes && answer != No) {
            return std::nullopt;
        }
        clearMarks = answer == Yes;
    }

    // The active readers in name order, whatever the readers form last showed.
    const db::SqlRows readers = dm.Database1.select(
        QStringLiteral("SELECT Id, Name, Vorname, Barcode FROM kind WHERE aktiv = 'T' "
                       "ORDER BY Name COLLATE GERMAN_NOCASE, Vorname COLLATE GERMAN_NOCASE, Id"));
    // The twelve-digit codes are completed before new codes are given: a new
    // code then never repeats one that a reader's check digit completes.
    QList<qint64> ids;
    QList<qint64> withoutCode;
    QStringList left;
    // A reader falls into one of four groups. An empty code gets a new one. Twelve digits get a
    // check digit, so "400123456789" becomes thirteen characters. Twelve characters that are not
    // all digits go to the protocol. Any other length, such as an already complete thirteen-digit
    // code, is neither changed nor listed.
    for (int row = 0; row < readers.size(); ++row) {
        const QString code = readers.value(row, 3).toString().trimmed();
        if (code.isEmpty()) {
            withoutCode.append(readers.value(row, 0).toLongLong());
        } else if (code.size() == 12 && IsAllDigits(code)) {
            ids.append(readers.value(row, 0).toLongLong());
        } else if (code.size() == 12) {
            left.append(
                QStringLiteral("%1, %2: Der Barcode %3 ist keine zwölfstellige Zahl und bleibt, wie er "
                               "ist.")
                    .arg(readers.value(row, 1).toString(), readers.value(row, 2).toString(), code));
        }
    }
    // The readers without a code come after the codes to complete, as the comment above requires.
    ids += withoutCode;

    maintenance::QuestionsOff questions(dm);
    ReaderLogic cards(dm);
    BulkOutcome outcome;
    {
        AllRowsOf all(dm.tblKind, true);
        db::Transaction work(dm.Database1);
        // When the UPDATE clears any mark, the whole table is read again, and that also brings in
        // every row of ids. Otherwise only the ids' rows are made sure of. "IS NOT 'F'" also
        // catches marks that are NULL.
        if (clearMarks && dm.Database1.exec(QStringLiteral(
                              "UPDATE kind SET Markiert = 'F' WHERE Markiert IS NOT 'F'")) > 0) {
            dm.tblKind.refresh();
        } else {
            maintenance::loadRows(dm.tblKind, ids);
        }
        // The progress counts both groups together, because both sit in ids.
        progress.start(int(ids.size()));
        BulkRun run(dm.tblKind, readerName, stepsOf(progress));
        outcome = run.change(bookmarksOf(ids), [&cards](db::DataSet& reader) {
            db::Field& barcode = reader.fieldByName(QStringLiteral("Barcode"));
            // Reads the code from the row itself, not from the SQL result read earlier.
            const QString code = barcode.asString().trimmed();
            if (code.isEmpty()) {
                // Within the run's transaction: the codes given before are taken.
                const std::optional<QString> next = cards.nextCardCode();
                if (!next) {
                    throw db::Error(S(60782));
                }
                barcode.setAsString(*next);
            } else {
                // When Ean13CheckDigit gives no digit, the trimmed code is written back unchanged.
                // The reader is still marked.
                barcode.setAsString(code + Ean13CheckDigit(code).value_or(QString()));
            }
            reader.fieldByName(QStringLiteral("Markiert")).setAsString(QStringLiteral("T"));
        });
        // Reached only when no exception leaves run.change; otherwise the transaction is not
        // committed here.
        work.commit();
    }
    progress.finish();
    if (outcome.done > 0) {
        showInfo(S(64685, QString::number(outcome.done)));
    } else {
        showInfo(S(64686));
    }
    // The protocol lists the codes left as they were first, then the refused rows, then the
    // notices of the run.
    const QStringList protocol = left + outcome.refused + outcome.notices;
    if (!protocol.isEmpty()) {
        maintenance::addToProtocol(dm, protocol);
        showProtocol(dm);
    }
    return outcome.done;
}

// ---- School-year change ---------------------------------------------------------

namespace {

// What the change does to one reader.
struct Promotion {
    qint64 id = 0;
    QString name;
    QString oldClass;
    QString newClass;
    // True when the reader's level is at or above the top level. Such a reader is set inactive,
    // and the class still goes up.
    bool leaving = false;
};

// The class level the text begins with; nullopt when it begins with no digit or has too many.
std::optional<qint64> leadingLevel(const QString& klasse, qsizetype* digits) {
    // Counts the leading ASCII digits. The count goes back through digits even when no level
    // results, so the caller can tell "no digits" from "too many digits".
    qsizetype n = 0;
    while (n < klasse.size() && klasse.at(n) >= u'0' && klasse.at(n) <= u'9') {
        ++n;
    }
    *digits = n;
    bool ok = false;
    const qint64 level = klasse.left(n).toLongLong(&ok);
    // With n = 0 the empty text fails to convert and gives nullopt. With more than 12 digits the
    // result is also nullopt, which keeps level + 1 within qint64. Example: "10b" gives level 10
    // and 2 digits.
    return ok && n <= 12 ? std::optional<qint64>(level) : std::nullopt;
}

// The highest class level of the settings: the characters up to the first one above "9".
std::optional<qint64> topLevel(const QString& maxKlasse) {
    // The first character is taken whatever it is, and every later character up to "9" is taken
    // too, including those below "0". Example: "10a" gives 10. A leading letter fails the
    // conversion and gives nullopt.
    qsizetype n = 1;
    while (n < maxKlasse.size() && maxKlasse.at(n) <= u'9') {
        ++n;
    }
    bool ok = false;
    const qint64 level = maxKlasse.left(n).toLongLong(&ok);
    return ok ? std::optional<qint64>(level) : std::nullopt;
}

// The width of the readers' class as the database holds it (an older schema
// holds fewer characters than the current one); 10 when it cannot be read.
int classWidth(TdmVudadov& dm) {
    for (const db::ColumnInfo& column : dm.Database1.columns(QStringLiteral("kind"))) {
        // The column name is matched without regard to case. A size of 0 counts as unknown, so the
        // loop goes on and the result falls back to 10.
        if (column.name.compare(u"Klasse", Qt::CaseInsensitive) == 0 && column.type.size > 0) {
            return column.type.size;
        }
    }
    return 10;
}

} // namespace

std::optional<SchoolYearResult> changeSchoolYear(TdmVudadov& dm, MaintenanceProgress& progress,
                                                 const PasswordPrompt& askPassword) {
    if (!maintenance::mayAdminister(dm) || !maintenance::mayPostRows(dm)) {
        return std::nullopt;
    }
    // With no password set, the user counts as logged in without a prompt. A missing prompt
    // callback counts as a wrong password.
    if (dm.Passwort.isEmpty()) {
        dm.Angemeldet = true;
    } else if (!dm.Angemeldet) {
        const std::optional<QString> typed = askPassword ? askPassword() : std::nullopt;
        if (!typed || !storedPasswordMatches(*typed, dm.Passwort)) {
            showInfo(S(64687));
            dm.Angemeldet = false;
            return std::nullopt;
        }
        dm.Angemeldet = true;
    }
    if (!maintenance::aloneOnDatabase(dm)) {
        return std::nullopt;
    }
    if (ask(S(64656), Yes | No, MsgType::Warning) != Yes) {
        return std::nullopt;
    }
    maintenance::QuestionsOff questions(dm);
    const int width = classWidth(dm);
    const QString maxKlasse =
        dm.Database1.selectValue(QStringLiteral("SELECT MaxKlasse FROM vorgaben LIMIT 1"))
            .toString()
            .trimmed();
    if (maxKlasse.isEmpty()) {
        showWarning(S(64576));
        return std::nullopt;
    }
    const std::optional<qint64> top = topLevel(maxKlasse);
    if (!top) {
        showError(S(60995, maxKlasse));
        return std::nullopt;
    }

    // Every reader's new class first, active or not: either all of them fit, or nobody changes.
    SchoolYearResult result;
    QList<Promotion> promotions;
    QStringList tooLong;
    const db::SqlRows readers =
        dm.Database1.select(QStringLiteral("SELECT Id, Name, Vorname, Klasse FROM kind ORDER BY Id"));
    for (int row = 0; row < readers.size(); ++row) {
        ++result.readers;
        Promotion p;
        p.id = readers.value(row, 0).toLongLong();
        p.name = readers.value(row, 1).toString() + QStringLiteral(", ") + readers.value(row, 2).toString();
        const QString stored = readers.value(row, 3).toString();
        p.oldClass = stored.trimmed();
        if (p.oldClass.isEmpty()) {
            continue;
        }
        ++result.withClass;
        p.newClass = p.oldClass;
        qsizetype digits = 0;
        // Digits but no level means more than 12 digits, and such a class is listed like one that
        // is too long. A class with no leading digit keeps its text and never leaves.
        if (const std::optional<qint64> level = leadingLevel(p.oldClass, &digits); digits > 0) {
            if (!level) {
                tooLong.append(QStringLiteral("%1 (%2)").arg(p.name, p.oldClass));
                continue;
            }
            p.leaving = *level >= *top;
            // One "0" is kept in front, however many zeros the class had. Example: "05a" becomes
            // "06a", and "09" becomes "010".
            const QString zero = p.oldClass.startsWith(u'0') ? QStringLiteral("0") : QString();
            p.newClass = zero + QString::number(*level + 1) + p.oldClass.mid(digits);
            // Example with width 3: "99a" becomes "100a", which is 4 characters, so it is listed
            // and the whole change stops.
            if (p.newClass.size() > width) {
                tooLong.append(QStringLiteral("%1 (%2)").arg(p.name, p.oldClass));
                continue;
            }
        }
        if (p.leaving) {
            ++result.leaving;
        }
        // The class is compared with the untrimmed stored value. A class with no digits but with
        // spaces around it is therefore still written, trimmed.
        if (p.newClass != stored || p.leaving) {
            promotions.append(p);
        }
    }
    if (!tooLong.isEmpty()) {
        showWarning(S(60783, QString::number(width), tooLong.join(kLineBreak)));
        return std::nullopt;
    }

    // The map gives the change lambda each reader's new values and gives each refusal a reader
    // name.
    QHash<qint64, Promotion> byId;
    QList<qint64> ids;
    for (const Promotion& p : std::as_const(promotions)) {
        byId.insert(p.id, p);
        ids.append(p.id);
    }
    // The readers go through their rules together, in one transaction.
    db::BulkResult done;
    {
        db::Transaction work(dm.Database1);
        progress.start(int(ids.size()));
        // Each row gets its new class, and a leaving reader also gets aktiv = 'F'.
        done = dm.ChangeRows(dm.tblKind, ids, {}, [&byId](db::RowChange& row) {
            const Promotion& p = byId[row.key()];
            row.setValue(QStringLiteral("Klasse"), p.newClass);
            if (p.leaving) {
                row.setValue(QStringLiteral("aktiv"), QStringLiteral("F"));
            }
        });
        progress.setPosition(int(ids.size()));
        // A single refusal takes back every reader's change, so either all readers change or none
        // does.
        if (done.refused > 0) {
            work.rollback();
        } else {
            work.commit();
        }
    }
    progress.finish();
    if (done.refused > 0) {
        QStringList refused;
        for (const db::RowMessage& refusal : std::as_const(done.refusals)) {
            const QString reason = oneLine(refusal.text);
            // A refusal shows the reader's name, followed by the reason on one line when it has
            // one.
            refused.append(reason.isEmpty() ? byId[refusal.key].name
                                            : byId[refusal.key].name + QStringLiteral(": ") + reason);
        }
        showWarning(S(60784, refused.join(kLineBreak)));
        return std::nullopt;
    }
    // The readers who leave are hidden now, as the readers' filter hides them.
    if (dm.tblKind.active() && dm.tblKind.filtered()) {
        dm.tblKind.refilter();
    }

    showInfo(S(64657) + kLineBreak + S(64658) + QString::number(result.readers) + kLineBreak + S(64659) +
             QString::number(result.withClass) + kLineBreak + S(64660) + QString::number(result.leaving));

    // Who leaves with copies still lent is named, so that the copies come back.
    QHash<qint64, qint64> lentCopies;
    {
        // Lent copies are counted per reader id after the commit. Copies with Kind_id 0 or below
        // belong to no reader.
        db::Cursor counts(
            dm.Database1,
            QStringLiteral("SELECT Kind_id, COUNT(*) FROM buch WHERE Kind_id > 0 GROUP BY Kind_id"));
        while (counts.next()) {
            lentCopies.insert(counts.value(0).toLongLong(), counts.value(1).toLongLong());
        }
    }
    QStringList lent;
    for (const Promotion& p : std::as_const(promotions)) {
        if (!p.leaving) {
            continue;
        }
        // A reader with no lent copies gets 0 from value() and is not listed.
        const qint64 copies = lentCopies.value(p.id);
        if (copies > 0) {
            lent.append(QStringLiteral("%1 (Klasse %2) hat die Schule verlassen und noch %3 Buch/Bücher "
                                       "ausgeliehen.")
                            .arg(p.name, p.oldClass)
                            .arg(copies));
        }
    }
    if (!lent.isEmpty()) {
        maintenance::addToProtocol(dm, lent);
        showProtocol(dm);
    }
    // The counts cover every reader read, including readers whose class did not change.
    return result;
}

} // namespace kolvu
