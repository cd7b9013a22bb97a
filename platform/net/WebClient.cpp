/*
 * Wraps libcurl for the program's HTTP(S) requests. fetch validates the address, configures one
 * easy handle from the Request and drives it through a multi handle in a polling loop that watches
 * the cancel flag and a stall timer. It then maps curl's result, the HTTP status and the
 * callbacks' flags into one Response. writeBody and protocolLine are curl callbacks sharing a
 * TransferState on fetch's stack. Transfer runs fetch on a worker thread and relays progress and
 * completion to its owner's thread; fetchResponsive spins a local event loop around a Transfer.
 */
#include "platform/net/WebClient.h"

#include "platform/core/Formats.h"
#include "platform/net/NetTexts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>
#include <optional>

namespace kolvu::net {

namespace {

// The longest wait in curl_multi_poll per loop turn, so a cancel or a stall is noticed within
// about 50 ms.
constexpr long kPollMs = 50;

void initialiseCurlOnce() {
    static std::once_flag once;
    // call_once runs the global init once per process, even when the first transfers start on
    // several threads together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Zero or negative settings fall back to the default, so no limit can be switched off; e.g.
// totalTimeoutMs 0 becomes 60000.
int effective(int value, int fallback) {
    return value > 0 ? value : fallback;
}

qint64 effective(qint64 value, qint64 fallback) {
    return value > 0 ? value : fallback;
}

// What the callbacks of one transfer share.
struct TransferState {
    const Request* request = nullptr;
    const Progress* progress = nullptr;
    CURL* easy = nullptr;
    qint64 maxBytes = 0;
    QByteArray* body = nullptr;
    QSaveFile* file = nullptr;
    qint64 received = 0;
    bool tooLarge = false;
    bool fileError = false;
    QStringList* protocol = nullptr;
};

// Returning fewer bytes than curl handed over makes curl abort the transfer; the flags tell fetch
// which cause it was. The cap is checked before storing, so with maxBytes 2097152 and 2097000
// received, a 16384-byte chunk is refused whole.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const qint64 length = qint64(size * count);
    if (state.received + length > state.maxBytes) {
        state.tooLarge = true;
        return 0;
    }
    if (state.file) {
        if (state.file->write(data, length) != length) {
            state.fileError = true;
            return 0;
        }
    } else {
        state.body->append(data, length);
    }
    state.received += length;
    // Progress is reported after each stored chunk; when curl knows no length, total stays -1, and
    // any non-positive value is passed on as -1.
    if (*state.progress) {
        curl_off_t total = -1;
        curl_easy_getinfo(state.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        (*state.progress)(state.received, total > 0 ? qint64(total) : -1);
    }
    return size_t(length);
}

// Header lines that carry credentials are kept with their name only.
QString maskedLine(const QString& line) {
    static const QStringList secretHeaders = {QStringLiteral("proxy-authorization:"),
                                              QStringLiteral("authorization:"), QStringLiteral("cookie:")};
    for (const QString& name : secretHeaders) {
        // The match ignores case, but the kept prefix is the line's own text, so "COOKIE: a=b"
        // becomes "COOKIE: ***".
        if (line.startsWith(name, Qt::CaseInsensitive)) {
            return line.left(name.size()) + QStringLiteral(" ***");
        }
    }
    return line;
}

int protocolLine(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    QString prefix;
    switch (type) {
    case CURLINFO_TEXT:
        prefix = QStringLiteral("* ");
        break;
    case CURLINFO_HEADER_OUT:
        prefix = QStringLiteral("> ");
        break;
    case CURLINFO_HEADER_IN:
        prefix = QStringLiteral("< ");
        break;
    case CURLINFO_DATA_IN:
        *state.protocol << QStringLiteral("< [%1 Bytes empfangen]").arg(size);
        return 0;
    case CURLINFO_DATA_OUT:
        *state.protocol << QStringLiteral("> [%1 Bytes gesendet]").arg(size);
        return 0;
    default:
        return 0;
    }
    const QString text = QString::fromUtf8(data, qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A header chunk may hold several CRLF-ended lines; each is logged on its own with its
    // direction prefix, and blank lines are dropped.
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            *state.protocol << prefix + maskedLine(line);
        }
    }
    return 0;
}

Response failed(Failure failure, const QString& text) {
    Response response;
    response.failure = failure;
    response.errorText = text;
    return response;
}

// Seconds as the program writes numbers ("2,5" or "2.5").
QString seconds(int ms) {
    // Three significant digits: 2500 ms gives "2.5", and then "2,5" when the current format uses a
    // comma.
    return QString::number(double(ms) / 1000.0, 'g', 3)
        .replace(QLatin1Char('.'), Formats::current().decimalSeparator);
}

QString schemeText() {
    return netText(txt::OnlyHttp);
}

QString timeoutText(int ms) {
    return netText(txt::NoAnswerIn, {seconds(ms)});
}

QString stallText(int ms) {
    return netText(txt::NoDataFor, {seconds(ms)});
}

} // namespace

QString byteSizeText(qint64 bytes) {
    constexpr qint64 mib = 1024 * 1024;
    if (bytes >= mib) {
        // From 1 MiB on, one decimal unless the size is an exact multiple: 3565158 bytes gives
        // "3,4 MB", 2097152 gives "2 MB". The comma is fixed here, unlike in seconds().
        return QString::number(double(bytes) / double(mib), 'f', bytes % mib == 0 ? 0 : 1)
                   .replace(QLatin1Char('.'), QLatin1Char(',')) +
               QStringLiteral(" MB");
    }
    // Below 1 MiB the size is shown in kilobytes rounded up, so 1 byte shows as "1 KB" and 1536 as
    // "2 KB"; negative sizes count as 0.
    return QString::number((std::max<qint64>(0, bytes) + 1023) / 1024) + QStringLiteral(" KB");
}

bool isWebAddress(const QString& url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

Response fetch(const Request& request, const Progress& progress, const CancelFlag& cancel) {
    const QUrl url(request.url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return failed(Failure::Scheme, schemeText());
    }
    if (!isWebAddress(request.url)) {
        return failed(Failure::BadAddress, netText(txt::BadAddress));
    }
    if (cancel.isCancelled()) {
        return failed(Failure::Cancelled, netText(txt::Cancelled));
    }
    initialiseCurlOnce();

    Response response;
    const int connectMs = effective(request.connectTimeoutMs, Request::kDefaultConnectTimeoutMs);
    const int totalMs = effective(request.totalTimeoutMs, Request::kDefaultTotalTimeoutMs);
    const qint64 maxBytes = effective(request.maxBytes, Request::kDefaultMaxBytes);

    // The save file is opened before curl is set up, so a target that cannot be created fails
    // early; any return before commit leaves the existing file as it was.
    std::optional<QSaveFile> file;
    if (!request.targetFile.isEmpty()) {
        file.emplace(request.targetFile);
        if (!file->open(QIODevice::WriteOnly)) {
            return failed(Failure::File,
                          netText(txt::FileNotCreated,
                                  {QFileInfo(request.targetFile).fileName(), file->errorString()}));
        }
    }

    CURL* easy = curl_easy_init();
    if (!easy) {
        return failed(Failure::Network, netText(txt::NoWebAccess));
    }
    TransferState state;
    state.request = &request;
    state.progress = &progress;
    state.easy = easy;
    state.maxBytes = maxBytes;
    state.body = &response.body;
    state.file = file ? &*file : nullptr;
    state.protocol = &response.protocol;

    char errorBuffer[CURL_ERROR_SIZE] = {};
    // A signed query must reach the server byte for byte; QUrl would normalise its escapes.
    const QString trimmedUrl = request.url.trimmed();
    // When every character is printable ASCII, the URL is passed byte for byte; otherwise QUrl's
    // encoded form is used, e.g. for a space or a non-ASCII letter.
    bool ascii = true;
    for (QChar c : trimmedUrl) {
        ascii = ascii && c.unicode() > 0x20 && c.unicode() < 0x7f;
    }
    const QByteArray encodedUrl = ascii ? trimmedUrl.toLatin1() : url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, encodedUrl.constData());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Both the first request and every redirect are limited to http and https, so a redirect to
    // another scheme ends as CURLE_UNSUPPORTED_PROTOCOL, reported below as Scheme.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(std::max(0, request.maxRedirects)));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(totalMs));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    if (request.http10) {
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    }
    if (!request.userAgent.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    }
    if (request.withProtocol) {
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &protocolLine);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &state);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    }

    QList<QByteArray> headerTexts;
    if (!request.accept.isEmpty()) {
        headerTexts << QByteArrayLiteral("Accept: ") + request.accept;
    }
    const ProxySettings& proxy = request.proxy;
    const QByteArray proxyHost = proxy.host.trimmed().toUtf8();
    const QByteArray proxyUser = proxy.userName.toUtf8();
    const QByteArray proxyPassword = proxy.password.toUtf8();
    if (proxy.isSet()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, proxyHost.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, long(proxy.port > 0 ? proxy.port : 80));
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        }
        if (!proxyPassword.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
        if (!proxy.connection.trimmed().isEmpty()) {
            headerTexts << QByteArrayLiteral("Proxy-Connection: ") + proxy.connection.trimmed().toUtf8();
        }
    } else {
        // The settings row decides: proxies named in the environment are not used.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }
    // curl keeps using this list during the transfer, so it is freed only after the handles are
    // cleaned up.
    curl_slist* headers = nullptr;
    for (const QByteArray& header : headerTexts) {
        headers = curl_slist_append(headers, header.constData());
    }
    if (headers) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }

    // The multi interface lets the loop look at the cancel flag every few milliseconds.
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    bool cancelled = false;
    bool stalled = false;
    // curl's own low-speed check averages over several seconds; the loop sees a stall exactly.
    QElapsedTimer sinceData;
    sinceData.start();
    qint64 receivedBefore = 0;
    int running = 1;
    // Each turn drives the transfer, then checks completion, cancel and stall in that order before
    // waiting up to kPollMs for socket activity.
    while (running > 0) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            break;
        }

        if (running == 0) {
            break;
        }
        if (cancel.isCancelled()) {
            cancelled = true;
            break;
        }
        // Only body bytes restart the stall clock; it starts before connecting, so connection
        // setup also counts toward stallTimeoutMs.
        if (state.received != receivedBefore) {
            receivedBefore = state.received;
            sinceData.restart();
        } else if (request.stallTimeoutMs > 0 && sinceData.hasExpired(request.stallTimeoutMs)) {
            stalled = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    // A cancelled or stalled transfer never reads curl's completion message, so it keeps this
    // value; so does one whose message does not arrive.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    if (!cancelled && !stalled) {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
            }
        }
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* effectiveUrl = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    // The text belongs to the handle: copied before the handle goes.
    const QString finalUrl = effectiveUrl ? QString::fromUtf8(effectiveUrl) : request.url;
    curl_off_t connectTime = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);

    response.status = status;
    response.received = state.received;
    response.finalUrl = finalUrl;
    // The order decides which cause wins: cancel over everything, then the size cap (own or
    // curl's), write failure, wrong scheme, stall, timeout, other curl errors and finally the HTTP
    // status.
    if (cancelled) {
        response.failure = Failure::Cancelled;
        response.errorText = netText(txt::Cancelled);
    } else if (state.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.failure = Failure::TooLarge;
        response.errorText = netText(txt::TooLarge, {byteSizeText(maxBytes)});
    } else if (state.fileError) {
        response.failure = Failure::File;
        response.errorText = netText(txt::FileNotWritten, {QFileInfo(request.targetFile).fileName()});
    } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        response.failure = Failure::Scheme;
        response.errorText = schemeText();
    } else if (stalled) {
        response.failure = Failure::Timeout;
        response.errorText = stallText(request.stallTimeoutMs);
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        response.failure = Failure::Timeout;
        response.errorText = timeoutText(
            connectTime == 0 && state.received == 0 && status == 0 ? std::min(connectMs, totalMs) : totalMs);
    } else if (result != CURLE_OK) {
        response.failure = Failure::Network;
        const QString detail =
            errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(result));
        response.errorText = netText(txt::ConnectionFailed, {detail});
    } else if (status >= 400) {
        response.failure = Failure::HttpStatus;
        response.errorText = netText(txt::ServerError, {QString::number(status)});
    } else if (status < 200 || status >= 300) {
        // A redirect not followed or an empty answer is not the thing asked for.
        response.failure = Failure::HttpStatus;
        response.errorText = netText(txt::NotWhatWasAsked, {QString::number(status)});
    }
    // In file mode the body is never returned. The file is committed only on full success;
    // otherwise writing is cancelled, so the previous file stays.
    if (file) {
        response.body.clear();
        if (response.ok() && !file->commit()) {
            response.failure = Failure::File;
            response.errorText =
                netText(txt::FileNotSaved, {QFileInfo(request.targetFile).fileName(), file->errorString()});
        } else if (!response.ok()) {
            file->cancelWriting();
        }
    }
    return response;
}

