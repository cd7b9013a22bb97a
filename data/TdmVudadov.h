#pragma once
// The data module TdmVudadov: the database connection, every table, query and
// data source of the program, the shared state, the dataset rules and the
// services the forms call. One instance; every form gets it by its constructor.
//
// Files: TdmVudadov.cpp (components, start-up), TdmVudadovServices.cpp (the
// services), TdmVudadovRules.cpp (dataset event handlers), TdmVudadovUsers.cpp
// (rights and user names). It never includes a form's header: it announces
// what happened to its data by its signals, and the forms listen.

#include "common/StringTable.h"
#include "data/FormHooks.h"
#include "data/RowViews.h"
#include "data/UserSettingNames.h"
#include "platform/core/DialogService.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/Table.h"

#include <QDate>
#include <QMetaMethod>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kolvu {

// Choice of search table; kept for the published property, read by nobody.
enum class TSuchTyp { Autor, Verlag };

// Desk mode.
enum class TLeihModus { Rueckgabe = 0, Ausleihe = 1 };

// What the copies' insert rule keeps of the copy that was current when an insert began.
struct TKopierpuffer {
    int AutorId = 0;
    int VerlagId = 0;
    int MedientypId = 0;
    QString Titel;
    QString Stichwort;
    QString Jahr;
    QString Lesealter;
    QString ISBN;
    QString Barcode;
    QString IstSchulbuch;
    QString Schulfach;
    QString RLabel;
    QString Freitext[5]; // Freitext1 .. Freitext5
    double Preis = 0.0;
};

// Where LoadWindow places a window: its geometry and the scaling of its contents.
struct StoredWindow {
    QRect rect; // Left, Top, Width, Height as restored
    // The contents are scaled by multiplier / divisor (the form's scale-by).
    int multiplier = 100;
    int divisor = 100;
};

// What system information says about the data folder.
struct DataFolderFacts {
    QString fileSystem;   // "ext2/ext3/ext4", "FUSE (sshfs)", ...
    QString lockProtocol; // the protocol's name
};

// The data module.
class TdmVudadov : public QObject {
    Q_OBJECT

public:
    // The database alias and the names the components carry.
    static QString AliasName() { return QStringLiteral("vudadovei"); }
    // Above this many copies tblBuch reads its rows as they are shown.
    static constexpr int CopiesPagedAbove = 100000;
    // The orders the books form offers for tblBuch ("BuchSort" 0 to 7: Antolin,
    // barcode, inventory number, ISBN, media type, spine label, title, author);
    // a large catalogue keeps their columns with its rows.
    // How tblBuch reads its rows (paged above CopiesPagedAbove, keeping the
    // columns of these orders and of the search); a benchmark's copy of it too.
    static void SetUpCopiesReading(db::Table& Table);
    // The columns the copies' search reads (CopiesFilterAccepts), in its order.
    static QStringList CopiesFilterColumns();
    static QStringList CopiesSortIndexes() {
        return {QStringLiteral("Antolin"), QStringLiteral("BarcodeID"), QStringLiteral("idx_Inventarnummer"),
                QStringLiteral("ISBN"),    QStringLiteral("medientyp"), QStringLiteral("rueckenlabel"),
                CopiesTitleIndex(),        QStringLiteral("AutorId")};
    }
    // The title order, the books form's own: the read-ahead makes it ready.
    static QString CopiesTitleIndex() { return QStringLiteral("idx_Titel"); }
    static QString DatabaseName() { return QStringLiteral("vudadovei_DB"); }
    static QString ForceReindexFileName() { return QStringLiteral("ForceReindex.txt"); }
    // The tblKind filter of active readers.
    static QString AktivFilter() { return QStringLiteral("aktiv='T'"); }
    // Key in the user's own settings (platform/core/Settings.h) that holds the
    // proxy password: it must be sent as it is, so it stays out of the shared row.
    static QString ProxyPasswordSettingsKey() { return reg::ProxyPassword(); }

