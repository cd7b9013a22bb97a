// The list form and the template editor, driven as a librarian would.

#include "tests/reports/ReportFixture.h"

#include "data/TdmVudadov.h"
#include "platform/report/ui/ReportWindows.h"
#include "reports/TfrmDrucken.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace kolvu::test {
namespace {

class ListFormTest : public ReportTest {
protected:
    // The form is created and shown once per test on first use; waiting up to 5 s for DateEdit3 to
    // hold today's date makes sure activation has run before any field is read.
    TfrmDrucken& form() {
        if (!m_form) {
            m_form.reset(ui::createForm<TfrmDrucken>(dm(), runner()));
            m_form->showNonModal();
            // Activation sets the dates, the sort order and the first label number.
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_form->DateEdit3->date() == testToday(); }, 5000));
        }
        return *m_form;
    }
    // The form is destroyed before the base fixture's tear-down runs.
    void TearDown() override {
        m_form.reset();
        ReportTest::TearDown();
    }
    std::unique_ptr<TfrmDrucken> m_form;
};

TEST_F(ListFormTest, ChoosingAListEnablesItsOptions) {
    // LastBarcode is stored before the library starts so that the form reads it: 1234 stored means
    // 1235 is offered as the first label number.
    exec(QStringLiteral("UPDATE vorgaben SET LastBarcode = 1234"));
    startLibrary();
    // Without this right the edit button stays disabled, as checked below.
    dm().VorgabenRecht = false;
    TfrmDrucken& f = form();
    EXPECT_EQ(f.seStart->value(), 1235);
    // DateEdit1 starts one week back (7 days) and DateEdit2 one year back (365 days) from the
    // test's today.
    EXPECT_EQ(f.DateEdit1->date(), testToday().addDays(-7));
    EXPECT_EQ(f.DateEdit2->date(), testToday().addDays(-365));
    EXPECT_EQ(f.sortCaption(), QStringLiteral("Inventar-Nr."));
    EXPECT_FALSE(f.btnBearbeiten->isEnabled());
    EXPECT_TRUE(f.cbAusleiheVorDatum->isChecked());
    EXPECT_TRUE(f.cbGroupByKlasse->isChecked());
    EXPECT_EQ(f.seAnzahl->value(), 40);
    struct Case {
        QRadioButton* button;
        QList<QWidget*> enabled;
        bool antolinShown;
    };
    // All seven options are checked for every list, so a list enables exactly its own options and
    // all others must be disabled.
    const QList<QWidget*> options = {f.cbAusleiheVorDatum, f.DateEdit1, f.cbGroupByKlasse, f.seStart,
                                     f.seAnzahl,           f.DateEdit2, f.DateEdit3};
    const Case cases[] = {
        {f.rbAusleihe, {f.cbAusleiheVorDatum, f.DateEdit1}, false},
        {f.rbInventar, {}, true},
        {f.rbListe, {f.cbGroupByKlasse}, false},
        {f.rbKarten, {f.cbGroupByKlasse}, false},
        {f.rbBuchcodes, {f.seStart, f.seAnzahl}, false},
        {f.rbStatistik, {f.DateEdit2, f.DateEdit3}, false},
        {f.rbSchulvudadov, {}, false},
    };
    for (const Case& c : cases) {
        c.button->click();
        for (QWidget* option : options) {
            EXPECT_EQ(option->isEnabled(), c.enabled.contains(option))
                << c.button->text().toStdString() << " / " << option->objectName().toStdString();
        }
        EXPECT_EQ(f.cbNurAntolin->isVisible(), c.antolinShown) << c.button->text().toStdString();
        // The output choice and the marked-only box stay enabled for every list.
        EXPECT_TRUE(f.RadioGroup2->isEnabled());
        EXPECT_TRUE(f.cbNurMarkierte->isEnabled());
    }
}

