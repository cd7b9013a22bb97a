// The web client built with AddressSanitizer and UndefinedBehaviorSanitizer:
// requests with and without redirects read nothing of what curl has freed.

#include "platform/net/WebClient.h"
#include "tests/support/LocalWebServer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace kolvu::net {
namespace {

using test::LocalWebServer;

// Each fetch runs and ends inside the loop, so finalUrl is read after its transfer is gone. A
// direct hit keeps its own address, a redirect yields the target address, and a 404 keeps the
// requested address.
TEST(WebClientSanitizedTest, TheFinalAddressOutlivesTheTransfer) {
    LocalWebServer server;
    server.serve(QStringLiteral("/ziel"), LocalWebServer::Reply::xml("<ok/>"));
    server.serve(QStringLiteral("/weiter"),
                 LocalWebServer::Reply::redirect(server.url(QStringLiteral("/ziel")).toLatin1()));
    // A handler that builds the reply per request. The returned Reply sets only status 404 and
    // leaves the other fields at their defaults.
    server.serve(QStringLiteral("/fehlt"), [](const LocalWebServer::Seen&) {
        LocalWebServer::Reply reply;
        reply.status = 404;
        return reply;
    });
    struct Case {
        const char* path;
        const char* finalPath;
        bool ok;
    };
    for (const Case& c :
         {Case{"/ziel", "/ziel", true}, Case{"/weiter", "/ziel", true}, Case{"/fehlt", "/fehlt", false}}) {
        Request request;
        request.url = server.url(QString::fromLatin1(c.path));
        const Response response = fetch(request);
        EXPECT_EQ(response.ok(), c.ok) << c.path << ": " << response.errorText.toStdString();
        EXPECT_EQ(response.finalUrl, server.url(QString::fromLatin1(c.finalPath))) << c.path;
    }
}

} // namespace
} // namespace kolvu::net

// The QCoreApplication is created before the tests are set up and lives for the whole run, so
// every test finds an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
