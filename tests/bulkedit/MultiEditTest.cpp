// The bulk-change dialog in both modes: what is written into the marked rows,
// what is refused before the run, and what the closing message says.

#include "bulkedit/TfrmMultiEdit.h"

#include "platform/ui/data/DBGrid.h"
#include "tests/data/rules/RulesFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kolvu::test {
namespace {

class MultiEditTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        grantAllRights();
    }
    void TearDown() override {
        // The dialog is built over the grid and holds it by reference, so it is destroyed before
        // the grid.
        m_dialog.reset();
        m_grid.reset();
        RulesTest::TearDown();
    }

    // The dialog over a grid of the table with these rows marked, in this order.
    TfrmMultiEdit& dialogFor(db::DataSource& source, db::Table& table, const QString& modus,
                             std::initializer_list<int> marked) {
        // A new multi-select grid over the data source. Each locate moves the current row, and the
        // grid marks whatever row is current, in the order given.
        m_grid = std::make_unique<ui::DBGrid>(&source);
        m_grid->setMultiSelect(true);
        for (int id : marked) {
            EXPECT_TRUE(table.locate(QStringLiteral("Id"), id));
            m_grid->setCurrentRowSelected(true);
        }
        m_dialog = std::make_unique<TfrmMultiEdit>(dm(), *m_grid);
        // The mode is set before FormActivate, which prepares the dialog for that mode.
        m_dialog->Modus = modus;
        m_dialog->FormActivate();
        return *m_dialog;
    }
    static void tick(QCheckBox* box, QLineEdit* input = nullptr, const QString& text = {}) {
        // Clicking the box is what enables its input; the check confirms that before the text is
        // entered.
        box->click();
        if (input) {
            EXPECT_TRUE(input->isEnabled());
            input->setText(text);
        }
    }
    // The second radio button of the group is the append choice. The first is taken as replace.
    static void chooseAppend(QGroupBox* group) { group->findChildren<QRadioButton*>().at(1)->click(); }
    void confirmAndRun(TfrmMultiEdit& dialog, const QString& report) {
        // Both messages are queued before the click. The empty pending list afterwards proves the
        // confirmation was asked and the report shown, and nothing else.
        dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("unwiderruflich ändern"), Yes);
        dialogs().expectMessage(MsgType::Information, report);
        dialog.btnOKClick();
        EXPECT_TRUE(dialogs().pending().isEmpty());
    }
    // Screenshots for looking at the dialog by hand: KOLVU_MULTIEDIT_SCREENSHOTS=<folder>.
    void grab(const QString& name) {
        // Without the variable nothing is shown or saved, so normal runs need no display.
        const QString folder = qEnvironmentVariable("KOLVU_MULTIEDIT_SCREENSHOTS");
        if (folder.isEmpty()) {
            return;
        }
        m_dialog->show();
        waitFor([&] { return m_dialog->isVisible(); });
        QApplication::processEvents();
        m_dialog->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        m_dialog->hide();
    }
    QVariant reader(int id, const char* column) {
        return RulesTest::column(QStringLiteral("kind"), QString::fromUtf8(column), id);
    }
    QVariant copy(int id, const char* column) {
        return RulesTest::column(QStringLiteral("buch"), QString::fromUtf8(column), id);
    }

    std::unique_ptr<ui::DBGrid> m_grid;
    std::unique_ptr<TfrmMultiEdit> m_dialog;
};

