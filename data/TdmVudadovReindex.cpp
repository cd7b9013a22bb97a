// The reorganisation and the log check of the data module.

#include "data/TdmVudadov.h"

#include "common/StringTable.h"
#include "data/CreateDatabase.h"
#include "data/LoanLogCheck.h"
#include "data/Reorganisation.h"
#include "data/SchemaUpgrade.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/db/SessionRegistry.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace kolvu {

namespace {

QString othersUseDatabaseText(const QString& others) {
    return S(60846, others);
}

QString tableFailedText(const QString& caption) {
    return S(60845, caption);
}

QString restartText() {
    return S(60844);
}

// Builds the backup question from the version the file is at and the one the program works with; a
// file without a version column gets its own wording in place of a version number.
QString upgradeBackupQuestion(int fromVersion) {
    const QString from =
        fromVersion == upgrade::kNoVersionColumn ? S(60843) : S(60842, upgrade::versionText(fromVersion));
    return S(60841, from, upgrade::versionText(currentSchemaVersionScaled()));
}

// A database error brings its own message text; any other exception falls back to what().
QString reasonOf(const std::exception& error) {
    const auto* dbError = dynamic_cast<const db::Error*>(&error);
    return dbError ? dbError->message() : QString::fromUtf8(error.what());
}

// The bar's total; the end of a run sets it to this value however many steps were actually
// emitted.
constexpr int kProgressSteps = 10;

} // namespace

// The order here is the order of reopening, so a master must come before the sets that read from
// it; Reindex disables and closes by walking the list backwards.
std::vector<db::DataSet*> TdmVudadov::allDataSets() {
    return {&tblBuch,          &tblKind,
            &tblAutor,         &tblVerlag,
            &tblStatus,        &tblMedientyp,
            &tblVorgaben,      &tblProtokoll,
            &tblStatistik,     &tblAntolin,
            &tblGruppen,       &tblReindex,
            &qryProtokoll,     &qryDrucken,
            &Query1,           &genericQuery,
            &qryAusleih,       &qryReservierung,
            &qryVudadov,       &qryHistorie_Leser,
            &qryHistorie_Buch, &qryVudadov_zu_Autor,
            &qryAusleih_Leser, &qryAusleih_Buch,
            &qryAnzahl,        &qryWelchesKind,
            &qryFensterSelect};
}

