/*
 * Brings an existing database up to the current schema version. workingVersion reads the version
 * stored in vorgaben as an integer scaled by a million, and upgradeSchema hands it to a Ladder.
 * The Ladder's run walks a fixed sequence of steps, each applied only when the working version
 * equals its starting point and then advancing it. All steps run inside one outer transaction,
 * each in its own nested one, with everyRun and lastOfAll adding repeatable column work at fixed
 * points. Hooks let the caller see every statement, report progress and answer the media-type
 * question before any lock is taken; schemaProblem and upgradePending check a database without
 * changing it.
 */
#include "data/SchemaUpgrade.h"

#include "common/StringTable.h"
#include "data/CreateDatabase.h"
#include "data/DefaultRows.h"
#include "data/LoanLogCheck.h"
#include "data/Reorganisation.h"
#include "data/Schema.h"
#include "platform/core/Text.h"

#include <QDebug>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace kolvu::upgrade {

namespace {

using schema::Column;

QString q(const QString& identifier) {
    return db::Database::quoteIdentifier(identifier);
}

// An unknown name is a programming error; its logic_error surfaces from unit as a failed-step
// Error with code 0.
const schema::Table& schemaTable(const char* name) {
    const schema::Table* table = schema::table(utf8(name));
    if (!table) {
        throw std::logic_error(std::string("upgrade: no table ") + name);
    }
    return *table;
}

// Returns a copy, so a caller may change it, as narrowed does, without touching the static schema.
Column schemaColumn(const char* table, const char* name) {
    const Column* column = schemaTable(table).column(utf8(name));
    if (!column) {
        throw std::logic_error(std::string("upgrade: no column ") + table + "." + name);
    }
    return *column;
}

// A column at a width it had before its last conversion.
Column narrowed(const char* table, const char* name, int width) {
    Column column = schemaColumn(table, name);
    // Step 1.0 converts Kind.Klasse at width 3, and step 1.07 later converts it again at the
    // schema's width of 10.
    column.width = width;
    return column;
}

// The settings presets are those of a new database.
QVariant preset(const char* column) {
    return schema::defaultSettings(utf8(schema::kDefaultReportFolder)).value(utf8(column));
}

// The ladder passes the step that adds the copies' media type (1.11) from this version.
bool reachesMediaTypeStep(int working) {
    static const int steps[] = {920000,  930000,  940000,  950000,  960000,  1000000,
                                1010000, 1020000, 1030000, 1040000, 1050000, 1060000,
                                1070000, 1080000, 1090000, 1100000, 1110000};
    // Steps match only exact working versions. Besides anything below 0.92, only a version on this
    // list travels through the 1.11 step; 1.12 and above, or an off-list value such as 1015000,
    // give false.
    return working < steps[0] || std::find(std::begin(steps), std::end(steps), working) != std::end(steps);
}

// Appends the common unreadable-database text to the specific reason.
db::Error notReadable(const QString& reason) {
    return db::Error(reason + S(60866));
}

// Holds the working version m_w as it climbs. m_step names the step under which the
// beforeStatement hook sees each statement, and m_result collects from, to and the restart
// request.
class Ladder {
public:
    Ladder(db::Database& database, const Hooks& hooks, int working)
        : m_db(database), m_hooks(hooks), m_w(working) {
        m_result.from = working;
    }