TEST_F(ListFormTest, ButtonsRunTheChosenListInTheirMode) {
    startLibrary();
    TfrmDrucken& f = form();
    // With no radio button chosen, clicking print runs nothing and shows nothing.
    f.btnDrucken->click(); // no list chosen: nothing
    EXPECT_TRUE(frontEnd().shown.isEmpty());

    f.rbBuchcodes->click();
    f.seStart->setValue(417);
    // 40 labels (the default count) from 417 fit on one page, and afterwards the start moves on to
    // 457 = 417 + 40.
    f.btnVorschau->click();
    ASSERT_EQ(frontEnd().shown.size(), 1);
    EXPECT_EQ(frontEnd().shown[0].kind, QStringLiteral("preview"));
    EXPECT_EQ(frontEnd().shown[0].model.pageCount(), 1);
    EXPECT_EQ(f.seStart->value(), 457);

    f.rbAusleihe->click();
    // Unchecked, the loan list selects overdue loans; with DateEdit1 at today minus 7 days, "seit"
    // comes out as 08.03.2024, one week before the test's 15 March.
    f.cbAusleiheVorDatum->setChecked(false);
    f.btnDrucken->click();
    ASSERT_EQ(frontEnd().shown.size(), 2);
    EXPECT_EQ(frontEnd().shown[1].kind, QStringLiteral("print"));
    EXPECT_EQ(runner().lastData().rowCount(), 4);
    EXPECT_EQ(runner().variables().value(QStringLiteral("seit")).toString(), QStringLiteral("08.03.2024"));
}

TEST_F(ListFormTest, TheEditorChecksSavesAndNamesTheLineOfAnError) {
    startLibrary();
    report::EditorInput input;
    input.title = QStringLiteral("Neu.vrx");
    input.savePath = tempPath(QStringLiteral("Berichte/Neu.vrx"));
    // The skeleton refers only to the column given here, so it passes check() as it is.
    input.text = report::skeletonTemplate();
    input.columns = {QStringLiteral("Titel")};
    report::TemplateEditor editor(input);
    EXPECT_TRUE(editor.check()) << editor.statusText().toStdString();

    // "[Titl]" names neither the only column "Titel" nor a variable, so check() fails with that
    // message.
    editor.editor()->setPlainText(
        QStringLiteral("<report>\n<band type=\"detail\" height=\"6\">\n"
                       "<text x=\"0\" y=\"0\" w=\"10\" h=\"5\">[Titl]</text>\n</band>\n</report>"));
    EXPECT_FALSE(editor.check());
    EXPECT_EQ(editor.statusText(),
              QStringLiteral("\"Titl\" ist weder ein Feld der Daten noch eine Variable."));

    editor.editor()->setPlainText(
        QStringLiteral("<report>\n<band type=\"detail\" height=\"6\">\n<text x=\"0\">"));
    EXPECT_FALSE(editor.check());
    EXPECT_TRUE(editor.statusText().startsWith(QStringLiteral("Zeile 3, Spalte")))
        << editor.statusText().toStdString();
    EXPECT_EQ(editor.editor()->textCursor().blockNumber(), 2);
    // Saving a faulty template asks first; "Nein" writes nothing.
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Trotzdem speichern?"), No);
    EXPECT_FALSE(editor.save());
    EXPECT_FALSE(QFile::exists(input.savePath));

    // A valid template is saved without asking, and the file holds exactly the editor text as
    // UTF-8.
    editor.editor()->setPlainText(report::skeletonTemplate());
    EXPECT_TRUE(editor.save());
    QFile saved(input.savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), report::skeletonTemplate());
}

TEST_F(ListFormTest, ThePreviewPagesAndSavesAPdf) {
    startLibrary();
    lists().PrintSchuelerliste(nullptr, OutputMode::Print, false, true);
    // The pupil list has three pages; nextPage three times stops at the last page, index 2,
    // instead of running past it.
    report::PreviewDialog preview(runner().lastModel(), {}, QStringLiteral("Schuelerliste.vrx"));
    EXPECT_EQ(preview.currentPage(), 0);
    preview.nextPage();
    preview.nextPage();
    preview.nextPage();
    EXPECT_EQ(preview.currentPage(), 2);
    preview.firstPage();
    EXPECT_EQ(preview.currentPage(), 0);
    preview.lastPage();
    EXPECT_EQ(preview.currentPage(), 2);
    preview.setZoom(100);
    // At 100 % one millimetre takes its true size on screen: with 25.4 mm per inch, 96 dpi gives
    // about 3.78 pixels per mm.
    EXPECT_NEAR(preview.scale(), preview.logicalDpiX() / 25.4, 0.01);
    const QString pdf = tempPath(QStringLiteral("liste.pdf"));
    dialogs().expectFile(pdf, QStringLiteral("PDF speichern"), FileDialogKind::Save);
    EXPECT_TRUE(preview.savePdf());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file starts with the bytes "%PDF".
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

} // namespace
} // namespace kolvu::test
