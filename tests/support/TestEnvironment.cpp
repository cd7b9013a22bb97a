/*
 * Builds the surroundings of one test and takes them down again. The constructor makes a temporary
 * root under baseFolder() and saves and then redirects the program's folder variables and the XDG
 * variables into it. It also installs the scripted dialogs and the fake process runner, shell and
 * mail transport, and fixes the clock, the formats and the password iterations. begin() replaces
 * the single running instance, and end() reports scripted boxes that never appeared before
 * deleting it. The destructor resets each hook and puts back or unsets each variable as it was
 * before the test.
 */
#include "tests/support/TestEnvironment.h"

#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"

#include "common/PasswordHash.h"
#include "common/StringTable.h"
#include "common/SystemRoutines.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/vfs.h>

namespace kolvu::test {

namespace {

// The only instance current() hands out. It is owned here: begin() makes it, and end() or the next
// begin() deletes it.
TestEnvironment* running = nullptr;

const char* const kVariables[] = {
    "KOLVU_SETTINGS_DIR", "KOLVU_ENGINE_CONFIG", "KOLVU_ENGINE_CONFIG_SYSTEM",
    "KOLVU_DATA_HOME",    "KOLVU_DOCUMENTS_DIR", "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",      "XDG_CACHE_HOME",      "XDG_RUNTIME_DIR",
};

// tmpfs's magic number in statfs (linux/magic.h).
constexpr long kTmpfsMagic = 0x01021994;

// False for anything that is not a writable folder, and false when statfs fails, so baseFolder()
// then falls back to the system's temporary folder.
bool isTmpfsFolder(const QString& path) {
    struct statfs info {};
    return QFileInfo(path).isDir() && QFileInfo(path).isWritable() &&
           statfs(QFile::encodeName(path).constData(), &info) == 0 && long(info.f_type) == kTmpfsMagic;
}

} // namespace

QString TestEnvironment::baseFolder() {
    // Every test makes databases: on tmpfs their writes and syncs cost nothing.
    static const QString base = [] {
        const QString chosen = qEnvironmentVariable("KOLVU_TEST_TMPDIR");
        if (!chosen.isEmpty()) {
            return chosen;
        }
        const QString shm = QStringLiteral("/dev/shm");
        return isTmpfsFolder(shm) ? shm : QDir::tempPath();
    }();
    return base;
}

struct TestEnvironment::Folders {
    // The XXXXXX part is filled with random characters, so parallel runs get separate roots.
    // QTemporaryDir removes the folder and its contents when Folders is destroyed.
    QTemporaryDir root{TestEnvironment::baseFolder() + QStringLiteral("/kolvu-test-XXXXXX")};
    // Each variable's value before the test, or nullopt when it was unset, so the destructor can
    // tell an unset variable from an empty one.
    QMap<QByteArray, std::optional<QByteArray>> savedVariables;
};

TestEnvironment::TestEnvironment() : m_folders(new Folders) {
    const QString root = m_folders->root.path();
    const QMap<QByteArray, QString> values = {
        {"KOLVU_SETTINGS_DIR", root + QStringLiteral("/settings")},
        {"KOLVU_ENGINE_CONFIG", root + QStringLiteral("/config/kolvu-engine.ini")},
        {"KOLVU_ENGINE_CONFIG_SYSTEM", root + QStringLiteral("/config/machine/kolvu-engine.ini")},
        {"KOLVU_DATA_HOME", root + QStringLiteral("/home-data")},
        {"KOLVU_DOCUMENTS_DIR", root + QStringLiteral("/documents")},
        {"XDG_CONFIG_HOME", root + QStringLiteral("/xdg/config")},
        {"XDG_DATA_HOME", root + QStringLiteral("/xdg/data")},
        {"XDG_CACHE_HOME", root + QStringLiteral("/xdg/cache")},
        {"XDG_RUNTIME_DIR", root + QStringLiteral("/xdg/runtime")},
    };
    // Each old value is saved before it is overwritten. Saving afterwards would store the test's
    // own paths and leave them set after the test.
    for (const char* name : kVariables) {
        m_folders->savedVariables.insert(
            name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qputenv(name, QFile::encodeName(values.value(name)));
    }
    QDir().mkpath(root + QStringLiteral("/settings"));
    QDir().mkpath(root + QStringLiteral("/config"));
    // dataDir() is not among the variables; it is made here so every test finds it existing and
    // empty.
    QDir().mkpath(dataDir());
    const QString runtime = values.value("XDG_RUNTIME_DIR");
    QDir().mkpath(runtime);
    // Owner-only access, as the XDG base directory rules require of a runtime folder.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A dialog mismatch becomes a non-fatal failure, so the test runs on and later failures are
    // reported too.
    m_dialogs.setFailureHandler([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    setDialogs(&m_dialogs);
    sys::setProcessRunner(&m_processes);
    sys::setShell(&m_shell);
    sys::setMailTransport(&m_mail);
    Formats::setForLanguage(1031);
    setToday(testToday());
    // Few iterations keep the tests' password hashing quick.
    setPasswordIterations(kTestPasswordIterations);
}

// Undoes every hook a test may have changed, including ones the constructor never set, so nothing
// carries over to the next test.
TestEnvironment::~TestEnvironment() {
    setDialogs(nullptr);
    sys::setProcessRunner(nullptr);
    sys::setShell(nullptr);
    sys::setMailTransport(nullptr);
    // Clearing the fixed time frees the clock again, which TheEnvironmentIsGivenBackAfterTheTest
    // checks.
    Clock::set(std::nullopt);
    Formats::setForLanguage(1031);
    setStringOverride(nullptr);
    setAliasResolver({});
    setInternetCheck({});
    setPasswordIterations(0);
    for (auto it = m_folders->savedVariables.cbegin(); it != m_folders->savedVariables.cend(); ++it) {
        if (it.value()) {
            qputenv(it.key().constData(), *it.value());
        } else {
            qunsetenv(it.key().constData());
        }
    }
    // The folder goes last, after no variable points into it any more.
    delete m_folders;
}

TestEnvironment& TestEnvironment::current() {
    if (!running) {
        // Only outside a test (a global object, say); there is nothing sensible to hand out.
        qFatal("kolvu::test::TestEnvironment::current() outside a test");
    }
    return *running;
}

QString TestEnvironment::rootDir() const {
    return m_folders->root.path();
}

QString TestEnvironment::dataDir() const {
    return rootDir() + QStringLiteral("/Kolvu/DATEN");
}

QString TestEnvironment::settingsDir() const {
    return rootDir() + QStringLiteral("/settings");
}

QString TestEnvironment::engineConfigPath() const {
    return rootDir() + QStringLiteral("/config/kolvu-engine.ini");
}

QString TestEnvironment::path(const QString& name) const {
    return QDir(rootDir()).filePath(name);
}

void TestEnvironment::setToday(const QDate& date) {
    setNow(QDateTime(date, QTime(10, 0)));
}

void TestEnvironment::setNow(const QDateTime& now) {
    Clock::set(now);
}

void TestEnvironment::begin() {
    // The old instance is deleted first, so its destructor puts the variables back before the new
    // one saves them; otherwise the saved values would be the old test's paths.
    delete running;
    running = new TestEnvironment;
}

void TestEnvironment::end() {
    if (!running) {
        return;
    }
    // Read before the delete, because the scripted dialogs go with the instance.
    const QStringList pending = running->m_dialogs.pending();
    if (!pending.isEmpty()) {
        ADD_FAILURE() << "Expected boxes that did not appear:\n  "
                      << pending.join(QStringLiteral("\n  ")).toStdString();
    }
    delete running;
    running = nullptr;
}

// A condition that already holds returns true even when the time is zero. Each round processes
// events for at most 20 ms, so the condition is checked again often.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void later(std::function<void()> action) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
}

// Parent folders are made first, so names with subfolders work. A failed open or a short write
// only adds a failure, and the path is still returned.
QString KolvuTest::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = tempPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

} // namespace kolvu::test
