#pragma once
// The database engine's own configuration: aliases (PATH, driver) and the
// Paradox-style network control directory "NET DIR". An INI file in the
// user's configuration folder over a machine-wide one.
//   user file:    $KOLVU_ENGINE_CONFIG, else <XDG config>/Marbo/kolvu-engine.ini
//   machine file: $KOLVU_ENGINE_CONFIG_SYSTEM, else /etc/kolvu/kolvu-engine.ini
// A value in the user file wins over the machine file.

#include <QString>
#include <optional>

namespace kolvu::db {

class EngineConfig {
public:
    static QString userConfigPath();
    static QString machineConfigPath();

    // The alias's PATH exactly as configured (installations end it with a separator).
    static std::optional<QString> aliasPath(const QString& alias);
    // Writes the alias into the user file (creating it).
    static bool setAliasPath(const QString& alias, const QString& path, const QString& driver = QStringLiteral("STANDARD"));

    static QString netDir();
    // Writes "NET DIR" into the user file, or the machine file when machineWide.
    static bool setNetDir(const QString& dir, bool machineWide = false);
};

}  // namespace kolvu::db
