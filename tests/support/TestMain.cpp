// The main function of every test program: a QApplication (offscreen unless a
// platform is named) and a fresh environment around each test.

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the environment before each test and checks and removes it after.
class EnvironmentListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kolvu::test::TestEnvironment::begin(); }
    void OnTestEnd(const ::testing::TestInfo&) override { kolvu::test::TestEnvironment::end(); }
};

// The screen a program asked for (useScreen in TestScreen.h), as the offscreen
// platform's configuration file; it is read while the application starts.
std::unique_ptr<QTemporaryFile> screenConfiguration() {
    const QList<QByteArray> size = qgetenv("KOLVU_TEST_SCREEN").split('x');
    if (size.size() != 2 || qgetenv("QT_QPA_PLATFORM") != "offscreen") {
        return nullptr;
    }
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open()) {
        return nullptr;
    }
    file->write("{\"screens\": [{\"name\": \"Test\", \"x\": 0, \"y\": 0, \"width\": " + size.at(0).trimmed() +
                ", \"height\": " + size.at(1).trimmed() + ", \"logicalDpi\": 96, \"dpr\": 1}]}");
    file->close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file->fileName()));
    return file;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const std::unique_ptr<QTemporaryFile> screen = screenConfiguration();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentListener);
    return RUN_ALL_TESTS();
}
