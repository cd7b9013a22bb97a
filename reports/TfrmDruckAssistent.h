#pragma once
// TfrmDruckAssistent (caption "Druckassistent"): the print wizard. Step 1
// chooses the printout, step 2 its data, step 3 the output; Finish hands the
// choice to its routine. It keeps its German captions.

#include "platform/ui/Wizard.h"
#include "reports/PrintControls.h"
#include "reports/WizardRoutines.h"

#include <memory>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace kolvu {

class TdmVudadov;

class TfrmDruckAssistent : public ui::Wizard, public ListRadios {
    Q_OBJECT

public:
    // The pages in order.
    enum Page { WelcomePage, TemplatePage, DataPage, OutputPage };

    TfrmDruckAssistent(TdmVudadov& dm, std::unique_ptr<WizardRoutines> routines, QWidget* parent = nullptr);
    ~TfrmDruckAssistent() override;

    // Fills RadioGroup2 with the named flags (a flag chosen before stays chosen while it is listed).
    void VormerkenShow();
    // The output mode chosen on page 4.
    OutputMode outputMode() const;
    // The reader-sex filter for the statistics: "", "M" or "W".
    const QString& geschlechtFilter() const { return GeschlechtFilter; }
    // The flag chosen in RadioGroup2 (number 0 when none).
    FlagChoice chosenFlag() const;

    // ---- Controls (component names) ----
    QWidget* LMDAssistPage1 = nullptr;
    QWidget* LMDAssistPage2 = nullptr;
    QWidget* LMDAssistPage3 = nullptr;
    QWidget* LMDAssistPage4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // Page 2: the template (the list radios, then the letters).
    QRadioButton* rbMahnungen = nullptr;
    QRadioButton* rbErsatz = nullptr;

    // Page 3: the option panels.
    QWidget* PanelAusleihe = nullptr;
    QCheckBox* cbVorALDatum = nullptr;
    QDateEdit* DateAuslVor = nullptr;
    QCheckBox* cbKlasse = nullptr;
    QLineEdit* EdKlasse = nullptr;
    QWidget* PanelInventar = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QGroupBox* rgInventurListenTyp = nullptr;
    QWidget* PanelListe = nullptr;
    QWidget* PanelKarten = nullptr;
    QCheckBox* cbGroupByKlasse = nullptr;
    QWidget* PanelBuchCodes = nullptr;
    QSpinBox* seStart = nullptr;
    QSpinBox* seAnzahl = nullptr;
    QWidget* PanelStatistik = nullptr;
    QDateEdit* dateStatVon = nullptr;
    QDateEdit* dateStatBis = nullptr;
    QRadioButton* cbAlleLeser = nullptr;
    QRadioButton* cbnurWeiblich = nullptr;
    QRadioButton* cbNurLeser = nullptr;
    QWidget* PanelSchulvudadov = nullptr;
    QCheckBox* cbSBSeit = nullptr;
    QDateEdit* DateSBVor = nullptr;
    QCheckBox* cbAlsLeihschein = nullptr;
    QLineEdit* edLeihscheinKlasse = nullptr;
    QWidget* PanelMahnung = nullptr;
    QDateEdit* DateMahnVor = nullptr;
    QCheckBox* cbAuchLernmittel = nullptr;
    QGroupBox* rgSort = nullptr;
    QWidget* PanelErsatz = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    // Page 3: the filter boxes along the bottom.
    QCheckBox* cbNurMarkierte = nullptr;
    QCheckBox* cbnurAntolin = nullptr;
    QCheckBox* cbNurDubletten = nullptr;
    QCheckBox* cbnurSchulbuch = nullptr;
    QCheckBox* cbNurImBestand = nullptr;
    QCheckBox* cbNurAusgelistete = nullptr;
    QCheckBox* cbKeinSchulbuch = nullptr;

    // Page 4: the output.
    QRadioButton* rbDrucken = nullptr;
    QRadioButton* rbVorschau = nullptr;
    QRadioButton* rbBearbeiten = nullptr;
    QRadioButton* rbExport = nullptr;

    // The chosen caption of a group of radio buttons ("Inventar-Nr.", "Klasse + Name" ...).
    static QString chosenCaption(const QGroupBox* group);
    static void chooseCaption(QGroupBox* group, const QString& caption);

protected:
    void formCreate() override;
    void formActivate() override;
    bool formCloseQuery() override;
    void pageBeforeShow(int index) override;
    bool pageNext(int index) override;
    void wizardCompleted() override;
    void wizardCancel() override;

private:
    void LMDAssistPage3BeforeShowPage();
    void cbAlleLeserClick(QRadioButton* sender);
    void cbKlasseClick();
    // Runs the printout of the chosen template.
    void dispatch(OutputMode mode);
    void printStatistics(OutputMode mode);

    TdmVudadov& m_dm;
    std::unique_ptr<WizardRoutines> m_routines;
    QString GeschlechtFilter;
    QButtonGroup* m_templates = nullptr;
    QButtonGroup* m_flags = nullptr;
    // Each template choice and its option panel.
    QList<std::pair<QRadioButton*, QWidget*>> m_panels;
    bool m_busy = false;
    bool m_cancel = false;
};

} // namespace kolvu
