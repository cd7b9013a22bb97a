// The loan repair: every copy's loan state rebuilt from the loan log.

#include "shell/maintenance/Maintenance.h"

#include "common/StringTable.h"
#include "data/LogWords.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Values.h"
#include "shell/maintenance/MaintenanceSupport.h"

#include <QHash>
#include <QSet>

namespace kolvu {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Media types from this id on were made by the library; the lower ones come with the program.
constexpr int kFirstOwnMediaType = 10;

QString shownDate(const QVariant& stored) {
    return Formats::formatDate(db::dateFromIso(stored.toString()));
}

// The unused media types of the library's own, listed for the question.
db::SqlRows unusedMediaTypes(TdmVudadov& dm) {
    return dm.Database1.select(
        QStringLiteral("SELECT ID, TypS, Bezeichnung FROM medientyp WHERE ID >= :first AND NOT EXISTS "
                       "(SELECT 1 FROM buch WHERE buch.Medientyp = medientyp.ID) ORDER BY ID"),
        QVariantMap{{QStringLiteral("first"), kFirstOwnMediaType}});
}

// The log rewrite of loans that were written for the first reader instead of
// the borrower: each rewritten row is named in the protocol.
QStringList assignLoansOfFirstReader(TdmVudadov& dm) {
    const QVariant first = dm.Database1.selectValue(
        QStringLiteral("SELECT Id FROM kind WHERE aktiv = 'T' ORDER BY Barcode COLLATE NOCASE, Id LIMIT 1"));
    if (first.isNull()) {
        return {};
    }
    const db::SqlRows rows = dm.Database1.select(
        QStringLiteral(
            "SELECT p.Id, p.Datum, b.Kind_id, b.Titel FROM protokoll p JOIN buch b ON b.Id = p.Buch_id "
            "WHERE p.Kind_id = :first AND b.Kind_id > 0 AND b.Kind_id <> :first AND p.Datum = b.Datum "
            "ORDER BY p.Id"),
        QVariantMap{{QStringLiteral("first"), first}});
    QStringList lines;
    for (int row = 0; row < rows.size(); ++row) {
        dm.Database1.exec(QStringLiteral("UPDATE protokoll SET Kind_id = :kind WHERE Id = :id"),
                          QVariantMap{{QStringLiteral("kind"), rows.value(row, 2)},
                                      {QStringLiteral("id"), rows.value(row, 0)}});
        lines.append(
            QStringLiteral("Protokolleintrag vom %1 zu Buch: %2 --> dem Ausleiher des Buchs zugeordnet")
                .arg(shownDate(rows.value(row, 1)), rows.value(row, 3).toString()));
    }
    return lines;
}

// The log rows of existing copies whose reader was deleted: their reader
// cannot be given back. The first notices are written out in full (the last of
// them says that the rest follow as short lines); every one gets its short line.
void noteDeletedReaders(TdmVudadov& dm, QStringList& protocol) {
    const db::SqlRows rows = dm.Database1.select(
        QStringLiteral("SELECT p.Aktion, p.Datum, b.Titel FROM protokoll p JOIN buch b ON b.Id = p.Buch_id "
                       "WHERE (p.Aktion = :loan OR (p.Aktion = :back AND p.Kind_id > 0)) "
                       "AND NOT EXISTS (SELECT 1 FROM kind k WHERE k.Id = p.Kind_id) ORDER BY p.Id"),
        QVariantMap{{QStringLiteral("loan"), LogWords::ausleihe()},
                    {QStringLiteral("back"), LogWords::rueckgabe()}});
    constexpr int kFullNotices = 5;
    for (int row = 0; row < rows.size(); ++row) {
        const bool loan = rows.value(row, 0).toString() == LogWords::ausleihe();
        const QString title = rows.value(row, 2).toString();
        const QString date = shownDate(rows.value(row, 1));
        ++dm.NumMessages;
        if (dm.NumMessages <= kFullNotices) {
            QString notice = S(loan ? 64610 : 64616) + kLineBreak + S(64611) + title + kLineBreak + S(64612) +
                             date + kLineBreak + S(64613);
            if (dm.NumMessages == kFullNotices) {
                notice += kLineBreak + S(64614);
            }
            protocol.append(notice);
        }
        protocol.append(S(loan ? 64615 : 64617, title) + date);
    }
}

// A copy's last loan or return in the log.
struct LastEntry {
    bool loan = false;
    qint64 reader = 0;
    QVariant date;
};

} // namespace

