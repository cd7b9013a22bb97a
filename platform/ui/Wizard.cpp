#include "platform/ui/Wizard.h"

#include "platform/ui/Controls.h"
#include "platform/ui/UiTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kolvu::ui {

Wizard::Wizard(QWidget* parent) : Form(parent) {
    auto* layout = new QVBoxLayout(this);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(stack_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    back_ = makeButton(this, QStringLiteral("BackButton"), uiText(UiText::WizardBack));
    next_ = makeButton(this, QStringLiteral("NextButton"), uiText(UiText::WizardNext));
    finish_ = makeButton(this, QStringLiteral("FinishButton"), uiText(UiText::WizardFinish));
    cancel_ = makeButton(this, QStringLiteral("CancelButton"), uiText(UiText::WizardCancel));
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addSpacing(12);
    buttons->addWidget(finish_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(back_, &QPushButton::clicked, this, &Wizard::back);
    connect(next_, &QPushButton::clicked, this, &Wizard::next);
    connect(finish_, &QPushButton::clicked, this, &Wizard::finish);
    connect(cancel_, &QPushButton::clicked, this, &Wizard::cancel);
    setCancelButton(cancel_);
    updateButtons();
}

int Wizard::addPage(QWidget* page) {
    const int index = stack_->addWidget(page);
    backAllowed_.append(true);
    if (current_ < 0) {
        go(index);
    } else {
        updateButtons();
    }
    return index;
}

int Wizard::pageCount() const {
    return stack_->count();
}

QWidget* Wizard::page(int index) const {
    return stack_->widget(index);
}

void Wizard::setCurrentIndex(int index) {
    if (index >= 0 && index < pageCount()) {
        go(index);
    }
}

void Wizard::go(int index) {
    pageBeforeShow(index);
    current_ = index;
    stack_->setCurrentIndex(index);
    updateButtons();
    pageChanged(index);
}

void Wizard::next() {
    if (!navigationEnabled_ || current_ < 0 || current_ + 1 >= pageCount() || !pageCompleted(current_)) {
        return;
    }
    const int from = current_;
    const bool wasVisible = isVisible();
    if (!pageNext(from)) {
        updateButtons();
        return;
    }
    // pageNext may have moved on itself or closed the wizard.
    if (current_ == from && (isVisible() || !wasVisible)) {
        go(from + 1);
    }
}

void Wizard::back() {
    if (!navigationEnabled_ || current_ <= 0 || !backAllowed_.value(current_, true)) {
        return;
    }
    go(current_ - 1);
}

void Wizard::finish() {
    if (!navigationEnabled_ || current_ != pageCount() - 1 || !pageCompleted(current_)) {
        return;
    }
    wizardCompleted();
}

void Wizard::cancel() {
    if (!cancel_->isEnabled()) {
        return;
    }
    wizardCancel();
}

void Wizard::setBackAllowed(int index, bool allowed) {
    if (index >= 0 && index < backAllowed_.size()) {
        backAllowed_[index] = allowed;
        updateButtons();
    }
}

void Wizard::setNavigationEnabled(bool enabled) {
    navigationEnabled_ = enabled;
    updateButtons();
}

void Wizard::updateButtons() {
    const int count = pageCount();
    const bool completed = current_ >= 0 && pageCompleted(current_);
    const bool last = current_ >= 0 && current_ == count - 1;
    back_->setEnabled(navigationEnabled_ && current_ > 0 && backAllowed_.value(current_, true));
    next_->setEnabled(navigationEnabled_ && current_ >= 0 && !last && completed);
    finish_->setEnabled(navigationEnabled_ && last && completed);
    setDefaultButton(last ? finish_ : next_);
}

} // namespace kolvu::ui
