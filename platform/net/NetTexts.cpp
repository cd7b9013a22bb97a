/*
 * Keeps the German texts that the web client and the signature check show users, one table entry
 * per string-table id, and hands that table to the shared layer helpers of TextSource.h. Each
 * entry's id has a matching txt constant in NetTexts.h, so a new text needs an entry in both
 * places.
 */
#include "platform/net/NetTexts.h"

#include "platform/core/TextSource.h"

namespace kolvu::net {

namespace {

// clang-format off
constexpr BuiltinText kTexts[] = {
    {60957, u"Es werden nur Adressen mit http oder https abgerufen; die Adresse oder eine Weiterleitung verweist auf ein anderes Protokoll."},
    {60958, u"Zeitüberschreitung: Der Server hat nicht innerhalb von #1# Sekunden geantwortet."},
    {60959, u"Zeitüberschreitung: Der Server hat #1# Sekunden lang keine Daten gesendet."},
    {60960, u"Die Adresse ist keine gültige Web-Adresse."},
    {60961, u"Der Abruf wurde abgebrochen."},
    {60962, u"Die Datei \"#1#\" konnte nicht angelegt werden: #2#"},
    {60963, u"Der Web-Zugriff konnte nicht eingerichtet werden."},
    {60964, u"Die Antwort ist größer als #1# und wurde nicht angenommen."},
    {60965, u"Die Datei \"#1#\" konnte nicht geschrieben werden."},
    {60966, u"Die Verbindung ist fehlgeschlagen: #1#"},
    {60967, u"Der Server antwortete mit dem Fehler #1#."},
    {60968, u"Der Server antwortete nicht mit dem Verlangten (Status #1#)."},
    {60969, u"Die Datei \"#1#\" konnte nicht gespeichert werden: #2#"},
    {60970, u"Die Signatur hat nicht die Form einer Ed25519-Signatur."},
    {60971, u"In dieses Programm ist kein gültiger Schlüssel zur Prüfung eingebaut."},
    {60972, u"Die Signatur konnte nicht geprüft werden."},
    {60973, u"Die Signatur passt nicht zur Datei."},
    {60974, u"Zur Datei gibt es keine Signatur."},
    {60975, u"Die Datei \"#1#\" fehlt."},
    {60976, u"Die Datei \"#1#\" ist größer als erlaubt."},
    {60977, u"Die Datei \"#1#\" kann nicht gelesen werden: #2#"},
};
// clang-format on

} // namespace

// Lists the ids of the table, 60957 to 60977.
QList<int> netTextIds() {
    return layerTextIds(kTexts);
}

// Returns the built-in German text of the id, without looking up any other source.
QString builtinNetText(int id) {
    return builtinLayerText(kTexts, id);
}

// Places in the texts are marked #1#, #2#, and the values fill them, so a caller passes as many
// values as the text has marks.
QString netText(int id, const QStringList& values) {
    return layerText(kTexts, id, values);
}

} // namespace kolvu::net
