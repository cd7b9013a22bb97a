/*
 * Tests the shared dialogs under a real QApplication, with AnsweringDialogs answering message
 * boxes from a preset list and recording what was asked. It covers the progress window's cancel
 * confirmation and layout, the question dialog's one-time translation and its buttons, and the
 * menu button's popup position. It also covers the notice that only its owner can remove and the
 * password prompt. Modal dialogs are driven by a lambda scheduled with later(), which waits until
 * the dialog is active before clicking or typing.
 */
#include "common/dialogs/TFrageDlg.h"
#include "common/dialogs/TMeldung.h"
#include "common/dialogs/TMenuButton.h"
#include "common/dialogs/TPasswortDialog.h"
#include "common/dialogs/TfrmProgress.h"

#include "platform/ui/FormTranslator.h"
#include "platform/ui/ProgressRunner.h"
#include "platform/ui/WindowPlacement.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

using kolvu::testing::AnsweringDialogs;
using kolvu::testing::later;
using kolvu::testing::uiApp;
using kolvu::testing::waitFor;
using kolvu::ui::ModalResult;

namespace {

// The confirmation text must match exactly, including the blank before the question mark.
const QString cancelQuestion = QStringLiteral("Möchten Sie wirklich abbrechen ?");

class SharedDialogsTest : public ::testing::Test {
protected:
    QApplication& app = uiApp();
    AnsweringDialogs dialogs;
};

TEST_F(SharedDialogsTest, ProgressCancelAnsweredNoKeepsTheWindowAndTheFlag) {
    kolvu::TfrmProgress progress;
    progress.showNonModal();
    dialogs.answers = {kolvu::No};
    // Clicking cancel asks before acting; the No answer leaves the window shown and Abgebrochen
    // false.
    progress.Button1->click();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, cancelQuestion);
    EXPECT_EQ(dialogs.asked[0].type, kolvu::MsgType::Confirmation);
    EXPECT_EQ(dialogs.asked[0].buttons, kolvu::Yes | kolvu::No);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.Abgebrochen);
}

