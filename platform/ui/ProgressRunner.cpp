#include "platform/ui/ProgressRunner.h"

#include <QCoreApplication>

namespace kolvu::ui {

void pumpEvents(bool userInput) {
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

ProgressRunner::ProgressRunner(QWidget* window, QProgressBar* bar, std::function<bool()> cancelled)
    : window_(window), bar_(bar), cancelled_(std::move(cancelled)) {}

ProgressRunner::~ProgressRunner() {
    finish();
}

void ProgressRunner::start(int maximum, int step) {
    step_ = step;
    if (bar_) {
        bar_->setRange(0, maximum);
        bar_->setValue(0);
    }
    if (window_ && !shown_) {
        previousModality_ = window_->windowModality();
        if (window_->isHidden()) {
            window_->setWindowModality(Qt::ApplicationModal);
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
        shown_ = true;
    }
    pumpEvents(false);
}

bool ProgressRunner::step() {
    if (bar_) {
        bar_->setValue(std::min(bar_->value() + step_, bar_->maximum()));
    }
    // Once the window is gone (cancelled and hidden) the work goes on with no
    // window that could take input, so none may: the program would run other
    // commands in the middle of this one.
    pumpEvents(window_ && window_->isVisible());
    return !cancelled();
}

void ProgressRunner::setPosition(int value) {
    if (bar_) {
        bar_->setValue(value);
    }
    pumpEvents(window_ && window_->isVisible());
}

bool ProgressRunner::cancelled() const {
    return cancelled_ && cancelled_();
}

void ProgressRunner::finish() {
    if (!shown_) {
        return;
    }
    shown_ = false;
    if (window_) {
        window_->hide();
        window_->setWindowModality(previousModality_);
    }
}

} // namespace kolvu::ui
