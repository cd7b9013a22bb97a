#pragma once
// A small web server for the tests: it listens on 127.0.0.1 on a free port and
// serves recorded answers, so that no test reaches the internet.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace kolvu::test {

class LocalWebServer {
public:
    // What a request to a path gets.
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = QByteArrayLiteral("text/xml; charset=UTF-8");
        QList<std::pair<QByteArray, QByteArray>> headers;
        int delayMs = 0; // waits before answering (cut short when the server stops)
        // Streams this many bytes of filler instead of body: with the length
        // announced, or chunked without one.
        qint64 streamBytes = 0;
        bool chunked = false;
        // Waits this long before each 64 KiB piece of the streamed filler after
        // the first (a slow download; stopping the server cuts it short).
        int pieceDelayMs = 0;
        // Announces the body's length plus this many bytes, sends the body and closes.
        qint64 missingBytes = 0;

        static Reply xml(const QByteArray& body) {
            Reply reply;
            reply.body = body;
            return reply;
        }
        static Reply redirect(const QByteArray& location, int status = 302);
    };

    // A request as the server saw it.
    struct Seen {
        QString path;     // without the query; for a request through a proxy, the path of its URL
        QByteArray query; // the raw query text after "?", as sent
        QMap<QString, QString> params;  // decoded
        QMap<QString, QString> headers; // names in lower case
        bool viaProxy = false;          // the request line held an absolute URL
        QString version;                // "HTTP/1.0", "HTTP/1.1"
    };

    using Handler = std::function<Reply(const Seen& request)>;

    // Starts listening at once.
    LocalWebServer();
    ~LocalWebServer();
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    int port() const;
    // "127.0.0.1:<port>"
    QString host() const;
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString& path) const;

    // Answers GET requests to the path (without query); unknown paths get 404.
    void serve(const QString& path, Reply reply);
    void serve(const QString& path, Handler handler);

    QList<Seen> requests() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kolvu::test
