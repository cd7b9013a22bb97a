#include "platform/ui/Form.h"

#include "platform/ui/ContentScale.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowStack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace kolvu::ui {

namespace {

Form::SaveWindowFn saveWindowFn;
Form::LoadWindowFn loadWindowFn;
QList<QPointer<Form>> modalForms; // innermost last

} // namespace

// Decides, when a window of the program becomes the focus window, whether that
// is an activation of a form (see Form.h), from the window that had
// the focus before (remembered as it was then: a message box is gone by now).
class ActivationTracker : public QObject {
public:
    static ActivationTracker& instance() {
        if (!tracker()) {
            tracker() = new ActivationTracker(qApp);
        }
        return *tracker();
    }
    // Without creating one (a form may outlive the application object).
    static ActivationTracker* existing() { return tracker(); }

    void add(Form* form) { m_forms.append(form); }
    // A window the program shows starts anew: the focus moves by the program's doing.
    void windowShown() { m_settling = false; }
    void remove(Form* form) { m_forms.removeAll(form); }

private:
    static QPointer<ActivationTracker>& tracker() {
        static QPointer<ActivationTracker> instance;
        return instance;
    }

    struct Record {
        QPointer<QWindow> window;
        bool modal = false;
        bool hasOwner = false;
        QPointer<QWindow> owner;
        // The owner's owners as they were then: a modal window whose owner is already gone hands the
        // focus back to the owner's owner.
        QList<QPointer<QWindow>> ownerChain;
    };

    explicit ActivationTracker(QObject* parent) : QObject(parent) {
        m_last = record(QGuiApplication::focusWindow());
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ActivationTracker::focusChanged);
        qApp->installEventFilter(this);
    }

    // The user's next key or click ends the settling after a modal window closed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_settling = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    static Record record(QWindow* window) {
        Record r;
        r.window = window;
        if (window) {
            r.modal = window->modality() != Qt::NonModal;
            // A box placed over the desk may belong to another window.
            QWindow* owner = causingWindow(window);
            r.hasOwner = owner != nullptr;
            r.owner = owner;
            for (QWindow* up = owner; up && r.ownerChain.size() < 16; up = up->transientParent()) {
                r.ownerChain.append(up);
            }
        }
        return r;
    }

    void focusChanged(QWindow* window) {
        // No focus window: another program has the focus; coming back from it is no activation.
        if (!window) {
            return;
        }
        // A menu or another popup borrows the focus of its window: going there and back is no change of
        // window.
        if (window->type() == Qt::Popup || window->type() == Qt::ToolTip) {
            return;
        }
        const Record previous = m_last;
        m_last = record(window);
        // A modal window that closed hands the focus back to the window it belongs
        // to, but the window manager may pass it through other windows first: until
        // the user types or clicks again, no window comes back by the user's doing.
        if (previous.modal && previous.window != window &&
            (!previous.window || !previous.window->isVisible())) {
            m_settling = true;
        }
        Form* form = nullptr;
        for (Form* candidate : m_forms) {
            if (candidate->windowHandle() == window) {
                form = candidate;
                break;
            }
        }
        if (!form) {
            return;
        }
        bool activate = false;
        if (form->m_showActivationPending) {
            activate = true;
        } else if (previous.window == window || m_settling) {
            activate = false;
        } else if (previous.modal) {
            // A modal window of another form hands the focus over: that is a change of form.
            activate = previous.hasOwner && previous.owner && !previous.ownerChain.contains(window);
        } else {
            activate = true;
        }
        form->m_showActivationPending = false;
        if (activate) {
            // Queued: the hook may open boxes, which must not run inside Qt's focus change.
            QMetaObject::invokeMethod(
                form, [form] { form->runActivate(); }, Qt::QueuedConnection);
        }
    }

    QList<Form*> m_forms;
    Record m_last;
    bool m_settling = false;
};