    // Sets up every component (names, table files, indexes, filters, SQL,
    // masters, event handlers); opens nothing.
    explicit TdmVudadov(QObject* parent = nullptr);
    ~TdmVudadov() override;
    TdmVudadov(const TdmVudadov&) = delete;
    TdmVudadov& operator=(const TdmVudadov&) = delete;

    // ---- Components ------------------------------------------------------
    // The connection first, so that it goes last.
    db::Database Database1;
    // How Database1 is opened (tests shorten the busy timeout). A missing
    // data file is never created here.
    db::DatabaseOptions Database1Options;

    db::Table tblBuch;      // "buch.db", index "Buchid"
    db::Table tblKind;      // "Kind.DB", index "Kindid", filter "aktiv='T'" (case-insensitive, on)
    db::Table tblAutor;     // "Autor.DB", index "AutorName"
    db::Table tblVerlag;    // "verlag.db", index "VerlagID"
    db::Table tblStatus;    // "status.db", index "statusid"
    db::Table tblMedientyp; // "Medientyp.db", index "Key_id"
    db::Table tblVorgaben;  // "vorgaben.db"
    db::Table tblProtokoll; // "protokoll.db"
    db::Table tblStatistik; // "Statistik.DB"
    db::Table tblAntolin;   // "Antolin.db", index "gelesen"
    db::Table tblGruppen;   // "benutzergruppen.db"
    db::Table tblReindex;   // table set at run time, opened exclusively by the reorganisation

    db::Query qryProtokoll;        // the log with copy and reader; opened on its newest 1,000 rows
    db::Query qryDrucken;          // lent copies with their reader; print routines replace the text
    db::Query Query1;              // scratch query of every subsystem
    db::Query genericQuery;        // second scratch query
    db::Query qryAusleih;          // master dsBuch: KindName of the borrower
    db::Query qryReservierung;     // master dsBuch: KindName of the reserving reader
    db::Query qryVudadov;          // master dsKind: the copies lent to the reader
    db::Query qryHistorie_Leser;   // master dsKind: the reader's log rows
    db::Query qryHistorie_Buch;    // master dsBuch: the copy's log rows
    db::Query qryVudadov_zu_Autor; // master dsAutor: the author's copies
    db::Query qryAusleih_Leser;    // empty; the desk sets the text
    db::Query qryAusleih_Buch;     // empty; the desk sets the text
    db::Query qryAnzahl;           // empty; the desk sets the text
    db::Query qryWelchesKind;      // empty; the desk sets the text
    db::Query qryFensterSelect;    // the Fenster row of parameter "wname"

    db::DataSource dsBuch;
    db::DataSource dsKind;
    db::DataSource dsAutor;
    db::DataSource dsVerlag;
    db::DataSource dsStatus;
    db::DataSource dsMedientyp;
    db::DataSource dsVorgaben;
    db::DataSource dsProtokoll;
    db::DataSource dsDruckQuery;
    db::DataSource dsAntolin;
    db::DataSource dsGruppen;
    db::DataSource dsVudadov_zu_Autor; // no automatic edit

    // The data forms' callbacks.
    FormHooks formHooks;

    // ---- Published properties -------------------------------------------
    TSuchTyp SuchTabelle = TSuchTyp::Autor;
    bool Neuanlage = false;
    TLeihModus LeihModus = TLeihModus::Rueckgabe;
    int MaxVudadov = 0;
    QString Passwort; // the settings password as stored (a hash)
    QString Proxy;
    QString ProxyConnection;
    QString ProxyUsername;
    QString ProxyPassword;
    int ProxyPort = 0;
    bool Angemeldet = false;
    QString MaxKlasse;
    int ReservierungsTage = 0;
    QString FoermlicheAnrede;
    int Mailversand = 0;
    int Scalefactor = 0;
    bool CopyMode = false;
    bool UebernehmeAutorVerlag = false;
    bool ImportMode = false;
    bool keineFragen = false;
    int NumMessages = 0;
    QString AusleiheText;
    QString RueckgabeText;
    bool Leserecht = false;
    bool Schreibrecht = false;
    bool Ausleihrecht = false;
    bool VorgabenRecht = false;
    bool UserAdminRecht = false;
    bool AendernRecht = false;
    QString UserName; // upper case; empty until a login
    int UserID = 0;   // Kind.Id of the logged-in user; 0 until a login
    bool Gruppenaenderung = false;

