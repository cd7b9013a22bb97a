/*
 * Builds the schema description that the rest of the program reads, and generates SQL from it. One
 * builder function per table assembles that table's columns and indexes from small helpers.
 * tables() evaluates the builders once into a function-local static list, and the lookups by name,
 * column, key or index return pointers into that list. columnSql, createTableSql and
 * createIndexSql turn the descriptions into statement text, and ddl gives every table followed by
 * every index. Index collations are chosen per field while the SQL is built, so the same Index can
 * yield NOCASE statements or the schema's own orders depending on the argument passed.
 */
#include "data/Schema.h"
#include "platform/core/Text.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteFunctions.h"

#include <initializer_list>
#include <utility>

namespace kolvu::schema {

namespace {

// Every helper below ends here. Only String and YesNo columns use the width, and an invalid
// default makes columnSql write no DEFAULT clause.
Column col(const char* name, ColumnType type, int width = 0, bool required = false, QVariant def = {}) {
    return Column{utf8(name), type, width, required, std::move(def)};
}
// A null pointer gives an invalid QVariant, so yesNo("x") and code("x") get no DEFAULT, while
// yesNo("x", "F") gets DEFAULT 'F' through literal.
QVariant text(const char* def) {
    return def ? QVariant(utf8(def)) : QVariant();
}

Column key(const char* name) {
    return col(name, ColumnType::AutoInc);
}
Column integer(const char* name) {
    return col(name, ColumnType::Integer);
}
// The default is written as a bare number: number("usergruppe", 4) becomes DEFAULT 4.
Column number(const char* name, QVariant def = {}) {
    return col(name, ColumnType::Number, 0, false, def);
}
Column currency(const char* name) {
    return col(name, ColumnType::Currency);
}
Column date(const char* name) {
    return col(name, ColumnType::Date);
}
Column memo(const char* name) {
    return col(name, ColumnType::Memo);
}
Column str(const char* name, int width) {
    return col(name, ColumnType::String, width);
}
Column required(const char* name, int width) {
    return col(name, ColumnType::String, width, true);
}
// Always width 1, matching the VARCHAR(1) that sqlType gives every YesNo whatever its width.
Column yesNo(const char* name, const char* def = nullptr) {
    return col(name, ColumnType::YesNo, 1, false, text(def));
}
// A one-character code that is not "T"/"F" ("J"/"N", "M"/"W", "0" to "3").
Column code(const char* name, const char* def = nullptr) {
    return col(name, ColumnType::String, 1, false, text(def));
}

// The empty collation lets createIndexSql fall back to the index's collation for this field.
IndexField asc(const char* column) {
    return {utf8(column), false, {}};
}
IndexField desc(const char* column) {
    return {utf8(column), true, {}};
}
// A class column, in the order of the grades.
IndexField byGrade(const char* column) {
    // A field collation outranks the index's own, but not a collation passed to createIndexSql,
    // which replaces it too.
    return {utf8(column), false, QString::fromLatin1(db::kClassNameCollation)};
}

// Index::collation keeps the header's default GERMAN_NOCASE unless a caller such as codeIndex
// replaces it, and it only takes effect when caseInsensitive is true.
Index index(const char* name, std::initializer_list<IndexField> fields, bool caseInsensitive) {
    Index made;
    made.name = utf8(name);
    made.fields = fields;
    made.caseInsensitive = caseInsensitive;
    return made;
}
// Case-insensitive index (the reorganisation's usual option), in the German order.
Index ci(const char* name, std::initializer_list<IndexField> fields) {
    return index(name, fields, true);
}
// Case-insensitive index of a code that is looked up exactly ("Barcode = :code COLLATE NOCASE").
Index codeIndex(const char* name, std::initializer_list<IndexField> fields) {
    Index made = index(name, fields, true);
    made.collation = QStringLiteral("NOCASE");
    return made;
}
// Case-sensitive: createIndexSql adds no COLLATE to any of its fields, whatever their type.
Index plain(const char* name, std::initializer_list<IndexField> fields) {
    return index(name, fields, false);
}

// Appends a String column named prefix, number, suffix for every number from 'from' to 'to'
// inclusive, each without a default. For example, prefix Freitext with suffix Bez over 1 to 5
// gives Freitext1Bez to Freitext5Bez.
void numbered(QList<Column>& columns, const char* prefix, const char* suffix, int from, int to, int width) {
    for (int i = from; i <= to; ++i) {
        columns << Column{
            utf8(prefix) + QString::number(i) + utf8(suffix), ColumnType::String, width, false, {}};
    }
}

// Settings passwords and reader passwords hold a salted PBKDF2 hash string.
constexpr int kPasswordWidth = 255;

// The list gives CREATE TABLE its column order; numbered and the << chain append to it, so
// Freitext1 to Freitext5 follow Medientyp.
Table buch() {
    Table t{utf8("buch"), utf8("buch.db"), {}, {}};
    t.columns = {
        key("Id"),
        integer("Autor_id"),
        integer("Verlag_id"),
        integer("Status_id"),
        integer("Kind_id"),
        str("Titel", 255),
        str("Barcode", 13),
        date("Datum"),
        yesNo("markiert", "F"),
        str("Stichwort", 250),
        integer("flags"),
        yesNo("IstSchulbuch", "F"),
        str("lesealter", 10),
        str("ISBN", 20),
        str("RLabel", 20),
        number("Medientyp"),
    };
    numbered(t.columns, "Freitext", "", 1, 5, 80);
    t.columns << str("Jahr", 10) << yesNo("PMark", "F") << code("Antolin", "N") << date("Antolin_Seit")
              << number("Antolingelesen") << number("antolin_id", 0) << currency("preis")
              << str("Schulfach", 25) << integer("Inventarnummer") << date("reserviert_von")
              << date("reserviert_bis") << yesNo("ResMailGesendet", "F") << number("reserviertID")
              << date("InvDatum") << number("CreateUser") << number("UpdateUser") << date("CreateDate")
              << date("UpdateDate") << yesNo("ausgelistet", "F");
    // Plain indexes compare case-sensitively. The ci ones add GERMAN_NOCASE to their text fields
    // only, so Buchid on the integer key gets no COLLATE, while BarcodeId uses NOCASE.
    t.indexes = {
        plain("Antolin", {desc("Antolingelesen")}),
        ci("Buchid", {asc("Id")}),
        ci("autorid", {asc("Autor_id")}),
        codeIndex("BarcodeId", {asc("Barcode")}),
        ci("idx_Titel", {asc("Titel")}),
        ci("idx_Inventarnummer", {asc("Inventarnummer")}),
        ci("Verlag_id", {asc("Verlag_id")}),
        ci("Kind_id", {asc("Kind_id")}),
        ci("Statusid", {asc("Status_id")}),
        plain("ISBN", {asc("ISBN")}),
        plain("Medientyp", {asc("Medientyp")}),
        ci("Rueckenlabel", {asc("RLabel")}),
        plain("Jahr", {asc("Jahr")}),
    };
    return t;
}

Table kind() {
    Table t{utf8("Kind"), utf8("Kind.DB"), {}, {}};
    t.columns = {
        key("Id"),
        str("Name", 30),
        str("Vorname", 30),
        str("Strasse", 30),
        str("Ort", 30),
        str("Telefon", 30),
        str("Klasse", 10),
        str("Barcode", 13),
        memo("Bemerkungen"),
        yesNo("Markiert", "F"),
        yesNo("aktiv", "T"),
        number("MaxVudadov", 0),
        yesNo("MaxVudadovInd", "F"),
        code("Geschlecht"),
        str("GebJahr", 4),
        str("Passwort", kPasswordWidth),
        number("usergruppe", 4),
        str("email", 150),
        str("Anrede", 70),
        str("plz", 10),
        str("Username", 30),
        number("CreateUser"),
        number("UpdateUser"),
        date("CreateDate"),
        date("UpdateDate"),
    };
    // A partial index over Id, limited to readers whose names contain a digit; it is built apart
    // because the where field has no helper.
    Index digits = plain("NamenMitZiffern", {asc("Id")});
    digits.where = namesWithDigits();
    // KlasseNameid mixes collations: Klasse gets the class-name collation from byGrade, Name and
    // Vorname the index's GERMAN_NOCASE.
    t.indexes = {
        ci("nameid", {asc("Name"), asc("Vorname")}),
        codeIndex("Barcodeid", {asc("Barcode")}),
        ci("Kindid", {asc("Id")}),
        ci("KlasseNameid", {byGrade("Klasse"), asc("Name"), asc("Vorname")}),
        digits,
    };
    return t;
}

Table autor() {
    // The stored name is 60 characters wide (the upgrade widens it).
    Table t{utf8("Autor"), utf8("Autor.DB"), {}, {}};
    // Name is this table's only NOT NULL column, so an insert without a name fails.
    t.columns = {key("Id"), required("Name", 60), str("Vorname", 30), memo("Info"), yesNo("markiert", "F")};
    t.indexes = {
        ci("AutorID", {asc("Id")}),
        ci("AutorName", {asc("Name"), asc("Vorname")}),
    };
    return t;
}

Table verlag() {
    Table t{utf8("verlag"), utf8("verlag.db"), {}, {}};
    t.columns = {
        key("Id"),      required("Name", 100),  str("Ort", 40),     number("Plz"),
        str("Tel", 40), yesNo("markiert", "F"), str("Strasse", 40), str("Fax", 40),
    };
    t.indexes = {
        ci("VerlagID", {asc("Id")}),
        ci("VerlagName", {asc("Name")}),
        ci("idxPlzOrt", {asc("Plz"), asc("Ort")}),
    };
    return t;
}

Table status() {
    // Only an id is needed (buch.Status_id); the text names the status.
    Table t{utf8("status"), utf8("status.db"), {}, {}};
    t.columns = {key("Id"), str("Bezeichnung", 40)};
    t.indexes = {ci("statusid", {asc("Id")})};
    return t;
}

Table medientyp() {
    Table t{utf8("Medientyp"), utf8("Medientyp.db"), {}, {}};
    t.columns = {
        key("ID"),
        str("TypS", 10),
        str("Bezeichnung", 40),
        number("ausleihfrist", 0),
        yesNo("Zaehlen", "T"),
        str("colour", 20),
    };
    t.indexes = {ci("Key_id", {asc("TypS")})};
    return t;
}

Table protokoll() {
    Table t{utf8("protokoll"), utf8("protokoll.db"), {}, {}};
    // Id is not the first column here; key() still finds it, because it searches by type and not
    // by position.
    t.columns = {date("Datum"),      str("Aktion", 20), integer("Kind_id"),
                 integer("Buch_id"), key("Id"),         date("Ausgabedatum")};
    t.indexes = {
        ci("Kind_id", {asc("Kind_id")}),
        ci("Buch_id", {asc("Buch_id")}),
        // The log window filters by date over a log of several hundred thousand rows.
        ci("Datum", {asc("Datum")}),
    };
    return t;
}

Table vorgaben() {
    Table t{utf8("vorgaben"), utf8("vorgaben.db"), {}, {}};
    t.columns = {
        number("MaxVudadov"),          str("RpSchuelerliste", 255), str("RpoffeneAusleihe", 255),
        str("RpVudadoveikarten", 255), number("Version"),           yesNo("SpeichernFragen"),
    };
    // Nine columns, FlagName0 to FlagName8, each 30 wide.
    numbered(t.columns, "FlagName", "", 0, 8, 30);
    t.columns << number("LastBarcode") << str("rpBuchCodes", 255) << str("MaxKlasse", 3)
              << str("rpInventarListe", 255) << str("rpPruefListe", 255) << str("rpAusleihStatistik", 255)
              << str("rpSchulvudadov", 255) << number("AppVersion") << number("ScaleFactor")
              << yesNo("InvNrAuto");
    numbered(t.columns, "Freitext", "Bez", 1, 5, 20);
    t.columns << str("rpMahnungen", 255) << number("zaehler") << str("Passwort", kPasswordWidth)
              << str("Proxy", 50) << str("ProxyConnection", 50) << str("ProxyPassword", 50)
              << str("ProxyUsername", 50) << number("ProxyPort") << str("rpErsatz", 255) << yesNo("Gebuehr")
              << currency("Geb_Betrag_Tag") << currency("Geb_Betrag_Woche") << str("rpLeihschein", 255)
              << str("rpLeihschein_klasse", 255) << str("rpBeleg", 255) << number("Sprache")
              << number("reservierungszeit") << code("MailMitClient") << yesNo("FoermlicheAnrede")
              << memo("ReservierungsMailText");
    return t;
}

Table benutzergruppen() {
    Table t{utf8("benutzergruppen"), utf8("benutzergruppen.db"), {}, {}};
    t.columns = {
        str("Gruppenname", 50), str("Beschreibung", 255), yesNo("Lesen"),     yesNo("Aendern"),
        yesNo("Ausleihe"),      yesNo("Vorgaben"),        yesNo("Useradmin"), key("Id"),
        yesNo("Schreiben"),
    };
    return t;
}

Table fenster() {
    // One row per window name, so the name is unique.
    Table t{utf8("Fenster"), utf8("Fenster.db"), {}, {}};
    t.columns = {str("WindowName", 60), integer("XPos"), integer("YPos"), integer("Width"),
                 integer("Height")};
    // Case-sensitive and unique, so two window names that differ only in case may both be stored.
    Index byName = plain("WindowName", {asc("WindowName")});
    byName.unique = true;
    t.indexes = {byName};
    return t;
}

// No AutoInc column, so key() returns nullptr here, as it does for BuchCodes, vorgaben and
// Fenster.
Table statistik() {
    Table t{utf8("Statistik"), utf8("Statistik.DB"), {}, {}};
    t.columns = {number("buch_id"), number("Kind_id"), number("Dauer")};
    return t;
}

Table buchcodes() {
    Table t{utf8("BuchCodes"), utf8("BuchCodes.db"), {}, {}};
    t.columns = {str("Barcode", 13)};
    return t;
}

Table antolin() {
    // Isbn_10 and Isbn_13 take the list's printed forms with hyphens (13 and 17 characters).
    Table t{utf8("Antolin"), utf8("Antolin.db"), {}, {}};
    t.columns = {
        key("Id"),         str("Autor", 80),   str("Titel", 80),   str("Verlag", 80),
        str("Isbn", 10),   date("In_antolin"), number("Klasse"),   number("Wie_oft"),
        str("Isbn13", 13), yesNo("ImBestand"), str("Isbn_10", 13), str("Isbn_13", 17),
    };
    t.indexes = {
        plain("ImBestand", {asc("ImBestand")}),
        plain("ISBN", {asc("Isbn")}),
        plain("ISBN13", {asc("Isbn13")}),
        plain("gelesen", {desc("Wie_oft")}),
    };
    return t;
}

// Renders a default for SQL. A string is quoted with its embedded quotes doubled, so it's becomes
// 'it''s'; any other value uses its QVariant text, so 0 becomes 0.
QString literal(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    return value.toString();
}

} // namespace

// AutoInc and Integer share INTEGER, and only String reads the width: a String of width 13 gives
// VARCHAR(13).
QString Column::sqlType() const {
    switch (type) {
    case ColumnType::AutoInc:
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Number:
        return QStringLiteral("REAL");
    case ColumnType::Currency:
        return QStringLiteral("CURRENCY");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnType::Time:
        return QStringLiteral("TIME");
    case ColumnType::String:
        return QStringLiteral("VARCHAR(%1)").arg(width);
    case ColumnType::YesNo:
        return QStringLiteral("VARCHAR(1)");
    case ColumnType::Memo:
        return QStringLiteral("TEXT");
    case ColumnType::Blob:
        return QStringLiteral("BLOB");
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return {};
}

// Decides which fields of a case-insensitive index get a COLLATE clause; numbers, dates and keys
// never do.
bool Column::isText() const {
    return type == ColumnType::String || type == ColumnType::YesNo || type == ColumnType::Memo;
}

// Takes the text before the first dot and lowers it, so "BuchCodes.db" gives "buchcodes"; a file
// name without a dot is used whole.
QString Table::sqlName() const {
    QString base = fileName.section(QLatin1Char('.'), 0, 0);
    return base.toLower();
}

// A linear search ignoring case. The pointer points into columns, so it stays valid only while
// this Table lives unchanged, which the static tables() list guarantees.
const Column* Table::column(QStringView columnName) const {
    for (const Column& c : columns) {
        if (QStringView(c.name).compare(columnName, Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

// Returns the first AutoInc column in list order, so protokoll's Id is found although it is the
// fifth column.
const Column* Table::key() const {
    for (const Column& c : columns) {
        if (c.type == ColumnType::AutoInc) {
            return &c;
        }
    }
    return nullptr;
}

const Index* Table::index(QStringView indexName) const {
    for (const Index& i : indexes) {
        if (QStringView(i.name).compare(indexName, Qt::CaseInsensitive) == 0) {
            return &i;
        }
    }
    return nullptr;
}

// Initialised once, on the first call. ddl creates the tables in this order, and every pointer the
// lookups return refers into this list.
const QList<Table>& tables() {
    static const QList<Table> all = {
        buch(),      kind(),      autor(),    verlag(),          status(),
        medientyp(), protokoll(), vorgaben(), benutzergruppen(), fenster(),
        statistik(), buchcodes(), antolin(),
    };
    return all;
}

// Trims, drops one trailing ".db" in any case, then compares with each sqlName ignoring case.
// "Kind.DB" becomes "Kind" and matches "kind", and "BuchCodes" matches "buchcodes".
const Table* table(QStringView nameOrFile) {
    QStringView base = nameOrFile.trimmed();
    if (base.endsWith(u".db", Qt::CaseInsensitive)) {
        base.chop(3);
    }
    for (const Table& t : tables()) {
        if (base.compare(t.sqlName(), Qt::CaseInsensitive) == 0) {
            return &t;
        }
    }
    return nullptr;
}

// The prefix keeps equal index names apart in SQLite's shared namespace: buch and protokoll both
// have a Kind_id index, stored as buch__Kind_id and protokoll__Kind_id.
QString physicalIndexName(const Table& table, const Index& index) {
    return table.sqlName() + QStringLiteral("__") + index.name;
}

// Appends the clauses in a fixed order: key, NOT NULL, then DEFAULT. For example, yesNo("aktiv",
// "T") gives the quoted name, VARCHAR(1) and DEFAULT 'T'.
QString columnSql(const Column& c) {
    QString part = db::Database::quoteIdentifier(c.name) + QLatin1Char(' ') + c.sqlType();
    if (c.type == ColumnType::AutoInc) {
        part += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    }
    if (c.required) {
        part += QStringLiteral(" NOT NULL");
    }
    if (c.defaultValue.isValid()) {
        part += QStringLiteral(" DEFAULT ") + literal(c.defaultValue);
    }
    return part;
}

// No indexes are part of it; createIndexSql makes them separately once the table exists.
QString createTableSql(const Table& table) {
    QStringList parts;
    for (const Column& c : table.columns) {
        parts << columnSql(c);
    }
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
        .arg(db::Database::quoteIdentifier(table.sqlName()), parts.join(QStringLiteral(",\n  ")));
}

// A text field of a case-insensitive index takes the first non-empty collation among the argument,
// the field's own and the index's, so passing NOCASE overrides byGrade too. A field whose column
// is not in the table gets no COLLATE, and the partial-index condition is appended as it stands.
QString createIndexSql(const Table& table, const Index& index, const QString& collation) {
    QStringList parts;
    for (const IndexField& f : index.fields) {
        QString part = db::Database::quoteIdentifier(f.column);
        const Column* c = table.column(f.column);
        if (index.caseInsensitive && c && c->isText()) {
            part += QStringLiteral(" COLLATE ") + (!collation.isEmpty()     ? collation
                                                   : !f.collation.isEmpty() ? f.collation
                                                                            : index.collation);
        }
        if (f.descending) {
            part += QStringLiteral(" DESC");
        }
        parts << part;
    }
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
             db::Database::quoteIdentifier(physicalIndexName(table, index)),
             db::Database::quoteIdentifier(table.sqlName()), parts.join(QStringLiteral(", ")),
             index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where);
}

// GLOB with [0-9] matches a name with a digit anywhere. A NULL name makes its half of the OR
// unknown, so such a row is indexed only when the other name holds a digit.
QString namesWithDigits() {
    return QStringLiteral("(Name GLOB '*[0-9]*' OR Vorname GLOB '*[0-9]*')");
}

// Tables come first so that every CREATE INDEX finds its table; the collation is handed to every
// index statement.
QStringList ddl(const QString& collation) {
    QStringList statements;
    for (const Table& t : tables()) {
        statements << createTableSql(t);
    }
    for (const Table& t : tables()) {
        for (const Index& i : t.indexes) {
            statements << createIndexSql(t, i, collation);
        }
    }
    return statements;
}

} // namespace kolvu::schema
