#pragma once
// The download form TfrmUpdate ("Update herunterladen"): it checks the maker's
// version text, downloads a newer release package with its signature and, on
// "installieren", offers the backup, checks the signature and opens the folder
// holding the package with how to install it; nothing downloaded is ever run.
// With AntolinDownload it downloads the Antolin title list for the wizard.

#include "platform/net/WebClient.h"
#include "platform/ui/Form.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kolvu {

class CommandRegistry;
class TdmVudadov;

// The limits of the form's downloads (tests shorten them).
struct UpdateTimeouts {
    int connectMs = 10'000;
    int versionTextTotalMs = 30'000;
    // Packages and the title list are large: a long total, but a stall ends them early.
    int fileTotalMs = 30 * 60 * 1000;
    int stallMs = 30'000;
};

class TfrmUpdate : public ui::Form {
    Q_OBJECT

public:
    // commands: where the backup command is run; nullptr offers none.
    explicit TfrmUpdate(TdmVudadov& dataModule, CommandRegistry* commands = nullptr,
                        QWidget* parent = nullptr);
    ~TfrmUpdate() override;

    // Set by the opener before showing: the Antolin list instead of a program update.
    bool AntolinDownload = false;

    // ---- Components (objectName = component name) -----------------------------
    QLabel* Label1 = nullptr; // the status line
    QProgressBar* Gauge1 = nullptr;
    QLabel* lblBytes = nullptr; // bytes received of the announced length
    QLabel* Label2 = nullptr;   // "bisherige Zeit:"
    QLabel* lblBisher = nullptr;
    QLabel* Label3 = nullptr; // "noch benötigte Zeit:"
    QLabel* lblUebrig = nullptr;
    QPushButton* Button1 = nullptr; // "Start"
    QPushButton* Button2 = nullptr; // "installieren"
    QPushButton* Button3 = nullptr; // "abbrechen"

    // ---- Event handlers ---------------------------------------------------------
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // The report of a running download (codes of DownloadStatus).
    void ShowDownloadProgress(int code, qint64 received, qint64 total);

    // The Antolin list's download: the file, or std::nullopt with the reason in
    // *error (empty when the user cancelled). Valid after the form closed.
    std::optional<QString> antolinList(QString* error) const;
    // The cancel flag: set by a confirmed "abbrechen" or when no update exists.
    bool cancelled() const { return m_cancelled; }
    bool transferRunning() const { return m_busy; }
    // A package whose signature holds waits in the temporary folder.
    bool packageReady() const { return m_packageReady; }
    UpdateTimeouts& timeouts() { return m_timeouts; }

    static QString tempFile(const char* name);

signals:
    // The folder with the package was opened: the program ends (the update command ends it).
    void endProgram();

protected:
    void formShow() override;
    void formActivate() override;
    bool formCloseQuery() override;

private:
    void buildControls();
    // One download with the progress display; the transfer can be cancelled meanwhile.
    net::Response download(const QString& url, const QString& targetFile, qint64 maxBytes, int totalMs);
    void downloadAntolinList();
    // Downloads the package and its signature and checks them; false (after saying why) when refused.
    bool downloadPackage();
    // The package's signature holds under the key of the settings; otherwise both files are deleted.
    bool verifyPackage(QString* reason);
    void deletePackage();
    void setTransferControls(bool running);
    // After a transfer: a close asked for meanwhile is carried out now.
    bool closingAfterTransfer();

    TdmVudadov& m_dm;
    CommandRegistry* m_commands;
    UpdateTimeouts m_timeouts;
    net::CancelFlag m_cancel;
    QElapsedTimer m_started;
    bool m_cancelled = false;
    bool m_busy = false;
    bool m_closeWanted = false;
    bool m_activated = false;
    bool m_packageReady = false;
    bool m_percentKnown = true;
    std::optional<QString> m_antolinFile;
    QString m_antolinError;
};

} // namespace kolvu
