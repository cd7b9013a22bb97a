#pragma once
// The silent update check of the main window (TomMain.SucheUpdate): it asks the
// maker's server for the version text in the background, with short timeouts,
// and only tells the user when a newer version exists. The main window never
// waits for it; without a configured server it does nothing.

#include <QObject>
#include <memory>

namespace kolvu {

namespace net {
class Transfer;
}
class TdmVudadov;

class UpdateCheck : public QObject {
    Q_OBJECT

public:
    explicit UpdateCheck(TdmVudadov& dm, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Starts the check and returns at once; nothing while one runs or no server is set.
    void start();
    bool isRunning() const { return m_transfer != nullptr; }

    // Short, so that an unreachable server costs nothing (tests shorten them further).
    int connectTimeoutMs = 5'000;
    int totalTimeoutMs = 15'000;

signals:
    // The check has ended (after the information, when there was one).
    void finished();

private:
    void transferFinished();

    TdmVudadov& m_dm;
    std::unique_ptr<net::Transfer> m_transfer;
};

} // namespace kolvu
