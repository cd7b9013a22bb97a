#pragma once
// The progress window of long operations.

#include "platform/ui/Form.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kolvu {

// A phase text, a bar and "abbrechen". A confirmed cancel sets Abgebrochen and
// hides the window; the running operation decides whether it stops. Drive it
// with ui::ProgressRunner (show without blocking, a step per unit of work).
class TfrmProgress : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmProgress(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    bool Abgebrochen = false;

    // Sizes the window to its controls and centres it; runs on every show.
    void frmShow();
    void Button1Click();

protected:
    void formShow() override { frmShow(); }
};

} // namespace kolvu
