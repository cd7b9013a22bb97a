#pragma once
// What the download form shows for each report of a running download, and
// when such a report stops a download the user cancelled.

#include <QString>
#include <optional>

namespace kolvu {

// The kinds of report a download gives, in the order they come.
enum class DownloadStatus {
    FindingResource = 1,
    Connecting = 2,
    Redirecting = 3,
    BeginDownload = 4,
    Downloading = 5,
    EndDownload = 6,
};

// What one report does to the form.
struct DownloadStep {
    bool abort = false;            // the cancel flag is set: the download stops
    std::optional<QString> status; // the new status line
    // The new progress: 0 to 100, or -1 for a download whose length nobody
    // announced (the bar then shows that it is busy); unchanged when empty.
    std::optional<int> percent;
};

// received and total are bytes (total -1 or 0 when unknown); code is a DownloadStatus or any other number.
DownloadStep downloadStep(int code, bool cancelled, qint64 received, qint64 total);

// The estimate of the remaining seconds from the elapsed seconds and the percent
// done: (100 - percent) times the seconds per percent (1 before the first percent).
qint64 remainingSecondsAt(qint64 elapsedSeconds, int percent);
// Whether the estimate is refreshed at this percent (every tenth).
bool remainingShownAt(int percent);

} // namespace kolvu
