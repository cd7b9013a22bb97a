// The wizard: choosing the list, the column check, the run with its summary and
// protocol, and a cancel while the copies are matched.

#include "exchange/antolin/TfrmAntolin.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/antolin/AntolinTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::ListTitle;

// Every title built here has the same author and ISBN13, and a date and read count unlike the
// ListTitle defaults, so the column page's labels can be checked against 15.09.2003 and 777.
ListTitle titleOf(const char* titel, const char* isbn, const char* ean) {
    ListTitle t{QStringLiteral("Lindgren, Astrid"), QString::fromUtf8(titel)};
    t.isbn = QString::fromLatin1(isbn);
    t.ean = QString::fromLatin1(ean);
    t.isbn13 = QStringLiteral("978-3-7891-4114-0");
    t.datum = QStringLiteral("15.09.2003");
    t.gelesen = QStringLiteral("777");
    return t;
}

// Each test gets a started data module with every right granted and a fresh wizard built on it.
// TearDown drops the wizard before the base fixture's own teardown, so the form is gone by the
// time that teardown runs.
class AntolinWizardTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        dm().SetAllRights(true);
        wizard.reset(ui::createForm<TfrmAntolin>(dm()));
    }
    void TearDown() override {
        wizard.reset();
        DataModuleTest::TearDown();
    }
    // Page 1 with a file on disk, then Next.
    void chooseFile(const QString& path) {
        // The download box starts checked, so this click unchecks it and enables the file edit;
        // calling chooseFile twice in one test would check it again.
        wizard->cbInternetDownload->click();
        wizard->LMDFileOpenEdit1->setText(path);
        wizard->next();
    }
    // Always the same temp name, so a second list in one test replaces the first file.
    QString listFile(const QList<ListTitle>& titles) {
        return test::writeFile(tempPath(QStringLiteral("antolin.csv")), test::listText(titles));
    }
    static QStringList items(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    }

    std::unique_ptr<TfrmAntolin> wizard;
};

// The browse button asks the dialog service for a file captioned Antolin-Liste and puts the
// scripted answer into the edit.
TEST_F(AntolinWizardTest, TheFileEditIsUsableOnlyWithoutTheDownload) {
    EXPECT_TRUE(wizard->cbInternetDownload->isChecked());
    EXPECT_FALSE(wizard->LMDFileOpenEdit1->isEnabled());
    EXPECT_FALSE(wizard->Label19->isEnabled());
    wizard->cbInternetDownload->click();
    EXPECT_TRUE(wizard->LMDFileOpenEdit1->isEnabled());
    EXPECT_TRUE(wizard->Label19->isEnabled());
    dialogs().expectFile(tempPath(QStringLiteral("liste.csv")), QStringLiteral("Antolin-Liste"));
    wizard->LMDFileOpenEdit1Button->click();
    EXPECT_EQ(wizard->LMDFileOpenEdit1->text(), tempPath(QStringLiteral("liste.csv")));
}

TEST_F(AntolinWizardTest, TheColumnPageOffersTheHeaderAndShowsTheFirstTitle) {
    chooseFile(listFile({titleOf("Pippi Langstrumpf", "3789141143", "9783789141140")}));
    ASSERT_EQ(wizard->currentIndex(), 1);
    EXPECT_EQ(wizard->lblAntolinFile->text(),
              QStringLiteral("Antolin-Download: ") + tempPath(QStringLiteral("antolin.csv")));
    const QStringList header = {
        QStringLiteral("Autor"),          QStringLiteral("Titel"),         QStringLiteral("Verlag"),
        QStringLiteral("ISBN"),           QStringLiteral("Aufnahmedatum"), QStringLiteral("Klasse"),
        QStringLiteral("bisher gelesen"), QStringLiteral("EAN"),           QStringLiteral("ISBN13"),
        QStringLiteral("Medium"),         QStringLiteral("Reihe")};
    // Each of the four assignment boxes offers all eleven header columns in file order.
    for (const QComboBox* box : {wizard->cbISBN, wizard->cbEAN, wizard->cbDatum, wizard->cbAnzahl}) {
        EXPECT_EQ(items(box), header) << box->objectName().toStdString();
    }
    // The defaults are the header positions: ISBN 3, Aufnahmedatum 4, bisher gelesen 6, EAN 7.
    EXPECT_EQ(wizard->cbISBN->currentIndex(), 3);
    EXPECT_EQ(wizard->cbEAN->currentIndex(), 7);
    EXPECT_EQ(wizard->cbDatum->currentIndex(), 4);
    EXPECT_EQ(wizard->cbAnzahl->currentIndex(), 6);
    EXPECT_EQ(wizard->lblISBN->text(), QStringLiteral("3789141143"));
    EXPECT_EQ(wizard->lblEAN->text(), QStringLiteral("9783789141140"));
    EXPECT_EQ(wizard->lblDatum->text(), QStringLiteral("15.09.2003"));
    EXPECT_EQ(wizard->lblAnzahl->text(), QStringLiteral("777"));
    // Index 8 is ISBN13, so the label switches to the first title's ISBN13.
    wizard->cbISBN->setCurrentIndex(8);
    EXPECT_EQ(wizard->lblISBN->text(), QStringLiteral("978-3-7891-4114-0"));
    EXPECT_FALSE(wizard->progressPanel->isVisibleTo(wizard.get()));
}