Transfer::Transfer(Request request, CancelFlag cancel, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_cancel(std::move(cancel)) {}

Transfer::~Transfer() {
    if (m_thread) {
        // The flag may be shared with later requests: it is set only to stop this one.
        if (!m_thread->isFinished()) {
            m_cancel.cancel();
        }
        // wait() blocks until fetch has returned, so the worker never touches this object after
        // destruction.
        m_thread->wait();
        delete m_thread;
    }
}

void Transfer::start() {
    // A Transfer runs at most once: a second start, even after it finished, is ignored, since
    // m_thread stays set.
    if (m_running || m_thread) {
        return;
    }
    m_running = true;
    // The lambda runs on the worker thread; m_response is written there and read by the owner only
    // after finished().
    m_thread = QThread::create([this] {
        const Progress progress = [this](qint64 received, qint64 total) {
            m_received.store(received);
            m_total.store(total);
            // One pending delivery at a time: a fast download does not flood the event queue.
            if (!m_progressPending.exchange(true)) {
                QMetaObject::invokeMethod(this, &Transfer::deliverProgress, Qt::QueuedConnection);
            }
        };
        m_response = fetch(m_request, progress, m_cancel);
    });
    // The worker thread emits finished, and this connection, with this as context, runs the
    // handler in the owner's thread.
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        emit finished();
    });
    m_thread->start();
}

void Transfer::deliverProgress() {
    // The flag is cleared before the atomics are read, so a chunk arriving meanwhile schedules
    // another delivery rather than being lost.
    m_progressPending.store(false);
    emit progress(m_received.load(), m_total.load());
}

Response fetchResponsive(const Request& request, const CancelFlag& cancel, const Progress& progress) {
    // The Transfer lives on this stack frame, and loop.exec() returns only after finished, so the
    // worker is done before the response is copied.
    Transfer transfer(request, cancel);
    QEventLoop loop;
    QObject::connect(&transfer, &Transfer::finished, &loop, &QEventLoop::quit);
    if (progress) {
        // The loop is the context, so progress runs on the calling thread while the loop spins.
        QObject::connect(&transfer, &Transfer::progress, &loop, progress);
    }
    transfer.start();
    loop.exec();
    return transfer.response();
}

} // namespace kolvu::net
