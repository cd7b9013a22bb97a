/*
 * Reads who this process is and whether a recorded process still runs, from Linux's /proc files
 * and the kill call. goneHere and goneInThisBoot combine the host name, boot id, pid liveness and
 * start time. A value that cannot be read comes back empty, and an empty boot or start value skips
 * its check instead of counting as a mismatch.
 */
#include "platform/db/ThisProcess.h"

#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace kolvu::db::process {

QString hostName() {
    return QSysInfo::machineHostName();
}

QString bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLatin1(file.readAll()).trimmed();
}

QString startTime(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray stat = file.readAll();
    // The process name inside the parentheses may itself hold spaces or ')', so the fields are
    // split only after the last ')' and the space that follows it.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        return {};
    }
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name, fields start at number 3 (state); starttime is number 22.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

qint64 ownPid() {
    return qint64(::getpid());
}

bool alive(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
    // Signal 0 sends nothing and only checks the pid; EPERM means the pid exists under another
    // user, so it still counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool goneHere(const QString& host, qint64 pid, const QString& boot, const QString& start) {
    if (host.isEmpty() || host != hostName()) {
        return false;
    }
    const QString ownBoot = bootId();
    // Only a boot id known on both sides that differs proves a reboot; an empty one falls through
    // to the pid checks.
    if (!boot.isEmpty() && !ownBoot.isEmpty() && boot != ownBoot) {
        return true;
    }
    if (!alive(pid)) {
        return true;
    }
    // A live pid with another start time was reused, so the recorded process is gone: start "1234"
    // against a current "5678" gives true. With no recorded start, a live pid counts as the same
    // process.
    return !start.isEmpty() && start != startTime(pid);
}

bool goneInThisBoot(const QString& host, qint64 pid, const QString& boot, const QString& start) {
    const QString ownBoot = bootId();
    // Unlike goneHere, an unknown or different boot id gives false here instead of passing on to
    // the pid checks.
    if (boot.isEmpty() || ownBoot.isEmpty() || boot != ownBoot) {
        return false;
    }
    return goneHere(host, pid, boot, start);
}

} // namespace kolvu::db::process
