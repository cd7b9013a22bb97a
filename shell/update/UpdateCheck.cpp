/*
 * Runs one background version check at a time. start builds a request for the version text and
 * launches a net::Transfer. transferFinished reads the response, compares the offered versions
 * with the installed ones, shows an information only when an update exists, and then emits
 * finished. m_transfer doubles as the running flag that isRunning reports.
 */
#include "shell/update/UpdateCheck.h"

#include "platform/core/DialogService.h"
#include "platform/net/WebClient.h"
#include "shell/update/UpdateInfo.h"

namespace kolvu {

UpdateCheck::UpdateCheck(TdmVudadov& dm, QObject* parent) : QObject(parent), m_dm(dm) {}

UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::start() {
    const QString url = update::versionTextUrl();
    if (m_transfer || url.isEmpty()) {
        return;
    }
    net::Request request;
    request.url = url;
    request.connectTimeoutMs = connectTimeoutMs;
    request.totalTimeoutMs = totalTimeoutMs;
    request.maxBytes = update::kVersionTextMaxBytes;
    m_transfer = std::make_unique<net::Transfer>(request);
    connect(m_transfer.get(), &net::Transfer::finished, this, &UpdateCheck::transferFinished);
    m_transfer->start();
}

void UpdateCheck::transferFinished() {
    const net::Response response = m_transfer->response();
    // The transfer is inside its own signal: it goes once that has returned.
    m_transfer.release()->deleteLater();
    Versions offered;
    if (response.ok() && parseVersionText(response.body, &offered) == VersionTextResult::Ok) {
        // Every failure ends silently, including an unreadable text or unreadable installed
        // versions; finished is still emitted.
        if (const std::optional<Versions> installed = installedVersions(m_dm);
            installed && updateAvailable(*installed, offered)) {
            showInfo(updateAvailableText(*installed, offered));
        }
    }
    emit finished();
}

} // namespace kolvu