Form::Form(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::Window), m_onTopByDesign(flags.testFlag(Qt::WindowStaysOnTopHint)) {
    ActivationTracker::instance().add(this);
    followFocusWindows();
}

Form::~Form() {
    if (ActivationTracker* tracker = ActivationTracker::existing()) {
        tracker->remove(this);
    }
    modalForms.removeAll(this);
    if (m_loop) {
        m_loop->quit();
    }
}

void Form::ensureCreated() {
    if (m_created) {
        return;
    }
    m_created = true;
    // A menu bar keeps the keys after one of its menus was closed: Esc must still reach the cancel button.
    for (QMenuBar* bar : findChildren<QMenuBar*>()) {
        bar->installEventFilter(this);
    }
    formCreate();
}

void Form::ensureWindow() {
    if (!windowHandle()) {
        create();
    }
}

ModalResult Form::showModal() {
    if (isVisible() || m_loop) {
        qWarning("Form::showModal: %s is already visible", qPrintable(objectName()));
        return ModalResult::None;
    }
    QPointer<Form> self(this);
    QPointer<QWidget> owner = ownerWindow(this);
    ensureCreated();
    m_result = ModalResult::None;
    keepInSight(this, m_onTopByDesign);
    setWindowModality(Qt::ApplicationModal);
    ensureWindow();
    QPointer<QWindow> previousTransient = windowHandle()->transientParent();
    if (!parentWidget() && owner) {
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    modalForms.append(this);

    QEventLoop loop;
    m_loop = &loop;
    show();
    raise();
    activateWindow();
    if (isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    if (!self) {
        return ModalResult::Cancel;
    }
    m_loop = nullptr;
    modalForms.removeAll(this);
    if (isVisible()) {
        hide();
    }
    handOverAdopted();
    setWindowModality(Qt::NonModal);
    if (!parentWidget() && windowHandle()) {
        windowHandle()->setTransientParent(previousTransient);
    }
    // The window that opened the form gets the focus back, as it had it.
    if (owner && owner->isVisible()) {
        owner->activateWindow();
    }
    const ModalResult result = m_result == ModalResult::None ? ModalResult::Cancel : m_result;
    m_result = result;
    return result;
}

void Form::showNonModal() {
    show();
    raise();
    activateWindow();
}

void Form::done(ModalResult result) {
    m_result = result;
    if (isVisible() && !close()) {
        m_result = ModalResult::None;
    }
}

void Form::setButtonResult(QAbstractButton* button, ModalResult result) {
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
}

void Form::setDefaultButton(QPushButton* button) {
    if (m_defaultButton) {
        m_defaultButton->setDefault(false);
    }
    m_defaultButton = button;
    if (button) {
        button->setDefault(true);
    }
}

void Form::setCancelButton(QAbstractButton* button) {
    m_cancelButton = button;
}

bool Form::loadWindowPosition() {
    if (!loadWindowFn || m_windowName.isEmpty()) {
        return false;
    }
    const std::optional<QRect> stored = loadWindowFn(
        m_windowName, [this](int multiplier, int divisor) { scaleContents(*this, multiplier, divisor); });
    if (!stored || stored->width() <= 0 || stored->height() <= 0) {
        return false;
    }
    const QRect placed = clampToScreens(*stored);
    resize(placed.size());
    move(placed.topLeft());
    // Scaled up, the contents may need more than the screen has (a hidden form is fitted when shown).
    keepOnScreen(this);
    return true;
}

void Form::saveWindowPosition() const {
    if (!saveWindowFn || m_windowName.isEmpty()) {
        return;
    }
    const bool maximised = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    saveWindowFn(m_windowName, maximised ? normalGeometry() : QRect(pos(), size()));
}

void Form::setWindowStore(SaveWindowFn save, LoadWindowFn load) {
    saveWindowFn = std::move(save);
    loadWindowFn = std::move(load);
}

void Form::centreOnDesktop() {
    // Before its first show a window has not yet taken the size its layout asks for.
    if (!testAttribute(Qt::WA_Resized)) {
        adjustSize();
    }
    move(centredOnDesktop(frameGeometry().size()));
}

Form* Form::topModalForm() {
    for (qsizetype i = modalForms.size() - 1; i >= 0; --i) {
        if (modalForms.at(i)) {
            return modalForms.at(i);
        }
    }
    return nullptr;
}

void Form::setVisible(bool visible) {
    if (visible && isHidden()) {
        ensureCreated();
        if (!m_loop) {
            adoptByModalForm();
        }
        formShow();
        // Wherever the form stands (stored, by design or nowhere yet), it opens on the screen.
        placeOnScreen(this);
        m_showActivationPending = true;
        ActivationTracker::instance().windowShown();
        QWidget::setVisible(true);
        keepOnScreenOnceFramed(this);
        return;
    }
    QWidget::setVisible(visible);
    if (!visible) {
        m_showActivationPending = false;
        if (m_loop) {
            m_loop->quit();
        }
    }
}

void Form::adoptByModalForm() {
    Form* top = topModalForm();
    if (!top || top == this || parentWidget()) {
        return;
    }
    ensureWindow();
    top->ensureWindow();
    if (!m_adoptedByModal) {
        m_transientBeforeAdoption = windowHandle()->transientParent();
        m_adoptedByModal = true;
    }
    // Qt exempts a window from an application-modal one that is its transient parent.
    windowHandle()->setTransientParent(top->windowHandle());
    if (!top->m_adopted.contains(this)) {
        top->m_adopted.append(this);
    }
}

void Form::handOverAdopted() {
    Form* next = topModalForm();
    const QList<QPointer<Form>> adopted = std::exchange(m_adopted, {});
    for (const QPointer<Form>& form : adopted) {
        if (!form || !form->windowHandle()) {
            continue;
        }
        if (next && form->isVisible()) {
            next->ensureWindow();
            form->windowHandle()->setTransientParent(next->windowHandle());
            if (!next->m_adopted.contains(form)) {
                next->m_adopted.append(form);
            }
        } else {
            form->windowHandle()->setTransientParent(form->m_transientBeforeAdoption);
            form->m_adoptedByModal = false;
        }
    }
}

void Form::runActivate() {
    if (!isVisible()) {
        return;
    }
    formActivate();
}

void Form::closeEvent(QCloseEvent* event) {
    if (!formCloseQuery()) {
        event->ignore();
        return;
    }
    formClose();
    event->accept();
}

void Form::setKeyPreview(bool preview) {
    if (preview == m_keyPreview) {
        return;
    }
    m_keyPreview = preview;
    if (preview) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool Form::pressCancel(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier || event->key() != Qt::Key_Escape || !m_cancelButton ||
        !m_cancelButton->isEnabled() || !m_cancelButton->isVisible()) {
        return false;
    }
    m_cancelButton->click();
    return true;
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    // An open menu takes its Esc itself; the bar's own use of it (leaving its key mode) gives way.
    if (qobject_cast<QMenuBar*>(watched) && !QApplication::activePopupWidget() &&
        pressCancel(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (!m_keyPreview) {
        return QWidget::eventFilter(watched, event);
    }
    // A key travels up from the focused control; the form sees it once, at its start.
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* focused = QApplication::focusWidget();
    const bool first = focused ? widget == focused : widget == this;
    if (!widget || !first || widget->window() != this || !isActiveWindow()) {
        return QWidget::eventFilter(watched, event);
    }
    return formKeyDown(static_cast<QKeyEvent*>(event));
}

void Form::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (pressCancel(event)) {
        return;
    }
    if (modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            QPushButton* target = focused && focused->isEnabled() ? focused : m_defaultButton.data();
            if (target && target->isEnabled() && target->isVisible()) {
                target->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace kolvu::ui
