// The listeners of data-set events and data-source notices: a wired check
// cannot be replaced by a later assignment; further listeners join explicitly.

#include "DbFixture.h"

#include "platform/db/DataSource.h"
#include "platform/db/Handler.h"

namespace kolvu::db::test {
namespace {

TEST(Handler, AWiredListenerIsNeverReplaced) {
    Handler<void(int&)> handler;
    handler = [](int& calls) { calls += 1; };
    EXPECT_THROW(
        handler = [](int& calls) { calls += 100; }, Error);
    // An empty function is no way around it either.
    EXPECT_THROW(handler = Handler<void(int&)>::Function(), Error);
    int calls = 0;
    handler(calls);
    EXPECT_EQ(calls, 1);
}

TEST(Handler, AddedListenersRunInTheOrderWired) {
    std::vector<int> order;
    Handler<void(std::vector<int>&)> handler;
    handler.add([](std::vector<int>& o) { o.push_back(1); });
    // add() before an assignment counts as wired: the assignment is refused.
    EXPECT_THROW(
        handler = [](std::vector<int>& o) { o.push_back(9); }, Error);
    handler.add([](std::vector<int>& o) { o.push_back(2); });
    handler(order);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(handler.count(), 2);

    handler.reset();
    EXPECT_FALSE(handler);
    handler = [](std::vector<int>& o) { o.push_back(3); };
    order.clear();
    handler(order);
    EXPECT_EQ(order, (std::vector<int>{3}));
}

// A form's listener leaves with the form; the module's stays, and a call under
// way keeps its order when a listener leaves during it.
TEST(Handler, ARemovedListenerRunsNoMore) {
    std::vector<int> order;
    Handler<void(std::vector<int>&)> handler;
    handler = [](std::vector<int>& o) { o.push_back(1); };
    Handler<void(std::vector<int>&)>::Token second = 0;
    const auto first = handler.add([&](std::vector<int>& o) {
        o.push_back(2);
        handler.remove(second);
    });
    second = handler.add([](std::vector<int>& o) { o.push_back(3); });
    handler(order);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    handler.remove(first);
    handler.remove(first); // twice, or a token never given: nothing changes
    handler.remove(0);
    EXPECT_EQ(handler.count(), 1);
    order.clear();
    handler(order);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // The module's listener is still wired: an assignment is still refused.
    EXPECT_THROW(
        handler = [](std::vector<int>& o) { o.push_back(9); }, Error);
}

TEST(Handler, EveryFilterListenerMustAccept) {
    struct Case {
        const char* name;
        bool first;
        bool second;
        bool accepted;
        int secondCalls; // a refusal by the first spares the second
    };
    for (const Case& c :
         {Case{"both accept", true, true, true, 1}, Case{"first refuses", false, true, false, 0},
          Case{"second refuses", true, false, false, 1}}) {
        int secondCalls = 0;
        Handler<bool(int)> filter;
        filter = [&c](int) { return c.first; };
        filter.add([&c, &secondCalls](int) {
            ++secondCalls;
            return c.second;
        });
        EXPECT_EQ(filter(0), c.accepted) << c.name;
        EXPECT_EQ(secondCalls, c.secondCalls) << c.name;
    }
}

// The data module's rights check stays in force when a form wires its own listener.
TEST_F(DbFixture, ARefusingCheckStaysWhenAnotherListenerJoins) {
    addAbc();
    auto table = openBooks();
    table->events().beforePost = [](DataSet&) { kolvu::db::abort(); };
    EXPECT_THROW(
        table->events().beforePost = [](DataSet&) {}, Error);
    int formCalls = 0;
    table->events().beforePost.add([&formCalls](DataSet&) { ++formCalls; });
    table->edit();
    table->fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("Anja"));
    EXPECT_THROW(table->post(), Abort);
    EXPECT_EQ(formCalls, 0); // the refusal ends the post before later listeners
    EXPECT_EQ(table->state(), DataSetState::Edit);
    table->cancel();
}

TEST_F(DbFixture, DataSourceNoticesTakeSeveralListeners) {
    addAbc();
    auto table = openBooks();
    DataSource source(table.get());
    QStringList heard;
    source.onDataChange = [&heard](DataSource&, Field*) { heard << QStringLiteral("module"); };
    EXPECT_THROW(
        source.onDataChange = [](DataSource&, Field*) {}, Error);
    source.onDataChange.add([&heard](DataSource&, Field*) { heard << QStringLiteral("form"); });
    source.onStateChange = [&heard](DataSource&) { heard << QStringLiteral("state"); };
    EXPECT_THROW(
        source.onStateChange = [](DataSource&) {}, Error);
    table->next();
    EXPECT_EQ(heard, (QStringList{QStringLiteral("module"), QStringLiteral("form")}));
}

} // namespace
} // namespace kolvu::db::test
