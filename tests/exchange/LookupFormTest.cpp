// The lookup form against the local test server: found, not found, the second
// try, the title list, the transfer, the cover, bad answers and the cancel.

#include "exchange/lookup/PictureCache.h"
#include "exchange/lookup/TfrmBuchAbfrage.h"
#include "platform/net/RequestSigner.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/LookupTestSupport.h"
#include "tests/support/LocalWebServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::LocalWebServer;

class LookupFormTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        dm().SetAllRights(true);
        dm().SetSpeichernfragen(false);
        settings = test::testServiceSettings(server.host());
        server.serve(QStringLiteral("/onca/xml"), [this](const LocalWebServer::Seen& request) {
            const QString key = request.params.value(QStringLiteral("IdType")) + QLatin1Char(':') +
                                request.params.value(QStringLiteral("ItemId"));
            return answers.contains(key)
                       ? answers.value(key)
                       : LocalWebServer::Reply::xml(answer(QStringLiteral("item-invalid-id.xml")));
        });
        LocalWebServer::Reply cover = LocalWebServer::Reply::xml(test::pictureBytes("jpeg", 110, 160));
        cover.contentType = "image/jpeg";
        server.serve(QStringLiteral("/images/cover.jpg"), cover);
        form.reset(ui::createForm<TfrmBuchAbfrage>(dm()));
        form->options().connectTimeoutMs = 2000;
        form->options().totalTimeoutMs = 2000;
        form->options().pictureTimeoutMs = 2000;
    }
    void TearDown() override {
        form.reset();
        DataModuleTest::TearDown();
    }

    QByteArray answer(const QString& name) {
        return test::recordedAnswer(name, {{QStringLiteral("SERVER"), server.url({})}});
    }
    void answerWith(const QString& idType, const QString& code, const LocalWebServer::Reply& reply) {
        answers.insert(idType + QLatin1Char(':') + code, reply);
    }
    // A copy that tblBuch is on.
    int copy(const QString& barcode, const QString& isbn = {}) {
        const int id = addCopy(QStringLiteral("Alter Titel"), barcode, isbn);
        dm().tblBuch.close();
        dm().tblBuch.open();
        EXPECT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), id));
        return id;
    }
    QVariant column(int id, const QString& name) {
        return value(QStringLiteral("SELECT %1 FROM buch WHERE Id = :id").arg(name),
                     {{QStringLiteral("id"), id}});
    }
    QStringList cachedFiles() { return QDir(folder() + QStringLiteral("JPG")).entryList(QDir::Files); }
    QList<LocalWebServer::Seen> lookups() {
        QList<LocalWebServer::Seen> result;
        for (const LocalWebServer::Seen& seen : server.requests()) {
            if (seen.path == QLatin1String("/onca/xml")) {
                result << seen;
            }
        }
        return result;
    }
    static QString readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    LocalWebServer server;
    QMap<QString, LocalWebServer::Reply> answers;
    ServiceSettings settings;
    std::unique_ptr<TfrmBuchAbfrage> form;
};

