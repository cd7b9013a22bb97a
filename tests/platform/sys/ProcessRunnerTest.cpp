/*
 * Runs real programs through QtProcessRunner. The input goes to the program's standard input, and
 * the output and exit code come back in the ProcessResult. Arguments reach the program without a
 * shell. A missing program reports started false, and one that outlives timeoutMs reports finished
 * false. The tests need cat, false, echo, tail and true on the path.
 */
#include "platform/sys/ProcessRunner.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kolvu::sys;

TEST(QtProcessRunner, PassesInputAndCollectsOutputAndExitCode) {
    QtProcessRunner runner;
    ProcessRequest cat;
    cat.program = QStringLiteral("cat");
    cat.input = "Grüße\nzweite Zeile\n";
    const ProcessResult r = runner.run(cat);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, cat.input);

    ProcessRequest fails;
    fails.program = QStringLiteral("false");
    EXPECT_EQ(runner.run(fails).exitCode, 1);
}

TEST(QtProcessRunner, ArgumentsReachTheProgramUnchanged) {
    QtProcessRunner runner;
    ProcessRequest echo;
    echo.program = QStringLiteral("echo");
    echo.arguments = {QStringLiteral("$HOME"), QStringLiteral("a b;c"), QStringLiteral("`x`")};
    // A shell would expand $HOME and the backquotes and split at ';'; here echo receives three
    // arguments and prints them as given.
    EXPECT_EQ(runner.run(echo).output, QByteArray("$HOME a b;c `x`\n"));
}

TEST(QtProcessRunner, MissingProgramsAndTimeouts) {
    QtProcessRunner runner;
    ProcessRequest missing;
    missing.program = QStringLiteral("/nicht/vorhanden/programm");
    EXPECT_FALSE(runner.run(missing).started);
    missing.wait = false;
    EXPECT_FALSE(runner.run(missing).started);

    // A program that never ends by itself is ended after the time allowed.
    ProcessRequest endless;
    endless.program = QStringLiteral("tail");
    endless.arguments = {QStringLiteral("-f"), QStringLiteral("/dev/null")};
    endless.timeoutMs = 50;
    const ProcessResult r = runner.run(endless);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);

    ProcessRequest detached;
    detached.program = QStringLiteral("true");
    detached.wait = false;
    // A detached run only reports that the program started.
    EXPECT_TRUE(runner.run(detached).started);
}
