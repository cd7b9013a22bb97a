#include "platform/ui/Form.h"

#include "platform/ui/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

namespace kolvu::ui {

namespace {

Form::SaveWindowFn saveWindowFn;
Form::LoadWindowFn loadWindowFn;
QList<QPointer<Form>> modalForms; // innermost last

} // namespace

// Decides, when a window of the program becomes the focus window, whether that
// is an activation of a form in the original's sense, from the window that had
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

    void add(Form* form) { forms_.append(form); }
    void remove(Form* form) { forms_.removeAll(form); }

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
    };

    explicit ActivationTracker(QObject* parent) : QObject(parent) {
        last_ = record(QGuiApplication::focusWindow());
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ActivationTracker::focusChanged);
    }

    static Record record(QWindow* window) {
        Record r;
        r.window = window;
        if (window) {
            r.modal = window->modality() != Qt::NonModal;
            QWindow* owner = window->transientParent();
            r.hasOwner = owner != nullptr;
            r.owner = owner;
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
        const Record previous = last_;
        last_ = record(window);
        Form* form = nullptr;
        for (Form* candidate : forms_) {
            if (candidate->windowHandle() == window) {
                form = candidate;
                break;
            }
        }
        if (!form) {
            return;
        }
        bool activate = false;
        if (form->showActivationPending_) {
            activate = true;
        } else if (previous.window == window) {
            activate = false;
        } else if (previous.modal) {
            // A modal window of another form hands the focus over: that is a change of form.
            activate = previous.hasOwner && previous.owner && previous.owner != window;
        } else {
            activate = true;
        }
        form->showActivationPending_ = false;
        if (activate) {
            // Queued: the hook may open boxes, which must not run inside Qt's focus change.
            QMetaObject::invokeMethod(
                form, [form] { form->runActivate(); }, Qt::QueuedConnection);
        }
    }

    QList<Form*> forms_;
    Record last_;
};

Form::Form(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags | Qt::Window) {
    ActivationTracker::instance().add(this);
}

Form::~Form() {
    if (ActivationTracker* tracker = ActivationTracker::existing()) {
        tracker->remove(this);
    }
    modalForms.removeAll(this);
    if (loop_) {
        loop_->quit();
    }
}

void Form::ensureCreated() {
    if (created_) {
        return;
    }
    created_ = true;
    formCreate();
}

void Form::ensureWindow() {
    if (!windowHandle()) {
        create();
    }
}

ModalResult Form::showModal() {
    if (isVisible() || loop_) {
        qWarning("Form::showModal: %s is already visible", qPrintable(objectName()));
        return ModalResult::None;
    }
    QPointer<Form> self(this);
    QPointer<QWidget> owner = QApplication::activeModalWidget();
    if (!owner) {
        owner = QApplication::activeWindow();
    }
    if (owner == this) {
        owner = nullptr;
    }
    ensureCreated();
    result_ = ModalResult::None;
    setWindowModality(Qt::ApplicationModal);
    ensureWindow();
    QPointer<QWindow> previousTransient = windowHandle()->transientParent();
    if (!parentWidget() && owner) {
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    modalForms.append(this);

    QEventLoop loop;
    loop_ = &loop;
    show();
    raise();
    activateWindow();
    if (isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    if (!self) {
        return ModalResult::Cancel;
    }
    loop_ = nullptr;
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
    const ModalResult result = result_ == ModalResult::None ? ModalResult::Cancel : result_;
    result_ = result;
    return result;
}

void Form::showNonModal() {
    show();
    raise();
    activateWindow();
}

void Form::done(ModalResult result) {
    result_ = result;
    if (isVisible() && !close()) {
        result_ = ModalResult::None;
    }
}

void Form::setButtonResult(QAbstractButton* button, ModalResult result) {
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
}

void Form::setDefaultButton(QPushButton* button) {
    if (defaultButton_) {
        defaultButton_->setDefault(false);
    }
    defaultButton_ = button;
    if (button) {
        button->setDefault(true);
    }
}

void Form::setCancelButton(QAbstractButton* button) {
    cancelButton_ = button;
}

bool Form::loadWindowPosition() {
    if (!loadWindowFn || windowName_.isEmpty()) {
        return false;
    }
    const std::optional<QRect> stored = loadWindowFn(windowName_);
    if (!stored || stored->width() <= 0 || stored->height() <= 0) {
        return false;
    }
    const QRect placed = clampToScreens(*stored);
    resize(placed.size());
    move(placed.topLeft());
    return true;
}

void Form::saveWindowPosition() const {
    if (!saveWindowFn || windowName_.isEmpty()) {
        return;
    }
    const bool maximised = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    saveWindowFn(windowName_, maximised ? normalGeometry() : QRect(pos(), size()));
}

void Form::setWindowStore(SaveWindowFn save, LoadWindowFn load) {
    saveWindowFn = std::move(save);
    loadWindowFn = std::move(load);
}

void Form::centreOnDesktop() {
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
        if (!loop_) {
            adoptByModalForm();
        }
        formShow();
        showActivationPending_ = true;
        QWidget::setVisible(true);
        return;
    }
    QWidget::setVisible(visible);
    if (!visible) {
        showActivationPending_ = false;
        if (loop_) {
            loop_->quit();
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
    if (!adoptedByModal_) {
        transientBeforeAdoption_ = windowHandle()->transientParent();
        adoptedByModal_ = true;
    }
    // Qt exempts a window from an application-modal one that is its transient parent.
    windowHandle()->setTransientParent(top->windowHandle());
    if (!top->adopted_.contains(this)) {
        top->adopted_.append(this);
    }
}

void Form::handOverAdopted() {
    Form* next = topModalForm();
    const QList<QPointer<Form>> adopted = std::exchange(adopted_, {});
    for (const QPointer<Form>& form : adopted) {
        if (!form || !form->windowHandle()) {
            continue;
        }
        if (next && form->isVisible()) {
            next->ensureWindow();
            form->windowHandle()->setTransientParent(next->windowHandle());
            if (!next->adopted_.contains(form)) {
                next->adopted_.append(form);
            }
        } else {
            form->windowHandle()->setTransientParent(form->transientBeforeAdoption_);
            form->adoptedByModal_ = false;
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

void Form::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape && cancelButton_ && cancelButton_->isEnabled() &&
            cancelButton_->isVisible()) {
            cancelButton_->click();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            QPushButton* target = focused && focused->isEnabled() ? focused : defaultButton_.data();
            if (target && target->isEnabled() && target->isVisible()) {
                target->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace kolvu::ui
