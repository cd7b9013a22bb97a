// The login check, the user management's switch, the login form and the
// user-groups form.

#include "tests/data/rules/RulesFixture.h"

#include "common/PasswordHash.h"
#include "common/Scramble.h"
#include "common/StringTable.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBNavigator.h"
#include "shell/TfrmBenutzergruppen.h"
#include "shell/TfrmLogin.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace kolvu::test {
namespace {

using Rights = std::array<bool, 6>; // Lesen, Schreiben, Ausleihe, Vorgaben, Useradmin, Aendern

class LoginTest : public RulesTest {
protected:
    // Stores a reader whose Name and Username are both userName. An empty password goes in as a
    // null QString rather than a hash, so the "no password" cases meet an empty column. The active
    // flag becomes "T" or "F". The returned value is the Id that the tests compare with UserID.
    int addUser(const QString& userName, const QString& password, int group, bool active = true) {
        return addReaderRow(
            {{QStringLiteral("Name"), userName},
             {QStringLiteral("Username"), userName},
             {QStringLiteral("Passwort"), password.isEmpty() ? QString() : hashPassword(password)},
             {QStringLiteral("usergruppe"), group},
             {QStringLiteral("aktiv"), active ? QStringLiteral("T") : QStringLiteral("F")}});
    }
    // Clears every right, empties UserName and zeroes UserID. Each looped case then starts from
    // the same state that a failed login is expected to leave: UserID 0, empty name and kNone.
    void logout() {
        dm().SetAllRights(false);
        dm().UserName.clear();
        dm().UserID = 0;
    }
    // Collects the six flags in the fixed order Leserecht, Schreibrecht, Ausleihrecht,
    // VorgabenRecht, UserAdminRecht, AendernRecht. kAll, kNone and every case table list their
    // booleans in this same order.
    Rights rights() {
        TdmVudadov& d = dm();
        return {d.Leserecht,     d.Schreibrecht,   d.Ausleihrecht,
                d.VorgabenRecht, d.UserAdminRecht, d.AendernRecht};
    }
    // Logs in, expecting the box with this text id first (0: none).
    bool login(const QString& name, const QString& password, int boxId = 0) {
        // The box is registered before getUserRights runs, so a box raised during the check is
        // matched against it. The method's result is getUserRights' own return value.
        if (boxId != 0) {
            dialogs().expectExactMessage(MsgType::Warning, S(boxId));
        }
        return dm().getUserRights(name, password);
    }
    // Reads the Username stored in the database for the kind row with this Id, not an in-memory
    // value. This lets a test see a row that the check renamed.
    QString userNameOf(int id) {
        return column(QStringLiteral("kind"), QStringLiteral("Username"), id).toString();
    }
};

// All six rights granted.
const Rights kAll{true, true, true, true, true, true};
// Value-initialised, so all six rights are false.
const Rights kNone{};

TEST_F(LoginTest, CheckingALogin) {
    const int meier = addUser(QStringLiteral("Meier"), QStringLiteral("Geheim1"), 1);
    const int huber = addUser(QStringLiteral("Huber"), QStringLiteral("abc"), 3);
    const int juergen = addUser(QStringLiteral("Jürgen"), QStringLiteral("pw"), 2);
    addUser(QStringLiteral("Alt"), QStringLiteral("x"), 1, false);
    addUser(QStringLiteral("Ohne"), QString(), 2);
    // loggedIn also decides whether warning 64718 is expected. upperName is the UserName expected
    // after the call, and userId is the UserID expected after it.
    struct Case {
        const char* name;
        const char* userName;
        const char* password;
        bool loggedIn;
        int userId;
        const char* upperName;
        Rights rights;
    };
    // lendOnly is what group 3 (Huber) gets. mainUser is group 2 (Jürgen), which has every right
    // except VorgabenRecht and UserAdminRecht. Group 1 (Meier) gets kAll.
    const Rights lendOnly{false, false, true, false, false, false};
    const Rights mainUser{true, true, true, false, false, true};
    // The user name is matched whatever its case, the umlaut included: "JÜRGEN" finds "Jürgen".
    // The password is compared case-sensitively, so "geheim1" fails. A deactivated reader is
    // refused. So is a reader without a stored password, even though the empty typed password
    // matches the empty column.
    const Case cases[] = {
        {"the administrator", "Meier", "Geheim1", true, meier, "MEIER", kAll},
        {"the user name in upper case", "MEIER", "Geheim1", true, meier, "MEIER", kAll},
        {"the user name in lower case", "meier", "Geheim1", true, meier, "MEIER", kAll},
        {"a lender", "Huber", "abc", true, huber, "HUBER", lendOnly},
        {"a name with an umlaut", "JÜRGEN", "pw", true, juergen, "JÜRGEN", mainUser},
        {"the password in other case", "Meier", "geheim1", false, 0, "", kNone},
        {"a wrong password", "Meier", "Geheim", false, 0, "", kNone},
        {"an empty password", "Meier", "", false, 0, "", kNone},
        {"an unknown user", "Schulze", "Geheim1", false, 0, "", kNone},
        {"a deactivated reader", "Alt", "x", false, 0, "", kNone},
        {"a user without password", "Ohne", "", false, 0, "", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Logging out before each case stops a failed case from being judged against the rights
        // and name a previous successful case left behind.
        logout();
        // Failed cases expect warning 64718 before the result. Successful ones expect no box.
        EXPECT_EQ(login(QString::fromUtf8(c.userName), QString::fromUtf8(c.password), c.loggedIn ? 0 : 64718),
                  c.loggedIn);
        EXPECT_EQ(dm().UserID, c.userId);
        EXPECT_EQ(dm().UserName, QString::fromUtf8(c.upperName));
        EXPECT_EQ(rights(), c.rights);
    }
}

TEST_F(LoginTest, TwoReadersWithOneLoginAreTold) {
    const int first = addUser(QStringLiteral("Doppel"), QStringLiteral("pw"), 1);
    const int second = addUser(QStringLiteral("doppel"), QStringLiteral("pw"), 3);
    // Warning 64715 is registered before the call, together with the 64718 that login() registers,
    // so both boxes are expected from this one check.
    dialogs().expectExactMessage(MsgType::Warning, S(64715));
    EXPECT_FALSE(login(QStringLiteral("Doppel"), QStringLiteral("pw"), 64718));
    // The first row's Username is rewritten to "FEHLER" followed by its Id; Id 7 would give
    // "FEHLER7". The second row keeps "doppel", and the login itself still fails without rights.
    EXPECT_EQ(userNameOf(first), QStringLiteral("FEHLER%1").arg(first));
    EXPECT_EQ(userNameOf(second), QStringLiteral("doppel"));
    EXPECT_EQ(rights(), kNone);

    // With the first row renamed, "Doppel" now matches only the second row, whatever its case. The
    // retry therefore logs in as that row's Id, with the name uppercased.
    EXPECT_TRUE(login(QStringLiteral("Doppel"), QStringLiteral("pw")));
    EXPECT_EQ(dm().UserID, second);
    EXPECT_EQ(dm().UserName, QStringLiteral("DOPPEL"));
}

// Unlike the "Ohne" case of CheckingALogin, no row here has a password. Any password then passes
// after warning 64717 and grants kAll, but UserName stays empty and UserID stays 0.
TEST_F(LoginTest, WithoutAnyPasswordEveryoneHasEveryRight) {
    addUser(QStringLiteral("Meier"), QString(), 1);
    EXPECT_TRUE(login(QStringLiteral("Meier"), QStringLiteral("egal"), 64717));
    EXPECT_EQ(rights(), kAll);
    EXPECT_TRUE(dm().UserName.isEmpty());
    EXPECT_EQ(dm().UserID, 0);
}

TEST_F(LoginTest, AnOldScrambledPasswordIsAcceptedAndStoredAsAHash) {
    // The Passwort column holds ScrambleString output instead of a hash.
    const int id = addReaderRow({{QStringLiteral("Username"), QStringLiteral("alt")},
                                 {QStringLiteral("Passwort"), ScrambleString(QStringLiteral("Kennwort"))},
                                 {QStringLiteral("usergruppe"), 2}});
    // The plain text is accepted against the scrambled value. The column is then rewritten as a
    // hash that verifies the same plain text.
    EXPECT_TRUE(login(QStringLiteral("alt"), QStringLiteral("Kennwort")));
    const QString stored = column(QStringLiteral("kind"), QStringLiteral("Passwort"), id).toString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Kennwort"), stored));
    logout();
    // Once the value is rewritten, typing the scrambled text itself is refused. The stored value
    // is no longer compared as it stands.
    EXPECT_FALSE(login(QStringLiteral("alt"), ScrambleString(QStringLiteral("Kennwort")), 64718));
}

// The readers form hands the typed password over; the post stores it, and the login accepts it.
TEST_F(LoginTest, APasswordTypedForAReaderLogsHimInAfterThePost) {
    // Full rights, so the posts below are not refused for missing rights.
    grantAllRights();
    const int existing = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Berg")}});
    struct Case {
        const char* name;
        bool newReader;
        const char* userName;
    };
    const Case cases[] = {
        {"a stored reader made administrator", false, "Berg"},
        {"a new administrator", true, "Neu"},
    };
    // Each case makes the row a group-1 user with a user name, hands "Geheim1" over through
    // PendingPassword, and posts. An existing row is edited; a new one is appended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Table& kind = dm().tblKind;
        if (c.newReader) {
            kind.append();
            kind.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Neumann"));
        } else {
            editRow(kind, existing);
        }
        kind.fieldByName(QStringLiteral("usergruppe")).setAsInteger(1);
        kind.fieldByName(QStringLiteral("Username")).setAsString(QString::fromUtf8(c.userName));
        dm().PendingPassword = QStringLiteral("Geheim1");
        ASSERT_TRUE(succeeds([&] { kind.post(); }));
        // The Id is read after the post, because an appended row has no stored Id before it.
        const int id = int(kind.fieldByName(QStringLiteral("Id")).asLargeInt());

        const QString stored = column(QStringLiteral("kind"), QStringLiteral("Passwort"), id).toString();
        // The column holds a hash, never the typed text. The post also empties PendingPassword.
        EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
        EXPECT_FALSE(stored.contains(QStringLiteral("Geheim1")));
        EXPECT_TRUE(dm().PendingPassword.isEmpty());

        logout();
        // An administrator with a password now exists, so after logging out a login is needed.
        EXPECT_TRUE(dm().LoginNeeded());
        // The password's case matters: the lower-case variant is refused with 64718 before the
        // right one logs in.
        EXPECT_FALSE(login(QString::fromUtf8(c.userName), QStringLiteral("geheim1"), 64718));
        EXPECT_TRUE(login(QString::fromUtf8(c.userName), QStringLiteral("Geheim1")));
        EXPECT_EQ(dm().UserID, id);
        EXPECT_EQ(rights(), kAll);
        // Restores the fixture's full rights before the next case edits the table.
        grantAllRights();
    }
}

TEST_F(LoginTest, UserManagementIsInForceWithAnAdministratorWhoHasAPassword) {
    struct Case {
        const char* name;
        int group;
        QString password;
        bool active;
        bool inForce;
    };
    // Only a group-1 user with a password puts the user management in force, and that holds even
    // when he is deactivated. A group-2 user with a password does not, and neither does an
    // administrator without one.
    const Case cases[] = {
        {"nobody", 0, {}, true, false},
        {"an administrator without password", 1, {}, true, false},
        {"a main user with password", 2, QStringLiteral("pw"), true, false},
        {"an administrator with password", 1, QStringLiteral("pw"), true, true},
        {"a deactivated administrator with password", 1, QStringLiteral("pw"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying kind gives each case only its own row.
        exec(QStringLiteral("DELETE FROM kind"));
        if (c.group > 0) {
            addUser(QStringLiteral("u"), c.password, c.group, c.active);
        }
        logout();
        EXPECT_EQ(dm().LoginNeeded(), c.inForce);
        // When not in force, the rights that logout() cleared are all set again once LoginNeeded()
        // has run. When in force, they stay cleared.
        EXPECT_EQ(rights(), c.inForce ? kNone : kAll);
        if (c.inForce) {
            // Once a UserName is set, LoginNeeded() reports false even though the user management
            // is in force.
            dm().UserName = QStringLiteral("U");
            EXPECT_FALSE(dm().LoginNeeded());
        }
    }
}

// ---- The login form --------------------------------------------------------------

class LoginFormTest : public LoginTest {
protected:
    // The form is built first, then Meier (group 2, "Geheim1") is added. EndProgram is replaced by
    // a counter, so ending the program is only recorded. FormActivate then resets the attempt
    // count and the edits.
    void SetUp() override {
        LoginTest::SetUp();
        form = std::make_unique<TfrmLogin>(dm());
        addUser(QStringLiteral("Meier"), QStringLiteral("Geheim1"), 2);
        form->EndProgram = [this] { ++ended; };
        form->FormActivate();
    }
    // Fills both edits and calls Button1Click directly, so the form never has to be shown.
    void attempt(const QString& name, const QString& password) {
        form->Edit1->setText(name);
        form->Edit2->setText(password);
        form->Button1Click();
    }
    std::unique_ptr<TfrmLogin> form;
    // How many times EndProgram was called.
    int ended = 0;
};

TEST_F(LoginFormTest, TheControls) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Anmeldung"));
    EXPECT_EQ(form->Label1->text(),
              QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort ein"));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("Benutzername"));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Passwort"));
    EXPECT_EQ(form->Edit2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(form->Button2->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(form->defaultButton(), form->Button1);
    EXPECT_EQ(form->cancelButton(), form->Button2);
    // The controls must also be reachable by object name.
    for (const char* name : {"Edit1", "Edit2", "Button1", "Button2"}) {
        EXPECT_NE(form->findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    }
}

TEST_F(LoginFormTest, ThreeRefusedAttemptsThenTheFourthEndsTheProgram) {
    // Anmeldeversuche is 1 after FormActivate and becomes i + 1 after the i-th refusal, so it is 4
    // after three. The program is not ended meanwhile.
    for (int i = 1; i <= 3; ++i) {
        dialogs().expectExactMessage(MsgType::Warning, S(64718));
        attempt(QStringLiteral("Meier"), QStringLiteral("falsch"));
        EXPECT_EQ(form->Anmeldeversuche, i + 1);
        EXPECT_EQ(ended, 0);
    }
    // The fourth entry is not checked, even when it is right.
    dialogs().expectExactMessage(
        MsgType::Error, QStringLiteral("Die maximale Anzahl an Login-Versuchen wurde überschritten"));
    attempt(QStringLiteral("Meier"), QStringLiteral("Geheim1"));
    // The error box is shown and EndProgram is called once. No rights are set and no UserName is
    // set, although the password was right.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(rights(), kNone);
    EXPECT_TRUE(dm().UserName.isEmpty());
}

TEST_F(LoginFormTest, AnActivationStartsTheCountAgain) {
    dialogs().expectExactMessage(MsgType::Warning, S(64718));
    attempt(QStringLiteral("Meier"), QStringLiteral("falsch"));
    // Reactivating resets Anmeldeversuche from 2 to 1 and empties both edits.
    form->FormActivate();
    EXPECT_EQ(form->Anmeldeversuche, 1);
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_TRUE(form->Edit2->text().isEmpty());
}

TEST_F(LoginFormTest, CancellingEndsTheProgramWithoutRights) {
    // The rights and the name are set beforehand, to show that cancelling clears them and does not
    // merely leave them unset.
    dm().SetAllRights(true);
    dm().UserName = QStringLiteral("VORHER");
    form->Button2Click();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(rights(), kNone);
    EXPECT_TRUE(dm().UserName.isEmpty());
}

TEST_F(LoginFormTest, ARightLoginClosesTheModalForm) {
    // The zero-delay timer fires inside showModal's event loop. It waits until the form is
    // visible, lets pending events run, then types and clicks Button1 for real. The lower-case
    // "meier" logs in, so the modal result is Ok and EndProgram is not called.
    QTimer::singleShot(0, form.get(), [this] {
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->isVisible(); }));
        QCoreApplication::processEvents();
        form->Edit1->setText(QStringLiteral("meier"));
        form->Edit2->setText(QStringLiteral("Geheim1"));
        form->Button1->click();
    });
    EXPECT_EQ(form->showModal(), ui::ModalResult::Ok);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(dm().UserName, QStringLiteral("MEIER"));
}

TEST_F(LoginFormTest, OpensCentredOnTheScreen) {
    QRect shown;
    // The geometry is recorded while the form is on screen; Button2 then cancels so showModal
    // returns.
    QTimer::singleShot(0, form.get(), [this, &shown] {
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->isVisible(); }));
        shown = form->frameGeometry();
        form->Button2->click();
    });
    form->showModal();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred with the size the form shows at, not the size it had before its first show.
    EXPECT_LE((shown.center() - screenCentre).manhattanLength(), 2) << shown.x() << "," << shown.y();
    EXPECT_LT(shown.width(), 640);
}

