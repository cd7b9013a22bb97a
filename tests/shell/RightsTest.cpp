// Which menu entries and buttons the rights of the logged-in user enable or
// show, and that a command that is not there stays disabled whatever the rights.

#include "tests/shell/MainWindowFixture.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "shell/MainCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace kolvu::test {
namespace {

// The rights each control asks for, any one of them: A Ausleihe, S Schreiben,
// N Aendern, V Vorgaben, U Useradmin; "" always. Written down from the rights
// table, independently of the program's command table.
struct Expected {
    // The object name of a menu action or child widget of the main window.
    const char* control;
    // Any one of these letters is enough, and an empty string means always allowed. For example,
    // "SNA" on Reorganisation1 is met by Schreiben, Aendern or Ausleihe held alone.
    const char* anyOf;
    bool visibility = false; // the rights show the control rather than enable it
};

// Written by hand and independently of mainCommands(), so an entry that changes in the program's
// table shows up as a failure here.
const Expected kExpected[] = {
    {"fremdimport", "US"},
    {"fremdExport", "US"},
    {"Update1", "U"},
    {"Sprache1", "UV"},
    {"Bestellen1", "S"},
    {"AntolinAbgleich1", "S"},
    {"Schuljahreswechsel1", "U"},
    {"BuchBarcodesundISBNprfen1", "U"},
    {"Barcodesprfen1", "S"},
    {"Dublettenprfen1", "S"},
    {"Bildernachladen1", "S"},
    {"Protokoll2", "S"},
    {"Vorgabenbearbeiten1", "U"},
    {"Datensicherung4", "SN"},
    {"Wiederherstellung1", "SN"},
    {"Reorganisation1", "SNA"},
    {"Wieder1", "U"},
    {"LMDSpeedButton5", "A", true},
    {"LMDSpeedButton6", "A", true},
    {"Drucken1", "ASN"},
    {"Druckassistent1", "ASN"},
    {"Protokollexport1", "ASN"},
    {"Statistiksenden1", "V"},
    {"SQLausfhren1", "U"},
    // Always there.
    {"Autoren1", ""},
    {"Verlage1", ""},
    {"Bcher1", ""},
    {"Kinder1", ""},
    {"LMDSpeedButton1", ""},
    {"LMDSpeedButton2", ""},
    {"LMDSpeedButton3", ""},
    {"LMDSpeedButton4", ""},
    {"Inventur1", ""},
    {"Anmelden1", ""},
    {"Handbuchanzeigen1", ""},
    {"N5", ""},
    {"Deutsch1", ""},
    {"English1", ""},
    {"Button1", ""},
};

// One set of held rights. name becomes the test suffix and held is checked letter by letter in
// grant.
struct RightsCase {
    const char* name;
    const char* held; // letters as above, L for Lesen
};
void PrintTo(const RightsCase& c, std::ostream* os) {
    *os << c.name;
}

// Also serves the plain TEST_F cases through the RightsOnlyTest alias, which reuse state and
// expectTable.
class RightsTest : public MainWindowTest, public ::testing::WithParamInterface<RightsCase> {
protected:
    // Enabled and shown, as the user would find the control.
    struct State {
        bool enabled;
        bool visible;
    };
    // A menu action is looked up first, then a child widget. A widget is tested with !isHidden,
    // because the window is never shown, so isVisible would be false for every control.
    State state(const QString& control) {
        if (QAction* action = main().menuAction(control)) {
            return {action->isEnabled(), action->isVisible()};
        }
        auto* widget = main().findChild<QWidget*>(control);
        EXPECT_NE(widget, nullptr) << control.toStdString();
        return widget ? State{widget->isEnabled(), !widget->isHidden()} : State{false, false};
    }
    // Each right is set from whether its letter is present. Missing letters set the right to
    // false, so a grant replaces any earlier one.
    void grant(const QString& held) {
        dm().Leserecht = held.contains(u'L');
        dm().Ausleihrecht = held.contains(u'A');
        dm().Schreibrecht = held.contains(u'S');
        dm().AendernRecht = held.contains(u'N');
        dm().VorgabenRecht = held.contains(u'V');
        dm().UserAdminRecht = held.contains(u'U');
    }
    // allowed starts true only for an empty anyOf and becomes true once any listed letter is held.
    // For example, held "L" against "ASN" gives false, and held "S" gives true. Visibility
    // controls must also stay enabled, and enabling controls must also stay visible.
    void expectTable(const QString& held) {
        for (const Expected& e : kExpected) {
            const QString control = QString::fromLatin1(e.control);
            const QString anyOf = QString::fromLatin1(e.anyOf);
            bool allowed = anyOf.isEmpty();
            for (QChar right : anyOf) {
                allowed = allowed || held.contains(right);
            }
            const State s = state(control);
            if (e.visibility) {
                EXPECT_EQ(s.visible, allowed) << control.toStdString() << " with " << held.toStdString();
                EXPECT_TRUE(s.enabled) << control.toStdString();
            } else {
                EXPECT_EQ(s.enabled, allowed) << control.toStdString() << " with " << held.toStdString();
                EXPECT_TRUE(s.visible) << control.toStdString();
            }
        }
    }
};

// The administrator row puts the rights in force. Every command gets an action, so only the rights
// decide what is enabled. The rights are granted before makeMain, and the table is read after the
// first activation.
TEST_P(RightsTest, TheRightsEnableAndShowAsTheTableSays) {
    addAdministrator();
    dm().UserName = QStringLiteral("MEIER");
    grant(QString::fromLatin1(GetParam().held));
    makeMain();
    registerAllActions();
    main().FormActivate();
    expectTable(QString::fromLatin1(GetParam().held));
}

INSTANTIATE_TEST_SUITE_P(Rights, RightsTest,
                         ::testing::Values(RightsCase{"None", ""}, RightsCase{"LesenAlone", "L"},
                                           RightsCase{"SchreibenAlone", "S"},
                                           RightsCase{"AusleiheAlone", "A"}, RightsCase{"AendernAlone", "N"},
                                           RightsCase{"VorgabenAlone", "V"},
                                           RightsCase{"UseradminAlone", "U"}, RightsCase{"All", "LASNVU"}),
                         [](const auto& info) { return std::string(info.param.name); });

using RightsOnlyTest = RightsTest;

// With no administrator, activation shows the open-mode warning and every control behaves as if
// all six rights were held.
TEST_F(RightsOnlyTest, WithoutAnAdministratorEverythingIsOpen) {
    makeMain();
    registerAllActions();
    expectOpenModeWarning();
    main().FormActivate();
    expectTable(QStringLiteral("LASNVU"));
}

// Without FormActivate, the table is checked against no rights: every guarded control is disabled
// and the A-controls are hidden.
TEST_F(RightsOnlyTest, BeforeTheFirstActivationTheGuardedCommandsAreLocked) {
    makeMain();
    registerAllActions();
    expectTable(QString());
}

// No actions are registered here, so each named command that needs something must be disabled,
// carry a not-available or not-set-up hint, and return false from runCommand, even though all
// rights are held.
TEST_F(RightsOnlyTest, ACommandThatIsNotThereStaysDisabledWithAllRights) {
    makeMain();
    expectOpenModeWarning();
    main().FormActivate();
    for (const MainCommand& command : mainCommands()) {
        // Entries without a name have no control to look up, and Need::Nothing entries are not
        // guarded.
        if (!command.name || command.need == Need::Nothing) {
            continue;
        }
        const QString name = QString::fromLatin1(command.name);
        SCOPED_TRACE(name.toStdString());
        const State s = state(name);
        EXPECT_FALSE(s.enabled);
        QString hint;
        if (QAction* action = main().menuAction(name)) {
            hint = action->toolTip();
        } else {
            hint = main().findChild<QWidget*>(name)->toolTip();
        }
        EXPECT_TRUE(hint.contains(QString::fromUtf8("nicht verfügbar")) ||
                    hint.contains(QString::fromUtf8("nicht eingerichtet")))
            << hint.toStdString();
        EXPECT_FALSE(main().runCommand(name));
    }
    // With the right, the desk buttons show, but stay disabled without the desk.
    EXPECT_FALSE(main().LMDSpeedButton5->isHidden());
    EXPECT_FALSE(main().LMDSpeedButton5->isEnabled());

    // The desk plugs in: both buttons work, and the hint goes.
    int opened = 0;
    // Registering the Ausleihe action enables the button at once, with no new activation. Clicking
    // LMDSpeedButton6 runs that same action, so both desk buttons go to cmd::Ausleihe.
    setAction(cmd::Ausleihe, [&] { ++opened; });
    EXPECT_TRUE(main().LMDSpeedButton5->isEnabled());
    EXPECT_TRUE(main().LMDSpeedButton6->toolTip().isEmpty());
    main().LMDSpeedButton6->click();
    EXPECT_EQ(opened, 1);
}

// The administrator is logged in but grant() is never called. Calling the click handlers directly
// skips the disabled controls, so the handlers themselves must refuse: one warns with S(64602),
// the other informs with S(64683), and nothing is recorded. Once VorgabenRecht is set, the
// settings form runs exactly once.
TEST_F(RightsOnlyTest, TheDeskAndTheSettingsCheckTheirRightAgain) {
    addAdministrator();
    dm().UserName = QStringLiteral("MEIER");
    makeMain();
    registerAllActions();
    main().FormActivate();

    dialogs().expectExactMessage(MsgType::Warning, S(64602));
    main().RxSpeedButton5Click();
    dialogs().expectExactMessage(MsgType::Information, S(64683));
    main().vorgaben1Click();
    EXPECT_TRUE(ran().isEmpty()) << ran().join(u',').toStdString();

    dm().VorgabenRecht = true;
    main().vorgaben1Click();
    EXPECT_EQ(ran(), QStringList{QStringLiteral("TfrmVorgaben")});
}

// The Debug1 menu exists, but its action stays hidden even in open mode, where every right is
// held.
TEST_F(RightsOnlyTest, TheDebugMenuNeverShows) {
    makeMain();
    expectOpenModeWarning();
    main().FormActivate();
    ASSERT_NE(main().menu(QStringLiteral("Debug1")), nullptr);
    EXPECT_FALSE(main().menu(QStringLiteral("Debug1"))->menuAction()->isVisible());
}

} // namespace
} // namespace kolvu::test
