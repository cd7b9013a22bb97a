// Dravel [DIR]: stores DIR (or, without one, the machine's data folder for the
// program) as the network control directory in the engine configuration's
// machine-wide file, and ends. Exit codes: 0 stored, 1 the configuration could
// not be read or written, 2 the directory was refused; the stored value is then
// kept, and a line on the error output says why.

#include "dravel/NetDirConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

int fail(int code, const QString& message) {
    std::fputs(QStringLiteral("Dravel: %1\n").arg(message).toUtf8().constData(), stderr);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Further arguments are ignored; an empty one counts as none.
    QString directory = arguments.size() > 1 ? arguments.at(1) : QString();
    if (directory.isEmpty()) {
        directory = dravel::defaultDirectory();
    }
    if (const QString problem = dravel::directoryProblem(directory); !problem.isEmpty()) {
        return fail(2, problem + QStringLiteral(" Die Einstellung bleibt, wie sie war."));
    }

    const QString path = dravel::machineConfigPath();
    const QFileInfo info(path);
    QByteArray config;
    if (info.exists()) {
        QFile file(path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            return fail(1, QStringLiteral("Die Konfiguration %1 kann nicht gelesen werden.").arg(path));
        }
        config = file.readAll();
    }
    if (!QDir().mkpath(info.absolutePath())) {
        return fail(1, QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(info.absolutePath()));
    }
    // Written beside it and renamed into place: a failure leaves the old file whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(dravel::withNetDir(config, directory)) < 0 ||
        !out.commit()) {
        return fail(1, QStringLiteral("Die Konfiguration %1 kann nicht geschrieben werden (%2).")
                           .arg(path, out.errorString()));
    }
    return 0;
}
