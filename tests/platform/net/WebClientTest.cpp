// The web client against the local test server: limits, schemes, proxy, cancel, download.

#include "platform/net/WebClient.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace kolvu::net {
namespace {

using test::LocalWebServer;

// Each test gets a fresh local server. get aims a default Request at one of its paths, and the two
// wait helpers let asynchronous transfers make progress on the test thread.
class WebClientTest : public test::KolvuTest {
protected:
    Request get(const QString& path) {
        Request request;
        request.url = server.url(path);
        return request;
    }
    // Waits (pumping events) until the server has seen n requests.
    bool waitForRequests(int n) {
        // The ten-second deadline makes a request that never arrives fail the wait instead of
        // hanging the test.
        const QDeadlineTimer deadline(10000);
        while (server.requests().size() < n) {
            if (deadline.hasExpired()) {
                return false;
            }
            // Pumping the test thread's events lets work queued there run, and the 1 ms sleep
            // keeps the loop from spinning the CPU between checks.
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs the event loop until the transfer finished (at most ten seconds).
    static bool waitForFinished(Transfer& transfer) {
        // A transfer that finished before the connect below would never wake the loop, so it would
        // sit out the full ten seconds.
        if (!transfer.isRunning()) {
            return true;
        }
        QEventLoop loop;
        QObject::connect(&transfer, &Transfer::finished, &loop, &QEventLoop::quit);
        // The timer only bounds the wait. The result is judged by isRunning below, not by which of
        // the two quits fired.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return !transfer.isRunning();
    }

    // Each test registers its own paths and replies on this server and reads back what it received
    // through requests().
    LocalWebServer server;
};

// The user agent, accept value and HTTP/1.0 choice must reach the server unchanged, the query must
// arrive as sent, and without a proxy set the request goes directly to the server.
TEST_F(WebClientTest, ReturnsTheBodyAndSendsTheHeadersAsked) {
    server.serve(QStringLiteral("/a"), LocalWebServer::Reply::xml("<a>x</a>"));
    Request request = get(QStringLiteral("/a?x=1"));
    request.userAgent = "Mozilla/5.0 (compatible; ICS)";
    request.accept = "image/gif, */*";
    request.http10 = true;
    const Response response = fetch(request);
    ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray("<a>x</a>"));
    ASSERT_EQ(server.requests().size(), 1);
    const LocalWebServer::Seen seen = server.requests().first();
    EXPECT_EQ(seen.query, QByteArray("x=1"));
    EXPECT_EQ(seen.headers.value(QStringLiteral("user-agent")),
              QStringLiteral("Mozilla/5.0 (compatible; ICS)"));
    EXPECT_EQ(seen.headers.value(QStringLiteral("accept")), QStringLiteral("image/gif, */*"));
    EXPECT_EQ(seen.version, QStringLiteral("HTTP/1.0"));
    EXPECT_FALSE(seen.viaProxy);
}

TEST_F(WebClientTest, SendsASignedQueryByteForByte) {
    server.serve(QStringLiteral("/onca/xml"), LocalWebServer::Reply::xml("<a/>"));
    // The query is already percent-encoded and must arrive byte for byte. %2C, %3A, %2B and %3D
    // must not be decoded, and the bare "/" inside the signature must not be escaped.
    const QByteArray query = "A=Medium%2COfferFull&T=2011-03-05T14%3A07%3A00Z&Signature=ab/c%2Bd%3D";
    Request request = get(QStringLiteral("/onca/xml?") + QString::fromLatin1(query));
    ASSERT_TRUE(fetch(request).ok());
    EXPECT_EQ(server.requests().first().query, query);
}

// A 400 reply is reported as an HttpStatus failure, yet its body is kept and the status number
// appears in the error text.
TEST_F(WebClientTest, KeepsTheBodyOfAnErrorStatus) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<Error/>");
    reply.status = 400;
    server.serve(QStringLiteral("/e"), reply);
    const Response response = fetch(get(QStringLiteral("/e")));
    EXPECT_EQ(response.failure, Failure::HttpStatus);
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(response.body, QByteArray("<Error/>"));
    EXPECT_TRUE(response.errorText.contains(QStringLiteral("400")));
}

// The reply is held back for 5000 ms, while the whole request may take only 200 ms. The result is
// a Timeout with an empty body.
TEST_F(WebClientTest, ASlowAnswerRunsIntoTheTimeout) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<late/>");
    reply.delayMs = 5000;
    server.serve(QStringLiteral("/slow"), reply);
    Request request = get(QStringLiteral("/slow"));
    request.totalTimeoutMs = 200;
    const Response response = fetch(request);
    EXPECT_EQ(response.failure, Failure::Timeout);
    EXPECT_TRUE(response.errorText.startsWith(QStringLiteral("Zeitüberschreitung")));
    EXPECT_TRUE(response.body.isEmpty());
}

