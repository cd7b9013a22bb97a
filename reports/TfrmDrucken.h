#pragma once
// TfrmDrucken (window "Drucken", caption "Listendruck"): the list form. It
// chooses a list and its options and hands them to the list routines.

#include "platform/ui/Form.h"
#include "reports/ListPrinting.h"
#include "reports/PrintControls.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kolvu {

class ReportRunner;
class TdmVudadov;

class TfrmDrucken : public ui::Form, public ListRadios {
    Q_OBJECT

public:
    TfrmDrucken(TdmVudadov& dm, ReportRunner& runner, QWidget* parent = nullptr);
    ~TfrmDrucken() override;

    ListPrinting& lists() { return m_lists; }
    // The four output buttons: the mode from the button, then the chosen list.
    void ButtonClick(QPushButton* sender);
    // True while the statistics loop runs.
    bool busy() const { return m_busy; }

    // ---- Controls (component names) ----
    QGroupBox* GroupBox1 = nullptr; // "Daten auswählen : ", with the list radios
    QCheckBox* cbNurMarkierte = nullptr;
    QCheckBox* cbAusleiheVorDatum = nullptr;
    QDateEdit* DateEdit1 = nullptr;
    QGroupBox* RadioGroup2 = nullptr; // "Sortierung"
    QCheckBox* cbGroupByKlasse = nullptr;
    QLabel* lblLfdNr = nullptr;
    QSpinBox* seStart = nullptr;
    QLabel* lblAnzahl = nullptr;
    QSpinBox* seAnzahl = nullptr;
    QDateEdit* DateEdit2 = nullptr;
    QDateEdit* DateEdit3 = nullptr;
    QCheckBox* cbNurAntolin = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* btnDrucken = nullptr;
    QPushButton* btnVorschau = nullptr;
    QPushButton* btnBearbeiten = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnCancel = nullptr;

    // The chosen item's caption of "Sortierung".
    QString sortCaption() const;
    void setSortCaption(const QString& caption);

protected:
    void formCreate() override;
    void formActivate() override;
    bool formCloseQuery() override;
    void formClose() override;

private:
    void HideOptionen();
    void listChosen(QRadioButton* button);
    void btnCancelClick();

    TdmVudadov& m_dm;
    ReportRunner& m_runner;
    ListPrinting m_lists;
    QButtonGroup* m_listGroup = nullptr;
    QButtonGroup* m_sortGroup = nullptr;
    bool m_cancel = false;
    bool m_busy = false;
};

} // namespace kolvu