bool repairLoans(TdmVudadov& dm, MaintenanceProgress& progress) {
    if (!maintenance::mayAdminister(dm)) {
        return false;
    }
    if (ask(S(64634), Yes | No, MsgType::Warning) != Yes) {
        return false;
    }
    if (!maintenance::aloneOnDatabase(dm)) {
        return false;
    }
    progress.setPosition(0);
    // The questions come before the work, which holds the database for itself.
    const db::SqlRows unused = unusedMediaTypes(dm);
    QList<qint64> dropTypes;
    if (!unused.isEmpty()) {
        QStringList names;
        for (int row = 0; row < unused.size(); ++row) {
            names.append(QStringLiteral("%1 %2")
                             .arg(unused.value(row, 1).toString(), unused.value(row, 2).toString())
                             .trimmed());
        }
        if (ask(S(60797) + kLineBreak + kLineBreak + names.join(kLineBreak) + kLineBreak + kLineBreak +
                    S(60798),
                Yes | No, MsgType::Confirmation) == Yes) {
            for (int row = 0; row < unused.size(); ++row) {
                dropTypes.append(unused.value(row, 0).toLongLong());
            }
        }
    }

    maintenance::QuestionsOff questions(dm);
    dm.NumMessages = 0;
    QStringList protocol{S(64609, Formats::formatDate(Clock::today()))};
    db::Database& database = dm.Database1;
    // Which shared tables show rows that the work wrote behind them.
    int typesDeleted = 0;
    int copiesChanged = 0;
    QStringList rewritten;
    {
        db::Transaction work(database);
        for (qint64 id : dropTypes) {
            typesDeleted +=
                database.exec(QStringLiteral("DELETE FROM medientyp WHERE ID = :id AND NOT EXISTS "
                                             "(SELECT 1 FROM buch WHERE buch.Medientyp = :id)"),
                              QVariantMap{{QStringLiteral("id"), id}});
        }
        copiesChanged +=
            database.exec(QStringLiteral("UPDATE buch SET Autor_id = NULL WHERE Autor_id IS NOT NULL AND "
                                         "NOT EXISTS (SELECT 1 FROM autor WHERE autor.Id = buch.Autor_id)"));
        copiesChanged += database.exec(
            QStringLiteral("UPDATE buch SET Verlag_id = NULL WHERE Verlag_id IS NOT NULL AND "
                           "NOT EXISTS (SELECT 1 FROM verlag WHERE verlag.Id = buch.Verlag_id)"));
        copiesChanged +=
            database.exec(QStringLiteral("UPDATE buch SET IstSchulbuch = 'F' WHERE IstSchulbuch IS NULL"));

        progress.setStatus(S(64637));
        rewritten = assignLoansOfFirstReader(dm);
        protocol += rewritten;

        progress.setStatus(S(64638));
        // Each copy's last loan or return, and its last loan: what the walk over
        // the whole log would leave, found without clearing anything first.
        QHash<qint64, LastEntry> last;
        const db::SqlRows entries = database.select(
            QStringLiteral(
                "SELECT p.Buch_id, p.Aktion, p.Kind_id, p.Datum FROM protokoll p JOIN "
                "(SELECT MAX(Id) AS Id FROM protokoll WHERE Aktion IN (:loan, :back) GROUP BY Buch_id) l "
                "ON l.Id = p.Id"),
            QVariantMap{{QStringLiteral("loan"), LogWords::ausleihe()},
                        {QStringLiteral("back"), LogWords::rueckgabe()}});
        for (int row = 0; row < entries.size(); ++row) {
            last.insert(entries.value(row, 0).toLongLong(),
                        LastEntry{entries.value(row, 1).toString() == LogWords::ausleihe(),
                                  entries.value(row, 2).toLongLong(), entries.value(row, 3)});
        }
        QHash<qint64, QVariant> lastLoanDate;
        const db::SqlRows loans =
            database.select(QStringLiteral("SELECT p.Buch_id, p.Datum FROM protokoll p JOIN "
                                           "(SELECT MAX(Id) AS Id FROM protokoll WHERE Aktion = :loan GROUP "
                                           "BY Buch_id) l ON l.Id = p.Id"),
                            QVariantMap{{QStringLiteral("loan"), LogWords::ausleihe()}});
        for (int row = 0; row < loans.size(); ++row) {
            lastLoanDate.insert(loans.value(row, 0).toLongLong(), loans.value(row, 1));
        }
        QSet<qint64> readers;
        const db::SqlRows readerIds = database.select(QStringLiteral("SELECT Id FROM kind"));
        for (int row = 0; row < readerIds.size(); ++row) {
            readers.insert(readerIds.value(row, 0).toLongLong());
        }

        progress.setStatus(S(64608));
        noteDeletedReaders(dm, protocol);
        qint64 highest =
            database.selectValue(QStringLiteral("SELECT MAX(Inventarnummer) FROM buch")).toLongLong();
        const db::SqlRows copies = database.select(
            QStringLiteral("SELECT Id, Titel, Kind_id, Datum, Inventarnummer FROM buch ORDER BY Id"));
        db::Statement update(database, QStringLiteral("UPDATE buch SET Kind_id = :kind, Datum = :datum, "
                                                      "Inventarnummer = :number WHERE Id = :id"));
        progress.start(copies.size());
        for (int row = 0; row < copies.size(); ++row) {
            const qint64 id = copies.value(row, 0).toLongLong();
            QVariant kind;
            // Returned copies keep the date of their last loan, as a return at the desk does.
            QVariant datum = lastLoanDate.value(id);
            if (const auto entry = last.constFind(id); entry != last.cend() && entry->loan) {
                // A loan to a deleted reader leaves the copy on the shelf (noted in the protocol above).
                if (entry->reader > 0 && readers.contains(entry->reader)) {
                    kind = entry->reader;
                    datum = entry->date;
                }
            }
            QVariant number = copies.value(row, 4);
            if (number.toLongLong() == 1) {
                number = ++highest;
            }
            const QVariant oldKind =
                copies.value(row, 2).toLongLong() > 0 ? copies.value(row, 2) : QVariant();
            if (oldKind != kind || copies.value(row, 3) != datum || copies.value(row, 4) != number) {
                update.bindAll(QVariantMap{{QStringLiteral("kind"), kind},
                                           {QStringLiteral("datum"), datum},
                                           {QStringLiteral("number"), number},
                                           {QStringLiteral("id"), id}});
                try {
                    update.exec();
                    ++copiesChanged;
                } catch (const db::Error& error) {
                    // A copy the file refuses keeps what it had; a database held elsewhere ends the repair.
                    if (error.isLocked()) {
                        throw;
                    }
                    if (number != copies.value(row, 4)) {
                        --highest;
                    }
                    protocol.append(S(64639) + copies.value(row, 4).toString());
                }
            }
            if (row % 256 == 0) {
                progress.setPosition(row);
            }
        }
        progress.setPosition(copies.size());
        work.commit();
    }
    if (copiesChanged > 0) {
        maintenance::refreshOpenData({&dm.tblBuch});
    }
    if (typesDeleted > 0) {
        maintenance::refreshOpenData({&dm.tblMedientyp});
    }
    if (!rewritten.isEmpty()) {
        maintenance::refreshOpenData({&dm.tblProtokoll, &dm.qryProtokoll});
        emit dm.logWritten();
    }
    progress.finish();
    progress.setStatus(QString());
    showInfo(S(64618));
    dm.ProtokollListe += protocol;
    showProtocol(dm, S(64619));
    return true;
}

} // namespace kolvu
