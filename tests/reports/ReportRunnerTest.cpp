// The runner: output modes, a missing template, the edit right, the CSV export
// and the desk's receipt through it.

#include "tests/reports/ReportFixture.h"

#include "circulation/Receipt.h"
#include "data/TdmVudadov.h"

#include <QDir>
#include <QFile>

namespace kolvu::test {
namespace {

class ReportRunnerTest : public ReportTest {
protected:
    // Prints the open-loan list for 08.03.2024 with every flag off and no class; the result says
    // whether the runner produced output.
    bool printLoanList(OutputMode mode) {
        return lists().PrintOffeneAusleihe(nullptr, QStringLiteral("08.03.2024"), mode, false, false, false,
                                           {});
    }
    // A file that cannot be opened fails the test and gives an empty array.
    QByteArray exported(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
};

TEST_F(ReportRunnerTest, ModesAreComparedExactly) {
    struct Case {
        const char* mode;
        OutputMode expected;
    };
    // Only the four exact spellings map to a mode. A different case, Drucken or an empty string
    // all give None.
    const Case cases[] = {{"Print", OutputMode::Print},
                          {"Vorschau", OutputMode::Vorschau},
                          {"Bearbeiten", OutputMode::Bearbeiten},
                          {"Export", OutputMode::Export},
                          {"print", OutputMode::None},
                          {"Drucken", OutputMode::None},
                          {"", OutputMode::None}};
    for (const Case& c : cases) {
        EXPECT_EQ(outputModeOf(QLatin1String(c.mode)), c.expected) << c.mode;
    }
    startLibrary();
    // A None mode makes the print call return false without showing anything and without leaving
    // the print query open.
    EXPECT_FALSE(printLoanList(outputModeOf(QStringLiteral("Drucken"))));
    EXPECT_TRUE(frontEnd().shown.isEmpty());
    EXPECT_FALSE(dm().qryDrucken.active());
}

TEST_F(ReportRunnerTest, AMissingTemplateIsAWarningNamingThePathAndNothingIsPrinted) {
    startLibrary();
    // The stored setting is a Windows path ending in .frf. The expected warning names only its
    // base name with .vrx inside the report folder, so the runner drops the folder and swaps the
    // extension.
    exec(QStringLiteral("UPDATE vorgaben SET RpoffeneAusleihe = 'C:\\programme\\Berichte\\Fehlt.frf'"));
    // Printing and preview each fail the same way, and each needs its own expected warning.
    for (OutputMode mode : {OutputMode::Print, OutputMode::Vorschau}) {
        dialogs().expectMessage(
            MsgType::Warning,
            QStringLiteral("Die Druckvorlage \"%1/Fehlt.vrx\" wurde nicht gefunden.").arg(reportFolder()));
        EXPECT_FALSE(printLoanList(mode));
    }
    EXPECT_TRUE(frontEnd().shown.isEmpty());
    EXPECT_FALSE(dm().qryDrucken.active());
}

TEST_F(ReportRunnerTest, AFaultyTemplateIsShownWithItsLine) {
    startLibrary();
    QDir().mkpath(reportFolder());
    QFile file(reportFolder() + QStringLiteral("/offeneAusleihe.vrx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<report>\n<band type=\"detail\" height=\"6\">\n<text x=\"0\">[Titel]</text>\n</band>\n</report>\n");
    file.close();
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Zeile 3, Spalte"));
    EXPECT_FALSE(printLoanList(OutputMode::Print));
}

TEST_F(ReportRunnerTest, AFailedPrintIsAnErrorNotSuccess) {
    startLibrary();
    frontEnd().printSucceeds = false;
    // The front end's failure text must reach the user as an error, and the call must return
    // false.
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Der Drucker ist nicht bereit."));
    EXPECT_FALSE(printLoanList(OutputMode::Print));
}

TEST_F(ReportRunnerTest, EditingNeedsTheSettingsRightWhoeverAsks) {
    startLibrary();
    // Without the settings right, editing is refused with a warning before any editor opens.
    dm().VorgabenRecht = false;
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Druckvorlagen können nur von Anwendern"));
    EXPECT_FALSE(printLoanList(OutputMode::Bearbeiten));
    // The desk's entries go through the same runner.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Druckvorlagen können nur von Anwendern"));
    // The receipt goes through the desk's hook into the same runner and is refused the same way,
    // so shown stays empty for both.
    printReceipt(m_anna, testToday(), OutputMode::Bearbeiten);
    EXPECT_TRUE(frontEnd().shown.isEmpty());
}

TEST_F(ReportRunnerTest, EditingOpensTheTemplateWithTheColumnsAndSavesToTheReportFolder) {
    startLibrary();
    dm().VorgabenRecht = true;
    // The editor does not save here, so the edit call returns false, but the front end has still
    // received the shipped template.
    ASSERT_FALSE(printLoanList(OutputMode::Bearbeiten));
    ASSERT_EQ(frontEnd().shown.size(), 1);
    const report::EditorInput& shipped = frontEnd().shown[0].editor;
    EXPECT_TRUE(shipped.text.contains(QStringLiteral("Ausgeliehene Bücher")));
    EXPECT_EQ(shipped.savePath, reportFolder() + QStringLiteral("/offeneAusleihe.vrx"));
    EXPECT_TRUE(shipped.columns.contains(QStringLiteral("Titel")));
    EXPECT_TRUE(shipped.columns.contains(QStringLiteral("Id_1"))) << "the reader's id after the copy's";
    EXPECT_TRUE(shipped.variables.contains(QStringLiteral("seit")));

    // A template that does not exist yet starts from the skeleton; once saved it is used.
    exec(QStringLiteral("UPDATE vorgaben SET RpoffeneAusleihe = 'Eigene.frf'"));
    frontEnd().editSaves = true;
    frontEnd().editedText = QStringLiteral(
        "<report><band type=\"detail\" height=\"6\"><text x=\"0\" y=\"0\" w=\"100\" h=\"6\">Eigen: "
        "[Titel]</text></band></report>");
    ASSERT_TRUE(printLoanList(OutputMode::Bearbeiten));
    EXPECT_EQ(frontEnd().shown[1].editor.text, report::skeletonTemplate());
    ASSERT_TRUE(printLoanList(OutputMode::Print));
    // The saved template's text element yields the Eigen: prefix followed by each title, Momo
    // among them.
    EXPECT_TRUE(allTexts().contains(QStringLiteral("Eigen: Momo")));
}

TEST_F(ReportRunnerTest, ExportWritesTheRowsAsCsv) {
    startLibrary();
    const QString path = tempPath(QStringLiteral("liste.csv"));
    // The save dialog returns path, and the information message must name it after a CRLF.
    dialogs().expectFile(path, QStringLiteral("Exportdatei speichern"), FileDialogKind::Save);
    dialogs().expectExactMessage(MsgType::Information,
                                 QStringLiteral("Der Export wurde nach \r\n%1 geschrieben").arg(path));
    ASSERT_TRUE(lists().PrintInventar(nullptr, QStringLiteral("Inventar-Nr."), OutputMode::Export,
                                      {.duplicatesOnly = true, .resultList = true}, {}));
    const QByteArray csv = exported(path);
    // The file starts with the UTF-8 byte order mark and then quoted column names; mid(3) strips
    // the mark before splitting.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF\"Id\",\"Autor_id\",")) << csv.left(40).toStdString();
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    // Lines end in CRLF, so splitting on newline leaves a trailing carriage return on each line
    // and an empty last piece.
    ASSERT_EQ(lines.size(), 3) << "header, one row, and the end";
    EXPECT_TRUE(lines[0].endsWith("\"Autorname\",\"Kindname\",\"Klasse\"\r"));
    // Quotes inside a value are doubled, as CSV requires.
    EXPECT_TRUE(lines[1].contains(",\"Der kleine Hobbit \"\"illustriert\"\"\",")) << lines[1].toStdString();
    // The Hobbit was lent on 1 March, which is today less 14 days.
    EXPECT_TRUE(lines[1].contains(",\"01.03.2024\",")) << "dates in the short date format";
    EXPECT_TRUE(lines[1].contains(",\"Tolkien, J. R. R.\",\"Becker, Ben\",\"3a\"\r"));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(frontEnd().shown.isEmpty()) << "the report itself is not run";
}

TEST_F(ReportRunnerTest, ExportOfNoRowsIsTheHeaderAndCancelIsSaid) {
    startLibrary();
    const QString path = tempPath(QStringLiteral("leer.csv"));
    dialogs().expectFile(path);
    dialogs().expectMessage(MsgType::Information, QStringLiteral("Der Export wurde nach"));
    // All filters at once match no copy, so only the header is written.
    const InventarOptions everyFilter{.markedOnly = true,
                                      .antolinOnly = true,
                                      .duplicatesOnly = true,
                                      .schoolBooksOnly = true,
                                      .notLentOnly = true,
                                      .delistedOnly = true,
                                      .resultList = true};
    ASSERT_TRUE(lists().PrintInventar(nullptr, QString(), OutputMode::Export, everyFilter, {}));
    const QByteArray csv = exported(path);
    // Exactly one CRLF means the header line and nothing after it.
    EXPECT_EQ(csv.count("\r\n"), 1);
    EXPECT_TRUE(csv.endsWith("\"Klasse\"\r\n"));

    // An empty file name from the dialog stands for cancelling; the export then warns and returns
    // false.
    dialogs().expectFile(QString());
    dialogs().expectExactMessage(MsgType::Warning, QStringLiteral("Der Export wurde abgebrochen"));
    EXPECT_FALSE(lists().PrintSchuelerliste(nullptr, OutputMode::Export, false, true));
}

TEST_F(ReportRunnerTest, TheDesksReceiptPrintsThroughTheRunner) {
    const QDate today = testToday();
    startLibrary();
    // Anna's loan is logged too, so the receipt must leave it out; only Ben's two entries belong
    // on his receipt.
    log(today, QStringLiteral("Ausleihe"), m_ben, m_hobbit);
    log(today, QStringLiteral("Rückgabe"), m_ben, m_momo);
    log(today, QStringLiteral("Ausleihe"), m_anna, m_cd);
    printReceipt(m_ben, today, OutputMode::Print);
    ASSERT_EQ(frontEnd().shown.size(), 1);
    // The front end's title is the template's file name.
    EXPECT_EQ(frontEnd().shown[0].title, QStringLiteral("Beleg.vrx"));
    const QStringList texts = allTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ben Becker, Klasse 3a")));
    EXPECT_TRUE(texts.contains(QStringLiteral("am 15.03.2024")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Der kleine Hobbit \"illustriert\"")));
    EXPECT_TRUE(texts.contains(QStringLiteral("15.03.2024"))) << "the due date: lent on 1 March for 14 days";
    EXPECT_TRUE(texts.contains(QStringLiteral("Zurückgegeben")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Lieder für Kinder")));
    // The print query is closed again after the receipt.
    EXPECT_FALSE(dm().qryDrucken.active());
}

} // namespace
} // namespace kolvu::test
