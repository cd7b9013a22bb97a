/*
 * Tests hasDefaultRoute, which reads an IPv4 and an IPv6 route table from the given files and says
 * whether they hold a usable default route; the cases show that a route on lo does not count. Each
 * case writes both files into the test folder. The answer is std::nullopt when neither table can
 * be read, while one readable table that shows a default route is enough to answer true.
 */
#include "platform/sys/NetworkState.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kolvu;

namespace {

using NetworkStateTest = test::KolvuTest;

// The IPv4 table starts with this title line, and every v4 case begins with it.
const QByteArray kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// IPv6 lines are made of blank-separated hex fields, with the interface name last.
const QByteArray kV6Default = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                              "fe800000000000000000000000000001 "
                              "00000400 00000001 00000000 00000003   wlan0\n";
const QByteArray kV6Reject = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                             "00000000000000000000000000000000 "
                             "ffffffff 00000001 00000000 00200200       lo\n";

} // namespace

TEST_F(NetworkStateTest, DefaultRouteUpOnARealInterface) {
    // Only the first IPv4 line gives true; the other v4 lines have a non-zero destination, a
    // different flags field, or sit on lo.
    struct Case {
        const char* name;
        QByteArray v4;
        QByteArray v6;
        bool expected;
    } cases[] = {
        {"ipv4 default", kHeader + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "",
         true},
        {"ipv4 local net only", kHeader + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         "", false},
        {"ipv4 default down", kHeader + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "",
         false},
        {"ipv4 default on loopback", kHeader + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         "", false},
        {"ipv6 default", kHeader, kV6Default, true},
        {"ipv6 reject route", kHeader, kV6Reject, false},
        {"nothing", kHeader, "", false},
    };
    for (const Case& c : cases) {
        // Each iteration overwrites the same two files.
        const QString v4 = writeFile(QStringLiteral("route"), c.v4);
        const QString v6 = writeFile(QStringLiteral("ipv6_route"), c.v6);
        EXPECT_EQ(sys::hasDefaultRoute(v4, v6), std::optional<bool>(c.expected)) << c.name;
    }
}

TEST_F(NetworkStateTest, UnreadableTablesCannotTell) {
    EXPECT_EQ(sys::hasDefaultRoute(tempPath(QStringLiteral("a")), tempPath(QStringLiteral("b"))),
              std::nullopt);
    const QString v6 = writeFile(QStringLiteral("ipv6_route"), kV6Default);
    // A missing IPv4 table does not hide a default route found in the IPv6 table.
    EXPECT_EQ(sys::hasDefaultRoute(tempPath(QStringLiteral("a")), v6), std::optional<bool>(true));
}
