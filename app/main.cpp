// The program vudadov: builds its objects in the order of the start-up.

#include "circulation/TfrmAusleihen.h"
#include "common/StringTable.h"
#include "data/FirstStart.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/db/Errors.h"
#include "platform/sys/InstanceLock.h"
#include "reports/DeskPrinting.h"
#include "reports/ReportRunner.h"
#include "reports/TfrmDrucken.h"
#include "shell/LogWindowHooks.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmProtokoll.h"
#include "shell/TomMain.h"

#include <QApplication>
#include <memory>

#ifdef KOLVU_HAVE_UI
#include "common/Translate.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormTranslator.h"
#include "platform/ui/QtDialogs.h"
#endif

int main(int argc, char** argv) {
    // The message of a refused second start needs the application object; no form exists yet.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Marbo"));
    QApplication::setApplicationName(QStringLiteral("Kolvu"));

#ifdef KOLVU_HAVE_UI
    // KOLVU_DIALOGS=none leaves the boxes to the default provider, which writes
    // them to the error output: a test runs the program without anyone to answer.
    kolvu::ui::QtDialogs qtDialogs;
    if (qEnvironmentVariable("KOLVU_DIALOGS") != QLatin1String("none")) {
        kolvu::setDialogs(&qtDialogs);
    }
#endif
    kolvu::db::setDefaultErrorSink([](const kolvu::db::Error& error) { kolvu::showError(error.message()); });

    kolvu::sys::FileInstanceLock instanceLock(QStringLiteral("KOLVU"));
    if (!instanceLock.tryAcquire()) {
        kolvu::showInfo(kolvu::S(64728));
        return 1;
    }

    QString error;
    if (!kolvu::EnsureDataFolder(&error)) {
        kolvu::showError(error);
        return 1;
    }

    kolvu::TdmVudadov dataModule;
    std::unique_ptr<kolvu::TomMain> omMain;
    dataModule.createMainWindow = [&omMain, &dataModule] {
        if (!omMain) {
            omMain.reset(kolvu::ui::createForm<kolvu::TomMain>(dataModule));
            // Closing the main window ends the program, the desk and the log window with it.
            QObject::connect(omMain.get(), &kolvu::TomMain::mainWindowClosed, qApp, &QCoreApplication::quit,
                             Qt::QueuedConnection);
        }
    };
#ifdef KOLVU_HAVE_UI
    kolvu::ui::Form::setWindowStore(
        [&dataModule](const QString& name, QRect rect) {
            dataModule.SaveWindow(name, rect.x(), rect.y(), rect.width(), rect.height());
        },
        [&dataModule](const QString& name) -> std::optional<QRect> {
            std::optional<QRect> stored;
            kolvu::WindowTarget target;
            target.setGeometry = [&stored](const QRect& rect) { stored = rect; };
            dataModule.LoadWindow(name, target);
            return stored;
        });
    // Forms translate themselves, when activated, into the data module's language.
    kolvu::ui::setFormTranslator([&dataModule](QWidget& form) {
        int language = 1031;
        kolvu::db::guarded([&] { language = dataModule.GetSprache(); });
        kolvu::applyLanguage(&form, language);
    });
#endif
    if (!dataModule.DataModuleCreate()) {
        return 1;
    }

    dataModule.createMainWindow();
    // The forms the main window's commands open, created after it as at the start.
    std::unique_ptr<kolvu::TfrmLogin> frmLogin(kolvu::ui::createForm<kolvu::TfrmLogin>());
    omMain->setAction(QStringLiteral("TfrmLogin"), [&frmLogin] { frmLogin->showModal(); });
    // One report runner for the whole run: the desk, the list form and the wizard share it.
    kolvu::ReportRunner reportRunner(dataModule);
    kolvu::installDeskPrinting(reportRunner);
    std::unique_ptr<kolvu::TfrmDrucken> frmDrucken(
        kolvu::ui::createForm<kolvu::TfrmDrucken>(dataModule, reportRunner));
    omMain->setAction(QStringLiteral("TfrmDrucken"), [&frmDrucken] { frmDrucken->showModal(); });
    // The desk and the log window live for the whole run and are shown without blocking.
    std::unique_ptr<kolvu::TfrmAusleihen> frmAusleihen(
        kolvu::ui::createForm<kolvu::TfrmAusleihen>(dataModule));
    std::unique_ptr<kolvu::TfrmProtokoll> frmProtokoll(
        kolvu::ui::createForm<kolvu::TfrmProtokoll>(dataModule));
    omMain->setAction(QStringLiteral("TfrmAusleihen"),
                      [&dataModule] { kolvu::openDesk(dataModule.LeihModus); });
    omMain->setAction(QStringLiteral("TfrmProtokoll"), [] { kolvu::showLogWindow(); });
    omMain->showNonModal();
    return QApplication::exec();
}
