#include "data/TdmVudadov.h"

#include "common/StringTable.h"
#include "common/SystemRoutines.h"
#include "platform/core/DialogService.h"
#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "platform/db/EngineConfig.h"
#include "platform/sys/FolderSwap.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace kolvu {

namespace {

// "Autor" of the lent-copies and history queries: name "," first name; a
// missing part must not blank the whole text.
const char* const kAutorColumn = "COALESCE(autor.Name, '') || ',' || COALESCE(autor.Vorname, '') AS Autor";

// The due date: loan date plus the media type's loan period; empty when either is missing.
const char* const kTerminColumn =
    "CASE WHEN buch.Datum IS NULL OR medientyp.ausleihfrist IS NULL THEN NULL "
    "ELSE date(buch.Datum, '+' || CAST(medientyp.ausleihfrist AS INTEGER) || ' days') END AS Termin";

} // namespace

TdmVudadov::TdmVudadov(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("dmVudadov"));
    Database1Options.create = false;
    setUpComponents();
    wireEvents();
}

TdmVudadov::~TdmVudadov() {
    // The data sets close with the connection; their pending edits are dropped.
    Database1.close();
}

void TdmVudadov::setUpComponents() {
    struct TableSpec {
        db::Table* table;
        const char* name;
        const char* file;
        const char* index;
    };
    const TableSpec tables[] = {
        {&tblBuch, "tblBuch", "buch.db", "Buchid"},
        {&tblKind, "tblKind", "Kind.DB", "Kindid"},
        {&tblAutor, "tblAutor", "Autor.DB", "AutorName"},
        // In name order from the start, as the publishers form orders it: the books form's
        // publisher picker lists the table as it stands.
        {&tblVerlag, "tblVerlag", "verlag.db", "VerlagName"},
        {&tblStatus, "tblStatus", "status.db", "statusid"},
        {&tblMedientyp, "tblMedientyp", "Medientyp.db", "Key_id"},
        {&tblVorgaben, "tblVorgaben", "vorgaben.db", nullptr},
        {&tblProtokoll, "tblProtokoll", "protokoll.db", nullptr},
        {&tblStatistik, "tblStatistik", "Statistik.DB", nullptr},
        {&tblAntolin, "tblAntolin", "Antolin.db", "gelesen"},
        {&tblGruppen, "tblGruppen", "benutzergruppen.db", nullptr},
        {&tblReindex, "tblReindex", nullptr, nullptr},
    };
    for (const TableSpec& entry : tables) {
        entry.table->setName(utf8(entry.name));
        entry.table->setDatabase(&Database1);
        if (entry.file) {
            entry.table->setTableName(utf8(entry.file));
        }
        if (entry.index) {
            entry.table->setIndexName(utf8(entry.index));
        }
    }
    // tblGruppen names dsKind as its master without master fields: no link, so none is set.

    // The log grows without end and is only added to here: its open reads the row
    // ids alone. A large catalogue opens the same way and reads its rows as they are shown.
    tblProtokoll.setPagedAbove(0);
    SetUpCopiesReading(tblBuch);
    // The main window shows none of them: the start reads their rows when a form
    // first needs them, or ahead once the main window stands idle.
    for (db::Table* table : readAheadTables()) {
        table->setReadWhenNeeded(true);
    }

    tblKind.setFilter(AktivFilter());
    tblKind.setFilterOptions(db::FilterOption::CaseInsensitive);
    tblKind.setFiltered(true);
    // The extended search finds "Harry" for "harry", as the search text does.
    tblBuch.setFilterOptions(db::FilterOption::CaseInsensitive);

    // Calculated and look-up fields.
    tblAutor.addCalculatedField(QStringLiteral("VollName"), db::FieldType::String, 60);
    tblVerlag.addCalculatedField(QStringLiteral("NameOrt"), db::FieldType::String, 60);
    tblKind.addCalculatedField(QStringLiteral("ShortBarCode"), db::FieldType::String, 11);
    tblBuch.addLookupField(QStringLiteral("LookupMedientyp"), db::FieldType::String, 10,
                           QStringLiteral("Medientyp"), &tblMedientyp, QStringLiteral("ID"),
                           QStringLiteral("TypS"));
    tblBuch.addLookupField(QStringLiteral("LookupAutor"), db::FieldType::String, 60,
                           QStringLiteral("Autor_id"), &tblAutor, QStringLiteral("Id"),
                           QStringLiteral("VollName"));

    struct QuerySpec {
        db::Query* query;
        const char* name;
        QString sql;
        db::DataSource* master;
    };
    const QuerySpec queries[] = {
        {&qryProtokoll, "qryProtokoll",
         utf8("SELECT protokoll.ID, protokoll.Datum, protokoll.Ausgabedatum, protokoll.Aktion, buch.Titel, "
              "buch.Inventarnummer, kind.Name, kind.Vorname, kind.Klasse AS klasse "
              "FROM protokoll LEFT OUTER JOIN kind ON kind.Id = protokoll.Kind_id "
              "LEFT OUTER JOIN buch ON buch.Id = protokoll.Buch_id "
              "WHERE protokoll.ID > (SELECT COALESCE(MAX(ID), 0) FROM protokoll) - 1000 ORDER BY "
              "protokoll.ID"),
         nullptr},
        {&qryDrucken, "qryDrucken",
         utf8("SELECT buch.Kind_id, buch.Titel, buch.Datum, kind.Name, kind.Vorname, kind.Klasse "
              "FROM buch INNER JOIN kind ON buch.Kind_id = kind.Id "
              "ORDER BY kind.Klasse COLLATE KLASSE, kind.Name COLLATE GERMAN, kind.Vorname COLLATE GERMAN"),
         nullptr},
        {&Query1, "Query1", {}, nullptr},
        {&genericQuery, "genericQuery", {}, nullptr},
        {&qryAusleih, "qryAusleih",
         utf8("SELECT COALESCE(Name, '') || ', ' || COALESCE(Vorname, '') AS KindName FROM kind WHERE Id = "
              ":Kind_id"),
         &dsBuch},
        {&qryReservierung, "qryReservierung",
         utf8("SELECT COALESCE(Name, '') || ', ' || COALESCE(Vorname, '') AS KindName FROM kind "
              "WHERE Id = :reserviertID"),
         &dsBuch},
        {&qryVudadov, "qryVudadov",
         utf8("SELECT DISTINCT buch.Id AS id, buch.Titel, buch.lesealter AS Lesealter, buch.Barcode, "
              "buch.Inventarnummer, buch.RLabel AS rlabel, buch.IstSchulbuch AS istschulbuch, buch.Datum AS "
              "datum, "
              "medientyp.ausleihfrist, ") +
             utf8(kTerminColumn) + utf8(", ") + utf8(kAutorColumn) +
             utf8(", verlag.Name AS Verlag, verlag.Ort AS ort "
                  "FROM buch LEFT OUTER JOIN autor ON autor.Id = buch.Autor_id "
                  "LEFT OUTER JOIN verlag ON verlag.Id = buch.Verlag_id "
                  "LEFT OUTER JOIN medientyp ON medientyp.ID = buch.Medientyp "
                  "WHERE buch.Kind_id = :Id ORDER BY buch.Titel COLLATE GERMAN"),
         &dsKind},
        {&qryHistorie_Leser, "qryHistorie_Leser",
         utf8("SELECT DISTINCT protokoll.Datum, protokoll.Aktion, buch.Id AS id, buch.Titel, "
              "buch.lesealter AS Lesealter, buch.Barcode, buch.Inventarnummer, buch.RLabel AS rlabel, "
              "buch.IstSchulbuch AS istschulbuch, ") +
             utf8(kAutorColumn) +
             utf8(", verlag.Name AS Verlag, verlag.Ort AS ort "
                  "FROM protokoll LEFT OUTER JOIN buch ON buch.Id = protokoll.Buch_id "
                  "LEFT OUTER JOIN autor ON autor.Id = buch.Autor_id "
                  "LEFT OUTER JOIN verlag ON verlag.Id = buch.Verlag_id "
                  "WHERE protokoll.Kind_id = :Id ORDER BY protokoll.Datum DESC, protokoll.Aktion DESC"),
         &dsKind},
        {&qryHistorie_Buch, "qryHistorie_Buch",
         utf8("SELECT DISTINCT protokoll.Datum, protokoll.Aktion, kind.Name, kind.Vorname, kind.Klasse, "
              "kind.plz, "
              "kind.Ort, kind.Strasse FROM protokoll LEFT OUTER JOIN kind ON kind.Id = protokoll.Kind_id "
              "WHERE protokoll.Buch_id = :Id ORDER BY protokoll.Datum, protokoll.Aktion"),
         &dsBuch},
        {&qryVudadov_zu_Autor, "qryVudadov_zu_Autor",
         utf8("SELECT buch.Id AS id, buch.Verlag_id, buch.Inventarnummer, buch.Titel, buch.RLabel AS rlabel, "
              "buch.lesealter AS Lesealter, buch.Barcode, verlag.Name AS Verlag, verlag.Ort, autor.Name "
              "FROM buch LEFT OUTER JOIN verlag ON verlag.Id = buch.Verlag_id "
              "LEFT OUTER JOIN autor ON autor.Id = buch.Autor_id "
              "WHERE buch.Autor_id = :Id ORDER BY buch.Titel COLLATE GERMAN"),
         &dsAutor},
        {&qryAusleih_Leser, "qryAusleih_Leser", {}, nullptr},
        {&qryAusleih_Buch, "qryAusleih_Buch", {}, nullptr},
        {&qryAnzahl, "qryAnzahl", {}, nullptr},
        {&qryWelchesKind, "qryWelchesKind", {}, nullptr},
        {&qryFensterSelect, "qryFensterSelect",
         utf8("SELECT WindowName, XPos, YPos, Width, Height FROM Fenster WHERE WindowName = :wname"),
         nullptr},
    };
    for (const QuerySpec& entry : queries) {
        entry.query->setName(utf8(entry.name));
        entry.query->setDatabase(&Database1);
        if (!entry.sql.isEmpty()) {
            entry.query->setSql(entry.sql);
        }
        if (entry.master) {
            entry.query->setMasterSource(entry.master);
        }
    }
    qryFensterSelect.paramByName(QStringLiteral("wname")).setType(db::FieldType::String);

    // The log's persistent fields.
    qryProtokoll.setAutoFields(false);
    qryProtokoll.addDataField(QStringLiteral("Datum"), db::FieldType::Date);
    qryProtokoll.addDataField(QStringLiteral("Aktion"), db::FieldType::String, 20);
    qryProtokoll.addDataField(QStringLiteral("Titel"), db::FieldType::String, 255);
    qryProtokoll.addDataField(QStringLiteral("Name"), db::FieldType::String, 30);
    qryProtokoll.addDataField(QStringLiteral("Vorname"), db::FieldType::String, 30);
    qryProtokoll.addDataField(QStringLiteral("Inventarnummer"), db::FieldType::Integer);
    qryProtokoll.addDataField(QStringLiteral("Ausgabedatum"), db::FieldType::Date);
    qryProtokoll.addDataField(QStringLiteral("klasse"), db::FieldType::String, 10);

    // Expression columns get their types declared: SQLite reports none for them.
    qryAusleih.addDataField(QStringLiteral("KindName"), db::FieldType::String, 62);
    qryReservierung.addDataField(QStringLiteral("KindName"), db::FieldType::String, 62);
    qryVudadov.addDataField(QStringLiteral("Termin"), db::FieldType::Date);
    qryVudadov.addDataField(QStringLiteral("Autor"), db::FieldType::String, 91);
    qryHistorie_Leser.addDataField(QStringLiteral("Autor"), db::FieldType::String, 91);
    // Declared ahead, so that the readers form can show the stored words in the current language.
    qryHistorie_Leser.addDataField(QStringLiteral("Aktion"), db::FieldType::String, 20);

    struct SourceSpec {
        db::DataSource* source;
        const char* name;
        db::DataSet* dataSet;
    };
    const SourceSpec sources[] = {
        {&dsBuch, "dsBuch", &tblBuch},
        {&dsKind, "dsKind", &tblKind},
        {&dsAutor, "dsAutor", &tblAutor},
        {&dsVerlag, "dsVerlag", &tblVerlag},
        {&dsStatus, "dsStatus", &tblStatus},
        {&dsMedientyp, "dsMedientyp", &tblMedientyp},
        {&dsVorgaben, "dsVorgaben", &tblVorgaben},
        {&dsProtokoll, "dsProtokoll", &qryProtokoll},
        {&dsDruckQuery, "dsDruckQuery", &qryDrucken},
        {&dsAntolin, "dsAntolin", &tblAntolin},
        {&dsGruppen, "dsGruppen", &tblGruppen},
        {&dsVudadov_zu_Autor, "dsVudadov_zu_Autor", &qryVudadov_zu_Autor},
    };
    for (const SourceSpec& entry : sources) {
        entry.source->setObjectName(utf8(entry.name));
        entry.source->setDataSet(entry.dataSet);
    }
    dsVudadov_zu_Autor.setAutoEdit(false);
}

