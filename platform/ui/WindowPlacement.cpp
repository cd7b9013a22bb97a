#include "platform/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kolvu::ui {

QRect clampToArea(const QRect& rect, const QRect& area) {
    if (!area.isValid()) {
        return rect;
    }
    const int width = std::clamp(rect.width(), 1, area.width());
    const int height = std::clamp(rect.height(), 1, area.height());
    const int x = std::clamp(rect.x(), area.left(), area.left() + area.width() - width);
    const int y = std::clamp(rect.y(), area.top(), area.top() + area.height() - height);
    return {x, y, width, height};
}

QRect clampToScreens(const QRect& rect) {
    QScreen* best = nullptr;
    qint64 bestOverlap = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry().intersected(rect);
        const qint64 size = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && size > bestOverlap) {
            best = screen;
            bestOverlap = size;
        }
    }
    if (!best) {
        best = QGuiApplication::primaryScreen();
    }
    return best ? clampToArea(rect, best->availableGeometry()) : rect;
}

QPoint centredOnDesktop(const QSize& size) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {0, 0};
    }
    const QRect area = screen->availableGeometry();
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

} // namespace kolvu::ui
