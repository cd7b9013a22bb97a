/*
 * Keeps one table of import targets, indexed by the target:: constants, and says which contiguous
 * slice of it belongs to each group. The table's order must match those constants and the group
 * ranges, because list rows, the mapping and the result preview all reach a target by its index.
 */
#include "exchange/import/ImportTargets.h"

namespace kolvu {

namespace {

using G = ImportGroup;

// Entries stand in target:: order with each group contiguous: Autor 0–1, Verlag 2–7, Buch 8–22,
// Kind 23–34. Result columns count from 1 within each group. Moving one entry shifts the index of
// every entry after it.
constexpr std::array<ImportTarget, kImportTargetCount> kTargets{{
    {G::Autor, "Name", 16, "Autor.Name", "Autorname"},
    {G::Autor, "Vorname", 17, "Autor.Vorname", "AutorVorname"},
    {G::Verlag, "Name", 18, "Verlag.Name", "VerlagName"},
    {G::Verlag, "PLZ", 19, "Verlag.PLZ", "VerlagPLZ"},
    {G::Verlag, "Ort", 20, "Verlag.Ort", "VerlagOrt"},
    {G::Verlag, "Straße", 21, "Verlag.Strasse", "VerlagStrasse"},
    {G::Verlag, "Telefon", 22, "Verlag.Telefon", "VerlagTelefon"},
    {G::Verlag, "Fax", 23, "Verlag.Fax", "VerlagFax"},
    {G::Buch, "Inventarnr.", 1, "Buch.Inventarnr", "BuchInventarnr"},
    {G::Buch, "Lesealter", 2, "Buch.Lesealter", "BuchLesealter"},
    {G::Buch, "Barcode", 3, "Buch.Barcode", "BuchBarcode"},
    {G::Buch, "Titel", 4, "Buch.Titel", "BuchTitel"},
    {G::Buch, "Stichwörter", 5, "Buch.Stichwörter", "BuchStichwoerter"},
    {G::Buch, "ISBN", 6, "Buch.ISBN", "BuchISBN"},
    {G::Buch, "Medientyp", 7, "Buch.Medientyp", "BuchMedientyp"},
    {G::Buch, "Jahr", 8, "Buch.Jahr", "BuchJahr"},
    {G::Buch, "Rückenlabel", 9, "Buch.RLabel", "BuchRueckenlabel"},
    {G::Buch, "Freitext1", 10, "Buch.Freitext1", "BuchFreitext1"},
    {G::Buch, "Freitext2", 11, "Buch.Freitext2", "BuchFreitext2"},
    {G::Buch, "Freitext3", 12, "Buch.Freitext3", "BuchFreitext3"},
    {G::Buch, "Freitext4", 13, "Buch.Freitext4", "BuchFreitext4"},
    {G::Buch, "Freitext5", 14, "Buch.Freitext5", "BuchFreitext5"},
    {G::Buch, "Preis", 15, "Buch.Preis", "BuchPreis"},
    {G::Kind, "Name", 1, "Name", "KindName"},
    {G::Kind, "Vorname", 2, "Vorname", "KindVorName"},
    {G::Kind, "PLZ", 3, "PLZ", "KindPLZ"},
    {G::Kind, "Ort", 4, "Ort", "KindOrt"},
    {G::Kind, "Straße", 5, "Straße", "KindStrasse"},
    {G::Kind, "Telefon", 6, "Telefon", "KindTelefon"},
    {G::Kind, "Barcode", 7, "Barcode", "KindBarcode"},
    {G::Kind, "Klasse", 8, "Klasse", "KindKlasse"},
    {G::Kind, "Geschlecht", 9, "Geschlecht", "KindGeschlecht"},
    {G::Kind, "Jahr", 10, "Jahr", "KindJahr"},
    {G::Kind, "EMail", 11, "EMail", nullptr},
    {G::Kind, "Bemerkungen", 12, "Bemerkung", "KindBemerkung"},
}};

} // namespace

// Returns a reference to the one static table, so callers share it rather than building their own.
const std::array<ImportTarget, kImportTargetCount>& importTargets() {
    return kTargets;
}

// A group's list row maps to a table index as first + row. Example: Buch starts at 8, so its row
// 14 is index 22, BuchPreis.
int firstTargetOf(ImportGroup group) {
    switch (group) {
    case ImportGroup::Autor:
        return target::AutorName;
    case ImportGroup::Verlag:
        return target::VerlagName;
    case ImportGroup::Buch:
        return target::BuchInventarnr;
    case ImportGroup::Kind:
        return target::KindName;
    }
    // Reached only with a value outside the four enumerators; 0 is then AutorName.
    return 0;
}

// The four counts add up to 35, kImportTargetCount. A count that disagrees with the table would
// fill a group's list with another group's items.
int targetCountOf(ImportGroup group) {
    switch (group) {
    case ImportGroup::Autor:
        return 2;
    case ImportGroup::Verlag:
        return 6;
    case ImportGroup::Buch:
        return 15;
    case ImportGroup::Kind:
        return 12;
    }
    return 0;
}

} // namespace kolvu