TEST_F(LoginFormTest, TheCloseBoxCancels) {
    // Closing through the window rather than a button must count like Cancel: the result is not Ok
    // and EndProgram is called once.
    QTimer::singleShot(0, form.get(), [this] {
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->isVisible(); }));
        form->close();
    });
    EXPECT_NE(form->showModal(), ui::ModalResult::Ok);
    EXPECT_EQ(ended, 1);
}

// ---- The user-groups form ----------------------------------------------------------

TEST_F(LoginTest, TheUserGroupsFormEditsTheRights) {
    // Full rights are needed because posts to tblGruppen require UserAdminRecht (see
    // GroupChangesNeedTheUserAdministration).
    grantAllRights();
    TfrmBenutzergruppen form(dm());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Benutzerrechte"));
    // Activating the form opens tblGruppen. Group 3 is named "Ausleihe"; its stored rights have
    // Ausleihe set and Lesen clear.
    form.FormActivate();
    ASSERT_TRUE(dm().tblGruppen.active());
    ASSERT_TRUE(dm().tblGruppen.locate(QStringLiteral("Id"), 3));
    EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("Ausleihe"));

    struct Box {
        ui::DBCheckBox* box;
        const char* caption;
        const char* field;
    };
    // Pairs each check box with its caption and the column it is bound to, in the form's order.
    const Box boxes[] = {
        {form.DBCBLesen, "Daten lesen", "Lesen"},
        {form.DBCheckBox1, "Daten neu anlegen", "Schreiben"},
        {form.DBCBAusleihe, "Ausleihe durchführen (benötigt Recht <Daten lesen>)", "Ausleihe"},
        {form.DBCBAendern, "Daten ändern", "Aendern"},
        {form.DBCBVorgaben, "Vorgaben bearbeiten", "Vorgaben"},
        {form.DBCBUserAdmin, "Benutzerverwaltung", "Useradmin"},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(b.box->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.box->dataField(), QString::fromUtf8(b.field));
    }
    EXPECT_TRUE(form.DBCBAusleihe->isChecked());
    EXPECT_FALSE(form.DBCBLesen->isChecked());
    EXPECT_FALSE(form.DBNavigator1->isButtonVisible(ui::NavButton::Delete));
    EXPECT_TRUE(form.DBNavigator1->isButtonVisible(ui::NavButton::Refresh));

    // Both clicks toggle their boxes, and Post writes them. The query concatenates the two
    // one-letter columns, so Lesen "T" and Ausleihe "F" give "TF".
    form.DBCBLesen->click();
    form.DBCBAusleihe->click();
    ASSERT_TRUE(form.DBNavigator1->btnClick(ui::NavButton::Post));
    EXPECT_EQ(value(QStringLiteral("SELECT Lesen || Ausleihe FROM benutzergruppen WHERE Id = 3")).toString(),
              QStringLiteral("TF"));
    form.close();
    // Closing the form leaves tblGruppen open.
    EXPECT_TRUE(dm().tblGruppen.active());
}

} // namespace
} // namespace kolvu::test
