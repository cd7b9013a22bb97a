#pragma once
// The Antolin wizard TfrmAntolin ("Abgleich mit Antolin", window "Antolin"):
// page 1 chooses the title list (downloaded through the download form, or a
// file on disk), page 2 checks the column assignment and runs the match,
// page 3 sums it up. The ordering form and the books form read what it writes.

#include "exchange/antolin/AntolinList.h"
#include "exchange/antolin/AntolinMatch.h"
#include "platform/ui/Wizard.h"

#include <QElapsedTimer>
#include <QString>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace kolvu {

class TdmVudadov;

class TfrmAntolin : public ui::Wizard {
    Q_OBJECT
    // Texts the wizard sets while it runs (the language file replaces them).
    Q_PROPERTY(QString lineCaption MEMBER m_lineCaption)
    Q_PROPERTY(QString matchCaption MEMBER m_matchCaption)
    Q_PROPERTY(QString fileCaption MEMBER m_fileCaption)

public:
    explicit TfrmAntolin(TdmVudadov& dataModule, QWidget* parent = nullptr);
    ~TfrmAntolin() override;

    static QString WindowName() { return QStringLiteral("Antolin"); }
    // The protocol of the last run ("Protokoll.txt" in the user's own Antolin folder).
    static QString protocolFile();

    // When pass 1 shows the remaining time: at lines 10, 20 ... 90, at every
    // 100th from 100 on, and at each of the last ten lines.
    static bool remainingTimeShownAt(int line, int lines);
    // The remaining seconds from the time the lines so far took.
    static qint64 remainingSeconds(qint64 elapsedMs, int line, int lines);

    // ---- Components (objectName = component name) -----------------------------
    QCheckBox* cbInternetDownload = nullptr;
    QLabel* Label19 = nullptr;
    QLineEdit* LMDFileOpenEdit1 = nullptr;
    QToolButton* LMDFileOpenEdit1Button = nullptr;
    QComboBox* cbISBN = nullptr;
    QComboBox* cbEAN = nullptr;
    QComboBox* cbDatum = nullptr;
    QComboBox* cbAnzahl = nullptr;
    QLabel* lblISBN = nullptr;
    QLabel* lblEAN = nullptr;
    QLabel* lblDatum = nullptr;
    QLabel* lblAnzahl = nullptr;
    QCheckBox* cbuebernehmeLesealter = nullptr;
    QLabel* lblAntolinFile = nullptr;
    QWidget* progressPanel = nullptr; // the progress display, hidden until processing
    QLabel* Label23 = nullptr;        // "verarbeite Zeile " / "Bestandsabgleich"
    QLabel* Label24 = nullptr;        // the line number
    QLabel* Label25 = nullptr;        // "von"
    QLabel* Label26 = nullptr;        // the number of lines
    QLabel* Label36 = nullptr;        // "verbleibende Zeit ca. :"
    QLabel* lblZeit = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label32 = nullptr; // copies of the catalogue
    QLabel* Label33 = nullptr; // lines of the list
    QLabel* Label34 = nullptr; // previous matches
    QLabel* Label35 = nullptr; // matches now
    QLabel* Label38 = nullptr; // new titles

    // ---- Event handlers ---------------------------------------------------------
    void cbInternetDownloadClick();
    bool LMDAssistPage1NextPage();
    bool LMDAssistPage2NextPage();
    void cbISBNChange();
    void cbEANChange();
    void cbDatumChange();
    void cbAnzahlChange();
    void LMDAssist1CancelClick();
    void LMDAssist1Completed();
    // Fills the four choice boxes from the header line.
    void FillFeldCombos();

    // The program-wide cancel flag of the wizard.
    bool cancelled() const { return m_cancelled; }
    bool running() const { return m_running; }
    // The list page 1 loaded; empty before.
    const AntolinList& list() const { return m_list; }
    // What the last run came to.
    const std::optional<AntolinOutcome>& outcome() const { return m_outcome; }

protected:
    void formCreate() override;
    void formActivate() override;
    bool formCloseQuery() override;
    void formClose() override;
    bool pageNext(int index) override;
    void wizardCompleted() override { LMDAssist1Completed(); }
    void wizardCancel() override { LMDAssist1CancelClick(); }

private:
    QWidget* buildChoicePage();
    QWidget* buildColumnPage();
    QWidget* buildSummaryPage();
    void chooseFile();
    // The list file: downloaded, or the one chosen; std::nullopt (after saying why) when there is none.
    std::optional<QString> listFile();
    void showPreview(QComboBox* box, QLabel* preview);
    void setColumnControlsEnabled(bool enabled);
    bool showProgress(AntolinStage stage, int done, int total);
    void writeProtocol(const QStringList& lines);

    TdmVudadov& m_dm;
    QString m_lineCaption;
    QString m_matchCaption;
    QString m_fileCaption;
    AntolinList m_list;
    std::optional<AntolinOutcome> m_outcome;
    QElapsedTimer m_started;
    QElapsedTimer m_sincePump;
    AntolinStage m_shownStage = AntolinStage::Titles;
    bool m_cancelled = false;
    bool m_running = false;
    bool m_closeWanted = false;
};

} // namespace kolvu
