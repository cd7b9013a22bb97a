/*
 * Decides from the kernel's IPv4 and IPv6 routing tables whether a usable default route exists:
 * readLines loads each table, and hasDefaultRoute scans the IPv4 rows, then the IPv6 rows, for an
 * all-zero destination on an interface that usable accepts.
 */
#include "platform/sys/NetworkState.h"

#include <QFile>
#include <QStringList>

namespace kolvu::sys {

namespace {

// Route flag bits: route up, and reject route.
constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;

std::optional<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    // A readable but empty table yields an empty list, which counts as read, so the answer is then
    // false rather than nullopt.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool usable(const QString& iface, const QString& flagsHex) {
    bool ok = false;
    const unsigned flags = flagsHex.toUInt(&ok, 16);
    // Flags are hex text: 0003 has the up bit and passes, 0201 has the reject bit and fails;
    // unparsable flags fail.
    return ok && iface != QLatin1String("lo") && (flags & kRouteUp) && !(flags & kRouteReject);
}

} // namespace

std::optional<bool> hasDefaultRoute(const QString& ipv4Table, const QString& ipv6Table) {
    const auto v4 = readLines(ipv4Table);
    const auto v6 = readLines(ipv6Table);
    if (!v4 && !v6) {
        return std::nullopt;
    }
    // Iface Destination Gateway Flags ... ; the first line names the columns.
    for (qsizetype i = 1; v4 && i < v4->size(); ++i) {
        const QStringList f = v4->at(i).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (f.size() >= 4 && f[1].trimmed() == QLatin1String("00000000") && usable(f[0].trimmed(), f[3])) {
            return true;
        }
    }
    // destination prefix-length source source-length next-hop metric refcount use flags iface
    for (qsizetype i = 0; v6 && i < v6->size(); ++i) {
        // The IPv6 table has no heading line and pads its columns with blanks, which simplified
        // collapses; a default route has a 32-zero destination and prefix length 00.
        const QStringList f = v6->at(i).simplified().split(QLatin1Char(' '));
        if (f.size() >= 10 && f[0] == QString(32, QLatin1Char('0')) && f[1] == QLatin1String("00") &&
            usable(f[9], f[8])) {
            return true;
        }
    }
    return false;
}

} // namespace kolvu::sys
