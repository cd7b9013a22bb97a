#pragma once
// The progress window of the reorganisation and the log check (TfrmProgress)
// and the hourglass, as the data module's progress hooks.

#include "data/FormHooks.h"

#include <QObject>
#include <memory>

namespace kolvu {

class TfrmProgress;

namespace ui {
class ProgressRunner;
}

class ProgressWindow : public QObject {
    Q_OBJECT

public:
    explicit ProgressWindow(QObject* parent = nullptr);
    ~ProgressWindow() override;

    ProgressWindowHooks hooks();
    // The window while a run shows it.
    TfrmProgress* window() const { return m_window.get(); }

private:
    void begin(const QString& label, int maximum, bool fresh);
    void end();
    void setBusy(bool busy);

    std::unique_ptr<TfrmProgress> m_window;
    std::unique_ptr<ui::ProgressRunner> m_runner;
    int m_busy = 0;
};

} // namespace kolvu
