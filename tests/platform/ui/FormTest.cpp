/*
 * Drives real windows to check Form's lifecycle hooks, modal blocking, key handling and window
 * placement. CountingForm counts each hook call, and tests compare those counts after showing,
 * switching, closing or answering boxes, waiting with waitFor because the window system reports
 * activation late. showModal and showInfo block until they end, so steps meant to run inside them
 * are handed to later first and wait there for their window or box. The fixture routes dialogs
 * through its own QtDialogs and unhooks it in TearDown.
 */
#include "platform/ui/Form.h"

#include "platform/ui/QtDialogs.h"
#include "platform/ui/WindowPlacement.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <QTest>
#include <map>
#include <optional>
#include <vector>

using kolvu::testing::later;
using kolvu::testing::uiApp;
using kolvu::testing::waitFor;
using kolvu::ui::Form;
using kolvu::ui::ModalResult;

namespace {

// Counts its hooks.
class CountingForm : public Form {
public:
    // The probe's fixed geometry gives takesClicks a known point to click at; its clicks feed
    // probeClicks.
    explicit CountingForm(const QString& name) : probe(new QPushButton(QStringLiteral("Probe"), this)) {
        setObjectName(name);
        resize(200, 120);
        probe->setGeometry(10, 10, 80, 25);
        connect(probe, &QPushButton::clicked, this, [this] { ++probeClicks; });
    }
    // Whether a click of the user reaches the window now.
    bool takesClicks() {
        const int before = probeClicks;
        // Through the window, where Qt drops the input of windows a modal one blocks.
        QTest::mouseClick(windowHandle(), Qt::LeftButton, {}, probe->geometry().center());
        // True only if the click reached the probe; a window blocked by a modal one drops it, so
        // the count stays.
        return probeClicks > before;
    }
    QPushButton* probe;
    int probeClicks = 0;
    int creates = 0;
    int shows = 0;
    int activations = 0;
    int closes = 0;
    bool allowClose = true;
    // Runs inside formActivate after the count was raised, so it can test for the first activation
    // with activations == 1.
    std::function<void()> onActivate;

protected:
    void formCreate() override { ++creates; }
    void formShow() override { ++shows; }
    void formActivate() override {
        ++activations;
        if (onActivate) {
            onActivate();
        }
    }
    // Returning false keeps the form open; the close-box test shows this also stops done() from
    // ending a modal show.
    bool formCloseQuery() override { return allowClose; }
    void formClose() override { ++closes; }
};

// Clicks the first button of the modal box once it is up.
void answerBoxLater() {
    // showInfo returns only after its box is answered, so the answer is handed to later and first
    // waits until a QMessageBox is the active modal widget.
    later([] {
        ASSERT_TRUE(
            waitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        box->buttons().front()->click();
    });
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiApp();
        // showInfo in these tests goes through this fixture's QtDialogs.
        kolvu::setDialogs(&qtDialogs);
    }
    void TearDown() override {
        // Unhooked before the fixture's members are destroyed, so no later call can reach the
        // destroyed qtDialogs; processEvents then lets events the test left queued run.
        kolvu::setDialogs(nullptr);
        QApplication::processEvents();
    }
    // Lets queued activations run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }
    kolvu::ui::QtDialogs qtDialogs;
};

TEST_F(FormTest, ActivationOnShowAndOnReturnFromNonModalWindow) {
    CountingForm main(QStringLiteral("main"));
    CountingForm desk(QStringLiteral("desk"));
    main.showNonModal();
    // Activation comes from the window system, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(waitFor([&] { return main.activations == 1; }));
    EXPECT_EQ(main.creates, 1);
    EXPECT_EQ(main.shows, 1);

    desk.showNonModal();
    ASSERT_TRUE(waitFor([&] { return desk.activations == 1; }));
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.activations == 2; }));
    desk.activateWindow();
    ASSERT_TRUE(waitFor([&] { return desk.activations == 2; }));
    // After settling the counts must still be two each: every switch is one activation, with none
    // queued on top.
    settle();
    EXPECT_EQ(main.activations, 2);
    EXPECT_EQ(desk.activations, 2);
}

