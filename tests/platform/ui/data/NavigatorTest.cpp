// The navigator: which buttons are enabled (by the data set's state and by
// code), what they do, the question before a delete, and errors.

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/data/DBNavigator.h"
#include "tests/platform/ui/data/DbUiFixture.h"

#include <QToolButton>

namespace kolvu::ui::testing {
namespace {

using db::DataSetState;

// Tests DBNavigator on the fixture's table. It covers which buttons are enabled in each data set
// state, and how a button disabled by code stays off on top of that. It also covers what each
// button does, the confirmation before a delete, how engine errors and aborts are reported, and
// the hints and visibility of the buttons. enabled turns the buttons into a ten-character string,
// a letter for an enabled button and a dash for a disabled one. It also checks that each tool
// button's own enabled flag agrees with the navigator.
class NavigatorTest : public DbUiTest {
protected:
    // "F P N L I D E S C R" of the enabled buttons, "-" for disabled ones.
    static QString enabled(const DBNavigator& navigator) {
        // The letters follow button order: First, Prior, Next, Last, Insert, Delete, Edit, Post,
        // Cancel, Refresh. NavButton(i) picks the button for each one.
        static const char letters[] = "FPNLIDESCR";
        QString shown;
        for (int i = 0; i < NavButtonCount; ++i) {
            shown += navigator.isButtonEnabled(NavButton(i)) ? QLatin1Char(letters[i]) : QLatin1Char('-');
            // The tool button itself must show the same state the navigator reports.
            EXPECT_EQ(navigator.button(NavButton(i))->isEnabled(), navigator.isButtonEnabled(NavButton(i)));
        }
        return shown;
    }
};

TEST_F(NavigatorTest, EnablesButtonsByTheDataSetsState) {
    DBNavigator navigator(source.get());
    struct Step {
        const char* what;
        std::function<void(DbUiTest&)> act;
        QString expected;
    };
    // The steps run in turn on one table, each starting from the state the previous step left.
    const std::vector<Step> steps{
        {"opened, first row", [](DbUiTest&) {}, QStringLiteral("--NLIDE--R")},
        {"a middle row", [](DbUiTest& t) { t.table->next(); }, QStringLiteral("FPNLIDE--R")},
        {"last row", [](DbUiTest& t) { t.table->last(); }, QStringLiteral("FP--IDE--R")},
        {"editing", [](DbUiTest& t) { t.table->edit(); }, QStringLiteral("FP---D-SCR")},
        {"inserting", [](DbUiTest& t) { t.table->insert(); }, QStringLiteral("FPNL-D-SCR")},
        // Back on the last row: nothing lies ahead.
        {"cancelled", [](DbUiTest& t) { t.table->cancel(); }, QStringLiteral("FP--IDE--R")},
        {"a filter leaves one row",
         [](DbUiTest& t) {
             // Only Beta passes the filter, so there is nowhere to move.
             t.table->setFilter(QStringLiteral("Titel = 'Beta'"));
             t.table->setFiltered(true);
         },
         QStringLiteral("----IDE--R")},
        {"a filter leaves two rows, on the first",
         [](DbUiTest& t) {
             t.table->setFilter(QStringLiteral("Titel = 'Beta' OR Titel = 'Delta'"));
             t.table->first();
         },
         QStringLiteral("--NLIDE--R")},
        {"no filter, on the first row",
         [](DbUiTest& t) {
             t.table->setFiltered(false);
             t.table->first();
         },
         QStringLiteral("--NLIDE--R")},
        {"read-only",
         [](DbUiTest& t) {
             // Reopened read-only: Insert, Delete and Edit go off, while moving and Refresh stay
             // on.
             t.table->close();
             t.table->setReadOnly(true);
             t.table->open();
         },
         QStringLiteral("--NL-----R")},
        {"closed", [](DbUiTest& t) { t.table->close(); }, QStringLiteral("----------")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The step gets the fixture so that it can reach the table.
        step.act(*this);
        EXPECT_EQ(enabled(navigator), step.expected);
    }
}

TEST_F(NavigatorTest, EmptyDataSetHasNothingToDelete) {
    // With the table emptied by SQL and refreshed, Delete and moving are off, while Insert, Edit
    // and Refresh stay on.
    db.exec(QStringLiteral("DELETE FROM buch"));
    table->refresh();
    DBNavigator navigator(source.get());
    EXPECT_EQ(enabled(navigator), QStringLiteral("----I-E--R"));
}

TEST_F(NavigatorTest, CodeDisablesButtonsOnTopOfTheState) {
    DBNavigator navigator(source.get());
    // Without the right to write: no insert, delete or edit.
    for (NavButton b : {NavButton::Insert, NavButton::Delete, NavButton::Edit}) {
        navigator.setButtonEnabled(b, false);
    }
    EXPECT_EQ(enabled(navigator), QStringLiteral("--NL-----R"));
    // A click on a button disabled by code does nothing and returns false.
    EXPECT_FALSE(navigator.btnClick(NavButton::Insert));
    EXPECT_FALSE(navigator.btnClick(NavButton::Delete));
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(storedCount(), 4);

    // A right given back counts only where the state allows it too.
    navigator.setButtonEnabled(NavButton::Edit, true);
    navigator.setButtonEnabled(NavButton::Post, false);
    // Edit is enabled again, but Post is now disabled by code, so only Cancel of the Post and
    // Cancel pair comes on.
    ASSERT_TRUE(navigator.btnClick(NavButton::Edit));
    EXPECT_EQ(enabled(navigator), QStringLiteral("--NL----CR"));
    // buttonAllowed reports the setting made by code, while isButtonEnabled combines it with the
    // state. While editing, Edit is allowed but off.
    EXPECT_TRUE(navigator.buttonAllowed(NavButton::Edit));
    EXPECT_FALSE(navigator.isButtonEnabled(NavButton::Edit));

    // Disabling the whole navigator turns every button off, whatever the state or the code
    // settings say.
    navigator.setEnabled(false);
    EXPECT_EQ(enabled(navigator), QStringLiteral("----------"));
}

TEST_F(NavigatorTest, ButtonsRunTheirActions) {
    DBNavigator navigator(source.get());
    QList<NavButton> clicked;
    // Collects each button the navigator reports as clicked.
    QObject::connect(&navigator, &DBNavigator::clicked, [&](NavButton b) { clicked << b; });
    ASSERT_TRUE(navigator.btnClick(NavButton::Last));
    EXPECT_EQ(currentId(), 4);
    ASSERT_TRUE(navigator.btnClick(NavButton::Prior));
    EXPECT_EQ(currentId(), 3);
    ASSERT_TRUE(navigator.btnClick(NavButton::First));
    EXPECT_EQ(currentId(), 1);
    ASSERT_TRUE(navigator.btnClick(NavButton::Next));
    EXPECT_EQ(currentId(), 2);
    ASSERT_TRUE(navigator.btnClick(NavButton::Insert));
    field("Titel").setAsString(QStringLiteral("Neu"));
    ASSERT_TRUE(navigator.btnClick(NavButton::Post));
    EXPECT_EQ(storedCount(), 5);
    ASSERT_TRUE(navigator.btnClick(NavButton::Edit));
    field("Titel").setAsString(QStringLiteral("Verworfen"));
    ASSERT_TRUE(navigator.btnClick(NavButton::Cancel));
    // Cancel restores the value posted two steps before.
    EXPECT_EQ(field("Titel").asString(), QStringLiteral("Neu"));
    // The row is changed behind the data set's back, so only Refresh brings the new title in.
    db.exec(QStringLiteral("UPDATE buch SET Titel = 'Anderswo' WHERE Id = 1"));
    ASSERT_TRUE(navigator.btnClick(NavButton::Refresh));
    table->first();
    EXPECT_EQ(field("Titel").asString(), QStringLiteral("Anderswo"));
    // Each successful btnClick emitted clicked once: nine clicks, starting with Last.
    EXPECT_EQ(clicked.size(), 9);
    EXPECT_EQ(clicked.first(), NavButton::Last);
}

TEST_F(NavigatorTest, DeleteAsksFirst) {
    DBNavigator navigator(source.get());
    // Record 2 is id 2.
    table->setRecNo(2);
    dialogs().expectExactMessage(MsgType::Confirmation, QStringLiteral("Datensatz löschen?"), No);
    EXPECT_FALSE(navigator.btnClick(NavButton::Delete));
    EXPECT_EQ(storedCount(), 4);
    dialogs().expectExactMessage(MsgType::Confirmation, QStringLiteral("Datensatz löschen?"), Yes);
    EXPECT_TRUE(navigator.btnClick(NavButton::Delete));
    EXPECT_EQ(storedCount(), 3);
    // stored gives null once id 2 is gone from the database.
    EXPECT_TRUE(stored(2, "Titel").isNull());
    EXPECT_EQ(currentId(), 3); // the next row
    ASSERT_FALSE(dialogs().shown().isEmpty());
    // The last question offered Yes and No.
    EXPECT_EQ(dialogs().shown().last().buttons, Yes | No);
}

TEST_F(NavigatorTest, ShowsEngineErrorsAndStaysSilentOnAbort) {
    DBNavigator navigator(source.get());
    // An engine error thrown before the delete is shown as an error box carrying its text, and the
    // row stays.
    table->events().beforeDelete = [](db::DataSet&) {
        throw db::Error(QStringLiteral("Das Buch ist ausgeliehen."));
    };
    // An abort stops the post without any box and leaves the data set in Edit state.
    table->events().beforePost = [](db::DataSet&) { db::abort(); };
    // The delete asks first, so the confirmation is expected before the error.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("löschen"), Yes);
    dialogs().expectExactMessage(MsgType::Error, QStringLiteral("Das Buch ist ausgeliehen."));
    EXPECT_FALSE(navigator.btnClick(NavButton::Delete));
    EXPECT_EQ(storedCount(), 4);

    ASSERT_TRUE(navigator.btnClick(NavButton::Edit));
    field("Titel").setAsString(QStringLiteral("Nicht gespeichert"));
    EXPECT_FALSE(navigator.btnClick(NavButton::Post)); // no box
    EXPECT_EQ(table->state(), DataSetState::Edit);

    // A hook that runs before a button's action can abort that action too, so Cancel then changes
    // nothing.
    navigator.beforeAction = [](NavButton b) {
        if (b == NavButton::Cancel) {
            db::abort();
        }
    };
    EXPECT_FALSE(navigator.btnClick(NavButton::Cancel));
    EXPECT_EQ(table->state(), DataSetState::Edit);
}

TEST_F(NavigatorTest, ShowsTheChosenButtonsWithGermanHints) {
    DBNavigator navigator(source.get());
    // Only the four chosen buttons are shown.
    navigator.setVisibleButtons({NavButton::Insert, NavButton::Delete, NavButton::Post, NavButton::Cancel});
    EXPECT_FALSE(navigator.isButtonVisible(NavButton::First));
    EXPECT_TRUE(navigator.isButtonVisible(NavButton::Post));
    // The buttons come with German hints by default.
    EXPECT_EQ(navigator.buttonHint(NavButton::Next), QStringLiteral("Nächster Datensatz"));
    EXPECT_EQ(navigator.buttonHint(NavButton::Delete), QStringLiteral("Datensatz löschen"));
    navigator.setButtonHint(NavButton::Post, QStringLiteral("Speichern"));
    // A changed hint becomes the button's tool tip.
    EXPECT_EQ(navigator.button(NavButton::Post)->toolTip(), QStringLiteral("Speichern"));
    // Pressing a button leaves the focus where the user types.
    EXPECT_EQ(navigator.button(NavButton::Post)->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace kolvu::ui::testing