    // Read through GetSprache, written through SetSprache.
    int Sprache() { return GetSprache(); }
    // Plain reads; the writers also store "T"/"F" into the settings row.
    bool SpeichernFragen() const { return m_SpeichernFragen; }
    bool InvNrAuto() const { return m_InvNrAuto; }

    // The check notices of the whole run (the copies' rule and the maintenance
    // commands append; the maintenance commands write it out).
    QStringList ProtokollListe;
    // Set by bulk work over the copies: the copies' rule then marks duplicates
    // without reading the books table anew after each post, and says so in
    // duplicatesMarkedMeanwhile; the bulk work reads the table once at its end.
    bool deferDuplicateRefresh = false;
    bool duplicatesMarkedMeanwhile = false;
    // Appends a notice, after the list's header "------ Protokoll vom ... ------" when it is new.
    void addProtokollNotice(const QString& line);

    // ---- Start-up ---------------------------------------------------------
    // All of the start-up work. False when the data could not be opened and
    // the repair path has run, or when the user stopped waiting for a database
    // locked by another computer: the program must end without its main window.
    // A read-only database starts with a warning that nothing can be saved.
    bool DataModuleCreate();
    // The tables the start opens read their rows when something first needs
    // them; this reads them now, a piece of at most ReadAheadPieceMs on each of
    // the next turns of the event loop (the main window calls it once it stands
    // idle), makes the copies' title order ready, and then announces tablesReadAhead.
    void ReadTablesAhead();
    static constexpr int ReadAheadPieceMs = 25;
    // Sets the network control directory of the engine session; returns the
    // engine's result (0 = accepted), showing "BDE error %x has occured." otherwise.
    // An empty Dir gives the session the directory configured for the machine
    // (EngineConfig's NET_DIR), empty when none is.
    int ApplyNetFileDir(const QString& Dir);
    // The session's network control directory as last applied.
    const QString& NetFileDir() const { return m_NetFileDir; }
    // The part of an alias path before its first "\DATEN" or "/DATEN"
    // (ignoring case); empty when there is none.
    static QString NetDirFromAliasPath(const QString& aliasPath);

    // The alias's PATH as configured (ending with a separator); empty when unknown.
    QString DataFolder() const;
    // The folder of the report templates, "Berichte" beside the data folder
    // ("<data>/../Berichte/", ending with a separator); beside the program when
    // the data folder is unknown.
    QString ReportFolder() const;
    static QString ReportFolderOf(const QString& dataFolder);
    // The database file in the data folder.
    QString DatabaseFile() const;
    // Opens Database1 on the data file unless it is open (Error when that fails).
    void OpenDatabase();
    // Copies the settings row into the properties (steps of the start-up's
    // settings load) and writes nothing; opens and closes tblVorgaben unless it is
    // open already.
    void ReadSettingsRow();

    // The steps that the start-up, the repair path and the reorganisation ask
    // for by their signals (reorganisationWanted, mainWindowWanted, backupWanted,
    // restoreWanted, upgradeBackupWanted, programMustEnd): a step nobody answers
    // is skipped, and an offer of it is not made.
    template <class... Args> bool answered(void (TdmVudadov::*signal)(Args...)) const {
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    }

    // ---- Reorganisation (TdmVudadovReindex.cpp) ----------------------------
    // The reorganisation: posts pending edits, closes every data set, checks
    // and rebuilds the database file, upgrades the schema to the current
    // version, re-creates the named indexes of seven tables and opens again
    // what was open. Refused while other programs have the database open. On
    // failure its message is shown, everything is restored and db::Abort thrown;
    // after the upgrade step that asks for it the program ends (RestartPending).
    void Reindex();
    // The log check: a loan that the copy's next log row follows with another
    // loan becomes "Ohne_Rückgabe". Needs the open database.
    void PruefeStatistik();
    // A reorganisation is running (forms and a second run wait).
    bool Reorganising() const { return m_reorganising; }
    // The reorganisation upgraded the schema so that the program must end.
    bool RestartPending() const { return m_restartPending; }
    // For work that relies on the current schema (the school-year change reads
    // the classes as text, which older databases stored as numbers): when the
    // stored version is older, runs the reorganisation, which upgrades it. Throws
    // db::Abort when the schema is not current afterwards (the reason was shown)
    // or the program must end, db::Error when the stored version cannot be read
    // or is newer; a current database is left alone, without a box.
    void EnsureCurrentSchema();
    // DataModuleCreate is running: no user is logged in yet.
    bool Starting() const { return m_starting; }

