/*
 * Turns one download report into what the form should change. downloadStep maps a status code and
 * the cancel flag to an abort, a status line and a progress value. remainingSecondsAt and
 * remainingShownAt give the time estimate and the percents at which it is refreshed. None of them
 * keeps state between calls.
 */
#include "shell/update/DownloadProgress.h"

#include "common/StringTable.h"

#include <cmath>

namespace kolvu {

DownloadStep downloadStep(int code, bool cancelled, qint64 received, qint64 total) {
    DownloadStep step;
    const auto status = DownloadStatus(code);
    // Only the four running stages can be aborted. A cancel during Redirecting or EndDownload
    // falls through to the switch, and a code outside the enum matches no case, so it returns an
    // empty step.
    const bool abortable = status == DownloadStatus::FindingResource ||
                           status == DownloadStatus::Connecting || status == DownloadStatus::BeginDownload ||
                           status == DownloadStatus::Downloading;
    if (cancelled && abortable) {
        step.abort = true;
        return step;
    }
    switch (status) {
    case DownloadStatus::FindingResource:
        step.status = S(60748);
        break;
    case DownloadStatus::Connecting:
        step.status = S(60749);
        break;
    case DownloadStatus::BeginDownload:
        step.percent = 0;
        step.status = S(60750);
        break;
    case DownloadStatus::Downloading:
        step.status = S(60751);
        // received is capped at total, so the value stays within 0 to 100: 512 of 2048 bytes gives
        // 25. An unknown length (0 or -1) yields -1.
        step.percent =
            total > 0 ? int(std::lround(double(std::min(received, total)) * 100.0 / double(total))) : -1;
        break;
    case DownloadStatus::EndDownload:
        step.percent = 100;
        step.status = S(60752);
        break;
    case DownloadStatus::Redirecting:
        break;
    }
    return step;
}

qint64 remainingSecondsAt(qint64 elapsedSeconds, int percent) {
    // Before the first percent, each remaining percent counts one second, so 0 percent gives 100.
    // At 20 percent after 30 s, 80 times 1.5 gives 120.
    const double perPercent = percent > 0 ? double(elapsedSeconds) / double(percent) : 1.0;
    return std::llround(double(100 - std::clamp(percent, 0, 100)) * perPercent);
}

bool remainingShownAt(int percent) {
    return percent >= 0 && percent % 10 == 0;
}

} // namespace kolvu
