/*
 * Opens files and addresses by starting xdg-open detached through a ProcessRunner; current holds
 * the process-wide opener that setShell replaces.
 */
#include "platform/sys/Shell.h"

#include "platform/core/Global.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kolvu::sys {

namespace {

ProcessWide<ShellOpener, XdgShellOpener> current;

} // namespace

QString XdgShellOpener::argumentFor(const QString& target) {
    static const QRegularExpression address(QStringLiteral("^(https?|ftp|file)://|^mailto:"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (address.match(target).hasMatch()) {
        return target;
    }
    return QFileInfo(target).absoluteFilePath();
}

bool XdgShellOpener::open(const QString& target) {
    // An empty target starts nothing and reports failure.
    if (target.isEmpty()) {
        return false;
    }
    ProcessRequest request;
    request.program = QStringLiteral("xdg-open");
    request.arguments = {argumentFor(target)};
    request.wait = false;
    // With no runner given, the process-wide one is looked up on each call.
    ProcessRunner& runner = m_runner ? *m_runner : processRunner();
    return runner.run(request).started;
}

ShellOpener& shell() {
    return current.get();
}

void setShell(ShellOpener* opener) {
    current.set(opener);
}

} // namespace kolvu::sys