    // ---- Services (TdmVudadovServices.cpp) ---------------------------------
    // Reconnects the database, reopens the main tables and returns DataSet to its record.
    void RefreshDatabase(db::DataSet& DataSet);
    // Run on Query1; errors are swallowed (nothing shown, Query1 stays closed).
    // params: values of the statement's ":name" parameters (names without ":").
    void SQLSelect(const QString& SQL, const QVariantMap& params = {});
    void SQLausfuehren(const QString& SQL, const QVariantMap& params = {});
    // The same for callers that must know: false with the engine's text in *error.
    bool SQLSelectChecked(const QString& SQL, const QVariantMap& params = {}, QString* error = nullptr);
    bool SQLausfuehrenChecked(const QString& SQL, const QVariantMap& params = {}, QString* error = nullptr);

    int GetSprache();
    void SetSprache(int Value);
    void SetSpeichernfragen(bool Value);
    void SetInvNrAuto(bool Value);
    bool GetSpeichernfragen();
    bool GetInvNrAuto();

    // Filters of tblBuch, tblKind, tblAutor and tblVerlag (one shared state).
    void SetzeFilter(db::Table& Table, const QString& Text, bool IsExpression);
    void LoescheFilter(db::Table& Table);
    void SetzeMarkiertFilter(db::Table& Table);
    void LoescheMarkiertFilter(db::Table& Table);
    void SetzeSpezialFilter(db::Table& Table);
    void LoescheSpezialFilter(db::Table& Table);
    void SetzeNurAusgelieheneFilter(db::Table& Table);
    void LoescheNurAusgelieheneFilter(db::Table& Table);
    const QString& suchText() const { return SuchText; }
    bool filterMarkiert() const { return FilterMarkiert; }
    bool filterSpezial() const { return FilterSpezial; }
    bool filterAusgeliehen() const { return FilterAusgeliehen; }

    // Window positions in Fenster; sizes are stored at 100 %. Errors are swallowed.
    void SaveWindow(const QString& WindowName, int XPos, int YPos, int Width, int Height);
    // The stored place of the window; empty when there is no row.
    std::optional<StoredWindow> LoadWindow(const QString& WindowName);
    // The stored geometry, with the contents scaled through scaleBy(multiplier, divisor) first.
    template <class Scale>
    std::optional<QRect> LoadWindowScaled(const QString& WindowName, const Scale& scaleBy) {
        const std::optional<StoredWindow> stored = LoadWindow(WindowName);
        if (!stored) {
            return std::nullopt;
        }
        if (scaleBy) {
            scaleBy(stored->multiplier, stored->divisor);
        }
        return stored->rect;
    }
    // Stored (100 %) size to the size at the current scale factor, and back.
    static int ScaledToStored(int size, int scaleFactor);
    static int StoredToScaled(int size, int scaleFactor);

    int FindOrCreateMedientyp(const QString& TypS);
    QString GetMedientyp(int MedientypId);
    bool GetMedienZaehlen(int MedientypId);
    int GetMedienFrist(int MedientypId);
    // 0 when the author or publisher could neither be found nor created.
    int GetAutorByName(const QString& Name, const QString& Vorname);
    int GetVerlagByName(const QString& Name);
    void MarkiereDublette(const QString& Code);
    bool IstBuchReserviert(int BuchId, int KindId, bool Rueckgabe);
    void BarcodesPruefen();

