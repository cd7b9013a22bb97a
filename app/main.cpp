// The program vudadov: builds its objects in the order of the start-up.

#include "app/ProgramCommands.h"
#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/FirstStart.h"
#include "data/TdmVudadov.h"
#include "exchange/import/ImportProtocol.h"
#include "platform/core/DialogService.h"
#include "platform/core/Idle.h"
#include "platform/db/Errors.h"
#include "platform/sys/InstanceLock.h"
#include "platform/sys/ProgramRestart.h"
#include "platform/sys/TerminationSignals.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormTranslator.h"
#include "platform/ui/QtDialogs.h"
#include "shell/TomMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    // The message of a refused second start needs the application object; no form exists yet.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Marbo"));
    QApplication::setApplicationName(QStringLiteral("Kolvu"));

    // KOLVU_DIALOGS=none leaves the boxes to the default provider, which writes
    // them to the error output: a test runs the program without anyone to answer.
    kolvu::ui::QtDialogs qtDialogs;
    if (qEnvironmentVariable("KOLVU_DIALOGS") != QLatin1String("none")) {
        kolvu::setDialogs(&qtDialogs);
    }
    kolvu::db::setDefaultErrorSink([](const kolvu::db::Error& error) { kolvu::showError(error.message()); });

    // Ended from outside (shutdown), the program closes its database as when its window closes.
    kolvu::sys::handleTerminationSignals();

    kolvu::sys::FileInstanceLock instanceLock(QStringLiteral("KOLVU"));
    if (!instanceLock.tryAcquire()) {
        kolvu::showInfo(kolvu::S(64728));
        return 1;
    }
    // What an import killed earlier left in its temporary folder goes now.
    kolvu::removeLeftImportFolders();

    QString error;
    if (!kolvu::EnsureDataFolder(&error)) {
        kolvu::showError(error);
        return 1;
    }

    kolvu::TdmVudadov dataModule;
    // The forms live in the registry, which ends before the data module.
    kolvu::CommandRegistry commands(dataModule);
    kolvu::registerProgramCommands(commands);
    auto createMainWindow = [&commands] {
        if (!commands.existingForm<kolvu::TomMain>(kolvu::cmd::MainWindow)) {
            kolvu::TomMain* omMain = commands.form<kolvu::TomMain>(kolvu::cmd::MainWindow);
            // Closing the main window ends the program, the desk and the log window with it.
            QObject::connect(omMain, &kolvu::TomMain::mainWindowClosed, qApp, &QCoreApplication::quit,
                             Qt::QueuedConnection);
        }
    };
    QObject::connect(&dataModule, &kolvu::TdmVudadov::mainWindowWanted, &commands, createMainWindow);
    kolvu::ui::Form::setWindowStore(
        [&dataModule](const QString& name, QRect rect) {
            dataModule.SaveWindow(name, rect.x(), rect.y(), rect.width(), rect.height());
        },
        [&dataModule](const QString& name, const kolvu::ui::Form::ScaleFn& scaleBy) -> std::optional<QRect> {
            return dataModule.LoadWindowScaled(name, scaleBy);
        });
    // Forms translate themselves, when activated, into the data module's language.
    kolvu::ui::setFormTranslator([&dataModule](QWidget& form) {
        int language = 1031;
        kolvu::db::guarded([&] { language = dataModule.GetSprache(); });
        kolvu::applyLanguage(&form, language);
    });
    if (!dataModule.DataModuleCreate() || kolvu::sys::terminationRequested()) {
        return 1;
    }

    createMainWindow();
    commands.run(kolvu::cmd::MainWindow);
    // KOLVU_REPORT_IDLE=1 says on the standard output when the main window stands
    // ready ("idle"), the longest turn of the event loop while the tables are read
    // ahead ("longest turn N ms") and when they are ("loaded"): what the start
    // benchmark times. KOLVU_REPORT_IDLE=books clicks "Bücher" as soon as the main
    // window stands ready, and says "books" once that form is shown and answers.
    const QString report = qEnvironmentVariable("KOLVU_REPORT_IDLE");
    const bool reportIdle = report == QLatin1String("1") || report == QLatin1String("books");
    auto say = [reportIdle](const QByteArray& line) {
        if (reportIdle) {
            std::fputs(line.constData(), stdout);
            std::fflush(stdout);
        }
    };
    kolvu::TurnWatch turns;
    QObject::connect(&dataModule, &kolvu::TdmVudadov::tablesReadAhead, &app, [say, &turns] {
        turns.stop();
        say(QByteArrayLiteral("longest turn ") + QByteArray::number(turns.longestMs()) + " ms\n");
        say("loaded\n");
    });
    auto clickBooks = [&commands, say] {
        kolvu::TomMain* omMain = commands.existingForm<kolvu::TomMain>(kolvu::cmd::MainWindow);
        QAbstractButton* button =
            omMain ? omMain->findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton4")) : nullptr;
        if (!button) {
            say("no books button\n");
            return;
        }
        kolvu::whenShown(QStringLiteral("frmVudadov"), [say] { say("books\n"); });
        button->click();
    };
    kolvu::whenIdle(&app, [&dataModule, say, reportIdle, report, &turns, clickBooks] {
        say("idle\n");
        if (reportIdle) {
            turns.start();
        }
        // What the forms will need is read while the user looks at the main window.
        dataModule.ReadTablesAhead();
        if (report == QLatin1String("books")) {
            QTimer::singleShot(0, qApp, clickBooks);
        }
    });
    const int result = QApplication::exec();
    if (kolvu::sys::restartRequested()) {
        // The new start must find the single-instance lock free.
        instanceLock.release();
        kolvu::sys::startAgain();
    }
    return result;
}
