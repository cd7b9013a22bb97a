// The order list: rows, removal, the sum and the cart's items.

#include "exchange/lookup/OrderList.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kolvu {
namespace {

OrderRow priced(const QString& isbn, const QString& price, std::optional<qint64> cents = std::nullopt) {
    OrderRow row = orderRow(QStringLiteral("A"), QStringLiteral("T ") + isbn, QStringLiteral("V"), isbn, {});
    row.preis = price;
    row.cents = cents;
    return row;
}

OrderRow priced(const char* isbn, const char* price, std::optional<qint64> cents = std::nullopt) {
    return priced(QString::fromUtf8(isbn), QString::fromUtf8(price), cents);
}

TEST(OrderRowTest, TakesTheIsbn10OfTheEanWhenTheIsbnIsMissing) {
    EXPECT_EQ(orderRow({}, {}, {}, {}, QStringLiteral("9783123456789")).isbn, QStringLiteral("3123456781"));
    EXPECT_EQ(orderRow({}, {}, {}, QStringLiteral("3000000000"), QStringLiteral("9783123456789")).isbn,
              QStringLiteral("3000000000"));
    EXPECT_EQ(orderRow({}, {}, {}, {}, QStringLiteral("9791234567896")).isbn, QString());
}

struct SumCase {
    const char* name;
    QList<OrderRow> rows;
    const char* text;
};

class OrderSumTest : public test::KolvuTest, public ::testing::WithParamInterface<SumCase> {};

TEST_P(OrderSumTest, AddsThePricesOfEveryRow) {
    OrderList list;
    for (const OrderRow& row : GetParam().rows) {
        list.add(row);
    }
    EXPECT_EQ(list.sumText(), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrderSumTest,
    ::testing::Values(SumCase{"two", {priced("1", "EUR 12,95"), priced("2", "EUR 7,50")}, "Summe:  20.45€"},
                      SumCase{"empty", {}, "Summe:   0.00€"},
                      SumCase{"emptyCell", {priced("1", ""), priced("2", "EUR 7,50")}, "Summe:   7.50€"},
                      SumCase{"thousand",
                              {priced("1", "EUR 1.234,00", 123400), priced("2", "EUR 7,50", 750)},
                              "Summe: 1241.50€"},
                      SumCase{"thousandText", {priced("1", "EUR 1.234,00")}, "Summe: 1234.00€"},
                      SumCase{"centsWin", {priced("1", "EUR 99,99", 1295)}, "Summe:  12.95€"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrderListTest, RemovesTheChosenRowAndStaysInsideTheList) {
    OrderList list;
    list.add(priced(QStringLiteral("1"), {}));
    list.remove(0);
    EXPECT_EQ(list.count(), 0);
    list.remove(0);
    list.remove(-1);
    EXPECT_EQ(list.count(), 0);

    for (const char* isbn : {"1", "2", "3"}) {
        list.add(priced(QString::fromLatin1(isbn), {}));
    }
    list.remove(1);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.rows()[0].isbn, QStringLiteral("1"));
    EXPECT_EQ(list.rows()[1].isbn, QStringLiteral("3"));
    list.remove(1);
    ASSERT_EQ(list.count(), 1);
    list.remove(5);
    EXPECT_EQ(list.count(), 1);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(OrderListTest, NumbersCartItemsByRowAndSkipsRowsWithoutIsbn) {
    OrderList list;
    list.add(priced(QStringLiteral("1111111111"), {}));
    list.add(priced(QString(), {}));
    list.add(priced(QStringLiteral("3333333333"), {}));
    const QList<std::pair<int, QString>> expected = {{1, QStringLiteral("1111111111")},
                                                     {3, QStringLiteral("3333333333")}};
    EXPECT_EQ(list.cartItems(), expected);
}

TEST(OrderListTest, TitlesTheColumnsFromTheStringTable) {
    const QStringList expected = {QStringLiteral("Autor"),  QStringLiteral("Titel"),
                                  QStringLiteral("Verlag"), QStringLiteral("ISBN"),
                                  QStringLiteral("EAN"),    QStringLiteral("bestellbar"),
                                  QStringLiteral("Preis")};
    EXPECT_EQ(OrderList::headerTexts(), expected);
}

} // namespace
} // namespace kolvu