TEST_F(SharedDialogsTest, ProgressCancelAnsweredYesHidesTheWindowWhileTheWorkRunsOn) {
    kolvu::TfrmProgress progress;
    progress.Label1->setText(QStringLiteral("Reorganisation"));
    dialogs.answers = {kolvu::Yes};
    int steps = 0;
    {
        kolvu::ui::ProgressRunner runner(&progress, progress.ProgressBar1,
                                         [&] { return progress.Abgebrochen; });
        runner.start(40);
        ASSERT_TRUE(progress.isVisible());
        for (int i = 0; i < 40; ++i) {
            // The Esc press is queued through a zero timer, so it only arrives while step() lets
            // events run.
            if (i == 5) {
                // The user presses Esc while the work runs: the cancel button.
                QTimer::singleShot(0, &progress, [&] { QTest::keyClick(&progress, Qt::Key_Escape); });
            }
            // An operation that cannot stop midway runs to its end.
            runner.step();
            ++steps;
        }
        // The Yes answer sets Abgebrochen and hides the window, but the loop still completes all
        // 40 steps. cancelled() reports the predicate given to the runner.
        EXPECT_TRUE(progress.Abgebrochen);
        EXPECT_FALSE(progress.isVisible());
        EXPECT_TRUE(runner.cancelled());
    }
    EXPECT_EQ(steps, 40);
    // The runner is destroyed at the end of the block, and the confirmation was asked only once.
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

TEST_F(SharedDialogsTest, ProgressWindowSizesItselfToItsControlsWhateverTheText) {
    kolvu::TfrmProgress progress;
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Fortschritt"));
    EXPECT_TRUE(progress.Label1->font().bold());
    EXPECT_EQ(progress.ProgressBar1->minimum(), 0);
    EXPECT_EQ(progress.ProgressBar1->maximum(), 100);
    // The window size comes from its controls alone: the progress bar's right edge plus 30 and the
    // button's bottom plus 40. A long label is therefore cut off rather than widening the window.
    const QSize expected(progress.ProgressBar1->x() + progress.ProgressBar1->width() + 30,
                         progress.Button1->y() + progress.Button1->height() + 40);
    for (const QString& text :
         {QStringLiteral("Tabellen werden geprüft"),
          QStringLiteral("Ein sehr langer Text, der weit über den Rand des Fensters hinaus geht "
                         "und abgeschnitten wird, statt das Fenster zu verbreitern")}) {
        progress.Label1->setText(text);
        progress.showNonModal();
        EXPECT_EQ(progress.size(), expected) << text.toStdString();
        // Centred; before its first show the window's frame is not known yet.
        const QPoint centred = kolvu::ui::centredOnDesktop(progress.frameGeometry().size());
        const QSize frame = progress.frameGeometry().size() - progress.size();
        // The allowed error is the frame size, because the centring was computed before the
        // frame's real size was known.
        EXPECT_LE(std::abs(progress.pos().x() - centred.x()), frame.width());
        EXPECT_LE(std::abs(progress.pos().y() - centred.y()), frame.height());
        progress.hide();
    }
}

TEST_F(SharedDialogsTest, QuestionDialogTranslatesItselfOnceWhenCreated) {
    QStringList translated;
    // The translator records each form it is called for. It is reset before the checks so that
    // later forms are not recorded.
    kolvu::ui::setFormTranslator([&](QWidget& form) { translated << form.objectName(); });
    std::unique_ptr<kolvu::TFrageDlg> dialog(kolvu::ui::createForm<kolvu::TFrageDlg>());
    dialog->showNonModal();
    dialog->hide();
    kolvu::ui::setFormTranslator({});
    // A single call for FrageDlg shows that showing the dialog does not translate it again.
    EXPECT_EQ(translated, QStringList{QStringLiteral("FrageDlg")});

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("FrageDlg"));
    EXPECT_EQ(dialog->size(), QSize(406, 168));
    EXPECT_EQ(dialog->Label1->width(), 329);
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Label1"));
    EXPECT_EQ(dialog->CheckBox1->text(), QStringLiteral("CheckBox1"));
    EXPECT_EQ(dialog->Button1->text(), QStringLiteral("Ja"));
    EXPECT_EQ(dialog->Button2->text(), QStringLiteral("Nein"));
    EXPECT_EQ(dialog->Button3->text(), QStringLiteral("Hilfe"));
    for (const char* name : {"Label1", "CheckBox1", "Button1", "Button2", "Button3", "Image1"}) {
        EXPECT_NE(dialog->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

TEST_F(SharedDialogsTest, QuestionDialogAnswersWithItsButtonsAndHelpDoesNothing) {
    kolvu::TFrageDlg dialog;
    struct Case {
        QPushButton* button;
        ModalResult expected;
    };
    for (const Case& c : {Case{dialog.Button1, ModalResult::Ok}, Case{dialog.Button2, ModalResult::Cancel}}) {
        // later() runs this once showModal has entered its loop. Help must leave the dialog open,
        // Ja ends it with Ok and Nein with Cancel.
        later([&] {
            ASSERT_TRUE(waitFor([&] { return dialog.isActiveWindow(); }));
            dialog.Button3->click();
            EXPECT_TRUE(dialog.isVisible());
            c.button->click();
        });
        EXPECT_EQ(dialog.showModal(), c.expected);
    }
}

// A form-like window with the menu button inside a panel, as the desk has it.
struct DeskBottom {
    QWidget window;
    // window is declared first so that it exists when panel and button are created with it as
    // their parent; both are deleted along with it.
    QWidget* panel = new QWidget(&window);
    kolvu::TMenuButton* button = new kolvu::TMenuButton(panel);
    QMenu menu;
    DeskBottom() {
        window.setGeometry(200, 150, 400, 120);
        panel->setGeometry(30, 40, 300, 60);
        button->move(7, 9);
        menu.addAction(QStringLiteral("&Drucken"));
        menu.addAction(QStringLiteral("&Vorschau"));
        menu.addAction(QStringLiteral("&Bearbeiten"));
        // The embedding form's handler of the arrow.
        QObject::connect(button->MenuButton, &QPushButton::clicked, button,
                         &kolvu::TMenuButton::MenuButtonClick);
    }
};

TEST_F(SharedDialogsTest, MenuButtonPopsTheMenuAtTheArrowsCentreOnTheScreen) {
    DeskBottom desk;
    desk.window.show();
    ASSERT_TRUE(waitFor([&] { return desk.window.isVisible(); }));
    EXPECT_EQ(desk.button->size(), QSize(122, 25));
    EXPECT_EQ(desk.button->MainButton->geometry(), QRect(0, 0, 106, 25));
    // The arrow button starts at x 105, so it overlaps the 106-wide main button by one pixel.
    EXPECT_EQ(desk.button->MenuButton->geometry(), QRect(105, 0, 17, 25));

    // Arrow centre (105 + 17/2, 0 + 25/2) = (113, 12), through panel and window to the screen.
    const QPoint windowOrigin = desk.window.mapToGlobal(QPoint(0, 0));
    const QPoint expected = windowOrigin + QPoint(30 + 7 + 113, 40 + 9 + 12);
    // menuPoint must map the arrow's centre through the panel and the window to screen
    // coordinates, and the menu must pop up exactly there.
    EXPECT_EQ(desk.button->menuPoint(), expected);

    desk.button->setPopupMenu(&desk.menu);
    desk.button->MenuButton->click();
    ASSERT_TRUE(waitFor([&] { return desk.menu.isVisible(); }));
    EXPECT_EQ(desk.menu.pos(), expected);
    desk.menu.close();
}

TEST_F(SharedDialogsTest, MenuButtonWithoutMenuDoesNothing) {
    DeskBottom desk;
    desk.window.show();
    desk.button->MenuButton->click();
    QApplication::processEvents();
    // Without setPopupMenu, a click on the arrow opens no popup.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(desk.menu.isVisible());
}

TEST_F(SharedDialogsTest, NoticeCannotBeClosedByTheUserOnlyReleasedByItsCreator) {
    QPointer<kolvu::TMeldung> watch;
    {
        auto notice = std::make_unique<kolvu::TMeldung>();
        watch = notice.get();
        notice->Label1->setText(QStringLiteral("Bitte warten, die Anfrage läuft ..."));
        notice->showNotice();
        ASSERT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->windowTitle(), QStringLiteral("Hinweis"));
        EXPECT_EQ(notice->size(), QSize(496, 61));
        EXPECT_FALSE(notice->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(notice->windowFlags() & Qt::WindowSystemMenuHint);
        EXPECT_TRUE(notice->Label1->font().bold());
        // The label is sized to its text.
        EXPECT_EQ(notice->Label1->width(), notice->Label1->sizeHint().width());
        // close() is refused and Escape is ignored, so the notice stays until the unique_ptr
        // deletes it at the end of the block, which the QPointer then shows as null.
        EXPECT_FALSE(notice->close());
        QTest::keyClick(notice.get(), Qt::Key_Escape);
        EXPECT_TRUE(notice->isVisible());
    }
    EXPECT_TRUE(watch.isNull());
}

TEST_F(SharedDialogsTest, PasswordPromptStartsEmptyAndSizesItself) {
    kolvu::TPasswortDialog prompt;
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Passworteingabe"));
    EXPECT_EQ(prompt.Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(prompt.Label1->text(),
              QStringLiteral(
                  "Ohne Passworteingabe können Sie Daten in diesem \nBereich nur lesen aber nicht ändern.\n"
                  "Um Daten zu bearbeiten geben Sie nun Ihr Kennwort ein :"));
    struct Case {
        Qt::Key key;
        ModalResult expected;
    };
    for (const Case& c : {Case{Qt::Key_Return, ModalResult::Ok}, Case{Qt::Key_Escape, ModalResult::Cancel}}) {
        later([&] {
            // The prompt must show with focus in Edit1 and an empty field, also on the second show
            // after text was typed. It sizes itself from Edit1's right edge plus 80 and the OK
            // button's bottom plus 40.
            ASSERT_TRUE(waitFor([&] { return prompt.isActiveWindow() && prompt.Edit1->hasFocus(); }));
            EXPECT_TRUE(prompt.Edit1->text().isEmpty());
            EXPECT_EQ(prompt.size(), QSize(prompt.Edit1->x() + prompt.Edit1->width() + 80,
                                           prompt.okbutton->y() + prompt.okbutton->height() + 40));
            QTest::keyClicks(prompt.Edit1, QStringLiteral("Geheim1"));
            QTest::keyClick(prompt.Edit1, c.key);
        });
        EXPECT_EQ(prompt.showModal(), c.expected);
        // password() returns the typed text whether the prompt ended with Ok or with Cancel.
        EXPECT_EQ(prompt.password(), QStringLiteral("Geheim1"));
    }
}

} // namespace