TEST_F(AntolinWizardTest, AChangedAssignmentTakesEffect) {
    // A list whose read count stands in the tenth column.
    ListTitle t = titleOf("Pippi Langstrumpf", "3789141143", "9783789141140");
    QByteArray text = test::listText({t});
    // The replaced text spans the read count, EAN, ISBN13 and Medium fields as titleOf writes
    // them. bisher gelesen becomes Buch and Medium, column 9, becomes 4242; if titleOf's values
    // change, the replace finds nothing and the test fails.
    text.replace("\"777\";\"9783789141140\";\"978-3-7891-4114-0\";\"Buch\"",
                 "\"Buch\";\"9783789141140\";\"978-3-7891-4114-0\";\"4242\"");
    chooseFile(test::writeFile(tempPath(QStringLiteral("antolin.csv")), text));
    ASSERT_EQ(wizard->currentIndex(), 1);
    wizard->cbAnzahl->setCurrentIndex(9);
    EXPECT_EQ(wizard->lblAnzahl->text(), QStringLiteral("4242"));
    // Next from the column page runs the import, which stores the value read from column 9 in
    // antolin.Wie_oft.
    wizard->next();
    ASSERT_EQ(wizard->currentIndex(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT CAST(Wie_oft AS INTEGER) FROM antolin")).toInt(), 4242);
}

TEST_F(AntolinWizardTest, RunsTheMatchAndSumsItUpWithTheProtocolOpened) {
    // One copy matches Pippi by ISBN; the other has only an EAN that no list title carries, so the
    // protocol reports it as not found with an empty ISBN.
    addCopy(QStringLiteral("Pippi Langstrumpf"), {}, QStringLiteral("3789141143"));
    addCopy(QStringLiteral("Unbekannt"), QStringLiteral("2000001000018"));
    chooseFile(listFile({titleOf("Pippi Langstrumpf", "3789141143", "9783789141140"),
                         titleOf("Michel", "3789141151", "9783789141157")}));
    wizard->next();
    ASSERT_EQ(wizard->currentIndex(), 2);
    EXPECT_EQ(wizard->Label32->text(), QStringLiteral("2"));
    EXPECT_EQ(wizard->Label33->text(), QStringLiteral("3"));
    EXPECT_EQ(wizard->Label34->text(), QStringLiteral("0"));
    EXPECT_EQ(wizard->Label35->text(), QStringLiteral("1"));
    EXPECT_EQ(wizard->Label38->text(), QStringLiteral("2"));
    // After the run only Finish leads on; Back is disabled while the assignment boxes stay
    // enabled.
    EXPECT_TRUE(wizard->finishButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    EXPECT_TRUE(wizard->cbISBN->isEnabled());
    // The protocol file is opened through the shell exactly once.
    ASSERT_EQ(env().shell().opened, QStringList{TfrmAntolin::protocolFile()});
    QFile protocol(TfrmAntolin::protocolFile());
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(protocol.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("--> ISBN/EAN GEFUNDEN")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Nicht gefunden --> ISBN: -- EAN:2000001000018 -- Titel:Unbekannt")));
}

TEST_F(AntolinWizardTest, SaysOnceThatLinesWereNotTakenOverWhole) {
    // Each of the two titles has one unreadable field, a date or a read count.
    ListTitle badDate = titleOf("Falsch", "3000000001", "");
    badDate.datum = QStringLiteral("irgendwann");
    ListTitle badCount = titleOf("Auch falsch", "3000000002", "");
    badCount.gelesen = QStringLiteral("oft");
    chooseFile(listFile({badDate, badCount}));
    // One warning counts both lines, and the run still reaches page 2.
    dialogs().expectMessage(MsgType::Warning,
                            QStringLiteral("2 Zeilen der Antolin-Liste konnten nicht vollständig"));
    wizard->next();
    EXPECT_EQ(wizard->currentIndex(), 2);
}

TEST_F(AntolinWizardTest, ACancelWhileTheCopiesAreMatchedKeepsTheOldMarksAndCloses) {
    // This copy carries marks as from an earlier run; after the cancel it must be the only one
    // marked.
    const int marked = addCopy(QStringLiteral("Alt"), {}, QStringLiteral("3111111111"));
    exec(QStringLiteral("UPDATE buch SET Antolin = 'J', antolin_id = 4711 WHERE Id = :id"),
         {{QStringLiteral("id"), marked}});
    // Forty copies with the list's ISBN give the copies' match work to do while the timer watches
    // the page.
    for (int i = 0; i < 40; ++i) {
        addCopy(QStringLiteral("Pippi Langstrumpf"), {}, QStringLiteral("3789141143"));
    }
    // The wizard is shown, so isVisible being false afterwards means the cancel closed it.
    wizard->show();
    chooseFile(listFile({titleOf("Pippi Langstrumpf", "3789141143", "9783789141140")}));
    ASSERT_EQ(wizard->currentIndex(), 1);
    // Cancel is pressed as soon as the copies' match shows.
    QTimer press;
    bool pressed = false;
    // A zero-interval timer fires whenever the event loop runs, so this check sees the page only
    // while the run lets events through; pressed keeps the click to one.
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (!pressed && wizard->Label23->text() == QStringLiteral("Bestandsabgleich")) {
            pressed = true;
            EXPECT_TRUE(wizard->wizardCancelButton()->isEnabled());
            EXPECT_FALSE(wizard->nextButton()->isEnabled());
            wizard->wizardCancelButton()->click();
        }
    });
    press.start(0);
    dialogs().expectMessage(MsgType::Warning,
                            QStringLiteral("Sind Sie sicher, dass Sie den Abgleich abbrechen"), Yes);
    // This Next runs the whole match, with the timer's click happening inside it.
    wizard->next();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(wizard->isVisible());
    ASSERT_TRUE(wizard->outcome());
    EXPECT_EQ(wizard->outcome()->end, AntolinOutcome::End::Cancelled);
    // GROUP_CONCAT gives a comma list for several ids, and toInt of such a list is 0, so equality
    // with marked proves it is the only copy still marked.
    EXPECT_EQ(value(QStringLiteral("SELECT GROUP_CONCAT(Id) FROM buch WHERE Antolin = 'J'")).toInt(), marked);
    // The protocol of what was looked at is still written.
    EXPECT_EQ(env().shell().opened, QStringList{TfrmAntolin::protocolFile()});
}

TEST_F(AntolinWizardTest, ACancelAnsweredNoGoesOn) {
    // Answering No to the confirmation leaves the wizard open and not cancelled.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Sind Sie sicher"), No);
    wizard->show();
    wizard->wizardCancelButton()->click();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(wizard->cancelled());
}

// One download outcome: whether a download hook is installed, whether it returns the list file,
// and what the user sees otherwise.
struct DownloadCase {
    const char* name;
    bool hook;
    bool delivers;
    const char* error; // what the hook says when it delivers nothing
    const char* box;   // the error shown; empty: none
};

class AntolinWizardDownloadTest : public AntolinWizardTest,
                                  public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(AntolinWizardDownloadTest, ReadsTheDownloadedListOrSaysWhyNot) {
    const DownloadCase& c = GetParam();
    const QString file = listFile({titleOf("Pippi Langstrumpf", "3789141143", "9783789141140")});
    int downloads = 0;
    // The hook lives in an optional, so it is installed only for the cases that have one and stays
    // for the rest of the test.
    std::optional<ScopedFormHooks<TitleListDownloadHooks>> hook;
    if (c.hook) {
        hook.emplace(dm().formHooks.titleListDownload,
                     TitleListDownloadHooks{[&](QString* error) -> std::optional<QString> {
                         ++downloads;
                         if (c.delivers) {
                             return file;
                         }
                         *error = QString::fromUtf8(c.error);
                         return std::nullopt;
                     }});
    }
    // An empty box text starts with the terminating nul, so no error box is expected then.
    if (*c.box) {
        dialogs().expectMessage(MsgType::Error, QString::fromUtf8(c.box));
    }
    // Next on page 0, with the download still checked, asks the hook once; only a delivered file
    // reaches page 1.
    wizard->next();
    EXPECT_EQ(downloads, c.hook ? 1 : 0);
    EXPECT_EQ(wizard->currentIndex(), c.delivers ? 1 : 0);
}

// A failure shows the hook's error after a blank line; a cancel, which sets no error, shows no
// box; without a download hook the wizard says the list cannot be downloaded in this version.
INSTANTIATE_TEST_SUITE_P(
    Table, AntolinWizardDownloadTest,
    ::testing::Values(
        DownloadCase{"delivered", true, true, "", ""},
        DownloadCase{"failed", true, false, "Der Server antwortete mit dem Fehler 404.",
                     "konnte nicht heruntergeladen werden.\r\n\r\nDer Server antwortete mit dem Fehler 404."},
        DownloadCase{"cancelled", true, false, "", ""},
        DownloadCase{"noDownloadForm", false, false, "", "kann in dieser Version nicht heruntergeladen"}),
    [](const auto& info) { return std::string(info.param.name); });

// One file that is no usable list, with a part of the error box it gives.
struct FileCase {
    const char* name;
    QByteArray bytes; // empty: no file
    const char* box;
};

class AntolinWizardFileTest : public AntolinWizardTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(AntolinWizardFileTest, StaysOnTheFirstPageWithAFileThatIsNoList) {
    QString path = tempPath(QStringLiteral("liste.csv"));
    // An empty byte array writes nothing, leaving the path without a file.
    if (!GetParam().bytes.isEmpty()) {
        test::writeFile(path, GetParam().bytes);
    }
    dialogs().expectMessage(MsgType::Error, QString::fromUtf8(GetParam().box));
    chooseFile(path);
    EXPECT_EQ(wizard->currentIndex(), 0);
}

// A header alone has no titles; semicolon lines without the header are no Antolin list.
INSTANTIATE_TEST_SUITE_P(Table, AntolinWizardFileTest,
                         ::testing::Values(FileCase{"missing", {}, "gibt es nicht"},
                                           FileCase{"headerOnly", test::listHeader().toUtf8(), "keine Titel"},
                                           FileCase{"otherFormat", "a;b;c\r\n1;2;3\r\n",
                                                    "keine Antolin-Liste"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AntolinWizardTest, AskesForAFileWhenNoneIsChosen) {
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Bitte wählen Sie die Datei"));
    // An empty path empties the file edit; Next then asks for a file and stays on page 0.
    chooseFile({});
    EXPECT_EQ(wizard->currentIndex(), 0);
}

TEST(AntolinRemainingTimeTest, IsShownAtTheLinesGivenAndEstimatedFromTheLinesSoFar) {
    struct Case {
        int line;
        int lines;
        bool shown;
    } cases[] = {{5, 1000, false},  {10, 1000, true},   {90, 1000, true},  {95, 1000, false},
                 {100, 1000, true}, {150, 1000, false}, {200, 1000, true}, {989, 1000, false},
                 {990, 1000, true}, {999, 1000, true}};
    // The cases pin single lines out of 1000: the time shows at 10, 90, 100, 200, 990 and 999 but
    // not at 5, 95, 150 or 989.
    for (const Case& c : cases) {
        EXPECT_EQ(TfrmAntolin::remainingTimeShownAt(c.line, c.lines), c.shown) << c.line;
    }
    // 100 lines in 20 s: 0.2 s a line, 900 lines to go.
    EXPECT_EQ(TfrmAntolin::remainingSeconds(20'000, 100, 1000), 180);
    // With no elapsed time and no lines done the estimate is 0.
    EXPECT_EQ(TfrmAntolin::remainingSeconds(0, 0, 1000), 0);
    // When every line is done nothing remains, whatever the elapsed time.
    EXPECT_EQ(TfrmAntolin::remainingSeconds(5'000, 1000, 1000), 0);
}

} // namespace
} // namespace kolvu
