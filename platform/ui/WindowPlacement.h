#pragma once
// Where a window may stand: stored positions are brought back onto a screen.

#include <QRect>

namespace kolvu::ui {

// The rectangle moved (and, when larger, shrunk) so that it lies inside area.
QRect clampToArea(const QRect& rect, const QRect& area);
// The rectangle clamped to the available area of the screen it overlaps most
// (the primary screen when it overlaps none: a monitor that is gone).
QRect clampToScreens(const QRect& rect);
// Top-left corner that centres a window of this size on the primary screen's available area.
QPoint centredOnDesktop(const QSize& size);

} // namespace kolvu::ui
