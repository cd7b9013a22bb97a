// The main window's own commands: the manual, the about box, the file dialog
// components and the running of commands from the table.

#include "tests/shell/MainWindowFixture.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "shell/FileDialogComponent.h"
#include "shell/MainCommands.h"
#include "shell/MaintenanceCommands.h"
#include "shell/TAboutDlg.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace kolvu::test {
namespace {

using CommandsTest = MainWindowTest;

// Each named entry of mainCommands() must exist as a menu action or a widget of the same object
// name. Entries without a name are skipped. The window's object name, its stored window name (the
// key of its Fenster row) and its cancel button are checked too.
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

// Menu items and speed buttons that share an action are listed separately, to prove both reach it.
// ran() is cleared before each case, so each command must record exactly one entry.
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

// The manual folder is a class-wide setting. It is reset at the end, and since EXPECT does not
// return early, the reset runs even after a failed check. The shell is never asked to open
// anything when the file is missing.
TEST_F(CommandsTest, AMissingManualSaysSo) {
    TomMain::setManualFolder(tempPath(QStringLiteral("programm")));
    makeMain();
    dialogs().expectExactMessage(MsgType::Error, S(64664));
    main().Handbuchanzeigen1Click();
    EXPECT_TRUE(env().shell().opened.isEmpty());
    TomMain::setManualFolder({});
}

// An empty file is enough, since only its existence and path matter. The umlaut in the name checks
// that the path reaches the shell unchanged.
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

    // With the shell reporting failure, an error is shown and answered with Cancel, and no further
    // process is requested.
    env().shell().result = false;
    dialogs().expectExactMessage(MsgType::Error, S(64666), Cancel);
    main().Handbuchanzeigen1Click();
    // Nothing else is started, no installer either.
    EXPECT_TRUE(env().processes().requests.isEmpty());
    TomMain::setManualFolder({});
}

// AppVersion 2.5 is shown with three decimals, as "2.500". Both addresses are cleared, so the
// about box has no contact sentence. The single-shot runs inside the about box's modal loop, reads
// its labels and closes it.
TEST_F(CommandsTest, TheAboutBoxShowsTheVersionsAndTheDataFolder) {
    exec(QStringLiteral("UPDATE vorgaben SET AppVersion = 2.5, Version = 1.6"));
    TomMain::setMakerAddresses({}, {});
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
    EXPECT_TRUE(description.startsWith(QStringLiteral("Kolvu ermöglicht")));
    // No address to point to, so no sentence that points to one.
    EXPECT_FALSE(description.contains(QStringLiteral("Bei Fragen wenden Sie sich")));
    // Without the system information form, its button cannot be pressed.
    EXPECT_FALSE(customEnabled);
}

// There are three cases: both addresses, web only, and none. The contact sentence depends only on
// the mail address. Labels exist only for non-empty addresses and are read mail first, then web.
// Emitting linkActivated stands for a click, which should reach the shell just as the matching
// menu entry does. That entry is enabled exactly when its address is set.
TEST_F(CommandsTest, TheAboutBoxShowsTheMakersAddressesWhereTheBuildNamesThem) {
    struct Case {
        const char* web;
        const char* mail;
    };
    for (const Case& c : {Case{"https://marbo.example", "hilfe@marbo.example"},
                          Case{"https://marbo.example", ""}, Case{"", ""}}) {
        const QString web = QString::fromLatin1(c.web);
        const QString mail = QString::fromLatin1(c.mail);
        TomMain::setMakerAddresses(web, mail);
        makeMain();
        QString description;
        QStringList links;
        QTimer::singleShot(0, &main(), [&] {
            ASSERT_TRUE(waitFor([&] { return main().LMDAboutDlg1->shownBox() != nullptr; }));
            ui::Form* box = main().LMDAboutDlg1->shownBox();
            description = box->findChild<QLabel*>(QStringLiteral("lblDescription"))->text();
            for (const char* name : {"lblEmail", "lblUrl"}) {
                if (auto* label = box->findChild<QLabel*>(QLatin1String(name))) {
                    links << label->text();
                    // A click on the address opens it as the menu's entry does.
                    emit label->linkActivated(
                        name == std::string("lblEmail") ? QStringLiteral("mailto:") + mail : web);
                }
            }
            box->done(ui::ModalResult::Ok);
        });
        main().Info1Click();
        EXPECT_EQ(description.contains(QStringLiteral("Bei Fragen wenden Sie sich")), !mail.isEmpty())
            << c.web;
        QStringList expectedLinks;
        QStringList opened;
        if (!mail.isEmpty()) {
            expectedLinks << QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(mail);
            opened << QStringLiteral("mailto:") + mail;
        }
        if (!web.isEmpty()) {
            expectedLinks << QStringLiteral("<a href=\"%1\">%1</a>").arg(web);
            opened << web;
        }
        EXPECT_EQ(links, expectedLinks);
        EXPECT_EQ(env().shell().opened, opened);
        env().shell().opened.clear();
        EXPECT_EQ(main().menuAction(QStringLiteral("MarboimInternet1"))->isEnabled(), !web.isEmpty());
        EXPECT_EQ(main().menuAction(QStringLiteral("EMailanMarbo1"))->isEnabled(), !mail.isEmpty());
    }
}

