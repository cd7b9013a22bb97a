// The main function of every test program: a QApplication (offscreen unless a
// platform is named) and a fresh environment around each test.

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Builds the environment before each test and checks and removes it after.
class EnvironmentListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kolvu::test::TestEnvironment::begin(); }
    void OnTestEnd(const ::testing::TestInfo&) override { kolvu::test::TestEnvironment::end(); }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentListener);
    return RUN_ALL_TESTS();
}
