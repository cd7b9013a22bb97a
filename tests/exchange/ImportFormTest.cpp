// The import window: its command, the buttons that wait for a file, the
// mapping by clicks, an import through the window, a cancel during a run and
// its English texts.

#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/import/TfrmImport.h"
#include "platform/ui/FormTranslator.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/ImportFiles.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace kolvu::test {
namespace {

// Drives the import window TfrmImport by clicks, typed keys and emitted signals, against a started
// data module and the fixture's dialogs, which must be told in advance which file or message to
// expect. SetUp adds an author and a publisher, sets SpeichernFragen to 'F' and grants all rights;
// window() then creates the form on first use, and TearDown drops it before it resets translation
// and language. The tests cover the import command, when the import buttons turn on, mapping by
// clicks, a book import with its protocol file, cancelling a reader import with Escape, and the
// English and German texts.
class ImportFormTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        exec(QStringLiteral("INSERT INTO autor (Name) VALUES ('Ende')"));
        exec(QStringLiteral("INSERT INTO verlag (Name) VALUES ('Thienemann')"));
        // The rows and the setting are written before startedDataModule, so the module sees them
        // when it starts.
        exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'F'"));
        startedDataModule();
        dm().SetAllRights(true);
    }
    void TearDown() override {
        // The form is destroyed first, while the translator and language it may use are still set.
        form.reset();
        ui::setFormTranslator({});
        unloadLanguageFile();
        setLanguageFolder(QString());
        DataModuleTest::TearDown();
    }

    // The form is built with whatever language is loaded at that moment, which is why the language
    // test resets form after LoadLanguageFile.
    TfrmImport& window() {
        if (!form) {
            form.reset(ui::createForm<TfrmImport>(dm()));
        }
        return *form;
    }
    void choose(const QString& path) {
        // The dialog is primed with the path before the click, because the button asks for the
        // file at once.
        dialogs().expectFile(path, {}, FileDialogKind::Open);
        window().btnOpenImpFile->click();
    }
    void setSeparator(const QString& text) {
        window().edTrenner->setText(text);
        // Setting the text alone does not re-read the file; the window acts on editingFinished,
        // which is emitted here by hand.
        emit window().edTrenner->editingFinished();
    }
    // Maps the preview's column onto the list's row, as a double-click on the item does.
    void map(int column, QListWidget* list, int row) {
        // Only the column matters for the mapping; row 0 is an arbitrary cell.
        window().Importgrid->setCurrentCell(0, column);
        QListWidgetItem* item = list->item(row);
        list->setCurrentItem(item);
        emit list->itemDoubleClicked(item);
    }
    qint64 count(const QString& statement) { return value(statement).toLongLong(); }
    // Three books, their titles and inventory numbers mapped, the title line left out.
    void chooseThreeBooks() {
        // The file has four lines; cbErsteZeile skips the title line, column 0 is mapped to
        // BuchListBox row 3 and column 1 to row 0.
        choose(writeImportFile("Titel;Inv\nMomo;10\nPippi;11\nKarlsson;12\n"));
        setSeparator(QStringLiteral(";"));
        window().cbErsteZeile->click();
        window().cbBuch->click();
        map(0, window().BuchListBox, 3);
        map(1, window().BuchListBox, 0);
    }

    std::unique_ptr<TfrmImport> form;
};

TEST_F(ImportFormTest, TheCommandShowsTheWindowForOneRun) {
    CommandRegistry commands(dm());
    registerExchangeCommands(commands);
    ASSERT_TRUE(commands.isRegistered(cmd::Import));
    // The timer runs inside the modal loop of run, records whether the title matched and closes
    // the window with Button5.
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        if (auto* import = dynamic_cast<TfrmImport*>(ui::Form::topModalForm())) {
            shown = import->windowTitle() == QStringLiteral("Import / Export");
            import->Button5->click();
        }
    });
    EXPECT_TRUE(commands.run(cmd::Import));
    EXPECT_TRUE(shown);
    // After the run the registry keeps no form, so each run builds the window anew.
    EXPECT_EQ(commands.existingForm<TfrmImport>(cmd::Import), nullptr);
}

