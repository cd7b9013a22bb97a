#pragma once
// Where a window may stand: stored positions are brought back onto a screen.

#include <QMargins>
#include <QRect>

class QWidget;

namespace kolvu::ui {

// The rectangle moved (and, when larger, shrunk) so that it lies inside area.
QRect clampToArea(const QRect& rect, const QRect& area);
// The available area of the screen the rectangle overlaps most (the primary
// screen's when it overlaps none).
QRect screenAreaFor(const QRect& rect);
// The rectangle clamped to the available area of the screen it overlaps most
// (the primary screen when it overlaps none: a monitor that is gone).
QRect clampToScreens(const QRect& rect);
// Top-left corner that centres a window of this size on the primary screen's available area.
QPoint centredOnDesktop(const QSize& size);

// The frame the window manager puts around the window: its own once it has been shown,
// else that of another window of the program (the same window manager frames them alike).
QMargins windowFrameMargins(const QWidget* window);
// Places a top-level window before it is shown: one that nobody has placed (neither a
// stored position nor the program moved it) stands in the middle of the window the
// user works in (else of the desktop); every window, frame included, on its screen.
void placeOnScreen(QWidget* window);
// Brings a shown window back onto its screen when it, frame included, stands off it.
// A window whose contents need more room than the screen has gets them smaller (fitContents).
void keepOnScreen(QWidget* window);
// keepOnScreen once the window manager has framed the window just shown, and once more after
// it may have placed it anew.
void keepOnScreenOnceFramed(QWidget* window);

// The smallest size, in percent of their design, to which fitContents takes a window's contents.
constexpr int kSmallestFittedScale = 50;
// Scales the window's contents down until the least size its layout allows fits
// into room (never below kSmallestFittedScale). True when they fit.
bool fitContents(QWidget* window, const QSize& room);

} // namespace kolvu::ui