void TdmVudadov::wireEvents() {
    using db::DataSet;
    auto handler = [this](void (TdmVudadov::*method)(DataSet&)) {
        return [this, method](DataSet& dataSet) { (this->*method)(dataSet); };
    };
    auto filter = [this](DataSet& dataSet) { return FilterRecord(dataSet); };
    const auto deleteGuard = handler(&TdmVudadov::tblBeforeDelete);

    auto& buch = tblBuch.events();
    buch.beforeInsert = handler(&TdmVudadov::tblBuchBeforeInsert);
    buch.beforePost = handler(&TdmVudadov::tblBuchBeforePost);
    buch.afterPost = handler(&TdmVudadov::tblAfterPost);
    buch.beforeDelete = deleteGuard;
    buch.onNewRecord = handler(&TdmVudadov::NewRecord);
    // The copies' search reads stored cells alone: a large catalogue is searched by the file.
    tblBuch.setStoredFilter(copiesFilter());

    auto& kind = tblKind.events();
    kind.beforePost = handler(&TdmVudadov::tblBeforePost);
    kind.afterPost = handler(&TdmVudadov::tblAfterPost);
    kind.beforeDelete = deleteGuard;
    kind.beforeScroll = handler(&TdmVudadov::tblKindBeforeScroll);
    kind.afterScroll = handler(&TdmVudadov::tblKindAfterScroll);
    kind.onCalcFields = handler(&TdmVudadov::tblKindCalcFields);
    kind.onDeleteError = [this](DataSet& dataSet, const db::Error& error, db::ErrorAction& action) {
        tblKindDeleteError(dataSet, error, action);
    };
    kind.onNewRecord = handler(&TdmVudadov::NewRecord);
    kind.onFilterRecord = filter;

    auto& autor = tblAutor.events();
    autor.beforePost = handler(&TdmVudadov::tblBeforePost);
    autor.afterPost = handler(&TdmVudadov::tblAfterPost);
    autor.beforeDelete = handler(&TdmVudadov::tblAutorBeforeDelete);
    autor.onCalcFields = handler(&TdmVudadov::tblAutorCalcFields);
    autor.onNewRecord = handler(&TdmVudadov::NewRecord);
    autor.onFilterRecord = filter;

    auto& verlag = tblVerlag.events();
    verlag.beforePost = handler(&TdmVudadov::tblBeforePost);
    verlag.afterPost = handler(&TdmVudadov::tblAfterPost);
    verlag.beforeDelete = handler(&TdmVudadov::tblVerlagBeforeDelete);
    verlag.onCalcFields = handler(&TdmVudadov::tblVerlagCalcFields);
    verlag.onNewRecord = handler(&TdmVudadov::NewRecord);
    verlag.onFilterRecord = filter;

    tblStatus.events().beforePost = handler(&TdmVudadov::tblBeforePost);
    tblStatus.events().afterPost = handler(&TdmVudadov::tblAfterPost);
    tblMedientyp.events().beforePost = handler(&TdmVudadov::tblMedientypBeforePost);
    tblMedientyp.events().beforeDelete = handler(&TdmVudadov::tblMedientypBeforeDelete);
    tblVorgaben.events().beforePost = handler(&TdmVudadov::tblVorgabenBeforePost);
    tblVorgaben.events().afterPost = handler(&TdmVudadov::tblAfterPost);
    tblProtokoll.events().afterPost = handler(&TdmVudadov::tblAfterPost);
    tblStatistik.events().afterPost = handler(&TdmVudadov::tblAfterPost);
    tblGruppen.events().beforePost = handler(&TdmVudadov::tblGruppenBeforePost);
    tblGruppen.events().beforeDelete = handler(&TdmVudadov::tblGruppenBeforeDelete);

    auto change = [this](void (TdmVudadov::*method)(db::DataSource&, db::Field*)) {
        return [this, method](db::DataSource& source, db::Field* field) { (this->*method)(source, field); };
    };
    dsBuch.onDataChange = change(&TdmVudadov::dsBuchDataChange);
    dsKind.onDataChange = change(&TdmVudadov::dsKindDataChange);
    dsAutor.onDataChange = change(&TdmVudadov::dsAutorDataChange);
    dsVerlag.onDataChange = change(&TdmVudadov::dsVerlagDataChange);
}