    Result run();

private:
    // ---- Statements --------------------------------------------------------
    void exec(const QString& sql, const QVariantMap& params = {}) {
        if (m_hooks.beforeStatement) {
            m_hooks.beforeStatement(m_step, sql);
        }
        m_db.exec(sql, params);
    }
    QString tableName(const char* table) const { return schemaTable(table).sqlName(); }
    bool hasTable(const char* table) const { return m_db.tableExists(tableName(table)); }
    // Reads the live column list on every call, so a column added earlier in the same transaction
    // is seen.
    bool has(const char* table, const QString& column) const {
        for (const db::ColumnInfo& info : m_db.columns(tableName(table))) {
            if (info.name.compare(column, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    }
    // True when the column was missing and is added now.
    bool add(const char* table, const Column& column) {
        // A missing table makes this a no-op that returns false. The definition, DEFAULT included,
        // is the current schema's.
        if (!hasTable(table) || has(table, column.name)) {
            return false;
        }
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                 .arg(q(tableName(table)), schema::columnSql(column)));
        return true;
    }
    bool add(const char* table, const char* column) { return add(table, schemaColumn(table, column)); }
    void setAll(const char* table, const QString& column, const QVariant& value) {
        exec(QStringLiteral("UPDATE %1 SET %2 = :v").arg(q(tableName(table)), q(column)),
             {{QStringLiteral("v"), value}});
    }
    // Added with a value for every row; a column that was there keeps its values.
    void addSet(const char* table, const char* column, const QVariant& value) {
        if (add(table, column)) {
            setAll(table, utf8(column), value);
        }
    }
    // Replaces only NULL and empty values, and does nothing when the column is absent, so it can
    // run again without changing filled rows.
    void fill(const char* table, const char* column, const QVariant& value) {
        if (has(table, utf8(column))) {
            exec(QStringLiteral("UPDATE %1 SET %2 = :v WHERE %2 IS NULL OR %2 = ''")
                     .arg(q(tableName(table)), q(utf8(column))),
                 {{QStringLiteral("v"), value}});
        }
    }
    // Unlike addSet, this fills empty values even in a column that was already there.
    void addFill(const char* table, const char* column, const QVariant& value) {
        add(table, column);
        fill(table, column, value);
    }
    // Creates the table with these of its columns (the later steps add the others); false when it exists.
    bool create(const char* table, const QStringList& columns = {}) {
        if (hasTable(table)) {
            return false;
        }
        schema::Table shape = schemaTable(table);
        // With a list, the table gets only those columns, in the list's order. Step 1.12 creates
        // Medientyp with ID, TypS and Bezeichnung, and steps 1.19, 1.20 and 1.53 add ausleihfrist,
        // Zaehlen and colour.
        if (!columns.isEmpty()) {
            shape.columns.clear();
            for (const QString& name : columns) {
                shape.columns << *schemaTable(table).column(name);
            }
        }
        shape.indexes.clear();
        exec(schema::createTableSql(shape));
        return true;
    }
    // The conversion itself is reorg::convertColumns; the callback only shows each of its
    // statements to the hook under the current step.
    void convert(const char* table, const QList<reorg::Conversion>& conversions) {
        reorg::convertColumns(m_db, tableName(table), conversions, [this](const QString& sql) {
            if (m_hooks.beforeStatement) {
                m_hooks.beforeStatement(m_step, sql);
            }
        });
    }
    // Each row is a copy, so removing Id leaves the caller's list intact, and without Id the
    // AutoInc key numbers the rows. The SQL is built after the removal, so its columns match the
    // positional values.
    void insertRows(const QList<schema::Row>& rows, bool withIds) {
        for (schema::Row row : rows) {
            if (!withIds) {
                row.values.removeIf(
                    [](const auto& value) { return value.first.compare(u"Id", Qt::CaseInsensitive) == 0; });
            }
            QVariantList values;
            for (const auto& value : row.values) {
                values << value.second;
            }
            const QString sql = schema::insertSql(row);
            if (m_hooks.beforeStatement) {
                m_hooks.beforeStatement(m_step, sql);
            }
            m_db.exec(sql, values);
        }
    }
    qint64 count(const char* table) const {
        return m_db.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(q(tableName(table))))
            .toLongLong();
    }
    void defaultGroups(bool withIds) { insertRows(schema::defaultUserGroups(), withIds); }
    // Every index the program knows is made again where it stands otherwise than the schema
    // has it (its collation, say); an index whose columns are not all there is left out.
    void indexesAsTheSchemaHasThem() {
        for (const schema::Table& table : schema::tables()) {
            const QString name = m_db.resolveTable(table.sqlName());
            if (name.isEmpty()) {
                continue;
            }
            const QVector<db::ColumnInfo> columns = m_db.columns(name);
            for (const schema::Index& index : table.indexes) {
                // complete ends false as soon as any field's column is missing from the stored
                // table.
                bool complete = true;
                for (const schema::IndexField& field : index.fields) {
                    complete = complete && std::any_of(columns.begin(), columns.end(), [&](const auto& c) {
                                   return c.name.compare(field.column, Qt::CaseInsensitive) == 0;
                               });
                }
                const QString physical = schema::physicalIndexName(table, index);
                // Built with the schema's own collations, never an override, and compared as whole
                // text with the SQL that SQLite kept. A missing index gives an empty stored text
                // and is created; one whose text differs at all is dropped and made again.
                const QString wanted = schema::createIndexSql(table, index);
                const QString stored =
                    m_db.selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND "
                                                    "name = ?1 COLLATE NOCASE"),
                                     QVariantList{physical})
                        .toString();
                if (!complete || stored == wanted) {
                    continue;
                }
                exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(q(physical)));
                exec(wanted);
            }
        }
    }
    // Updates every row of vorgaben. An appVersion of 0, as in every step before 1.11, leaves out
    // AppVersion, a column that only exists from step 1.08 on.
    void writeVersion(double version, double appVersion) {
        if (appVersion > 0) {
            exec(QStringLiteral("UPDATE vorgaben SET Version = :v, AppVersion = :a"),
                 {{QStringLiteral("v"), version}, {QStringLiteral("a"), appVersion}});
        } else {
            exec(QStringLiteral("UPDATE vorgaben SET Version = :v"), {{QStringLiteral("v"), version}});
        }
    }
    // A db::Error is logged and swallowed. m_logChecked then stays false, so step 1.05 tries the
    // check again.
    void logCheck() {
        try {
            markLoansWithoutReturn(m_db);
            m_logChecked = true;
        } catch (const db::Error& error) {
            // Its own savepoint is rolled back; the step goes on, as without the check.
            qWarning("upgrade: log check failed: %s", qPrintable(error.message()));
        }
    }

    // ---- Steps ----------------------------------------------------------------
    // Work and version in one transaction; the working version follows the step.
    void unit(int at, const std::function<void()>& work) {
        m_step = at;
        // The inner transaction commits only after all of work; when anything throws it is left
        // uncommitted.
        try {
            db::Transaction transaction(m_db);
            work();
            transaction.commit();
        } catch (const db::Abort&) {
            throw;
        } catch (const db::Error& error) {
            throw failed(error.message(), error.code());
        } catch (const std::exception& error) {
            throw failed(QString::fromUtf8(error.what()), 0);
        }
    }
    // Runs only when the working version equals at exactly, then moves it to the step's target so
    // that the next call in run can match. At 930000, for example, the 0.94 step runs and leaves
    // 940000 for the 0.95 step.
    void step(int at, double version, double appVersion, const std::function<void()>& work = {}) {
        if (m_w != at) {
            return;
        }
        unit(at, [&] {
            if (work) {
                work();
            }
            writeVersion(version, appVersion);
        });
        // Reached only when unit did not throw, so failed reports the start version of the failing
        // step.
        m_w = scaled(version);
    }
    // Catches every version below the threshold in one jump. For 1.25 (1250000),
    // stepBelow(1420000, 1.42, ...) runs no work, writes 1.42 and continues at 1420000.
    void stepBelow(int below, double version, double appVersion, const std::function<void()>& work = {}) {
        if (m_w < below) {
            step(m_w, version, appVersion, work);
        }
    }
    // The message names the version whose step failed, what the database keeps (a separate text
    // when there was no Version column) and the reason.
    db::Error failed(const QString& reason, int code) const {
        const QString stays =
            m_result.from == kNoVersionColumn ? S(60865) : S(60864, versionText(m_result.from));
        return db::Error(fillPlaceholders(S(60863), {versionText(m_w), stays, reason}), code);
    }

    void everyRun();
    void lastOfAll();

    db::Database& m_db;
    const Hooks& m_hooks;
    int m_w = 0;
    int m_step = 0;
    bool m_logChecked = false;
    Result m_result;
};

