#pragma once
// The fields an import column can be mapped onto: authors, publishers, copies
// and readers, each with its list item, its column in the result preview and
// its name in the book import's protocol.

#include <QString>
#include <array>

namespace kolvu {

// The four groups of targets, each with its check box and list.
enum class ImportGroup { Autor, Verlag, Buch, Kind };

struct ImportTarget {
    ImportGroup group;
    const char* item;         // the list item that selects it
    int resultColumn;         // its column in the result preview
    const char* title;        // the title written into that column
    const char* protocolName; // its line in the book import's protocol; nullptr: none
};

inline constexpr int kImportTargetCount = 35;

// Indexes into the mapping.
namespace target {
inline constexpr int AutorName = 0;
inline constexpr int AutorVorname = 1;
inline constexpr int VerlagName = 2;
inline constexpr int VerlagPlz = 3;
inline constexpr int VerlagOrt = 4;
inline constexpr int VerlagStrasse = 5;
inline constexpr int VerlagTelefon = 6;
inline constexpr int VerlagFax = 7;
inline constexpr int BuchInventarnr = 8;
inline constexpr int BuchLesealter = 9;
inline constexpr int BuchBarcode = 10;
inline constexpr int BuchTitel = 11;
inline constexpr int BuchStichwoerter = 12;
inline constexpr int BuchIsbn = 13;
inline constexpr int BuchMedientyp = 14;
inline constexpr int BuchJahr = 15;
inline constexpr int BuchRueckenlabel = 16;
inline constexpr int BuchFreitext1 = 17; // to BuchFreitext1 + 4
inline constexpr int BuchPreis = 22;
inline constexpr int KindName = 23;
inline constexpr int KindVorname = 24;
inline constexpr int KindPlz = 25;
inline constexpr int KindOrt = 26;
inline constexpr int KindStrasse = 27;
inline constexpr int KindTelefon = 28;
inline constexpr int KindBarcode = 29;
inline constexpr int KindKlasse = 30;
inline constexpr int KindGeschlecht = 31;
inline constexpr int KindJahr = 32;
inline constexpr int KindEMail = 33;
inline constexpr int KindBemerkung = 34;
} // namespace target

const std::array<ImportTarget, kImportTargetCount>& importTargets();
// The first target of a group and how many it has (the list's items, in order).
int firstTargetOf(ImportGroup group);
int targetCountOf(ImportGroup group);

} // namespace kolvu
