/*
 * Holds the report engine's built-in German texts as a table of id and text pairs, and serves them
 * through the layer helpers from the core text source, which are handed this table. The ids run in
 * two blocks: the windows and printing from 60700, and the template reader's, checker's,
 * expression and barcode findings from 61100, with gaps between groups. Each id matches a constant
 * in the txt namespace. Callers use only these ids, so renumbering an entry here without its
 * constant leaves that constant with no built-in text.
 */
#include "platform/report/Texts.h"

#include "platform/core/TextSource.h"

namespace kolvu::report {

namespace {

// clang-format off
constexpr BuiltinText kTexts[] = {
    {60700, u"Vorschau - #1#"},
    {60701, u"Erste Seite"},
    {60702, u"Vorige Seite"},
    {60703, u"Nächste Seite"},
    {60704, u"Letzte Seite"},
    {60705, u"Seitenbreite"},
    {60706, u"Ganze Seite"},
    {60707, u"Seite einrichten"},
    {60708, u"Drucken"},
    {60709, u"PDF speichern"},
    {60710, u"Schließen"},
    {60711, u" von #1# "},
    {60712, u"PDF-Dateien (*.pdf)"},
    {60713, u"Der Bericht hat keine Seiten."},
    {60714, u"Der Druckauftrag konnte nicht an den Drucker \"#1#\" gegeben werden."},
    {60715, u"Es ist kein Standarddrucker eingerichtet."},
    {60716, u"Vorlage bearbeiten - #1#"},
    {60717, u" (Variable)"},
    {60718, u"Felder und Variablen\n(Doppelklick fügt ein):"},
    {60719, u"Prüfen"},
    {60720, u"Vorschau"},
    {60721, u"Speichern"},
    {60722, u"Die Vorlage ist in Ordnung."},
    {60723, u"Die Vorlage enthält einen Fehler:\n#1#\n\nTrotzdem speichern?"},
    {60724, u"Für diese Vorlage ist kein Ordner zum Speichern bekannt."},
    {60725, u"Die Vorlage \"#1#\" konnte nicht gespeichert werden: #2#"},
    {60726, u"Gespeichert: #1#"},
    {60727, u"Die Änderungen an der Vorlage wurden nicht gespeichert. Trotzdem schließen?"},
    {60728, u"Zeile #1#, Spalte #2#: #3#"},
    {60729, u"Die Vorlage endet, bevor alle ihre Elemente geschlossen sind."},
    {60730, u"Hier ist die Vorlage kein gültiges XML (ein Zeichen, ein Name, ein Anführungszeichen oder ein schließendes Element passt nicht)."},
    {60731, u"Hier steht in der Vorlage ein Element, das dort nicht stehen darf."},
    {60732, u"Die Vorlage kann hier nicht gelesen werden."},
    {60733, u"Die Datei \"#1#\" kann nicht geschrieben werden: #2#"},
    {60734, u"Die PDF-Datei \"#1#\" konnte nicht erzeugt werden."},
    {60735, u"Hier wird ein Element unter einem anderen Namen geschlossen, als es geöffnet wurde."},
    {61100, u"Unbekanntes Attribut \"#1#\" an <#2#>"},
    {61101, u"Attribut \"#1#\" fehlt an <#2#>"},
    {61102, u"\"#1#\" ist keine Zahl (Attribut \"#2#\")"},
    {61103, u"\"#1#\" ist weder true noch false (Attribut \"#2#\")"},
    {61104, u"Schriftgröße #1# ist nicht möglich"},
    {61105, u"#1# in \"#2#\""},
    {61106, u"Breite und Höhe müssen größer als 0 sein"},
    {61107, u"Unbekannter Rahmen \"#1#\""},
    {61108, u"Unbekannte Ausrichtung \"#1#\""},
    {61109, u"Unbekannte Farbe \"#1#\""},
    {61110, u"Unbekannte Strichcodeart \"#1#\""},
    {61111, u"Ein Bild muss als Dateiname im Ordner der Vorlage angegeben werden"},
    {61112, u"Unbekanntes Element <#1#>"},
    {61113, u"Unbekannte Bandart \"#1#\""},
    {61114, u"Höhe oder Spaltenzahl des Bandes ist nicht möglich"},
    {61115, u"Nur das Detailband kann mehrere Spalten haben"},
    {61116, u"Gruppenkopf und Gruppenfuß gehören in eine <group>"},
    {61117, u"Das Band \"#1#\" gibt es zweimal"},
    {61118, u"Eine Gruppe braucht einen Ausdruck (expr)"},
    {61119, u"In einer <group> stehen nur Bänder"},
    {61120, u"In einer <group> stehen ein Gruppenkopf und ein Gruppenfuß"},
    {61121, u"Eine Variable braucht einen Namen"},
    {61122, u"Die Variable \"#1#\" gibt es zweimal"},
    {61123, u"Unbekanntes Papierformat \"#1#\""},
    {61124, u"Ränder \"#1#\" sind nicht lesbar"},
    {61125, u"Ränder: eine Zahl oder vier (links, oben, rechts, unten)"},
    {61126, u"Die Ränder lassen keinen Platz auf dem Papier"},
    {61127, u"Die Vorlage ist leer"},
    {61128, u"Eine Vorlage beginnt mit <report>"},
    {61129, u"Nach </report> darf nichts mehr stehen"},
    {61130, u"Die Druckvorlage \"#1#\" wurde nicht gefunden."},
    {61131, u"Die Druckvorlage \"#1#\" kann nicht gelesen werden."},
    {61132, u"Das Feld \"#1#\" gibt es in den Daten nicht."},
    {61133, u"\"#1#\" ist weder ein Feld der Daten noch eine Variable."},
    {61140, u"Unerwartetes Zeichen \"#1#\""},
    {61141, u"Der Ausdruck ist zu tief verschachtelt (mehr als #1# Klammern, Funktionen oder Vorzeichen ineinander)"},
    {61142, u"Die Funktion \"#1#\" kann nicht in einer anderen Summenfunktion (Sum, Count, Avg, Min, Max) stehen"},
    {61143, u"Text ohne schließendes Anführungszeichen"},
    {61144, u"Ausdruck unvollständig"},
    {61145, u"\")\" erwartet"},
    {61146, u"Feldname erwartet"},
    {61147, u"Unbekannte Datenquelle \"#1#\""},
    {61148, u"Unbekannte Funktion \"#1#\""},
    {61149, u"Falsche Anzahl Argumente für \"#1#\""},
    {61150, u"Der Ausdruck ist zu tief verschachtelt"},
    {61151, u"Unbekannter Name \"#1#\""},
    {61152, u"Unbekanntes Feld \"#1#\""},
    {61153, u"Zahl erwartet: \"#1#\""},
    {61154, u"Die Zahl der Tage ist zu groß: \"#1#\""},
    {61155, u"Division durch null"},
    {61156, u"Ausdruck erwartet"},
    {61157, u"\"]\" fehlt"},
    {61160, u"Das Bild \"#1#\" fehlt"},
    {61161, u"Strichcode \"#1#\": #2#"},
    {61162, u"kein Code"},
    {61163, u"\"#1#\" ist kein EAN-#2#-Code"},
    {61164, u"kein Speicher"},
};
// clang-format on

} // namespace

// Returns the ids found in kTexts, which makes it the list to compare against when checking that a
// language file covers every report text. The result comes entirely from layerTextIds, so any
// order or filtering is that helper's.
QList<int> reportTextIds() {
    return layerTextIds(kTexts);
}

// Looks the id up in the built-in table only. Per the header, an id the table lacks gives an empty
// string. This keeps the German original reachable even when the string table supplies another
// language for the same id.
QString builtinReportText(int id) {
    return builtinLayerText(kTexts, id);
}

// The values fill the placeholders by position: the first fills "#1#" and the second "#2#".
// Example: AtLineColumn with {"3", "14", message} reads "Zeile 3, Spalte 14: " followed by the
// message. Which text stands behind the id, from the string table or built in, is decided by
// layerText.
QString reportText(int id, const QStringList& values) {
    return layerText(kTexts, id, values);
}

// Calls with one or two strings come here and always pass a two-element list, so a text with only
// "#1#", such as PreviewTitle, gets an empty second value beside its first. The editor's save, for
// example, passes the save path for "#1#" of NotSaved and the file's error string for "#2#".
QString reportText(int id, const QString& first, const QString& second) {
    return reportText(id, QStringList{first, second});
}

} // namespace kolvu::report
