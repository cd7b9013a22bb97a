#pragma once
// The first start on a computer: a data folder with a new database when no
// database alias is configured yet.

#include <QString>

namespace kolvu {

// When the alias "vudadovei" has no path: creates the default data folder
// (EngineConfig::dataFolderDefault()) with a database at the current schema,
// unless one is there already, and records the folder as the alias's PATH
// (with its final separator). True when the alias is usable afterwards; else
// false with a German message in *error.
bool EnsureDataFolder(QString* error);

} // namespace kolvu
