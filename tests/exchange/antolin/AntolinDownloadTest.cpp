// The wizard's download through the download form against the local test
// server: lists in both encodings, a broken line, a long list, a file that is
// no list, and a download that fails.

#include "commands/CommandRegistry.h"
#include "exchange/antolin/TfrmAntolin.h"
#include "shell/update/UpdateCommands.h"
#include "shell/update/UpdateInfo.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/antolin/AntolinTestSupport.h"
#include "tests/support/LocalWebServer.h"

#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::ListTitle;
using test::LocalWebServer;

// Path under which serveList registers each reply; SetUp points the second member of the update
// endpoints at the test server's base address, and the tests expect the wizard's download to be
// answered here.
const char kListPath[] = "/all/downloads/antolingesamt.csv";

class AntolinDownloadTest : public test::DataModuleTest {
protected:
    // Each step builds on the one before: the registry is made on the started data module with all
    // rights, and the wizard is created last, after the endpoints and the update commands are in
    // place.
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        dm().SetAllRights(true);
        setUpdateEndpoints(UpdateEndpoints{{}, server.url({})});
        commands = std::make_unique<CommandRegistry>(dm());
        registerUpdateCommands(*commands);
        wizard.reset(ui::createForm<TfrmAntolin>(dm()));
    }
    // Teardown runs in reverse order, wizard before the registry it may use; the endpoints go back
    // to nullopt so no later test keeps this server's address.
    void TearDown() override {
        wizard.reset();
        commands.reset();
        setUpdateEndpoints(std::nullopt);
        DataModuleTest::TearDown();
    }
    // A later call for the same path replaces the earlier reply, which the failing-download test
    // relies on to turn a good list into a 404.
    void serveList(const QByteArray& bytes) {
        LocalWebServer::Reply reply;
        reply.body = bytes;
        reply.contentType = "text/csv";
        server.serve(QLatin1String(kListPath), reply);
    }

    LocalWebServer server;
    std::unique_ptr<CommandRegistry> commands;
    std::unique_ptr<TfrmAntolin> wizard;
};

ListTitle umlautTitle() {
    ListTitle t{QStringLiteral("Nöstlinger, Christine"), QStringLiteral("Wir pfeifen auf den Gurkenkönig")};
    t.verlag = QStringLiteral("Beltz & Gelberg");
    t.isbn = QStringLiteral("3407786031");
    t.ean = QStringLiteral("9783407786039");
    t.isbn13 = QStringLiteral("978-3-407-78603-9");
    return t;
}

