#pragma once
// Shared routines that ask the system: the data folder of an alias, the temp
// folder, the network state.

#include <QString>
#include <functional>
#include <optional>

namespace kolvu {

// The PATH of a database alias, as the engine's configuration holds it, ending
// with a separator ("/" is added when the configuration has none).
// std::nullopt for an unknown alias or one without a path.
std::optional<QString> GetAliasPath(const QString& alias);

// Where GetAliasPath looks the alias up (tests). An empty function restores the
// engine's configuration.
using AliasResolver = std::function<std::optional<QString>(const QString& alias)>;
void setAliasResolver(AliasResolver resolver);

// The program's private temporary folder (mode 0700, this process alone), with its final "/".
QString GetTempDirectory();

// True when the computer has a default route to a network; nothing is sent.
// When the system cannot tell, true: the requests that follow time out anyway.
bool IsInternetConnected();
// Replaces the check (tests); an empty function restores it.
void setInternetCheck(std::function<bool()> check);

// Whether the development environment runs; it never does for this program,
// unless KOLVU_DEBUG_MENU is set to 1.
bool IsIdeRunning();

} // namespace kolvu
