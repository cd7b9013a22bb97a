#include "data/DefaultRows.h"

#include "data/Schema.h"

#include <QStringList>

namespace kolvu::schema {

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The reservation mail keeps its line breaks in the order LF CR.
const char* const kReservationMailText = "das reservierte Buch/Medium [ %s ] ist nun verfügbar.\n\r"
                                         "Die Reservierung wird aufrecht erhalten bis zum %s.\n\r"
                                         "Nach diesem Datum wird die Reservierung wieder entfernt.\n\r"
                                         "\n\r"
                                         "Mit freundlichen Grüßen,\n\r"
                                         "Ihr Büchereiteam";

} // namespace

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
    static const Type types[] = {
        {"", "-ohne-"}, {"Buch", "Buch"}, {"CD", "Compact Disc"}, {"DVD", "DVD"}, {"Video", "Video-Kassette"},
    };
    QList<Row> rows;
    int id = 1;
    for (const Type& t : types) {
        rows << Row{s("Medientyp"),
                    {{s("ID"), id++},
                     {s("TypS"), s(t.typS)},
                     {s("Bezeichnung"), s(t.bezeichnung)},
                     {s("ausleihfrist"), 0},
                     {s("Zaehlen"), s("T")}}};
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
        Row row{s("benutzergruppen"),
                {{s("Id"), id++}, {s("Gruppenname"), s(g.name)}, {s("Beschreibung"), s(g.description)}}};
        for (int i = 0; i < 6; ++i) {
            row.values.append({s(rightColumns[i]), QString(QLatin1Char(g.rights[i]))});
        }
        rows << row;
    }
    return rows;
}

Row defaultSettings(const QString& reportFolder) {
    auto report = [&](const char* file) { return QVariant(reportFolder + s(file)); };
    Row row{s("vorgaben"), {}};
    auto& v = row.values;
    v.append({s("MaxVudadov"), kDefaultMaxVudadov});
    v.append({s("Version"), kVersion});
    v.append({s("AppVersion"), kAppVersion});
    for (int i = 1; i <= 8; ++i) {
        v.append({s("FlagName") + QString::number(i), s("Freies Feld ") + QString::number(i)});
    }
    v.append({s("SpeichernFragen"), s("T")});
    v.append({s("rpInventarListe"), report("Inventarliste.frf")});
    v.append({s("rpPruefListe"), report("PruefListe.frf")});
    v.append({s("rpAusleihStatistik"), report("AusleihStatistik.frf")});
    v.append({s("rpSchulvudadov"), report("Schulvudadov.frf")});
    v.append({s("ScaleFactor"), 100});
    // "J" is not "T": automatic inventory numbers start switched off.
    v.append({s("InvNrAuto"), s("J")});
    for (int i = 1; i <= 5; ++i) {
        v.append({s("Freitext") + QString::number(i) + s("Bez"), s("Freitext") + QString::number(i)});
    }
    v.append({s("rpMahnungen"), report("Mahnungen.frf")});
    v.append({s("Gebuehr"), s("F")});
    v.append({s("Geb_Betrag_Tag"), 0.10});
    v.append({s("Geb_Betrag_Woche"), 0.50});
    v.append({s("rpLeihschein"), report("Lernmittel-Leihschein.fr3")});
    v.append({s("rpLeihschein_klasse"), report("Lernmittel-Leihschein_klasse.fr3")});
    v.append({s("rpBeleg"), report("Beleg.fr3")});
    v.append({s("Sprache"), 1031});
    v.append({s("MailMitClient"), s("1")});
    v.append({s("FoermlicheAnrede"), s("T")});
    v.append({s("ReservierungsMailText"), s(kReservationMailText)});
    return row;
}

QList<Row> defaultRows(const QString& reportFolder) {
    return QList<Row>{defaultSettings(reportFolder)} + defaultMediaTypes() + defaultUserGroups();
}

QString insertSql(const Row& row) {
    const Table* t = table(row.table);
    QStringList columns;
    QStringList marks;
    for (const auto& [name, value] : row.values) {
        columns << quoted(name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(t ? t->sqlName() : row.table.toLower()), columns.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}

} // namespace kolvu::schema
