// When the main window counts an activation, and what each activation does
// about the update check, the login and the closing.

#include "tests/shell/MainWindowFixture.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "shell/TfrmLogin.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>

namespace kolvu::test {
namespace {

using ActivationTest = MainWindowTest;

// One activation case: the counter stored before showing the window, the value expected
// afterwards, and whether the update check ran.
struct CounterCase {
    const char* name;
    QVariant before; // invalid: NULL
    int after;
    bool updateCheck;
};
void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.name;
}

class CounterTest : public MainWindowTest, public ::testing::WithParamInterface<CounterCase> {};

// Traced through the cases: 0 and NULL both become 1 with no check; 9 becomes 10 and 19 becomes
// 20, both with the check; 10 becomes 11 without it. So the check runs when the new count is a
// multiple of ten.
TEST_P(CounterTest, TheActivationCountsAndChecksForAnUpdateEveryTenth) {
    const CounterCase& c = GetParam();
    setCounter(c.before.isValid() ? c.before : QVariant());
    makeMain();
    registerAllActions();
    // Every activation without an administrator shows a warning, so it is expected before the
    // window is shown.
    expectOpenModeWarning();
    showAndWaitForActivation();
    EXPECT_EQ(counter(), c.after);
    EXPECT_EQ(ran().contains(QStringLiteral("SucheUpdate")), c.updateCheck) << ran().join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Counter, CounterTest,
                         ::testing::Values(CounterCase{"Zero", 0, 1, false},
                                           CounterCase{"Empty", QVariant(), 1, false},
                                           CounterCase{"Nine", 9, 10, true},
                                           CounterCase{"Ten", 10, 11, false},
                                           CounterCase{"Nineteen", 19, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No actions are registered here, so there is no update check to run. The tenth activation still
// stores 10.
TEST_F(ActivationTest, WithoutAnUpdateCheckTheTenthActivationJustCounts) {
    setCounter(9);
    makeMain();
    expectOpenModeWarning();
    showAndWaitForActivation();
    EXPECT_EQ(counter(), 10);
}

// The single-shot is queued before showModal, so it fires inside the modal loop. It waits until
// the form has been activated once, then closes it with Ok. Focus returning to the main window
// must not raise the counter.
TEST_F(ActivationTest, ClosingAModalFormDoesNotCount) {
    makeMain();
    registerAllActions();
    StandInForm authors(QStringLiteral("frmAutor"));
    bool shown = false;
    setAction(cmd::Autoren, [&] {
        QTimer::singleShot(0, &authors, [&] {
            ASSERT_TRUE(waitFor([&] { return authors.activations == 1; }));
            shown = true;
            authors.done(ui::ModalResult::Ok);
        });
        authors.showModal();
    });
    expectOpenModeWarning();
    showAndWaitForActivation();
    ASSERT_EQ(counter(), 1);

    // The speed button runs the same Autoren action as the menu item.
    ASSERT_TRUE(main().runCommand(QStringLiteral("LMDSpeedButton3")));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(waitFor([&] { return main().isActiveWindow(); }));
    settle();
    EXPECT_EQ(counter(), 1);
}

// The menu popup takes the focus and the main window gets it back. That round trip must not count
// as an activation.
TEST_F(ActivationTest, OpeningAndClosingAMenuDoesNotCount) {
    makeMain();
    expectOpenModeWarning();
    showAndWaitForActivation();
    ASSERT_EQ(counter(), 1);

    // As on a desktop, the open menu takes the focus and gives it back when it closes.
    QMenu* file = main().menu(QStringLiteral("Datei1"));
    file->popup(main().mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(waitFor([&] { return file->isVisible(); }));
    file->windowHandle()->requestActivate();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == file->windowHandle(); }));
    file->close();
    main().activateWindow();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == main().windowHandle(); }));
    settle();
    EXPECT_EQ(counter(), 1);
}