// The body is one byte larger than the default cap. Setting the cap and the timeouts to 0 must
// therefore fall back to the defaults and fail with TooLarge; if 0 meant "no limit", this fetch
// would succeed.
TEST_F(WebClientTest, ZeroTimeoutsAndCapsMeanTheDefaultsNotNoLimit) {
    LocalWebServer::Reply reply;
    reply.streamBytes = Request::kDefaultMaxBytes + 1;
    server.serve(QStringLiteral("/big"), reply);
    Request request = get(QStringLiteral("/big"));
    request.maxBytes = 0;
    request.connectTimeoutMs = 0;
    request.totalTimeoutMs = 0;
    EXPECT_EQ(fetch(request).failure, Failure::TooLarge);
}

struct CapCase {
    const char* name;
    bool chunked;
};

class WebClientCapTest : public WebClientTest, public ::testing::WithParamInterface<CapCase> {};

// A 50 MiB body against a 256 KiB cap, run once with an announced length and once chunked. The
// transfer must stop with received never above the cap, and the error text must state the cap as
// "256 KB" (262144 bytes).
TEST_P(WebClientCapTest, RefusesABodyOverTheCap) {
    LocalWebServer::Reply reply;
    reply.streamBytes = 50LL * 1024 * 1024;
    reply.chunked = GetParam().chunked;
    server.serve(QStringLiteral("/big"), reply);
    Request request = get(QStringLiteral("/big"));
    request.maxBytes = 256 * 1024;
    const Response response = fetch(request);
    EXPECT_EQ(response.failure, Failure::TooLarge);
    EXPECT_LE(response.received, request.maxBytes);
    EXPECT_TRUE(response.errorText.contains(QStringLiteral("256 KB"))) << response.errorText.toStdString();
}