// One unit at the current version whose adds and fills change nothing once they are done, so it
// can run on every upgrade that reaches it. It writes no version and leaves m_w as it was.
void Ladder::everyRun() {
    unit(m_w, [&] {
        addFill("Medientyp", "Zaehlen", utf8("T"));
        add("buch", "preis");
        add("vorgaben", "rpErsatz");
        add("buch", "Schulfach");
        add("vorgaben", "Gebuehr");
        add("vorgaben", "Geb_Betrag_Tag");
        add("vorgaben", "Geb_Betrag_Woche");
        // The three fee settings are filled together, and only in rows whose Gebuehr is still
        // empty, so a set flag keeps its amounts.
        exec(QStringLiteral("UPDATE vorgaben SET Gebuehr = :g, Geb_Betrag_Woche = :w, Geb_Betrag_Tag = :t "
                            "WHERE Gebuehr IS NULL OR Gebuehr = ''"),
             {{QStringLiteral("g"), preset("Gebuehr")},
              {QStringLiteral("w"), preset("Geb_Betrag_Woche")},
              {QStringLiteral("t"), preset("Geb_Betrag_Tag")}});
        addFill("vorgaben", "rpLeihschein", preset("rpLeihschein"));
        addFill("vorgaben", "rpLeihschein_klasse", preset("rpLeihschein_klasse"));
        add("protokoll", "Ausgabedatum");
        add("Antolin", "Isbn_10");
        add("Antolin", "Isbn_13");
        addFill("vorgaben", "rpBeleg", preset("rpBeleg"));
        addFill("vorgaben", "Sprache", preset("Sprache"));
        // Done once: a conversion that is done is not repeated.
        convert("Autor", {{schemaColumn("Autor", "Name"), reorg::Carry::Copy}});
        add("Kind", "usergruppe");
        add("Kind", "Passwort");
        add("buch", "reserviert_von");
        add("buch", "reserviert_bis");
        add("buch", "reserviertID");
        addFill("buch", "ResMailGesendet", utf8("F"));
        add("Kind", "email");
        add("Kind", "Anrede");
        add("vorgaben", "reservierungszeit");
        add("vorgaben", "MailMitClient");
        add("vorgaben", "FoermlicheAnrede");
        add("vorgaben", "ReservierungsMailText");
        fill("vorgaben", "ReservierungsMailText", preset("ReservierungsMailText"));
        // A stored 'T' is replaced by the preset, together with empty values.
        exec(QStringLiteral("UPDATE vorgaben SET MailMitClient = :m "
                            "WHERE MailMitClient IS NULL OR MailMitClient = '' OR MailMitClient = 'T'"),
             {{QStringLiteral("m"), preset("MailMitClient")}});
        fill("vorgaben", "FoermlicheAnrede", preset("FoermlicheAnrede"));
    });
}

