#pragma once
// The facts the system information window shows, read from this computer:
// /proc, uname, the user database, Qt's system, locale and time-zone information.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kolvu {

// An amount of memory in kilobytes; total 0 means unknown or none (no swap).
struct MemoryFigures {
    qint64 total = 0;
    qint64 available = 0;
};

struct MemoryStatus {
    MemoryFigures physical;      // MemTotal, MemAvailable
    MemoryFigures virtualMemory; // what may still be committed: CommitLimit - Committed_AS of CommitLimit
    MemoryFigures pageFile;      // the swap: SwapFree of SwapTotal
};

// The figures from the text of /proc/meminfo (values there are in kB); a line
// that is missing or damaged leaves its figure 0.
MemoryStatus parseMeminfo(const QByteArray& text);
MemoryStatus readMemoryStatus();
// "<available>/ <total> kBytes".
QString memoryText(const MemoryFigures& figures);

// The processor's name from the text of /proc/cpuinfo ("model name", else
// "Hardware", "cpu model" or "Processor"); empty when none is given.
QString parseProcessorType(const QByteArray& cpuinfo);

// What a fact is shown as when this system has none.
QString noFact();

struct SystemFacts {
    // "System"
    QString computerName;
    QString currentUser;
    int processors = 0;
    QString processorType;
    QString platform; // the distribution's name
    QString version;  // the kernel's release
    QString build;    // the kernel's build
    // "Sonstiges"
    QString defaultLanguage;
    QString timeZone;
    // Minutes local time is ahead of UTC now (60 in a German winter, 120 in summer).
    int timeDifference = 0;
    QString rootFolder;   // the system's root file system
    QString systemFolder; // where the system's programs are
    QString tempFolder;
    // "Drucker"
    QStringList printers;
};

// Reads every fact but the screen's and the memory's (which change while the window is open).
SystemFacts readSystemFacts();

} // namespace kolvu