// The name generator turns each case's name into the test name, so failures read as "announced" or
// "chunked" rather than as an index.
INSTANTIATE_TEST_SUITE_P(Kinds, WebClientCapTest,
                         ::testing::Values(CapCase{"announced", false}, CapCase{"chunked", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A body that ends before its announced end must be reported as a Network failure with a message,
// not as a shorter success.
TEST_F(WebClientTest, ATruncatedBodyIsAFailure) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<ItemLookupResponse><Items><Item>");
    reply.missingBytes = 1000;
    server.serve(QStringLiteral("/cut"), reply);
    const Response response = fetch(get(QStringLiteral("/cut")));
    EXPECT_EQ(response.failure, Failure::Network);
    EXPECT_FALSE(response.errorText.isEmpty());
}

struct RedirectCase {
    const char* name;
    const char* location;
    Failure failure;
};

class WebClientRedirectTest : public WebClientTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(WebClientRedirectTest, FollowsOnlyHttpAndHttps) {
    server.serve(QStringLiteral("/target"), LocalWebServer::Reply::xml("<ok/>"));
    // The placeholder SERVER is replaced by the server's base address at run time, so the case
    // table can stay static.
    QByteArray location(GetParam().location);
    location.replace("SERVER", server.url({}).toLatin1());
    server.serve(QStringLiteral("/r"), LocalWebServer::Reply::redirect(location));
    const Response response = fetch(get(QStringLiteral("/r")));
    EXPECT_EQ(response.failure, GetParam().failure) << response.errorText.toStdString();
    // Only the http case has a target to reach. A refused redirect must leave the body empty, so
    // nothing from the other scheme is returned.
    if (GetParam().failure == Failure::None) {
        EXPECT_EQ(response.body, QByteArray("<ok/>"));
    } else {
        EXPECT_TRUE(response.body.isEmpty());
    }
}

// The upper-case FILE case shows that the scheme check ignores case. Every scheme other than http
// and https is refused with Failure::Scheme.
INSTANTIATE_TEST_SUITE_P(Table, WebClientRedirectTest,
                         ::testing::Values(RedirectCase{"http", "SERVER/target", Failure::None},
                                           RedirectCase{"file", "file:///etc/passwd", Failure::Scheme},
                                           RedirectCase{"fileUpper", "FILE:///etc/passwd", Failure::Scheme},
                                           RedirectCase{"ftp", "ftp://127.0.0.1/x", Failure::Scheme},
                                           RedirectCase{"dict", "dict://127.0.0.1/x", Failure::Scheme}),
                         [](const auto& info) { return std::string(info.param.name); });

// /loop redirects to itself. With maxRedirects 5, the first request plus five followed redirects
// makes six requests, and the sixth redirect is not followed but ends in a Network failure.
TEST_F(WebClientTest, FollowsAtMostTheRedirectsAllowed) {
    server.serve(QStringLiteral("/loop"),
                 LocalWebServer::Reply::redirect(server.url(QStringLiteral("/loop")).toLatin1()));
    Request request = get(QStringLiteral("/loop"));
    request.maxRedirects = 5;
    EXPECT_EQ(fetch(request).failure, Failure::Network);
    EXPECT_EQ(server.requests().size(), 6);
}

struct AddressCase {
    const char* url;
    bool web;
    Failure failure; // of a fetch
};

class WebAddressTest : public ::testing::TestWithParam<AddressCase> {};

// The fetch result is checked only for rejected addresses, which must fail before any network use.
// Accepted ones point at outside hosts and are not fetched.
TEST_P(WebAddressTest, AcceptsOnlyHttpAndHttpsWithAHost) {
    const QString url = QString::fromUtf8(GetParam().url);
    EXPECT_EQ(isWebAddress(url), GetParam().web) << GetParam().url;
    if (!GetParam().web) {
        Request request;
        request.url = url;
        EXPECT_EQ(fetch(request).failure, GetParam().failure) << GetParam().url;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WebAddressTest,
                         ::testing::Values(AddressCase{"http://www.example.de/x?a=1", true, Failure::None},
                                           AddressCase{"HTTPS://example.de", true, Failure::None},
                                           AddressCase{" http://example.de/a.jpg ", true, Failure::None},
                                           AddressCase{"file:///etc/passwd", false, Failure::Scheme},
                                           AddressCase{"ftp://example.de/a", false, Failure::Scheme},
                                           AddressCase{"javascript:alert(1)", false, Failure::Scheme},
                                           AddressCase{"mailto:a@b.de", false, Failure::Scheme},
                                           AddressCase{"http://", false, Failure::BadAddress},
                                           AddressCase{"www.example.de/x", false, Failure::BadAddress},
                                           AddressCase{"", false, Failure::BadAddress}));

// The target host under .invalid cannot be resolved. A successful reply therefore shows the
// request went through the proxy, which is the local server, with the full target path.
TEST_F(WebClientTest, GoesThroughTheProxyWithItsCredentialsAndMasksThemInTheProtocol) {
    server.serve(QStringLiteral("/onca/xml"), LocalWebServer::Reply::xml("<a/>"));
    Request request;
    request.url = QStringLiteral("http://webservice.invalid/onca/xml?a=1");
    request.proxy.host = QStringLiteral("127.0.0.1");
    request.proxy.port = server.port();
    request.proxy.userName = QStringLiteral("anna");
    request.proxy.password = QStringLiteral("Geheim-42");
    request.proxy.connection = QStringLiteral("keep-alive");
    // withProtocol makes the response carry the lines of the exchange, which are checked below for
    // masking.
    request.withProtocol = true;
    const Response response = fetch(request);
    ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const LocalWebServer::Seen seen = server.requests().first();
    EXPECT_TRUE(seen.viaProxy);
    EXPECT_EQ(seen.path, QStringLiteral("/onca/xml"));
    // The credentials are sent as "Basic " followed by the Base64 of "user:password".
    EXPECT_EQ(seen.headers.value(QStringLiteral("proxy-authorization")),
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("anna:Geheim-42").toBase64()));
    EXPECT_EQ(seen.headers.value(QStringLiteral("proxy-connection")), QStringLiteral("keep-alive"));

    // In the recorded protocol the header value is replaced by ***. Neither the password nor its
    // Base64 form may appear anywhere in the joined lines.
    const QString protocol = response.protocol.join(QLatin1Char('\n'));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Proxy-Authorization: ***"))) << protocol.toStdString();
    EXPECT_FALSE(protocol.contains(QStringLiteral("Geheim-42")));
    EXPECT_FALSE(protocol.contains(QString::fromLatin1(QByteArray("anna:Geheim-42").toBase64())));
}

// http_proxy points at port 1 on the local host. The fetch succeeds only if the client ignores the
// environment and connects directly.
TEST_F(WebClientTest, UsesNoProxyFromTheEnvironment) {
    server.serve(QStringLiteral("/a"), LocalWebServer::Reply::xml("<a/>"));
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", "http://127.0.0.1:1");
    const Response response = fetch(get(QStringLiteral("/a")));
    // The variable is restored before the checks so later tests see the original environment.
    // isNull tells "was unset" apart from "was set".
    if (saved.isNull()) {
        qunsetenv("http_proxy");
    } else {
        qputenv("http_proxy", saved);
    }
    EXPECT_TRUE(response.ok()) << response.errorText.toStdString();
}

// For a 300 KiB body with a known length, the last call must report 307200 of 307200, and the
// received count must grow strictly from call to call.
TEST_F(WebClientTest, ReportsProgressWithTheAnnouncedTotal) {
    LocalWebServer::Reply reply;
    reply.streamBytes = 300 * 1024;
    server.serve(QStringLiteral("/p"), reply);
    QList<std::pair<qint64, qint64>> calls;
    const Response response = fetch(get(QStringLiteral("/p")), [&](qint64 received, qint64 total) {
        calls.append({received, total});
    });
    ASSERT_TRUE(response.ok());
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), std::make_pair(qint64(300 * 1024), qint64(300 * 1024)));
    for (qsizetype i = 1; i < calls.size(); ++i) {
        EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
}

TEST_F(WebClientTest, ReportsAnUnknownTotalForAChunkedBody) {
    LocalWebServer::Reply reply;
    reply.streamBytes = 100 * 1024;
    reply.chunked = true;
    server.serve(QStringLiteral("/p"), reply);
    qint64 lastTotal = 0;
    // Only the total of the last call is kept. For a chunked body it must be -1, meaning the total
    // is unknown.
    ASSERT_TRUE(fetch(get(QStringLiteral("/p")), [&](qint64, qint64 total) { lastTotal = total; }).ok());
    EXPECT_EQ(lastTotal, -1);
}

// The 20-second delay keeps the reply from arriving on its own. Waiting until the server has seen
// the request makes the cancel hit a transfer that is already in flight, not one still starting.
TEST_F(WebClientTest, CancelStopsARunningRequest) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<late/>");
    reply.delayMs = 20000;
    server.serve(QStringLiteral("/slow"), reply);
    CancelFlag cancel;
    Transfer transfer(get(QStringLiteral("/slow")), cancel);
    transfer.start();
    ASSERT_TRUE(waitForRequests(1));
    cancel.cancel();
    ASSERT_TRUE(waitForFinished(transfer));
    EXPECT_EQ(transfer.response().failure, Failure::Cancelled);
}

