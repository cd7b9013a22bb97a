/*
 * Writes database files laid out as an older schema version would be, and prints databases as
 * sorted text so the upgrade tests can compare them as strings. kTables and kColumns say from
 * which version, and until which, each table and column exists. Builder::tables creates them from
 * the program's own schema, with an older definition where one is given, adds the indexes whose
 * columns all exist, and records each table's columns. rows() must run after tables(), because
 * each insert keeps only the recorded columns. catalogue, defaultRows and contents render
 * structure, preset rows and all rows as lines.
 */
#include "tests/data/upgrade/OldDatabases.h"

#include "data/DefaultRows.h"
#include "data/Schema.h"

#include <QFile>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kolvu::test {

namespace {

// The upper bound for entries that are never dropped. It lies above every version used in these
// tables.
constexpr double kNever = 99.0;

// Versions are compared as whole millionths, so a double such as 1.12 compares equal however it
// was computed. For example 0.96 becomes 960000 and 1.12 becomes 1120000.
int scaledVersion(double version) {
    return int(std::lround(version * 1000000.0));
}

// When a table came: the version the step that creates it writes.
struct TableSince {
    // The table name as schema::table looks it up.
    const char* table;
    // The first version that has the table. 0 means it is there from the start.
    double since;
};
// Tables are created in this order.
const TableSince kTables[] = {
    {"buch", 0},
    {"Kind", 0},
    {"Autor", 0},
    {"verlag", 0},
    {"status", 0},
    {"protokoll", 0},
    {"vorgaben", 0},
    {"Fenster", 0},
    {"Antolin", 0},
    {"BuchCodes", 0.96},
    {"Statistik", 1.04},
    {"Medientyp", 1.12},
    {"benutzergruppen", 1.45},
};

// A column as a database of a version between since and until stores it:
// with the definition given, or (nullptr) with this program's own.
struct ColumnSince {
    const char* table;
    const char* column;
    double since;
    // This bound is exclusive. A database of exactly this version already uses the next entry for
    // the column.
    double until;
    // When this is null, the column is created with schema::columnSql from the program's own
    // schema.
    const char* definition;
};

// A column can have several entries with ranges that follow on from each other, and present()
// matches exactly one of them. For example Kind.Klasse is REAL below 1.0, VARCHAR(3) from 1.0 to
// below 1.07, and the program's definition from 1.07 on. Within a table, columns are created in
// the order of this list.
const ColumnSince kColumns[] = {
    // The copies.
    {"buch", "Id", 0, kNever, nullptr},
    {"buch", "Autor_id", 0, kNever, nullptr},
    {"buch", "Verlag_id", 0, kNever, nullptr},
    {"buch", "Status_id", 0, kNever, nullptr},
    {"buch", "Kind_id", 0, kNever, nullptr},
    {"buch", "Titel", 0, kNever, nullptr},
    {"buch", "Barcode", 0, kNever, nullptr},
    {"buch", "Datum", 0, kNever, nullptr},
    {"buch", "Inventarnummer", 0, kNever, nullptr},
    {"buch", "lesealter", 0, 1.10, "REAL"},
    {"buch", "lesealter", 1.10, kNever, nullptr},
    {"buch", "markiert", 0.92, kNever, nullptr},
    {"buch", "Stichwort", 0.92, kNever, nullptr},
    {"buch", "flags", 0.93, kNever, nullptr},
    {"buch", "IstSchulbuch", 1.05, kNever, nullptr},
    {"buch", "ISBN", 1.12, kNever, nullptr},
    {"buch", "RLabel", 1.12, kNever, nullptr},
    {"buch", "Aufnahmejahr", 1.12, 1.13, "VARCHAR(4)"},
    {"buch", "Medientyp", 1.12, kNever, nullptr},
    {"buch", "Freitext1", 1.12, kNever, nullptr},
    {"buch", "Freitext2", 1.12, kNever, nullptr},
    {"buch", "Freitext3", 1.12, kNever, nullptr},
    {"buch", "Freitext4", 1.12, kNever, nullptr},
    {"buch", "Freitext5", 1.12, kNever, nullptr},
    {"buch", "Jahr", 1.13, kNever, nullptr},
    {"buch", "PMark", 1.13, kNever, nullptr},
    {"buch", "Antolin", 1.16, kNever, nullptr},
    {"buch", "Antolin_Seit", 1.16, kNever, nullptr},
    {"buch", "Antolingelesen", 1.16, kNever, nullptr},
    {"buch", "antolin_id", 1.18, kNever, nullptr},
    {"buch", "preis", 1.20, kNever, "REAL"},
    {"buch", "Schulfach", 1.20, kNever, nullptr},
    {"buch", "reserviert_von", 1.20, kNever, nullptr},
    {"buch", "reserviert_bis", 1.20, kNever, nullptr},
    {"buch", "reserviertID", 1.20, kNever, nullptr},
    {"buch", "ResMailGesendet", 1.20, kNever, nullptr},
    {"buch", "InvDatum", 1.49, kNever, nullptr},
    {"buch", "CreateDate", 1.53, kNever, nullptr},
    {"buch", "UpdateDate", 1.53, kNever, nullptr},
    {"buch", "CreateUser", 1.53, kNever, nullptr},
    {"buch", "UpdateUser", 1.53, kNever, nullptr},
    {"buch", "ausgelistet", 1.53, kNever, nullptr},
    // The readers.
    {"Kind", "Id", 0, kNever, nullptr},
    {"Kind", "Name", 0, kNever, nullptr},
    {"Kind", "Vorname", 0, kNever, nullptr},
    {"Kind", "Strasse", 0, kNever, nullptr},
    {"Kind", "Ort", 0, kNever, nullptr},
    {"Kind", "Telefon", 0, kNever, nullptr},
    {"Kind", "Klasse", 0, 1.0, "REAL"},
    {"Kind", "Klasse", 1.0, 1.07, "VARCHAR(3)"},
    {"Kind", "Klasse", 1.07, kNever, nullptr},
    {"Kind", "Barcode", 0, kNever, nullptr},
    {"Kind", "Bemerkungen", 0, kNever, nullptr},
    {"Kind", "plz", 0, 1.43, "REAL"},
    {"Kind", "plz", 1.43, kNever, nullptr},
    {"Kind", "Markiert", 0.92, kNever, nullptr},
    {"Kind", "aktiv", 1.03, kNever, nullptr},
    {"Kind", "MaxVudadov", 1.06, kNever, nullptr},
    {"Kind", "MaxVudadovInd", 1.06, kNever, nullptr},
    {"Kind", "GebJahr", 1.14, kNever, nullptr},
    {"Kind", "Geschlecht", 1.14, kNever, nullptr},
    {"Kind", "usergruppe", 1.20, kNever, nullptr},
    {"Kind", "Passwort", 1.20, kNever, "VARCHAR(30)"},
    {"Kind", "email", 1.20, kNever, nullptr},
    {"Kind", "Anrede", 1.20, kNever, nullptr},
    {"Kind", "Username", 1.44, kNever, nullptr},
    {"Kind", "CreateDate", 1.53, kNever, nullptr},
    {"Kind", "UpdateDate", 1.53, kNever, nullptr},
    {"Kind", "CreateUser", 1.53, kNever, nullptr},
    {"Kind", "UpdateUser", 1.53, kNever, nullptr},
    // Authors and publishers.
    {"Autor", "Id", 0, kNever, nullptr},
    {"Autor", "Name", 0, 1.20, "VARCHAR(30) NOT NULL"},
    {"Autor", "Name", 1.20, kNever, nullptr},
    {"Autor", "Vorname", 0, kNever, nullptr},
    {"Autor", "Info", 0, kNever, nullptr},
    {"Autor", "markiert", 0.92, kNever, nullptr},
    {"verlag", "Id", 0, kNever, nullptr},
    {"verlag", "Name", 0, kNever, nullptr},
    {"verlag", "Ort", 0, kNever, nullptr},
    {"verlag", "Plz", 0, kNever, nullptr},
    {"verlag", "Tel", 0, kNever, nullptr},
    {"verlag", "markiert", 0.92, kNever, nullptr},
    {"verlag", "Strasse", 0.94, kNever, nullptr},
    {"verlag", "Fax", 0.94, kNever, nullptr},
    {"status", "Id", 0, kNever, nullptr},
    {"status", "Bezeichnung", 0, kNever, nullptr},
    // The log.
    {"protokoll", "Datum", 0, kNever, nullptr},
    {"protokoll", "Aktion", 0, kNever, nullptr},
    {"protokoll", "Kind_id", 0, kNever, nullptr},
    {"protokoll", "Buch_id", 0, kNever, nullptr},
    {"protokoll", "Id", 0, kNever, nullptr},
    {"protokoll", "Ausgabedatum", 1.20, kNever, nullptr},
    // The settings row.
    {"vorgaben", "MaxVudadov", 0, kNever, nullptr},
    {"vorgaben", "RpSchuelerliste", 0, kNever, nullptr},
    {"vorgaben", "RpoffeneAusleihe", 0, kNever, nullptr},
    {"vorgaben", "RpVudadoveikarten", 0, kNever, nullptr},
    {"vorgaben", "MaxKlasse", 0, 1.0, "REAL"},
    {"vorgaben", "MaxKlasse", 1.0, kNever, nullptr},
    {"vorgaben", "FlagName0", 0, kNever, nullptr},
    {"vorgaben", "Version", 0.92, kNever, nullptr},
    {"vorgaben", "FlagName1", 0.93, kNever, nullptr},
    {"vorgaben", "FlagName2", 0.93, kNever, nullptr},
    {"vorgaben", "FlagName3", 0.93, kNever, nullptr},
    {"vorgaben", "FlagName4", 0.93, kNever, nullptr},
    {"vorgaben", "FlagName5", 0.93, kNever, nullptr},
    {"vorgaben", "FlagName6", 0.93, kNever, nullptr},
    {"vorgaben", "FlagName7", 0.93, kNever, nullptr},
    {"vorgaben", "FlagName8", 0.93, kNever, nullptr},
    {"vorgaben", "SpeichernFragen", 0.93, kNever, nullptr},
    {"vorgaben", "LastBarcode", 0.95, kNever, nullptr},
    {"vorgaben", "rpBuchCodes", 0.96, kNever, nullptr},
    {"vorgaben", "rpInventarListe", 1.01, kNever, nullptr},
    {"vorgaben", "rpPruefListe", 1.01, kNever, nullptr},
    {"vorgaben", "rpAusleihStatistik", 1.02, kNever, nullptr},
    {"vorgaben", "rpSchulvudadov", 1.05, kNever, nullptr},
    {"vorgaben", "AppVersion", 1.08, kNever, nullptr},
    {"vorgaben", "ScaleFactor", 1.09, kNever, nullptr},
    {"vorgaben", "InvNrAuto", 1.11, kNever, nullptr},
    {"vorgaben", "Freitext1Bez", 1.12, kNever, nullptr},
    {"vorgaben", "Freitext2Bez", 1.12, kNever, nullptr},
    {"vorgaben", "Freitext3Bez", 1.12, kNever, nullptr},
    {"vorgaben", "Freitext4Bez", 1.12, kNever, nullptr},
    {"vorgaben", "Freitext5Bez", 1.12, kNever, nullptr},
    {"vorgaben", "rpMahnungen", 1.15, kNever, nullptr},
    {"vorgaben", "zaehler", 1.15, kNever, nullptr},
    {"vorgaben", "Passwort", 1.17, kNever, "VARCHAR(20)"},
    {"vorgaben", "Proxy", 1.17, kNever, nullptr},
    {"vorgaben", "ProxyConnection", 1.17, kNever, nullptr},
    {"vorgaben", "ProxyPassword", 1.17, kNever, nullptr},
    {"vorgaben", "ProxyUsername", 1.17, kNever, nullptr},
    {"vorgaben", "ProxyPort", 1.17, kNever, nullptr},
    {"vorgaben", "rpErsatz", 1.20, kNever, nullptr},
    {"vorgaben", "Gebuehr", 1.20, kNever, nullptr},
    {"vorgaben", "Geb_Betrag_Tag", 1.20, kNever, "REAL"},
    {"vorgaben", "Geb_Betrag_Woche", 1.20, kNever, "REAL"},
    {"vorgaben", "rpLeihschein", 1.20, kNever, nullptr},
    {"vorgaben", "rpLeihschein_klasse", 1.20, kNever, nullptr},
    {"vorgaben", "rpBeleg", 1.20, kNever, nullptr},
    {"vorgaben", "Sprache", 1.20, kNever, nullptr},
    {"vorgaben", "reservierungszeit", 1.20, kNever, nullptr},
    {"vorgaben", "MailMitClient", 1.20, kNever, nullptr},
    {"vorgaben", "FoermlicheAnrede", 1.20, kNever, nullptr},
    {"vorgaben", "ReservierungsMailText", 1.20, kNever, nullptr},
    // Window positions and the title list.
    {"Fenster", "WindowName", 0, kNever, nullptr},
    {"Fenster", "XPos", 0, kNever, nullptr},
    {"Fenster", "YPos", 0, kNever, nullptr},
    {"Fenster", "Width", 0, kNever, nullptr},
    {"Fenster", "Height", 0, kNever, nullptr},
    {"Antolin", "Id", 0, kNever, nullptr},
    {"Antolin", "Autor", 0, kNever, nullptr},
    {"Antolin", "Titel", 0, kNever, nullptr},
    {"Antolin", "Verlag", 0, kNever, nullptr},
    {"Antolin", "Isbn", 0, kNever, nullptr},
    {"Antolin", "In_antolin", 0, kNever, nullptr},
    {"Antolin", "Klasse", 0, kNever, nullptr},
    {"Antolin", "Wie_oft", 0, kNever, nullptr},
    {"Antolin", "Isbn13", 0, kNever, nullptr},
    {"Antolin", "ImBestand", 0, kNever, nullptr},
    {"Antolin", "Isbn_10", 1.20, kNever, "VARCHAR(10)"},
    {"Antolin", "Isbn_13", 1.20, kNever, "VARCHAR(13)"},
    // Tables of later steps.
    {"Medientyp", "ID", 1.12, kNever, nullptr},
    {"Medientyp", "TypS", 1.12, kNever, nullptr},
    {"Medientyp", "Bezeichnung", 1.12, kNever, nullptr},
    {"Medientyp", "ausleihfrist", 1.19, kNever, nullptr},
    {"Medientyp", "Zaehlen", 1.20, kNever, nullptr},
    {"Medientyp", "colour", 1.53, kNever, nullptr},
    {"BuchCodes", "Barcode", 0.96, kNever, nullptr},
    {"Statistik", "buch_id", 1.04, kNever, nullptr},
    {"Statistik", "Kind_id", 1.04, kNever, nullptr},
    {"Statistik", "Dauer", 1.04, kNever, nullptr},
    {"benutzergruppen", "Gruppenname", 1.45, kNever, nullptr},
    {"benutzergruppen", "Beschreibung", 1.45, kNever, nullptr},
    {"benutzergruppen", "Lesen", 1.45, kNever, nullptr},
    {"benutzergruppen", "Aendern", 1.45, kNever, nullptr},
    {"benutzergruppen", "Ausleihe", 1.45, kNever, nullptr},
    {"benutzergruppen", "Vorgaben", 1.45, kNever, nullptr},
    {"benutzergruppen", "Useradmin", 1.45, kNever, nullptr},
    {"benutzergruppen", "Id", 1.45, kNever, nullptr},
    {"benutzergruppen", "Schreiben", 1.45, kNever, nullptr},
};

// The program version stored with each schema version from the one that added the column.
double appVersionAt(double version) {
    // Pairs of (schema version, program version) in ascending order, so the last pair not above
    // the given version wins.
    static const std::pair<double, double> versions[] = {
        {1.08, 2.0},   {1.11, 2.2},   {1.12, 2.3},   {1.13, 2.4},   {1.14, 2.5},   {1.16, 2.6},
        {1.17, 2.61},  {1.19, 2.63},  {1.20, 2.64},  {1.42, 2.982}, {1.43, 2.983}, {1.44, 2.984},
        {1.45, 2.985}, {1.46, 2.986}, {1.47, 2.987}, {1.48, 2.988}, {1.50, 2.989}, {1.51, 2.990},
        {1.52, 2.991}, {1.53, 2.992}, {1.55, 2.993}, {1.56, 2.994}, {1.57, 2.995}, {1.59, 2.996},
        {1.60, 2.997}, {1.61, 2.998}, {1.62, 2.999},
    };
    // Stays 0 below 1.08. Such databases have no AppVersion column, so insertMap drops the value.
    // For example 1.15 matches up to the pair for 1.14 and gives 2.5.
    double app = 0;
    for (const auto& [schemaVersion, appVersion] : versions) {
        if (scaledVersion(schemaVersion) <= scaledVersion(version)) {
            app = appVersion;
        }
    }
    return app;
}

bool present(double since, double until, double version) {
    // Half-open range [since, until). At version 1.0, Klasse's first entry (until 1.0) fails and
    // its second (since 1.0) matches.
    return scaledVersion(since) <= scaledVersion(version) && scaledVersion(version) < scaledVersion(until);
}

const schema::Table& schemaTable(const char* name) {
    const schema::Table* table = schema::table(QString::fromUtf8(name));
    if (!table) {
        // An entry naming a table the program's schema does not know fails the build with the name
        // as the message.
        throw std::logic_error(name);
    }
    return *table;
}

// Builds one database of version m_version through the given connection. m_columns is filled by
// tables() and read by has(), so rows() depends on tables() having run first.
class Builder {
public:
    Builder(db::Database& database, double version) : m_db(database), m_version(version) {}

