/*
 * A stay-on-top window that tells the user a book has no barcode and offers a one-line edit for
 * one. OK is the default button and ends the window with the Ok result, whatever the edit holds.
 * The texts are switched to the program's language each time the window is activated.
 */
#include "circulation/TfrmBarcode.h"

#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/ui/Controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvu {

TfrmBarcode::TfrmBarcode(TdmVudadov& dm, QWidget* parent)
    : ui::Form(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_dm(dm) {
    setObjectName(QStringLiteral("frmBarcode"));
    setWindowTitle(QStringLiteral("frmBarcode"));
    Label1 = ui::makeLabel(
        this, QStringLiteral("Label1"),
        QStringLiteral("Das Buch hat keinen Barcode. Sie können nun einen Barcode eingeben oder "
                       "einfach mit OK beenden."));
    Label1->setWordWrap(true);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Thirteen characters at most; the edit itself refuses anything longer.
    Edit1->setMaxLength(13);
    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("OK"));
    setDefaultButton(Button1);
    setButtonResult(Button1, ui::ModalResult::Ok);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    resize(360, 130);
}

void TfrmBarcode::formActivate() {
    applyLanguage(this, m_dm.GetSprache());
}

} // namespace kolvu
