/*
 * Checks that XdgShellOpener hands each target to a FakeProcessRunner as a single xdg-open request
 * that is not waited for, and how it reports failure. URLs and absolute paths pass unchanged,
 * while a bare name such as "-rf" becomes an absolute path under the current folder, so xdg-open
 * cannot take it for an option.
 */
#include "platform/sys/Shell.h"

#include "platform/sys/SysFakes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kolvu::sys;

TEST(XdgShellOpener, StartsXdgOpenWithOneArgument) {
    struct Case {
        QString target;
        QString argument;
    } cases[] = {
        {QStringLiteral("https://example.org/a?b=c&d"), QStringLiteral("https://example.org/a?b=c&d")},
        {QStringLiteral("mailto:a@example.org"), QStringLiteral("mailto:a@example.org")},
        {QStringLiteral("/tmp/protokoll.txt"), QStringLiteral("/tmp/protokoll.txt")},
        // A file name beginning with "-" is never read as an option.
        {QStringLiteral("-rf"), QDir::current().absoluteFilePath(QStringLiteral("-rf"))},
        {QStringLiteral("Handbuch Bücherei.pdf"),
         QDir::current().absoluteFilePath(QStringLiteral("Handbuch Bücherei.pdf"))},
    };
    for (const Case& c : cases) {
        FakeProcessRunner runner;
        XdgShellOpener opener(&runner);
        EXPECT_TRUE(opener.open(c.target));
        ASSERT_EQ(runner.requests.size(), 1);
        EXPECT_EQ(runner.requests[0].program, QStringLiteral("xdg-open"));
        EXPECT_EQ(runner.requests[0].arguments, QStringList{c.argument});
        EXPECT_FALSE(runner.requests[0].wait);
    }
}

TEST(XdgShellOpener, ReportsWhenNothingCouldBeStarted) {
    FakeProcessRunner runner;
    runner.defaultResult.started = false;
    XdgShellOpener opener(&runner);
    EXPECT_FALSE(opener.open(QStringLiteral("/tmp/x.txt")));
    EXPECT_FALSE(opener.open(QString()));
    // One request, not two: the empty target is refused before anything is started, and the failed
    // start still makes open return false.
    EXPECT_EQ(runner.requests.size(), 1);
}
