#include "shell/MainCommands.h"

#include "data/TdmVudadov.h"
#include "shell/TomMain.h"

namespace kolvu {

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
constexpr unsigned kPrinting = RAusleihe | RSchreiben | RAendern;

MainCommand menu(const char* name, const char* caption, unsigned rights = NoRight) {
    return {K::Menu, name, caption, nullptr, nullptr, rights, Gate::Enabled};
}
MainCommand item(const char* name, const char* caption, const char* needs, unsigned rights = NoRight,
                 void (TomMain::*handler)() = nullptr) {
    return {K::Item, name, caption, handler, needs, rights, Gate::Enabled};
}
MainCommand own(const char* name, const char* caption, void (TomMain::*handler)(),
                const char* needs = nullptr, unsigned rights = NoRight) {
    return {K::Item, name, caption, handler, needs, rights, Gate::Enabled};
}
MainCommand separator() {
    return {K::Separator, nullptr, nullptr, nullptr, nullptr, NoRight, Gate::Enabled};
}
MainCommand button(const char* name, const char* caption, const char* needs,
                   void (TomMain::*handler)() = nullptr, unsigned rights = NoRight,
                   Gate gate = Gate::Enabled) {
    return {K::Button, name, caption, handler, needs, rights, gate};
}

std::vector<MainCommand> buildTable() {
    std::vector<MainCommand> t;
    t.push_back(menu("Datei1", "&Datei"));
    t.push_back(item("Autoren1", "&Autoren", "TfrmAutor"));
    t.push_back(item("Verlage1", "&Verlage", "TfrmVerlag"));
    t.push_back(item("Bcher1", "&Bücher", "TfrmVudadov"));
    t.push_back(item("Kinder1", "&Kinder", "TfrmKinder"));
    t.push_back(separator());
    t.push_back(item("Drucken1", "&Drucken", "TfrmDrucken", kPrinting));
    t.push_back(item("Druckassistent1", "Drucka&ssistent", "TfrmDruckAssistent", kPrinting));
    t.push_back(separator());
    t.push_back(item("fremdimport", "&Import", "TfrmImport", RUseradmin | RSchreiben));
    t.push_back(item("fremdExport", "&Export", "fremdExportClick", RUseradmin | RSchreiben));
    t.push_back(item("Protokollexport1", "Protokollexport", "Protokollexport1Click", kPrinting));
    t.push_back(separator());
    t.push_back(own("Anmelden1", "Anmelden", &TomMain::Anmelden1Click, "TfrmLogin"));

    t.push_back(menu("Extras1", "&Extras"));
    t.push_back(item("Bestellen1", "&Bücher bestellen", "TfrmBestellen", RSchreiben));
    t.push_back(item("AntolinAbgleich1", "A&ntolin-Abgleich", "TfrmAntolin", RSchreiben));
    t.push_back(separator());
    t.push_back(item("Inventur1", "Inventur", "TfrmInventur"));
    t.push_back(item("Schuljahreswechsel1", "&Schuljahreswechsel", "Schuljahreswechsel1Click", RUseradmin));
    t.push_back(item("BuchBarcodesundISBNprfen1", "B&uch-Barcodes und ISBN prüfen",
                     "BuchBarcodesundISBNprfen1Click", RUseradmin));
    t.push_back(own("Barcodesprfen1", "&Leser-Barcodes prüfen", &TomMain::Barcodesprfen1Click,
                    "Barcodesprfen1Click", RSchreiben));
    t.push_back(item("Dublettenprfen1", "&Dubletten prüfen", "Dublettenprfen1Click", RSchreiben));
    t.push_back(item("Bildernachladen1", "B&ilder nachladen", "Bildernachladen1Click", RSchreiben));
    t.push_back(own("Protokoll2", "&Protokoll", &TomMain::protokoll1Click, "TfrmProtokoll", RSchreiben));
    t.push_back(separator());
    t.push_back(own("Vorgabenbearbeiten1", "&Vorgaben bearbeiten", &TomMain::vorgaben1Click, "TfrmVorgaben",
                    RUseradmin));
    t.push_back(item("Datensicherung4", "D&atensicherung", "Datensicherung4Click", RSchreiben | RAendern));
    t.push_back(
        item("Wiederherstellung1", "&Wiederherstellung", "Wiederherstellung1Click", RSchreiben | RAendern));
    t.push_back(own("Reorganisation1", "Re&organisation", &TomMain::Reorganisation1Click, kNeedsReindex,
                    RSchreiben | RAendern | RAusleihe));
    t.push_back(item("Wieder1", "P&rotokoll/Buch Ausleihabgleich", "Wieder1Click", RUseradmin));
    t.push_back(separator());
    t.push_back(item("Statistiksenden1", "&Statistik senden", "TfrmStatAssi", RVorgaben));
    t.push_back(separator());
    t.push_back(item("SQLausfhren1", "SQL ausführen", "SQLausfhren1Click", RUseradmin));

    t.push_back({K::TopItem, "Handbuchanzeigen1", "&Handbuch", &TomMain::Handbuchanzeigen1Click, nullptr,
                 NoRight, Gate::Enabled});

    t.push_back(menu("Info1", "&Info"));
    t.push_back(own("N5", "&über Kolvu", &TomMain::Info1Click));
    t.push_back(separator());
    t.push_back(
        own("MarboimInternet1", "Marbo im &Internet", &TomMain::MarboimInternet1Click, kNeedsMakerWeb));
    t.push_back(own("EMailanMarbo1", "&E-Mail an Marbo", &TomMain::EMailanMarbo1Click, kNeedsMakerMail));
    t.push_back(item("Update1", "&Update suchen", "TfrmUpdate", RUseradmin));

    // Shown only while the development environment runs, which it never does here.
    t.push_back(menu("Debug1", "Debug"));

    t.push_back(menu("Sprache1", "Sprache", RUseradmin | RVorgaben));
    t.push_back(own("Deutsch1", "Deutsch", &TomMain::Deutsch1Click));
    t.push_back(own("English1", "English", &TomMain::English1Click));

    t.push_back(button("LMDSpeedButton3", "Autoren", "TfrmAutor"));
    t.push_back(button("LMDSpeedButton2", "Verlage", "TfrmVerlag"));
    t.push_back(button("LMDSpeedButton1", "Leser", "TfrmKinder"));
    t.push_back(button("LMDSpeedButton4", "Bücher", "TfrmVudadov"));
    t.push_back(button("LMDSpeedButton5", "Ausleihe", "TfrmAusleihen", &TomMain::RxSpeedButton5Click,
                       RAusleihe, Gate::Visible));
    t.push_back(button("LMDSpeedButton6", "Rückgabe", "TfrmAusleihen", &TomMain::RxSpeedButton6Click,
                       RAusleihe, Gate::Visible));
    t.push_back(button("Button1", "Beenden", nullptr, &TomMain::Button1Click));
    return t;
}

} // namespace

const std::vector<MainCommand>& mainCommands() {
    static const std::vector<MainCommand> table = buildTable();
    return table;
}

const MainCommand* findMainCommand(const QString& name) {
    for (const MainCommand& command : mainCommands()) {
        if (command.name && name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

} // namespace kolvu