TEST_F(FormTest, NoActivationWhenItsOwnMessageBoxCloses) {
    CountingForm main(QStringLiteral("main"));
    main.showNonModal();
    ASSERT_TRUE(waitFor([&] { return main.activations == 1; }));

    // Queued before showInfo, which blocks until the box is answered.
    answerBoxLater();
    kolvu::showInfo(QStringLiteral("Hinweis"));
    settle();
    EXPECT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    settle();
    // Focus came back to main from its own box, which is no new activation, so the count stays at
    // the one from showing.
    EXPECT_EQ(main.activations, 1);
}

TEST_F(FormTest, NoActivationWhenItsModalFormCloses) {
    CountingForm main(QStringLiteral("main"));
    CountingForm dialog(QStringLiteral("dialog"));
    main.showNonModal();
    ASSERT_TRUE(waitFor([&] { return main.activations == 1; }));

    // Runs inside showModal's loop: once the dialog is active it ends the show with Ok, the value
    // showModal returns.
    later([&] {
        ASSERT_TRUE(waitFor([&] { return dialog.activations == 1; }));
        dialog.done(ModalResult::Ok);
    });
    EXPECT_EQ(dialog.showModal(), ModalResult::Ok);
    EXPECT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    settle();
    EXPECT_EQ(main.activations, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FormTest, NoActivationWhenItsModalFormClosesAfterABoxOfItsOwnClose) {
    // The box closes while the form it belongs to is going: the focus goes straight back to main.
    class BoxOnClose : public CountingForm {
    public:
        using CountingForm::CountingForm;

    protected:
        void formClose() override {
            CountingForm::formClose();
            // As a window manager may do it: the form is gone before the box is answered.
            later([this] {
                ASSERT_TRUE(waitFor(
                    [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                hide();
                box->buttons().front()->click();
            });
            kolvu::showInfo(QStringLiteral("Einige Änderungen werden erst nach einem Neustart wirksam."));
        }
    };
    CountingForm main(QStringLiteral("main"));
    BoxOnClose dialog(QStringLiteral("dialog"));
    main.showNonModal();
    ASSERT_TRUE(waitFor([&] { return main.activations == 1; }));

    later([&] {
        ASSERT_TRUE(waitFor([&] { return dialog.activations == 1; }));
        dialog.done(ModalResult::Ok);
    });
    EXPECT_EQ(dialog.showModal(), ModalResult::Ok);
    // formClose ran once, though the box it opened was answered after the form was hidden.
    EXPECT_EQ(dialog.closes, 1);
    EXPECT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    settle();
    // Focus went from the box straight back to main, and that return still counts as no
    // activation.
    EXPECT_EQ(main.activations, 1);
}

TEST_F(FormTest, ModalFormBlocksWindowsOpenBeforeButNotThoseItShows) {
    CountingForm main(QStringLiteral("main"));
    CountingForm books(QStringLiteral("books"));
    CountingForm desk(QStringLiteral("desk"));
    main.showNonModal();
    ASSERT_TRUE(waitFor([&] { return main.activations == 1; }));

    bool deskUsable = false;
    bool mainBlocked = false;
    bool booksActivatedAgain = false;
    // Desk is shown only from the first activation; the later one, caused by reactivating books,
    // must not show it again.
    books.onActivate = [&] {
        if (books.activations == 1) {
            desk.showNonModal();
        }
    };
    desk.onActivate = [&] {
        if (desk.activations == 1) {
            // Measured while books is still modal: desk, shown by the modal form, takes clicks,
            // while main, open before it, does not.
            deskUsable = desk.takesClicks();
            mainBlocked = !main.takesClicks();
            // Makes books active again for its second activation, which the queued step waits for
            // before cancelling.
            books.activateWindow();
        }
    };
    later([&] {
        ASSERT_TRUE(waitFor([&] { return books.activations == 2; }));
        booksActivatedAgain = true;
        books.done(ModalResult::Cancel);
    });
    EXPECT_EQ(books.showModal(), ModalResult::Cancel);
    EXPECT_TRUE(deskUsable);
    EXPECT_TRUE(mainBlocked);
    EXPECT_TRUE(booksActivatedAgain);
    // The desk outlives the modal form and stays usable.
    EXPECT_TRUE(desk.isVisible());
    EXPECT_TRUE(desk.takesClicks());
    EXPECT_TRUE(main.takesClicks());
}

} // namespace

namespace {

TEST_F(FormTest, FormShownByInnerModalFormStaysUsableUnderTheOuterOne) {
    CountingForm main(QStringLiteral("main"));
    CountingForm outer(QStringLiteral("outer"));
    CountingForm inner(QStringLiteral("inner"));
    CountingForm desk(QStringLiteral("desk"));
    main.showNonModal();
    ASSERT_TRUE(waitFor([&] { return main.activations == 1; }));

    bool deskUsableAfterInnerClosed = false;
    bool mainBlockedAfterInnerClosed = false;
    later([&] {
        ASSERT_TRUE(waitFor([&] { return outer.activations == 1; }));
        // Nested so that it runs inside inner's showModal loop, which starts only after this outer
        // step reaches inner.showModal.
        later([&] {
            ASSERT_TRUE(waitFor([&] { return inner.activations == 1; }));
            desk.showNonModal();
            ASSERT_TRUE(waitFor([&] { return desk.activations == 1; }));
            inner.done(ModalResult::Ok);
        });
        inner.showModal();
        // Checked after inner has closed but while outer is still modal: desk, shown during
        // inner's show, stays usable and main stays blocked.
        deskUsableAfterInnerClosed = desk.takesClicks();
        mainBlockedAfterInnerClosed = !main.takesClicks();
        outer.done(ModalResult::Ok);
    });
    outer.showModal();
    EXPECT_TRUE(deskUsableAfterInnerClosed);
    EXPECT_TRUE(mainBlockedAfterInnerClosed);
}

TEST_F(FormTest, CloseBoxEndsModalShowWithCancelUnlessTheFormRefuses) {
    CountingForm dialog(QStringLiteral("dialog"));
    dialog.allowClose = false;
    later([&] {
        ASSERT_TRUE(waitFor([&] { return dialog.isActiveWindow(); }));
        // With allowClose false the close is refused and the form stays visible.
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        // done is refused as well: the form stays up and its result stays None.
        dialog.done(ModalResult::Ok);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.modalResult(), ModalResult::None);
        dialog.allowClose = true;
        // Now allowed: this close ends the show with Cancel, and formClose runs this one time
        // only, not for the refused attempts.
        dialog.close();
    });
    EXPECT_EQ(dialog.showModal(), ModalResult::Cancel);
    EXPECT_EQ(dialog.closes, 1);
    EXPECT_EQ(dialog.creates, 1);
}

TEST_F(FormTest, EscapePressesCancelButtonAndEnterTheDefaultOrFocusedButton) {
    CountingForm form(QStringLiteral("form"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    auto* cancel = new QPushButton(QStringLiteral("abbrechen"), &form);
    auto* other = new QPushButton(QStringLiteral("andere"), &form);
    auto* edit = new QLineEdit(&form);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    form.setDefaultButton(ok);
    form.setCancelButton(cancel);
    form.setButtonResult(ok, ModalResult::Ok);
    form.setButtonResult(cancel, ModalResult::Cancel);

    struct Case {
        int key;
        QWidget* focus;
        ModalResult expected;
    };
    // Return in the edit falls to the default button, Enter with ok focused presses ok, and Escape
    // presses the cancel button; each button's result ends the show.
    for (const Case& c :
         {Case{Qt::Key_Return, edit, ModalResult::Ok}, Case{Qt::Key_Enter, ok, ModalResult::Ok},
          Case{Qt::Key_Escape, ok, ModalResult::Cancel}}) {
        // The queued step reads c by reference, which still names this case because showModal
        // returns before the loop moves on.
        later([&] {
            ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
            c.focus->setFocus();
            QTest::keyClick(c.focus, static_cast<Qt::Key>(c.key));
        });
        EXPECT_EQ(form.showModal(), c.expected) << c.key;
    }
    later([&] {
        ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
        other->setFocus();
        // Return on a focused button that has no result clicks that button and leaves the form
        // open.
        QTest::keyClick(other, Qt::Key_Return);
        EXPECT_EQ(otherClicks, 1);
        EXPECT_TRUE(form.isVisible());
        form.close();
    });
    EXPECT_EQ(form.showModal(), ModalResult::Cancel);
}

// A form with a menu bar, as the main window has one.
class MenuForm : public CountingForm {
public:
    MenuForm() : CountingForm(QStringLiteral("main")) {
        auto* layout = new QVBoxLayout(this);
        bar = new QMenuBar(this);
        layout->setMenuBar(bar);
        menu = bar->addMenu(QStringLiteral("&Datei"));
        menu->addAction(QStringLiteral("&Autoren"));
        quit = new QPushButton(QStringLiteral("Beenden"), this);
        layout->addWidget(quit);
        setCancelButton(quit);
        QObject::connect(quit, &QPushButton::clicked, [this] { ++quits; });
    }
    QMenuBar* bar;
    QMenu* menu;
    QPushButton* quit;
    int quits = 0;
};

TEST_F(FormTest, EscapeReachesTheCancelButtonOnceTheMenuIsClosed) {
    MenuForm form;
    form.ensureCreated();
    form.showNonModal();
    ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
    QTest::keyClick(&form, Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == form.menu; }));
    // The first Esc closes the menu, the bar keeps the keys ...
    QTest::keyClick(form.menu, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(form.quits, 0);
    // ... and the next one reaches the cancel button, not the bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(form.quits, 1);
}

TEST_F(FormTest, NoActivationWhileTheFocusFindsItsWayBackFromAClosedBox) {
    CountingForm main(QStringLiteral("main"));
    CountingForm desk(QStringLiteral("desk"));
    main.showNonModal();
    desk.showNonModal();
    ASSERT_TRUE(waitFor([&] { return desk.activations == 1 && desk.isActiveWindow(); }));
    ASSERT_EQ(main.activations, 1);

    answerBoxLater();
    kolvu::showInfo(QStringLiteral("Hinweis"));
    // A window manager passes the focus through another window before it reaches the desk again.
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    desk.activateWindow();
    ASSERT_TRUE(waitFor([&] { return desk.isActiveWindow(); }));
    settle();
    // Passing through main and back to desk after the box is no activation for either window.
    EXPECT_EQ(main.activations, 1);
    EXPECT_EQ(desk.activations, 1);

    // Once the user clicks again, going to a window is an activation again.
    QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, main.probe->geometry().center());
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.activations == 2; }));
}

