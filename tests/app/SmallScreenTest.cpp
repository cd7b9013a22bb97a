// A laptop's screen, 1366 x 768, with the forms scaled to 150 %: every window
// of the program opens within the screen, its contents whole, the print preview too.

#include "app/ProgramCommands.h"
#include "commands/CommandIds.h"
#include "platform/report/PageModel.h"
#include "platform/report/ui/ReportWindows.h"
#include "platform/ui/ContentScale.h"
#include "platform/ui/Form.h"
#include "platform/ui/WindowPlacement.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/support/TestScreen.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <memory>

namespace kolvu::test {
namespace {

const bool kScreen = useScreen(1366, 768);

// Where a window stands, and whether its contents have the room their layout needs.
std::string describe(const QWidget& window) {
    const QRect f = window.frameGeometry();
    const QSize least = window.minimumSizeHint();
    return QStringLiteral("%1: frame %2,%3 %4x%5, least %6x%7, contents %8 %")
        .arg(window.objectName())
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(least.width())
        .arg(least.height())
        .arg(ui::contentScale(window))
        .toStdString();
}

void expectWithinTheScreen(const QWidget& window) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry())) << describe(window);
    const QSize least = window.minimumSizeHint();
    if (least.isValid()) {
        EXPECT_GE(window.width(), least.width()) << "cut at the right: " << describe(window);
        EXPECT_GE(window.height(), least.height()) << "cut at the bottom: " << describe(window);
    }
}

class SmallScreenTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        ASSERT_TRUE(kScreen);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
        exec(QStringLiteral("UPDATE vorgaben SET ScaleFactor = 150"));
        // Each window was last closed at 100 % low on a larger screen.
        for (const char* name : {"Menue", "Protokoll", "Verlag", "Autor", "Kinder", "Vudadov", "Ausleihe",
                                 "Drucken", "Import", "Antolin", "Bestellen"}) {
            exec(QStringLiteral("INSERT INTO Fenster (WindowName, XPos, YPos, Width, Height) "
                                "VALUES (:n, 300, 400, 900, 640)"),
                 {{QStringLiteral("n"), QString::fromLatin1(name)}});
        }
        TdmVudadov& module = startedDataModule();
        ASSERT_EQ(module.Scalefactor, 150);
        ui::Form::setWindowStore(
            [&module](const QString& name, QRect rect) {
                module.SaveWindow(name, rect.x(), rect.y(), rect.width(), rect.height());
            },
            [&module](const QString& name, const ui::Form::ScaleFn& scaleBy) -> std::optional<QRect> {
                return module.LoadWindowScaled(name, scaleBy);
            });
        m_commands = std::make_unique<CommandRegistry>(module);
        registerProgramCommands(*m_commands);
    }
    void TearDown() override {
        m_commands.reset();
        ui::Form::setWindowStore({}, {});
        DataModuleTest::TearDown();
    }
    CommandRegistry& commands() { return *m_commands; }

private:
    std::unique_ptr<CommandRegistry> m_commands;
};

TEST_F(SmallScreenTest, EveryFormOpensWithinTheScreenWithItsContentsWhole) {
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Die Nutzung ohne Benutzername/Passwort"));
    ui::Form* main = commands().form<ui::Form>(cmd::MainWindow);
    ASSERT_NE(main, nullptr);
    main->showNonModal();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::qWait(350);
    {
        SCOPED_TRACE("the main window");
        expectWithinTheScreen(*main);
    }
    for (CommandId id : {cmd::Buecher, cmd::Kinder, cmd::Autoren, cmd::Verlage, cmd::Ausleihe, cmd::Protokoll,
                         cmd::Drucken, cmd::Medientypen}) {
        SCOPED_TRACE(id.name().toStdString());
        ui::Form* form = commands().form<ui::Form>(id);
        ASSERT_NE(form, nullptr);
        form->showNonModal();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        QTest::qWait(350); // the second look, once a window manager has framed it
        expectWithinTheScreen(*form);
        // The readers form does not take its stored place, nor the form size with it.
        if (!form->windowName().isEmpty() && id != cmd::Kinder) {
            // Smaller where it must be, but still larger than at 100 %.
            EXPECT_GT(ui::contentScale(*form), 100) << describe(*form);
            EXPECT_LE(ui::contentScale(*form), 150) << describe(*form);
        }
        form->close();
        QTest::qWait(20);
    }
}

TEST_F(SmallScreenTest, ThePrintPreviewOpensWithinTheScreen) {
    report::PreviewDialog preview(report::PageModel{}, {}, QStringLiteral("Schuelerliste.vrx"));
    preview.setObjectName(QStringLiteral("preview"));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QTest::qWait(350);
    expectWithinTheScreen(preview);
    // As large as the screen lets it be.
    EXPECT_GE(preview.frameGeometry().height(), 700) << describe(preview);
}

} // namespace
} // namespace kolvu::test
