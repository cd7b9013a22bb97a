#pragma once
// The program's own folder for temporary files.

#include <QString>

namespace kolvu::sys {

// A folder of this process alone (mode 0700, a unique name below the system's
// temp folder), made on first use and removed when the program ends. Ends with
// "/". Empty when it cannot be made.
QString privateTempDir();

} // namespace kolvu::sys
