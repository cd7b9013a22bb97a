/*
 * Tests a progress runner that drives a progress bar while the caller's own loop does the work,
 * and a page wizard whose navigation calls overridable hooks. The runner tests use a bare window
 * with a bar and a cancel button, and deliver simulated clicks through queued timers during the
 * steps. They check that cancelling ends the loop, that another window gets no clicks meanwhile,
 * and that the window is hidden again once the runner is gone, even after an exception. The wizard
 * tests use a four-page subclass that logs its hooks, to check their order, refusals, button
 * states, modal results and button texts.
 */
#include "platform/ui/ProgressRunner.h"
#include "platform/ui/Wizard.h"

#include "tests/platform/ui/UiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using kolvu::testing::later;
using kolvu::testing::uiApp;
using kolvu::testing::waitFor;
using kolvu::ui::ModalResult;
using kolvu::ui::ProgressRunner;
using kolvu::ui::Wizard;

namespace {

void clickThroughWindow(QPushButton* button) {
    // The click goes to the top-level window handle at the button's centre, not to the widget
    // itself, so it is routed like a user's click and can be blocked for a window that has to
    // wait.
    QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(button->window(), button->rect().center()));
}

// A bare progress window: a bar and a button that cancels.
struct ProgressWindow {
    // Members are built in declaration order, so the window exists before the bar and button that
    // take it as parent.
    QWidget window;
    QProgressBar* bar = new QProgressBar(&window);
    QPushButton* cancel = new QPushButton(QStringLiteral("abbrechen"), &window);
    bool cancelled = false;
    ProgressWindow() {
        window.resize(300, 100);
        bar->setGeometry(10, 10, 280, 20);
        cancel->setGeometry(110, 50, 80, 25);
        // The runner's cancel callback in the first test reads this flag.
        QObject::connect(cancel, &QPushButton::clicked, [this] { cancelled = true; });
    }
};

class ProgressRunnerTest : public ::testing::Test {
protected:
    QApplication& app = uiApp();
};

TEST_F(ProgressRunnerTest, CancelCanBePressedBetweenStepsAndOtherWindowsWait) {
    ProgressWindow progress;
    QWidget other;
    auto* otherButton = new QPushButton(QStringLiteral("Menü"), &other);
    otherButton->setGeometry(0, 0, 80, 25);
    int otherClicks = 0;
    QObject::connect(otherButton, &QPushButton::clicked, [&] { ++otherClicks; });
    other.show();
    // The other window must be really shown, or the click meant for it would prove nothing.
    ASSERT_TRUE(waitFor([&] { return other.isVisible(); }));

    int done = 0;
    {
        // Runner is in an inner block so its destructor has run before the checks after the block.
        ProgressRunner runner(&progress.window, progress.bar, [&] { return progress.cancelled; });
        runner.start(1000);
        EXPECT_TRUE(progress.window.isVisible());
        EXPECT_EQ(progress.bar->maximum(), 1000);
        for (int i = 0; i < 1000; ++i) {
            ++done;
            // A zero-delay timer fires only when events are processed, which this loop does only
            // inside runner.step(), so the clicks land in the middle of the work.
            if (i == 10) {
                // The user, while the work runs.
                QTimer::singleShot(0, [&] {
                    // Clicked first: it is expected to be swallowed, leaving otherClicks at 0.
                    clickThroughWindow(otherButton);
                    clickThroughWindow(progress.cancel);
                });
            }
            if (!runner.step()) {
                break;
            }
        }
        EXPECT_LT(done, 1000);
        // The bar counts every step call, including the one that returned false, so it equals
        // done.
        EXPECT_EQ(progress.bar->value(), done);
    }
    EXPECT_TRUE(progress.cancelled);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_FALSE(progress.window.isVisible());
    // The runner is expected to leave the window non-modal once it is destroyed.
    EXPECT_EQ(progress.window.windowModality(), Qt::NonModal);
}

