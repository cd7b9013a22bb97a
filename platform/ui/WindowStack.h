#pragma once
// Which of the program's windows a new box or modal window belongs to, and how
// it stays in sight above a window that keeps itself on top (the desk).

class QWidget;
class QWindow;

namespace kolvu::ui {

// Starts following which of the program's windows has the focus (once; forms and
// the dialog provider call it when they are made).
void followFocusWindows();

// The window that causes a box or modal window shown now: the innermost visible
// modal window, else the active window, else the window of the program that had
// the focus last and is still shown, else the topmost one shown (windows kept on
// top first). `except` is never chosen (the window about to be shown). nullptr
// when the program shows no window.
QWidget* ownerWindow(const QWidget* except = nullptr);

// Where a new box goes. It belongs to `causedBy`, which gets the focus back when
// it closes, and is placed over `parent`: the same window, or, while a window
// kept on top is shown that the causing window is not, no window: a window
// manager keeps a box above the window it belongs to, but not above a window
// kept on top, while it keeps a box of no window above all of the program's.
struct WindowPlace {
    QWidget* causedBy = nullptr;
    QWidget* parent = nullptr;
};
WindowPlace placeNewWindow(const QWidget* except = nullptr);

// Whether a shown top-level window of the program other than `except` keeps itself on top.
bool staysOnTopShown(const QWidget* except = nullptr);

// Before a window is shown: it keeps itself on top too while another window of
// the program does, so that it never opens behind that window. A window that
// keeps itself on top by design keeps doing so.
void keepInSight(QWidget* window, bool onTopByDesign = false);

// Records which window caused a box that stands apart from it; the form
// activation asks for it when the focus comes back from the box.
void setCausingWindow(QWidget* window, QWidget* causedBy);
// The window that caused the top-level window shown in `window`: as recorded,
// else the window it was placed over. nullptr when none.
QWindow* causingWindow(QWindow* window);

} // namespace kolvu::ui
