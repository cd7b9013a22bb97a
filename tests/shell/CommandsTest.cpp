// The main window's own commands: the manual, the about box, the file dialog
// components and the running of commands from the table.

#include "tests/shell/MainWindowFixture.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "shell/FileDialogComponent.h"
#include "shell/MainCommands.h"
#include "shell/TAboutDlg.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace kolvu::test {
namespace {

using CommandsTest = MainWindowTest;

TEST_F(CommandsTest, EveryControlCarriesItsComponentName) {
    makeMain();
    for (const MainCommand& command : mainCommands()) {
        if (!command.name) {
            continue;
        }
        const QString name = QString::fromLatin1(command.name);
        const bool found = main().menuAction(name) || main().findChild<QWidget*>(name);
        EXPECT_TRUE(found) << name.toStdString();
    }
    for (const char* name : {"MainMenu1", "Panel1", "Panel2", "StatusBar1", "ProgressBar1"}) {
        EXPECT_NE(main().findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
    for (const char* name : {"SaveDialog1", "OpenDialog1", "LMDAboutDlg1"}) {
        EXPECT_NE(main().findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(main().objectName(), QStringLiteral("omMain"));
    EXPECT_EQ(main().windowName(), QStringLiteral("Menue"));
    EXPECT_EQ(main().cancelButton(), main().Button1);
}

TEST_F(CommandsTest, EachCommandRunsItsOwnAction) {
    makeMain();
    registerAllActions();
    expectOpenModeWarning();
    main().FormActivate();
    const struct {
        const char* control;
        const char* ran;
    } cases[] = {
        {"Autoren1", "TfrmAutor"},         {"LMDSpeedButton3", "TfrmAutor"},
        {"LMDSpeedButton1", "TfrmKinder"}, {"Kinder1", "TfrmKinder"},
        {"Drucken1", "TfrmDrucken"},       {"Barcodesprfen1", "Barcodesprfen1Click"},
        {"Protokoll2", "TfrmProtokoll"},   {"Reorganisation1", "Reorganisation1Click"},
        {"Update1", "TfrmUpdate"},         {"Vorgabenbearbeiten1", "TfrmVorgaben"},
    };
    for (const auto& c : cases) {
        ran().clear();
        EXPECT_TRUE(main().runCommand(QString::fromLatin1(c.control))) << c.control;
        EXPECT_EQ(ran(), QStringList{QString::fromLatin1(c.ran)}) << c.control;
    }
}

TEST_F(CommandsTest, AMissingManualSaysSo) {
    TomMain::setManualFolder(tempPath(QStringLiteral("programm")));
    makeMain();
    dialogs().expectExactMessage(MsgType::Error, S(64664));
    main().Handbuchanzeigen1Click();
    EXPECT_TRUE(env().shell().opened.isEmpty());
    TomMain::setManualFolder({});
}

TEST_F(CommandsTest, TheManualOpensWithTheShellAndAFailureIsShown) {
    const QString folder = tempPath(QStringLiteral("programm"));
    QDir().mkpath(folder);
    const QString manual = folder + QString::fromUtf8("/Handbuch Bücherei.pdf");
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TomMain::setManualFolder(folder);
    makeMain();
    main().Handbuchanzeigen1Click();
    EXPECT_EQ(env().shell().opened, QStringList{manual});

    env().shell().result = false;
    dialogs().expectExactMessage(MsgType::Error, S(64666), Cancel);
    main().Handbuchanzeigen1Click();
    // Nothing else is started, no installer either.
    EXPECT_TRUE(env().processes().requests.isEmpty());
    TomMain::setManualFolder({});
}

TEST_F(CommandsTest, TheAboutBoxShowsTheVersionsAndTheDataFolder) {
    exec(QStringLiteral("UPDATE vorgaben SET AppVersion = 2.5, Version = 1.6"));
    makeMain();
    QString version;
    QString description;
    bool customEnabled = true;
    QTimer::singleShot(0, &main(), [&] {
        ASSERT_TRUE(waitFor([&] { return main().LMDAboutDlg1->shownBox() != nullptr; }));
        ui::Form* box = main().LMDAboutDlg1->shownBox();
        version = box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text();
        description = box->findChild<QLabel*>(QStringLiteral("lblDescription"))->text();
        customEnabled = box->findChild<QWidget*>(QStringLiteral("btnCustom"))->isEnabled();
        box->done(ui::ModalResult::Ok);
    });
    main().Info1Click();
    EXPECT_TRUE(version.contains(QStringLiteral("Programmversion:   2.500"))) << version.toStdString();
    EXPECT_TRUE(version.contains(QStringLiteral("Build: " KOLVU_PROJECT_VERSION "\n")))
        << version.toStdString();
    EXPECT_TRUE(version.contains(QStringLiteral("DB-Verzeichnis: ") + folder())) << version.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("Bei Fragen wenden Sie sich")));
    // Without the system information form, its button cannot be pressed.
    EXPECT_FALSE(customEnabled);
}

TEST_F(CommandsTest, TheSaveDialogTakesItsFilterInQtsForm) {
    makeMain();
    const FileRequest request = main().SaveDialog1->request();
    EXPECT_EQ(request.filter, QStringLiteral("Marbo Datenaustausch (*.ZQV);;CSV-Austausch (*.CSV);;"
                                             "Protokolldateien (*.PKL);;Alle Dateien (*)"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("ZQV"));
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_EQ(TFileDialogComponent::qtFilter(QStringLiteral("Texte|*.txt;*.csv")),
              QStringLiteral("Texte (*.txt *.csv)"));
}

TEST_F(CommandsTest, WithoutTheMakersAddressesWebAndMailAreDisabled) {
    if (!TomMain::makerWebAddress().isEmpty() || !TomMain::makerMailAddress().isEmpty()) {
        GTEST_SKIP() << "this build has the maker's addresses";
    }
    makeMain();
    expectOpenModeWarning();
    main().FormActivate();
    EXPECT_FALSE(main().menuAction(QStringLiteral("MarboimInternet1"))->isEnabled());
    EXPECT_FALSE(main().menuAction(QStringLiteral("EMailanMarbo1"))->isEnabled());
    EXPECT_TRUE(main().menuAction(QStringLiteral("N5"))->isEnabled());
}

} // namespace
} // namespace kolvu::test
