/*
 * Holds this layer's user-visible texts as one table of string-table ids, each paired with its
 * built-in text, where #1# and #2# mark the places for values. The three functions below only hand
 * that same table to the shared helpers of TextSource. Each id in the table has its named constant
 * in txt in the header.
 */
#include "platform/sys/SysTexts.h"

#include "platform/core/TextSource.h"

namespace kolvu::sys {

namespace {

// clang-format off
constexpr BuiltinText kTexts[] = {
    {60978, u"Die Datei #1# konnte nicht geschrieben werden"},
    {60979, u"Die Datei #1# konnte nicht angelegt werden"},
    {60980, u"Der Ordner #1# konnte nicht angelegt werden"},
    {60981, u"Die Daten in #1# konnten nicht auf den Datenträger geschrieben werden"},
    {60982, u"Der Datenträger ist voll."},
    {60983, u"Der Datenträger ist schreibgeschützt."},
    {60984, u"Es fehlen die Rechte zum Schreiben."},
    {60985, u"Der Ordner existiert nicht."},
    {60986, u"Die Ordner liegen auf verschiedenen Datenträgern."},
    {60987, u"Die Datei ist kein ZIP-Archiv oder unvollständig."},
    {60988, u"Das Archiv ist beschädigt."},
    {60989, u"Die Prüfsumme eines Eintrags stimmt nicht: das Archiv ist beschädigt."},
    {60990, u"Das Archiv ist unvollständig oder kann nicht gelesen werden."},
    {60991, u"Das Archiv kann nicht geöffnet werden."},
    {60992, u"Das Archiv ist mit einem unbekannten Verfahren gepackt."},
    {60993, u"Das Archiv ist verschlüsselt."},
    {60994, u"Der Arbeitsspeicher reicht nicht aus."},
    {60827, u"Die bisherigen Ordner liegen jetzt in: #1#"},
    {60832, u"Im Ordner #1# liegen Daten einer abgebrochenen Datensicherung oder Wiederherstellung (#2#). Bitte prüfen Sie sie, bevor Sie den Ordner löschen."},
    {60996, u"Die Aufzeichnung #1# einer abgebrochenen Datensicherung oder Wiederherstellung ist nicht lesbar; der Ordner bleibt, wie er ist."},
    {60997, u"Eine abgebrochene Datensicherung oder Wiederherstellung in #1# konnte nicht rückgängig gemacht werden. #2#"},
    {60640, u"Die Aufzeichnung #1# gehört zu keiner Datensicherung oder Wiederherstellung, die Kolvu hier begonnen hat. Kolvu verändert nichts daran; bitte prüfen Sie den Ordner, bevor Sie ihn löschen."},
    {60641, u"Die Ordner passen nicht zur Aufzeichnung #1# einer abgebrochenen Datensicherung oder Wiederherstellung. Kolvu verändert nichts daran; bitte prüfen Sie die Ordner, bevor Sie etwas löschen."},
    {60642, u"Die eigenen Einstellungen #1# können nicht geschrieben werden. Ohne sie ließe sich eine abgebrochene Datensicherung oder Wiederherstellung nicht sicher zu Ende führen."},
    {60645, u"Eine abgebrochene Datensicherung oder Wiederherstellung in #1# konnte nicht zu Ende geführt werden. #2#"},
};
// clang-format on

} // namespace

// Passes the whole table. Its ids are not in ascending order (60827 and 60640 come after 60994),
// so nothing here may assume a sorted table.
QList<int> sysTextIds() {
    return layerTextIds(kTexts);
}

// Looks the id up in the same table, with no values filled in.
QString builtinSysText(int id) {
    return builtinLayerText(kTexts, id);
}

// The values go to layerText for the #1#, #2# places in the chosen text. With the default empty
// list, a text without places, such as the one for 60982, is given as it stands.
QString sysText(int id, const QStringList& values) {
    return layerText(kTexts, id, values);
}

} // namespace kolvu::sys
