/*
 * Computes where top-level windows stand and keeps them on a screen. Rectangles are clamped into
 * the available area of the screen they overlap most. placeOnScreen (before show) and keepOnScreen
 * (after show) both add the window manager's frame margins to the window's size and pass the
 * result to fitFrame. fitFrame first shrinks the contents with fitContents when the screen is too
 * small, then clamps, moves and resizes. The margins come from the window itself or, before it is
 * framed, from another visible window. keepOnScreenOnceFramed repeats keepOnScreen on timers,
 * because the frame only exists after show.
 */
#include "platform/ui/WindowPlacement.h"

#include "platform/ui/ContentScale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace kolvu::ui {

QRect clampToArea(const QRect& rect, const QRect& area) {
    if (!area.isValid()) {
        return rect;
    }
    // The size is cut to the area before the position is clamped, so the upper bound of x and y is
    // never below the lower one. Example: area (0,0,1920,1040) and rect (1800,100,400,300) keep
    // width 400, and x becomes clamp(1800, 0, 1520) = 1520.
    const int width = std::clamp(rect.width(), 1, area.width());
    const int height = std::clamp(rect.height(), 1, area.height());
    const int x = std::clamp(rect.x(), area.left(), area.left() + area.width() - width);
    const int y = std::clamp(rect.y(), area.top(), area.top() + area.height() - height);
    return {x, y, width, height};
}

QRect screenAreaFor(const QRect& rect) {
    QScreen* best = nullptr;
    qint64 bestOverlap = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry().intersected(rect);
        // The product is taken in 64 bits so that it cannot overflow int. Because the test is
        // strict, the first screen wins a tie.
        const qint64 size = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && size > bestOverlap) {
            best = screen;
            bestOverlap = size;
        }
    }
    if (!best) {
        best = QGuiApplication::primaryScreen();
    }
    // The result is an invalid QRect when there is no screen at all, and callers then leave the
    // rectangle as it is.
    return best ? best->availableGeometry() : QRect();
}

QRect clampToScreens(const QRect& rect) {
    return clampToArea(rect, screenAreaFor(rect));
}

QPoint centredOnDesktop(const QSize& size) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {0, 0};
    }
    const QRect area = screen->availableGeometry();
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

namespace {

QSize frameSize(const QMargins& m) {
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// The least size the window's layout lets it take (none without a layout).
QSize leastSize(QWidget* window) {
    if (QLayout* layout = window->layout()) {
        // The layout is activated first so that minimumSizeHint reflects the contents as they are
        // now, for example after a rescale by fitContents.
        layout->activate();
    }
    const QSize hint = window->minimumSizeHint();
    return hint.isValid() ? hint.expandedTo(window->minimumSize()) : window->minimumSize();
}

// Moves and, when it is larger than the screen, shrinks the window so that its
// frame (at `framePos`, around the window's size) lies on the screen.
void fitFrame(QWidget* window, const QRect& frame, const QMargins& margins) {
    const QRect area = screenAreaFor(frame);
    if (area.isValid()) {
        // The room left for the window's contents is the screen's available size minus the frame.
        fitContents(window, area.size() - frameSize(margins));
    }
    // The clamped rectangle is the frame, so its size minus the margins is the window's new inner
    // size.
    const QRect fitted = clampToArea(QRect(frame.topLeft(), window->size() + frameSize(margins)), area);
    if (fitted.topLeft() != frame.topLeft()) {
        window->move(fitted.topLeft());
    }
    const QSize inner = fitted.size() - frameSize(margins);
    if (inner != window->size() && inner.isValid()) {
        window->resize(inner);
    }
}

} // namespace

QMargins windowFrameMargins(const QWidget* window) {
    // The window's own margins are used only when the window manager has already reported non-null
    // ones, which happens once the window is framed.
    if (window && window->windowHandle() && !window->windowHandle()->frameMargins().isNull()) {
        return window->windowHandle()->frameMargins();
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && other->windowHandle() &&
            !other->windowHandle()->frameMargins().isNull()) {
            return other->windowHandle()->frameMargins();
        }
    }
    // Empty margins are returned when no window has been framed yet, and the window is then fitted
    // by its bare size.
    return {};
}

void placeOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) {
        return;
    }
    // Before its first show a window has not yet taken the size its layout asks for.
    if (!window->testAttribute(Qt::WA_Resized)) {
        window->adjustSize();
    }
    const QMargins margins = windowFrameMargins(window);
    QRect frame(window->pos(), window->size() + frameSize(margins));
    if (!window->testAttribute(Qt::WA_Moved)) {
        // A window that has not been moved is centred over the active window's frame, or else over
        // the primary screen's available area. Its own frame stays where it is when neither is
        // valid.
        const QWidget* over = QApplication::activeWindow();
        const QRect area =
            over && over != window && over->isVisible()
                ? over->frameGeometry()
                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                    : QRect());
        if (area.isValid()) {
            frame.moveCenter(area.center());
        }
        window->move(frame.topLeft());
    }
    // fitFrame runs for every window, placed or not, so a stored position from a screen that is
    // gone still lands on one.
    fitFrame(window, frame, margins);
}

void keepOnScreen(QWidget* window) {
    // Maximized and full-screen windows are left to the window manager.
    if (!window || !window->isVisible() ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    const QMargins margins = windowFrameMargins(window);
    fitFrame(window, QRect(window->pos(), window->size() + frameSize(margins)), margins);
}

void keepOnScreenOnceFramed(QWidget* window) {
    // The window manager frames the window once it is shown, and may place it anew.
    for (int after : {0, 300}) {
        // The window is the timer's context, so a call never reaches a window that has already
        // been destroyed.
        QTimer::singleShot(after, window, [window] { keepOnScreen(window); });
    }
}

bool fitContents(QWidget* window, const QSize& room) {
    if (!window || !room.isValid()) {
        return false;
    }
    bool fits = false;
    // Fonts come in whole sizes: a few steps may be needed.
    for (int step = 0; step < 12; ++step) {
        const QSize least = leastSize(window);
        if (least.width() <= room.width() && least.height() <= room.height()) {
            fits = true;
            break;
        }
        const int now = contentScale(*window);
        const double ratio = std::min(double(room.width()) / std::max(1, least.width()),
                                      double(room.height()) / std::max(1, least.height()));
        // Each pass cuts the scale by at least 2 points and by at most the room ratio, never going
        // below kSmallestFittedScale. Example: with room 800x600, least 1000x500 and scale 100,
        // the ratio is min(0.8, 1.2) and the next scale is 80. With a ratio of 0.99 the next scale
        // is 98.
        const int next = std::max(kSmallestFittedScale, std::min(now - 2, int(std::floor(now * ratio))));
        // At kSmallestFittedScale no smaller step exists, so the loop stops and false is returned.
        if (next >= now) {
            break;
        }
        scaleContents(*window, next, 100);
    }
    return fits;
}

} // namespace kolvu::ui