// Speed button 6 opens the log first, then the desk, and puts the desk in return mode. While the
// desk holds the focus nothing is counted. Coming back to the main window is a real activation, so
// the counter goes from 1 to 2. Speed button 5 then switches the mode to lending without another
// count.
TEST_F(ActivationTest, ReturningFromTheDeskCountsAndTheDeskOpensInItsMode) {
    makeMain();
    StandInForm log(QStringLiteral("frmProtokoll"));
    StandInForm desk(QStringLiteral("frmAusleihen"));
    QStringList opened;
    setAction(cmd::Protokoll, [&] {
        opened << QStringLiteral("log");
        log.showNonModal();
    });
    setAction(cmd::Ausleihe, [&] {
        opened << QStringLiteral("desk");
        desk.showNonModal();
    });
    expectOpenModeWarning();
    showAndWaitForActivation();
    ASSERT_EQ(counter(), 1);

    ASSERT_TRUE(main().LMDSpeedButton6->isVisible());
    main().LMDSpeedButton6->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("log"), QStringLiteral("desk")}));
    EXPECT_EQ(dm().LeihModus, TLeihModus::Rueckgabe);
    ASSERT_TRUE(waitFor([&] { return desk.activations == 1; }));
    EXPECT_EQ(counter(), 1);

    // Each counted activation warns again without an administrator, so the warning is expected
    // once more.
    expectOpenModeWarning();
    main().activateWindow();
    ASSERT_TRUE(waitFor([&] { return counter() == 2; }));

    main().LMDSpeedButton5->click();
    EXPECT_EQ(dm().LeihModus, TLeihModus::Ausleihe);
    settle();
    EXPECT_EQ(counter(), 2);
}

// Without an administrator all six rights are granted and no login form runs. A direct
// FormActivate warns again, and the empty pending list shows that the expected warning was used
// up.
TEST_F(ActivationTest, WithoutAnAdministratorEveryActivationGrantsAllRightsAndWarns) {
    makeMain();
    registerAllActions();
    dialogs().expectExactMessage(MsgType::Warning, S(64604));
    showAndWaitForActivation();
    EXPECT_TRUE(dm().Leserecht && dm().Schreibrecht && dm().Ausleihrecht && dm().AendernRecht &&
                dm().VorgabenRecht && dm().UserAdminRecht);
    EXPECT_FALSE(ran().contains(QStringLiteral("TfrmLogin")));

    dialogs().expectExactMessage(MsgType::Warning, S(64604));
    main().FormActivate();
    EXPECT_TRUE(dialogs().pending().isEmpty());
}

struct LoginCase {
    const char* name;
    bool administrator;
    QString userName;
    bool loginShown;
};
void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginTest : public MainWindowTest, public ::testing::WithParamInterface<LoginCase> {};