TEST_F(ImportFormTest, AfterReadersTheReaderBarcodeCheckRuns) {
    CommandRegistry commands(dm());
    registerExchangeCommands(commands);
    const QString path = writeImportFile("Name;Klasse\nMeier;5a\n");
    // kind is emptied so that Meier is the only reader, which makes the barcode he gets known in
    // advance.
    exec(QStringLiteral("DELETE FROM kind"));
    dm().tblKind.refresh();
    // Runs one reader import inside the modal loop; the protocol save dialog gets an empty path,
    // and afterProtocol primes whatever the test expects next.
    auto importReaders = [&](const std::function<void()>& afterProtocol) {
        QTimer::singleShot(0, [this, path, afterProtocol] {
            auto* import = dynamic_cast<TfrmImport*>(ui::Form::topModalForm());
            ASSERT_NE(import, nullptr);
            dialogs().expectFile(path, {}, FileDialogKind::Open);
            import->btnOpenImpFile->click();
            import->edTrenner->setText(QStringLiteral(";"));
            emit import->edTrenner->editingFinished();
            import->cbErsteZeile->click();
            import->cbKind->click();
            import->Importgrid->setCurrentCell(0, 0);
            import->KinderListbox->setCurrentRow(0);
            emit import->KinderListbox->itemDoubleClicked(import->KinderListbox->item(0));
            dialogs().expectFile(QString(), QStringLiteral("Protokolldatei speichern"));
            afterProtocol();
            import->btnKindEinlesen->click();
            import->Button5->click();
        });
        commands.run(cmd::Import);
    };
    // Until the maintenance command is there, the import's own card routine serves.
    importReaders(
        [this] { dialogs().expectExactMessage(MsgType::Information, S(64685, QStringLiteral("1"))); });
    EXPECT_EQ(value(QStringLiteral("SELECT Barcode FROM kind WHERE Name = 'Meier'")).toString(),
              QStringLiteral("2000002000013"));

    int checks = 0;
    // Once the action is registered, a second import calls it exactly once.
    commands.addAction(cmd::LeserBarcodesPruefen, [&checks] { ++checks; });
    exec(QStringLiteral("DELETE FROM kind"));
    importReaders([] {});
    EXPECT_EQ(checks, 1);
}

TEST_F(ImportFormTest, TheImportButtonsWaitForLines) {
    EXPECT_FALSE(window().btnBuchEinlesen->isEnabled());
    EXPECT_FALSE(window().btnKindEinlesen->isEnabled());
    // An empty file leaves both buttons off and Edit1 and the preview empty.
    choose(writeImportFile(QByteArray(), QStringLiteral("leer.csv")));
    EXPECT_FALSE(window().btnBuchEinlesen->isEnabled());
    EXPECT_TRUE(window().Edit1->text().isEmpty());
    EXPECT_TRUE(window().Importgrid->item(0, 0)->text().isEmpty());

    // Quoted fields lose their quotes in the grid (1973), while Edit1 shows the first line as it
    // stands.
    choose(writeImportFile("\"Titel\",\"Jahr\"\n\"Momo\",\"1973\"\n"));
    EXPECT_TRUE(window().btnBuchEinlesen->isEnabled());
    EXPECT_TRUE(window().btnKindEinlesen->isEnabled());
    EXPECT_EQ(window().Edit1->text(), QStringLiteral("\"Titel\",\"Jahr\""));
    EXPECT_EQ(window().Importgrid->item(1, 1)->text(), QStringLiteral("1973"));
    // The preview has at least 26 columns, titled Spalte n and counted from 1, so column 25 is
    // Spalte 26.
    EXPECT_EQ(window().Importgrid->horizontalHeaderItem(25)->text(), QStringLiteral("Spalte 26"));

    // Only the header is left to read: nothing to import.
    window().cbErsteZeile->click();
    EXPECT_EQ(window().Importgrid->item(0, 0)->text(), QStringLiteral("Momo"));
    // The file is overwritten with a title line only and read again through setSeparator; with the
    // first line skipped, no line is left.
    writeImportFile("Titel\n");
    setSeparator(QStringLiteral(";"));
    EXPECT_FALSE(window().btnBuchEinlesen->isEnabled());
}

TEST_F(ImportFormTest, ShowingAProtocolLeavesTheImportFileAlone) {
    // The protocol is written under its own name, so the import file keeps its content.
    const QString import = writeImportFile("a;b\nc;d\n");
    choose(import);
    const QString protocol = writeImportFile("Importprotokoll\n", QStringLiteral("ImportVudadov.txt"));
    dialogs().expectFile(protocol, {}, FileDialogKind::Open);
    // Button2 opens the chosen protocol through the shell, which records the path it was given.
    window().Button2->click();
    EXPECT_EQ(env().shell().opened, QStringList{protocol});
    setSeparator(QStringLiteral(";"));
    // The model still names the import file, and reading it again gives its data rather than the
    // protocol's.
    EXPECT_EQ(window().model().importFile(), import);
    EXPECT_EQ(window().Importgrid->item(1, 1)->text(), QStringLiteral("d"));
}