// Runs once at the end, in its own unit. Readers without a group get group 4, and every existing
// table gets whatever column conversions reorg reports as differing from the schema.
void Ladder::lastOfAll() {
    unit(m_w, [&] {
        if (has("Kind", utf8("usergruppe"))) {
            exec(QStringLiteral("UPDATE kind SET usergruppe = 4 WHERE usergruppe IS NULL"));
        }
        // Columns this program stores wider than older databases did (the
        // password hashes, the title list's ISBNs) or as another number type.
        for (const schema::Table& table : schema::tables()) {
            if (m_db.tableExists(table.sqlName())) {
                const QList<reorg::Conversion> conversions = reorg::conversionsToSchema(m_db, table);
                if (!conversions.isEmpty()) {
                    // The schema's spelling, such as "Kind", goes back through schemaTable, which
                    // resolves it to the same table.
                    convert(table.name.toUtf8().constData(), conversions);
                }
            }
        }
    });
}

Result Ladder::run() {
    // Asked before the step's transaction, so that no lock waits for the answer.
    const bool mediaTypeBook = reachesMediaTypeStep(m_w) && !has("buch", utf8("Medientyp")) &&
                               m_hooks.presetMediaTypeBook && m_hooks.presetMediaTypeBook();

    // The whole ladder is one transaction: a failing step takes the steps before it back too, so
    // the database is at its old version or at the new one, never between.
    db::Transaction whole(m_db);
    // Any version below 0.92, even one that was never a step, runs this first work and lands on
    // 920000.
    stepBelow(920000, 0.92, 0, [&] {
        addSet("Kind", "Markiert", utf8("F"));
        addSet("buch", "markiert", utf8("F"));
        addSet("verlag", "markiert", utf8("F"));
        addSet("Autor", "markiert", utf8("F"));
        add("buch", "Stichwort");
        add("vorgaben", "Version");
    });
    step(920000, 0.93, 0, [&] {
        add("buch", "flags");
        for (int i = 1; i <= 8; ++i) {
            // FlagName1 to FlagName8, each filled with its preset.
            const QByteArray name = "FlagName" + QByteArray::number(i);
            addSet("vorgaben", name.constData(), preset(name.constData()));
        }
        addSet("vorgaben", "SpeichernFragen", preset("SpeichernFragen"));
    });
    step(930000, 0.94, 0, [&] {
        add("verlag", "Strasse");
        add("verlag", "Fax");
    });
    // Called once per run at this point of the ladder, whether or not any step ran.
    if (m_hooks.progressStep) {
        m_hooks.progressStep();
    }
    step(940000, 0.95, 0, [&] { add("vorgaben", "LastBarcode"); });
    step(950000, 0.96, 0, [&] {
        create("BuchCodes");
        add("vorgaben", "rpBuchCodes");
    });
    step(960000, 1.0, 0, [&] {
        convert("vorgaben", {{schemaColumn("vorgaben", "MaxKlasse"), reorg::Carry::NumberAsText}});
        convert("Kind", {{narrowed("Kind", "Klasse", 3), reorg::Carry::NumberAsText}});
    });
    step(1000000, 1.01, 0, [&] {
        addSet("vorgaben", "rpInventarListe", preset("rpInventarListe"));
        addSet("vorgaben", "rpPruefListe", preset("rpPruefListe"));
    });
    step(1010000, 1.02, 0, [&] { addSet("vorgaben", "rpAusleihStatistik", preset("rpAusleihStatistik")); });
    step(1020000, 1.03, 0, [&] { addSet("Kind", "aktiv", utf8("T")); });
    step(1030000, 1.04, 0, [&] {
        create("Statistik");
        logCheck();
    });
    step(1040000, 1.05, 0, [&] {
        addSet("vorgaben", "rpSchulvudadov", preset("rpSchulvudadov"));
        addSet("buch", "IstSchulbuch", utf8("F"));
        exec(QStringLiteral("UPDATE buch SET Datum = NULL WHERE Kind_id IS NULL OR Kind_id = 0"));
        if (!m_logChecked) {
            logCheck();
        }
    });
    step(1050000, 1.06, 0, [&] {
        addSet("Kind", "MaxVudadov", 0);
        addSet("Kind", "MaxVudadovInd", utf8("F"));
    });
    step(1060000, 1.07, 0, [&] { convert("Kind", {{schemaColumn("Kind", "Klasse"), reorg::Carry::Copy}}); });
    step(1070000, 1.08, 0, [&] { addSet("vorgaben", "AppVersion", 2.0); });
    step(1080000, 1.09, 0, [&] { addSet("vorgaben", "ScaleFactor", preset("ScaleFactor")); });
    step(1090000, 1.10, 0, [&] {
        convert("buch", {{schemaColumn("buch", "lesealter"), reorg::Carry::ReadingAge}});
    });
    step(1100000, 1.11, 2.2, [&] { addSet("vorgaben", "InvNrAuto", preset("InvNrAuto")); });
    step(1110000, 1.12, 2.3, [&] {
        // Sets the new ISBN and RLabel to NULL in every row; a column that was already there keeps
        // its values.
        addSet("buch", "ISBN", QVariant());
        addSet("buch", "RLabel", QVariant());
        // Aufnahmejahr is not in the current schema, so its column is built here; the 1.13 step
        // copies it into Jahr and drops it.
        Column aufnahmejahr{utf8("Aufnahmejahr"), schema::ColumnType::String, 4, false, {}};
        if (add("buch", aufnahmejahr)) {
            setAll("buch", aufnahmejahr.name, QString(4, QLatin1Char(' ')));
        }
        const bool mediaTypeAdded = add("buch", "Medientyp");
        for (int i = 1; i <= 5; ++i) {
            add("buch", ("Freitext" + QByteArray::number(i)).constData());
        }
        create("Medientyp", {utf8("ID"), utf8("TypS"), utf8("Bezeichnung")});
        // Default media types go only into an empty table, cut down to the three columns it has at
        // this point and keeping their ids.
        if (count("Medientyp") == 0) {
            QList<schema::Row> types = schema::defaultMediaTypes();
            for (schema::Row& row : types) {
                row.values.removeIf([](const auto& value) {
                    return value.first != QLatin1String("ID") && value.first != QLatin1String("TypS") &&
                           value.first != QLatin1String("Bezeichnung");
                });
            }
            insertRows(types, true);
        }
        // Only when this run added the column and the answer asked earlier was yes; a buch that
        // already had Medientyp keeps its values.
        if (mediaTypeAdded && mediaTypeBook) {
            setAll("buch", utf8("Medientyp"), 2);
        }
        if (hasTable("Fenster")) {
            exec(QStringLiteral("UPDATE fenster SET Height = Height + 70 WHERE WindowName = :w"),
                 {{QStringLiteral("w"), utf8("Vudadov")}});
        }
        for (int i = 1; i <= 5; ++i) {
            const QByteArray name = "Freitext" + QByteArray::number(i) + "Bez";
            addSet("vorgaben", name.constData(), preset(name.constData()));
        }
        // The caller learns through the result that a restart is wanted once this step ran.
        m_result.restart = true;
    });
    step(1120000, 1.13, 2.4, [&] {
        // Jahr takes Aufnahmejahr's values only when Jahr is new; a Jahr that was already there
        // keeps its own values.
        if (add("buch", "Jahr") && has("buch", utf8("Aufnahmejahr"))) {
            exec(QStringLiteral("UPDATE buch SET Jahr = Aufnahmejahr"));
        }
        if (has("buch", utf8("Aufnahmejahr"))) {
            exec(QStringLiteral("ALTER TABLE buch DROP COLUMN Aufnahmejahr"));
        }
        addSet("buch", "PMark", utf8("F"));
    });
    step(1130000, 1.14, 2.5, [&] {
        add("Kind", "GebJahr");
        add("Kind", "Geschlecht");
    });
    step(1140000, 1.15, 2.5, [&] {
        addSet("vorgaben", "rpMahnungen", preset("rpMahnungen"));
        add("vorgaben", "zaehler");
    });
    step(1150000, 1.16, 2.6, [&] {
        addSet("buch", "Antolin", utf8("N"));
        add("buch", "Antolin_Seit");
        add("buch", "Antolingelesen");
    });
    step(1160000, 1.17, 2.61, [&] {
        addSet("vorgaben", "Passwort", QVariant());
        for (const char* column :
             {"Proxy", "ProxyConnection", "ProxyPassword", "ProxyUsername", "ProxyPort"}) {
            add("vorgaben", column);
        }
    });
    step(1170000, 1.18, 2.61, [&] { addSet("buch", "antolin_id", 0); });
    step(1180000, 1.19, 2.63, [&] { addSet("Medientyp", "ausleihfrist", 0); });
    step(1190000, 1.20, 2.64, [&] { addFill("Medientyp", "Zaehlen", utf8("T")); });

    everyRun();

    stepBelow(1420000, 1.42, 2.982);
    step(1420000, 1.43, 2.983, [&] {
        convert("Kind", {{schemaColumn("Kind", "plz"), reorg::Carry::NumberAsText}});
    });
    step(1430000, 1.44, 2.984, [&] {
        add("Kind", "Username");
        // Joins first name and surname with a space, trims, and cuts to 30 characters; Vorname 'A'
        // with a NULL Name gives 'A'. When both are empty, NULLIF leaves NULL. Only readers
        // without a Username get one.
        exec(QStringLiteral("UPDATE kind SET Username = substr(NULLIF(TRIM(COALESCE(Vorname, '') || ' ' || "
                            "COALESCE(Name, '')), ''), 1, 30) WHERE Username IS NULL OR Username = ''"));
    });
    step(1440000, 1.45, 2.985, [&] {
        create("benutzergruppen");
        // A table of its own gets the groups under the ids 1 to 4 that readers are given.
        defaultGroups(count("benutzergruppen") == 0);
        // Readers without a group get group 4 here, and again in lastOfAll.
        exec(QStringLiteral("UPDATE kind SET usergruppe = 4 WHERE usergruppe IS NULL"));
    });
    step(1450000, 1.46, 2.986);
    // For a database already past 1.45 whose group table is empty, the default groups are inserted
    // with their ids in a unit of their own that writes no version.
    if (m_w > 1450000 && hasTable("benutzergruppen") && count("benutzergruppen") == 0) {
        // The ids the readers' groups name keep their meaning.
        unit(m_w, [&] { defaultGroups(true); });
    }
    step(1460000, 1.47, 2.987);
    step(1470000, 1.48, 2.988);
    step(1480000, 1.49, 2.988, [&] { add("buch", "InvDatum"); });
    step(1490000, 1.50, 2.989);
    step(1500000, 1.51, 2.990);
    step(1510000, 1.52, 2.991);
    step(1520000, 1.53, 2.992, [&] {
        for (const char* table : {"Kind", "buch"}) {
            for (const char* column : {"CreateDate", "UpdateDate", "CreateUser", "UpdateUser"}) {
                add(table, column);
            }
        }
        addSet("buch", "ausgelistet", utf8("F"));
        add("Medientyp", "colour");
    });
    step(1530000, 1.54, 2.992);
    step(1540000, 1.55, 2.993);
    step(1550000, 1.56, 2.994);
    step(1560000, 1.57, 2.995);
    step(1570000, 1.58, 2.995);
    step(1580000, 1.59, 2.996);
    step(1590000, 1.60, 2.997);
    // The names, titles and places a user sees sorted follow the German order.
    step(1600000, 1.61, 2.998, [&] { indexesAsTheSchemaHasThem(); });
    // Classes follow their grades: 5a before 10a.
    step(1610000, 1.62, 2.999, [&] { indexesAsTheSchemaHasThem(); });

    // Runs for every database, even one already at the current version, and before the outer
    // commit, so its conversions share the all-or-nothing transaction.
    lastOfAll();
    whole.commit();
    // The version reached; when no step matched, it equals from.
    m_result.to = m_w;
    return m_result;
}

} // namespace