    // ---- Dataset rules (TdmVudadovRules.cpp) -------------------------------
    void tblBeforePost(db::DataSet& DataSet);
    void tblBuchBeforePost(db::DataSet& DataSet);
    void tblBuchBeforeInsert(db::DataSet& DataSet);
    void tblAfterPost(db::DataSet& DataSet);
    void NewRecord(db::DataSet& DataSet);
    // Accept result.
    bool FilterRecord(db::DataSet& DataSet);
    // FilterRecord of the copies, on the stored cells of copiesFilter()'s columns.
    bool CopiesFilterAccepts(const db::StoredCells& cells);
    void tblAutorCalcFields(db::DataSet& DataSet);
    void tblVerlagCalcFields(db::DataSet& DataSet);
    void tblKindCalcFields(db::DataSet& DataSet);
    void tblKindDeleteError(db::DataSet& DataSet, const db::Error& E, db::ErrorAction& Action);
    void tblKindBeforeScroll(db::DataSet& DataSet);
    void tblKindAfterScroll(db::DataSet& DataSet);
    void tblVerlagBeforeDelete(db::DataSet& DataSet);
    void tblMedientypBeforeDelete(db::DataSet& DataSet);
    void dsBuchDataChange(db::DataSource& Sender, db::Field* Field);
    void dsKindDataChange(db::DataSource& Sender, db::Field* Field);
    void dsAutorDataChange(db::DataSource& Sender, db::Field* Field);
    void dsVerlagDataChange(db::DataSource& Sender, db::Field* Field);

    // What the rules decide for the row that the forms show now (on dsBuch,
    // dsKind, dsAutor, dsVerlag); a form asks when the data module announces a
    // change and it is the active window. Empty while the table is closed.
    std::optional<CopyView> copyView();
    // Reading the view also ends the previous reader's typed password and group
    // change, unless the reader is edited: the form shows the reader now.
    std::optional<ReaderView> readerShown();
    RowRights authorRights();
    RowRights publisherRights();

signals:
    // The current copy or one of its fields changed.
    void copyChanged();
    // The current reader or one of his fields changed.
    void readerChanged();
    void authorChanged();
    void publisherChanged();
    // A new copy is begun, before its defaults are written (the books form
    // empties its ISBN and barcode edits), and its defaults are written.
    void copyInsertBegun();
    void copyInsertFilled();
    // A new reader's defaults are being written: the readers form gives him the
    // next card code now (into the record) and its focus to the surname.
    void readerInsertBegun();
    // The desk has just created this copy: the books form shows it modally, so
    // that the librarian completes it.
    void copyToComplete(int buchId);
    // ReadTablesAhead has read every table it was to read.
    void tablesReadAhead();
    // The readers begin to scroll to another reader, and have ended it (also
    // when a delete failed): the readers form shows the hourglass meanwhile.
    void readersScrolling();
    void readersScrolled();
    // The start-up's and the repair path's steps: the reorganisation (Reindex),
    // the main window TomMain, its backup and its restore.
    void reorganisationWanted();
    void mainWindowWanted();
    void backupWanted();
    void restoreWanted();
    // The backup offered before an upgrade changes the schema (the user is asked first).
    void upgradeBackupWanted();
    // The reorganisation upgraded the schema so that the program must end now.
    void programMustEnd();
    // Each statement of the schema upgrade before it runs (tests make one fail).
    void upgradeStatementComing(int stepVersion, const QString& sql);
    // The messages the dataset rules would show (notices and refusals): while
    // nothing answers, each one is a box; bulk work (the import) answers to keep
    // them with the row they belong to instead of a box per row. The save
    // question is no message: keineFragen decides it.
    void ruleMessageKept(MsgType type, const QString& text);
    // The progress of the reorganisation and the log check, and the hourglass.
    // Begun: a window with the label and a bar of 0..maximum, step 1; fresh: a
    // new window for this run, otherwise the one shown now, if there is one.
    // Each step lets pending window messages run, and while the window is shown
    // only it takes input. Ended: the bar back to 0 and the window released.
    void progressBegun(const QString& label, int maximum, bool fresh);
    void progressLabelled(const QString& label);
    void progressStepped();
    void progressAt(int position);
    void progressEnded();
    // While busy, no other window of the program takes input.
    void progressBusy(bool busy);
    // A log row was written: the log window shows the rows written since, the
    // newest current (cheap: it reads only the rows it holds and the new ones).
    void logWritten();
    // The desk closed: the log window closes too (it only hides).
    void deskClosed();

public:
    // A log window follows logWritten.
    bool logFollowed() const { return isSignalConnected(QMetaMethod::fromSignal(&TdmVudadov::logWritten)); }

public:
    // ---- The database file and its lock (TdmVudadovStart.cpp) ---------------
    // Another program holds the database: says who, since when, and asks to
    // try again. A lock left by a program of this computer that is gone is
    // cleared at once; one of another computer that no longer answers can be
    // cleared by a user with the right to administer users, after a question.
    // True when the caller should try again. atStart: Cancel ends the program.
    bool AskWhileLocked(const QString& reason, bool atStart = false);
    // Tells once how to mount a share that keeps showing removed folders, when one was met.
    void TellShareNameCacheOnce();
    // The whole-file check (PRAGMA integrity_check) on a connection of its
    // own: empty when the file is sound, else its first problem. Throws
    // db::Error when the file cannot be read at all.
    QString CheckDatabaseIntegrity();
    // The database file is not there, or holds nothing (0 bytes).
    bool DatabaseFileMissingOrEmpty() const;
    // The data folder's file system and its locking protocol, as the system information shows them.
    DataFolderFacts DataFolderLocking() const;