TEST_F(ImportFormTest, ATabTypedIntoTheEmptySeparatorIsTheSeparator) {
    choose(writeImportFile("a\tb\n"));
    window().edTrenner->clear();
    // Into the empty separator field a Tab press is taken as the separator instead of moving
    // focus.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window().edTrenner, &tab);
    EXPECT_EQ(window().edTrenner->text(), QStringLiteral("\t"));
    emit window().edTrenner->editingFinished();
    EXPECT_EQ(window().Importgrid->item(0, 1)->text(), QStringLiteral("b"));
}

TEST_F(ImportFormTest, GroupsAndMappingByClicks) {
    choose(writeImportFile("Nachname;Vorname;Klasse\nMeier;Anna;5a\n"));
    setSeparator(QStringLiteral(";"));
    window().cbBuch->click();
    EXPECT_TRUE(window().BuchListBox->isEnabled());
    EXPECT_FALSE(window().KinderListbox->isEnabled());
    // Row 0 of Ergebnisgrid titles the targets of the active group: Buch.Titel in column 4 for
    // books, Name in column 1 for readers.
    EXPECT_EQ(window().Ergebnisgrid->item(0, 4)->text(), QStringLiteral("Buch.Titel"));

    window().cbKind->click();
    // cbBuch and cbKind exclude each other, and each one enables only its own list.
    EXPECT_FALSE(window().cbBuch->isChecked());
    EXPECT_FALSE(window().BuchListBox->isEnabled());
    EXPECT_TRUE(window().KinderListbox->isEnabled());
    EXPECT_EQ(window().Ergebnisgrid->item(0, 1)->text(), QStringLiteral("Name"));

    // Column 1 is mapped to KinderListbox row 1; the result grid shows the source column title in
    // row 1 and the field in row 2, and moves to column 2.
    map(1, window().KinderListbox, 1);
    EXPECT_EQ(window().model().mapping(target::KindVorname), 1);
    EXPECT_EQ(window().Ergebnisgrid->item(1, 2)->text(), QStringLiteral("Spalte 2"));
    EXPECT_EQ(window().Ergebnisgrid->item(2, 2)->text(), QStringLiteral("Vorname"));
    EXPECT_EQ(window().Ergebnisgrid->currentColumn(), 2);

    // A double-click on the preview maps the chosen field onto the clicked column.
    // The arrow keys choose a field as a click does.
    window().KinderListbox->setCurrentRow(7);
    // Setting the current row alone selects KindKlasse, row 7, in the model.
    EXPECT_EQ(window().model().selectedTarget(), target::KindKlasse);
    window().Importgrid->setCurrentCell(0, 2);
    emit window().Importgrid->cellDoubleClicked(0, 2);
    EXPECT_EQ(window().model().mapping(target::KindKlasse), 2);
    // Row 3, column 8 of Ergebnisgrid previews 5a under the class field just mapped.
    EXPECT_EQ(window().Ergebnisgrid->item(3, 8)->text(), QStringLiteral("5a"));
}

TEST_F(ImportFormTest, AnImportThroughTheWindow) {
    chooseThreeBooks();
    // The save dialog returns this path, and the information message must contain gesichert.
    const QString saved = tempPath(QStringLiteral("ImportVudadov.txt"));
    dialogs().expectFile(saved, QStringLiteral("Protokolldatei speichern"), FileDialogKind::Save);
    dialogs().expectMessage(MsgType::Information, QStringLiteral("gesichert."));
    window().btnBuchEinlesen->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Inventarnummer IN (10, 11, 12)")), 3);
    // The status counts all four lines of the file, and ProgressBar1 is back at 0 after the run.
    EXPECT_EQ(window().statusText(), QStringLiteral("Satz 4 von 4"));
    EXPECT_EQ(window().ProgressBar1->value(), 0);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(window().btnBuchEinlesen->isEnabled());
    EXPECT_TRUE(window().Panel2->isEnabled());
    // The protocol is offered beside the file it tells of.
    ASSERT_EQ(dialogs().shown().size(), 3);
    EXPECT_EQ(dialogs().shown().at(1).text, saved);
}

