/*
 * A paged form with Back, Next, Finish and Cancel. The constructor builds the page stack, a
 * separator and the button row, and connects each button to its action. go() is the only place
 * that changes the page: it calls pageBeforeShow, switches the stack, refreshes the buttons, then
 * calls pageChanged. m_backAllowed holds one entry per page, by index. The actions recheck the
 * conditions that updateButtons uses for enabling, because they are public and can be called
 * directly.
 */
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
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(m_stack, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    m_back = makeButton(this, QStringLiteral("BackButton"), uiText(UiText::WizardBack));
    m_next = makeButton(this, QStringLiteral("NextButton"), uiText(UiText::WizardNext));
    m_finish = makeButton(this, QStringLiteral("FinishButton"), uiText(UiText::WizardFinish));
    m_cancel = makeButton(this, QStringLiteral("CancelButton"), uiText(UiText::WizardCancel));
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addSpacing(12);
    buttons->addWidget(m_finish);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, &Wizard::back);
    connect(m_next, &QPushButton::clicked, this, &Wizard::next);
    connect(m_finish, &QPushButton::clicked, this, &Wizard::finish);
    connect(m_cancel, &QPushButton::clicked, this, &Wizard::cancel);
    setCancelButton(m_cancel);
    // With no pages yet, m_current is -1, so Back, Next and Finish all start disabled.
    updateButtons();
}

void Wizard::setNavigationLanguage(int languageId) {
    m_back->setText(uiText(UiText::WizardBack, languageId));
    m_next->setText(uiText(UiText::WizardNext, languageId));
    m_finish->setText(uiText(UiText::WizardFinish, languageId));
    m_cancel->setText(uiText(UiText::WizardCancel, languageId));
}

int Wizard::addPage(QWidget* page) {
    const int index = m_stack->addWidget(page);
    // An entry is added to m_backAllowed for each page, so that its indexes match the stack's.
    m_backAllowed.append(true);
    if (m_current < 0) {
        // The first page added becomes current through go(), so pageBeforeShow and pageChanged
        // also run for page 0.
        go(index);
    } else {
        updateButtons();
    }
    return index;
}

int Wizard::pageCount() const {
    return m_stack->count();
}

QWidget* Wizard::page(int index) const {
    return m_stack->widget(index);
}

void Wizard::setCurrentIndex(int index) {
    if (index >= 0 && index < pageCount()) {
        go(index);
    }
}

void Wizard::go(int index) {
    pageBeforeShow(index);
    m_current = index;
    m_stack->setCurrentIndex(index);
    updateButtons();
    pageChanged(index);
}

void Wizard::next() {
    // Next does nothing on the last page, with navigation switched off, or while the current page
    // is incomplete.
    if (!m_navigationEnabled || m_current < 0 || m_current + 1 >= pageCount() || !pageCompleted(m_current)) {
        return;
    }
    const int from = m_current;
    const bool wasVisible = isVisible();
    if (!pageNext(from)) {
        // The buttons are refreshed when pageNext refuses, because its work may have changed
        // whether the page counts as complete.
        updateButtons();
        return;
    }
    // pageNext may have moved on itself or closed the wizard.
    if (m_current == from && (isVisible() || !wasVisible)) {
        go(from + 1);
    }
}

void Wizard::back() {
    // A page with no m_backAllowed entry counts as allowing Back.
    if (!m_navigationEnabled || m_current <= 0 || !m_backAllowed.value(m_current, true)) {
        return;
    }
    go(m_current - 1);
}

void Wizard::finish() {
    if (!m_navigationEnabled || m_current != pageCount() - 1 || !pageCompleted(m_current)) {
        return;
    }
    wizardCompleted();
}

void Wizard::cancel() {
    // Checking the button's enabled state means that disabling Cancel also blocks direct calls to
    // cancel().
    if (!m_cancel->isEnabled()) {
        return;
    }
    wizardCancel();
}

void Wizard::setBackAllowed(int index, bool allowed) {
    if (index >= 0 && index < m_backAllowed.size()) {
        m_backAllowed[index] = allowed;
        updateButtons();
    }
}

void Wizard::setNavigationEnabled(bool enabled) {
    m_navigationEnabled = enabled;
    updateButtons();
}

void Wizard::updateButtons() {
    const int count = pageCount();
    const bool completed = m_current >= 0 && pageCompleted(m_current);
    // Example: with 3 pages, current page 2 and complete, Next is disabled and Finish is enabled.
    // Back is enabled only if it is allowed for page 2.
    const bool last = m_current >= 0 && m_current == count - 1;
    m_back->setEnabled(m_navigationEnabled && m_current > 0 && m_backAllowed.value(m_current, true));
    m_next->setEnabled(m_navigationEnabled && m_current >= 0 && !last && completed);
    m_finish->setEnabled(m_navigationEnabled && last && completed);
    // The default button follows the page: Finish on the last page, Next elsewhere.
    setDefaultButton(last ? m_finish : m_next);
}

} // namespace kolvu::ui