    void tables() {
        for (const TableSince& entry : kTables) {
            // Skips tables that come after this version.
            if (!present(entry.since, kNever, m_version)) {
                continue;
            }
            const schema::Table& table = schemaTable(entry.table);
            QStringList columns;
            for (const ColumnSince& c : kColumns) {
                // Entries are matched to the table by the schema's own name, exactly as written.
                if (QString::fromUtf8(c.table) != table.name || !present(c.since, c.until, m_version)) {
                    continue;
                }
                const schema::Column* own = table.column(QString::fromUtf8(c.column));
                if (!own) {
                    // Every listed column, even one with an old definition, must exist in the
                    // program's schema, because its name is taken from there.
                    throw std::logic_error(c.column);
                }
                // With an old definition, only the quoted name is taken from the program and the
                // type text comes from the entry. Otherwise the whole column definition is the
                // program's.
                columns << (c.definition ? db::Database::quoteIdentifier(own->name) + QLatin1Char(' ') +
                                               QString::fromUtf8(c.definition)
                                         : schema::columnSql(*own));
                // Columns are recorded under the table's SQL name, and has() and insertMap look
                // them up under that name.
                m_columns[table.sqlName()] << own->name;
            }
            m_db.exec(
                QStringLiteral("CREATE TABLE %1 (%2)")
                    .arg(db::Database::quoteIdentifier(table.sqlName()), columns.join(QStringLiteral(", "))));
            // The indexes each reorganisation made, where their columns are there.
            for (const schema::Index& index : table.indexes) {
                // An index is made only when every field's column exists in this version.
                // Otherwise the whole index is left out.
                bool complete = true;
                for (const schema::IndexField& field : index.fields) {
                    complete = complete && has(table.sqlName(), field.column);
                }
                if (complete) {
                    // Up to 1.61 classes were indexed as any text, and up to 1.60
                    // every case-insensitive index was NOCASE.
                    schema::Index made = index;
                    // For example version 1.61 is below 1.62, so every field of its indexes loses
                    // its collation.
                    if (scaledVersion(m_version) < scaledVersion(1.62)) {
                        for (schema::IndexField& field : made.fields) {
                            field.collation.clear();
                        }
                    }
                    m_db.exec(schema::createIndexSql(table, made,
                                                     scaledVersion(m_version) < scaledVersion(1.61)
                                                         ? QStringLiteral("NOCASE")
                                                         : QString()));
                }
            }
        }
        // Exact comparison with kOldest, so only the oldest version gets this extra index.
        if (m_version == kOldest) {
            // One the installation brought that no reorganisation knows.
            m_db.exec(QStringLiteral("CREATE INDEX kind_alt ON kind (Name)"));
        }
    }

