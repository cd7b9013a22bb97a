// The registration of the lookup and ordering commands and of the lookup's hooks.

#include "exchange/ExchangeCommands.h"
#include "commands/CommandIds.h"
#include "exchange/lookup/TfrmBestellen.h"
#include "exchange/lookup/TfrmBuchAbfrage.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/LookupTestSupport.h"
#include "tests/support/LocalWebServer.h"

#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::LocalWebServer;

// Checks that registerExchangeCommands registers the ordering and lookup commands and installs the
// lookup hooks on the data module, and that the hooks are gone again once the registry is
// destroyed. A local web server stands in for the lookup service and serves a recorded answer and
// a JPEG cover, so BildSpeichern can store a picture. The lookup form appears only once that hook
// runs, and the ordering form lasts for a single run.
class ExchangeCommandsTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        dm().SetAllRights(true);
    }
};

TEST_F(ExchangeCommandsTest, RegistersOrderingAndTheLookupWithItsHooks) {
    LocalWebServer server;
    test::testServiceSettings(server.host());
    // The SERVER placeholder in the recorded answer is replaced by this server's base url.
    server.serve(QStringLiteral("/onca/xml"),
                 LocalWebServer::Reply::xml(test::recordedAnswer(
                     QStringLiteral("item-found.xml"), {{QStringLiteral("SERVER"), server.url({})}})));
    LocalWebServer::Reply cover = LocalWebServer::Reply::xml(test::pictureBytes("jpeg"));
    // Reply::xml builds the reply, and its content type is then set to image/jpeg so the cover is
    // served as a picture.
    cover.contentType = "image/jpeg";
    server.serve(QStringLiteral("/images/cover.jpg"), cover);
    {
        CommandRegistry commands(dm());
        registerExchangeCommands(commands);
        EXPECT_TRUE(commands.isRegistered(cmd::Bestellen));
        EXPECT_TRUE(commands.isRegistered(cmd::BuchAbfrage));
        const BookLookupHooks* hooks = dm().formHooks.bookLookup.get();
        ASSERT_NE(hooks, nullptr);
        // No lookup form exists at registration; after BildSpeichern one does, so the hook creates
        // the form when it is first needed.
        EXPECT_EQ(commands.existingForm<TfrmBuchAbfrage>(cmd::BuchAbfrage), nullptr);
        QString error;
        EXPECT_EQ(hooks->BildSpeichern(1, QStringLiteral("9783123456789"), {}, true, &error),
                  PictureOutcome::Stored)
            << error.toStdString();
        EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("JPG/9783123456789.jpg")));
        EXPECT_NE(commands.existingForm<TfrmBuchAbfrage>(cmd::BuchAbfrage), nullptr);

        // The ordering form lives for one showing.
        QTimer::singleShot(0, [] {
            if (ui::Form* shown = ui::Form::topModalForm()) {
                shown->close();
            }
        });
        EXPECT_TRUE(commands.run(cmd::Bestellen));
        EXPECT_EQ(commands.existingForm<TfrmBestellen>(cmd::Bestellen), nullptr);
    }
    // Leaving the block destroys the registry, which removes the lookup hooks from the data
    // module.
    EXPECT_EQ(dm().formHooks.bookLookup.get(), nullptr);
}

} // namespace
} // namespace kolvu
