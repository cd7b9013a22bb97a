/*
 * Decides which of the program's windows owns a new box, and keeps boxes visible next to windows
 * kept on top. FocusHistory is a single object parented to the application, created lazily. It
 * records the order in which top-level windows took the focus. ownerWindow asks Qt's modal and
 * active windows first, then the history, then any shown window. placeNewWindow and keepInSight
 * handle windows kept on top. setCausingWindow stores the causing window in a dynamic property
 * that causingWindow reads back. Focus is only followed once an application object exists.
 */
#include "platform/ui/WindowStack.h"

#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace kolvu::ui {

namespace {

constexpr qsizetype kHistoryLength = 16;

bool isTransient(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    // Popups, tooltips, splash screens and the desktop never own a box and are never recorded.
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop;
}

bool shown(const QWidget* window, const QWidget* except) {
    return window && window != except && window->isWindow() && window->isVisible() &&
           !window->isMinimized() && !isTransient(window);
}

bool keptOnTop(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

constexpr char kCausedBy[] = "_kolvu_causedBy";

// The program's windows in the order they had the focus, newest last. Boxes
// come and go: while one is up, the window it belongs to is the one before it.
class FocusHistory final : public QObject {
public:
    static FocusHistory* instance() {
        // A QPointer is used so that, once the application deletes the history, the next call
        // creates a new one instead of returning a dangling pointer. Without qApp the function
        // returns nullptr.
        static QPointer<FocusHistory> history;
        if (!history && qApp) {
            history = new FocusHistory(qApp);
        }
        return history.data();
    }

    // The window that had the focus last and is still shown, nullptr when none.
    QWidget* newestShown(const QWidget* except) const {
        // The search goes from newest to oldest. Entries whose window was deleted are null
        // QPointers, and shown() rejects them.
        for (qsizetype i = m_windows.size() - 1; i >= 0; --i) {
            if (shown(m_windows.at(i), except)) {
                return m_windows.at(i);
            }
        }
        return nullptr;
    }

private:
    explicit FocusHistory(QObject* parent) : QObject(parent) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusHistory::focusChanged);
        // The history is seeded with the window that already has the focus when the history is
        // created.
        focusChanged(QGuiApplication::focusWindow());
    }

    void focusChanged(QWindow* window) {
        // A null window means the focus left the program, and the history keeps its last entry.
        if (!window) {
            return;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == window && !isTransient(widget)) {
                m_windows.removeAll(widget);
                // A moved window is taken out before it is appended again, and deleted windows are
                // dropped, so each window appears once.
                m_windows.removeAll(nullptr);
                m_windows.append(widget);
                if (m_windows.size() > kHistoryLength) {
                    // Only the newest 16 windows are kept, and the oldest entry is dropped first.
                    m_windows.removeFirst();
                }
                return;
            }
        }
    }

    QList<QPointer<QWidget>> m_windows;
};

} // namespace

void followFocusWindows() {
    FocusHistory::instance();
}

QWidget* ownerWindow(const QWidget* except) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && shown(modal->window(), except)) {
        return modal->window();
    }
    if (QWidget* active = QApplication::activeWindow(); shown(active, except)) {
        return active;
    }
    if (const FocusHistory* history = FocusHistory::instance()) {
        if (QWidget* last = history->newestShown(except)) {
            return last;
        }
    }
    QWidget* anyShown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!shown(window, except)) {
            continue;
        }
        // In this last resort, a shown window kept on top is returned at once; otherwise the first
        // shown window found is returned.
        if (keptOnTop(window)) {
            return window;
        }
        if (!anyShown) {
            anyShown = window;
        }
    }
    return anyShown;
}

WindowPlace placeNewWindow(const QWidget* except) {
    WindowPlace place;
    place.causedBy = ownerWindow(except);
    place.parent = place.causedBy;
    // Example: the desk, which is kept on top, is shown and a plain form causes the box. The
    // parent becomes null, so the window manager keeps the box above all of the program's windows
    // instead of behind the desk.
    if (place.causedBy && !keptOnTop(place.causedBy) && staysOnTopShown(except)) {
        place.parent = nullptr;
    }
    return place;
}

bool staysOnTopShown(const QWidget* except) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (shown(window, except) && keptOnTop(window)) {
            return true;
        }
    }
    return false;
}

void keepInSight(QWidget* window, bool onTopByDesign) {
    if (!window) {
        return;
    }
    // The window itself is excluded, so its own flag alone never keeps it on top.
    const bool wanted = onTopByDesign || staysOnTopShown(window);
    if (keptOnTop(window) != wanted) {
        // The flag is set only when it differs, because changing window flags makes Qt recreate
        // and hide a window.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, wanted);
    }
}

void setCausingWindow(QWidget* window, QWidget* causedBy) {
    if (window) {
        // A QPointer is stored so that a causing window deleted in the meantime reads back as
        // null.
        window->setProperty(kCausedBy, QVariant::fromValue(QPointer<QWidget>(causedBy)));
    }
}

QWindow* causingWindow(QWindow* window) {
    if (!window) {
        return nullptr;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != window) {
            continue;
        }
        const QVariant recorded = widget->property(kCausedBy);
        if (recorded.isValid()) {
            const QPointer<QWidget> cause = recorded.value<QPointer<QWidget>>();
            // A recorded property wins even when its window is gone, and nullptr is then returned
            // instead of the transient parent.
            return cause ? cause->window()->windowHandle() : nullptr;
        }
        break;
    }
    return window->transientParent();
}

} // namespace kolvu::ui