TEST(WindowPlacement, ClampsIntoTheArea) {
    const QRect area(0, 0, 800, 600);
    struct Case {
        QRect stored;
        QRect expected;
    };
    // The area is 800x600: a 300x200 rect at 700,500 moves back to 500,400 so its right and bottom
    // edges meet the area's, and a rect larger than the area shrinks to it.
    const Case cases[] = {
        {{100, 100, 300, 200}, {100, 100, 300, 200}},   // inside stays
        {{700, 500, 300, 200}, {500, 400, 300, 200}},   // off the bottom right
        {{-50, -20, 300, 200}, {0, 0, 300, 200}},       // off the top left
        {{3000, 2000, 300, 200}, {500, 400, 300, 200}}, // a monitor that is gone
        {{10, 10, 1200, 900}, {0, 0, 800, 600}},        // larger than the screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kolvu::ui::clampToArea(c.stored, area), c.expected) << c.stored.x() << "," << c.stored.y();
    }
    // An area that starts left of zero, as a second monitor may: a rect already inside stays put.
    EXPECT_EQ(kolvu::ui::clampToArea({-900, 50, 300, 200}, QRect(-1024, 0, 1024, 768)),
              QRect(-900, 50, 300, 200));
}

TEST_F(FormTest, AFormOpensOnTheScreenFrameIncludedAndOverTheWindowInUseWhenNobodyPlacedIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CountingForm main(QStringLiteral("main"));
    main.move(screen.left() + 40, screen.top() + 30);
    main.resize(400, 300);
    main.showNonModal();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    struct Case {
        const char* what;
        std::optional<QPoint> placed; // moved by the program before it is shown
        QSize size;
        bool overMain;
    } cases[] = {
        {"nobody placed it", std::nullopt, {200, 120}, true},
        {"placed below the screen's foot",
         QPoint(screen.left() + 10, screen.bottom() - 40),
         {200, 120},
         false},
        {"taller than the screen", QPoint(screen.left(), screen.top()), {300, screen.height() + 200}, false},
        {"placed off the right", QPoint(screen.right() - 20, screen.top() + 10), {200, 120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingForm form(QStringLiteral("form"));
        form.resize(c.size);
        if (c.placed) {
            form.move(*c.placed);
        }
        form.showNonModal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Checked after a pause, as a window manager may move the window again once it has added
        // its frame.
        QTest::qWait(350); // the second look, once a window manager has framed it
        // The frame, not just the client area, must lie on the screen's available area, even for a
        // form taller than the screen or moved off its edges.
        EXPECT_TRUE(screen.contains(form.frameGeometry()))
            << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
            << form.frameGeometry().width() << "x" << form.frameGeometry().height();
        if (c.overMain) {
            // Centres within two pixels of each other, measured as the sum of both offsets.
            EXPECT_LE((form.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
        }
        form.close();
    }
}

TEST_F(FormTest, StoredPositionIsClampedToTheScreenAndSavedUnderTheWindowName) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored rect lies right of the screen and above it, as a window on a monitor now gone
    // would.
    std::map<QString, QRect> store{{QStringLiteral("Ausleihe"), QRect(screen.right() + 500, -300, 250, 150)}};
    Form::setWindowStore([&](const QString& name, QRect rect) { store[name] = rect; },
                         [&](const QString& name, const Form::ScaleFn&) -> std::optional<QRect> {
                             auto it = store.find(name);
                             return it == store.end() ? std::nullopt : std::optional<QRect>(it->second);
                         });
    CountingForm desk(QStringLiteral("desk"));
    desk.setWindowName(QStringLiteral("Ausleihe"));
    ASSERT_TRUE(desk.loadWindowPosition());
    // Clamped to the right edge: QRect's right() is left + width - 1, so a 250-wide window ending
    // at screen.right() starts at screen.right() - 249; the top goes to screen.top().
    EXPECT_EQ(QRect(desk.pos(), desk.size()), QRect(screen.right() - 249, screen.top(), 250, 150));

    CountingForm unnamed(QStringLiteral("log"));
    unnamed.setWindowName(QStringLiteral("Protokoll"));
    EXPECT_FALSE(unnamed.loadWindowPosition());

    desk.move(screen.left() + 40, screen.top() + 30);
    desk.resize(320, 200);
    desk.saveWindowPosition();
    // Saved under the window name Ausleihe, not the object name desk, with the current position
    // and size.
    EXPECT_EQ(store[QStringLiteral("Ausleihe")], QRect(screen.left() + 40, screen.top() + 30, 320, 200));
    Form::setWindowStore({}, {});
}

} // namespace

namespace {

// Takes Page Down before its controls and counts the keys it saw.
class PreviewForm : public Form {
public:
    PreviewForm() : edit(new QLineEdit(this)) {
        setObjectName(QStringLiteral("preview"));
        resize(200, 80);
        edit->setGeometry(10, 10, 150, 25);
    }
    QLineEdit* edit;
    std::vector<int> seen;

protected:
    // Records every key it is shown and reports true only for Page Down.
    bool formKeyDown(QKeyEvent* event) override {
        seen.push_back(event->key());
        return event->key() == Qt::Key_PageDown;
    }
};

TEST_F(FormTest, KeyPreviewSeesEachKeyOnceBeforeTheControl) {
    PreviewForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.edit->setFocus();
    QTest::keyClick(form.edit, Qt::Key_A);
    QTest::keyClick(form.edit, Qt::Key_PageDown);
    EXPECT_TRUE(form.seen.empty()) << "without key preview the form sees nothing";

    form.setKeyPreview(true);
    QTest::keyClick(form.edit, Qt::Key_B);
    QTest::keyClick(form.edit, Qt::Key_PageDown);
    // Each key is seen once, before the edit handles it.
    EXPECT_EQ(form.seen, (std::vector<int>{Qt::Key_B, Qt::Key_PageDown}));
    // a from before key preview and b after it reached the edit; the hook returned false for b.
    EXPECT_EQ(form.edit->text(), QStringLiteral("ab")) << "a key the form leaves reaches the edit";

    // Keys of other windows are not the form's.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    QTest::keyClick(&elsewhere, Qt::Key_C);
    EXPECT_EQ(form.seen.size(), 2u);
}

} // namespace
