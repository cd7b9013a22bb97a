/*
 * Implements the login dialog: the user types a name and password, OK asks the data module for
 * that user's rights, and the dialog ends with Ok on success. Activation clears the fields and
 * resets the attempt counter and the ended flag, so every showing starts fresh. Refused attempts
 * count up until the press after the third refusal ends the program. Abbrechen and closing the
 * form end it at once, after endProgram() has cleared the data module's user and rights.
 */
#include "shell/TfrmLogin.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvu {

TfrmLogin::TfrmLogin(TdmVudadov& dm, QWidget* parent) : ui::Form(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    // The default hook makes the application's event loop exit with code 0; it may be replaced
    // before the form is shown.
    EndProgram = [] { QCoreApplication::exit(0); };

    Label1 = ui::makeLabel(this, QStringLiteral("Label1"),
                           QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort ein"));
    Label2 = ui::makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Benutzername"));
    Label3 = ui::makeLabel(this, QStringLiteral("Label3"), QStringLiteral("Passwort"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    Label2->setBuddy(Edit1);
    Label3->setBuddy(Edit2);
    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("OK"));
    Button2 = ui::makeButton(this, QStringLiteral("Button2"), QStringLiteral("Abbrechen"));
    setDefaultButton(Button1);
    setCancelButton(Button2);
    connect(Button1, &QPushButton::clicked, this, &TfrmLogin::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmLogin::Button2Click);

    auto* fields = new QGridLayout;
    fields->addWidget(Label2, 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(Label3, 1, 0);
    fields->addWidget(Edit2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

void TfrmLogin::FormActivate() {
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    // Each activation grants three fresh attempts.
    Anmeldeversuche = 1;
    m_ended = false;
}

void TfrmLogin::Button1Click() {
    // The count is checked before the attempt is made: activation sets 1 and three refusals raise
    // it to 4, so the fourth press shows message 60004 and ends without trying the password. A
    // login that succeeds on the third attempt still gets through.
    if (Anmeldeversuche > 3) {
        showError(S(60004));
        endProgram();
        done(ui::ModalResult::Cancel);
        return;
    }
    bool loggedIn = false;
    // A database error is shown as any other and costs no attempt.
    if (!db::guarded([&] { loggedIn = m_dm.getUserRights(Edit1->text(), Edit2->text()); })) {
        return;
    }
    if (loggedIn) {
        // An Ok result is what keeps formClose from ending the program.
        done(ui::ModalResult::Ok);
    } else {
        ++Anmeldeversuche;
    }
}

void TfrmLogin::Button2Click() {
    endProgram();
    // endProgram runs before done, so the rights are already cleared when the modal show returns
    // Cancel.
    done(ui::ModalResult::Cancel);
}

void TfrmLogin::formClose() {
    // The close box cancels as Abbrechen does.
    if (modalResult() != ui::ModalResult::Ok) {
        endProgram();
    }
}

void TfrmLogin::endProgram() {
    // The flag, reset by FormActivate, lets endProgram run once per showing even when a button and
    // the close handler both reach it.
    if (m_ended) {
        return;
    }
    m_ended = true;
    // Nobody stays logged in while the program ends.
    m_dm.SetAllRights(false);
    m_dm.UserName.clear();
    m_dm.UserID = 0;
    // If the hook is empty, only the login state is cleared and the program keeps running.
    if (EndProgram) {
        EndProgram();
    }
}

} // namespace kolvu