TEST_F(ProgressRunnerTest, WindowClosesWhenTheWorkEndsEarly) {
    ProgressWindow progress;
    auto work = [&](ProgressRunner& runner) {
        runner.start(5);
        runner.step();
        throw std::runtime_error("Tabelle gesperrt");
    };
    try {
        ProgressRunner runner(&progress.window, progress.bar);
        // The throw unwinds through this scope, so the runner's destructor runs before the catch
        // and must hide the window.
        work(runner);
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(progress.window.isVisible());
}

// A wizard of four pages that records its hooks.
class RecordingWizard : public Wizard {
public:
    RecordingWizard() {
        for (int i = 1; i <= 4; ++i) {
            auto* page = new QLabel(QStringLiteral("Seite %1").arg(i));
            // Object names are checked by NextWaitsForThePageToBeCompleted.
            page->setObjectName(QStringLiteral("LMDAssistPage%1").arg(i));
            addPage(page);
        }
    }
    QStringList log;
    bool allowNext = true;
    bool page2Completed = true;

protected:
    bool pageNext(int index) override {
        log << QStringLiteral("next %1").arg(index);
        // allowNext false makes the wizard stay on the page and skip the before/changed hooks.
        return allowNext;
    }
    void pageBeforeShow(int index) override { log << QStringLiteral("before %1").arg(index); }
    void pageChanged(int index) override { log << QStringLiteral("changed %1").arg(index); }
    // Every page counts as completed except index 1, which reports page2Completed.
    bool pageCompleted(int index) const override { return index != 1 || page2Completed; }
    void wizardCompleted() override {
        log << QStringLiteral("completed");
        // The base handler still runs; the finish test expects showModal to return Ok through it.
        Wizard::wizardCompleted();
    }
    void wizardCancel() override {
        log << QStringLiteral("cancel");
        Wizard::wizardCancel();
    }
};

class WizardTest : public ::testing::Test {
protected:
    QApplication& app = uiApp();
    RecordingWizard wizard;
};

TEST_F(WizardTest, NextAsksThePageThenPreparesAndReportsTheNextOne) {
    EXPECT_EQ(wizard.currentIndex(), 0);
    EXPECT_FALSE(wizard.backButton()->isEnabled());
    EXPECT_FALSE(wizard.finishButton()->isEnabled());
    wizard.log.clear();
    wizard.nextButton()->click();
    EXPECT_EQ(wizard.currentIndex(), 1);
    // Expected order: the current page is asked first, then the next one is prepared, then
    // reported.
    EXPECT_EQ(wizard.log, (QStringList{QStringLiteral("next 0"), QStringLiteral("before 1"),
                                       QStringLiteral("changed 1")}));
    EXPECT_TRUE(wizard.backButton()->isEnabled());

    wizard.log.clear();
    wizard.allowNext = false;
    wizard.nextButton()->click();
    EXPECT_EQ(wizard.currentIndex(), 1);
    EXPECT_EQ(wizard.log, QStringList{QStringLiteral("next 1")});

    wizard.backButton()->click();
    EXPECT_EQ(wizard.currentIndex(), 0);
}

TEST_F(WizardTest, NextWaitsForThePageToBeCompleted) {
    wizard.page2Completed = false;
    wizard.setCurrentIndex(1);
    EXPECT_EQ(wizard.currentPage()->objectName(), QStringLiteral("LMDAssistPage2"));
    EXPECT_FALSE(wizard.nextButton()->isEnabled());
    // Calling next() directly must also be refused, not only the disabled button.
    wizard.next();
    EXPECT_EQ(wizard.currentIndex(), 1);
    wizard.page2Completed = true;
    // The test calls updateButtons to make the wizard read pageCompleted again.
    wizard.updateButtons();
    EXPECT_TRUE(wizard.nextButton()->isEnabled());
}

TEST_F(WizardTest, FinishOnlyOnTheLastPageAndNavigationCanBeSwitchedOff) {
    wizard.setCurrentIndex(3);
    EXPECT_FALSE(wizard.nextButton()->isEnabled());
    EXPECT_TRUE(wizard.finishButton()->isEnabled());
    wizard.setBackAllowed(3, false);
    EXPECT_FALSE(wizard.backButton()->isEnabled());
    wizard.setNavigationEnabled(false);
    // Navigation off disables finish but leaves cancel usable.
    EXPECT_FALSE(wizard.finishButton()->isEnabled());
    EXPECT_TRUE(wizard.wizardCancelButton()->isEnabled());
    wizard.setNavigationEnabled(true);

    wizard.log.clear();
    // later queues the click, which runs inside showModal's own event loop once the wizard is
    // active.
    later([this] {
        ASSERT_TRUE(waitFor([this] { return wizard.isActiveWindow(); }));
        wizard.finishButton()->click();
    });
    EXPECT_EQ(wizard.showModal(), ModalResult::Ok);
    EXPECT_EQ(wizard.log, QStringList{QStringLiteral("completed")});
}

TEST_F(WizardTest, EscapeCancels) {
    later([this] {
        ASSERT_TRUE(waitFor([this] { return wizard.isActiveWindow(); }));
        // Escape is expected to go through wizardCancel and end showModal with Cancel.
        QTest::keyClick(&wizard, Qt::Key_Escape);
    });
    EXPECT_EQ(wizard.showModal(), ModalResult::Cancel);
    EXPECT_TRUE(wizard.log.contains(QStringLiteral("cancel")));
}

TEST_F(WizardTest, TextsFollowTheLanguage) {
    // German is the language in effect here.
    EXPECT_EQ(wizard.backButton()->text(), QStringLiteral("Zurück"));
    EXPECT_EQ(wizard.nextButton()->text(), QStringLiteral("Weiter"));
    EXPECT_EQ(wizard.finishButton()->text(), QStringLiteral("Fertigstellen"));
    EXPECT_EQ(wizard.wizardCancelButton()->text(), QStringLiteral("Abbrechen"));
}

} // namespace
