/*
 * Gathers facts about the computer for the system information from Linux sources. /proc/meminfo
 * and /proc/cpuinfo are read as "Key: value" lines, the user comes from the password database, the
 * kernel's names from uname, and Qt supplies the host, locale, time zone, storage and printers.
 * parseMeminfo and parseProcessorType work on text handed to them, while readMemoryStatus and
 * readSystemFacts feed them the live files. Missing or unreadable figures become 0, an empty
 * string or a dash rather than an error.
 */
#include "shell/SystemFacts.h"

#include "platform/core/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPrinterInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kolvu {

namespace {

// Kernel files are small; more than this is no such file.
constexpr qint64 kMaxProcFile = 1 << 20;

QByteArray readProcFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    // A file that cannot be opened yields an empty array, which the parsers turn into zeros or an
    // empty type.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Files below /proc report no size: read until their end.
    return file.read(kMaxProcFile);
}

// "Key: value" lines; the value of the first line with the key, trimmed.
QByteArray valueOf(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines without a key. The key is trimmed before comparing, so "model
        // name\t: x" matches "model name".
        if (colon > 0 && line.left(colon).trimmed() == key) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

qint64 kilobytes(const QByteArray& meminfo, const QByteArray& key) {
    QByteArray value = valueOf(meminfo, key);
    // "16318000 kB" loses its unit and is trimmed, giving 16318000; a negative or unreadable
    // figure gives 0.
    if (value.endsWith("kB")) {
        value.chop(2);
    }
    bool ok = false;
    const qint64 figure = value.trimmed().toLongLong(&ok);
    return ok && figure >= 0 ? figure : 0;
}

QString userName() {
    // The effective user's passwd entry; without one, the USER environment variable, which may be
    // empty.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

} // namespace

MemoryStatus parseMeminfo(const QByteArray& text) {
    MemoryStatus status;
    status.physical.total = kilobytes(text, "MemTotal");
    status.physical.available = kilobytes(text, "MemAvailable");
    status.virtualMemory.total = kilobytes(text, "CommitLimit");
    // Available virtual memory is the commit limit minus what is committed, clamped at 0:
    // CommitLimit 1000 with Committed_AS 1200 gives 0, not -200.
    status.virtualMemory.available = std::clamp<qint64>(
        status.virtualMemory.total - kilobytes(text, "Committed_AS"), 0, status.virtualMemory.total);
    status.pageFile.total = kilobytes(text, "SwapTotal");
    status.pageFile.available = std::min(kilobytes(text, "SwapFree"), status.pageFile.total);
    // Available figures never exceed their totals, even when the input is inconsistent.
    status.physical.available = std::min(status.physical.available, status.physical.total);
    return status;
}

MemoryStatus readMemoryStatus() {
    return parseMeminfo(readProcFile("/proc/meminfo"));
}

QString memoryText(const MemoryFigures& figures) {
    // Available 512 of 2048 reads "512/ 2048 kBytes".
    return QString::number(figures.available) + QStringLiteral("/ ") + QString::number(figures.total) +
           QStringLiteral(" kBytes");
}

QString parseProcessorType(const QByteArray& cpuinfo) {
    // The keys are tried in this order and the first non-empty value wins, because processors are
    // named under different keys in cpuinfo on different architectures.
    for (const char* key : {"model name", "Hardware", "cpu model", "Processor"}) {
        const QByteArray value = valueOf(cpuinfo, key);
        if (!value.isEmpty()) {
            return QString::fromUtf8(value).simplified();
        }
    }
    return {};
}

QString noFact() {
    return QStringLiteral("–");
}

SystemFacts readSystemFacts() {
    SystemFacts facts;
    facts.computerName = QSysInfo::machineHostName();
    facts.currentUser = userName();
    // sysconf returns -1 on failure, and then Qt's ideal thread count is used.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    facts.processors = online > 0 ? int(online) : QThread::idealThreadCount();
    facts.processorType = parseProcessorType(readProcFile("/proc/cpuinfo"));
    if (facts.processorType.isEmpty()) {
        facts.processorType = QSysInfo::currentCpuArchitecture();
    }
    facts.platform = QSysInfo::prettyProductName();
    utsname names{};
    // On failure only the version is filled, from Qt, and build stays empty.
    if (uname(&names) == 0) {
        facts.version = QString::fromLocal8Bit(names.release);
        facts.build = QString::fromLocal8Bit(names.version);
    } else {
        facts.version = QSysInfo::kernelVersion();
    }

    const QLocale locale = QLocale::system();
    const QString language = locale.nativeLanguageName();
    // The result reads like "Deutsch (de_DE)"; without a native language name, only the locale's
    // name is shown.
    facts.defaultLanguage =
        language.isEmpty() ? locale.name() : language + QStringLiteral(" (") + locale.name() + u')';
    const QTimeZone zone = QTimeZone::systemTimeZone();
    facts.timeZone = QString::fromUtf8(zone.id());
    // offsetFromUtc is in seconds and is taken at the current moment, so daylight saving is
    // included: 7200 seconds give 120 minutes.
    facts.timeDifference = zone.offsetFromUtc(Clock::now()) / 60;

    const QStorageInfo root = QStorageInfo::root();
    facts.rootFolder = root.rootPath();
    if (!root.fileSystemType().isEmpty()) {
        facts.rootFolder += QStringLiteral(" (") + QString::fromUtf8(root.fileSystemType()) + u')';
    }
    // The folder of the system's shell holds its programs ("/usr/bin" where /bin is merged into /usr).
    const QFileInfo shell(QStringLiteral("/bin/sh"));
    // canonicalPath resolves symbolic links and gives the folder that holds the shell; without
    // /bin/sh, a dash is shown.
    facts.systemFolder = shell.exists() ? QDir::toNativeSeparators(shell.canonicalPath()) : noFact();
    facts.tempFolder = QDir::toNativeSeparators(QDir::tempPath());

    facts.printers = QPrinterInfo::availablePrinterNames();
    return facts;
}

} // namespace kolvu
