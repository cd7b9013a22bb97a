#include "tests/shell/MainWindowFixture.h"

#include "common/PasswordHash.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/ui/UiTexts.h"
#include "shell/MainCommands.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace kolvu::test {

StandInForm::StandInForm(const QString& name) {
    setObjectName(name);
    resize(200, 120);
}

void StandInForm::formActivate() {
    ++activations;
    if (onActivate) {
        onActivate();
    }
}

void MainWindowTest::SetUp() {
    DataModuleTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    TdmVudadov& module = startedDataModule();
    ui::Form::setWindowStore(
        [&module](const QString& name, QRect rect) {
            module.SaveWindow(name, rect.x(), rect.y(), rect.width(), rect.height());
        },
        [&module](const QString& name) -> std::optional<QRect> {
            std::optional<QRect> stored;
            WindowTarget target;
            target.setGeometry = [&stored](const QRect& rect) { stored = rect; };
            module.LoadWindow(name, target);
            return stored;
        });
}

void MainWindowTest::TearDown() {
    m_main.reset();
    settle();
    ui::Form::setWindowStore({}, {});
    unloadLanguageFile();
    setLanguageFolder({});
    ui::setUiLanguage(1031);
    DataModuleTest::TearDown();
}

TomMain& MainWindowTest::makeMain() {
    m_main.reset(ui::createForm<TomMain>(dm()));
    return *m_main;
}

void MainWindowTest::registerAllActions() {
    for (const MainCommand& command : mainCommands()) {
        if (command.needs && !QString::fromLatin1(command.needs).contains(u':') &&
            QLatin1String(command.needs) != QLatin1String(kNeedsReindex)) {
            const QString key = QString::fromLatin1(command.needs);
            main().setAction(key, [this, key] { m_ran << key; });
        }
    }
    dm().onReindex = [this] { m_ran << QStringLiteral("Reindex"); };
    main().setAction(QStringLiteral("SucheUpdate"), [this] { m_ran << QStringLiteral("SucheUpdate"); });
}

int MainWindowTest::counter() {
    const QVariant v = value(QStringLiteral("SELECT zaehler FROM vorgaben"));
    return v.isNull() ? -1 : v.toInt();
}

void MainWindowTest::setCounter(const QVariant& v) {
    exec(QStringLiteral("UPDATE vorgaben SET zaehler = :z"), {{QStringLiteral("z"), v}});
}

void MainWindowTest::addAdministrator() {
    exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Username, Passwort, usergruppe, aktiv) "
                        "VALUES ('Meier', 'Anna', 'meier', :p, 1, 'T')"),
         {{QStringLiteral("p"), hashPassword(QStringLiteral("Geheim1"))}});
}

void MainWindowTest::expectOpenModeWarning() {
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Die Nutzung ohne Benutzername/Passwort"));
}

void MainWindowTest::showAndWaitForActivation() {
    const int before = counter();
    main().showNonModal();
    ASSERT_TRUE(waitFor([&] { return counter() != before; })) << "the window was not activated";
    settle();
}

bool MainWindowTest::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void MainWindowTest::settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

} // namespace kolvu::test
