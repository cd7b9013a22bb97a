#include "platform/sys/TempFolder.h"

#include <QDir>
#include <QTemporaryDir>

namespace kolvu::sys {

QString privateTempDir() {
    // QTemporaryDir makes the folder with a unique name and mode 0700.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kolvu-XXXXXX"));
    if (!dir.isValid()) {
        return {};
    }
    return dir.path() + QLatin1Char('/');
}

} // namespace kolvu::sys
