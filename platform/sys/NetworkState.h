#pragma once
// A cheap, local test whether the computer has a way out to a network.

#include <QString>
#include <optional>

namespace kolvu::sys {

// Reads the kernel's routing tables: true when a default route is up on an
// interface other than loopback, std::nullopt when neither table can be read.
// Nothing is sent.
std::optional<bool> hasDefaultRoute(const QString& ipv4Table = QStringLiteral("/proc/net/route"),
                                    const QString& ipv6Table = QStringLiteral("/proc/net/ipv6_route"));

} // namespace kolvu::sys
