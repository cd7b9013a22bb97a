#pragma once
// The program's one web client: every request to a web server goes through it,
// so every request has its timeouts, its size cap and the http/https-only rule.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace kolvu::net {

// The proxy of the settings row; an empty host means a direct connection.
struct ProxySettings {
    QString host;
    int port = 0;       // 0 or less: 80
    QString connection; // value of the Proxy-Connection header; empty: none sent
    QString userName;
    QString password; // sent to the proxy only, never written to a protocol
    bool isSet() const { return !host.trimmed().isEmpty(); }
};

enum class Failure {
    None,
    BadAddress, // not a URL with a host
    Scheme,     // not http or https, also after a redirect
    Timeout,    // connect, total or stall timeout
    TooLarge,   // the body passed maxBytes
    HttpStatus, // the final status was not 2xx (the body is kept)
    Network,    // anything else the transfer met (name, refused, TLS, too many redirects)
    Cancelled,  // CancelFlag::cancel()
    File,       // download-to-file: the target could not be written
};

struct Request {
    QString url;
    QByteArray userAgent;
    QByteArray accept; // the Accept header; empty: curl's own
    bool http10 = false;
    int maxRedirects = 5;
    // Both always apply: zero or less means the defaults below, never "no limit".
    int connectTimeoutMs = kDefaultConnectTimeoutMs;
    int totalTimeoutMs = kDefaultTotalTimeoutMs;
    // A transfer that receives no body data for this long fails with Timeout,
    // however long its total timeout (large downloads); zero or less: only the total applies.
    int stallTimeoutMs = 0;
    qint64 maxBytes = kDefaultMaxBytes; // zero or less: the default
    ProxySettings proxy;
    // Download-to-file: the body goes into this file, which is replaced only when
    // the whole body arrived; on any failure the old file stays and nothing is left
    // behind. Empty: the body is returned in Response::body.
    QString targetFile;
    // Collect the exchange in Response::protocol (headers and sizes; credentials masked).
    bool withProtocol = false;

    static constexpr int kDefaultConnectTimeoutMs = 10'000;
    static constexpr int kDefaultTotalTimeoutMs = 60'000;
    static constexpr qint64 kDefaultMaxBytes = 2 * 1024 * 1024;
};

struct Response {
    Failure failure = Failure::None;
    QString errorText; // German, for the user; empty on success
    long status = 0;   // the last HTTP status, 0 when none arrived
    QByteArray body;   // what arrived (also for HttpStatus); empty in download-to-file mode
    qint64 received = 0;
    QString finalUrl; // after redirects
    QStringList protocol;
    bool ok() const { return failure == Failure::None; }
};

// Received bytes and the total the server announced, or -1 when it announced none.
using Progress = std::function<void(qint64 received, qint64 total)>;

// Stops a running request from any thread; copies share one flag.
class CancelFlag {
public:
    CancelFlag() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// A size as messages and progress displays show it: "512 KB", "3,4 MB", "2 MB".
QString byteSizeText(qint64 bytes);

// True for an absolute http or https URL with a host (case of the scheme ignored).
// Addresses from answers are opened or fetched only when this holds.
bool isWebAddress(const QString& url);

// Runs the request on the calling thread and returns when it ended; progress is
// called on that thread. Never throws.
Response fetch(const Request& request, const Progress& progress = {}, const CancelFlag& cancel = {});

// One request on a worker thread; progress and finished arrive on the thread
// that owns the object. Destroying it cancels the request and waits for the worker.
class Transfer : public QObject {
    Q_OBJECT

public:
    explicit Transfer(Request request, CancelFlag cancel = {}, QObject* parent = nullptr);
    ~Transfer() override;

    void start();
    void cancel() { m_cancel.cancel(); }
    bool isRunning() const { return m_running; }
    // Valid once finished() was emitted.
    const Response& response() const { return m_response; }

signals:
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void deliverProgress();

    Request m_request;
    CancelFlag m_cancel;
    Response m_response;
    QThread* m_thread = nullptr;
    bool m_running = false;
    std::atomic<qint64> m_received{0};
    std::atomic<qint64> m_total{-1};
    std::atomic<bool> m_progressPending{false};
};

// Runs the request on a worker thread while the calling thread keeps handling
// its events (windows repaint, a cancel button can be pressed); returns when
// the request ended. Callers disable what must not run meanwhile.
Response fetchResponsive(const Request& request, const CancelFlag& cancel = {},
                         const Progress& progress = {});

} // namespace kolvu::net
