#pragma once
// The main window's commands in one table: the menu tree and the buttons, what
// each command runs, what it needs in order to be available, and which rights
// enable or show it.

#include "commands/CommandRegistry.h"

#include <QString>
#include <vector>

namespace kolvu {

class TdmVudadov;
class TomMain;

// The rights that the main window consults (Leserecht decides nothing here).
enum Right : unsigned {
    NoRight = 0,
    RSchreiben = 1u << 0,
    RAusleihe = 1u << 1,
    RAendern = 1u << 2,
    RVorgaben = 1u << 3,
    RUseradmin = 1u << 4,
};

// The logged-in user's rights as a set of Right bits.
unsigned rightsOf(const TdmVudadov& dm);
// A command whose rights are `anyOf` is open to the user with `held`: always
// when anyOf is NoRight, else when the user holds at least one of them.
inline bool rightsAllow(unsigned anyOf, unsigned held) {
    return anyOf == NoRight || (anyOf & held) != 0;
}

// What the rights decide about a control.
enum class Gate { Enabled, Visible };

// How a row of the table appears.
enum class CommandKind {
    Menu,      // a top-level menu; the Item and Separator rows after it belong to it
    TopItem,   // a command directly in the menu bar
    Item,      // an entry of the menu above
    Separator, // a line in the menu above
    Button,    // a button of the window
};

// What must be there for a control to be available (the rights come on top).
enum class Need {
    Nothing,   // always available
    Command,   // the row's command is registered
    MakerWeb,  // the maker's web address is configured
    MakerMail, // the maker's mail address is configured
};

struct MainCommand {
    CommandKind kind = CommandKind::Item;
    const char* name = nullptr;    // objectName: the component name
    const char* caption = nullptr; // UTF-8, "&" marks the key
    // The window's own handler; nullptr runs `command`.
    void (TomMain::*handler)() = nullptr;
    // The command the control runs or its handler opens (with Need::Command).
    CommandId command{""};
    Need need = Need::Nothing;
    unsigned rights = NoRight;
    Gate gate = Gate::Enabled;
};

// Every row, menus in menu-bar order, then the buttons.
const std::vector<MainCommand>& mainCommands();
// The row of a control, or nullptr.
const MainCommand* findMainCommand(const QString& name);

} // namespace kolvu