    void rows() {
        // Each flag is true for versions that still store the column as a number. For example at
        // 0.95 all three are true, and at 1.20 all three are false.
        const bool klasseIsNumber = !present(1.0, kNever, m_version);
        const bool plzIsNumber = !present(1.43, kNever, m_version);
        const bool ageIsNumber = !present(1.10, kNever, m_version);
        insert("Autor", {{"Name", "Funke"}, {"Vorname", "Cornelia"}});
        insert("Autor", {{"Name", "Ende"}, {"Vorname", "Michael"}});
        insert("Autor", {{"Name", "Lindgren"}, {"Vorname", "Astrid"}});
        insert("Autor", {{"Name", "Preußler"}, {"Vorname", "Otfried"}});
        // The fourth author is removed again. The copies' Autor_id values stay within 1 to 3 and
        // so refer to the remaining authors.
        m_db.exec(QStringLiteral("DELETE FROM autor WHERE Id = 4"));
        insert("verlag", {{"Name", "Oetinger"}, {"Ort", "Hamburg"}, {"Plz", 22301}});
        insert("verlag", {{"Name", "Thienemann"}, {"Ort", "Stuttgart"}, {"Plz", 70178}});
        insert("status", {{"Bezeichnung", "vorhanden"}});
        const struct {
            const char* name;
            const char* vorname;
            double klasse;
            const char* klasseText;
            double plz;
        } readers[] = {
            {"Berg", "Emil", 3, "3a", 1067},
            {"Albers", "Dora", 4, "4b", 80331},
            {"Krause", "Tim", 10, "10c", 0},
            {"Schulz", "Anna", 0, "L", 1067},
        };
        for (const auto& r : readers) {
            QVariantMap values{{QStringLiteral("Name"), QString::fromUtf8(r.name)},
                               {QStringLiteral("Vorname"), QString::fromUtf8(r.vorname)},
                               {QStringLiteral("Ort"), QStringLiteral("Dresden")}};
            // Numeric versions store the class number, or NULL for a class number of 0. Text
            // versions store the text. For example Schulz gives NULL below 1.0 and "L" from 1.0
            // on.
            values.insert(QStringLiteral("Klasse"), klasseIsNumber
                                                        ? (r.klasse > 0 ? QVariant(r.klasse) : QVariant())
                                                        : QVariant(QString::fromUtf8(r.klasseText)));
            // A postcode of 0 is stored as NULL. Otherwise it is stored as a number, or from 1.43
            // on as five zero-padded digits, so 1067 becomes "01067".
            values.insert(QStringLiteral("plz"),
                          r.plz == 0 ? QVariant()
                                     : (plzIsNumber ? QVariant(r.plz)
                                                    : QVariant(QStringLiteral("%1").arg(int(r.plz), 5, 10,
                                                                                        QLatin1Char('0')))));
            // From 1.44 on, the user name is first name and surname, for example "Emil Berg".
            if (has(QStringLiteral("kind"), QStringLiteral("Username"))) {
                values.insert(QStringLiteral("Username"),
                              QString::fromUtf8(r.vorname) + QLatin1Char(' ') + QString::fromUtf8(r.name));
            }
            // Group 4 is set once the groups table exists (1.45). Between 1.20 and 1.45 the column
            // exists, but its value is explicitly NULL.
            if (has(QStringLiteral("benutzergruppen"), QStringLiteral("Id"))) {
                values.insert(QStringLiteral("usergruppe"), 4);
            } else if (has(QStringLiteral("kind"), QStringLiteral("usergruppe"))) {
                values.insert(QStringLiteral("usergruppe"), QVariant());
            }
            insertMap(QStringLiteral("Kind"), values);
        }
        // -1 writes no value at all. 0 is written as 0.0 in numeric versions and as an empty
        // string in text versions. Other ages become the number or its digits.
        const double ages[] = {0, 3, 8, -1, 4};
        for (int i = 0; i < 5; ++i) {
            // For i = 0..4 this gives barcodes "2000001000000" to "2000001000004", Autor_id
            // 1,2,3,1,2 and Verlag_id 1,2,1,2,1.
            QVariantMap values{{QStringLiteral("Titel"), QStringLiteral("Titel %1").arg(i + 1)},
                               {QStringLiteral("Barcode"), QStringLiteral("200000100000%1").arg(i)},
                               {QStringLiteral("Inventarnummer"), i + 1},
                               {QStringLiteral("Autor_id"), i % 3 + 1},
                               {QStringLiteral("Verlag_id"), i % 2 + 1},
                               {QStringLiteral("Datum"), QStringLiteral("2024-02-0%1").arg(i + 1)}};
            // Copies 1 and 3 are lent.
            if (i == 0 || i == 2) {
                // Copy 1 goes to reader 2 and copy 3 to reader 1. These are also the last loans of
                // those copies in the log below.
                values.insert(QStringLiteral("Kind_id"), i == 0 ? 2 : 1);
            }
            if (ages[i] >= 0) {
                values.insert(QStringLiteral("lesealter"),
                              ageIsNumber
                                  ? QVariant(ages[i])
                                  : QVariant(ages[i] == 0 ? QString() : QString::number(int(ages[i]))));
            }
            insertMap(QStringLiteral("buch"), values);
        }
        // Copy 1 is lent twice with no return between the loans. Copy 2 is lent and returned.
        const struct {
            const char* datum;
            const char* aktion;
            int kind;
            int buch;
        } log[] = {
            {"2024-01-10", "Ausleihe", 1, 1}, {"2024-01-12", "Ausleihe", 1, 2},
            {"2024-01-20", "Rückgabe", 1, 2}, {"2024-02-01", "Ausleihe", 2, 1},
            {"2024-02-03", "Ausleihe", 1, 3},
        };
        for (const auto& row : log) {
            insert(
                "protokoll",
                {{"Datum", row.datum}, {"Aktion", row.aktion}, {"Kind_id", row.kind}, {"Buch_id", row.buch}});
        }
        insert("Fenster",
               {{"WindowName", "Vudadov"}, {"XPos", 10}, {"YPos", 20}, {"Width", 800}, {"Height", 600}});
        insert("Fenster",
               {{"WindowName", "Protokoll"}, {"XPos", 5}, {"YPos", 5}, {"Width", 300}, {"Height", 200}});
        insert("Antolin", {{"Autor", "Funke, Cornelia"},
                           {"Titel", "Tintenherz"},
                           {"Isbn", "3791504657"},
                           {"Wie_oft", 120},
                           {"ImBestand", "F"}});
        settings(klasseIsNumber);
        // Media types and user groups get the program's preset rows only in versions whose table
        // exists.
        if (m_db.tableExists(QStringLiteral("medientyp"))) {
            for (schema::Row row : schema::defaultMediaTypes()) {
                insertMap(row.table, valuesOf(row));
            }
        }
        if (m_db.tableExists(QStringLiteral("benutzergruppen"))) {
            for (const schema::Row& row : schema::defaultUserGroups()) {
                insertMap(row.table, valuesOf(row));
            }
        }
    }

private:
    bool has(const QString& table, const QString& column) const {
        // The table must be given by its SQL name. Column names match in any case, so "Username"
        // and "usergruppe" find their columns.
        return m_columns.value(table).contains(column, Qt::CaseInsensitive);
    }