// Without an administrator, no login. With one and an empty user name, exactly one login. With one
// and MEIER already logged in, none. The open-mode warning is expected only when there is no
// administrator.
TEST_P(LoginTest, TheLoginIsShownOnlyUnderUserManagementWhileNobodyIsLoggedIn) {
    const LoginCase& c = GetParam();
    if (c.administrator) {
        addAdministrator();
    } else {
        expectOpenModeWarning();
    }
    dm().UserName = c.userName;
    makeMain();
    registerAllActions();
    main().FormActivate();
    EXPECT_EQ(ran().count(QStringLiteral("TfrmLogin")), c.loginShown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Login, LoginTest,
                         ::testing::Values(LoginCase{"NoAdministrator", false, {}, false},
                                           LoginCase{"NobodyLoggedIn", true, {}, true},
                                           LoginCase{"SomebodyLoggedIn", true, QStringLiteral("MEIER"),
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The inserted user row carries no password, so user management stays off. No login is shown, and
// the open-mode warning still comes.
TEST_F(ActivationTest, AnAdministratorWithoutAPasswordLeavesUserManagementOff) {
    exec(QStringLiteral(
        "INSERT INTO kind (Name, Username, usergruppe, aktiv) VALUES ('Meier', 'meier', 1, 'T')"));
    makeMain();
    registerAllActions();
    expectOpenModeWarning();
    main().FormActivate();
    EXPECT_FALSE(ran().contains(QStringLiteral("TfrmLogin")));
}

TEST_F(ActivationTest, TheLoginsRightsDecideTheWindow) {
    addAdministrator();
    makeMain();
    registerAllActions();
    setAction(cmd::Anmelden, [this] {
        dm().UserName = QStringLiteral("MEIER");
        dm().Ausleihrecht = true;
    });
    main().FormActivate();
    EXPECT_FALSE(main().LMDSpeedButton5->isHidden());
    EXPECT_TRUE(main().menuAction(QStringLiteral("Drucken1"))->isEnabled());
    EXPECT_FALSE(main().menuAction(QStringLiteral("Vorgabenbearbeiten1"))->isEnabled());
}

// The real login form is used. EndProgram is counted to prove a successful login never ends the
// program. The name is typed as "Meier" but stored as "MEIER".
TEST_F(ActivationTest, TheLoginFormLogsInAndTheWindowFollowsTheRights) {
    addAdministrator();
    makeMain();
    std::unique_ptr<TfrmLogin> login(ui::createForm<TfrmLogin>(dm()));
    int ended = 0;
    login->EndProgram = [&] { ++ended; };
    setAction(cmd::Anmelden, [&] {
        // The user types once the login has come up and has been activated.
        QTimer::singleShot(0, login.get(), [&] {
            ASSERT_TRUE(waitFor([&] { return login->isActiveWindow(); }));
            settle();
            login->Edit1->setText(QStringLiteral("Meier"));
            login->Edit2->setText(QStringLiteral("Geheim1"));
            login->Button1->click();
        });
        login->showModal();
    });
    showAndWaitForActivation();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(dm().UserName, QStringLiteral("MEIER"));
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(main().LMDSpeedButton5->isHidden());
    EXPECT_TRUE(main().menu(QStringLiteral("Sprache1"))->menuAction()->isEnabled());
    // The login's closing is no activation.
    settle();
    EXPECT_EQ(counter(), 1);
}

// The Anmelden1 menu command runs the login once and counts one activation, from 1 to 2. The
// rights the login grants then enable SQL execution, which was disabled before.
TEST_F(ActivationTest, AnmeldenShowsTheLoginAndActivatesOnce) {
    addAdministrator();
    dm().UserName = QStringLiteral("MEIER");
    makeMain();
    registerAllActions();
    int logins = 0;
    setAction(cmd::Anmelden, [&] {
        ++logins;
        dm().UserName = QStringLiteral("SCHULZE");
        dm().UserAdminRecht = true;
    });
    main().FormActivate();
    ASSERT_EQ(counter(), 1);
    EXPECT_FALSE(main().menuAction(QStringLiteral("SQLausfhren1"))->isEnabled());

    ASSERT_TRUE(main().runCommand(QStringLiteral("Anmelden1")));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(counter(), 2);
    EXPECT_TRUE(main().menuAction(QStringLiteral("SQLausfhren1"))->isEnabled());
}

// An empty Anmelden action stands for a missing login form. The warning is expected only once
// although FormActivate runs twice, and the locked controls stay locked.
TEST_F(ActivationTest, WithoutTheLoginFormUserManagementKeepsEverythingLocked) {
    addAdministrator();
    makeMain();
    registerAllActions();
    setAction(cmd::Anmelden, {});
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Anmeldung ist in dieser Version"));
    main().FormActivate();
    main().FormActivate(); // said once is enough
    EXPECT_TRUE(main().LMDSpeedButton5->isHidden());
    EXPECT_FALSE(main().menuAction(QStringLiteral("Datensicherung4"))->isEnabled());
    EXPECT_FALSE(main().menuAction(QStringLiteral("Anmelden1"))->isEnabled());
}

// Closing writes one Fenster row under the window name "Menue". A fresh main window then reads
// back the 500×460 size. Without an administrator, closing shows its own warning.
TEST_F(ActivationTest, ClosingStoresThePositionAndWarnsWithoutAnAdministrator) {
    makeMain();
    expectOpenModeWarning();
    showAndWaitForActivation();
    main().move(40, 30);
    main().resize(500, 460);
    bool ended = false;
    QObject::connect(&main(), &TomMain::mainWindowClosed, [&] { ended = true; });
    dialogs().expectExactMessage(MsgType::Warning, S(64605));
    ASSERT_TRUE(main().close());
    EXPECT_TRUE(ended);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Fenster WHERE WindowName = 'Menue'")).toInt(), 1);

    TomMain& again = makeMain();
    EXPECT_EQ(again.size(), QSize(500, 460));
}

// With an administrator and a logged-in user, no message is expected on close.
TEST_F(ActivationTest, ClosingWithAnAdministratorSaysNothing) {
    addAdministrator();
    dm().UserName = QStringLiteral("MEIER");
    makeMain();
    EXPECT_TRUE(main().close());
}

// While busy, both the quit button and close() are refused and the window stays visible. Once not
// busy, the quit button closes it, warning about the missing administrator.
TEST_F(ActivationTest, QuitDoesNothingWhileThePicturesReload) {
    makeMain();
    expectOpenModeWarning();
    showAndWaitForActivation();
    main().setBusy(true);
    main().Button1->click();
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(main().close());
    EXPECT_TRUE(main().isVisible());

    main().setBusy(false);
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("kein Administrator"));
    main().Button1->click();
    EXPECT_FALSE(main().isVisible());
}

} // namespace
} // namespace kolvu::test
