/*
 * Turns the data module's progress signals into a TfrmProgress window and a counted wait cursor.
 * follow connects the signals; begin creates or reuses the window and its runner, the label, step
 * and position signals update them, and end deletes both. setBusy pushes or pops one override
 * cursor per call. The destructor ends any run and pops every cursor still pushed.
 */
#include "shell/ProgressWindow.h"

#include "common/dialogs/TfrmProgress.h"
#include "data/TdmVudadov.h"
#include "platform/ui/ProgressRunner.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace kolvu {

ProgressWindow::ProgressWindow(QObject* parent) : QObject(parent) {}

ProgressWindow::~ProgressWindow() {
    end();
    // Qt's override cursors stack, and each busy(true) pushed one, so every outstanding push is
    // popped one at a time.
    while (m_busy > 0) {
        setBusy(false);
    }
}

void ProgressWindow::follow(TdmVudadov& dm) {
    connect(&dm, &TdmVudadov::progressBegun, this, &ProgressWindow::begin);
    // Label, step and position signals that arrive outside a run find no window or runner and are
    // ignored.
    connect(&dm, &TdmVudadov::progressLabelled, this, [this](const QString& label) {
        if (m_window) {
            m_window->Label1->setText(label);
        }
    });
    connect(&dm, &TdmVudadov::progressStepped, this, [this] {
        if (m_runner) {
            m_runner->step();
        }
    });
    connect(&dm, &TdmVudadov::progressAt, this, [this](int position) {
        if (m_runner) {
            m_runner->setPosition(position);
        }
    });
    connect(&dm, &TdmVudadov::progressEnded, this, &ProgressWindow::end);
    connect(&dm, &TdmVudadov::progressBusy, this, &ProgressWindow::setBusy);
}

void ProgressWindow::begin(const QString& label, int maximum, bool fresh) {
    // A fresh run always replaces the window; otherwise an open window is reused, so a run of
    // several phases keeps one window. end comes first so the old runner and window are deleted
    // before new ones are made.
    if (fresh || !m_window) {
        end();
        m_window = std::make_unique<TfrmProgress>();
        m_runner = std::make_unique<ui::ProgressRunner>(m_window.get(), m_window->ProgressBar1,
                                                        [this] { return m_window && m_window->Abgebrochen; });
    }
    // The flag is reset so that a cancel from an earlier phase does not stop this one.
    m_window->Abgebrochen = false;
    m_window->Label1->setText(label);
    m_runner->start(maximum, 1);
}

void ProgressWindow::end() {
    if (m_window) {
        m_window->ProgressBar1->setValue(0);
    }
    // The runner goes before the window, since it holds pointers into that window.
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