    static QVariantMap valuesOf(const schema::Row& row) {
        QVariantMap values;
        for (const auto& [name, value] : row.values) {
            values.insert(name, value);
        }
        return values;
    }

    // What a database of this version holds in its settings row: the presets of the steps it passed.
    void settings(bool maxKlasseIsNumber) {
        // Starts from the program's preset settings and overrides some of them. Keys the version
        // has no column for are dropped by insertMap.
        QVariantMap values =
            valuesOf(schema::defaultSettings(QString::fromUtf8(schema::kDefaultReportFolder)));
        values.insert(QStringLiteral("MaxVudadov"), 7);
        values.insert(QStringLiteral("RpSchuelerliste"),
                      QString::fromUtf8(schema::kDefaultReportFolder) + QStringLiteral("Schuelerliste.frf"));
        values.insert(QStringLiteral("MaxKlasse"),
                      maxKlasseIsNumber ? QVariant(10) : QVariant(QStringLiteral("10")));
        // Stored as the double given, for example 1.12.
        values.insert(QStringLiteral("Version"), m_version);
        values.insert(QStringLiteral("AppVersion"), appVersionAt(m_version));
        insertMap(QStringLiteral("vorgaben"), values);
    }

    // One column's value: a text (UTF-8, as the sources are) or a number.
    struct Cell {
        // Text arguments are UTF-8, so names such as "Preußler" keep their letters.
        Cell(const char* column, const char* text) : name(column), value(QString::fromUtf8(text)) {}
        Cell(const char* column, int number) : name(column), value(number) {}
        const char* name;
        QVariant value;
    };

