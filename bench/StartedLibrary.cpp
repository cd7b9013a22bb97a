/*
 * Builds, once per process, a writable copy of the sample library in a temporary folder and opens
 * it three ways: as the Database other, through a started TdmVudadov data module, and as a raw
 * sqlite3 connection. Settings and engine configuration point into that folder, the clock is fixed
 * and NoBoxes becomes the dialog service before the data module starts. Any failing step ends the
 * process through fail. Each NoBoxes method counts its box in shown.
 */
#include "bench/StartedLibrary.h"
#include "platform/db/SqliteFunctions.h"

#include "bench/BenchSupport.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/db/EngineConfig.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace kolvu::bench {

// Prints the box's text so the log shows which box appeared, then answers No.
Button NoBoxes::message(const MessageRequest& request) {
    std::fprintf(stderr, "kolvu_bench: unexpected box \"%s\"\n", qPrintable(request.text));
    ++shown;
    return No;
}

std::optional<QString> NoBoxes::input(const InputRequest&) {
    ++shown;
    return std::nullopt;
}

QString NoBoxes::file(const FileRequest&) {
    ++shown;
    return {};
}

// Exits with status 1 at once; local objects are not destroyed, and no measurement follows.
void fail(const QString& message) {
    std::fprintf(stderr, "kolvu_bench: %s\n", qPrintable(message));
    std::exit(1);
}

StartedLibrary& StartedLibrary::instance() {
    static StartedLibrary library;
    return library;
}

// On tmpfs where the machine has one, as the other benchmarks, so that a
// busy disk does not decide the figures.
StartedLibrary::StartedLibrary() : m_folder(workFolder() + QStringLiteral("/kolvu-started-XXXXXX")) {
    if (!m_folder.isValid()) {
        fail(QStringLiteral("no temporary folder"));
    }
    // The benchmark's own settings and engine configuration, never the user's.
    qputenv("KOLVU_SETTINGS_DIR", m_folder.filePath(QStringLiteral("settings")).toUtf8());
    qputenv("KOLVU_ENGINE_CONFIG", m_folder.filePath(QStringLiteral("engine.ini")).toUtf8());
    qputenv("KOLVU_ENGINE_CONFIG_SYSTEM", m_folder.filePath(QStringLiteral("engine-system.ini")).toUtf8());
    const QString data = m_folder.filePath(QStringLiteral("Kolvu/DATEN"));
    QDir().mkpath(data);
    m_file = QDir(data).filePath(db::Database::defaultFileName());
    if (!QFile::copy(sampleLibrary(), m_file)) {
        fail(QStringLiteral("cannot copy the sample library"));
    }
    // The copy gets read and write for its owner, whatever permissions the sample file had.
    QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), data + QLatin1Char('/'));
    // The library's own "today", so that its loans and reservations read as they were made.
    Clock::set(QDateTime(benchParameters().referenceDate, QTime(10, 0)));
    setDialogs(&m_boxes);

    db::DatabaseOptions options;
    options.registerSession = false;
    options.create = false;
    m_other.open(m_file, options);
    // Written through other before the data module starts, so the module starts on these values.
    m_other.exec(
        QStringLiteral("UPDATE vorgaben SET MaxVudadov = 100000, Gebuehr = 'F', MailMitClient = '0'"));

    m_dm = std::make_unique<TdmVudadov>();
    if (!m_dm->DataModuleCreate()) {
        fail(QStringLiteral("the data module does not start on the sample library"));
    }
    // Opened read-write without SQLITE_OPEN_CREATE, so a missing file fails instead of making an
    // empty one.
    if (sqlite3_open_v2(m_file.toUtf8().constData(), &m_plain, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("no plain connection"));
    }
    db::registerSqliteFunctions(m_plain);
    // Three connections share one file, so this waits up to 5000 ms for a lock instead of
    // returning SQLITE_BUSY at once.
    sqlite3_busy_timeout(m_plain, 5000);
}

} // namespace kolvu::bench
