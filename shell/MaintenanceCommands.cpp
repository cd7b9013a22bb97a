/*
 * Registers the maintenance and export commands and binds their routines to the main window. Each
 * routine reports through a MaintenanceProgress: MainWindowProgress drives the main window's bar,
 * status line and wait cursor and lets events run at a throttled rate, and CancellableProgress
 * adds a TfrmProgress window whose cancel flag it reports. The main window is looked up anew each
 * time a command runs, and each progress object lives for one run only, so its destructor resets
 * the bar, the status line and the cursor. chooseFile lends the routines a file dialog, borrowing
 * the main window's when there is one.
 */
#include "shell/MaintenanceCommands.h"

#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "common/dialogs/TPasswortDialog.h"
#include "common/dialogs/TfrmProgress.h"
#include "data/TdmVudadov.h"
#include "platform/ui/ProgressRunner.h"
#include "shell/FileDialogComponent.h"
#include "shell/TomMain.h"
#include "shell/maintenance/CsvExports.h"
#include "shell/maintenance/Maintenance.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>

namespace kolvu {

namespace {

// How often the window is repainted while rows are worked on.
constexpr int kRepaintMs = 50;

// The main window's bar and status line; no input reaches the program meanwhile.
class MainWindowProgress : public MaintenanceProgress {
public:
    // hourglass: the wait cursor between start and finish.
    explicit MainWindowProgress(TomMain* main, bool hourglass = true)
        : m_main(main), m_hourglass(hourglass) {}
    // However the command ends, the bar and the status line are left empty.
    ~MainWindowProgress() override {
        // The destructor also runs when the routine throws, so the cursor is restored and the bar
        // cleared. The status line is cleared only if this object showed a message itself, so a
        // message shown by others stays.
        restoreCursor();
        if (m_main) {
            m_main->ProgressBar1->setValue(0);
            if (m_statusShown) {
                m_main->StatusBar1->clearMessage();
            }
        }
    }

    void start(int maximum) override {
        // m_cursor keeps a repeated start from pushing the override cursor twice; each push needs
        // its own restore.
        if (m_hourglass && !m_cursor) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_cursor = true;
        }
        if (m_main) {
            // A maximum of 0 or below becomes 1, so the bar keeps a real range: start(0) gives the
            // range 0 to 1.
            m_main->ProgressBar1->setRange(0, std::max(maximum, 1));
            m_main->ProgressBar1->setValue(0);
        }
        repaint(true);
    }
    void setPosition(int position) override {
        if (m_main) {
            // Positions beyond the maximum are clamped, because QProgressBar ignores a value
            // outside its range.
            m_main->ProgressBar1->setValue(std::min(position, m_main->ProgressBar1->maximum()));
        }
        // Position updates let events run at most once every kRepaintMs; start, finish and status
        // changes do so at once.
        repaint(false);
    }
    void finish() override {
        if (m_main) {
            m_main->ProgressBar1->setValue(0);
        }
        restoreCursor();
        repaint(true);
    }
    void setStatus(const QString& text) override {
        if (m_main) {
            if (text.isEmpty()) {
                m_main->StatusBar1->clearMessage();
            } else {
                m_main->StatusBar1->showMessage(text);
                m_statusShown = true;
            }
        }
        repaint(true);
    }

protected:
    // The cancellable subclass overrides this to pass true while its progress window is visible,
    // so its cancel button can be pressed.
    virtual void letEventsRun() { ui::pumpEvents(false); }

private:
    void repaint(bool now) {
        // An invalid timer means nothing has run yet, so the first call always lets events run.
        // With calls 10 and 40 ms after the last run, both are skipped; one at 55 ms runs and
        // restarts the timer.
        if (now || !m_sincePaint.isValid() || m_sincePaint.elapsed() >= kRepaintMs) {
            letEventsRun();
            m_sincePaint.start();
        }
    }
    void restoreCursor() {
        if (m_cursor) {
            QApplication::restoreOverrideCursor();
            m_cursor = false;
        }
    }

    // QPointer turns null if the main window is destroyed during a run, which is why every access
    // checks it first.
    QPointer<TomMain> m_main;
    bool m_hourglass;
    QElapsedTimer m_sincePaint;
    bool m_cursor = false;
    bool m_statusShown = false;
};

// The picture reload also shows the progress window with its cancel button,
// which alone takes input while the reload runs.
class CancellableProgress : public MainWindowProgress {
public:
    // hourglass is false: the progress window stands in for the wait cursor. m_runner is built
    // after m_window because members are initialised in declaration order, and its cancel check
    // reads that window's Abgebrochen flag.
    CancellableProgress(TomMain* main, const QString& what)
        : MainWindowProgress(main, false),
          m_runner(&m_window, m_window.ProgressBar1, [this] { return m_window.Abgebrochen; }) {
        m_window.Label1->setText(what);
    }
    void start(int maximum) override {
        m_runner.start(maximum);
        MainWindowProgress::start(maximum);
    }
    void setPosition(int position) override {
        // The progress window's bar and the main window's bar follow the same range and positions.
        m_window.ProgressBar1->setValue(position);
        MainWindowProgress::setPosition(position);
    }
    void finish() override {
        m_runner.finish();
        MainWindowProgress::finish();
    }
    // The cancel state comes from the runner, which tests the progress window's Abgebrochen flag.
    bool cancelled() override { return m_runner.cancelled(); }

protected:
    void letEventsRun() override { ui::pumpEvents(m_window.isVisible()); }

private:
    TfrmProgress m_window;
    ui::ProgressRunner m_runner;
};

// The file dialog of the main window, or one of the same settings while it does not exist.
QString chooseFile(TFileDialogComponent* dialog, FileDialogKind kind, const QString& title,
                   const QString& preset) {
    TFileDialogComponent standIn(QStringLiteral("standIn"), kind, nullptr);
    TFileDialogComponent& chooser = dialog ? *dialog : standIn;
    chooser.setTitle(title);
    chooser.FileName = preset;
    // An empty start folder falls back to the home folder; a folder already set on the main
    // window's dialog is kept.
    if (chooser.InitialDir.isEmpty()) {
        chooser.InitialDir = QDir::homePath();
    }
    // A cancelled dialog yields an empty string, which the callers take as no file chosen.
    return chooser.Execute() ? chooser.FileName : QString();
}

} // namespace

