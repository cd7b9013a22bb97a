#pragma once
// The progress window of the reorganisation and the log check (TfrmProgress)
// and the hourglass, following the data module's progress signals.

#include <QObject>
#include <memory>

namespace kolvu {

class TdmVudadov;
class TfrmProgress;

namespace ui {
class ProgressRunner;
}

class ProgressWindow : public QObject {
    Q_OBJECT

public:
    explicit ProgressWindow(QObject* parent = nullptr);
    ~ProgressWindow() override;

    // Shows the progress that the data module announces, for as long as both exist.
    void follow(TdmVudadov& dm);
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
