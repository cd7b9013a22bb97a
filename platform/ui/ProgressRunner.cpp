#include "platform/ui/ProgressRunner.h"

#include <QCoreApplication>

namespace kolvu::ui {

void pumpEvents(bool userInput) {
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

ProgressRunner::ProgressRunner(QWidget* window, QProgressBar* bar, std::function<bool()> cancelled)
    : m_window(window), m_bar(bar), m_cancelled(std::move(cancelled)) {}

ProgressRunner::~ProgressRunner() {
    finish();
}

void ProgressRunner::start(int maximum, int step) {
    m_step = step;
    if (m_bar) {
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
    }
    if (m_window && !m_shown) {
        m_previousModality = m_window->windowModality();
        if (m_window->isHidden()) {
            m_window->setWindowModality(Qt::ApplicationModal);
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        m_shown = true;
    }
    pumpEvents(false);
}

bool ProgressRunner::step() {
    if (m_bar) {
        m_bar->setValue(std::min(m_bar->value() + m_step, m_bar->maximum()));
    }
    // Once the window is gone (cancelled and hidden) the work goes on with no
    // window that could take input, so none may: the program would run other
    // commands in the middle of this one.
    pumpEvents(m_window && m_window->isVisible());
    return !cancelled();
}

void ProgressRunner::setPosition(int value) {
    if (m_bar) {
        m_bar->setValue(value);
    }
    pumpEvents(m_window && m_window->isVisible());
}

bool ProgressRunner::cancelled() const {
    return m_cancelled && m_cancelled();
}

void ProgressRunner::finish() {
    if (!m_shown) {
        return;
    }
    m_shown = false;
    if (m_window) {
        m_window->hide();
        m_window->setWindowModality(m_previousModality);
    }
}

} // namespace kolvu::ui