void TdmVudadov::Reindex() {
    // A second call while one runs, such as from a receiver of a signal emitted below, returns at
    // once.
    if (m_reorganising) {
        qDebug("TdmVudadov: a reorganisation is running already");
        return;
    }
    const std::vector<db::DataSet*> dataSets = allDataSets();
    // What the user typed is saved first, as moving away would save it; a
    // refused post keeps the reorganisation from starting.
    for (db::DataSet* dataSet : dataSets) {
        if (dataSet->isEditing()) {
            dataSet->checkBrowseMode();
        }
    }

    m_reorganising = true;
    // A data set closed for the rebuild and the row it stood on; an invalid mark reopens it
    // without moving.
    struct WasOpen {
        db::DataSet* dataSet;
        db::Bookmark mark;
    };
    std::vector<WasOpen> wasOpen;
    bool controlsDisabled = false;
    bool progressShown = false;
    // Tracks whether progressBusy(true) was the last one sent, so the guard only switches the
    // hourglass off when it is still on.
    bool busy = true;
    bool reopened = false;
    emit progressBusy(true);

    // Every path ends with the hourglass gone, the window released and the controls working again.
    const auto restore = qScopeGuard([&] {
        if (busy) {
            emit progressBusy(false);
        }
        if (progressShown) {
            emit progressEnded();
        }
        if (controlsDisabled) {
            for (db::DataSet* dataSet : dataSets) {
                dataSet->enableControls();
            }
        }
        m_reorganising = false;
    });
    // Masters before their details, each back on its row.
    auto reopen = [&] {
        // Set before any open, so a reopen that fails halfway is not tried a second time in the
        // catch below.
        reopened = true;
        for (const WasOpen& entry : wasOpen) {
            entry.dataSet->open();
            if (entry.mark.valid) {
                entry.dataSet->gotoBookmark(entry.mark);
            }
        }
    };

    // Schema and indexes change only while no other program works on the file.
    auto refuseWhileOthersWork = [&] {
        const QString others = Database1.sessions() ? Database1.sessions()->describeOthers() : QString();
        showMessage(othersUseDatabaseText(others));
        // Before the close loop wasOpen is still empty, so this reopens nothing there; afterwards
        // it brings back what was closed.
        reopen();
        throw db::Abort();
    };

    try {
        // The check for other users and the version checks need the file open.
        OpenDatabase();
        if (reorg::othersUseDatabase(Database1)) {
            refuseWhileOthersWork();
        }
        // Before an upgrade changes the schema the user may keep a copy of the data as they are.
        if (answered(&TdmVudadov::upgradeBackupWanted) && upgrade::upgradePending(Database1)) {
            // The hourglass is off while the question waits for the user; busy follows it so that
            // a throwing ask leaves the guard nothing to undo.
            emit progressBusy(false);
            busy = false;
            const int from = upgrade::workingVersion(Database1);
            if (ask(upgradeBackupQuestion(from)) == Yes) {
                emit upgradeBackupWanted();
            }
            emit progressBusy(true);
            busy = true;
        }

        for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it) {
            (*it)->disableControls();
        }
        controlsDisabled = true;
        // Walking backwards and inserting at the front keeps wasOpen in the list's forward order,
        // so details close first and masters reopen first.
        for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it) {
            if ((*it)->active()) {
                // A table whose rows are not read yet has no row to come back to.
                wasOpen.insert(wasOpen.begin(),
                               WasOpen{*it, (*it)->rowsRead() ? (*it)->bookmark() : db::Bookmark{}});
                (*it)->close();
            }
        }
        OpenDatabase();

        // Checked again, as another program may have opened the file since the first check.
        if (reorg::rebuildDatabase(Database1) == reorg::OthersUseDatabase) {
            refuseWhileOthersWork();
        }

        emit progressBegun(S(60840), kProgressSteps, true);
        progressShown = true;
        emit progressStepped();

        upgrade::Hooks hooks;
        hooks.presetMediaTypeBook = [] { return ask(upgrade::mediaTypeQuestion(), Yes | No) == Yes; };
        hooks.progressStep = [this] { emit progressStepped(); };
        if (answered(&TdmVudadov::upgradeStatementComing)) {
            // Left empty unless answered() holds for upgradeStatementComing, so the upgrade only
            // receives a statement hook under that condition.
            hooks.beforeStatement = [this](int stepVersion, const QString& sql) {
                emit upgradeStatementComing(stepVersion, sql);
            };
        }
        const upgrade::Result upgraded = upgrade::upgradeSchema(Database1, hooks);

        for (const reorg::ReorganisedTable& table : reorg::reorganisedTables()) {
            emit progressStepped();
            emit progressLabelled(table.phase);
            try {
                reorg::recreateIndexes(Database1, *table.table);
            } catch (const db::Error& error) {
                qWarning("TdmVudadov: indexes of %s: %s", qPrintable(table.caption),
                         qPrintable(error.message()));
                showInfo(tableFailedText(table.caption));
            }
        }

        // This path returns without reopening the data sets; the guard still runs, and
        // m_restartPending makes EnsureCurrentSchema abort.
        if (upgraded.restart) {
            showInfo(restartText());
            // The next start must not reorganise once more.
            const QString marker = DataFolder() + ForceReindexFileName();
            if (!DataFolder().isEmpty() && QFileInfo::exists(marker)) {
                QFile::remove(marker);
            }
            Database1.close();
            m_restartPending = true;
            emit programMustEnd();
            return;
        }

        emit progressAt(kProgressSteps);
        emit progressBusy(false);
        busy = false;
        showMessage(S(64723));
        reopen();
    } catch (const db::Abort&) {
        // An abort is raised only after the user has been told, so it passes on without a second
        // message.
        throw;
    } catch (const std::exception& error) {
        QString reason = reasonOf(error);
        // The second attempt's failure adds its reason to the first; an abort from it is dropped,
        // and the outer abort is thrown anyway.
        if (!reopened) {
            try {
                reopen();
            } catch (const db::Abort&) {
            } catch (const std::exception& again) {
                reason += QStringLiteral("\n") + reasonOf(again);
            }
        }
        showMessage(S(64724) + QStringLiteral("\n\r\n\r") + reason);
        throw db::Abort();
    }
}

void TdmVudadov::EnsureCurrentSchema() {
    OpenDatabase();
    if (!upgrade::upgradePending(Database1)) {
        return;
    }
    Reindex();
    // An ended program, a closed file or a version still behind all count as failure, so callers
    // never go on with an old schema.
    if (m_restartPending || !Database1.isOpen() || upgrade::upgradePending(Database1)) {
        throw db::Abort();
    }
}

void TdmVudadov::PruefeStatistik() {
    if (!Database1.isOpen()) {
        throw db::Error(S(60839));
    }
    if (tblProtokoll.active() && tblProtokoll.filtered()) {
        tblProtokoll.setFiltered(false);
    }
    bool shown = false;
    // The bar appears only once markLoansWithoutReturn first reports progress, so the guard ends
    // it only in that case.
    const auto close = qScopeGuard([&] {
        if (shown) {
            emit progressEnded();
        }
    });
    const int changed = markLoansWithoutReturn(Database1, [&](int done, int total) {
        if (!shown) {
            emit progressBegun(S(64706), total, false);
            shown = true;
        }
        emit progressAt(done);
    });
    // Rows are refreshed only when something was marked; closed sets are left alone.
    if (changed > 0) {
        for (db::DataSet* dataSet :
             {static_cast<db::DataSet*>(&tblProtokoll), static_cast<db::DataSet*>(&qryProtokoll)}) {
            if (dataSet->active()) {
                dataSet->refresh();
            }
        }
    }
}

} // namespace kolvu
