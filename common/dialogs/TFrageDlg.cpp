/*
 * Builds the fixed-size question dialog entirely in code: a question icon taken from the current
 * style, a word-wrapped text label, a check box, and three buttons at fixed pixel positions. Only
 * the first two buttons get modal results here. FormCreate is reached through the formCreate
 * override and hands the whole form to the translator.
 */
#include "common/dialogs/TFrageDlg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/FormTranslator.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kolvu {

TFrageDlg::TFrageDlg(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("FrageDlg"));
    setWindowTitle(QStringLiteral("FrageDlg"));
    setFixedSize(406, 168);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 16, 40, 40);
    Image1->setScaledContents(true);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    // The 64×64 pixmap is shrunk into the 40×40 label by setScaledContents.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(64, 64));

    Label1 = ui::makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label keeps this fixed geometry, so text longer than its 50-pixel height is cut off
    // rather than growing the dialog.
    Label1->setGeometry(64, 16, 329, 50);

    CheckBox1 = new QCheckBox(QStringLiteral("CheckBox1"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(64, 78, 329, 22);

    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("Ja"), {82, 124, 75, 25});
    Button2 = ui::makeButton(this, QStringLiteral("Button2"), QStringLiteral("Nein"), {165, 124, 75, 25});
    Button3 = ui::makeButton(this, QStringLiteral("Button3"), QStringLiteral("Hilfe"), {248, 124, 75, 25});
    setButtonResult(Button1, ui::ModalResult::Ok);
    setButtonResult(Button2, ui::ModalResult::Cancel);
}

void TFrageDlg::FormCreate() {
    ui::translateForm(*this);
}

} // namespace kolvu