TEST_F(MultiEditTest, ReadersGetTheTickedColumnsAndARefusedOneIsNamed) {
    const int anna = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Adler")},
                                   {QStringLiteral("Vorname"), QStringLiteral("Anna")},
                                   {QStringLiteral("Ort"), QStringLiteral("Kiel")}});
    const int bert = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Bauer")},
                                   {QStringLiteral("Vorname"), QStringLiteral("Bert")},
                                   {QStringLiteral("usergruppe"), 1}});
    const int cleo = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Conrad")},
                                   {QStringLiteral("Vorname"), QStringLiteral("Cleo")},
                                   {QStringLiteral("Ort"), QStringLiteral("Kiel")}});
    // Set on purpose before the run. The check at the end shows keineFragen is back to false once
    // the run is over.
    dm().SetSpeichernfragen(true); // the run asks once, not for every row
    TfrmMultiEdit& dialog =
        dialogFor(dm().dsKind, dm().tblKind, TfrmMultiEdit::ModusKind(), {anna, bert, cleo});
    // A column's input stays disabled until its box is ticked. The box for the marked state is the
    // exception.
    EXPECT_FALSE(dialog.edKlasse->isEnabled());
    EXPECT_TRUE(dialog.cbIstMarkiert->isEnabled()); // always enabled
    tick(dialog.cbKlasse, dialog.edKlasse, QStringLiteral("5b"));
    tick(dialog.cbAnzahlVudadov, dialog.edAnzahlVudadov, QStringLiteral("7"));
    tick(dialog.cbMarkiert);
    dialog.cbIstMarkiert->setChecked(true);

    confirmAndRun(
        dialog, QStringLiteral(
                    "Es wurden 2 Datensätze geändert, 1 nicht geändert.\n\nNicht geändert:\nBauer, Bert: "));
    for (int id : {anna, cleo}) {
        EXPECT_EQ(reader(id, "Klasse"), QStringLiteral("5b"));
        EXPECT_EQ(reader(id, "MaxVudadov").toInt(), 7);
        // Setting the number of books also sets its indicator column to T.
        EXPECT_EQ(reader(id, "MaxVudadovInd"), QStringLiteral("T"));
        EXPECT_EQ(reader(id, "Markiert"), QStringLiteral("T"));
        EXPECT_EQ(reader(id, "Ort"), QStringLiteral("Kiel")); // not ticked
    }
    // Bert was refused, so his class is still the NULL he was created with.
    EXPECT_TRUE(reader(bert, "Klasse").isNull());
    EXPECT_EQ(dialog.outcome().done, 2);
    EXPECT_FALSE(dm().keineFragen);
}

TEST_F(MultiEditTest, InputsThatCannotBeWrittenKeepTheDialogOpenAndChangeNothing) {
    const int anna = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Adler")},
                                   {QStringLiteral("Klasse"), QStringLiteral("3a")}});
    struct Case {
        const char* what;
        // Pointers to members let each case name which box and input of a fresh dialog to use. A
        // null box means nothing is ticked.
        QCheckBox* TfrmMultiEdit::*box;
        QLineEdit* TfrmMultiEdit::*input;
        QString text;
        QString message;
    } cases[] = {
        {"nothing ticked", nullptr, nullptr, {}, QStringLiteral("Bitte kreuzen Sie an")},
        {"a class longer than its column", &TfrmMultiEdit::cbKlasse, &TfrmMultiEdit::edKlasse,
         QStringLiteral("10a-Sport-1"),
         QStringLiteral("Der Eintrag für „Klasse“ ist zu lang: höchstens 10 Zeichen.")},
        {"a postcode longer than its column", &TfrmMultiEdit::cbPLZ, &TfrmMultiEdit::edPLZ,
         QStringLiteral("D-24103 Kiel"), QStringLiteral("„PLZ“ ist zu lang")},
        {"a number of books that is no number", &TfrmMultiEdit::cbAnzahlVudadov,
         &TfrmMultiEdit::edAnzahlVudadov, QStringLiteral("drei"), QStringLiteral("eine ganze Zahl")},
        {"a negative number of books", &TfrmMultiEdit::cbAnzahlVudadov, &TfrmMultiEdit::edAnzahlVudadov,
         QStringLiteral("-1"), QStringLiteral("eine ganze Zahl")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new grid and dialog, so no ticks carry over from the case before.
        TfrmMultiEdit& dialog = dialogFor(dm().dsKind, dm().tblKind, TfrmMultiEdit::ModusKind(), {anna});
        if (c.box) {
            tick(dialog.*c.box, dialog.*c.input, c.text);
        }
        // An error instead of the confirmation: the checks run before the run starts, and the
        // dialog stays open.
        dialogs().expectMessage(MsgType::Error, c.message);
        dialog.btnOKClick();
        EXPECT_TRUE(dialogs().pending().isEmpty());
        EXPECT_EQ(reader(anna, "Klasse"), QStringLiteral("3a"));
        // The book limit's indicator is still F, so no part of the change was written.
        EXPECT_EQ(reader(anna, "MaxVudadovInd"), QStringLiteral("F"));
        EXPECT_EQ(dialog.outcome().done, 0);
    }
}

