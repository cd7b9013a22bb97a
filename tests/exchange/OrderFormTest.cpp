// The ordering form against the local test server: sources, the order list,
// availability and price, the sum and the remote shopping cart.

#include "common/StringTable.h"
#include "exchange/lookup/TfrmBestellen.h"
#include "platform/ui/data/DBGrid.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/LookupTestSupport.h"
#include "tests/support/LocalWebServer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::LocalWebServer;

class OrderFormTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        exec(QStringLiteral(
            "INSERT INTO autor (Id, Name, Vorname) VALUES (1, 'Lindgren', 'Astrid'), (2, 'Ende', NULL)"));
        exec(QStringLiteral("INSERT INTO verlag (Id, Name) VALUES (1, 'Waldverlag')"));
        addTitle(1, QStringLiteral("Ronja Räubertochter"), QStringLiteral("3123456781"), {},
                 QStringLiteral("F"), 9);
        addTitle(2, QStringLiteral("Momo"), {}, QStringLiteral("9783000000003"), {}, 5);
        addTitle(3, QStringLiteral("Die unendliche Geschichte"), QStringLiteral("3522128001"), {},
                 QStringLiteral("T"), 1);
        startedDataModule();
        dm().SetAllRights(true);
        test::testServiceSettings(server.host());
        server.serve(QStringLiteral("/onca/xml"), [this](const LocalWebServer::Seen& request) {
            const QString key = request.params.value(QStringLiteral("Operation")) + QLatin1Char(':') +
                                request.params.value(QStringLiteral("ItemId"));
            return replies.value(
                key, LocalWebServer::Reply::xml(test::recordedAnswer(QStringLiteral("item-no-offer.xml"))));
        });
        form.reset(ui::createForm<TfrmBestellen>(dm()));
        form->options().totalTimeoutMs = 2000;
        form->show();
    }
    void TearDown() override {
        form.reset();
        DataModuleTest::TearDown();
    }

    void addTitle(int id, const QString& titel, const QString& isbn, const QString& isbn13,
                  const QString& imBestand, int wieOft) {
        exec(
            QStringLiteral("INSERT INTO Antolin (Id, Autor, Titel, Verlag, Isbn, Isbn13, ImBestand, Wie_oft) "
                           "VALUES (:id, 'Autorin, Anna', :t, 'Waldverlag', :i, :e, :b, :w)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("t"), titel},
             {QStringLiteral("i"), isbn},
             {QStringLiteral("e"), isbn13},
             {QStringLiteral("b"), imBestand},
             {QStringLiteral("w"), wieOft}});
    }
    void offer(const QString& asin, const QString& price, const QString& amount) {
        replies.insert(QStringLiteral("ItemLookup:") + asin,
                       LocalWebServer::Reply::xml(test::recordedAnswer(
                           QStringLiteral("item-offer.xml"), {{QStringLiteral("ASIN"), asin},
                                                              {QStringLiteral("PRICE"), price},
                                                              {QStringLiteral("AMOUNT"), amount}})));
    }
    void cartAnswer(const QString& purchaseUrl) {
        replies.insert(QStringLiteral("CartCreate:"),
                       LocalWebServer::Reply::xml(test::recordedAnswer(
                           QStringLiteral("cart-created.xml"), {{QStringLiteral("PURCHASE"), purchaseUrl}})));
    }
    // Chooses the not-listed titles and moves to the title.
    void onAntolinTitle(const QString& titel) {
        if (!form->cbNurFehlende->isChecked()) {
            form->cbNurFehlende->click();
        }
        ASSERT_TRUE(dm().tblAntolin.locate(QStringLiteral("Titel"), titel));
    }
    QList<LocalWebServer::Seen> serviceRequests() { return server.requests(); }
    QString cell(int row, int column) {
        QTableWidgetItem* item = form->StringGrid1->item(row, column);
        return item ? item->text() : QString();
    }

    LocalWebServer server;
    QMap<QString, LocalWebServer::Reply> replies;
    std::unique_ptr<TfrmBestellen> form;
};

TEST_F(OrderFormTest, OpensWithTheHeaderAndAnEmptyList) {
    const QStringList header = {QStringLiteral("Autor"),  QStringLiteral("Titel"),
                                QStringLiteral("Verlag"), QStringLiteral("ISBN"),
                                QStringLiteral("EAN"),    QStringLiteral("bestellbar"),
                                QStringLiteral("Preis")};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(c)->text(), header[c]);
    }
    EXPECT_EQ(form->StringGrid1->rowCount(), 1);
    EXPECT_EQ(form->lblSum->text(), QStringLiteral("Summe: 0.00 €"));
    EXPECT_TRUE(form->cbPruefen->isChecked());
    EXPECT_EQ(form->sources->currentWidget(), form->DBGridVudadov);
    EXPECT_TRUE(dm().tblAntolin.active());
    // The empty books grid is what the librarian sees: adding takes nothing from the list hidden behind it.
    form->btnAdd->click();
    EXPECT_EQ(form->orderList().count(), 0);
    EXPECT_TRUE(serviceRequests().isEmpty());
}