// The 5 ms timer can only tick if the caller's event loop keeps running during the 300 ms wait
// inside fetchResponsive.
TEST_F(WebClientTest, FetchResponsiveKeepsTheEventLoopRunning) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<a/>");
    reply.delayMs = 300;
    server.serve(QStringLiteral("/a"), reply);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    const Response response = fetchResponsive(get(QStringLiteral("/a")));
    EXPECT_TRUE(response.ok());
    EXPECT_GT(ticks, 0);
}

TEST_F(WebClientTest, FetchResponsiveReportsProgressOnTheCallingThread) {
    LocalWebServer::Reply reply;
    reply.streamBytes = 200 * 1024;
    server.serve(QStringLiteral("/p"), reply);
    qint64 last = 0;
    bool onCaller = true;
    // {} passes a default cancel flag. onCaller turns false for good as soon as one callback runs
    // on a thread other than the application's.
    const Response response = fetchResponsive(get(QStringLiteral("/p")), {}, [&](qint64 received, qint64) {
        last = received;
        onCaller = onCaller && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ASSERT_TRUE(response.ok());
    EXPECT_TRUE(onCaller);
    EXPECT_GT(last, 0);
    // 204800 bytes, the full 200 KiB body.
    EXPECT_EQ(response.received, 200 * 1024);
}

TEST_F(WebClientTest, FetchResponsiveCanBeCancelledFromTheEventLoop) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<late/>");
    reply.delayMs = 20000;
    server.serve(QStringLiteral("/slow"), reply);
    CancelFlag cancel;
    QTimer timer;
    // The cancel is raised from a timer on the caller's event loop, and only once the server has
    // seen the request, so it interrupts a running fetchResponsive.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!server.requests().isEmpty()) {
            cancel.cancel();
        }
    });
    timer.start(5);
    EXPECT_EQ(fetchResponsive(get(QStringLiteral("/slow")), cancel).failure, Failure::Cancelled);
}

// The transfer goes out of scope while its 20-second reply is still pending. The test passes when
// destruction returns without hanging or crashing.
TEST_F(WebClientTest, DestroyingARunningTransferCancelsIt) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<late/>");
    reply.delayMs = 20000;
    server.serve(QStringLiteral("/slow"), reply);
    {
        Transfer transfer(get(QStringLiteral("/slow")));
        transfer.start();
        ASSERT_TRUE(waitForRequests(1));
    }
    SUCCEED();
}