TEST_F(ImportFormTest, ClosingDuringARunCancelsIt) {
    // 400 readers keep the run busy long enough for the queued Escape to arrive while it is
    // running.
    QByteArray lines = "Name;Klasse\n";
    for (int i = 0; i < 400; ++i) {
        lines += "Leser" + QByteArray::number(i) + ";1a\n";
    }
    window().show();
    choose(writeImportFile(lines));
    setSeparator(QStringLiteral(";"));
    window().cbErsteZeile->click();
    window().cbKind->click();
    map(0, window().KinderListbox, 0);
    // The timer fires from inside the run, while the button and Panel2 are off, and sends Escape
    // to the window.
    QTimer::singleShot(0, [this] {
        EXPECT_FALSE(window().btnKindEinlesen->isEnabled());
        EXPECT_FALSE(window().Panel2->isEnabled());
        QTest::keyClick(&window(), Qt::Key_Escape);
    });
    // Escape asks for a confirmation, which is answered Yes, and the cancel is then reported.
    dialogs().expectMessage(MsgType::Confirmation,
                            QStringLiteral("Soll der laufende Import abgebrochen werden?"), Yes);
    dialogs().expectMessage(MsgType::Information, QStringLiteral("Der Import wurde abgebrochen."));
    window().btnKindEinlesen->click();
    // No reader is left, so rows already read are not kept after a cancel.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Name LIKE 'Leser%'")), 0);
    EXPECT_FALSE(window().importRunning());
    EXPECT_TRUE(window().btnKindEinlesen->isEnabled());
}

TEST_F(ImportFormTest, TheWindowTranslatesItself) {
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    // Every form passed to the translator gets the English texts.
    ui::setFormTranslator([](QWidget& target) { applyLanguage(&target, LanguageEnglish); });
    bool checked = false;
    QTimer::singleShot(0, [this, &checked] {
        // The window translates itself once it is the active window.
        EXPECT_TRUE(QTest::qWaitFor([this] { return window().Button5->text() == QStringLiteral("Close"); }));
        EXPECT_EQ(window().windowTitle(), QStringLiteral("Import / Export"));
        EXPECT_EQ(window().Panel1->title(), QStringLiteral("Step 1: Choose the import file"));
        EXPECT_EQ(window().btnBuchEinlesen->text(), QStringLiteral("Import books (CSV)"));
        EXPECT_EQ(window().BuchListBox->item(0)->text(), QStringLiteral("Inventory no."));
        EXPECT_TRUE(window().helpText().startsWith(QStringLiteral("First choose the file")));
        checked = true;
        window().Button5->click();
    });
    // showModal blocks until Button5 closes the window; checked shows that the timer ran.
    window().showModal();
    EXPECT_TRUE(checked);
}

// The window's messages, dialogs and column titles speak the program's language
// both ways; the protocol it writes stays German, as a printout does.
TEST_F(ImportFormTest, TheMessagesSpeakTheLanguageAndTheProtocolStaysGerman) {
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    struct Case {
        int language;
        const char* notText;
        const char* column;
        const char* rowLabel;
        const char* saveCaption;
        const char* saved;
        const char* status;
    };
    // For each language: the not-a-text-file error, a column title, the row label, the save
    // caption, the saved message and the status text.
    const Case cases[] = {
        {LanguageEnglish, "is not a text file and cannot be imported", "Column 2",
         "Target column:", "Save protocol file", "The protocol has been saved to", "Record 4 of 4"},
        {LanguageGerman, "ist keine Textdatei und kann nicht importiert werden", "Spalte 2",
         "Zielspalte:", "Protokolldatei speichern", "gesichert.", "Satz 4 von 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // form is reset after loading, so the window is built anew in that language.
        LoadLanguageFile(languageFileName(), c.language);
        form.reset();
        dialogs().expectFile(
            writeImportFile(QByteArray("Titel;Inv\n\0\0\0\n", 14), QStringLiteral("bild.csv")), {},
            FileDialogKind::Open);
        dialogs().expectMessage(MsgType::Error, QString::fromUtf8(c.notText));
        window().btnOpenImpFile->click();

        chooseThreeBooks();
        EXPECT_EQ(window().Ergebnisgrid->item(1, 1)->text(), QString::fromUtf8(c.column));
        EXPECT_EQ(window().Ergebnisgrid->item(0, 0)->text(), QString::fromUtf8(c.rowLabel));
        const QString saved = tempPath(QStringLiteral("ImportVudadov.txt"));
        // The previous run's protocol and books are removed, so the checks see only this run.
        QFile::remove(saved);
        exec(QStringLiteral("DELETE FROM buch"));
        dialogs().expectFile(saved, QString::fromUtf8(c.saveCaption), FileDialogKind::Save);
        dialogs().expectMessage(MsgType::Information, QString::fromUtf8(c.saved));
        window().btnBuchEinlesen->click();
        EXPECT_EQ(window().statusText(), QString::fromUtf8(c.status));

        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString protocol = QString::fromUtf8(file.readAll());
        // These protocol lines are checked in German for both languages.
        for (const char* line : {"Importprotokoll vom ", "Zeilen gelesen: 3", "Bücher importiert: 3",
                                 "Importierte Bücher:", "------- Ende importierte Bücher ------------"}) {
            EXPECT_TRUE(protocol.contains(QString::fromUtf8(line))) << line << "\n" << protocol.toStdString();
        }
    }
}

} // namespace
} // namespace kolvu::test
