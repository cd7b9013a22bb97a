#include "common/dialogs/TMenuButton.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>

namespace kolvu {

namespace {

QPixmap downArrow() {
    QPixmap pixmap(11, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // A downward triangle, 9 pixels wide at row 2 with its tip at (5, 7), inside the transparent
    // 11×8 pixmap.
    painter.drawPolygon(QPolygon({QPoint(1, 2), QPoint(10, 2), QPoint(5, 7)}));
    return pixmap;
}

} // namespace

TMenuButton::TMenuButton(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("MenuButton"));
    setFixedSize(122, 25);

    // Builds a 122×25 frame with a main push button and a 17-pixel arrow button at its right edge;
    // the arrow is drawn into a pixmap at run time. The embedding form connects the arrow's click,
    // which pops the assigned menu up at the arrow's centre. The QPointer becomes null if the menu
    // is deleted, so a later click does nothing.
    MainButton = new QPushButton(this);
    MainButton->setObjectName(QStringLiteral("MainButton"));
    MainButton->setGeometry(0, 0, 106, 25);

    MenuButton = new QPushButton(this);
    MenuButton->setObjectName(QStringLiteral("MenuButton"));
    // width() is already 122 from setFixedSize, so the arrow button starts at x 105.
    MenuButton->setGeometry(width() - 17, 0, 17, 25);
    MenuButton->setIcon(QIcon(downArrow()));
    MenuButton->setIconSize(QSize(11, 8));
}

QPoint TMenuButton::menuPoint() const {
    // Halves truncated toward zero, as the position is computed in whole pixels.
    const QPoint centre(MenuButton->x() + MenuButton->width() / 2,
                        MenuButton->y() + MenuButton->height() / 2);
    // For the 17×25 arrow at (105, 0) the centre is (113, 12) in frame coordinates before mapping
    // to the screen.
    return mapToGlobal(centre);
}

void TMenuButton::MenuButtonClick() {
    if (!m_popupMenu) {
        return;
    }
    m_popupMenu->popup(menuPoint());
}

} // namespace kolvu
