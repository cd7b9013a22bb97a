/*
 * Builds the progress window: a phase label, a bar ranging 0 to 100, and a cancel button. The
 * window size comes from the bar and button positions on each show. The cancel button asks for
 * confirmation before setting Abgebrochen and closing.
 */
#include "common/dialogs/TfrmProgress.h"

#include "common/StringTable.h"
#include "platform/core/DialogService.h"
#include "platform/ui/Controls.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kolvu {

TfrmProgress::TfrmProgress(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Fortschritt"));

    Label1 = ui::makeLabel(this, QStringLiteral("Label1"), {}, true);
    // Wider than any window: a long phase text is cut by the window's edge.
    Label1->setGeometry(24, 16, 2000, 20);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(24, 44, 400, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("abbrechen"), {184, 78, 80, 25});
    setCancelButton(Button1);
    connect(Button1, &QPushButton::clicked, this, &TfrmProgress::Button1Click);
}

void TfrmProgress::frmShow() {
    // The bar at x 24, width 400, and the button at y 78, height 25, give a 454×143 window.
    setFixedSize(ProgressBar1->x() + ProgressBar1->width() + 30, Button1->y() + Button1->height() + 40);
    centreOnDesktop();
}

void TfrmProgress::Button1Click() {
    // Declining the question leaves Abgebrochen false and the window open.
    if (ask(S(60956), Yes | No, MsgType::Confirmation) == Yes) {
        Abgebrochen = true;
        close();
    }
}

} // namespace kolvu
