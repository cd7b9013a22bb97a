/*
 * Serves HTTP on the loopback address from its own thread for tests. Each GET is recorded as a
 * Seen and answered by the handler registered for its path, or with 404. A reply may be delayed,
 * streamed as 64 KiB pieces of filler (chunked or with a length), or cut short of the length it
 * announces. One mutex guards the handlers, the record of requests and the stopped flag. The
 * destructor sets that flag before stopping the server, so that any delay or pause between pieces
 * ends at once.
 */
#include "tests/support/LocalWebServer.h"

#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace kolvu::test {

struct LocalWebServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    // Keyed by the exact path, without the query.
    QMap<QString, Handler> handlers;
    QList<Seen> seen;

    void handle(const httplib::Request& request, httplib::Response& response);
    // Waits up to ms; false when the server stops meanwhile.
    bool pause(int ms) {
        std::unique_lock lock(mutex);
        // The predicate form returns true once stopped is set and ignores spurious wakeups, so
        // pause gives false only on a stop.
        return !stopping.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped; });
    }
};

LocalWebServer::Reply LocalWebServer::Reply::redirect(const QByteArray& location, int status) {
    Reply reply;
    reply.status = status;
    reply.headers.append({QByteArrayLiteral("Location"), location});
    reply.contentType = QByteArrayLiteral("text/plain");
    return reply;
}

void LocalWebServer::Impl::handle(const httplib::Request& request, httplib::Response& response) {
    Seen seen;
    QString target = QString::fromStdString(request.target);
    if (target.startsWith(QLatin1String("http://"))) {
        seen.viaProxy = true;
        const qsizetype slash = target.indexOf(QLatin1Char('/'), 7);
        target = slash < 0 ? QStringLiteral("/") : target.mid(slash);
    }
    const qsizetype question = target.indexOf(QLatin1Char('?'));
    seen.path = question < 0 ? target : target.left(question);
    seen.query = question < 0 ? QByteArray() : target.mid(question + 1).toLatin1();
    seen.version = QString::fromStdString(request.version);
    for (const auto& [name, value] : request.params) {
        seen.params.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    for (const auto& [name, value] : request.headers) {
        seen.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
    }
    Handler handler;
    {
        // The request is recorded even when no handler matches, so a test can also see requests
        // that got 404.
        std::lock_guard lock(mutex);
        this->seen.append(seen);
        handler = handlers.value(seen.path);
    }
    if (!handler) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    // The handler is called on a copy outside the lock, so it may itself call serve or requests
    // without deadlocking on the non-recursive mutex.
    const Reply reply = handler(seen);
    if (reply.delayMs > 0 && !pause(reply.delayMs)) {
        response.status = 503;
        return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        response.set_header(name.toStdString(), value.toStdString());
    }
    const std::string contentType = reply.contentType.toStdString();
    if (reply.streamBytes > 0) {
        const auto total = size_t(reply.streamBytes);
        // The filler is shared so the providers, which httplib calls after handle has returned,
        // keep it alive.
        auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
        const int delay = reply.pieceDelayMs;
        if (reply.chunked) {
            response.set_chunked_content_provider(
                contentType, [this, total, chunk, delay](size_t offset, httplib::DataSink& sink) {
                    // For 100'000 bytes the calls write 65'536 and then 34'464 bytes, and the
                    // third call, at offset 100'000, finishes the stream.
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    // The pause falls only between pieces, so the headers and first piece go out
                    // at once; returning false on stop drops the connection.
                    if (delay > 0 && offset > 0 && !pause(delay)) {
                        return false;
                    }
                    return sink.write(chunk->data(), std::min(chunk->size(), total - offset));
                });
        } else {
            response.set_content_provider(
                total, contentType,
                [this, chunk, delay](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (delay > 0 && offset > 0 && !pause(delay)) {
                        return false;
                    }
                    // Each write is limited to one piece even when httplib asks for the whole
                    // remaining length.
                    return sink.write(chunk->data(), std::min(chunk->size(), length));
                });
        }
        return;
    }
    if (reply.missingBytes > 0) {
        auto body = std::make_shared<std::string>(reply.body.toStdString());
        // The announced length exceeds the body. For a 10-byte body with 5 missing bytes, the
        // length is 15: the first call writes 10, and the call at offset 10 fails, so the client
        // gets a truncated body.
        response.set_content_provider(body->size() + size_t(reply.missingBytes), contentType,
                                      [body](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= body->size()) {
                                              return false; // closes the connection early
                                          }
                                          return sink.write(body->data() + offset, body->size() - offset);
                                      });
        return;
    }
    response.set_content(reply.body.toStdString(), contentType);
}

LocalWebServer::LocalWebServer() : m_impl(std::make_unique<Impl>()) {
    Impl& impl = *m_impl;
    // One request per connection and short waits, so that stopping never waits on an idle client.
    impl.server.set_keep_alive_max_count(1);
    impl.server.set_read_timeout(1, 0);
    impl.server.set_write_timeout(2, 0);
    // The lambda holds impl by reference; this is valid because Impl lives on the heap until the
    // destructor has joined the thread.
    impl.server.Get(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.handle(request, response);
    });
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0) {
        return; // every request then fails to connect, which the test reports
    }
    // The socket listens from here on; connections wait until the loop accepts them.
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() only ends a loop that has begun.
    while (!impl.server.is_running()) {
        std::this_thread::yield();
    }
}

LocalWebServer::~LocalWebServer() {
    {
        std::lock_guard lock(m_impl->mutex);
        // The flag is set under the lock and notified before stop(), so a handler waiting in pause
        // returns at once instead of holding up the join.
        m_impl->stopped = true;
    }
    m_impl->stopping.notify_all();
    m_impl->server.stop();
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
}

int LocalWebServer::port() const {
    return m_impl->port;
}

QString LocalWebServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_impl->port);
}

QString LocalWebServer::url(const QString& path) const {
    return QStringLiteral("http://") + host() + path;
}

void LocalWebServer::serve(const QString& path, Reply reply) {
    // The reply is copied into the handler, so every request to the path gets the same answer.
    serve(path, [reply](const Seen&) { return reply; });
}

void LocalWebServer::serve(const QString& path, Handler handler) {
    std::lock_guard lock(m_impl->mutex);
    // A path served again replaces its earlier handler.
    m_impl->handlers.insert(path, std::move(handler));
}

QList<LocalWebServer::Seen> LocalWebServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    // Returns a copy, so a test can read it while further requests arrive.
    return m_impl->seen;
}

void LocalWebServer::clearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->seen.clear();
}

} // namespace kolvu::test
