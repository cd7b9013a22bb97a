#pragma once
// The database engine's own configuration: aliases (PATH, driver) and the
// Paradox-style network control directory "NET DIR". An INI file in the
// user's configuration folder over a machine-wide one.
//   user file:    $KOLVU_ENGINE_CONFIG, else <XDG config>/Marbo/kolvu-engine.ini
//   machine file: $KOLVU_ENGINE_CONFIG_SYSTEM, else /etc/kolvu/kolvu-engine.ini
// A value in the user file wins over the machine file, key by key.
//
// File layout (both files; any tool may write it without our code):
//
//   ; a comment line
//   [ALIAS.vudadovei]
//   PATH="/home/anna/.local/share/Kolvu/DATEN/"
//   DRIVER=STANDARD
//
//   [DRIVERS.PARADOX.INIT]
//   NET_DIR="/home/anna/.local/share/Kolvu"
//
// - UTF-8 text, lines ending in LF (CR LF is read too). One "[ALIAS.<name>]"
//   section per alias; PATH is the data folder as the program uses it, ending
//   with "/" (the program appends file names directly); DRIVER is the alias's
//   driver type ("STANDARD": our SQLite data folder).
// - "[DRIVERS.PARADOX.INIT]" / NET_DIR holds the network control directory
//   "NET DIR" (the node "\DRIVERS\PARADOX\INIT" of older configurations).
// - Section and key names hold only letters, digits, "." and "_" (written so,
//   they stay exactly as they are when the program rewrites the file). They
//   are read ignoring case, and with " " or "_" or "." between words read
//   alike: "[DRIVERS PARADOX INIT]" with "NET DIR=" is found too.
// - Write a value in double quotes, with "\" written as "\\" and a double
//   quote as "\"". A value without quotes must not contain "," ";" "\" or a
//   double quote, nor begin with "@" or a blank: "," would make it a list and
//   ";" starts a comment. The program itself writes values without quotes
//   when nothing in them needs quoting.
// - A key may appear once per section. When the program writes the file it
//   keeps every other section and value but drops comment lines, and writes a
//   blank inside a section or key name as "%20".

#include <QString>
#include <optional>

namespace kolvu::db {

// Reads and writes the engine's configuration files.
class EngineConfig {
public:
    static QString userConfigPath();
    static QString machineConfigPath();

    // The alias's PATH exactly as configured (installations end it with a separator).
    static std::optional<QString> aliasPath(const QString& alias);
    // Writes the alias into the user file (creating it).
    static bool setAliasPath(const QString& alias, const QString& path,
                             const QString& driver = QStringLiteral("STANDARD"));

    static QString netDir();
    // Writes "NET DIR" into the user file, or the machine file when machineWide.
    static bool setNetDir(const QString& dir, bool machineWide = false);

    // The data folder of a new installation, ending with "/":
    // <XDG data>/Kolvu/DATEN/, or $KOLVU_DATA_HOME/Kolvu/DATEN/ when that is set (tests).
    static QString dataFolderDefault();
};

} // namespace kolvu::db
