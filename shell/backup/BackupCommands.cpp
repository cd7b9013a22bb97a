#include "shell/backup/BackupCommands.h"

#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "common/dialogs/TfrmProgress.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/db/SessionRegistry.h"
#include "platform/report/Template.h"
#include "platform/sys/FileTree.h"
#include "platform/sys/ProgramRestart.h"
#include "platform/ui/ProgressRunner.h"
#include "shell/backup/BackupService.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>

#include <vector>

namespace kolvu {

namespace {

const QString kLineBreak = QStringLiteral("\n\r");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString noBackupRightText() {
    return S(60833);
}

QString restartText() {
    return S(60831);
}

QString noAliasText() {
    return S(60830, TdmVudadov::AliasName());
}

// The progress window for the time of the work; its "abbrechen" asks the work to stop.
class ProgressShown {
public:
    explicit ProgressShown(const QString& phase)
        : m_runner(&m_form, m_form.ProgressBar1, [this] { return m_form.Abgebrochen; }) {
        m_form.ensureCreated();
        m_form.Label1->setText(phase);
        m_runner.start(kSteps);
    }

    backup::Progress progress() {
        return [this](qint64 done, qint64 total) {
            const int position = int(done * kSteps / std::max<qint64>(total, 1));
            if (position != m_position) {
                m_position = position;
                m_runner.setPosition(position);
            }
            return !m_form.Abgebrochen;
        };
    }

private:
    static constexpr int kSteps = 1000;
    TfrmProgress m_form;
    ui::ProgressRunner m_runner;
    int m_position = -1;
};

// The data sets that a restore closes with the connection and opens again when it fails, in the start-up's
// order.
std::vector<db::DataSet*> dataModuleSets(TdmVudadov& dm) {
    return {&dm.tblAutor,     &dm.tblVerlag,    &dm.tblKind,      &dm.tblProtokoll,
            &dm.qryProtokoll, &dm.tblMedientyp, &dm.tblStatus,    &dm.tblBuch,
            &dm.tblVorgaben,  &dm.tblGruppen,   &dm.tblStatistik, &dm.tblAntolin};
}

void reopen(TdmVudadov& dm, const std::vector<db::DataSet*>& wereOpen) {
    const db::ErrorSink silent = [](const db::Error&) {};
    const bool reopened = db::guarded(
        [&] {
            dm.OpenDatabase();
            for (db::DataSet* set : wereOpen) {
                set->open();
            }
            dm.ReadSettingsRow();
        },
        silent);
    if (!reopened && dm.answered(&TdmVudadov::reorganisationWanted)) {
        db::guarded([&dm] { emit dm.reorganisationWanted(); }, silent);
    }
}

// The folders of the data module's data folder; empty data when the alias is not set up.
backup::Folders liveFolders(const TdmVudadov& dm) {
    const QString data = dm.DataFolder();
    return data.isEmpty() ? backup::Folders{} : backup::foldersFor(data);
}

QString folderLines(const backup::Folders& folders) {
    return S(64626) + shown(folders.data) + kLineBreak + S(64627) + shown(folders.reports);
}

} // namespace

void Datensicherung4Click(TdmVudadov& dm, BackupCaller caller) {
    if (caller == BackupCaller::Menu && !dm.Schreibrecht && !dm.AendernRecht) {
        showWarning(noBackupRightText());
        return;
    }
    const backup::Folders folders = liveFolders(dm);
    if (folders.data.isEmpty()) {
        showError(noAliasText());
        return;
    }
    const qint64 needed = backup::neededSpace(folders);

    FileRequest chooser;
    chooser.kind = FileDialogKind::Folder;
    chooser.caption = S(64654);
    const QString target = QDir::cleanPath(dialogs().file(chooser));
    if (target.isEmpty() || target == QLatin1String(".")) {
        return;
    }
    const QString problem = backup::targetProblem(folders, target);
    if (!problem.isEmpty()) {
        showError(problem);
        return;
    }
    const qint64 free = sys::GetDriveFreeSpace(target);
    // The live data folder beside an archive is no old backup to ask about.
    const QString plain = backup::plainBackupIn(target);
    const bool holdsPlain = !plain.isEmpty() && !sys::isSameOrInside(plain, folders.data);
    const bool holdsBackup = holdsPlain || !backup::archiveIn(target).isEmpty();
    if (holdsBackup && ask(S(64577)) != Yes) {
        return;
    }
    if (needed >= free) {
        showError(S(64629, QString::number(needed), QString::number(free)));
        return;
    }
    const backup::Layout layout = ask(S(64655)) == Yes ? backup::Layout::Zip : backup::Layout::Plain;

    backup::Result result;
    {
        ProgressShown progress(S(60829));
        db::Database* database = dm.Database1.isOpen() ? &dm.Database1 : nullptr;
        // From the menu a damaged database must not replace the last sound backup unasked;
        // the repair path saves it as it is, for the maker.
        const auto keepDamaged = [](const QString& problem) { return ask(S(60123, problem)) == Yes; };
        result = backup::createBackup(folders, database, target, layout, progress.progress(),
                                      caller == BackupCaller::Menu ? keepDamaged
                                                                   : std::function<bool(const QString&)>());
    }
    switch (result.status) {
    case backup::Result::Done:
        showInfo(S(64624, shown(target)) + kLineBreak + S(64625) + kLineBreak + folderLines(folders));
        break;
    case backup::Result::Failed:
        showError(S(64628, shown(target)) + kLineBreak + result.error);
        break;
    case backup::Result::Cancelled:
        break;
    }
}

bool Wiederherstellung1Click(TdmVudadov& dm, BackupCaller caller) {
    if (caller == BackupCaller::Menu && !dm.Schreibrecht && !dm.AendernRecht) {
        showWarning(S(60050));
        return false;
    }
    if (ask(S(64635)) != Yes) {
        showInfo(S(64636));
        return false;
    }
    const backup::Folders folders = liveFolders(dm);
    if (folders.data.isEmpty()) {
        showError(noAliasText());
        return false;
    }
    FileRequest chooser;
    chooser.kind = FileDialogKind::Folder;
    chooser.caption = S(64631);
    QString source = QDir::cleanPath(dialogs().file(chooser));
    if (source.isEmpty() || source == QLatin1String(".")) {
        return false;
    }
    const QString archive = backup::archiveIn(source);
    if (!archive.isEmpty() && ask(S(64632)) == Yes) {
        source = archive;
    }
    auto refuse = [&](const QString& reason) {
        showError(S(64633, shown(source)) + kLineBreak + reason);
        return false;
    };
    // Said before anything is unpacked; the swap checks again under the database's lock.
    if (dm.Database1.isOpen() && dm.Database1.sessions()) {
        const QString others = dm.Database1.sessions()->describeOthers();
        if (!others.isEmpty()) {
            return refuse(S(60802, others));
        }
    }

    backup::Restore restore(folders, source);
    backup::Result result;
    {
        ProgressShown progress(S(60828));
        result = restore.stage(progress.progress());
    }
    if (result.status == backup::Result::Cancelled) {
        showInfo(S(64636));
        return false;
    }
    if (!result.ok()) {
        return refuse(result.error);
    }

    std::vector<db::DataSet*> wereOpen;
    for (db::DataSet* set : dataModuleSets(dm)) {
        if (set->active()) {
            wereOpen.push_back(set);
        }
    }
    const bool wasOpen = dm.Database1.isOpen();
    // Every data set closes with the connection; the program's session ends with it.
    dm.Database1.close();
    result = restore.swapIn();
    if (!result.ok()) {
        if (wasOpen) {
            reopen(dm, wereOpen);
        }
        return refuse(result.error);
    }
    MessageRequest done;
    done.type = MsgType::Information;
    done.text = S(64630) + kLineBreak + folderLines(folders);
    // The report folder's templates come before the shipped ones: a faulty one is named now,
    // with its fault in the field below.
    if (const QStringList faulty = report::faultyTemplatesIn(folders.reports); !faulty.isEmpty()) {
        QStringList names;
        for (const QString& fault : faulty) {
            names << fault.section(QStringLiteral(": "), 0, 0);
        }
        done.text += kLineBreak + kLineBreak + S(60206) + kLineBreak + names.join(QStringLiteral(", "));
        done.details = faulty.join(kLineBreak);
    }
    if (caller == BackupCaller::Menu) {
        done.text += kLineBreak + kLineBreak + restartText();
    }
    dialogs().message(done);
    return true;
}

void registerBackupCommands(CommandRegistry& commands) {
    TdmVudadov& dm = commands.dataModule();
    commands.addAction(cmd::Datensicherung, [&dm] { Datensicherung4Click(dm, BackupCaller::Menu); });
    commands.addAction(cmd::Wiederherstellung, [&dm] {
        if (Wiederherstellung1Click(dm, BackupCaller::Menu)) {
            // The data module's state (user, rights, settings) belongs to the old data: start anew.
            // The loop ends without closing the windows: their close would read the closed database.
            sys::requestRestart();
            QCoreApplication::exit(0);
        }
    });
    QObject::connect(&dm, &TdmVudadov::backupWanted, &commands,
                     [&dm] { Datensicherung4Click(dm, BackupCaller::Repair); });
    QObject::connect(&dm, &TdmVudadov::restoreWanted, &commands,
                     [&dm] { Wiederherstellung1Click(dm, BackupCaller::Repair); });
}

} // namespace kolvu
