// The exact events of each dataset operation, as the rules rely on them.

#include "DbFixture.h"
#include "platform/core/Text.h"

#include <functional>

namespace kolvu::db::test {
namespace {

// Aborts is a refusal through kolvu::db::abort(), Fails is any other Error, and Returns means act
// finished.
enum class Outcome { Returns, Aborts, Fails };

struct EventCase {
    const char* name;
    // Sets the events up beyond recording (may be empty).
    std::function<void(Table&, EventLog&)> arrange;
    // The operation under test. Its own EXPECTs report failures but do not stop it.
    std::function<void(Table&)> act;
    std::vector<std::string> expected;
    // The defaults fit most cases: no throw, ending in Browse.
    Outcome outcome = Outcome::Returns;
    DataSetState state = DataSetState::Browse;
    // An empty list skips both row checks below.
    QStringList titles; // the rows afterwards, in order
    // Zero skips the record-number check, since a valid record number starts at 1.
    int recNo = 0;
};

// Helper so the cases read the title field without repeating its name.
Field& titel(Table& t) {
    return t.fieldByName(QStringLiteral("Titel"));
}

// Makes gtest print the case's name, not its bytes, when a case fails.
void PrintTo(const EventCase& c, std::ostream* out) {
    *out << c.name;
}

class EventOrderTest : public DbFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventOrderTest, RunsTheEventsInOrder) {
    const EventCase& c = GetParam();
    addAbc();
    auto table = openBooks();
    EventLog log;
    // The log is attached after openBooks, so the opening events are not recorded. Each expected
    // list starts with the act's own events.
    log.attach(*table);
    if (c.arrange) {
        // Runs after attach, so it can take the place of a recording handler.
        c.arrange(*table, log);
    }
    Outcome outcome = Outcome::Returns;
    try {
        c.act(*table);
    } catch (const Abort&) {
        outcome = Outcome::Aborts;
    } catch (const Error&) {
        outcome = Outcome::Fails;
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(log.events, c.expected);
    EXPECT_EQ(table->state(), c.state);
    if (c.recNo > 0) {
        EXPECT_EQ(table->recNo(), c.recNo);
    }
    if (!c.titles.isEmpty()) {
        // A pending edit or insert, as the refusing cases leave, is dropped first. titles() moves
        // the cursor, and moving posts a pending edit, as scroll_posts_a_pending_edit shows.
        table->cancel();
        EXPECT_EQ(titles(*table), c.titles);
        // What the file holds agrees with the view.
        Table fresh(&db, QStringLiteral("buch"));
        fresh.open();
        EXPECT_EQ(titles(fresh), c.titles);
    }
}

// Returns an action, so a case can call it after its own steps.
const auto setTitle = [](const char* text) {
    return [text](Table& t) { titel(t).setAsString(QString::fromUtf8(text)); };
};

// The event logs its name, then refuses silently (after cancelling, when asked).
std::function<void(Table&, EventLog&)> refuseIn(DataSet::Event DataSet::Events::*event, const char* name,
                                                bool cancelFirst = false, bool abort = true) {
    // Copies its arguments, since the returned arrange runs later, when the test runs.
    return [=](Table& t, EventLog& log) {
        // The refusing handler takes the place of the log's.
        (t.events().*event).reset();
        // The log is taken by reference. It lives in the test body for the whole act, and the name
        // keeps the expected lists reading as if the log had recorded it.
        t.events().*event = [&log, name, cancelFirst, abort](DataSet& set) {
            log.events.emplace_back(name);
            if (cancelFirst) {
                // A cancel inside beforePost logs beforeCancel and afterCancel and leaves the set
                // in Browse, whether or not the abort follows.
                set.cancel();
            }
            if (abort) {
                // The throw ends the operation under way; the test counts it as Outcome::Aborts.
                kolvu::db::abort();
            }
        };
    };
}

const auto editAnne = [](Table& t) {
    // Edit on the first row, Anna, which becomes Anne.
    t.edit();
    setTitle("Anne")(t);
};
const auto editAnneAndPost = [](Table& t) {
    editAnne(t);
    t.post();
};
const auto editAnneAndNext = [](Table& t) {
    editAnne(t);
    // Moving with a pending edit posts it first, then scrolls, unless beforePost refuses, which
    // stops the move on row 1.
    t.next();
};

// Each test is named by its case's name, through the last argument.
INSTANTIATE_TEST_SUITE_P(
    DataSet, EventOrderTest,
    ::testing::Values(
        EventCase{"insert_and_post",
                  nullptr,
                  [](Table& t) {
                      // Insert is itself a move to a new row, so it fires a scroll pair around
                      // onNewRecord. The posted Dora ends up fourth, giving record number 4.
                      t.insert();
                      setTitle("Dora")(t);
                      t.post();
                  },
                  {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "beforePost", "afterPost"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla", "Dora"}),
                  4},
        EventCase{"insert_and_cancel",
                  nullptr,
                  [](Table& t) {
                      // Moving first to row 2 shows that the cancel returns to that row, record
                      // number 2.
                      t.next();
                      t.insert();
                      setTitle("Dora")(t);
                      t.cancel();
                  },
                  {"beforeScroll", "afterScroll", "beforeInsert", "beforeScroll", "onNewRecord", "afterInsert",
                   "afterScroll", "beforeCancel", "afterCancel"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla"}),
                  2},
        EventCase{"edit_and_post",
                  nullptr,
                  editAnneAndPost,
                  {"beforeEdit", "afterEdit", "beforePost", "afterPost"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anne", "Bert", "Carla"}),
                  1},
        EventCase{"abort_in_before_post_keeps_the_edit",
                  refuseIn(&DataSet::Events::beforePost, "beforePost"),
                  editAnneAndPost,
                  {"beforeEdit", "afterEdit", "beforePost"},
                  Outcome::Aborts,
                  DataSetState::Edit,
                  utf8List({"Anna", "Bert", "Carla"})},
        EventCase{"cancel_inside_before_post",
                  refuseIn(&DataSet::Events::beforePost, "beforePost", true),
                  editAnneAndPost,
                  {"beforeEdit", "afterEdit", "beforePost", "beforeCancel", "afterCancel"},
                  Outcome::Aborts,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla"})},
        EventCase{"cancel_inside_before_post_without_abort",
                  refuseIn(&DataSet::Events::beforePost, "beforePost", true, false),
                  editAnneAndPost,
                  {"beforeEdit", "afterEdit", "beforePost", "beforeCancel", "afterCancel"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla"})},
        EventCase{"scroll_posts_a_pending_edit",
                  nullptr,
                  editAnneAndNext,
                  {"beforeEdit", "afterEdit", "beforePost", "afterPost", "beforeScroll", "afterScroll"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anne", "Bert", "Carla"}),
                  2},
        EventCase{"refused_post_stops_the_scroll",
                  refuseIn(&DataSet::Events::beforePost, "beforePost"),
                  editAnneAndNext,
                  {"beforeEdit", "afterEdit", "beforePost"},
                  Outcome::Aborts,
                  DataSetState::Edit,
                  {},
                  1},
        EventCase{"untouched_new_row_is_dropped_on_scroll",
                  [](Table& t, EventLog& log) {
                      // This handler sets PMark on the new row, yet the next line expects the row
                      // to be unmodified. A value set in onNewRecord does not count as an edit, so
                      // the move drops the row with a cancel instead of posting it.
                      t.events().onNewRecord.reset();
                      t.events().onNewRecord = [&log](DataSet& set) {
                          log.events.emplace_back("onNewRecord");
                          set.fieldByName(QStringLiteral("PMark")).setAsString(QStringLiteral("F"));
                      };
                  },
                  [](Table& t) {
                      t.insert();
                      EXPECT_FALSE(t.modified());
                      t.next();
                  },
                  {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "beforeCancel",
                   "afterCancel", "beforeScroll", "afterScroll"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla"}),
                  2},
        EventCase{"delete_leaves_the_cursor_on_the_next_row",
                  nullptr,
                  [](Table& t) {
                      t.next();
                      t.remove();
                      // Bert, row 2, is removed. The cursor lands on the next row, Carla, which
                      // takes record number 2.
                      EXPECT_EQ(titel(t).asString(), QStringLiteral("Carla"));
                  },
                  {"beforeScroll", "afterScroll", "beforeDelete", "beforeScroll", "afterDelete", "afterScroll"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anna", "Carla"}),
                  2},
        EventCase{"delete_of_the_last_row_goes_to_the_new_last",
                  nullptr,
                  [](Table& t) {
                      t.last();
                      t.remove();
                      // Carla, row 3, is removed. No row follows it, so the cursor goes back to
                      // Bert, record number 2.
                      EXPECT_EQ(titel(t).asString(), QStringLiteral("Bert"));
                  },
                  {"beforeScroll", "afterScroll", "beforeDelete", "beforeScroll", "afterDelete", "afterScroll"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert"}),
                  2},
        EventCase{"abort_in_before_delete_keeps_the_row",
                  refuseIn(&DataSet::Events::beforeDelete, "beforeDelete"),
                  [](Table& t) { t.remove(); },
                  {"beforeDelete"},
                  Outcome::Aborts,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla"}),
                  1},
        EventCase{"delete_while_inserting_cancels",
                  nullptr,
                  [](Table& t) {
                      t.insert();
                      setTitle("Dora")(t);
                      // Removing an unposted new row cancels it: beforeCancel and afterCancel
                      // fire, and no delete event does.
                      t.remove();
                  },
                  {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "beforeCancel",
                   "afterCancel"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla"})},
        EventCase{"edit_in_edit_state_does_nothing",
                  nullptr,
                  [](Table& t) {
                      t.edit();
                      setTitle("Anne")(t);
                      // A second edit while already in Edit fires nothing and keeps the changed
                      // title.
                      t.edit();
                      EXPECT_EQ(titel(t).asString(), QStringLiteral("Anne"));
                  },
                  {"beforeEdit", "afterEdit"},
                  Outcome::Returns,
                  DataSetState::Edit,
                  {}},
        EventCase{"edit_in_insert_state_does_nothing",
                  nullptr,
                  [](Table& t) {
                      t.insert();
                      // Edit during an insert fires nothing and leaves the new row in Insert.
                      t.edit();
                  },
                  {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"},
                  Outcome::Returns,
                  DataSetState::Insert,
                  {}},
        EventCase{"abort_in_before_insert",
                  refuseIn(&DataSet::Events::beforeInsert, "beforeInsert"),
                  [](Table& t) { t.insert(); },
                  {"beforeInsert"},
                  Outcome::Aborts,
                  DataSetState::Browse,
                  {}},
        EventCase{"refusal_in_on_new_record_returns_to_browse",
                  refuseIn(&DataSet::Events::onNewRecord, "onNewRecord"),
                  [](Table& t) {
                      t.next();
                      // A refusal in onNewRecord undoes the insert without afterInsert or
                      // afterScroll, back in Browse on row 2.
                      t.insert();
                  },
                  {"beforeScroll", "afterScroll", "beforeInsert", "beforeScroll", "onNewRecord"},
                  Outcome::Aborts,
                  DataSetState::Browse,
                  utf8List({"Anna", "Bert", "Carla"}),
                  2},
        EventCase{"write_error_goes_to_on_post_error",
                  [](Table& t, EventLog& log) {
                      t.fieldByName(QStringLiteral("Titel"));
                      // Setting the action to Abort turns the failed write into an Abort rather
                      // than an Error, and the set stays in Edit with the change pending.
                      t.events().onPostError = [&log](DataSet&, const Error&, ErrorAction& action) {
                          log.events.emplace_back("onPostError");
                          action = ErrorAction::Abort;
                      };
                      // A trigger in the file rejects an update that sets Titel to 'Dora', so the
                      // post fails at the database write, after beforePost.
                      t.database()->exec(QStringLiteral(
                          "CREATE TRIGGER no_dora BEFORE UPDATE ON buch WHEN NEW.Titel = 'Dora' "
                          "BEGIN SELECT RAISE(ABORT, 'nein'); END"));
                  },
                  [](Table& t) {
                      t.edit();
                      setTitle("Dora")(t);
                      t.post();
                  },
                  {"beforeEdit", "afterEdit", "beforePost", "onPostError"},
                  Outcome::Aborts,
                  DataSetState::Edit,
                  utf8List({"Anna", "Bert", "Carla"})},
        EventCase{"next_at_the_end_sets_eof",
                  nullptr,
                  [](Table& t) {
                      // last() alone already sets eof. Moving onto the last row with moveBy(1)
                      // does not; only the next moveBy, which moves 0 rows, does. Each of these
                      // four moves fires a scroll pair, even the one that moves nothing.
                      t.last();
                      EXPECT_TRUE(t.eof());
                      t.prior();
                      EXPECT_FALSE(t.eof());
                      EXPECT_EQ(t.moveBy(1), 1);
                      EXPECT_FALSE(t.eof());  // on the last row, not beyond it
                      EXPECT_EQ(t.moveBy(1), 0);
                      EXPECT_TRUE(t.eof());
                  },
                  {"beforeScroll", "afterScroll", "beforeScroll", "afterScroll", "beforeScroll", "afterScroll",
                   "beforeScroll", "afterScroll"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  {},
                  3},
        EventCase{"refresh",
                  nullptr,
                  [](Table& t) { t.refresh(); },
                  {"beforeRefresh", "afterRefresh"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  {},
                  1},
        EventCase{"close_and_open",
                  nullptr,
                  [](Table& t) {
                      // Reopening fires afterScroll after afterOpen, with no beforeScroll, and
                      // lands on record 1.
                      t.close();
                      t.open();
                  },
                  {"beforeClose", "afterClose", "beforeOpen", "afterOpen", "afterScroll"},
                  Outcome::Returns,
                  DataSetState::Browse,
                  {},
                  1}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// No rows are added, so edit on the empty set becomes an insert and fires exactly the insert
// events.
TEST_F(DbFixture, EditOnAnEmptySetInserts) {
    auto table = openBooks();
    EventLog log;
    log.attach(*table);
    table->edit();
    EXPECT_EQ(table->state(), DataSetState::Insert);
    EXPECT_EQ(log.events, (std::vector<std::string>{"beforeInsert", "beforeScroll", "onNewRecord",
                                                    "afterInsert", "afterScroll"}));
}

TEST_F(DbFixture, OpenOfAnEmptySetHasNoScroll) {
    // Opens buch directly, with no rows, and attaches the log before the open, so the open events
    // are recorded.
    Table table(&db, QStringLiteral("buch"));
    EventLog log;
    log.attach(table);
    table.open();
    EXPECT_EQ(log.events, (std::vector<std::string>{"beforeOpen", "afterOpen"}));
    EXPECT_TRUE(table.isEmpty());
    EXPECT_TRUE(table.bof());
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recNo(), 0);
    // On an empty set remove fails with Error, not with a refusal.
    EXPECT_THROW(table.remove(), Error);
}

} // namespace
} // namespace kolvu::db::test