// ---- Start-up -------------------------------------------------------------

QString TdmVudadov::NetDirFromAliasPath(const QString& aliasPath) {
    // Both separators count, so that a path configured the Windows way keeps its rule.
    const QString upper = aliasPath.toUpper();
    static const QString backslash = QStringLiteral("\\DATEN");
    static const QString slash = QStringLiteral("/DATEN");
    const qsizetype a = upper.indexOf(backslash);
    const qsizetype b = upper.indexOf(slash);
    qsizetype at = -1;
    if (a >= 0 && (b < 0 || a < b)) {
        at = a;
    } else {
        at = b;
    }
    return at < 0 ? QString() : aliasPath.left(at);
}

int TdmVudadov::ApplyNetFileDir(const QString& Dir) {
    // SQLite keeps no control files, so the directory is the session's setting
    // only; a folder that does not exist is refused, so that a wrong setting shows at once.
    // Without a directory of its own the session keeps the one configured for the
    // machine (the set-up tool Dravel writes it).
    const QString dir = Dir.isEmpty() ? db::EngineConfig::netDir() : Dir;
    int result = 0;
    if (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        result = ENOENT;
    }
    if (result != 0) {
        const QString code = QString::number(result, 16).toUpper();
        showError(QStringLiteral("BDE error %x has occured.").replace(QStringLiteral("%x"), code));
        return result;
    }
    m_NetFileDir = dir;
    return 0;
}

