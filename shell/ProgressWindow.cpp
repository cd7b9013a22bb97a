#include "shell/ProgressWindow.h"

#include "common/dialogs/TfrmProgress.h"
#include "platform/ui/ProgressRunner.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace kolvu {

ProgressWindow::ProgressWindow(QObject* parent) : QObject(parent) {}

ProgressWindow::~ProgressWindow() {
    end();
    while (m_busy > 0) {
        setBusy(false);
    }
}

ProgressWindowHooks ProgressWindow::hooks() {
    ProgressWindowHooks hooks;
    hooks.begin = [this](const QString& label, int maximum, bool fresh) { begin(label, maximum, fresh); };
    hooks.setLabel = [this](const QString& label) {
        if (m_window) {
            m_window->Label1->setText(label);
        }
    };
    hooks.step = [this] {
        if (m_runner) {
            m_runner->step();
        }
    };
    hooks.setPosition = [this](int position) {
        if (m_runner) {
            m_runner->setPosition(position);
        }
    };
    hooks.end = [this] { end(); };
    hooks.setBusy = [this](bool busy) { setBusy(busy); };
    return hooks;
}

void ProgressWindow::begin(const QString& label, int maximum, bool fresh) {
    if (fresh || !m_window) {
        end();
        m_window = std::make_unique<TfrmProgress>();
        m_runner = std::make_unique<ui::ProgressRunner>(m_window.get(), m_window->ProgressBar1,
                                                        [this] { return m_window && m_window->Abgebrochen; });
    }
    m_window->Abgebrochen = false;
    m_window->Label1->setText(label);
    m_runner->start(maximum, 1);
}

void ProgressWindow::end() {
    if (m_window) {
        m_window->ProgressBar1->setValue(0);
    }
    m_runner.reset();
    m_window.reset();
}

void ProgressWindow::setBusy(bool busy) {
    // The windows stay enabled: the progress window and the boxes of the run are
    // modal, and boxes that belong to a disabled window could not be answered.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
    } else if (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

} // namespace kolvu
