/*
 * Builds the password prompt: a multi-line explanation, a masked line edit, and OK/abbrechen
 * buttons wired as default button, Esc button and modal results. The constructor sets no size.
 * FormShow computes the size from the controls' positions on each show, then centres the window
 * and focuses the emptied entry. password() reads the entry after the modal show.
 */
#include "common/dialogs/TPasswortDialog.h"

#include "platform/ui/Controls.h"
#include "platform/ui/UiTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolvu {

TPasswortDialog::TPasswortDialog(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("PasswortDialog"));
    setWindowTitle(QStringLiteral("Passworteingabe"));

    Label1 = ui::makeLabel(
        this, QStringLiteral("Label1"),
        ui::plainLines(QStringLiteral(
            "Ohne Passworteingabe können Sie Daten in diesem \r\nBereich nur lesen aber nicht ändern.\r\n"
            "Um Daten zu bearbeiten geben Sie nun Ihr Kennwort ein :")));
    Label1->setGeometry(16, 12, 400, 54);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setGeometry(16, 74, 300, 24);

    okbutton = ui::makeButton(this, QStringLiteral("okbutton"), QStringLiteral("OK"), {118, 112, 80, 25});
    cancelbutton =
        ui::makeButton(this, QStringLiteral("cancelbutton"), QStringLiteral("abbrechen"), {206, 112, 80, 25});

    setDefaultButton(okbutton);
    setCancelButton(cancelbutton);
    setButtonResult(okbutton, ui::ModalResult::Ok);
    setButtonResult(cancelbutton, ui::ModalResult::Cancel);
}

QString TPasswortDialog::password() const {
    // Returns the text exactly as typed, without trimming.
    return Edit1->text();
}

void TPasswortDialog::FormShow() {
    Edit1->clear();
    // With the edit at x 16, width 300, and the OK button at y 112, height 25, the window becomes
    // 396×177.
    setFixedSize(Edit1->x() + Edit1->width() + 80, okbutton->y() + okbutton->height() + 40);
    centreOnDesktop();
    Edit1->setFocus();
}

} // namespace kolvu
