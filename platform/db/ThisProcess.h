#pragma once
// Who this program is, as the session registry and the folder's lock write it
// down, and whether a process named so on this computer still runs.

#include <QString>

namespace kolvu::db::process {

QString hostName();
// The kernel's id of this boot; empty where the system does not say.
QString bootId();
// Start time of a process in clock ticks since boot: tells a live process
// from a later one that got the same pid. Empty when there is no such process.
QString startTime(qint64 pid);
qint64 ownPid();
bool alive(qint64 pid);
// The process named by these three ran on this computer and is gone: another
// boot, no such pid, or a pid that another process took since.
bool goneHere(const QString& host, qint64 pid, const QString& boot, const QString& start);
// Stricter: the process ran in this very boot of this computer and is gone.
// Another boot under the same name may be another computer of that name.
bool goneInThisBoot(const QString& host, qint64 pid, const QString& boot, const QString& start);

} // namespace kolvu::db::process