void registerMaintenanceCommands(CommandRegistry& commands) {
    TdmVudadov& dm = commands.dataModule();
    // The window the program runs the commands from; a main window made outside the registry counts too.
    auto mainWindow = [&commands]() -> TomMain* {
        if (TomMain* main = commands.existingForm<TomMain>(cmd::MainWindow)) {
            return main;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* main = dynamic_cast<TomMain*>(window)) {
                return main;
            }
        }
        return nullptr;
    };
    // A command whose routine takes the data module and the main window's progress.
    auto add = [&](CommandId id, auto routine) {
        // mainWindow is called inside the action, when it runs, not at registration, so a window
        // created or closed in between is seen correctly.
        commands.addAction(id, [&dm, mainWindow, routine] {
            // The progress object lives on the stack for this one run; its destructor clears the
            // bar whether the routine returns or throws.
            MainWindowProgress progress(mainWindow());
            routine(dm, progress);
        });
    };

    add(cmd::LeserBarcodesPruefen, checkReaderBarcodes);
    add(cmd::Schuljahreswechsel, [mainWindow](TdmVudadov& module, MaintenanceProgress& progress) {
        // changeSchoolYear receives the password prompt as a callback, which gives nullopt when
        // the dialog is not confirmed with Ok. The dialog's parent is the main window, or none
        // when there is no main window.
        changeSchoolYear(module, progress, [mainWindow]() -> std::optional<QString> {
            TPasswortDialog prompt(mainWindow());
            if (prompt.showModal() != ui::ModalResult::Ok) {
                return std::nullopt;
            }
            return prompt.password();
        });
    });
    add(cmd::BuchBarcodesPruefen, checkCopyBarcodes);
    add(cmd::DublettenPruefen, checkDuplicates);
    add(cmd::Ausleihabgleich, repairLoans);
    commands.addAction(cmd::BilderNachladen, [&dm, mainWindow] {
        TomMain* main = mainWindow();
        // The window cannot be closed under the reload.
        if (main) {
            main->setBusy(true);
        }
        // The guard holds a QPointer, so a window destroyed during the reload is not touched.
        // Since the guard is declared before progress, it runs after progress has been destroyed.
        const auto idle = qScopeGuard([main = QPointer<TomMain>(main)] {
            if (main) {
                main->setBusy(false);
            }
        });
        CancellableProgress progress(main, S(60800));
        reloadPictures(dm, progress);
    });
    commands.addAction(cmd::SqlAusfuehren, [&dm, mainWindow] {
        TomMain* main = mainWindow();
        // A fallback dialog, filtered to .SQL files, used only when there is no main window; the
        // main window's OpenDialog1 keeps its own filter.
        TFileDialogComponent standIn(QStringLiteral("OpenDialog1"), FileDialogKind::Open, nullptr);
        standIn.setFilter(QStringLiteral("SQL-Dateien|*.SQL"));
        standIn.setDefaultExt(QStringLiteral("SQL"));
        // No title; "Marbo.SQL" is proposed as the file name.
        const QString file = chooseFile(main ? main->OpenDialog1 : &standIn, FileDialogKind::Open, QString(),
                                        QStringLiteral("Marbo.SQL"));
        if (!file.isEmpty()) {
            runSqlFile(dm, file);
        }
    });

    // Each export gets a fresh chooser. Every call of it looks up the main window again and sets
    // the save dialog to filter index 2 and the CSV extension before opening it, whatever earlier
    // uses of that dialog left there.
    auto saveChooser = [mainWindow]() -> ExportFileChooser {
        return [mainWindow](const QString& title, const QString& preset) {
            TomMain* main = mainWindow();
            if (main) {
                main->SaveDialog1->setFilterIndex(2);
                main->SaveDialog1->setDefaultExt(QStringLiteral("CSV"));
            }
            // Without a main window, chooseFile opens a plain save dialog with no filter.
            return chooseFile(main ? main->SaveDialog1 : nullptr, FileDialogKind::Save, title, preset);
        };
    };
    commands.addAction(cmd::Export, [&dm, mainWindow, saveChooser] {
        MainWindowProgress progress(mainWindow());
        exportCatalogue(dm, progress, saveChooser());
    });
    commands.addAction(cmd::Protokollexport, [&dm, mainWindow, saveChooser] {
        MainWindowProgress progress(mainWindow());
        exportLog(dm, progress, saveChooser());
    });
}

} // namespace kolvu