    // ---- Users and rights (TdmVudadovUsers.cpp) ----------------------------
    // Checks a login and sets the rights and the user. Password: as typed; it is
    // compared with the stored hash in code, never put into SQL.
    bool getUserRights(const QString& UserName, const QString& Password);
    // A typed password against the stored one (a hash, or the older scrambled form).
    static bool TypedPasswordMatches(const QString& typed, const QString& stored);
    // "FROM ... WHERE ...": the readers with a password whose group administers users.
    static QString UserAdministratorsFromWhere();
    // False when the user name is already used by another reader.
    bool CheckBenutzername();

private:
    enum class LoadResult {
        Loaded,
        Locked,     // another program holds the database or must close first: nothing was repaired
        Unreadable, // the file could not be read (I/O): nothing was repaired
        Failed,     // 64720 was shown and the reorganisation has run
    };
    // The settings load of the start-up.
    LoadResult LoadSettings();
    // What a failed opening means; the reason for the user in m_loadError.
    LoadResult classifyLoadError(const db::Error& error);
    // A journal that a crash left: the file is checked before anything writes it.
    bool journalLeftByCrash() const;
    void checkAfterCrash();
    // A missing or empty database: a restore or a new database, as the user
    // chooses; true when there is a database to open now.
    bool offerMissingDatabase();
    bool askAgainWhileUnreadable(const QString& reason);
    // The other programs that have the database open, or why they could not be found out.
    db::OtherSessions othersOnTheDatabase();
    bool mayClearForeignLock();
    QString damagedText(const QString& problem) const;
    bool databaseReadOnly() const;
    QString lockedMessage() const;
    QString readOnlyMessage() const;
    void setUpComponents();
    // The one place where the data sets' and data sources' events are wired.
    void wireEvents();
    void runStep(void (TdmVudadov::*step)(), const char* what);
    void closeAfterLoadError();
    // Filtering on (re-filtered when it was on) or off.
    static void switchFiltering(db::Table& Table, bool on);
    bool anyFilterFlag() const { return FilterMarkiert || FilterSpezial || FilterAusgeliehen; }
    // Whether clearing a flag leaves the table filtered.
    bool keepsFiltering(const db::Table& Table) const;
    // The declared width of a text column; 0 when unknown.
    int columnWidth(const QString& table, const QString& column) const;
    // The text cut to the column's width, as a post would store it.
    QString fitted(const QString& table, const QString& column, const QString& text) const;
    // Inserts a row by SQL, finds its id again and lets the open table show it; 0 when not found.
    int createAndFind(const QString& insertSql, const QVariantMap& insertParams, const QString& findSql,
                      const QVariantMap& findParams, db::Table& shownIn);
    // Runs work on tblVorgaben, opening it only when it is closed and closing only
    // what it opened, so that a caller's open settings row and its pending edit stay.
    void withSettingsRow(const std::function<void()>& work);
    // Writes a yes/no column of the settings row ("T"/"F"), unless it holds that already.
    void storeYesNo(const QString& column, bool value);
    // True when the settings column begins with T, t, Y or y.
    bool readYesNo(const QString& column);
    void setUpQuery1(const QString& SQL, const QVariantMap& params);
    // Opens (withRows) or executes Query1; false with the engine's text in *error.
    bool runOnQuery1(const QString& SQL, const QVariantMap& params, bool withRows, QString* error);
    // Clears the current copy's reservation (tblBuch is on the copy).
    void clearReservation();
    // Scalefactor, with 0 (or less) first set to 100.
    int effectiveScalefactor();
    // Creating rows on the user's behalf needs the right to create or change data.
    bool mayCreateRows() const { return Schreibrecht || AendernRecht; }
    bool mayChangeSettings() const { return VorgabenRecht || UserAdminRecht; }

