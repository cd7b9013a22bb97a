/*
 * Describes the main window's menus, menu items, separators and tool buttons as one table of
 * MainCommand entries, each with a name, caption, optional handler, command id, need, required
 * rights and gate. Small helpers fill the fields that each kind of entry fixes, and buildTable
 * lists the entries in push order. mainCommands builds the table once and keeps it for the
 * program's lifetime, so the pointers findMainCommand returns stay valid. rightsOf turns the
 * logged-in user's rights in TdmVudadov into the same bitmask that the entries' rights are written
 * in.
 */
#include "shell/MainCommands.h"

#include "commands/CommandIds.h"
#include "data/TdmVudadov.h"
#include "shell/TomMain.h"

namespace kolvu {

// For example, a user with only write and lending rights gets RSchreiben | RAusleihe; with no
// rights the result is NoRight.
unsigned rightsOf(const TdmVudadov& dm) {
    unsigned held = NoRight;
    held |= dm.Schreibrecht ? RSchreiben : NoRight;
    held |= dm.Ausleihrecht ? RAusleihe : NoRight;
    held |= dm.AendernRecht ? RAendern : NoRight;
    held |= dm.VorgabenRecht ? RVorgaben : NoRight;
    held |= dm.UserAdminRecht ? RUseradmin : NoRight;
    return held;
}

namespace {

using K = CommandKind;
// The rights mask shared by the three printing entries of the Datei menu.
constexpr unsigned kPrinting = RAusleihe | RSchreiben | RAendern;
using Handler = void (TomMain::*)();

// A menu heading has no handler and an empty command id; rights can still be set, as on the
// Sprache menu.
MainCommand menu(const char* name, const char* caption, unsigned rights = NoRight) {
    return {K::Menu, name, caption, nullptr, CommandId{""}, Need::Nothing, rights, Gate::Enabled};
}
// An entry that runs a registered command.
MainCommand item(const char* name, const char* caption, CommandId command, unsigned rights = NoRight) {
    return {K::Item, name, caption, nullptr, command, Need::Command, rights, Gate::Enabled};
}
// An entry whose handler opens a registered command.
MainCommand own(const char* name, const char* caption, Handler handler, CommandId command,
                unsigned rights = NoRight) {
    return {K::Item, name, caption, handler, command, Need::Command, rights, Gate::Enabled};
}
// An entry of the window's own.
MainCommand own(const char* name, const char* caption, Handler handler, Need need = Need::Nothing) {
    return {K::Item, name, caption, handler, CommandId{""}, need, NoRight, Gate::Enabled};
}
// A separator has no name, so findMainCommand never returns it.
MainCommand separator() {
    return {K::Separator, nullptr, nullptr, nullptr, CommandId{""}, Need::Nothing, NoRight, Gate::Enabled};
}
// Tool buttons always need a command; gate tells how missing rights act on the button, Enabled
// unless given.
MainCommand button(const char* name, const char* caption, CommandId command, Handler handler = nullptr,
                   unsigned rights = NoRight, Gate gate = Gate::Enabled) {
    return {K::Button, name, caption, handler, command, Need::Command, rights, gate};
}

// Every entry except a separator has a name, which findMainCommand uses to look it up.
std::vector<MainCommand> buildTable() {
    std::vector<MainCommand> t;
    t.push_back(menu("Datei1", "&Datei"));
    t.push_back(item("Autoren1", "&Autoren", cmd::Autoren));
    t.push_back(item("Verlage1", "&Verlage", cmd::Verlage));
    t.push_back(item("Bcher1", "&Bücher", cmd::Buecher));
    t.push_back(item("Kinder1", "&Kinder", cmd::Kinder));
    t.push_back(separator());
    t.push_back(item("Drucken1", "&Drucken", cmd::Drucken, kPrinting));
    t.push_back(item("Druckassistent1", "Drucka&ssistent", cmd::Druckassistent, kPrinting));
    t.push_back(separator());
    t.push_back(item("fremdimport", "&Import", cmd::Import, RUseradmin | RSchreiben));
    t.push_back(item("fremdExport", "&Export", cmd::Export, RUseradmin | RSchreiben));
    t.push_back(item("Protokollexport1", "Protokollexport", cmd::Protokollexport, kPrinting));
    t.push_back(separator());
    // Passing a command id selects the overload that keeps both handler and command.
    t.push_back(own("Anmelden1", "Anmelden", &TomMain::Anmelden1Click, cmd::Anmelden));

    t.push_back(menu("Extras1", "&Extras"));
    t.push_back(item("Bestellen1", "&Bücher bestellen", cmd::Bestellen, RSchreiben));
    t.push_back(item("AntolinAbgleich1", "A&ntolin-Abgleich", cmd::AntolinAbgleich, RSchreiben));
    t.push_back(separator());
    t.push_back(item("Inventur1", "Inventur", cmd::Inventur));
    t.push_back(item("Schuljahreswechsel1", "&Schuljahreswechsel", cmd::Schuljahreswechsel, RUseradmin));
    t.push_back(item("BuchBarcodesundISBNprfen1", "B&uch-Barcodes und ISBN prüfen", cmd::BuchBarcodesPruefen,
                     RUseradmin));
    t.push_back(own("Barcodesprfen1", "&Leser-Barcodes prüfen", &TomMain::Barcodesprfen1Click,
                    cmd::LeserBarcodesPruefen, RSchreiben));
    t.push_back(item("Dublettenprfen1", "&Dubletten prüfen", cmd::DublettenPruefen, RSchreiben));
    t.push_back(item("Bildernachladen1", "B&ilder nachladen", cmd::BilderNachladen, RSchreiben));
    t.push_back(own("Protokoll2", "&Protokoll", &TomMain::protokoll1Click, cmd::Protokoll, RSchreiben));
    t.push_back(separator());
    t.push_back(own("Vorgabenbearbeiten1", "&Vorgaben bearbeiten", &TomMain::vorgaben1Click, cmd::Vorgaben,
                    RUseradmin));
    t.push_back(item("Datensicherung4", "D&atensicherung", cmd::Datensicherung, RSchreiben | RAendern));
    t.push_back(
        item("Wiederherstellung1", "&Wiederherstellung", cmd::Wiederherstellung, RSchreiben | RAendern));
    t.push_back(own("Reorganisation1", "Re&organisation", &TomMain::Reorganisation1Click, cmd::Reorganisation,
                    RSchreiben | RAendern | RAusleihe));
    t.push_back(item("Wieder1", "P&rotokoll/Buch Ausleihabgleich", cmd::Ausleihabgleich, RUseradmin));
    t.push_back(separator());
    t.push_back(item("Statistiksenden1", "&Statistik senden", cmd::StatistikSenden, RVorgaben));
    t.push_back(separator());
    t.push_back(item("SQLausfhren1", "SQL ausführen", cmd::SqlAusfuehren, RUseradmin));

    // Written out in full because no helper builds a TopItem entry.
    t.push_back({K::TopItem, "Handbuchanzeigen1", "&Handbuch", &TomMain::Handbuchanzeigen1Click,
                 CommandId{""}, Need::Nothing, NoRight, Gate::Enabled});

    t.push_back(menu("Info1", "&Info"));
    t.push_back(own("N5", "&über Kolvu", &TomMain::Info1Click));
    t.push_back(separator());
    t.push_back(
        own("MarboimInternet1", "Marbo im &Internet", &TomMain::MarboimInternet1Click, Need::MakerWeb));
    t.push_back(own("EMailanMarbo1", "&E-Mail an Marbo", &TomMain::EMailanMarbo1Click, Need::MakerMail));
    t.push_back(item("Update1", "&Update suchen", cmd::Update, RUseradmin));

    // Shown only while the development environment runs, which it never does here.
    t.push_back(menu("Debug1", "Debug"));

    // The only menu heading that carries rights itself, any of administration or settings.
    t.push_back(menu("Sprache1", "Sprache", RUseradmin | RVorgaben));
    t.push_back(own("Deutsch1", "Deutsch", &TomMain::Deutsch1Click));
    t.push_back(own("English1", "English", &TomMain::English1Click));

    t.push_back(button("LMDSpeedButton3", "Autoren", cmd::Autoren));
    t.push_back(button("LMDSpeedButton2", "Verlage", cmd::Verlage));
    t.push_back(button("LMDSpeedButton1", "Leser", cmd::Kinder));
    t.push_back(button("LMDSpeedButton4", "Bücher", cmd::Buecher));
    // Ausleihe and Rückgabe share one command but have different handlers, and use Gate::Visible
    // instead of Enabled.
    t.push_back(button("LMDSpeedButton5", "Ausleihe", cmd::Ausleihe, &TomMain::RxSpeedButton5Click, RAusleihe,
                       Gate::Visible));
    t.push_back(button("LMDSpeedButton6", "Rückgabe", cmd::Ausleihe, &TomMain::RxSpeedButton6Click, RAusleihe,
                       Gate::Visible));
    // The exit button runs only its handler: its command id is empty and its need is Nothing.
    t.push_back({K::Button, "Button1", "Beenden", &TomMain::Button1Click, CommandId{""}, Need::Nothing,
                 NoRight, Gate::Enabled});
    return t;
}

} // namespace

const std::vector<MainCommand>& mainCommands() {
    // A function-local static is built on the first call, and C++ makes that initialisation run
    // only once.
    static const std::vector<MainCommand> table = buildTable();
    return table;
}

// Searches the table in order and returns the first entry whose name matches exactly, or nullptr
// when none does; entries without a name are skipped.
const MainCommand* findMainCommand(const QString& name) {
    for (const MainCommand& command : mainCommands()) {
        if (command.name && name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

} // namespace kolvu
