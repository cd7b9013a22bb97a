#include "shell/TomMain.h"

#include "common/StringTable.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kolvu {

TomMain::TomMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("omMain"));
    SetCaption();
    auto* layout = new QVBoxLayout(this);
    Button1 = new QPushButton(QStringLiteral("Beenden"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setShortcut(QKeySequence(Qt::Key_Escape));
    layout->addStretch();
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &TomMain::Button1Click);
    resize(640, 400);
}

void TomMain::SetCaption() {
    setWindowTitle(S(64662));
}

void TomMain::Button1Click() {
    close();
}

}  // namespace kolvu