QString TdmVudadov::DataFolder() const {
    return GetAliasPath(AliasName()).value_or(QString());
}

QString TdmVudadov::ReportFolder() const {
    return ReportFolderOf(DataFolder());
}

QString TdmVudadov::ReportFolderOf(const QString& dataFolder) {
    if (dataFolder.isEmpty()) {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Berichte/");
    }
    QString folder = dataFolder;
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return QDir::cleanPath(folder + QStringLiteral("../Berichte")) + QLatin1Char('/');
}

QString TdmVudadov::DatabaseFile() const {
    const QString folder = DataFolder();
    if (folder.isEmpty()) {
        return {};
    }
    return folder + db::Database::defaultFileName();
}

void TdmVudadov::OpenDatabase() {
    if (Database1.isOpen()) {
        return;
    }
    const QString file = DatabaseFile();
    if (file.isEmpty()) {
        throw db::Error(
            QStringLiteral("Der Datenbank-Alias \"%1\" ist nicht eingerichtet.").arg(AliasName()));
    }
    if (!QFileInfo::exists(file)) {
        throw db::Error(
            QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(QDir::toNativeSeparators(file)));
    }
    Database1.open(file, Database1Options);
}

void TdmVudadov::runStep(void (TdmVudadov::*step)(), const char* what) {
    if (answered(step)) {
        emit(this->*step)();
    } else {
        qDebug("TdmVudadov: no %s step installed", what);
    }
}