TEST_F(MultiEditTest, CopiesGetReplacedAndAppendedTextsAndTheChosenMediaType) {
    // A short name holding ":" still finds its own type.
    exec(QStringLiteral("INSERT INTO medientyp (ID, TypS, Bezeichnung) VALUES (9, 'CD:ROM', 'Scheibe')"));
    // The new media type is only offered once the tables are read again.
    refreshTables();
    const int momo = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Momo")},
                                 {QStringLiteral("Inventarnummer"), 11},
                                 {QStringLiteral("Stichwort"), QStringLiteral("Zeit")}});
    const int ronja = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Ronja")},
                                  {QStringLiteral("Inventarnummer"), 12},
                                  {QStringLiteral("Stichwort"), QStringLiteral("Wald")}});
    // Appending would make this title longer than its 255 characters: that copy stays as it was.
    const int lang =
        addCopyRow({{QStringLiteral("Titel"), QString(250, u'x')}, {QStringLiteral("Inventarnummer"), 13}});
    const int unmarked = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Emil")}, {QStringLiteral("Inventarnummer"), 14}});
    TfrmMultiEdit& dialog =
        dialogFor(dm().dsBuch, dm().tblBuch, TfrmMultiEdit::ModusBuch(), {ronja, lang, momo});
    // The entries read as "TypS: Bezeichnung".
    const int entry = dialog.ComboMedientyp->findText(QStringLiteral("CD:ROM: Scheibe"));
    ASSERT_GE(entry, 0);
    tick(dialog.cbMedientyp);
    dialog.ComboMedientyp->setCurrentIndex(entry);
    tick(dialog.cbTitel, dialog.edTitel, QStringLiteral(" (Band 2)"));
    chooseAppend(dialog.rgTitel);
    tick(dialog.cbStichwort, dialog.EdStichwort, QStringLiteral("Klassensatz"));
    tick(dialog.cbSchulbuch);
    dialog.cbIstSchulbuch->setChecked(true);
    // The text arrays count from 0, so index 2 is written to column Freitext3.
    tick(dialog.cbFreitext[2], dialog.EdFreitext[2], QStringLiteral("Regal 4"));
    grab(QStringLiteral("multiedit-buch"));

    confirmAndRun(
        dialog,
        QStringLiteral("Es wurden 2 Datensätze geändert, 1 nicht geändert.\n\nNicht geändert:\n13 xxx"));
    EXPECT_EQ(copy(momo, "Titel"), QStringLiteral("Momo (Band 2)"));
    EXPECT_EQ(copy(ronja, "Titel"), QStringLiteral("Ronja (Band 2)"));
    for (int id : {momo, ronja}) {
        EXPECT_EQ(copy(id, "Medientyp").toInt(), 9);
        EXPECT_EQ(copy(id, "Stichwort"), QStringLiteral("Klassensatz"));
        EXPECT_EQ(copy(id, "IstSchulbuch"), QStringLiteral("T"));
        EXPECT_EQ(copy(id, "Freitext3"), QStringLiteral("Regal 4"));
    }
    EXPECT_EQ(copy(lang, "Titel"), QString(250, u'x'));
    // The long copy keeps its old media type too: a refused row gets none of the ticked changes,
    // not only the one that failed.
    EXPECT_EQ(copy(lang, "Medientyp").toInt(), 2);
    EXPECT_EQ(copy(unmarked, "Titel"), QStringLiteral("Emil"));
    EXPECT_TRUE(dialog.outcome().refused.first().contains(QStringLiteral("„Titel“ ist zu lang")));
}

TEST_F(MultiEditTest, CancelBeforeTheRunAndNoAtTheQuestionChangeNothing) {
    const int anna = addReaderRow(
        {{QStringLiteral("Name"), QStringLiteral("Adler")}, {QStringLiteral("Ort"), QStringLiteral("Kiel")}});
    TfrmMultiEdit& dialog = dialogFor(dm().dsKind, dm().tblKind, TfrmMultiEdit::ModusKind(), {anna});
    tick(dialog.cbOrt, dialog.edOrt, QStringLiteral("Lübeck"));
    // Answering No at the confirmation ends the OK without a report. The following cancel closes
    // the dialog with nothing written.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("unwiderruflich ändern"), No);
    dialog.btnOKClick();
    dialog.BtnCancelClick();
    EXPECT_TRUE(dialogs().pending().isEmpty());
    EXPECT_EQ(reader(anna, "Ort"), QStringLiteral("Kiel"));
}

} // namespace
} // namespace kolvu::test
