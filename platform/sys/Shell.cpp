#include "platform/sys/Shell.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>

namespace kolvu::sys {

namespace {

std::atomic<ShellOpener*> current{nullptr};

}  // namespace

QString XdgShellOpener::argumentFor(const QString& target) {
    static const QRegularExpression address(QStringLiteral("^(https?|ftp|file)://|^mailto:"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (address.match(target).hasMatch()) {
        return target;
    }
    return QFileInfo(target).absoluteFilePath();
}

bool XdgShellOpener::open(const QString& target) {
    if (target.isEmpty()) {
        return false;
    }
    ProcessRequest request;
    request.program = QStringLiteral("xdg-open");
    request.arguments = {argumentFor(target)};
    request.wait = false;
    ProcessRunner& runner = runner_ ? *runner_ : processRunner();
    return runner.run(request).started;
}

ShellOpener& shell() {
    static XdgShellOpener fallback;
    ShellOpener* opener = current.load();
    return opener ? *opener : fallback;
}

void setShell(ShellOpener* opener) {
    current.store(opener);
}

}  // namespace kolvu::sys