// Rounds instead of truncating, since 1.1 * 1000000 may come out just below 1100000 in binary;
// 0.93 gives 930000.
int scaled(double version) {
    return int(std::lround(version * 1000000.0));
}

// Prints six decimals, then removes trailing zeros while more than two decimals remain. 1100000
// gives 1.10, 1620000 gives 1.62 and 2999000 gives 2.999.
QString versionText(int scaledVersion) {
    QString text = QString::number(scaledVersion / 1000000.0, 'f', 6);
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3) {
        text.chop(1);
    }
    return text;
}

// Throws a not-readable error for a missing or empty vorgaben, an empty Version, a text that is
// not a positive finite number, or a version newer than this program. A missing Version column is
// no error; it gives kNoVersionColumn.
int workingVersion(db::Database& database) {
    if (!database.tableExists(QStringLiteral("vorgaben"))) {
        throw notReadable(S(60862));
    }
    bool column = false;
    for (const db::ColumnInfo& info : database.columns(QStringLiteral("vorgaben"))) {
        column = column || info.name.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0;
    }
    if (!column) {
        return kNoVersionColumn;
    }
    const db::SqlRows rows = database.select(
        QStringLiteral("SELECT Version, typeof(Version) FROM vorgaben ORDER BY rowid LIMIT 1"));
    if (rows.isEmpty()) {
        throw notReadable(S(60861));
    }
    const QVariant value = rows.value(0, 0);
    const QString type = rows.value(0, 1).toString();
    const QString shown = value.toString().trimmed();
    if (value.isNull() || shown.isEmpty()) {
        throw notReadable(S(60860));
    }
    // SQLite's own numbers are taken directly, while stored text is parsed with the C locale, so
    // "1.45" parses and "1,45" fails.
    bool ok = type == QLatin1String("integer") || type == QLatin1String("real");
    double version = ok ? value.toDouble() : QLocale::c().toDouble(shown, &ok);
    if (!ok || !std::isfinite(version) || version <= 0) {
        // Only the first 40 characters of the bad text go into the message.
        throw notReadable(S(60859, shown.left(40)));
    }
    const int working = scaled(version);
    if (working > currentSchemaVersionScaled()) {
        throw notReadable(S(60858, versionText(working), versionText(currentSchemaVersionScaled())));
    }
    return working;
}

