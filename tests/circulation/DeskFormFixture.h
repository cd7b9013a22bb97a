/*
 * Extends the desk fixture with the real desk window, driven through the command registry. SetUp
 * adds three readers, two of them sharing the surname Schmidt, and two copies with barcodes, then
 * starts the desk. It then registers the circulation commands and fetches the TfrmAusleihen form
 * of cmd::Ausleihe. showDesk sets the lending mode and runs the command. scan types a code and
 * Return into an entry field, and grab saves screenshots only when an environment variable names a
 * folder. TearDown drops the registry before the desk fixture tears down.
 */
#pragma once
// The desk window over a small library, driven as the scanner and the keyboard drive it.

#include "tests/circulation/DeskFixture.h"

#include "circulation/CirculationCommands.h"
#include "circulation/TfrmAusleihen.h"
#include "commands/CommandIds.h"
#include "platform/ui/ScanEdit.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/TestEnvironment.h"

#include <functional>
#include <memory>

namespace kolvu::test {

class DeskFormTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Readers and copies are added before start, since the desk is built over the rows already
        // in the file.
        m_paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul"), QStringLiteral("3a"),
                            QStringLiteral("2000002000015")});
        m_tom = addReader({QStringLiteral("Schmidt"), QStringLiteral("Tom"), QStringLiteral("4b"),
                           QStringLiteral("2000002000022")});
        m_lea = addReader({QStringLiteral("Schmidt"), QStringLiteral("Lea"), QStringLiteral("2c"),
                           QStringLiteral("2000002000039")});
        m_momo = addCopy(
            {QStringLiteral("Momo"), QStringLiteral("1000000000001"), QStringLiteral("9783522202107")});
        m_ronja = addCopy({QStringLiteral("Ronja Räubertochter"), QStringLiteral("1000000000002")});
        start();
        // The registry is built over the data module only after start has started it.
        m_commands = std::make_unique<CommandRegistry>(dm());
        registerCirculationCommands(*m_commands);
        m_form = m_commands->form<TfrmAusleihen>(cmd::Ausleihe);
        // A failed assertion ends SetUp here, so every test can rely on m_form being set.
        ASSERT_NE(m_form, nullptr);
    }
    void TearDown() override {
        // m_form is not owned by the fixture; the registry that handed it out is dropped first,
        // before the data module goes.
        m_commands.reset();
        DeskTest::TearDown();
    }

    TfrmAusleihen& form() { return *m_form; }
    DeskLogic& logic() { return m_form->logic(); }

    // What the main window's desk buttons do once they have set the mode.
    void showDesk(TLeihModus mode) {
        dm().LeihModus = mode;
        m_commands->run(cmd::Ausleihe);
        // The button of the mode in force is disabled, so its state shows that the form has taken
        // the mode, not just become visible.
        ASSERT_TRUE(waitFor([&] {
            return form().isVisible() &&
                   !(mode == TLeihModus::Ausleihe ? form().btnAusleihmodus : form().btnRueckgabemodus)
                        ->isEnabled();
        }));
    }
    // What the scanner does: the code's characters, then Enter.
    void scan(ui::ScanEdit* field, const QString& code) {
        // A disabled field would swallow the keys unnoticed, so the scan fails first.
        ASSERT_TRUE(field->isEnabled());
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Screenshots for looking at the window by hand: KOLVU_DESK_SCREENSHOTS=<folder>.
    void grab(const QString& name, QWidget* window = nullptr) {
        const QString folder = qEnvironmentVariable("KOLVU_DESK_SCREENSHOTS");
        // With the variable unset or empty, nothing is saved and the test runs unchanged.
        if (!folder.isEmpty()) {
            QApplication::processEvents();
            (window ? window : &form())->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    // The ids returned by addReader and addCopy in SetUp.
    int m_paul = 0, m_tom = 0, m_lea = 0, m_momo = 0, m_ronja = 0;
    std::unique_ptr<CommandRegistry> m_commands;
    TfrmAusleihen* m_form = nullptr;
};

} // namespace kolvu::test