    // Every data set of the module, in the order they are created.
    std::vector<db::DataSet*> allDataSets();
    // The reorganisation's steps between closing and reopening the data sets.
    void reorganise();

    bool m_reorganising = false;
    bool m_starting = false;
    bool m_nameCacheTold = false;
    bool m_restartPending = false;
    bool m_damageProvenNow = false; // this try's check after a crash found damage
    bool m_damageFound = false;     // a check of this start found damage
    QString m_loadError;
    bool m_SpeichernFragen = false;
    bool m_InvNrAuto = false;
    QString m_NetFileDir;

    // Filter state shared by the four tables.
    QString SuchText;
    // SuchText in upper case and the copies' fields found once: FilterRecord runs on every row.
    struct FilterCache;
    std::shared_ptr<FilterCache> m_filterCache;
    bool FilterMarkiert = false;
    bool FilterSpezial = false;
    bool FilterAusgeliehen = false;
    TKopierpuffer Kopierpuffer;
    bool ReadersScrolling = false; // between the readers' before- and after-scroll

    // ==== Rules and users: additions (TdmVudadovRules.cpp, TdmVudadovUsers.cpp) ====
public:
    // The password typed in the readers form and not stored yet (as typed; never
    // stored, logged or shown). The readers form sets it; the readers' before-post
    // rule stores its hash in Passwort, and each post of the readers clears it.
    QString PendingPassword;

    // Deletes of copies, readers, authors and publishers need Schreibrecht; a
    // reader who still has copies lent is kept (64727), and so is a lent copy.
    void tblBeforeDelete(db::DataSet& DataSet);
    // Changes to the user groups need UserAdminRecht.
    void tblGruppenBeforePost(db::DataSet& DataSet);
    void tblGruppenBeforeDelete(db::DataSet& DataSet);
    // An author still named by copies is kept, as a publisher is: the copies
    // would point at nobody and their prints would lack the author.
    void tblAutorBeforeDelete(db::DataSet& DataSet);
    // Loan periods and counting of the media types belong to the settings:
    // changes need VorgabenRecht or UserAdminRecht.
    void tblMedientypBeforePost(db::DataSet& DataSet);
    // The text of a refused author delete ("#1#": the number of copies).
    static QString AutorInUseText() {
        return QStringLiteral(
            "Dieser Autor wird noch in #1# Büchern verwendet und kann daher nicht gelöscht werden.");
    }

    // The text of a refused delete of a lent copy.
    static QString CopyLentText() { return S(60838); }