    void insert(const char* table, std::initializer_list<Cell> values) {
        QVariantMap map;
        for (const Cell& cell : values) {
            map.insert(QString::fromUtf8(cell.name), cell.value);
        }
        insertMap(QString::fromUtf8(table), map);
    }

    // Only the columns the version has; the others' defaults as this program's columns carry them.
    void insertMap(const QString& tableName, QVariantMap values) {
        // Throws std::logic_error when the table is not in the program's schema.
        const schema::Table& table = schemaTable(tableName.toUtf8().constData());
        QStringList names;
        QStringList marks;
        QVariantList bound;
        for (auto it = values.begin(); it != values.end(); ++it) {
            // A value for a column the version lacks is skipped, and not an error.
            if (!has(table.sqlName(), it.key())) {
                continue;
            }
            names << db::Database::quoteIdentifier(it.key());
            // Positional placeholders are used. bound is filled in the same loop, so its order
            // matches names.
            marks << QStringLiteral("?");
            bound << it.value();
        }
        m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(db::Database::quoteIdentifier(table.sqlName()), names.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", "))),
                  bound);
    }

    db::Database& m_db;
    double m_version;
    QMap<QString, QStringList> m_columns;
};

QStringList sorted(QStringList lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

QStringList userTables(db::Database& database) {
    QStringList tables;
    for (const QString& table : database.tables()) {
        // The session table is excluded from every comparison.
        if (table != QLatin1String("kolvu_sessions")) {
            tables << table;
        }
    }
    return tables;
}

// Every column of every row as SQL would quote it, so 1 and '1' differ.
QStringList quotedRows(db::Database& database, const QString& table, const QString& where = {}) {
    QStringList columns;
    for (const db::ColumnInfo& info : database.columns(table)) {
        // Each column becomes an expression like "'Name=' || quote("Name")", so 1 and '1' differ.
        // The expressions are sorted, so the column order in the table does not matter.
        columns
            << QStringLiteral("'%1=' || quote(%2)").arg(info.name, db::Database::quoteIdentifier(info.name));
    }
    QStringList sortedColumns = sorted(columns);
    QStringList lines;
    // where is appended as raw SQL text, and an empty value selects every row.
    const db::SqlRows rows = database.select(QStringLiteral("SELECT %1 FROM %2 %3")
                                                 .arg(sortedColumns.join(QStringLiteral(" || ' ' || ")),
                                                      db::Database::quoteIdentifier(table), where));
    for (const QVariantList& row : rows.rows) {
        lines << table + QStringLiteral(": ") + row.value(0).toString();
    }
    // The lines are sorted, so the row order of the table does not matter either.
    return sorted(lines);
}

} // namespace

