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
};
// clang-format on

} // namespace

QList<int> reportTextIds() {
    return layerTextIds(kTexts);
}

QString builtinReportText(int id) {
    return builtinLayerText(kTexts, id);
}

QString reportText(int id, const QStringList& values) {
    return layerText(kTexts, id, values);
}

QString reportText(int id, const QString& first, const QString& second) {
    return reportText(id, second.isEmpty() ? QStringList{first} : QStringList{first, second});
}

} // namespace kolvu::report