// The same text goes out once as UTF-8 and once as Latin-1 bytes; the umlauts take two bytes each
// in UTF-8 and one in Latin-1, so the byte count in the trace tells the two rounds apart.
TEST_F(AntolinDownloadTest, ReadsAListInWindows1252AndInUtf8) {
    const QString line =
        test::listHeader() + QStringLiteral("\r\n") + test::listLine(umlautTitle()) + QStringLiteral("\r\n");
    for (const QByteArray& bytes : {line.toUtf8(), line.toLatin1()}) {
        SCOPED_TRACE(bytes.size());
        // Each round starts from an empty table and a fresh wizard, so the second round cannot
        // pass on rows the first one imported.
        exec(QStringLiteral("DELETE FROM antolin"));
        wizard.reset(ui::createForm<TfrmAntolin>(dm()));
        serveList(bytes);
        // The first next() downloads the list and shows the saved file's path on page 1; the
        // second reads it into the table and moves to page 2.
        wizard->next();
        ASSERT_EQ(wizard->currentIndex(), 1);
        EXPECT_TRUE(wizard->lblAntolinFile->text().endsWith(QStringLiteral("/Antolin.csv")));
        wizard->next();
        ASSERT_EQ(wizard->currentIndex(), 2);
        EXPECT_EQ(value(QStringLiteral("SELECT Autor || '|' || Titel FROM antolin")).toString(),
                  QStringLiteral("Nöstlinger, Christine|Wir pfeifen auf den Gurkenkönig"));
    }
    // One request per round, so neither wizard read a file without downloading it.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AntolinDownloadTest, SkipsABrokenLineAndReadsTheRest) {
    QByteArray bytes = test::listText({umlautTitle()});
    bytes += "\"Kaputt\";\"abgeschnitten\r\n";
    ListTitle after = umlautTitle();
    // A different ISBN makes the third line a new title; with the same numbers the match keeps
    // only the first, and the count would be 1.
    after.isbn = QStringLiteral("3407786040");
    bytes += test::listLine(after).toUtf8() + "\r\n";
    serveList(bytes);
    wizard->next();
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("1 Zeilen der Antolin-Liste"));
    wizard->next();
    ASSERT_EQ(wizard->currentIndex(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin")).toInt(), 2);
    ASSERT_TRUE(wizard->outcome());
    EXPECT_TRUE(
        wizard->outcome()->protocol.join(QLatin1Char('\n')).contains(QStringLiteral("Zeile 3: nur 2 von 9")));
}

// 200000 titles plus the header give 200001 lines; ISBNs run from 3000000000 to 3000199999, all
// ten digits and distinct, and each EAN is 978 followed by the ISBN.
TEST_F(AntolinDownloadTest, ReadsAListOfTwoHundredThousandLines) {
    QByteArray bytes = test::listHeader().toUtf8() + "\r\n";
    bytes.reserve(200'001 * 120);
    ListTitle t = umlautTitle();
    for (int i = 0; i < 200'000; ++i) {
        t.isbn = QString::number(3'000'000'000LL + i);
        t.ean = QStringLiteral("978") + t.isbn;
        bytes += test::listLine(t).toUtf8() + "\r\n";
    }
    serveList(bytes);
    wizard->next();
    ASSERT_EQ(wizard->currentIndex(), 1);
    EXPECT_EQ(wizard->list().lineCount(), 200'001);
    wizard->next();
    ASSERT_EQ(wizard->currentIndex(), 2);
    // Label38 shows the number of titles taken, here every title line of the list.
    EXPECT_EQ(wizard->Label38->text(), QStringLiteral("200000"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin")).toInt(), 200'000);
}

// Split at semicolons, the comma-separated header is one field, so the error comes during the
// first next() and the wizard stays on page 0.
TEST_F(AntolinDownloadTest, RefusesAFileWithTheWrongColumns) {
    serveList("Autor;Titel;ISBN\r\nLindgren;Pippi;3789141143\r\n");
    dialogs().expectMessage(MsgType::Error,
                            QStringLiteral("keine Antolin-Liste: Ihre Kopfzeile hat 1 Felder"));
    wizard->next();
    EXPECT_EQ(wizard->currentIndex(), 0);
}

// The first download succeeds and leaves a file behind; a fresh wizard then gets a 404 and must
// stop on page 0 with the error rather than move on with that earlier file.
TEST_F(AntolinDownloadTest, SaysWhenTheDownloadFailedAndNeverReadsAnOldList) {
    serveList(test::listText({umlautTitle()}));
    wizard->next();
    ASSERT_EQ(wizard->currentIndex(), 1);

    LocalWebServer::Reply missing = LocalWebServer::Reply::xml("<html>weg</html>");
    missing.status = 404;
    server.serve(QLatin1String(kListPath), missing);
    wizard.reset(ui::createForm<TfrmAntolin>(dm()));
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Fehler 404"));
    wizard->next();
    EXPECT_EQ(wizard->currentIndex(), 0);
}

// With no address set, the wizard reports it and sends no request at all.
TEST_F(AntolinDownloadTest, SaysWhenNoAddressIsSet) {
    setUpdateEndpoints(UpdateEndpoints{});
    dialogs().expectMessage(MsgType::Error, QStringLiteral("keine Adresse der Antolin-Liste eingestellt"));
    wizard->next();
    EXPECT_EQ(wizard->currentIndex(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace kolvu