TEST_F(LookupFormTest, FindsATitleWithItsCoverAndTakesItOver) {
    const int id = copy(QStringLiteral("9783123456789"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    form->runLookup();

    ASSERT_EQ(lookups().size(), 1);
    const LocalWebServer::Seen sent = lookups().first();
    EXPECT_EQ(sent.params.value(QStringLiteral("SearchIndex")), QStringLiteral("All"));
    EXPECT_EQ(sent.headers.value(QStringLiteral("user-agent")),
              QStringLiteral("Mozilla/5.0 (compatible; ICS)"));
    // The service can check the signature from what it received.
    const qsizetype at = sent.query.indexOf("&Signature=");
    ASSERT_GT(at, 0);
    QByteArray expected =
        net::hmacSha256(test::exampleSecret().toUtf8(),
                        "GET\n" + server.host().toLatin1() + "\n/onca/xml\n" + sent.query.left(at))
            .toBase64();
    expected.replace('+', "%2B").replace('=', "%3D");
    EXPECT_EQ(sent.query.mid(at + 11), expected);

    EXPECT_EQ(form->panels->currentWidget(), form->PanelErgebnis);
    EXPECT_EQ(form->lblTitel->text(), QStringLiteral("Pippi Langstrumpf"));
    EXPECT_EQ(form->lblName->text(), QStringLiteral("Lindgren"));
    EXPECT_EQ(form->lblVorname->text(), QStringLiteral("Astrid"));
    EXPECT_EQ(form->lblVerlag->text(), QStringLiteral("Waldverlag"));
    EXPECT_EQ(form->lblPreis->text(), QStringLiteral("EUR 12,95"));
    EXPECT_EQ(form->lblStichworte->text(), QStringLiteral("EUR 11,95"));
    EXPECT_EQ(form->lblunformattedprice->text(), QStringLiteral("1195"));
    EXPECT_EQ(form->lblFundort->text(), QStringLiteral("Fundort: Amazon"));
    EXPECT_TRUE(form->btnUebernehmen->isEnabled());
    for (QCheckBox* box :
         {form->cbTitel, form->cbAutorName, form->cbErschienen, form->cbVerlag, form->cbISBN, form->cbEAN}) {
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_FALSE(form->cbPreis->isChecked());
    EXPECT_FALSE(form->PanelBild->isHidden());
    EXPECT_EQ(form->picture().size(), QSize(110, 160));
    EXPECT_FALSE(form->Image1->isHidden());
    EXPECT_TRUE(form->lblKeineDetails->isHidden());

    form->cbPreis->setChecked(true);
    form->btnUebernehmen->click();
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Pippi Langstrumpf"));
    EXPECT_EQ(column(id, QStringLiteral("ISBN")).toString(), QStringLiteral("312345678X"));
    EXPECT_EQ(column(id, QStringLiteral("Jahr")).toString(), QStringLiteral("2008-03"));
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("preis")).toDouble(), 11.95);
    EXPECT_GT(column(id, QStringLiteral("Autor_id")).toInt(), 0);
    EXPECT_EQ(cachedFiles(), QStringList{QStringLiteral("9783123456789.jpg")});
    EXPECT_EQ(form->modalResult(), ui::ModalResult::Ok);
}

TEST_F(LookupFormTest, SaysWhenNothingIsFoundAndAsksOnce) {
    const int id = copy(QStringLiteral("9783999999990"));
    form->runLookup();
    EXPECT_EQ(lookups().size(), 1);
    EXPECT_EQ(form->panels->currentWidget(), form->panelSuche);
    EXPECT_EQ(form->lblEANSuchergebnis->text(), QStringLiteral("nicht gefunden!"));
    EXPECT_FALSE(form->lblNotFound->isHidden());
    EXPECT_FALSE(form->btnUebernehmen->isEnabled());
    EXPECT_TRUE(form->PanelBild->isHidden());
    EXPECT_TRUE(form->Image1->isHidden());
    EXPECT_FALSE(form->lblKeineDetails->isHidden());
    form->btnUebernehmen->click();
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Alter Titel"));
}

TEST_F(LookupFormTest, TriesTheIsbnWhenTheServiceDoesNotKnowTheCode) {
    copy(QStringLiteral("2000001004173"), QStringLiteral("3-12-345678-1"));
    // The in-house barcode is never sent: the ISBN is the code, of ten characters.
    answerWith(QStringLiteral("ASIN"), QStringLiteral("3123456781"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    form->runLookup();
    ASSERT_EQ(lookups().size(), 1);
    EXPECT_EQ(lookups()[0].params.value(QStringLiteral("IdType")), QStringLiteral("ASIN"));
    EXPECT_FALSE(lookups()[0].params.contains(QStringLiteral("SearchIndex")));
    EXPECT_EQ(form->lblTitel->text(), QStringLiteral("Pippi Langstrumpf"));

    server.clearRequests();
    answers.clear();
    copy(QStringLiteral("9783123456787"), QStringLiteral("3-12-345678-1"));
    answerWith(QStringLiteral("ASIN"), QStringLiteral("3123456781"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    form->runLookup();
    ASSERT_EQ(lookups().size(), 2);
    EXPECT_EQ(lookups()[0].params.value(QStringLiteral("ItemId")), QStringLiteral("9783123456787"));
    EXPECT_EQ(lookups()[1].params.value(QStringLiteral("IdType")), QStringLiteral("ASIN"));
    EXPECT_EQ(lookups()[1].params.value(QStringLiteral("ItemId")), QStringLiteral("3123456781"));
    EXPECT_EQ(form->lblFundort->text(), QStringLiteral("Fundort: Amazon"));
}

TEST_F(LookupFormTest, FallsBackToTheTitleList) {
    exec(QStringLiteral("INSERT INTO Antolin (Autor, Titel, Verlag, Isbn, Isbn13) VALUES "
                        "('Lindgren, Astrid', 'Ronja Räubertochter', 'Waldverlag', '3123456781', NULL)"));
    const int id = copy(QStringLiteral("9783123456787"));
    form->runLookup();
    EXPECT_EQ(form->lblTitel->text(), QStringLiteral("Ronja Räubertochter"));
    EXPECT_EQ(form->lblName->text(), QStringLiteral("Lindgren"));
    EXPECT_EQ(form->lblVorname->text(), QStringLiteral("Astrid"));
    EXPECT_EQ(form->lblFundort->text(), QStringLiteral("Fundort: Antolin"));
    EXPECT_TRUE(form->PanelBild->isHidden());
    form->btnUebernehmen->click();
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Ronja Räubertochter"));
    EXPECT_TRUE(cachedFiles().isEmpty());
}

struct BadAnswerCase {
    const char* name;
    std::function<LocalWebServer::Reply(LookupFormTest&)> reply;
    const char* message; // part of the warning
};

class BadAnswerFormTest : public LookupFormTest, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(BadAnswerFormTest, GivesAClearMessageAndChangesNoData) {
    const int id = copy(QStringLiteral("9783123456789"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"), GetParam().reply(*this));
    form->options().totalTimeoutMs = 300;
    dialogs().expectMessage(QString::fromUtf8(GetParam().message), Ok);
    form->runLookup();
    EXPECT_FALSE(form->lookupRunning());
    EXPECT_FALSE(form->btnUebernehmen->isEnabled());
    EXPECT_FALSE(form->lblNotFound->isHidden());
    form->btnUebernehmen->click();
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Alter Titel"));
    EXPECT_EQ(column(id, QStringLiteral("Barcode")).toString(), QStringLiteral("9783123456789"));
    EXPECT_TRUE(cachedFiles().isEmpty());
    // The failed exchange is written down for the user and opened.
    const QString errorFile = TfrmBuchAbfrage::protocolFolder() + QStringLiteral("Interneterror.txt");
    EXPECT_TRUE(QFile::exists(errorFile));
    EXPECT_TRUE(env().shell().opened.contains(errorFile));
}

LocalWebServer::Reply slow(LookupFormTest&) {
    LocalWebServer::Reply reply = LocalWebServer::Reply::xml("<a/>");
    reply.delayMs = 5000;
    return reply;
}
LocalWebServer::Reply truncated(LookupFormTest&) {
    LocalWebServer::Reply reply =
        LocalWebServer::Reply::xml(test::recordedAnswer(QStringLiteral("item-found.xml")).left(700));
    reply.missingBytes = 500;
    return reply;
}
LocalWebServer::Reply truncatedXml(LookupFormTest&) {
    return LocalWebServer::Reply::xml(test::recordedAnswer(QStringLiteral("item-found.xml")).left(700));
}
LocalWebServer::Reply huge(LookupFormTest&) {
    LocalWebServer::Reply reply;
    reply.streamBytes = 50LL * 1024 * 1024;
    return reply;
}
LocalWebServer::Reply notXml(LookupFormTest&) {
    LocalWebServer::Reply reply =
        LocalWebServer::Reply::xml("<html><body><h1>Wartung</h1><br></body></html>");
    reply.contentType = "text/html";
    return reply;
}
LocalWebServer::Reply bomb(LookupFormTest&) {
    return LocalWebServer::Reply::xml(test::recordedAnswer(QStringLiteral("item-bomb.xml")));
}
LocalWebServer::Reply toFile(LookupFormTest&) {
    return LocalWebServer::Reply::redirect("file:///etc/passwd");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadAnswerFormTest,
    ::testing::Values(BadAnswerCase{"slow", slow, "Zeitüberschreitung"},
                      BadAnswerCase{"truncated", truncated, "Die Verbindung ist fehlgeschlagen"},
                      BadAnswerCase{"truncatedXml", truncatedXml, "kein vollständiges XML"},
                      BadAnswerCase{"fiftyMegabytes", huge, "größer als 2 MB"},
                      BadAnswerCase{"notXml", notXml, "kein vollständiges XML"},
                      BadAnswerCase{"entityBomb", bomb, "Dokumenttyp-Deklaration"},
                      BadAnswerCase{"redirectToFile", toFile, "nur Adressen mit http oder https"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookupFormTest, TakesOverDecodedEntities) {
    const int id = copy(QStringLiteral("9783123456789"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-entities.xml"))));
    form->runLookup();
    EXPECT_EQ(form->lblTitel->text(), QStringLiteral("Tom & Jerry über Özeane '99"));
    form->btnUebernehmen->click();
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Tom & Jerry über Özeane '99"));
}

TEST_F(LookupFormTest, ACoverThatIsNoJpegIsSaidAndNotStored) {
    const int id = copy(QStringLiteral("9783123456789"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    server.serve(QStringLiteral("/images/cover.jpg"), LocalWebServer::Reply::xml("<html>kein Bild</html>"));
    dialogs().expectMessage(QStringLiteral("kein JPEG-Bild"), Ok);
    form->runLookup();
    EXPECT_TRUE(form->PanelBild->isHidden());
    EXPECT_TRUE(form->picture().isEmpty());
    form->btnUebernehmen->click();
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Pippi Langstrumpf"));
    EXPECT_TRUE(cachedFiles().isEmpty());
}

TEST_F(LookupFormTest, SendsAHostileCodeAsOneValueAndStoresNoCoverOutsideTheCache) {
    // The barcode column holds 13 characters.
    const QString hostile = QStringLiteral("1&ItemId=../x");
    copy(hostile);
    QByteArray found = answer(QStringLiteral("item-found.xml"));
    found.replace("<EAN>9783123456789</EAN>", "<EAN>../../../evil</EAN>");
    found.replace("<ISBN>312345678X</ISBN>", "<ISBN>../x</ISBN>");
    answerWith(QStringLiteral("EAN"), hostile, LocalWebServer::Reply::xml(found));
    form->runLookup();
    ASSERT_EQ(lookups().size(), 1);
    EXPECT_EQ(lookups().first().params.value(QStringLiteral("ItemId")), hostile);
    EXPECT_EQ(lookups().first().query.count("ItemId="), 1);
    EXPECT_EQ(form->lblTitel->text(), QStringLiteral("Pippi Langstrumpf"));
    form->cbEAN->setChecked(false);
    dialogs().expectMessage(QStringLiteral("Das Titelbild wurde nicht gespeichert"), Ok);
    form->btnUebernehmen->click();
    EXPECT_TRUE(cachedFiles().isEmpty());
    EXPECT_TRUE(QDir(rootDir()).entryList({QStringLiteral("evil*")}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("evil.jpg")));
}

TEST_F(LookupFormTest, KeepsTheSigningKeyOutOfEveryProtocolAndTheMail) {
    copy(QStringLiteral("9783123456789"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    form->runLookup();
    form->KommunikationsbereichtanMarbosenden1Click();
    const QString folder = TfrmBuchAbfrage::protocolFolder();
    const QString internetLog = readFile(folder + QStringLiteral("Internet.log"));
    EXPECT_TRUE(internetLog.contains(QStringLiteral("GET /onca/xml?"))) << internetLog.toStdString();
    EXPECT_FALSE(internetLog.contains(test::exampleSecret()));
    EXPECT_FALSE(form->Memo2->toPlainText().contains(test::exampleSecret()));
    EXPECT_TRUE(form->Memo2->toPlainText().contains(QStringLiteral("aufgerufene URL:http://")));
    EXPECT_FALSE(readFile(folder + QStringLiteral("Buchabfrage.log")).contains(test::exampleSecret()));
    EXPECT_EQ(QFile::permissions(folder + QStringLiteral("Internet.log")) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    ASSERT_EQ(env().mail().calls.size(), 1);
    const sys::MailMessage& mail = env().mail().calls.first().message;
    EXPECT_TRUE(env().mail().calls.first().composed);
    EXPECT_EQ(mail.subject, QStringLiteral("Fehlerlog der Internet-Buchabfrage"));
    EXPECT_EQ(mail.body,
              QStringLiteral("Fehler bei der Internetbuchabfrage\n\rBücherei: Schulbücherei Am Wald\n\r"
                             "EMail: buecherei@schule.example\n\rFehlerbeschreibungen siehe Anhang"));
    EXPECT_EQ(mail.recipientAddress, QStringLiteral("support@kolvu.example"));
    ASSERT_EQ(mail.attachments.size(), 2);
    EXPECT_EQ(mail.attachments[0].name, QStringLiteral("Internet.log"));
    EXPECT_EQ(mail.attachments[1].name, QStringLiteral("Buchabfrage.log"));
    EXPECT_FALSE(mail.body.contains(test::exampleSecret()));
}

TEST_F(LookupFormTest, ClosingDuringARequestCancelsItWithoutABox) {
    copy(QStringLiteral("9783123456789"));
    LocalWebServer::Reply late = LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml")));
    late.delayMs = 20000;
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"), late);
    form->options().totalTimeoutMs = 30000;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!lookups().isEmpty()) {
            poll.stop();
            form->Button2->click();
        }
    });
    poll.start(5);
    form->runLookup();
    EXPECT_FALSE(form->lookupRunning());
    EXPECT_EQ(form->modalResult(), ui::ModalResult::Cancel);
    EXPECT_TRUE(form->lblTitel->text().isEmpty());
}

TEST_F(LookupFormTest, OpensOnlyAWebAddressAsTheDetailPage) {
    copy(QStringLiteral("9783123456789"));
    QByteArray found = answer(QStringLiteral("item-found.xml"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"), LocalWebServer::Reply::xml(found));
    form->runLookup();
    form->Image1Click();
    ASSERT_EQ(env().shell().opened.size(), 1);
    EXPECT_EQ(
        env().shell().opened.first(),
        QStringLiteral("http://www.example.de/Pippi-Langstrumpf/dp/312345678X?tag=bibliothekabc-21&linkCode="
                       "xm2&camp=2025"));

    found.replace("<DetailPageURL>http://www.example.de/", "<DetailPageURL>file:///home/");
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"), LocalWebServer::Reply::xml(found));
    form->runLookup();
    dialogs().expectMessage(QStringLiteral("keine http- oder https-Adresse"), Ok);
    form->Image1Click();
    EXPECT_EQ(env().shell().opened.size(), 1);
}

TEST_F(LookupFormTest, SaysWhenTheServiceIsNotSetUpAndStillUsesTheTitleList) {
    ServiceSettings empty;
    empty.save();
    exec(QStringLiteral("INSERT INTO Antolin (Autor, Titel, Verlag, Isbn13) VALUES "
                        "('Funke, Cornelia', 'Tintenherz', 'Waldverlag', '9783123456789')"));
    copy(QStringLiteral("9783123456789"));
    dialogs().expectMessage(QStringLiteral("Die Internet-Buchabfrage ist nicht eingerichtet"), Ok);
    form->runLookup();
    EXPECT_TRUE(lookups().isEmpty());
    EXPECT_EQ(form->lblFundort->text(), QStringLiteral("Fundort: Antolin"));
}

TEST_F(LookupFormTest, GoesThroughTheProxyOfTheSettings) {
    dm().Proxy = QStringLiteral("127.0.0.1");
    dm().ProxyPort = server.port();
    dm().ProxyUsername = QStringLiteral("anna");
    dm().ProxyPassword = QStringLiteral("Proxy-Geheim");
    settings.endpoint = QStringLiteral("webservice.invalid");
    settings.save();
    copy(QStringLiteral("9783123456789"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    form->runLookup();
    ASSERT_FALSE(lookups().isEmpty());
    EXPECT_TRUE(lookups().first().viaProxy);
    EXPECT_EQ(form->lblTitel->text(), QStringLiteral("Pippi Langstrumpf"));
    EXPECT_FALSE(readFile(TfrmBuchAbfrage::protocolFolder() + QStringLiteral("Internet.log"))
                     .contains(QStringLiteral("Proxy-Geheim")));
}

TEST_F(LookupFormTest, LooksUpOncePerShowing) {
    copy(QStringLiteral("9783123456789"));
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    int finished = 0;
    QObject::connect(form.get(), &TfrmBuchAbfrage::lookupFinished, [&] { ++finished; });
    form->showNonModal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 10000));
    ui::Form other;
    other.showNonModal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(lookups().size(), 1);
    form->hide();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
    form->showNonModal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
    EXPECT_EQ(lookups().size(), 2);
}

class PictureStoreTest : public LookupFormTest {};

TEST_F(PictureStoreTest, StoresTheCoverOfACodeWithoutTheForm) {
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    QString error;
    EXPECT_EQ(form->BildSpeichern(1, QStringLiteral("9783123456789"), {}, false, &error),
              PictureOutcome::Stored)
        << error.toStdString();
    EXPECT_EQ(cachedFiles(), QStringList{QStringLiteral("9783123456789.jpg")});
}

TEST_F(PictureStoreTest, NamesTheFileByTheRetriedIsbnItIsGiven) {
    answerWith(QStringLiteral("ASIN"), QStringLiteral("312345678x"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    QString error;
    EXPECT_EQ(form->BildSpeichern(1, QStringLiteral("9783999999990"), QStringLiteral("3-12-345678-x"), true,
                                  &error),
              PictureOutcome::Stored)
        << error.toStdString();
    EXPECT_EQ(cachedFiles(), QStringList{QStringLiteral("312345678X.jpg")});
}

TEST_F(PictureStoreTest, SaysNoPictureOnlyWhenNotSilent) {
    QByteArray noCover = answer(QStringLiteral("item-found.xml"));
    noCover.replace("/images/cover.jpg", "/images/cover.png");
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"), LocalWebServer::Reply::xml(noCover));
    QString error;
    EXPECT_EQ(form->BildSpeichern(1, QStringLiteral("9783123456789"), {}, true, &error),
              PictureOutcome::NoPicture);
    dialogs().expectMessage(QStringLiteral("kein Bild verfügbar"), Ok);
    EXPECT_EQ(form->BildSpeichern(1, QStringLiteral("9783123456789"), {}, false, &error),
              PictureOutcome::NoPicture);
    EXPECT_TRUE(cachedFiles().isEmpty());
}

TEST_F(PictureStoreTest, ReportsFailuresToTheCaller) {
    answerWith(QStringLiteral("EAN"), QStringLiteral("9783123456789"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    server.serve(QStringLiteral("/images/cover.jpg"), LocalWebServer::Reply::xml("<html/>"));
    QString error;
    EXPECT_EQ(form->BildSpeichern(1, QStringLiteral("9783123456789"), {}, true, &error),
              PictureOutcome::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("kein JPEG-Bild")));

    answerWith(QStringLiteral("EAN"), QStringLiteral("12&=../4"),
               LocalWebServer::Reply::xml(answer(QStringLiteral("item-found.xml"))));
    EXPECT_EQ(form->BildSpeichern(1, QStringLiteral("12&=../4"), {}, true, &error), PictureOutcome::Failed);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Das Titelbild wurde nicht gespeichert")));
    EXPECT_TRUE(cachedFiles().isEmpty());
}

} // namespace
} // namespace kolvu