TEST_F(OrderFormTest, TheSourceBoxesActLikeRadioButtonsAndFilterTheList) {
    form->cbNurFehlende->click();
    EXPECT_EQ(form->sources->currentWidget(), form->DBGridAntolin);
    EXPECT_EQ(dm().tblAntolin.recordCount(), 2); // "F" and the empty state
    form->cbNurVorhandene->click();
    EXPECT_FALSE(form->cbNurFehlende->isChecked());
    EXPECT_EQ(dm().tblAntolin.recordCount(), 1);
    form->cbNurVorhandene->click(); // unticked: no filter
    EXPECT_EQ(dm().tblAntolin.recordCount(), 3);

    exec(QStringLiteral(
        "INSERT INTO buch (Titel, Barcode, ISBN, Autor_id, Verlag_id, flags, Inventarnummer) VALUES "
        "('Nachkaufen', '9783123456787', '3-12-345678-1', 1, 1, 4, 1), "
        "('Ohne Vorname', '9783000000003', NULL, 2, 1, 5, 2), "
        "('Nur markiert', '9783999999990', NULL, 1, 1, 2, 3), "
        "('Ohne Verlag', '9783888888880', NULL, 1, NULL, 4, 4)"));
    form->cbNachbestellen->click();
    EXPECT_FALSE(form->cbNurVorhandene->isChecked());
    EXPECT_EQ(form->sources->currentWidget(), form->DBGridVudadov);
    ASSERT_TRUE(form->qryBuch.active());
    EXPECT_EQ(form->qryBuch.recordCount(), 2);
    ASSERT_TRUE(form->qryBuch.locate(QStringLiteral("titel"), QStringLiteral("Ohne Vorname")));
    EXPECT_EQ(form->qryBuch.fieldByName(QStringLiteral("Autor")).asString(), QStringLiteral("Ende, "));
    form->cbNurFehlende->click();
    EXPECT_FALSE(form->qryBuch.active());
}

