// A run over marked rows: each row through the rules, the refused ones rolled
// back alone and named, and nothing written until the run ends.

#include "bulkedit/BulkChange.h"

#include "platform/db/Bulk.h"
#include "tests/data/rules/RulesFixture.h"

#include <sqlite3.h>

namespace kolvu::test {
namespace {

// Three readers in two classes, with every right granted to the user. Bert's group is what makes
// the rules refuse him, so each run over all three rows has exactly one refusal.
class BulkChangeTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        grantAllRights();
        m_anna = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Adler")},
                               {QStringLiteral("Vorname"), QStringLiteral("Anna")},
                               {QStringLiteral("Klasse"), QStringLiteral("3a")}});
        // Group 1 has every right: without a user name and password the rules refuse to save him.
        m_bert = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Bauer")},
                               {QStringLiteral("Vorname"), QStringLiteral("Bert")},
                               {QStringLiteral("Klasse"), QStringLiteral("3a")},
                               {QStringLiteral("usergruppe"), 1}});
        m_cleo = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Conrad")},
                               {QStringLiteral("Vorname"), QStringLiteral("Cleo")},
                               {QStringLiteral("Klasse"), QStringLiteral("3b")}});
    }

    // Bookmarks in the order the ids are given, by moving tblKind to each row. A missing id fails
    // the test here rather than later in the run.
    QList<db::Bookmark> marks(std::initializer_list<int> ids) {
        QList<db::Bookmark> result;
        for (int id : ids) {
            EXPECT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), id));
            result << dm().tblKind.bookmark();
        }
        return result;
    }
    // The label of a row in the refusal list, e.g. "Bauer, Bert", followed by ": " and the reason.
    static QString name(const db::DataSet& row) {
        return row.fieldByName(QStringLiteral("Name")).asString() + QStringLiteral(", ") +
               row.fieldByName(QStringLiteral("Vorname")).asString();
    }
    static void newClass(db::DataSet& row) {
        row.fieldByName(QStringLiteral("Klasse")).setAsString(QStringLiteral("4c"));
    }
    // Reads the stored value through the fixture's column helper rather than through tblKind. The
    // first test relies on it still seeing 3a while the run is open.
    QString klasse(int id) { return column(QStringLiteral("kind"), QStringLiteral("Klasse"), id).toString(); }

    int m_anna = 0;
    int m_bert = 0;
    int m_cleo = 0;
};

TEST_F(BulkChangeTest, ARefusedRowIsNamedAndTheOthersAreChangedTogether) {
    // Before the end of the run another computer sees no change at all.
    QStringList seenMeanwhile;
    // The progress callback runs once per row, three times here. It records what is stored for
    // Anna at each call and returns true so the run goes on.
    BulkRun run(dm().tblKind, &BulkChangeTest::name, [&](int handled, int) {
        seenMeanwhile << klasse(m_anna);
        return true;
    });
    // Bert sits in the middle of the marks, so rows on both sides of the refused one must still be
    // written.
    const BulkOutcome outcome = run.change(marks({m_cleo, m_bert, m_anna}), &BulkChangeTest::newClass);

    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(outcome.notDone(), 1);
    ASSERT_EQ(outcome.refused.size(), 1);
    // The rule's notice goes into the list, not into a box of its own.
    EXPECT_TRUE(
        outcome.refused.first().startsWith(QStringLiteral("Bauer, Bert: Leser deren Benutzergruppe")));
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_EQ(klasse(m_anna), QStringLiteral("4c"));
    EXPECT_EQ(klasse(m_bert), QStringLiteral("3a"));
    EXPECT_EQ(klasse(m_cleo), QStringLiteral("4c"));
    EXPECT_EQ(seenMeanwhile, (QStringList{QStringLiteral("3a"), QStringLiteral("3a"), QStringLiteral("3a")}));
    // The table shows what the file holds, also for the refused row.
    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), m_bert));
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Klasse")).asString(), QStringLiteral("3a"));
    // After the run the table is out of editing and the database has no open transaction, even
    // though one row was refused.
    EXPECT_FALSE(dm().tblKind.isEditing());
    EXPECT_FALSE(dm().Database1.inTransaction());
}

TEST_F(BulkChangeTest, ACancelHalfWayLeavesEveryRowAsItWas) {
    // The callback returns false once two rows are handled. The cancel undoes even the rows
    // already changed, so done is 0.
    BulkRun run(dm().tblKind, &BulkChangeTest::name, [](int handled, int) { return handled < 2; });
    const BulkOutcome outcome = run.change(marks({m_anna, m_cleo, m_bert}), &BulkChangeTest::newClass);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.done, 0);
    for (int id : {m_anna, m_cleo, m_bert}) {
        // Cleo was created in 3b and the others in 3a. Both stay as created.
        EXPECT_EQ(klasse(id), id == m_cleo ? QStringLiteral("3b") : QStringLiteral("3a"));
    }
    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), m_anna));
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Klasse")).asString(), QStringLiteral("3a"));
    EXPECT_FALSE(dm().Database1.inTransaction());
}

