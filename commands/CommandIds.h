#pragma once
// The ids of the program's commands. A form command's key is the form's
// class, a routine's key the name of the main window's handler that runs it.

#include "commands/CommandRegistry.h"

namespace kolvu::cmd {

// The main window itself (created on first use by the start-up).
inline constexpr CommandId MainWindow{"TomMain"};

// Menu "Datei" and the big buttons.
inline constexpr CommandId Autoren{"TfrmAutor"};
inline constexpr CommandId Verlage{"TfrmVerlag"};
inline constexpr CommandId Buecher{"TfrmVudadov"};
inline constexpr CommandId Kinder{"TfrmKinder"};
// The reader search (the books form's reservation creates its own through TfrmSucheLeser::choose).
inline constexpr CommandId SucheLeser{"TfrmSucheLeser"};
inline constexpr CommandId Drucken{"TfrmDrucken"};
inline constexpr CommandId Druckassistent{"TfrmDruckAssistent"};
inline constexpr CommandId Import{"TfrmImport"};
inline constexpr CommandId Export{"fremdExportClick"};
inline constexpr CommandId Protokollexport{"Protokollexport1Click"};
inline constexpr CommandId Anmelden{"TfrmLogin"};
// The lending and return desk (the buttons "Ausleihe" and "Rückgabe" set the mode first).
inline constexpr CommandId Ausleihe{"TfrmAusleihen"};

// Menu "Extras".
inline constexpr CommandId Bestellen{"TfrmBestellen"};
inline constexpr CommandId AntolinAbgleich{"TfrmAntolin"};
inline constexpr CommandId Inventur{"TfrmInventur"};
inline constexpr CommandId Schuljahreswechsel{"Schuljahreswechsel1Click"};
inline constexpr CommandId BuchBarcodesPruefen{"BuchBarcodesundISBNprfen1Click"};
inline constexpr CommandId LeserBarcodesPruefen{"Barcodesprfen1Click"};
inline constexpr CommandId DublettenPruefen{"Dublettenprfen1Click"};
inline constexpr CommandId BilderNachladen{"Bildernachladen1Click"};
inline constexpr CommandId Protokoll{"TfrmProtokoll"};
inline constexpr CommandId Vorgaben{"TfrmVorgaben"};
inline constexpr CommandId Datensicherung{"Datensicherung4Click"};
inline constexpr CommandId Wiederherstellung{"Wiederherstellung1Click"};
inline constexpr CommandId Reorganisation{"Reorganisation1Click"};
inline constexpr CommandId Ausleihabgleich{"Wieder1Click"};
inline constexpr CommandId StatistikSenden{"TfrmStatAssi"};
inline constexpr CommandId SqlAusfuehren{"SQLausfhren1Click"};

// The media types: no menu entry; the settings form shows them modally, the
// books form without blocking (form<TfrmMedientyp>(Medientypen)->showNonModal()).
inline constexpr CommandId Medientypen{"TfrmMedientyp"};

// Menu "Info".
inline constexpr CommandId Update{"TfrmUpdate"};
// The about box's button "Systeminfo".
inline constexpr CommandId SystemInfo{"TfrmSystemInfo"};

// Forms that other forms open, not the menus.
// The user groups and their rights (the settings form shows them modally).
inline constexpr CommandId Benutzergruppen{"TfrmBenutzergruppen"};
// The online lookup of a copy (the books form, the picture reload).
inline constexpr CommandId BuchAbfrage{"TfrmBuchAbfrage"};

// The update check that every tenth activation of the main window runs.
inline constexpr CommandId SucheUpdate{"SucheUpdate"};

} // namespace kolvu::cmd