    // Bulk work on tblBuch, tblKind, tblAutor or tblVerlag by Id, in one unit of
    // work (Table::changeRows / deleteRows) with what the rules ask of every row:
    // the user's rights (64713 once, nothing written, when they are missing),
    // the change stamps, and no reader deleted who still has copies (64727 for
    // that reader alone). A change passes the before-post rules of its table as
    // a post of each row would, the save question aside (the caller asks once):
    // the copies' inventory number and barcode checks (their notices kept with
    // the row, duplicates marked), the readers' user name, group and one-line
    // checks; what does not depend on the row is decided once for all, what
    // does is read for all rows in a few statements. rule: the caller's own
    // change or check of each row, run before the table's rules.
    db::BulkResult ChangeRows(db::Table& Table, const QList<qint64>& Ids, const QVariantMap& Values,
                              const db::RowRule& rule = {});
    db::BulkResult DeleteRows(db::Table& Table, const QList<qint64>& Ids, const db::RowRule& rule = {});
    // Whether the typed text is the settings password (true when none is stored).
    // It is compared with the stored hash in code; a value stored in the older
    // scrambled form is accepted once and then replaced by a hash of the text.
    bool CheckSettingsPassword(const QString& typed);
    // The settings row's numbers that a post changes must lie in their ranges
    // (a negative fee or a reservation of years would be stored otherwise);
    // values it does not change are left alone, so that an old row still posts.
    void tblVorgabenBeforePost(db::DataSet& DataSet);

    // Readers of a group with Useradmin "T" whose Passwort is not empty.
    int CountUserAdministrators();
    // The login question of the main window: without such an administrator every
    // right is granted and false returned; otherwise true while nobody is logged in.
    bool LoginNeeded();
    void SetAllRights(bool granted);

private:
    // Opens Query1 on the statement (an error reaches the caller).
    void openRuleQuery(const QString& sql, const QVariantMap& params);
    // The first column of the first row, by a statement of its own; null when none.
    QVariant ruleValue(const QString& sql, const QVariantMap& params);
    // A copy may be entered only while at least one author and one publisher exist (counted in
    // the database: a search must not hide the ones there are).
    bool authorsAndPublishersExist();
    // The user name of a reader for the stamp edits (empty for 0 or below).
    QString stampUserName(qint64 readerId);
    // The rights that changing and deleting rows need, for the single post and bulk work alike.
    bool mayChangeRows() const { return AendernRecht || Ausleihrecht; }
    // The copies' and the readers' before-post rules for a bulk change of these rows.
    db::RowRule copiesBulkRule(const QList<qint64>& Ids, const QVariantMap& Values,
                               QStringList* duplicateCodes);
    db::RowRule readersBulkRule(const QVariantMap& Values);
    bool mayDeleteRows() const { return Schreibrecht; }
    // The copies lent to a reader.
    qint64 lentCopies(qint64 readerId);
    // The user's own reader row: its Id is UserID and its Username is UserName.
    bool isOwnReaderRow(db::DataSet& DataSet) const;
    // 64713, then the edit is cancelled and the operation refused.
    [[noreturn]] void refuseForRights(db::DataSet& DataSet, bool cancelEdit);
    // The editable-state rule of the four data forms.
    bool editableByRights() const;
    NavigatorButtons dataFormNavigator(db::DataSource& Sender, bool withEdit) const;
    // A rule's message: to ruleMessageKept when that is answered, else shown.
    void ruleMessage(MsgType type, const QString& text);

    // What a copy posted through tblBuch and one added by a RowBatch both pass.
    friend class RowBatch;
    // 64705 and a refusal (Abort) while there is no author or no publisher.
    void requireAuthorAndPublisher();
    // The highest inventory number + 1 (1 when there is none).
    qint64 nextInventoryNumber();
    // The inventory-number rule for a copy (id 0 for a new one): the number to
    // store, and whether the copy is marked as a duplicate (its notices given).
    qint64 inventoryNumberRule(qint64 id, qint64 number, bool* duplicate);
    // A column of the readers whose text is stored on one line (names ignore case).
    static bool isReaderLineColumn(const QString& column);

    // A duplicate barcode found before a post of a copy: its copies are marked
    // once the post is written, so that the marking cannot collide with the post.
    QString m_duplicateBarcode;
    // The tables whose rows the start reads when needed, in the order they are read ahead.
    std::vector<db::Table*> readAheadTables();
    db::StoredFilter copiesFilter();
    void readAheadStep();
    std::vector<db::Table*> m_readAhead;
    bool m_titleOrderReady = false;

    // ==== end of the rules and users additions ====
};

} // namespace kolvu
