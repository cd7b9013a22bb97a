#pragma once
// Base of every window of the program: the life cycle of a form (create, show,
// activate, close query, close) that every form of the program relies on.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QEventLoop;
class QKeyEvent;
class QWindow;

namespace kolvu::ui {

// The answer a modal show ends with (the button or code that closed the form).
enum class ModalResult { None = 0, Ok, Cancel, Abort, Retry, Ignore, Yes, No, All };

// A top-level window with the hooks formCreate, formShow, formActivate,
// formCloseQuery and formClose. formActivate runs when the form becomes the
// active window after being shown, and when the user comes back to it from
// another window shown without blocking; not when a modal dialog or message
// box that it opened closes, nor while the focus finds its way back after a
// modal window closed (until the user types or clicks again), nor when the
// program itself regains the focus from another program. A modal show blocks the windows open at that moment;
// forms shown without blocking while it runs stay usable. A modal form belongs
// to the window that opened it (ownerWindow) and opens above every window of
// the program that is kept on top.
class Form : public QWidget {
    Q_OBJECT

public:
    using SaveWindowFn = std::function<void(const QString& name, QRect rect)>;
    // Scales a window's contents by multiplier / divisor (scaleContents).
    using ScaleFn = std::function<void(int multiplier, int divisor)>;
    // The stored rectangle, if any; the store scales the contents through scaleBy when it has one.
    using LoadWindowFn = std::function<std::optional<QRect>(const QString& name, const ScaleFn& scaleBy)>;

    explicit Form(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~Form() override;

    // Runs formCreate() once; called by createForm() and at the latest on the first show.
    void ensureCreated();

    // Shows the form modally and returns how it was closed (Cancel for the close box).
    ModalResult showModal();
    // Shows the form without blocking and brings it to the front.
    void showNonModal();
    bool isShownModally() const { return m_loop != nullptr; }

    // Closes the form with this result (a modal show returns it).
    void done(ModalResult result);
    ModalResult modalResult() const { return m_result; }
    // Clicking the button closes the form with the result.
    void setButtonResult(QAbstractButton* button, ModalResult result);

    // Enter presses the default button (a focused push button presses itself);
    // Esc presses the cancel button.
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const { return m_defaultButton; }
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* cancelButton() const { return m_cancelButton; }

    // Window positions are stored under the window name ("Menue", "Ausleihe" ...).
    void setWindowName(const QString& name) { m_windowName = name; }
    QString windowName() const { return m_windowName; }
    // Moves the form to its stored position (clamped to the screen) and scales
    // its contents to the form size setting; false when none is stored.
    bool loadWindowPosition();
    void saveWindowPosition() const;
    // The program's store (the data module's window table); unset means nothing is stored.
    static void setWindowStore(SaveWindowFn save, LoadWindowFn load);

    void centreOnDesktop();

    // With key preview the form sees every key pressed in it before the control
    // with the focus does (formKeyDown); a key it takes goes no further.
    void setKeyPreview(bool preview);
    bool keyPreview() const { return m_keyPreview; }

    // The form that is shown modally innermost, or nullptr.
    static Form* topModalForm();

protected:
    virtual void formCreate() {}
    virtual void formShow() {}
    virtual void formActivate() {}
    // Returns false to keep the form open.
    virtual bool formCloseQuery() { return true; }
    virtual void formClose() {}
    // A key pressed in the form while key preview is on; true takes it.
    virtual bool formKeyDown(QKeyEvent*) { return false; }

    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ActivationTracker;

    // Esc presses the cancel button; true when it did.
    bool pressCancel(const QKeyEvent* event);
    void runActivate();
    void ensureWindow();
    void adoptByModalForm();
    void handOverAdopted();

    bool m_created = false;
    bool m_showActivationPending = false;
    QEventLoop* m_loop = nullptr;
    ModalResult m_result = ModalResult::None;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QAbstractButton> m_cancelButton;
    QString m_windowName;
    // Forms shown without blocking while this one is shown modally.
    QList<QPointer<Form>> m_adopted;
    QPointer<QWindow> m_transientBeforeAdoption;
    bool m_adoptedByModal = false;
    bool m_keyPreview = false;
    bool m_onTopByDesign = false;
};

// Creates a form and runs its formCreate, as the program's start creates its forms.
template <class F, class... Args> F* createForm(Args&&... args) {
    auto* form = new F(std::forward<Args>(args)...);
    form->ensureCreated();
    return form;
}

} // namespace kolvu::ui