// The maintenance commands are registered on the command table and run directly, not through a
// menu control, after all rights are granted.
TEST_F(CommandsTest, TheMaintenanceCommandsRunFromTheWindowAndFromOtherWork) {
    makeMain();
    registerMaintenanceCommands(commands());
    dm().SetAllRights(true);
    // Other work (the reader import) runs the reader-barcode check without the menu.
    dialogs().expectExactMessage(MsgType::Information, S(64686));
    commands().run(cmd::LeserBarcodesPruefen);

    // The export offers both files in the window's save dialog; a cancel writes nothing of its file.
    const QString readers = tempPath(QStringLiteral("Leser.csv"));
    // The export asks for two files. The first dialog is cancelled with an empty path and only the
    // second file is written. Afterwards the progress bar is back at 0.
    dialogs().expectFile(QString(), S(64647), FileDialogKind::Save);
    dialogs().expectFile(readers, S(64652), FileDialogKind::Save);
    dialogs().expectExactMessage(MsgType::Information, S(64649, readers));
    commands().run(cmd::Export);
    EXPECT_TRUE(QFile::exists(readers));
    EXPECT_EQ(main().SaveDialog1->request().selectedFilter, QStringLiteral("CSV-Austausch (*.CSV *.csv)"));
    EXPECT_EQ(main().ProgressBar1->value(), 0);

    // "WHERE 0" matches no row, so the script changes nothing. Its text shows up in the
    // confirmation, which is answered Yes before the closing information message.
    const QString script = writeFile(QStringLiteral("Marbo.SQL"), "UPDATE buch SET Titel = 'x' WHERE 0");
    dialogs().expectFile(script, QString(), FileDialogKind::Open);
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("WHERE 0"), Yes);
    dialogs().expectMessage(MsgType::Information, S(64606));
    commands().run(cmd::SqlAusfuehren);
}

// qtFilter turns "Name|*.a;*.b" into "Name (*.a *.A *.b *.B)", adding the upper-case form of each
// pattern. For example, "Texte|*.txt;*.csv" becomes "Texte (*.txt *.TXT *.csv *.CSV)".
TEST_F(CommandsTest, TheSaveDialogTakesItsFilterInQtsForm) {
    makeMain();
    const FileRequest request = main().SaveDialog1->request();
    EXPECT_EQ(request.filter,
              QStringLiteral("Marbo Datenaustausch (*.ZQV *.zqv);;CSV-Austausch (*.CSV *.csv);;"
                             "Protokolldateien (*.PKL *.pkl);;Alle Dateien (*)"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("ZQV"));
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_EQ(TFileDialogComponent::qtFilter(QStringLiteral("Texte|*.txt;*.csv")),
              QStringLiteral("Texte (*.txt *.TXT *.csv *.CSV)"));
    // Index 2 picks the CSV filter, the second of the four, so the index counts from 1.
    main().SaveDialog1->setFilterIndex(2);
    EXPECT_EQ(main().SaveDialog1->request().selectedFilter, QStringLiteral("CSV-Austausch (*.CSV *.csv)"));
}

// This is skipped when the build names any address. Without them, the web and mail entries are
// disabled while N5 stays enabled.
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
