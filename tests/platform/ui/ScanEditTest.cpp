/*
 * Tests ScanEdit, a line edit that reports each entry once through its scanned signal, ended by
 * Return, Enter or leaving the field. The fixture installs QtDialogs as the dialog service and
 * builds a Form with two scan fields, a plain edit and a default button. It records each scan from
 * reader and then runs an optional handler, then shows the form and waits until reader has the
 * focus. The tests type with QTest and check that each entry is reported exactly once, that Enter
 * presses no default button, and that handlers opening a box or moving the focus cause no second
 * report.
 */
#include "platform/ui/ScanEdit.h"

#include "platform/ui/Form.h"
#include "platform/ui/QtDialogs.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using kolvu::testing::later;
using kolvu::testing::uiApp;
using kolvu::testing::waitFor;
using kolvu::ui::ScanEdit;

namespace {

// A desk-like window: two scan fields, a plain field and a default button.
class ScanEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // showMessage calls reach real boxes through this service; TearDown removes it again
        // before qtDialogs is destroyed.
        kolvu::setDialogs(&qtDialogs);
        auto* layout = new QVBoxLayout(&form);
        reader = new ScanEdit(&form);
        book = new ScanEdit(&form);
        other = new QLineEdit(&form);
        defaultButton = new QPushButton(QStringLiteral("OK"), &form);
        for (QWidget* w : {static_cast<QWidget*>(reader), static_cast<QWidget*>(book),
                           static_cast<QWidget*>(other), static_cast<QWidget*>(defaultButton)}) {
            layout->addWidget(w);
        }
        // A default button lets the tests check that Enter in a scan field does not press it.
        form.setDefaultButton(defaultButton);
        QObject::connect(defaultButton, &QPushButton::clicked, [this] { ++defaultClicks; });
        QObject::connect(reader, &ScanEdit::scanned, [this](const QString& text) {
            scans.append(text);
            // The handler runs inside the scanned slot, while the field is still reporting; the
            // handler tests rely on this.
            if (handler) {
                handler();
            }
        });
        form.showNonModal();
        ASSERT_TRUE(waitFor([this] { return form.isActiveWindow(); }));
        reader->setFocus();
        // Focus-out only happens for a field that really has the focus, so the tests wait for it.
        ASSERT_TRUE(waitFor([this] { return reader->hasFocus(); }));
    }
    void TearDown() override { kolvu::setDialogs(nullptr); }

    // A box of the handler, answered as soon as it is up.
    void showAnsweredBox() {
        // Queued before showMessage blocks, so the click runs inside the box's modal loop.
        later([] {
            ASSERT_TRUE(waitFor(
                [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
            qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->buttons().front()->click();
        });
        kolvu::showMessage(QStringLiteral("Ungültiger Barcode - kein Kind mit dieser Nummer gefunden!"));
    }

    QApplication& app = uiApp(); // before the widgets
    kolvu::ui::QtDialogs qtDialogs;
    kolvu::ui::Form form;
    ScanEdit* reader = nullptr;
    ScanEdit* book = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* defaultButton = nullptr;
    int defaultClicks = 0;
    QStringList scans;
    std::function<void()> handler;
};

TEST_F(ScanEditTest, EnterReportsTheScanOnceAndPressesNoButton) {
    QTest::keyClicks(reader, QStringLiteral("2000002000013"));
    QTest::keyClick(reader, Qt::Key_Return);
    QTest::keyClick(reader, Qt::Key_Enter);
    // Return, Enter and Tab after one entry must still give one report.
    QTest::keyClick(reader, Qt::Key_Tab);
    EXPECT_EQ(scans, QStringList{QStringLiteral("2000002000013")});
    EXPECT_EQ(defaultClicks, 0);
}

TEST_F(ScanEditTest, LeavingTheFieldReportsTheEntryOnce) {
    QTest::keyClicks(reader, QStringLiteral("Meier"));
    QTest::keyClick(reader, Qt::Key_Tab);
    ASSERT_TRUE(book->hasFocus());
    QTest::keyClick(book, Qt::Key_Tab);
    EXPECT_EQ(scans, QStringList{QStringLiteral("Meier")});
}

TEST_F(ScanEditTest, LeavingAnEmptyFieldIsAnEntryToo) {
    QTest::keyClick(reader, Qt::Key_Tab);
    // Leaving an empty field reports an empty string.
    EXPECT_EQ(scans, QStringList{QString()});
}

TEST_F(ScanEditTest, EditingAfterAScanStartsTheNextEntry) {
    QTest::keyClicks(reader, QStringLiteral("4711"));
    QTest::keyClick(reader, Qt::Key_Return);
    // Clearing and typing again starts a new entry, so the second Return is reported too.
    reader->clear();
    QTest::keyClicks(reader, QStringLiteral("4712"));
    QTest::keyClick(reader, Qt::Key_Return);
    EXPECT_EQ(scans, (QStringList{QStringLiteral("4711"), QStringLiteral("4712")}));
}

TEST_F(ScanEditTest, HandlerOpeningABoxIsNotRunAgain) {
    struct Case {
        const char* name;
        Qt::Key finish;
    };
    for (const Case& c : {Case{"Enter", Qt::Key_Return}, Case{"leaving", Qt::Key_Tab}}) {
        SCOPED_TRACE(c.name);
        scans.clear();
        reader->clear();
        reader->setFocus();
        // The handler opens a modal box that takes the focus away from reader while the report is
        // running.
        handler = [this] { showAnsweredBox(); };
        QTest::keyClicks(reader, QStringLiteral("12345"));
        QTest::keyClick(reader, c.finish);
        ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
        // The box must be gone and the form active again before the next keys, or they would go to
        // the box.
        ASSERT_TRUE(waitFor([this] { return form.isActiveWindow(); }));
        // Back from the box, the entry is over: leaving the field again reports nothing.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Tab);
        // Two more Tabs leave whatever field has the focus; the list must still hold only the
        // first entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(scans, QStringList{QStringLiteral("12345")});
        handler = nullptr;
    }
}

TEST_F(ScanEditTest, HandlerMovingTheFocusIsNotRunAgain) {
    handler = [this] {
        book->setFocus();
        // Moving the focus twice inside the handler would look like leaving the field, but it must
        // give no second report.
        other->setFocus();
    };
    QTest::keyClicks(reader, QStringLiteral("Schulz"));
    QTest::keyClick(reader, Qt::Key_Return);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(scans, QStringList{QStringLiteral("Schulz")});
}

TEST_F(ScanEditTest, SwitchingToAnotherWindowIsNoExit) {
    kolvu::ui::Form log;
    QTest::keyClicks(reader, QStringLiteral("99"));
    // Another window taking the focus is expected not to end the entry.
    log.showNonModal();
    ASSERT_TRUE(waitFor([&] { return log.isActiveWindow(); }));
    EXPECT_TRUE(scans.isEmpty());
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return form.isActiveWindow() && reader->hasFocus(); }));
    // Back in the form, Return reports the text typed before the switch.
    QTest::keyClick(reader, Qt::Key_Return);
    EXPECT_EQ(scans, QStringList{QStringLiteral("99")});
}

} // namespace