TEST_F(BulkChangeTest, AnErrorOfOneRowIsListedWithItsReason) {
    BulkRun run(dm().tblKind, &BulkChangeTest::name);
    // An error from the change itself, without an SQLite code, counts as a refusal of that one row
    // and does not end the run.
    const BulkOutcome outcome = run.change(marks({m_anna, m_cleo}), [this](db::DataSet& row) {
        if (row.fieldByName(QStringLiteral("Id")).asInteger() == m_cleo) {
            throw db::Error(QStringLiteral("passt nicht\r\nmehr"));
        }
        newClass(row);
    });
    EXPECT_EQ(outcome.done, 1);
    // The line break in the error text becomes a single space, so each refusal stays on one line
    // of the list.
    EXPECT_EQ(outcome.refused, QStringList{QStringLiteral("Conrad, Cleo: passt nicht mehr")});
    EXPECT_EQ(klasse(m_anna), QStringLiteral("4c"));
    EXPECT_EQ(klasse(m_cleo), QStringLiteral("3b"));
}

// A full disk or a locked file is no fault of one row: the run ends and writes nothing.
TEST_F(BulkChangeTest, AnErrorOfTheFileEndsTheRunWithNothingWritten) {
    BulkRun run(dm().tblKind, &BulkChangeTest::name);
    EXPECT_THROW(run.change(marks({m_anna, m_cleo}),
                            [this](db::DataSet& row) {
                                if (row.fieldByName(QStringLiteral("Id")).asInteger() == m_cleo) {
                                    // With SQLITE_FULL as its code the error leaves the run as an
                                    // exception. Anna's change made before it is not written
                                    // either.
                                    throw db::Error(QStringLiteral("Die Platte ist voll."), SQLITE_FULL);
                                }
                                newClass(row);
                            }),
                 db::Error);
    EXPECT_EQ(klasse(m_anna), QStringLiteral("3a"));
    EXPECT_EQ(klasse(m_cleo), QStringLiteral("3b"));
    EXPECT_FALSE(dm().tblKind.isEditing());
    EXPECT_FALSE(dm().Database1.inTransaction());
}

TEST_F(BulkChangeTest, DeletesPassTheDeleteRulesRowByRow) {
    // A copy lent to Cleo makes the delete rules refuse her, while Anna has nothing lent and is
    // deleted.
    addCopyRow({{QStringLiteral("Kind_id"), m_cleo}});
    QList<int> progress;
    BulkRun run(dm().tblKind, &BulkChangeTest::name, [&](int, int deleted) {
        progress << deleted;
        return true;
    });
    const BulkOutcome outcome = run.remove(marks({m_cleo, m_anna}));
    EXPECT_EQ(outcome.done, 1);
    ASSERT_EQ(outcome.refused.size(), 1);
    EXPECT_TRUE(
        outcome.refused.first().startsWith(QStringLiteral("Conrad, Cleo: Der Datensatz Conrad,Cleo")));
    // The callback's second argument is the number deleted so far: 0 after the refused Cleo, 1
    // after Anna.
    EXPECT_EQ(progress, (QList<int>{0, 1}));
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Id = :id"), {{QStringLiteral("id"), m_anna}}),
        0);
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Id = :id"), {{QStringLiteral("id"), m_cleo}}),
        1);
}

TEST_F(BulkChangeTest, ACommitThatFailsLeavesNoTransactionOpen) {
    {
        // A unit of work outside BulkRun. Its update succeeds as a step and only the commit is
        // made to fail.
        db::UnitOfWork work(dm().Database1);
        ASSERT_TRUE(work.step([&] {
            dm().Database1.exec(QStringLiteral("UPDATE kind SET Klasse = '9z' WHERE Id = :id"),
                                QVariantMap{{QStringLiteral("id"), m_anna}});
        }));
        // Another computer still reading keeps the commit from writing.
        db::Statement reading(sql(), QStringLiteral("SELECT Id FROM kind"));
        // Stepping to the first row keeps the read open on the sql() connection while commit runs.
        ASSERT_TRUE(reading.next());
        EXPECT_THROW(work.commit(), db::Error);
    }
    EXPECT_FALSE(dm().Database1.inTransaction());
    // Leaving the scope undoes the update, so Anna's class is back to 3a and no transaction is
    // left.
    EXPECT_EQ(klasse(m_anna), QStringLiteral("3a"));
}

} // namespace
} // namespace kolvu::test
