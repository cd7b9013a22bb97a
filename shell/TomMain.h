#pragma once
// The main window TomMain (instance omMain): the menus, the big buttons, the
// counting of activations, the login, the language and the rights-driven
// enabling. Closing it ends the program.

#include "commands/CommandRegistry.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace kolvu {

class TdmVudadov;
class TAboutDlg;
class TDFFileInfo;
class TFileDialogComponent;
struct MainCommand;

// The main window. Its controls run the program's commands through the
// registry (CommandRegistry.h); a command nobody registered is disabled and
// says that it is not available yet, whatever the rights.
class TomMain : public ui::Form {
    Q_OBJECT

public:
    TomMain(TdmVudadov& dm, CommandRegistry& commands, QWidget* parent = nullptr);
    ~TomMain() override;

    // Whether the command is registered.
    bool isAvailable(CommandId command) const;
    // Runs a control's command as if the user chose it; false when the control
    // is unknown, hidden or disabled.
    bool runCommand(const QString& controlName);

    // ---- Published routines -------------------------------------------------
    // The caption from string 64662 (the language file's text while one is loaded).
    void SetCaption();
    // The update check (run on every tenth activation); nothing while none is registered.
    void SucheUpdate();

    // ---- Event handlers -----------------------------------------------------
    void FormCreate();
    void FormActivate();
    void FormClose();
    void RxSpeedButton5Click(); // "Ausleihe"
    void RxSpeedButton6Click(); // "Rückgabe"
    void Button1Click();        // "Beenden"
    void Anmelden1Click();
    void Barcodesprfen1Click(); // also run by the reader import
    void protokoll1Click();
    void vorgaben1Click();
    void Reorganisation1Click();
    void Handbuchanzeigen1Click();
    void Info1Click();
    void LMDAboutDlg1CustomClick();
    void MarboimInternet1Click();
    void EMailanMarbo1Click();
    void Deutsch1Click();
    void English1Click();

    // Set while the picture reload runs: the window cannot be closed then.
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    // ---- Components (objectName = component name) ---------------------------
    QMenuBar* MainMenu1 = nullptr;
    QWidget* Panel1 = nullptr;
    QToolButton* LMDSpeedButton1 = nullptr; // "Leser"
    QToolButton* LMDSpeedButton2 = nullptr; // "Verlage"
    QToolButton* LMDSpeedButton3 = nullptr; // "Autoren"
    QToolButton* LMDSpeedButton4 = nullptr; // "Bücher"
    QToolButton* LMDSpeedButton5 = nullptr; // "Ausleihe"
    QToolButton* LMDSpeedButton6 = nullptr; // "Rückgabe"
    QPushButton* Button1 = nullptr;         // "Beenden"
    QWidget* Panel2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TFileDialogComponent* SaveDialog1 = nullptr;
    TFileDialogComponent* OpenDialog1 = nullptr;
    TAboutDlg* LMDAboutDlg1 = nullptr;
    TDFFileInfo* DFFileInfo1 = nullptr; // the program file's version for the about box

    // A menu entry (or the entry of a top-level menu) by component name; nullptr when unknown.
    QAction* menuAction(const QString& name) const;
    QMenu* menu(const QString& name) const;

    // The text a command shows while it is not available.
    static QString notAvailableHint();
    // The maker's addresses, values of the build; empty when not configured.
    static QString makerWebAddress();
    static QString makerMailAddress();
    // Other addresses than the build's (tests); resetMakerAddresses() restores them.
    static void setMakerAddresses(const QString& web, const QString& mail);
    static void resetMakerAddresses();
    // The folder of the manual "Handbuch Bücherei.pdf": the program's folder
    // unless a test sets another (empty restores it).
    static void setManualFolder(const QString& folder);
    static QString manualFolder();

signals:
    // After FormClose: the program ends (the desk or the log window may still be open).
    void mainWindowClosed();

protected:
    void formCreate() override { FormCreate(); }
    void formActivate() override { FormActivate(); }
    bool formCloseQuery() override;
    void formClose() override { FormClose(); }
    bool event(QEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    QToolButton* makeSpeedButton(const MainCommand& command);
    void wireControl(const MainCommand& command, QObject* control);
    // Enables and shows every control from the rights of the last activation and what is available.
    void applyCommandStates();
    bool isAvailable(const MainCommand& command) const;
    void runRegistered(CommandId command);
    // Step 1 of the activation: the new counter; nullopt when it could not be read.
    std::optional<int> countActivation();
    // Step 5 of the activation.
    void checkUserManagement();
    void switchLanguage(int languageId);
    void openDesk(bool lending);

    TdmVudadov& m_dm;
    CommandRegistry& m_commands;
    QHash<QString, QAction*> m_menuActions;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QWidget*> m_buttons;
    // The rights as the last activation applied them (none before the first).
    unsigned m_appliedRights = 0;
    bool m_busy = false;
    bool m_loginMissingShown = false;
    QString m_tipShown;
};

} // namespace kolvu
