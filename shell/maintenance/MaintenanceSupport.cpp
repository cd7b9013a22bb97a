/*
 * Shared helpers for the maintenance commands. They write ProtokollListe to the protocol file and
 * open it, check rights and sessions (showing a warning on refusal), refresh the open data sets
 * after work done behind them, reload a table missing rows, and name readers and copies for
 * protocol lines.
 */
#include "shell/maintenance/MaintenanceSupport.h"

#include "common/StringTable.h"
#include "platform/core/DialogService.h"
#include "platform/db/SessionRegistry.h"
#include "platform/sys/Shell.h"
#include "shell/maintenance/Maintenance.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kolvu {

QString protocolFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kolvu/Protokoll.txt");
}

bool showProtocol(TdmVudadov& dm, const QString& warningBefore) {
    const QString path = protocolFile();
    // The folder is created first because QSaveFile does not create missing directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous protocol
    // as it was.
    QSaveFile file(path);
    // Lines are joined by line feeds with one more at the end. An empty list writes a single line
    // feed.
    const QByteArray bytes = (dm.ProtokollListe.join(u'\n') + u'\n').toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showError(S(60795, QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    // The warning appears after a successful write and before the file is opened.
    if (!warningBefore.isEmpty()) {
        showWarning(warningBefore);
    }
    sys::shell().open(path);
    return true;
}

namespace maintenance {

bool mayPostRows(TdmVudadov& dm) {
    if (dm.AendernRecht || dm.Ausleihrecht) {
        return true;
    }
    showWarning(S(64713));
    return false;
}

bool mayAdminister(TdmVudadov& dm) {
    if (dm.UserAdminRecht) {
        return true;
    }
    showWarning(S(64713));
    return false;
}

bool aloneOnDatabase(TdmVudadov& dm) {
    db::SessionRegistry* sessions = dm.Database1.sessions();
    // A database without a session registry counts as having no other sessions.
    const QString others = sessions ? sessions->describeOthers() : QString();
    if (others.isEmpty()) {
        return true;
    }
    showWarning(S(60796, others));
    return false;
}

void refreshOpenData(std::initializer_list<db::DataSet*> sets) {
    for (db::DataSet* set : sets) {
        // Inactive sets and sets being edited are skipped, so a pending edit is never refreshed
        // away.
        if (set->active() && !set->isEditing()) {
            db::guarded([set] { set->refresh(); });
        }
    }
}

void refreshOpenData(TdmVudadov& dm) {
    refreshOpenData({&dm.tblBuch, &dm.tblKind, &dm.tblAutor, &dm.tblVerlag, &dm.tblStatus, &dm.tblMedientyp,
                     &dm.tblVorgaben, &dm.tblProtokoll, &dm.tblStatistik, &dm.tblAntolin, &dm.tblGruppen,
                     &dm.qryProtokoll});
    // The signal follows the refresh of every listed set.
    emit dm.logWritten();
}

void loadRows(db::Table& table, const QList<qint64>& ids) {
    for (qint64 id : ids) {
        // At the first id the table cannot find, the whole table is refreshed once and the loop
        // stops. An empty list does nothing.
        if (!table.bookmarkValid(db::Bookmark{id, true})) {
            table.refresh();
            return;
        }
    }
}

void addToProtocol(TdmVudadov& dm, const QStringList& lines) {
    for (const QString& line : lines) {
        dm.addProtokollNotice(line);
    }
}

QString readerName(const db::DataSet& readers) {
    // This gives "Name, Vorname" of the current row.
    return readers.fieldByName(QStringLiteral("Name")).asString() + QStringLiteral(", ") +
           readers.fieldByName(QStringLiteral("Vorname")).asString();
}

QString copyName(const db::DataSet& copies) {
    return QStringLiteral("%1 (Inventarnummer %2)")
        .arg(copies.fieldByName(QStringLiteral("Titel")).asString(),
             copies.fieldByName(QStringLiteral("Inventarnummer")).asString());
}

} // namespace maintenance
} // namespace kolvu