std::vector<db::Table*> TdmVudadov::readAheadTables() {
    // The small ones first; the log last, since only a loan needs it.
    return {&tblMedientyp, &tblAutor, &tblVerlag, &tblStatus, &tblKind, &tblBuch, &tblProtokoll};
}

void TdmVudadov::ReadTablesAhead() {
    m_readAhead = readAheadTables();
    m_titleOrderReady = false;
    QTimer::singleShot(0, this, &TdmVudadov::readAheadStep);
}

void TdmVudadov::readAheadStep() {
    // A piece of the reading each turn of the event loop: what the user does
    // meanwhile comes between the pieces, and what needs a table not read yet
    // reads the rest of it at once.
    const QDeadlineTimer turn(ReadAheadPieceMs);
    while (!m_readAhead.empty()) {
        db::Table* table = m_readAhead.front();
        // A table that cannot be read says so where it is needed.
        bool done = true;
        try {
            done = !table->active() || table->readSome(int(std::max<qint64>(1, turn.remainingTime())));
        } catch (const std::exception&) {
        }
        if (done) {
            m_readAhead.erase(m_readAhead.begin());
        }
        if (turn.hasExpired()) {
            QTimer::singleShot(0, this, &TdmVudadov::readAheadStep);
            return;
        }
    }
    if (!m_titleOrderReady) {
        // The books form opens in title order: the order is made ready on a turn of its own.
        m_titleOrderReady = true;
        try {
            if (tblBuch.active() && tblBuch.rowsRead() && tblBuch.state() == db::DataSetState::Browse) {
                tblBuch.prepareOrder(CopiesTitleIndex());
            }
        } catch (const std::exception&) {
            // Without it the form sorts when it opens.
        }
        QTimer::singleShot(0, this, &TdmVudadov::readAheadStep);
        return;
    }
    emit tablesReadAhead();
}