// Returns an empty text when the database matches or is merely older, since the upgrade brings an
// older one on. At the current version, the first missing table or column is reported; extra
// columns and column types are not checked.
QString schemaProblem(db::Database& database) {
    int version = 0;
    try {
        version = workingVersion(database);
    } catch (const db::Error& error) {
        return error.message();
    }
    if (version != currentSchemaVersionScaled()) {
        return {}; // the upgrade brings an older schema on
    }
    for (const schema::Table& table : schema::tables()) {
        if (!database.tableExists(table.sqlName())) {
            return S(60999, versionText(version), table.name);
        }
        const QVector<db::ColumnInfo> stored = database.columns(table.sqlName());
        for (const schema::Column& column : table.columns) {
            const bool found = std::any_of(stored.begin(), stored.end(), [&](const db::ColumnInfo& info) {
                return info.name.compare(column.name, Qt::CaseInsensitive) == 0;
            });
            if (!found) {
                return fillPlaceholders(S(60644), {versionText(version), table.name, column.name});
            }
        }
    }
    return {};
}

// Passes on workingVersion's errors instead of answering false.
bool upgradePending(db::Database& database) {
    return workingVersion(database) < currentSchemaVersionScaled();
}

Result upgradeSchema(db::Database& database, const Hooks& hooks) {
    // The version is read before the ladder's outer transaction begins.
    return Ladder(database, hooks, workingVersion(database)).run();
}

QString mediaTypeQuestion() {
    return utf8(
        "Die Bücher-Tabelle enthält ein neues Feld \"Medientyp\". \r\nSoll der Medientyp nun in allen "
        "Datensätzen mit dem Eintrag \"Buch\" vorbelegt werden?\r\n\r\nWählen Sie \"Nein\", wenn Ihre "
        "Datenbank hauptsächlich andere Medien wie z.B. CDs oder Videokassetten enthält!");
}

} // namespace kolvu::upgrade
