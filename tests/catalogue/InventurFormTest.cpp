// The stock-taking window as the main window's command opens it and the
// scanner drives it.

#include "catalogue/CatalogueCommands.h"
#include "catalogue/TfrmInventur.h"
#include "commands/CommandIds.h"
#include "commands/CommandRegistry.h"
#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/ui/ScanEdit.h"
#include "tests/catalogue/StockFixture.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace kolvu::test {
namespace {

// scan first asserts that the entry field is enabled, then types the code and presses Return. memo
// splits the log into non-empty lines, and summary reads the five count labels in order from
// lblGesamt to lblRueckgabe.
class InventurFormTest : public StockTest {
protected:
    void scan(TfrmInventur& form, const QString& code) {
        ASSERT_TRUE(form.Edit1->isEnabled());
        QTest::keyClicks(form.Edit1, code);
        QTest::keyClick(form.Edit1, Qt::Key_Return);
    }
    static QStringList memo(const TfrmInventur& form) {
        return form.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QStringList summary(const TfrmInventur& form) {
        return {form.lblGesamt->text(), form.lblGeprueft->text(), form.lblVerliehen->text(),
                form.lblOffen->text(), form.lblRueckgabe->text()};
    }
};

// commands.run opens the window modally and blocks. The test body therefore runs from a zero-delay
// timer that fires inside the modal loop, finds the window as the top modal form and ends with
// Cancel, which lets run return.
TEST_F(InventurFormTest, TheCommandOpensTheWindowWhereScansAreRecordedAndCounted) {
    // Momo is lent to m_anna and is found later by scanning 17.
    const int momo = addShelfCopy(QStringLiteral("Momo"), QStringLiteral("2000001000011"), 17, m_anna, {}, 5);
    addShelfCopy(QStringLiteral("Jim Knopf"), QStringLiteral("2000001000028"), 18);
    addShelfCopy(QStringLiteral("Ronja"), QStringLiteral("2000001000035"), 19);
    TdmVudadov& module = start();
    ASSERT_TRUE(module.tblBuch.locate(QStringLiteral("Id"), momo));
    CommandRegistry commands(module);
    registerCatalogueCommands(commands);
    const QString exported = tempPath(QStringLiteral("InvExp.csv"));

    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* form = dynamic_cast<TfrmInventur*>(ui::Form::topModalForm());
        ASSERT_NE(form, nullptr);
        // ran shows that the body was reached, because a failed assertion inside the lambda only
        // returns from the lambda.
        ran = true;
        // The activation shows the summary and puts the focus into the entry field.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->lblGesamt->text() == QStringLiteral("3") && form->Edit1->hasFocus(); }, 5000));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Inventur"));
        EXPECT_EQ(form->GroupBox1->title(), QStringLiteral("Zusammenfassung"));
        // Three copies in all: none checked, Momo lent, the other two open.
        EXPECT_EQ(summary(*form), (QStringList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("1"),
                                               QStringLiteral("2"), QStringLiteral("0")}));

        // A copy on the shelf shows its title and author; the field is emptied and keeps the focus
        // for the next scan.
        scan(*form, QStringLiteral("2000001000028"));
        EXPECT_EQ(form->lblTitel->text(), QStringLiteral("Jim Knopf, Michael Ende"));
        EXPECT_EQ(form->lblStatus->text(), S(64679));
        EXPECT_EQ(form->Edit1->text(), QString());
        EXPECT_TRUE(form->Edit1->hasFocus());

        // Scanning the lent Momo raises the expected message and moves Momo from lent to return:
        // checked 2, lent 0, open 1, return 1.
        dialogs().expectMessage(MsgType::Information, S(64676));
        scan(*form, QStringLiteral("17"));
        EXPECT_EQ(form->lblStatus->text(), QStringLiteral("ausgeliehen an: Anna Adler, Ulm, Hauptstr. 1"));
        EXPECT_EQ(summary(*form), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("0"),
                                               QStringLiteral("1"), QStringLiteral("1")}));
        // An unknown code only shows a message; the log keeps its two lines.
        dialogs().expectExactMessage(MsgType::Information, S(64673));
        scan(*form, QStringLiteral("4711"));
        EXPECT_EQ(memo(*form),
                  (QStringList{QStringLiteral("Jim Knopf, Michael Ende ### ") + S(64679),
                               QStringLiteral("Momo, Michael Ende ### ausgeliehen an: Anna Adler, Ulm, "
                                              "Hauptstr. 1")}));

        // Loading replaces the log with the stored lines, each a title, a tab and a status, with
        // Momo first.
        form->btnLoad->click();
        EXPECT_EQ(memo(*form), (QStringList{QStringLiteral("Momo\t ### ") + S(64678),
                                            QStringLiteral("Jim Knopf\t ### ") + S(64679)}));

        // The save dialog is answered with the exported path, and that file's existence is checked
        // after the window closes.
        dialogs().expectFile(exported, S(64681), FileDialogKind::Save);
        form->btnExpCSV->click();

        // Confirming a new start resets the counts to no checks and no loans with all three copies
        // open, but leaves the log as it is.
        dialogs().expectExactMessage(MsgType::Confirmation, S(64680), Yes);
        form->btnNeu->click();
        EXPECT_EQ(summary(*form), (QStringList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0"),
                                               QStringLiteral("3"), QStringLiteral("0")}));
        EXPECT_EQ(memo(*form).size(), 2) << "the memo keeps its lines";
        form->btnCancel->click();
    });
    EXPECT_TRUE(commands.run(cmd::Inventur));
    EXPECT_TRUE(ran);
    EXPECT_EQ(ui::Form::topModalForm(), nullptr);
    EXPECT_TRUE(QFile::exists(exported));
    // What the copies' table shows follows what the window wrote.
    EXPECT_TRUE(module.tblBuch.locate(QStringLiteral("Id"), momo));
    EXPECT_TRUE(module.tblBuch.fieldByName(QStringLiteral("Kind_id")).isNull());
}

// For each rights case, a fresh module and a directly built form show that scanning and the new
// start follow the case. The new-start button has a tooltip exactly when it is disabled, and
// loading and export stay enabled.
TEST_F(InventurFormTest, TheRightsDisableWhatTheUserMayNotDo) {
    for (const StockRightsCase& c : kStockRights) {
        SCOPED_TRACE(c.name);
        TdmVudadov& module = start(c.ausleihe, c.aendern);
        TfrmInventur form(module);
        EXPECT_EQ(form.Edit1->isEnabled(), c.mayScan);
        EXPECT_EQ(form.btnNeu->isEnabled(), c.mayStartNew);
        EXPECT_EQ(form.btnNeu->toolTip().isEmpty(), c.mayStartNew);
        EXPECT_TRUE(form.btnLoad->isEnabled());
        EXPECT_TRUE(form.btnExpCSV->isEnabled());
    }
}

} // namespace
} // namespace kolvu::test
