/*
 * Builds a fixed-size notice window without a close button and holding one label. Each show fits
 * the label to its current text and centres the window. showNotice makes sure the notice is
 * painted before the caller's work starts.
 */
#include "common/dialogs/TMeldung.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ProgressRunner.h"

#include <QLabel>

namespace kolvu {

TMeldung::TMeldung(QWidget* parent)
    : ui::Form(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Meldung"));
    setWindowTitle(QStringLiteral("Hinweis"));
    setFixedSize(496, 61);

    Label1 = ui::makeLabel(this, QStringLiteral("Label1"), {}, true);
    Label1->move(16, 20);
}

void TMeldung::formShow() {
    Label1->adjustSize();
    centreOnDesktop();
}

void TMeldung::showNotice() {
    showNonModal();
    repaint();
    ui::pumpEvents(false);
}

} // namespace kolvu
