/*
 * Assembles the default rows, each as a table name plus ordered column/value pairs. The settings
 * row is built from fixed values and the caller's report folder; the media types and user groups
 * get consecutive ids from 1. insertSql turns any such row into a parameterised INSERT whose
 * placeholders follow the pairs' order, so the caller binds row.values in sequence. Row::value
 * looks a column up by name without regard to case.
 */
#include "data/DefaultRows.h"

#include "data/Schema.h"
#include "platform/core/Text.h"
#include "platform/db/Database.h"

#include <QStringList>

namespace kolvu::schema {

namespace {

// The reservation mail keeps its line breaks in the order LF CR.
const char* const kReservationMailText = "das reservierte Buch/Medium [ %s ] ist nun verfügbar.\n\r"
                                         "Die Reservierung wird aufrecht erhalten bis zum %s.\n\r"
                                         "Nach diesem Datum wird die Reservierung wieder entfernt.\n\r"
                                         "\n\r"
                                         "Mit freundlichen Grüßen,\n\r"
                                         "Ihr Büchereiteam";

} // namespace

// A linear search: if a name appears twice, the first pair wins.
QVariant Row::value(const QString& column) const {
    for (const auto& [name, v] : values) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return {};
}

QList<Row> defaultMediaTypes() {
    struct Type {
        const char* typS;
        const char* bezeichnung;
    };
    // The first type has an empty TypS, which the inserting code binds as NULL.
    static const Type types[] = {
        {"", "-ohne-"}, {"Buch", "Buch"}, {"CD", "Compact Disc"}, {"DVD", "DVD"}, {"Video", "Video-Kassette"},
    };
    QList<Row> rows;
    // Ids follow the array order, so "-ohne-" gets 1 and "Video" gets 5.
    int id = 1;
    for (const Type& t : types) {
        rows << Row{utf8("Medientyp"),
                    {{utf8("ID"), id++},
                     {utf8("TypS"), utf8(t.typS)},
                     {utf8("Bezeichnung"), utf8(t.bezeichnung)},
                     {utf8("ausleihfrist"), 0},
                     {utf8("Zaehlen"), utf8("T")}}};
    }
    return rows;
}

QList<Row> defaultUserGroups() {
    struct Group {
        const char* name;
        const char* description;
        const char* rights; // Lesen, Schreiben, Ausleihe, Aendern, Vorgaben, Useradmin
    };
    static const Group groups[] = {
        {"Administratoren", "volle Zugriffsrechte auf alle Funktionen", "TTTTTT"},
        {"Hauptbenutzer", "Datenänderung und Ausleihe, keine Änderung von Einstellungen und Benutzerrechten",
         "TTTTFF"},
        {"Ausleihe", "nur Ausleihe, keine sonstigen Änderungen", "FFTFFF"},
        {"Leser", "Reservierung bei vorhandenem Modul Kolvu-Intranet", "FFFFFF"},
    };
    static const char* const rightColumns[] = {"Lesen",   "Schreiben", "Ausleihe",
                                               "Aendern", "Vorgaben",  "Useradmin"};
    QList<Row> rows;
    int id = 1;
    for (const Group& g : groups) {
        Row row{utf8("benutzergruppen"),
                {{utf8("Id"), id++},
                 {utf8("Gruppenname"), utf8(g.name)},
                 {utf8("Beschreibung"), utf8(g.description)}}};
        // Each rights string must have six characters, one per entry of rightColumns.
        for (int i = 0; i < 6; ++i) {
            // Each character becomes a one-letter text for the column at the same position; for
            // Hauptbenutzer, "TTTTFF" gives Vorgaben "F" and Useradmin "F".
            row.values.append({utf8(rightColumns[i]), QString(QLatin1Char(g.rights[i]))});
        }
        rows << row;
    }
    return rows;
}

Row defaultSettings(const QString& reportFolder) {
    // Joins without adding a separator, so reportFolder must end with one: "X/" plus "Beleg.fr3"
    // gives "X/Beleg.fr3".
    auto report = [&](const char* file) { return QVariant(reportFolder + utf8(file)); };
    Row row{utf8("vorgaben"), {}};
    auto& v = row.values;
    v.append({utf8("MaxVudadov"), kDefaultMaxVudadov});
    v.append({utf8("Version"), kVersion});
    v.append({utf8("AppVersion"), kAppVersion});
    for (int i = 1; i <= 8; ++i) {
        // Columns FlagName1 to FlagName8, preset to "Freies Feld 1" to "Freies Feld 8".
        v.append({utf8("FlagName") + QString::number(i), utf8("Freies Feld ") + QString::number(i)});
    }
    v.append({utf8("SpeichernFragen"), utf8("T")});
    v.append({utf8("rpInventarListe"), report("Inventarliste.frf")});
    v.append({utf8("rpPruefListe"), report("PruefListe.frf")});
    v.append({utf8("rpAusleihStatistik"), report("AusleihStatistik.frf")});
    v.append({utf8("rpSchulvudadov"), report("Schulvudadov.frf")});
    v.append({utf8("ScaleFactor"), 100});
    // "J" is not "T": automatic inventory numbers start switched off.
    v.append({utf8("InvNrAuto"), utf8("J")});
    for (int i = 1; i <= 5; ++i) {
        // Columns Freitext1Bez to Freitext5Bez, preset to "Freitext1" to "Freitext5".
        v.append(
            {utf8("Freitext") + QString::number(i) + utf8("Bez"), utf8("Freitext") + QString::number(i)});
    }
    v.append({utf8("rpMahnungen"), report("Mahnungen.frf")});
    v.append({utf8("Gebuehr"), utf8("F")});
    // These stay doubles and are therefore bound as REAL, unlike the integer presets.
    v.append({utf8("Geb_Betrag_Tag"), 0.10});
    v.append({utf8("Geb_Betrag_Woche"), 0.50});
    v.append({utf8("rpLeihschein"), report("Lernmittel-Leihschein.fr3")});
    v.append({utf8("rpLeihschein_klasse"), report("Lernmittel-Leihschein_klasse.fr3")});
    v.append({utf8("rpBeleg"), report("Beleg.fr3")});
    v.append({utf8("Sprache"), 1031});
    v.append({utf8("MailMitClient"), utf8("1")});
    v.append({utf8("FoermlicheAnrede"), utf8("T")});
    v.append({utf8("ReservierungsMailText"), utf8(kReservationMailText)});
    return row;
}

QList<Row> defaultRows(const QString& reportFolder) {
    return QList<Row>{defaultSettings(reportFolder)} + defaultMediaTypes() + defaultUserGroups();
}

QString insertSql(const Row& row) {
    // When table() finds no entry, the program name lowercased is used instead, so "Medientyp"
    // becomes "medientyp".
    const Table* t = table(row.table);
    QStringList columns;
    QStringList marks;
    for (const auto& [name, value] : row.values) {
        // Every column name goes through quoteIdentifier, matching the quoted table name.
        columns << db::Database::quoteIdentifier(name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(db::Database::quoteIdentifier(t ? t->sqlName() : row.table.toLower()),
             columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

} // namespace kolvu::schema
