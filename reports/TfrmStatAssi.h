#pragma once
// The statistics-export wizard TfrmStatAssi "Assistent für den Statistik-Export":
// a period and the kind of library, the statistics file "Ausleihstatistik.csv",
// its rows shown for checking, and the last step.

#include "platform/ui/Wizard.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kolvu {

class TdmVudadov;

namespace ui {
class DateEdit;
class FileNameEdit;
} // namespace ui

// Opens on the second page. Next on it waits for "Berechnung starten", which
// computes nothing and is asked for again after each activation; the third
// page shows the chosen file's rows afresh each time it is shown.
class TfrmStatAssi : public ui::Wizard {
    Q_OBJECT

public:
    explicit TfrmStatAssi(TdmVudadov& dm, QWidget* parent = nullptr);

    // The pages in the order they are shown.
    enum Page { Zusammenstellen = 0, Speichern = 1, Pruefen = 2, Versenden = 3 };

    // The file offered first.
    static QString defaultFileName();

    bool Berechnet() const { return m_berechnet; }

    void FormActivate();
    void LMDButton1Click();
    // Fills the check grid from the chosen file.
    void LMDAssistPage4BeforeShowPage();

    // ---- Components (objectName = component name) ---------------------------
    QWidget* LMDAssistPage1 = nullptr;
    QWidget* LMDAssistPage2 = nullptr;
    QWidget* LMDAssistPage4 = nullptr;
    QWidget* LMDAssistPage3 = nullptr;
    ui::DateEdit* DateEdit2 = nullptr;
    ui::DateEdit* DateEdit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    ui::FileNameEdit* LMDFileSaveEdit1 = nullptr;
    QPushButton* LMDButton1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;

protected:
    void formShow() override { centreOnDesktop(); }
    void formActivate() override { FormActivate(); }
    bool pageCompleted(int index) const override;
    void pageBeforeShow(int index) override;

private:
    QWidget* makePage(const char* name, const char* titleName, const char* title);

    TdmVudadov& m_dm;
    bool m_berechnet = false;
};

} // namespace kolvu
