/*
 * Implements the printing-test fixture. RecordingFrontEnd stands in for the report front end: it
 * appends each print, preview and edit request to its shown list, and flags decide whether
 * printing fails and whether an edit saves. ReportTest::SetUp builds the small library on top of
 * DeskTest. startLibrary must then be called to start the data module and to wire the runner, the
 * list and letter printers and the command registry over it, in that order. column and allTexts
 * read the runner's last data and last page model, so they only mean something after a run.
 */
#include "tests/reports/ReportFixture.h"

#include "circulation/Receipt.h"
#include "data/TdmVudadov.h"
#include "reports/ReportsCommands.h"

#include <QDir>

namespace kolvu::test {

bool RecordingFrontEnd::print(const report::PageModel& model, const QString& jobName, QString* error) {
    // Every call is recorded, failing or not, so a test can see that a print was attempted even
    // when it returns false.
    shown.append({QStringLiteral("print"), jobName, model, {}});
    // The error text is set only on failure and only when the caller passed a place for it.
    // ReportRunnerTest expects this exact text back as an error message.
    if (!printSucceeds && error) {
        *error = QStringLiteral("Der Drucker ist nicht bereit.");
    }
    return printSucceeds;
}

void RecordingFrontEnd::preview(report::PageModel model, report::Relayout relayout, const QString& title,
                                QWidget* parent) {
    // Only the model and title are kept; the relayout callback and parent are not stored, so a
    // test can inspect the pages but cannot lay them out again.
    shown.append({QStringLiteral("preview"), title, std::move(model), {}});
}

bool RecordingFrontEnd::edit(const report::EditorInput& input, QWidget* parent) {
    shown.append({QStringLiteral("edit"), input.title, {}, input});
    // With editSaves false nothing is written and false is returned, and ReportRunnerTest then
    // expects the edit call to report false.
    if (editSaves) {
        // The report folder starts empty, so its directory must be made before the save path can
        // be opened for writing.
        QDir().mkpath(QFileInfo(input.savePath).absolutePath());
        QFile file(input.savePath);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write(editedText.toUtf8());
    }
    return editSaves;
}

QString ReportTest::shippedFolder() {
    return QStringLiteral(KOLVU_TEMPLATE_SOURCE_DIR);
}

QString ReportTest::reportFolder() const {
    return QDir::cleanPath(folder() + QStringLiteral("../Berichte"));
}

void ReportTest::SetUp() {
    DeskTest::SetUp();
    const QDate today = testToday(); // Friday 15 March 2024
    exec(QStringLiteral("INSERT INTO autor (Id, Name, Vorname) VALUES (2, 'Tolkien', 'J. R. R.'), "
                        "(3, 'Nöstlinger', 'Christine')"));
    m_anna = addReader({QStringLiteral("Äbert"), QStringLiteral("Anna"), QStringLiteral("3a"),
                        QStringLiteral("2000000000015")});
    m_ben = addReader({QStringLiteral("Becker"), QStringLiteral("Ben"), QStringLiteral("3a"),
                       QStringLiteral("2000000000022")});
    m_cem = addReader({QStringLiteral("Çelik"), QStringLiteral("Cem"), QStringLiteral("4b"),
                       QStringLiteral("2000000000039")});
    // Dora is the only reader without a barcode, so the library card printout expects a warning
    // about her.
    m_dora = addReader({QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("4b")});
    m_lehrer = addReader({QStringLiteral("Lehmann"), QStringLiteral("Lutz"), QStringLiteral("L"),
                          QStringLiteral("2000000000046")});
    // Anna and Dora are set to 'W' first, then every reader still without a value gets 'M'; the
    // second update depends on running after the first.
    exec(QStringLiteral("UPDATE kind SET Geschlecht = 'W' WHERE Id IN (:a, :d)"),
         {{QStringLiteral("a"), m_anna}, {QStringLiteral("d"), m_dora}});
    exec(QStringLiteral("UPDATE kind SET Geschlecht = 'M' WHERE Geschlecht IS NULL"));
    exec(QStringLiteral("UPDATE kind SET Markiert = 'T' WHERE Id IN (:b, :c)"),
         {{QStringLiteral("b"), m_ben}, {QStringLiteral("c"), m_cem}});

    // Buch: 14 days; -ohne- (1): 0 days; CD (3): 7 days; DVD (4): no period; 9: no media-type row.
    m_momo =
        addCopy({QStringLiteral("Momo"), QStringLiteral("9783522202107"), QStringLiteral("3-522-20210-0"),
                 101, 2, QStringLiteral("F"), m_anna, today.addDays(-20)});
    // Lent 14 days before 15 March, that is on 1 March, so under the 14-day book period it falls
    // due on the test's today, as the receipt test checks.
    m_hobbit = addCopy({QStringLiteral("Der kleine Hobbit \"illustriert\""),
                        QStringLiteral("2000001000014"),
                        {},
                        102,
                        2,
                        QStringLiteral("F"),
                        m_ben,
                        today.addDays(-14)});
    // The school book lent yesterday, 14 March, which is the date the class loan slip shows.
    m_mathe = addCopy({QStringLiteral("Mathematik 3"),
                       QStringLiteral("2000001000021"),
                       {},
                       103,
                       1,
                       QStringLiteral("T"),
                       m_ben,
                       today.addDays(-1)});
    // Eight days out against the CD's seven-day period.
    m_cd = addCopy(
        {QStringLiteral("Lieder für Kinder"), {}, {}, 104, 3, QStringLiteral("F"), m_cem, today.addDays(-8)});
    // Media type 9 has no media-type row; at 90 days out it is the long case in the dunning
    // letter.
    m_ohneTyp = addCopy(
        {QStringLiteral("Ohne Typzeile"), {}, {}, 105, 9, QStringLiteral("F"), m_cem, today.addDays(-90)});
    // The only copy with reader id 0.
    m_regal = addCopy({QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse"),
                       {},
                       {},
                       106,
                       2,
                       QStringLiteral("F"),
                       0,
                       today.addDays(-60)});
    m_dvd = addCopy({QStringLiteral("Die Sendung mit der Maus"),
                     {},
                     {},
                     107,
                     4,
                     QStringLiteral("T"),
                     m_lehrer,
                     today.addDays(-3)});
    // Gives the Konrad copy Nöstlinger as author, the Antolin mark and a school subject; the
    // inventory list and the Antolin-only heading rely on these values.
    exec(QStringLiteral(
             "UPDATE buch SET Autor_id = 3, flags = 1, Antolin = 'J', Schulfach = 'Deutsch' WHERE Id = :k"),
         {{QStringLiteral("k"), m_regal}});
    exec(QStringLiteral("UPDATE buch SET Autor_id = 2, Antolin = 'J', PMark = 'T' WHERE Id = :h"),
         {{QStringLiteral("h"), m_hobbit}});
    exec(QStringLiteral("UPDATE buch SET Schulfach = 'Mathematik', flags = 4 WHERE Id = :m"),
         {{QStringLiteral("m"), m_mathe}});
    exec(QStringLiteral("UPDATE buch SET ausgelistet = 'T' WHERE Id = :o"),
         {{QStringLiteral("o"), m_ohneTyp}});
}

void ReportTest::TearDown() {
    // ListPrinting, WizardPrinting and the command registry were built over the runner and the
    // data module. They are released before the runner, and the runner before DeskTest::TearDown.
    m_commands.reset();
    m_letters.reset();
    m_lists.reset();
    m_runner.reset();
    DeskTest::TearDown();
}

void ReportTest::startLibrary() {
    TdmVudadov& module = startedDataModule();
    module.Ausleihrecht = true;
    m_runner = std::make_shared<ReportRunner>(module);
    // Templates are looked up in the test's report folder first and in the shipped folder second,
    // so a template saved by an edit takes precedence over the shipped one.
    m_runner->setResolver(report::TemplateResolver(reportFolder(), {shippedFolder()}));
    // The front end is a member of the fixture, so it outlives the runner that TearDown resets.
    m_runner->setFrontEnd(&m_frontEnd);
    m_lists = std::make_unique<ListPrinting>(module, *m_runner);
    m_letters = std::make_unique<WizardPrinting>(module, *m_runner);
    m_commands = std::make_unique<CommandRegistry>(module);
    // Besides the commands, this fills the desk's print hook that printReceipt calls, so
    // printReceipt needs startLibrary to have run first.
    registerReportsCommands(*m_commands, m_runner);
}

void ReportTest::printReceipt(int kindId, const QDate& today, OutputMode mode) {
    const DeskPrintHooks* hooks = dm().formHooks.deskPrinting.get();
    // An ASSERT in a void helper only leaves this function; the calling test carries on after the
    // recorded failure.
    ASSERT_TRUE(hooks && hooks->PrintReport) << "the commands of reports fill the desk's print hook";
    // The receipt query is filled for the reader before the hook prints from it.
    fillReceiptQuery(dm(), kindId);
    hooks->PrintReport(nullptr, receiptTemplate(dm()), receiptVariables(today, kindId), mode);
}

void ReportTest::log(const QDate& day, const QString& action, int reader, int copy) {
    exec(QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES (:d, :a, :k, :b)"),
         {{QStringLiteral("d"), iso(day)},
          {QStringLiteral("a"), action},
          {QStringLiteral("k"), reader},
          {QStringLiteral("b"), copy}});
}

QStringList ReportTest::column(const QString& name) const {
    const report::ReportData& data = m_runner->lastData();
    // A missing column is reported as a test failure and yields an empty list instead of indexing
    // with -1.
    const int c = data.columnIndex(name);
    EXPECT_GE(c, 0) << name.toStdString();
    QStringList values;
    for (int r = 0; c >= 0 && r < data.rowCount(); ++r) {
        // valueToText gives each value as the report prints it, so dates come out formatted rather
        // than raw.
        values << report::valueToText(data.row(r)[size_t(c)]);
    }
    return values;
}

QStringList ReportTest::allTexts() const {
    QStringList texts;
    const report::PageModel& model = m_runner->lastModel();
    for (int p = 0; p < model.pageCount(); ++p) {
        texts << model.textsOf(p);
    }
    return texts;
}

} // namespace kolvu::test