void openPlain(db::Database& database, const QString& file, bool create) {
    db::DatabaseOptions options;
    // Opens the file without registering a session.
    options.registerSession = false;
    options.create = create;
    database.open(file, options);
}

void createOldDatabase(const QString& file, double version) {
    // Any earlier file is removed so the database is created fresh.
    QFile::remove(file);
    db::Database database;
    openPlain(database, file, true);
    // The tables and rows are written in one transaction and committed only after both steps have
    // returned.
    db::Transaction transaction(database);
    Builder builder(database, version);
    builder.tables();
    builder.rows();
    transaction.commit();
}

QString catalogue(db::Database& database) {
    QStringList lines;
    for (const QString& table : userTables(database)) {
        for (const db::ColumnInfo& c : database.columns(table)) {
            // One line per column, for example "column kind.plz VARCHAR(5) DEFAULT x KEY". The
            // optional parts appear only when set.
            lines << QStringLiteral("column %1.%2 %3%4%5%6")
                         .arg(table, c.name, c.declaredType,
                              c.notNull ? QStringLiteral(" NOT NULL") : QString(),
                              c.defaultValue.isEmpty() ? QString()
                                                       : QStringLiteral(" DEFAULT ") + c.defaultValue,
                              c.primaryKey ? QStringLiteral(" KEY") : QString());
        }
        for (const db::IndexInfo& index : database.indexes(table)) {
            // Primary-key indexes are skipped. Each other index gives, for example, "index name ON
            // kind UNIQUE (Name NOCASE DESC)".
            if (index.primaryKey) {
                continue;
            }
            QStringList fields;
            for (const db::IndexInfo::Column& f : index.columns) {
                fields << f.name + QLatin1Char(' ') + f.collation +
                              (f.descending ? QStringLiteral(" DESC") : QString());
            }
            lines << QStringLiteral("index %1 ON %2%3 (%4)")
                         .arg(index.name, table, index.unique ? QStringLiteral(" UNIQUE") : QString(),
                              fields.join(QStringLiteral(", ")));
        }
    }
    // Sorting the lines makes the output independent of the order of tables, columns and indexes.
    return sorted(lines).join(QLatin1Char('\n'));
}

QString defaultRows(db::Database& database) {
    // The preset rows of both tables, each table sorted on its own, followed by one line per
    // preset settings column, in the order defaultSettings gives.
    QStringList lines = quotedRows(database, QStringLiteral("medientyp")) +
                        quotedRows(database, QStringLiteral("benutzergruppen"));
    for (const auto& [column, value] :
         schema::defaultSettings(QString::fromUtf8(schema::kDefaultReportFolder)).values) {
        // MaxVudadov is left out. The builder writes 7 there instead of the preset value.
        if (column == QLatin1String("MaxVudadov")) {
            continue;
        }
        lines << QStringLiteral("vorgaben.%1 = %2")
                     .arg(column, database
                                      .selectValue(QStringLiteral("SELECT quote(%1) FROM vorgaben")
                                                       .arg(db::Database::quoteIdentifier(column)))
                                      .toString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString contents(db::Database& database) {
    QStringList lines;
    for (const QString& table : userTables(database)) {
        // Each table's rows are sorted, and the tables follow in the order the database lists
        // them.
        lines << quotedRows(database, table);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kolvu::test
