#pragma once
// A small school library for the printing tests: readers in two classes and a
// teacher, copies of several media types lent on known days, a loan log, and
// the report runner over the shipped templates with a front end that records
// what it would have printed, shown or edited.

#include "commands/CommandRegistry.h"
#include "reports/ListPrinting.h"
#include "reports/ReportRunner.h"
#include "reports/WizardPrinting.h"
#include "tests/circulation/DeskFixture.h"

#include <QList>
#include <memory>

namespace kolvu::test {

class RecordingFrontEnd : public ReportFrontEnd {
public:
    struct Shown {
        QString kind; // "print", "preview", "edit"
        QString title;
        report::PageModel model;
        report::EditorInput editor;
    };
    QList<Shown> shown;
    bool printSucceeds = true;
    bool editSaves = false;
    QString editedText; // written by a saving edit

    bool print(const report::PageModel& model, const QString& jobName, QString* error) override;
    void preview(report::PageModel model, report::Relayout relayout, const QString& title,
                 QWidget* parent) override;
    bool edit(const report::EditorInput& input, QWidget* parent) override;
};

class ReportTest : public DeskTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The library below, the data module started, the runner made and the
    // commands of reports registered over it.
    void startLibrary();
    void log(const QDate& day, const QString& action, int reader, int copy);
    ReportRunner& runner() { return *m_runner; }
    CommandRegistry& commands() { return *m_commands; }
    // The desk's receipt of the reader through the desk's print hook.
    void printReceipt(int kindId, const QDate& today, OutputMode mode);
    ListPrinting& lists() { return *m_lists; }
    WizardPrinting& letters() { return *m_letters; }
    RecordingFrontEnd& frontEnd() { return m_frontEnd; }
    // The shipped templates' folder in the source tree.
    static QString shippedFolder();
    // The report folder of this test's data folder (empty at first).
    QString reportFolder() const;
    // All texts of all pages of the last model.
    QStringList allTexts() const;
    // A column of the last run's rows, as the report prints the values.
    QStringList column(const QString& name) const;
    QStringList titles() const { return column(QStringLiteral("Titel")); }

    int m_anna = 0, m_ben = 0, m_cem = 0, m_dora = 0, m_lehrer = 0;
    int m_momo = 0, m_hobbit = 0, m_mathe = 0, m_cd = 0, m_ohneTyp = 0, m_regal = 0, m_dvd = 0;

private:
    RecordingFrontEnd m_frontEnd;
    std::shared_ptr<ReportRunner> m_runner;
    std::unique_ptr<ListPrinting> m_lists;
    std::unique_ptr<WizardPrinting> m_letters;
    std::unique_ptr<CommandRegistry> m_commands;
};

} // namespace kolvu::test