bool TdmVudadov::DataModuleCreate() {
    m_starting = true;
    const auto started = qScopeGuard([this] { m_starting = false; });
    const QString aliasPath = DataFolder();
    ApplyNetFileDir(NetDirFromAliasPath(aliasPath));
    // A backup or restore killed between its folder renames is finished or undone before anything
    // is read: beside the live folders, and in a backup's target that is there now.
    for (const QString& problem : sys::recoverFolderSwaps({aliasPath, ReportFolderOf(aliasPath)})) {
        showWarning(problem);
    }

    ImportMode = false;

    // A marker left by an update asks for a reorganisation before anything is opened.
    const QString marker = aliasPath + ForceReindexFileName();
    if (!aliasPath.isEmpty() && QFileInfo::exists(marker)) {
        showInfo(S(64721));
        bool reorganised = false;
        try {
            runStep(&TdmVudadov::reorganisationWanted, "reorganisation");
            reorganised = true;
        } catch (const db::Abort&) {
        } catch (const std::exception& e) {
            showError(QString::fromUtf8(e.what()));
        }
        // The marker stays when the reorganisation failed, so that the next start tries again.
        if (reorganised && QFileInfo::exists(marker) && !QFile::remove(marker)) {
            showWarning(S(64714, QDir::toNativeSeparators(marker)));
        }
        if (m_restartPending) {
            return false;
        }
    }

    // A missing or empty file is neither old nor damaged: the user chooses a
    // restore or a new database, and nothing is written into it before.
    if (DatabaseFileMissingOrEmpty() && !offerMissingDatabase()) {
        return false;
    }

    // A database that another computer holds, or that cannot be read, is
    // waited for as long as the user wants: it is neither repaired nor reorganised.
    auto load = [this] {
        for (;;) {
            const LoadResult result = LoadSettings();
            if (result == LoadResult::Locked && AskWhileLocked(m_loadError, true)) {
                continue;
            }
            if (result == LoadResult::Unreadable && askAgainWhileUnreadable(m_loadError)) {
                continue;
            }
            return result;
        }
    };
    LoadResult result = load();
    if (m_restartPending) {
        return false;
    }
    if (result == LoadResult::Failed) {
        result = load();
    }
    if (result == LoadResult::Locked || result == LoadResult::Unreadable) {
        return false;
    }

    if (result == LoadResult::Failed) {
        // Repair path: offer a backup and a restore, then end.
        showMessage(S(64722));
        bool mainWindowCreated = false;
        auto ensureMainWindow = [&] {
            if (!mainWindowCreated) {
                runStep(&TdmVudadov::mainWindowWanted, "main window");
                mainWindowCreated = true;
            }
        };
        auto offer = [&](int textId, void (TdmVudadov::*command)()) {
            // An offer is made only when the command is there to carry it out.
            if (!answered(command)) {
                return;
            }
            if (ask(S(textId)) == Yes) {
                db::guarded([&] {
                    ensureMainWindow();
                    emit(this->*command)();
                });
            }
        };
        offer(64719, &TdmVudadov::backupWanted);
        offer(64688, &TdmVudadov::restoreWanted);
        showInfo(S(64689));
        return false;
    }

    if (databaseReadOnly()) {
        showWarning(readOnlyMessage());
    }
    TellShareNameCacheOnce();
    CopyMode = false;
    return true;
}