// First, a download over its cap must leave the old file untouched and leave no other file in the
// folder. Then a complete download must replace the file.
TEST_F(WebClientTest, DownloadsIntoAFileAndReplacesItOnlyWhenComplete) {
    const QString folder = tempPath(QStringLiteral("dl"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/list.csv");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    server.serve(QStringLiteral("/list.csv"), LocalWebServer::Reply::xml("a;b\n1;2\n"));
    LocalWebServer::Reply big;
    big.streamBytes = 400 * 1024;
    server.serve(QStringLiteral("/big.csv"), big);

    Request tooBig = get(QStringLiteral("/big.csv"));
    tooBig.targetFile = target;
    tooBig.maxBytes = 100 * 1024;
    EXPECT_EQ(fetch(tooBig).failure, Failure::TooLarge);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    // The folder holding only list.csv shows that no partial or temporary file was left behind by
    // the failed download.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("list.csv")});

    Request good = get(QStringLiteral("/list.csv"));
    good.targetFile = target;
    const Response response = fetch(good);
    ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
    // When a target file is set the data goes to the file, so the body stays empty. received
    // counts the 8 bytes of "a;b\n1;2\n".
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(response.received, 8);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("a;b\n1;2\n"));
}

// A target in a missing folder fails as File before anything is sent, so the server sees no
// request, and the message names the file.
TEST_F(WebClientTest, ADownloadIntoAMissingFolderFailsClearly) {
    server.serve(QStringLiteral("/a"), LocalWebServer::Reply::xml("x"));
    Request request = get(QStringLiteral("/a"));
    request.targetFile = tempPath(QStringLiteral("missing/folder/a.txt"));
    const Response response = fetch(request);
    EXPECT_EQ(response.failure, Failure::File);
    EXPECT_TRUE(response.errorText.contains(QStringLiteral("a.txt")));
    EXPECT_TRUE(server.requests().isEmpty());
}

// Port 1 on the local host refuses the connection, which must surface as a Network failure.
TEST_F(WebClientTest, ARefusedConnectionIsANetworkFailure) {
    Request request;
    request.url = QStringLiteral("http://127.0.0.1:1/x");
    const Response response = fetch(request);
    EXPECT_EQ(response.failure, Failure::Network);
    EXPECT_TRUE(response.errorText.startsWith(QStringLiteral("Die Verbindung ist fehlgeschlagen")));
}

// Four pieces of 64 KiB, with 8000 ms between pieces. The 1000 ms stall limit ends the transfer
// after the first piece, so 65536 bytes are received, long before the 60-second total is reached.
TEST_F(WebClientTest, AStalledTransferRunsIntoTheStallTimeoutLongBeforeTheTotal) {
    LocalWebServer::Reply stalling;
    stalling.streamBytes = 4 * 64 * 1024;
    stalling.pieceDelayMs = 8000;
    server.serve(QStringLiteral("/stall"), stalling);
    Request request = get(QStringLiteral("/stall"));
    request.totalTimeoutMs = 60000;
    request.stallTimeoutMs = 1000;
    const Response response = fetch(request);
    EXPECT_EQ(response.failure, Failure::Timeout);
    EXPECT_TRUE(response.errorText.contains(QStringLiteral("keine Daten")))
        << response.errorText.toStdString();
    EXPECT_EQ(response.received, 64 * 1024);
}

class WebClientStatusTest : public WebClientTest, public ::testing::WithParamInterface<int> {};

// Whatever the status outside 200–299, the reply must not be written to the target file, and the
// failure must name the status.
TEST_P(WebClientStatusTest, AnAnswerOutsideTheTwoHundredsIsNeverSavedAsTheFile) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<not the file/>");
    reply.status = GetParam();
    server.serve(QStringLiteral("/f"), reply);
    const QString target = tempPath(QStringLiteral("f.txt"));
    Request request = get(QStringLiteral("/f"));
    request.targetFile = target;
    const Response response = fetch(request);
    EXPECT_EQ(response.failure, Failure::HttpStatus);
    EXPECT_EQ(response.status, GetParam());
    EXPECT_TRUE(response.errorText.contains(QString::number(GetParam())));
    EXPECT_FALSE(QFile::exists(target));
}

// 300 and 304 come without a Location (nothing to follow), 404 and 500 are errors.
INSTANTIATE_TEST_SUITE_P(Table, WebClientStatusTest, ::testing::Values(300, 304, 404, 500));

} // namespace
} // namespace kolvu::net
