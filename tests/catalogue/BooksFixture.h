#pragma once
// The books form over the small library of the reference-data forms, with the
// program's catalogue and desk commands registered as the program registers them.

#include "tests/catalogue/CatalogueFixture.h"

#include "catalogue/CatalogueCommands.h"
#include "catalogue/TfrmVudadov.h"
#include "circulation/CirculationCommands.h"
#include "circulation/TfrmAusleihen.h"
#include "commands/CommandIds.h"
#include "commands/CommandRegistry.h"
#include "common/Translate.h"
#include "platform/core/Formats.h"

#include <QApplication>
#include <QDir>
#include <memory>

namespace kolvu::test {

class BooksTest : public CatalogueTest {
protected:
    void TearDown() override {
        m_commands.reset();
        ui::Form::setWindowStore({}, {});
        CatalogueTest::TearDown();
    }

    // Starts the data module (every right granted) and registers the commands.
    TdmVudadov& startBooks(int language = 1031) {
        TdmVudadov& module = start(language);
        m_commands = std::make_unique<CommandRegistry>(module);
        registerCatalogueCommands(*m_commands);
        registerCirculationCommands(*m_commands);
        return module;
    }
    CommandRegistry& commands() { return *m_commands; }
    TfrmVudadov& books() { return *m_commands->form<TfrmVudadov>(cmd::Buecher); }
    TfrmAusleihen& desk() { return *m_commands->form<TfrmAusleihen>(cmd::Ausleihe); }
    TfrmAutor& authorsForm() { return *m_commands->form<TfrmAutor>(cmd::Autoren); }
    TfrmVerlag& publishersForm() { return *m_commands->form<TfrmVerlag>(cmd::Verlage); }
    // Switches the running program to another language, as the main window does.
    void switchLanguage(int language) {
        exec(QStringLiteral("UPDATE vorgaben SET Sprache = :s"), {{QStringLiteral("s"), language}});
        if (language == LanguageGerman) {
            unloadLanguageFile();
        } else {
            LoadLanguageFile(languageFileName(), language);
        }
        Formats::setForLanguage(language);
    }
    db::Table& copies() { return dm().tblBuch; }

    // Shows the books form without blocking and lets its activation run.
    void showBooks() {
        books().showNonModal();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&books()));
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }
    void onCopy(int id) {
        ASSERT_TRUE(copies().locate(QStringLiteral("Id"), id));
        settle();
    }
    qint64 copyValue(const char* field) {
        return copies().fieldByName(QString::fromUtf8(field)).asLargeInt();
    }
    QVariant stored(int id, const char* column) {
        return value(QStringLiteral("SELECT %1 FROM buch WHERE Id = :id").arg(QString::fromUtf8(column)),
                     {{QStringLiteral("id"), id}});
    }
    // Screenshots for looking at the form by hand: KOLVU_BOOKS_SCREENSHOTS=<folder>.
    void grab(const QString& name, QWidget* window = nullptr) {
        const QString folder = qEnvironmentVariable("KOLVU_BOOKS_SCREENSHOTS");
        if (!folder.isEmpty()) {
            settle();
            (window ? window : &books())->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

private:
    std::unique_ptr<CommandRegistry> m_commands;
};

} // namespace kolvu::test