QString TdmVudadov::lockedMessage() const {
    return S(60837, QDir::toNativeSeparators(DataFolder()));
}

QString TdmVudadov::readOnlyMessage() const {
    return S(60836, QDir::toNativeSeparators(DataFolder()));
}

bool TdmVudadov::databaseReadOnly() const {
    if (Database1.isReadOnly()) {
        return true;
    }
    // The journal goes beside the file: without a writable folder no change can be saved.
    const QFileInfo folder(DataFolder());
    return folder.isDir() && !folder.isWritable();
}

void TdmVudadov::ReadSettingsRow() {
    withSettingsRow([this] {
        // A caller's pending edit of the row is left alone.
        if (!tblVorgaben.isEditing()) {
            tblVorgaben.first();
        }
        auto text = [this](const char* column) { return tblVorgaben.fieldByName(utf8(column)).asString(); };
        auto integer = [this](const char* column) {
            return tblVorgaben.fieldByName(utf8(column)).asInteger();
        };

        MaxVudadov = integer("MaxVudadov");
        Passwort = text("Passwort");
        MaxKlasse = text("MaxKlasse");
        ReservierungsTage = integer("reservierungszeit");
        FoermlicheAnrede = text("FoermlicheAnrede");
        // "0", empty or anything else that is no number: no mail.
        Mailversand = integer("MailMitClient");
        // Reading writes nothing: the row keeps what it holds, only "T" counts as yes.
        m_SpeichernFragen = text("SpeichernFragen") == QLatin1String("T");
        m_InvNrAuto = text("InvNrAuto") == QLatin1String("T");
        Scalefactor = integer("ScaleFactor");
        Proxy = text("Proxy");
        ProxyConnection = text("ProxyConnection");
        ProxyPort = integer("ProxyPort");
        ProxyUsername = text("ProxyUsername");
        // The proxy password is the user's own, kept out of the shared settings row.
        ProxyPassword = userSettings()->value(ProxyPasswordSettingsKey()).toString();
    });
    AusleiheText = S(64708);
    RueckgabeText = S(64709);
    if (Scalefactor == 0) {
        Scalefactor = 100;
    }
}

TdmVudadov::LoadResult TdmVudadov::LoadSettings() {
    auto fail = [&](const QString& reason) {
        showMessage(S(64720) + QStringLiteral("\n\r") + reason);
        closeAfterLoadError();
        // A failing reorganisation leaves the failure: the caller goes on to its second try.
        db::guarded([this] { runStep(&TdmVudadov::reorganisationWanted, "reorganisation"); });
        return LoadResult::Failed;
    };
    try {
        checkAfterCrash();
        OpenDatabase();
        // On a share the opening's reads take the folder's lock once, not once a table.
        db::StatementGroup group(Database1);
        for (db::DataSet* dataSet : std::initializer_list<db::DataSet*>{
                 &tblAutor, &tblVerlag, &tblKind, &tblProtokoll, &qryProtokoll, &tblMedientyp, &tblStatus,
                 &tblBuch, &tblVorgaben}) {
            dataSet->open();
        }
        ReadSettingsRow();
        tblVorgaben.close();
        Angemeldet = Passwort.isEmpty();
        return LoadResult::Loaded;
    } catch (const db::Error& e) {
        const LoadResult kind = classifyLoadError(e);
        return kind == LoadResult::Failed ? fail(m_loadError) : kind;
    } catch (const db::Abort&) {
        return fail({});
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

void TdmVudadov::closeAfterLoadError() {
    for (db::DataSet* dataSet :
         std::initializer_list<db::DataSet*>{&tblBuch, &tblAutor, &tblVerlag, &tblStatus, &tblKind,
                                             &tblProtokoll, &qryProtokoll, &tblVorgaben, &tblMedientyp}) {
        db::guarded([dataSet] { dataSet->close(); });
    }
    // The reorganisation may replace the file: the next try opens a fresh connection.
    db::guarded([this] { Database1.close(); });
}

} // namespace kolvu
