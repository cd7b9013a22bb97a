#pragma once
// The user's own settings (in place of the registry key "Software\Marbo\Kolvu\").

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace kolvu {

// QSettings for organisation "Marbo", application "Kolvu". When the
// environment variable KOLVU_SETTINGS_DIR is set (tests), the file lives there.
std::unique_ptr<QSettings> userSettings();
// Removes every value of the program's key (the settings form's reset) except
// the values and groups named in keep; false when the file could not be written.
bool resetUserSettings(const QStringList& keep = {});
// Makes the settings file readable by its owner alone (it holds the proxy password).
bool protectUserSettings();

} // namespace kolvu
