#pragma once
// Long work on the UI thread with a progress window that stays responsive.

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <functional>

namespace kolvu::ui {

// Lets pending events run between two steps of long work. While a progress
// window is open only its own buttons take input (it is application-modal);
// pass userInput = false when no window may take input at all.
void pumpEvents(bool userInput = true);

// Shows a progress window without blocking for the time of a piece of work and
// advances its bar step by step; the window's cancel button can be pressed
// between two steps. The window is application-modal while it is shown, so the
// rest of the program cannot start other work meanwhile. Closes the window when
// destroyed, also when the work ends early or fails.
class ProgressRunner {
public:
    // cancelled: asked after each step (the window's own cancel flag).
    ProgressRunner(QWidget* window, QProgressBar* bar, std::function<bool()> cancelled = {});
    ~ProgressRunner();
    ProgressRunner(const ProgressRunner&) = delete;
    ProgressRunner& operator=(const ProgressRunner&) = delete;

    // Sets the bar to 0..maximum with the given step and shows the window.
    void start(int maximum, int step = 1);
    // Advances by one step and lets events run; false once the user has cancelled.
    bool step();
    void setPosition(int value);
    bool cancelled() const;
    // Hides the window (also done by the destructor).
    void finish();

private:
    QPointer<QWidget> m_window;
    QPointer<QProgressBar> m_bar;
    std::function<bool()> m_cancelled;
    int m_step = 1;
    Qt::WindowModality m_previousModality = Qt::NonModal;
    bool m_shown = false;
};

} // namespace kolvu::ui
