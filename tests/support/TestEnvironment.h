#pragma once
// What every test gets: fresh folders, its own settings scope, scripted dialogs,
// recording stand-ins for outside programs, and a fixed clock.

#include "platform/core/ScriptedDialogs.h"
#include "platform/sys/SysFakes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace kolvu::test {

// The day the clock shows when a test starts (a Friday, 10:00 local time).
inline QDate testToday() {
    return QDate(2024, 3, 15);
}

// The password hash iterations while a test runs (the program's own count is far higher).
constexpr int kTestPasswordIterations = 1000;

// The running test's surroundings, made before it starts and removed after it ends.
// Environment for the test: KOLVU_SETTINGS_DIR, KOLVU_ENGINE_CONFIG,
// KOLVU_ENGINE_CONFIG_SYSTEM, KOLVU_DATA_HOME, KOLVU_DOCUMENTS_DIR and the XDG folders point into its
// own temporary folder.
class TestEnvironment {
public:
    // The environment of the running test (one exists for every test).
    static TestEnvironment& current();
    // Where the tests' folders are made: $KOLVU_TEST_TMPDIR, else /dev/shm when it
    // is a tmpfs, else the system's temporary folder.
    static QString baseFolder();

    QString rootDir() const;                 // the test's own temporary folder
    QString dataDir() const;                 // an empty data folder ".../Kolvu/DATEN", no final "/"
    QString settingsDir() const;             // KOLVU_SETTINGS_DIR
    QString engineConfigPath() const;        // KOLVU_ENGINE_CONFIG (the file need not exist)
    QString path(const QString& name) const; // a name inside rootDir()

    ScriptedDialogs& dialogs() { return m_dialogs; }
    sys::FakeProcessRunner& processes() { return m_processes; }
    sys::FakeShellOpener& shell() { return m_shell; }
    sys::FakeMailTransport& mail() { return m_mail; }

    void setToday(const QDate& date); // at 10:00
    void setNow(const QDateTime& now);

    // Called by the test program's event listener around every test.
    static void begin();
    static void end();

private:
    TestEnvironment();
    ~TestEnvironment();
    struct Folders;
    Folders* m_folders;
    ScriptedDialogs m_dialogs;
    sys::FakeProcessRunner m_processes;
    sys::FakeShellOpener m_shell;
    sys::FakeMailTransport m_mail;
};

// Lets events run until the condition holds; false when it did not within the time.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the action once the event loop runs again (inside a modal loop, say).
void later(std::function<void()> action);

// A fixture with short ways to the running test's environment.
class KolvuTest : public ::testing::Test {
protected:
    TestEnvironment& env() { return TestEnvironment::current(); }
    QString dataDir() { return env().dataDir(); }
    QString tempPath(const QString& name) { return env().path(name); }
    ScriptedDialogs& dialogs() { return env().dialogs(); }
    void setToday(const QDate& date) { env().setToday(date); }
    void setNow(const QDateTime& now) { env().setNow(now); }
    // Writes a file of the test's own and returns its path.
    QString writeFile(const QString& name, const QByteArray& bytes);
};

} // namespace kolvu::test