TEST_F(OrderFormTest, AddsATitleWithItsAvailabilityAndPrice) {
    offer(QStringLiteral("3000000003"), QStringLiteral("EUR 12,95"), QStringLiteral("1295"));
    onAntolinTitle(QStringLiteral("Momo"));
    form->btnAdd->click();
    ASSERT_EQ(serviceRequests().size(), 1);
    const LocalWebServer::Seen sent = serviceRequests().first();
    EXPECT_EQ(sent.params.value(QStringLiteral("IdType")), QStringLiteral("ASIN"));
    EXPECT_EQ(sent.params.value(QStringLiteral("ItemId")), QStringLiteral("3000000003"));
    EXPECT_EQ(sent.headers.value(QStringLiteral("user-agent")),
              QStringLiteral("Mozilla/4.0 (compatible; ICS)"));
    EXPECT_TRUE(sent.params.value(QStringLiteral("Timestamp")).endsWith(QLatin1Char('Z')));
    EXPECT_EQ(cell(0, 0), QStringLiteral("Autorin, Anna"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Momo"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("3000000003"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("9783000000003"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("Ja"));
    EXPECT_EQ(cell(0, 6), QStringLiteral("EUR 12,95"));
    EXPECT_EQ(form->lblSum->text(), QStringLiteral("Summe:  12.95€"));
    EXPECT_TRUE(form->btnAdd->isEnabled());
}

TEST_F(OrderFormTest, AnOfferWithoutPriceIsNotOrderable) {
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    EXPECT_EQ(cell(0, 5), QStringLiteral("Nein"));
    EXPECT_EQ(cell(0, 6), QString());
    EXPECT_EQ(form->lblSum->text(), QStringLiteral("Summe:   0.00€"));
}

TEST_F(OrderFormTest, ChecksNothingWhenAskedNotToOrForAThirteenCharacterIsbn) {
    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    EXPECT_EQ(cell(0, 5), QString());
    EXPECT_EQ(cell(0, 6), QString());
    form->cbPruefen->setChecked(true);
    exec(QStringLiteral(
        "INSERT INTO buch (Titel, Barcode, ISBN, Autor_id, Verlag_id, flags, Inventarnummer) VALUES "
        "('Nachkaufen', '9783123456787', '978-3-12-345678-7', 1, 1, 4, 1)"));
    form->cbNachbestellen->click();
    form->btnAdd->click();
    EXPECT_EQ(form->orderList().count(), 2);
    EXPECT_EQ(cell(1, 3), QStringLiteral("9783123456787"));
    EXPECT_TRUE(serviceRequests().isEmpty());
}

struct FailedLookupCase {
    const char* name;
    std::function<LocalWebServer::Reply()> reply;
    const char* message;
};

class FailedAvailabilityTest : public OrderFormTest,
                               public ::testing::WithParamInterface<FailedLookupCase> {};

TEST_P(FailedAvailabilityTest, AddsNoHalfFilledRow) {
    replies.insert(QStringLiteral("ItemLookup:3000000003"), GetParam().reply());
    form->options().totalTimeoutMs = 300;
    onAntolinTitle(QStringLiteral("Momo"));
    dialogs().expectMessage(MsgType::Error, QString::fromUtf8(GetParam().message), Ok);
    form->btnAdd->click();
    EXPECT_EQ(form->orderList().count(), 0);
    EXPECT_EQ(cell(0, 1), QString());
    EXPECT_TRUE(form->btnAdd->isEnabled());
    EXPECT_TRUE(form->DBGridAntolin->isEnabled());
    EXPECT_FALSE(form->requestRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedAvailabilityTest,
    ::testing::Values(FailedLookupCase{"slow",
                                       [] {
                                           LocalWebServer::Reply r = LocalWebServer::Reply::xml("<a/>");
                                           r.delayMs = 5000;
                                           return r;
                                       },
                                       "Zeitüberschreitung"},
                      FailedLookupCase{"serverError",
                                       [] {
                                           LocalWebServer::Reply r = LocalWebServer::Reply::xml("oops");
                                           r.status = 500;
                                           return r;
                                       },
                                       "500"},
                      FailedLookupCase{"notXml", [] { return LocalWebServer::Reply::xml("<a><b></a>"); },
                                       "kein vollständiges XML"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderFormTest, RemovesRowsInsideTheList) {
    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    form->StringGrid1->setCurrentCell(0, 0);
    form->btnRemove->click();
    EXPECT_EQ(form->orderList().count(), 0);
    EXPECT_EQ(form->StringGrid1->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), QString());
    form->btnRemove->click();
    EXPECT_EQ(form->orderList().count(), 0);

    for (const QString& titel : {QStringLiteral("Ronja Räubertochter"), QStringLiteral("Momo")}) {
        ASSERT_TRUE(dm().tblAntolin.locate(QStringLiteral("Titel"), titel));
        form->btnAdd->click();
    }
    ASSERT_TRUE(dm().tblAntolin.locate(QStringLiteral("Titel"), QStringLiteral("Ronja Räubertochter")));
    form->DBGridDblClick();
    ASSERT_EQ(form->StringGrid1->rowCount(), 3);
    form->StringGrid1->setCurrentCell(1, 0);
    form->StringGrid1DblClick();
    ASSERT_EQ(form->StringGrid1->rowCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Ronja Räubertochter"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Ronja Räubertochter"));
    form->btnRemoveAll->click();
    EXPECT_EQ(form->orderList().count(), 0);
    EXPECT_EQ(form->lblSum->text(), QStringLiteral("Summe:   0.00€"));
}

TEST_F(OrderFormTest, SumsPricesOfAThousandAndMore) {
    offer(QStringLiteral("3000000003"), QStringLiteral("EUR 1.234,00"), QStringLiteral("123400"));
    offer(QStringLiteral("3123456781"), QStringLiteral("EUR 7,50"), QStringLiteral("750"));
    onAntolinTitle(QStringLiteral("Momo"));
    form->btnAdd->click();
    ASSERT_TRUE(dm().tblAntolin.locate(QStringLiteral("Titel"), QStringLiteral("Ronja Räubertochter")));
    form->btnAdd->click();
    EXPECT_EQ(form->lblSum->text(), QStringLiteral("Summe: 1241.50€"));
}

TEST_F(OrderFormTest, CreatesTheCartWithTheRowsAsItemsAndOpensItsPage) {
    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    exec(QStringLiteral("UPDATE Antolin SET Isbn = NULL, Isbn13 = NULL WHERE Titel = 'Momo'"));
    dm().tblAntolin.refresh();
    ASSERT_TRUE(dm().tblAntolin.locate(QStringLiteral("Titel"), QStringLiteral("Momo")));
    form->btnAdd->click();
    ASSERT_TRUE(dm().tblAntolin.locate(QStringLiteral("Titel"), QStringLiteral("Ronja Räubertochter")));
    form->btnAdd->click();
    cartAnswer(QStringLiteral("https://www.example.de/gp/cart/aws-merge.html?cart-id=275&amp;associate-id="
                              "bibliothekabc-21&amp;hmac=abc%2B"));
    form->BitBtn1->click();

    ASSERT_EQ(serviceRequests().size(), 1);
    const QByteArray query = serviceRequests().first().query;
    EXPECT_TRUE(
        query.contains("&AssociateTag=bibliothekabc-21&Item.1.ASIN=3123456781&Item.1.Quantity=1&"
                       "Item.3.ASIN=3123456781&Item.3.Quantity=1&MergeCart=False&Operation=CartCreate&"))
        << query.toStdString();
    EXPECT_FALSE(query.contains("Item.2."));
    ASSERT_EQ(env().shell().opened.size(), 1);
    EXPECT_EQ(env().shell().opened.first(),
              QStringLiteral("https://www.example.de/gp/cart/aws-merge.html?cart-id=275&"
                             "associate-id=bibliothekabc-21&hmac=abc%2B"));
    EXPECT_EQ(form->purchaseUrl(), env().shell().opened.first());
}

TEST_F(OrderFormTest, OpensNoCartAddressThatIsNotAWebAddress) {
    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    cartAnswer(QStringLiteral("file:///etc/passwd"));
    dialogs().expectMessage(QStringLiteral("keine http- oder https-Adresse"), Ok);
    form->BitBtn1->click();
    EXPECT_TRUE(env().shell().opened.isEmpty());
}

TEST_F(OrderFormTest, SaysWhenNoItemIsOrderable) {
    dialogs().expectMessage(MsgType::Information, S(64702), Ok);
    form->BitBtn1->click();
    EXPECT_TRUE(serviceRequests().isEmpty());

    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    replies.insert(QStringLiteral("CartCreate:"),
                   LocalWebServer::Reply::xml("<CartCreateResponse><Cart><Request><IsValid>False</IsValid>"
                                              "</Request></Cart></CartCreateResponse>"));
    dialogs().expectMessage(MsgType::Information, S(64702), Ok);
    form->BitBtn1->click();
    EXPECT_TRUE(env().shell().opened.isEmpty());
}

TEST_F(OrderFormTest, AFailedCartReopensTheCartOfThisShowing) {
    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    cartAnswer(QStringLiteral("http://www.example.de/cart/1"));
    form->BitBtn1->click();
    LocalWebServer::Reply broken = LocalWebServer::Reply::xml("x");
    broken.status = 503;
    replies.insert(QStringLiteral("CartCreate:"), broken);
    dialogs().expectMessage(MsgType::Error, S(64701), Ok);
    form->BitBtn1->click();
    EXPECT_EQ(env().shell().opened, QStringList({QStringLiteral("http://www.example.de/cart/1"),
                                                 QStringLiteral("http://www.example.de/cart/1")}));
}

TEST_F(OrderFormTest, OrdersThroughTheProxyToo) {
    dm().Proxy = QStringLiteral("127.0.0.1");
    dm().ProxyPort = server.port();
    ServiceSettings settings = ServiceSettings::load();
    settings.endpoint = QStringLiteral("webservice.invalid");
    settings.save();
    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    cartAnswer(QStringLiteral("http://www.example.de/cart/2"));
    form->BitBtn1->click();
    ASSERT_EQ(serviceRequests().size(), 1);
    EXPECT_TRUE(serviceRequests().first().viaProxy);
    EXPECT_EQ(env().shell().opened, QStringList{QStringLiteral("http://www.example.de/cart/2")});
}

TEST_F(OrderFormTest, ShowsTheHelp) {
    dialogs().expectMessage(MsgType::Information,
                            QStringLiteral("Um Bücher zu bestellen gehen Sie wie folgt vor:"), Ok);
    form->Button1->click();
}

TEST_F(OrderFormTest, ClosingForgetsTheListAndClosesTheSources) {
    form->cbPruefen->setChecked(false);
    onAntolinTitle(QStringLiteral("Ronja Räubertochter"));
    form->btnAdd->click();
    form->close();
    EXPECT_FALSE(dm().tblAntolin.active());
    EXPECT_FALSE(dm().tblAntolin.filtered());
    form->show();
    EXPECT_EQ(form->orderList().count(), 0);
    EXPECT_TRUE(dm().tblAntolin.active());
}

} // namespace
} // namespace kolvu
