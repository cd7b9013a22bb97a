// The log check: loans that the copy's next log row follows with another loan.

#include "tests/data/dm/DataModuleFixture.h"

#include "common/StringTable.h"
#include "data/LoanLogCheck.h"

namespace kolvu::test {
namespace {

// log() appends protokoll rows, and actions() reads the whole log back as "copy:action" strings in
// Id order, so a test can compare the log before and after the check.
class LogCheckTest : public DataModuleTest {
protected:
    // Log rows in the order written: (copy, action).
    void log(const QList<std::pair<int, QString>>& rows) {
        for (const auto& [copy, action] : rows) {
            // Every row gets the same date and reader 1. Only the order of insertion tells the
            // rows apart.
            exec(QStringLiteral(
                     "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES ('2024-03-01', :a, "
                     "1, :b)"),
                 {{QStringLiteral("a"), action}, {QStringLiteral("b"), copy}});
        }
    }
    QStringList actions() {
        QStringList list;
        for (const QVariantList& row :
             sql().select(QStringLiteral("SELECT Buch_id, Aktion FROM protokoll ORDER BY Id")).rows) {
            list << row.value(0).toString() + QLatin1Char(':') + row.value(1).toString();
        }
        return list;
    }
};

// These three are the action words the cases are built from. L is a loan, R a return, and O a loan
// marked as having had no return.
const QString L = QStringLiteral("Ausleihe");
const QString R = QString::fromUtf8("Rückgabe");
const QString O = QString::fromUtf8("Ohne_Rückgabe");

// Prefixes each word with the copy id, matching the format actions() produces.
QStringList of(int copy, const QStringList& words) {
    QStringList list;
    for (const QString& word : words) {
        list << QString::number(copy) + QLatin1Char(':') + word;
    }
    return list;
}

// In every case, a loan is turned into O when that copy's next log row is another loan, and the
// copy's last loan stays L. For example {L, R, L, L}: the first loan is followed by R and stays,
// the third is followed by L and becomes O, and the fourth is last and stays.
TEST_F(LogCheckTest, MarksEveryLoanThatAnotherLoanOfTheCopyFollows) {
    const struct {
        const char* name;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"two loans", {L, L}, {O, L}},
        {"loan and return", {L, R}, {L, R}},
        {"still lent", {L}, {L}},
        {"three loans", {L, L, L}, {O, O, L}},
        {"return between", {L, R, L, L}, {L, R, O, L}},
        {"marked before", {O, L}, {O, L}},
        // Only the fixed words count: a word of another language is no loan.
        {"other language", {L, QStringLiteral("Loan"), L}, {L, QStringLiteral("Loan"), L}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so that each case sees exactly one copy and only its own rows.
        exec(QStringLiteral("DELETE FROM protokoll"));
        exec(QStringLiteral("DELETE FROM buch"));
        const int copy = addCopy(QStringLiteral("Tintenherz"));
        QList<std::pair<int, QString>> rows;
        for (const QString& word : c.before) {
            rows.append({copy, word});
        }
        log(rows);
        markLoansWithoutReturn(sql());
        EXPECT_EQ(actions(), of(copy, c.after));
    }
}

TEST_F(LogCheckTest, EachCopyIsCheckedOnItsOwnRows) {
    const int a = addCopy(QStringLiteral("A"));
    const int b = addCopy(QStringLiteral("B"));
    // A copy that is no longer in the catalogue keeps its rows.
    const int gone = 9999;
    // The rows are interleaved. Copy a's first loan is followed later by its own second loan, so
    // it becomes O. Copy b's loan is followed by a return, so it stays. Copy 9999 has no copy row,
    // so its two loans stay unchanged. That makes one row changed in total.
    log({{a, L}, {b, L}, {gone, L}, {a, L}, {gone, L}, {b, R}});
    int lastDone = 0;
    int total = 0;
    const int changed = markLoansWithoutReturn(sql(), [&](int done, int all) {
        lastDone = done;
        total = all;
    });
    EXPECT_EQ(changed, 1);
    const QString sa = QString::number(a);
    const QString sb = QString::number(b);
    EXPECT_EQ(actions(), (QStringList{sa + QLatin1Char(':') + O, sb + QLatin1Char(':') + L,
                                      QStringLiteral("9999:") + L, sa + QLatin1Char(':') + L,
                                      QStringLiteral("9999:") + L, sb + QLatin1Char(':') + R}));
    // The progress callback's last report is 2 of 2, which matches the two copies written to buch.
    EXPECT_EQ(total, 2);
    EXPECT_EQ(lastDone, 2);
}

TEST_F(LogCheckTest, TheDataModulesCheckShowsItsProgressAndTheChangedLog) {
    TdmVudadov& module = startedDataModule();
    const int copy = addCopy(QStringLiteral("Tintenherz"));
    log({{copy, L}, {copy, L}});
    module.tblProtokoll.refresh();
    // The log table is filtered on purpose, so the test can check that the module's check removes
    // the filter.
    module.tblProtokoll.setFilter(QStringLiteral("Aktion = 'Ausleihe'"));
    module.tblProtokoll.setFiltered(true);
    QStringList calls;
    // Used as the context object of the three connections, which end when it goes out of scope at
    // the end of the test.
    QObject progress;
    QObject::connect(&module, &TdmVudadov::progressBegun, &progress,
                     [&](const QString& label, int maximum, bool fresh) {
                         calls << QStringLiteral("begin %1 %2 %3").arg(label).arg(maximum).arg(int(fresh));
                     });
    QObject::connect(&module, &TdmVudadov::progressAt, &progress,
                     [&](int position) { calls << QStringLiteral("at %1").arg(position); });
    QObject::connect(&module, &TdmVudadov::progressEnded, &progress, [&] { calls << QStringLiteral("end"); });

    module.PruefeStatistik();

    // One copy gives a maximum of 1. The fresh flag is 0, positions 0 and 1 are reported, and then
    // the progress ends.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("begin %1 1 0").arg(S(64706)), QStringLiteral("at 0"),
                                  QStringLiteral("at 1"), QStringLiteral("end")}));
    EXPECT_FALSE(module.tblProtokoll.filtered());
    module.tblProtokoll.first();
    // The first of the two loans has been rewritten in the module's table as a loan without
    // return.
    EXPECT_EQ(module.tblProtokoll.fieldByName(QStringLiteral("Aktion")).asString(), O);
}

TEST_F(LogCheckTest, TheDataModulesCheckNeedsTheDatabase) {
    // The module is made but not started, and the check throws db::Error.
    TdmVudadov& module = makeDataModule();
    EXPECT_THROW(module.PruefeStatistik(), db::Error);
}

} // namespace
} // namespace kolvu::test
