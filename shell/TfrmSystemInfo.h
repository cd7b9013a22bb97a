#pragma once
// The window "System-Informationen": facts about this computer on four pages
// (system, other settings, memory, printers). The about box's button
// "Systeminfo" shows it modally; it exists only while it is shown.

#include "platform/ui/Form.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace kolvu {

class TdmVudadov;
struct MemoryFigures;

class TfrmSystemInfo : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmSystemInfo(TdmVudadov& dm, QWidget* parent = nullptr);

    // How often the memory gauges follow the machine while the window is shown.
    static constexpr int kMemoryInterval = 1000;

    void FormCreate();
    void FormActivate();
    // Fills the values of all four pages.
    void PageControl1Change();
    void Button1Click();
    // The three gauges and their labels from the memory figures now.
    void ShowMemoryGauges();
    // Whether the memory gauges are being followed.
    bool followsMemory() const;

    // ---- Components (objectName = component name) ---------------------------
    QTabWidget* PageControl1 = nullptr;
    QPushButton* Button1 = nullptr;
    // "System"
    QLabel* LabelComputerName = nullptr;
    QLabel* LabelCurrentUser = nullptr;
    QLabel* LabelProcessorNumber = nullptr;
    QLabel* LabelProcessorType = nullptr;
    QLabel* LabelPlatform = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelBuild = nullptr;
    QLabel* LabelExtension = nullptr;
    QLabel* LabelRegisteredCompany = nullptr;
    QLabel* LabelRegisteredOwner = nullptr;
    // "Sonstiges"
    QLabel* LabelScreenWidth = nullptr;
    QLabel* LabelScreenHeight = nullptr;
    QLabel* LabelColorDepth = nullptr;
    QLabel* LabelDefaultLanguage = nullptr;
    QLabel* LabelTimeZone = nullptr;
    QLabel* LabelTimeDiff = nullptr;
    QLabel* LabelWinPath = nullptr;
    QLabel* LabelSysPath = nullptr;
    QLabel* LabelTempPath = nullptr;
    QLabel* LabelDataFileSystem = nullptr;
    QLabel* LabelLockProtocol = nullptr;
    // "Speicher"
    QProgressBar* LMDProgressFill1 = nullptr;
    QProgressBar* LMDProgressFill2 = nullptr;
    QProgressBar* LMDProgressFill3 = nullptr;
    QLabel* memLabel1 = nullptr;
    QLabel* memLabel2 = nullptr;
    QLabel* memLabel3 = nullptr;
    // "Drucker"
    QPlainTextEdit* MemoPrinters = nullptr;

protected:
    void formCreate() override { FormCreate(); }
    void formShow() override { centreOnDesktop(); }
    void formActivate() override { FormActivate(); }
    void formClose() override;

private:
    QWidget* page(const char* name, const char* heading);
    static void finishPage(QWidget* page);
    QLabel* addFact(QWidget* page, const char* captionName, const char* caption, const char* valueName);
    static void setGauge(QProgressBar* gauge, QLabel* label, const MemoryFigures& figures);

    TdmVudadov& m_dm;
    QTimer* m_memoryTimer = nullptr;
};

} // namespace kolvu
