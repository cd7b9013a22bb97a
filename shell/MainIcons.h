#pragma once
// The pictures of the main window's big buttons, drawn at run time.

#include <QIcon>
#include <QString>

namespace kolvu {

// The picture of the button with this component name (LMDSpeedButton1 .. 6);
// an empty icon for any other name.
QIcon mainButtonIcon(const QString& buttonName);

} // namespace kolvu
