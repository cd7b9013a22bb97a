// The print wizard driven page by page: its defaults, its panels, the flag
// list, and what each choice hands to its routine (through routines that
// record their calls), then one choice through the real runner.

#include "tests/reports/ReportFixture.h"

#include "data/TdmVudadov.h"
#include "platform/db/Errors.h"
#include "reports/TfrmDruckAssistent.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace kolvu::test {
namespace {

// Booleans are recorded as ja or nein in the argument lists.
QString yesNo(bool value) {
    return value ? QStringLiteral("ja") : QStringLiteral("nein");
}

// A valid date is recorded as YYYY-MM-DD, for example QDate(2024, 2, 23) as 2024-02-23. An invalid
// date, used for no lower bound, is recorded as "-".
QString isoOrNone(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("-");
}

// The mode by its name ("Print", "Vorschau", ...).
QString nameOf(OutputMode mode) {
    // Each of the four names is passed to outputModeOf, and the first whose mode matches is
    // returned. A mode that none of them yields is recorded as None.
    for (const char* name : {"Print", "Vorschau", "Bearbeiten", "Export"}) {
        if (outputModeOf(QLatin1String(name)) == mode) {
            return QLatin1String(name);
        }
    }
    return QStringLiteral("None");
}

// Each call as "Routine(argument, ...)", the sender left out.
class RecordingRoutines final : public WizardRoutines {
public:
    // Each successful call appends one entry. Tests compare the whole list, so an extra or
    // repeated call makes them fail.
    QStringList calls;
    // When set, record throws instead of appending, so calls stays empty.
    bool fail = false;

    // Arguments are recorded in parameter order: date text, mode, marked readers, no school books,
    // before date, class.
    bool PrintOffeneAusleihe(QWidget*, const QString& dateText, OutputMode mode, bool markedReaders,
                             bool noSchoolBooks, bool beforeDate, const QString& klasse) override {
        return record(
            QStringLiteral("PrintOffeneAusleihe"),
            {dateText, nameOf(mode), yesNo(markedReaders), yesNo(noSchoolBooks), yesNo(beforeDate), klasse});
    }
    bool Printmahnungen(QWidget*, const QString& dateText, OutputMode mode, bool alsoSchoolBooks,
                        DunningOrder order) override {
        // Any order other than DunningOrder::Name is recorded as "Klasse + Name".
        return record(
            QStringLiteral("Printmahnungen"),
            {dateText, nameOf(mode), yesNo(alsoSchoolBooks),
             order == DunningOrder::Name ? QStringLiteral("Name") : QStringLiteral("Klasse + Name")});
    }
    bool PrintInventar(QWidget*, const QString& sortCaption, OutputMode mode,
                       const InventarOptions& o) override {
        // The seven InventarOptions flags are recorded in this fixed order, with resultList last.
        return record(QStringLiteral("PrintInventar"),
                      {sortCaption, nameOf(mode), yesNo(o.markedOnly), yesNo(o.antolinOnly),
                       yesNo(o.duplicatesOnly), yesNo(o.schoolBooksOnly), yesNo(o.notLentOnly),
                       yesNo(o.delistedOnly), yesNo(o.resultList)});
    }
    bool PrintSchuelerliste(QWidget*, OutputMode mode, bool markedOnly) override {
        return record(QStringLiteral("PrintSchuelerliste"), {nameOf(mode), yesNo(markedOnly)});
    }
    bool PrintBibliothekskarten(QWidget*, OutputMode mode, bool markedOnly, bool groupByKlasse) override {
        return record(QStringLiteral("PrintBibliothekskarten"),
                      {nameOf(mode), yesNo(markedOnly), yesNo(groupByKlasse)});
    }
    // first and count are recorded as decimal numbers, for example 1235 and 44.
    bool PrintBuchCodes(QWidget*, int first, int count, OutputMode mode) override {
        return record(QStringLiteral("PrintBuchCodes"),
                      {QString::number(first), QString::number(count), nameOf(mode)});
    }
    bool PrintLeihschein_Klasse(QWidget*, const QString& klasse, OutputMode mode) override {
        return record(QStringLiteral("PrintLeihschein_Klasse"), {klasse, nameOf(mode)});
    }
    bool PrintSchulvudadov(QWidget*, OutputMode mode, bool markedOnly, const QString& seitText,
                           const QDate& lentSince) override {
        return record(QStringLiteral("PrintSchulvudadov"),
                      {nameOf(mode), yesNo(markedOnly), seitText, isoOrNone(lentSince)});
    }
    bool PrintAusleihStatistik(QWidget*, const QString& gender, const QDate& from, const QDate& to,
                               const StatisticsProgress& progress, OutputMode mode) override {
        // The wizard's bar follows the loop.
        progress.start(4);
        // Two of four steps are taken, and the wizard's bar is read while still inside the
        // routine.
        progress.step();
        progress.step();
        // The bar is read here because the wizard resets it after the routine returns; -1 means no
        // bar was attached.
        stepsShown = progressBar ? progressBar->value() : -1;
        return record(QStringLiteral("PrintAusleihStatistik"),
                      {gender, isoOrNone(from), isoOrNone(to), nameOf(mode), yesNo(progress.cancelled())});
    }
    bool PrintErsatz(QWidget*, OutputMode mode, const FlagChoice& flag) override {
        return record(QStringLiteral("PrintErsatz"),
                      {nameOf(mode), QString::number(flag.number), flag.caption});
    }

    // Set by the fixture to the wizard's ProgressBar1 right after the form opens.
    QProgressBar* progressBar = nullptr;
    int stepsShown = -1;

private:
    // With fail set, a db::Error with a fixed message is thrown. Otherwise the arguments are
    // joined with ", " into "Routine(a, b)" and true is returned.
    bool record(const QString& routine, const QStringList& arguments) {
        if (fail) {
            throw db::Error(QStringLiteral("Die Tabelle buch ist gesperrt."));
        }
        calls << routine + QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
        return true;
    }
};

// wizard() opens the form on recording routines. open() can also be called directly with other
// routines, as the runner test does.
class WizardFormTest : public ReportTest {
protected:
    // The wizard on recording routines, shown and activated.
    TfrmDruckAssistent& wizard() {
        if (!m_wizard) {
            // The raw pointer is kept before the unique_ptr moves into the form, so recorded()
            // still reaches the routines the wizard now holds.
            auto routines = std::make_unique<RecordingRoutines>();
            m_recorded = routines.get();
            open(std::move(routines));
            // Attached after open() so that PrintAusleihStatistik can read the bar.
            m_recorded->progressBar = m_wizard->ProgressBar1;
        }
        return *m_wizard;
    }
    void open(std::unique_ptr<WizardRoutines> routines) {
        m_wizard.reset(ui::createForm<TfrmDruckAssistent>(dm(), std::move(routines)));
        m_wizard->showNonModal();
        // Activation sets the dates.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_wizard->dateStatBis->date() == testToday(); }, 5000));
    }
    // Only meaningful after wizard() has built the form; calling open() directly leaves m_recorded
    // unset.
    RecordingRoutines& recorded() { return *m_recorded; }
    // The form is destroyed before ReportTest::TearDown runs.
    void TearDown() override {
        m_wizard.reset();
        ReportTest::TearDown();
    }
    // Next from the welcome page to the template page, the choice, Next to the data page.
    void choose(QRadioButton* choice) {
        TfrmDruckAssistent& w = wizard();
        // Always restarts from the welcome page, so choose() can be called again on the same
        // wizard. A null choice leaves every template unchecked.
        w.setCurrentIndex(TfrmDruckAssistent::WelcomePage);
        w.next();
        ASSERT_EQ(w.currentIndex(), TfrmDruckAssistent::TemplatePage);
        if (choice) {
            choice->click();
        }
        w.next();
        ASSERT_EQ(w.currentIndex(), TfrmDruckAssistent::DataPage);
    }
    void finishWith(QRadioButton* output) {
        TfrmDruckAssistent& w = wizard();
        // Leaving the data page with next() runs any check made on that page before the output is
        // picked. finish() then hands the choice to its routine.
        w.next();
        ASSERT_EQ(w.currentIndex(), TfrmDruckAssistent::OutputPage);
        output->click();
        w.finish();
    }
    // Looked up under RadioGroup2 at each call, so the result reflects any rebuild of the list.
    QList<QRadioButton*> flagButtons() { return wizard().RadioGroup2->findChildren<QRadioButton*>(); }
    // Only FlagName1 and FlagName2 are set here; the other flag names keep their values.
    void setFlagNames(const QString& first, const QString& second) {
        exec(QStringLiteral("UPDATE vorgaben SET FlagName1 = :a, FlagName2 = :b"),
             {{QStringLiteral("a"), first}, {QStringLiteral("b"), second}});
    }

    std::unique_ptr<TfrmDruckAssistent> m_wizard;
    RecordingRoutines* m_recorded = nullptr;
};

// Runs twice on a fresh form, with VorgabenRecht false and then true. Only the enabled state of
// rbBearbeiten should differ between the two runs.
TEST_F(WizardFormTest, ActivationSetsTheDefaults) {
    exec(QStringLiteral("UPDATE vorgaben SET LastBarcode = 1234"));
    startLibrary();
    for (const bool right : {false, true}) {
        dm().VorgabenRecht = right;
        m_wizard.reset();
        TfrmDruckAssistent& w = wizard();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Druckassistent"));
        EXPECT_EQ(w.currentIndex(), TfrmDruckAssistent::WelcomePage);
        // open() waits until dateStatBis equals testToday(), here 15.03.2024. The statistics start
        // one year back plus a day, at 2023-03-16. The loan date is 21 days back (23.02.2024) and
        // the dunning date 42 days back (02.02.2024).
        EXPECT_EQ(w.dateStatVon->date(), QDate(2023, 3, 16));
        EXPECT_EQ(w.dateStatBis->date(), QDate(2024, 3, 15));
        EXPECT_EQ(w.DateAuslVor->text(), QStringLiteral("23.02.2024"));
        EXPECT_EQ(w.DateMahnVor->text(), QStringLiteral("02.02.2024"));
        EXPECT_EQ(w.DateSBVor->date(), QDate(2024, 2, 23));
        // seStart is LastBarcode plus one: 1234 gives 1235.
        EXPECT_EQ(w.seStart->value(), 1235);
        EXPECT_EQ(w.seAnzahl->value(), 40);
        EXPECT_EQ(TfrmDruckAssistent::chosenCaption(w.RadioGroup1), QStringLiteral("Inventar-Nr."));
        EXPECT_EQ(TfrmDruckAssistent::chosenCaption(w.rgInventurListenTyp), QStringLiteral("Ergebnisliste"));
        EXPECT_EQ(TfrmDruckAssistent::chosenCaption(w.rgSort), QStringLiteral("Name"));
        EXPECT_TRUE(w.cbVorALDatum->isChecked());
        EXPECT_TRUE(w.cbGroupByKlasse->isChecked());
        EXPECT_FALSE(w.EdKlasse->isEnabled());
        EXPECT_EQ(w.outputMode(), OutputMode::Print);
        EXPECT_EQ(w.rbBearbeiten->isEnabled(), right);
        EXPECT_EQ(w.geschlechtFilter(), QString());
        for (QRadioButton* choice : {w.rbAusleihe, w.rbInventar, w.rbListe, w.rbKarten, w.rbBuchcodes,
                                     w.rbStatistik, w.rbSchulvudadov, w.rbMahnungen, w.rbErsatz}) {
            EXPECT_FALSE(choice->isChecked()) << choice->objectName().toStdString();
        }
    }
}

// Every template is chosen on the same wizard. choose() restarts from the welcome page each time,
// so each choice replaces the one before.
TEST_F(WizardFormTest, TheDataPageShowsTheChosenTemplatesPanelOnly) {
    startLibrary();
    TfrmDruckAssistent& w = wizard();
    const std::pair<QRadioButton*, QWidget*> pairs[] = {
        {w.rbAusleihe, w.PanelAusleihe},
        {w.rbInventar, w.PanelInventar},
        {w.rbListe, w.PanelListe},
        {w.rbKarten, w.PanelKarten},
        {w.rbBuchcodes, w.PanelBuchCodes},
        {w.rbStatistik, w.PanelStatistik},
        {w.rbSchulvudadov, w.PanelSchulvudadov},
        {w.rbMahnungen, w.PanelMahnung},
        {w.rbErsatz, w.PanelErsatz},
    };
    for (const auto& [choice, panel] : pairs) {
        choose(choice);
        for (const auto& [other, otherPanel] : pairs) {
            // Exactly one panel is visible, the one paired with the current choice.
            EXPECT_EQ(otherPanel->isVisible(), otherPanel == panel)
                << choice->objectName().toStdString() << " / " << otherPanel->objectName().toStdString();
        }
        EXPECT_TRUE(w.cbNurMarkierte->isVisible() && w.cbKeinSchulbuch->isVisible()) << "the filters stay";
    }
    // EdKlasse is enabled and disabled again as cbKlasse is toggled.
    w.cbKlasse->click();
    EXPECT_TRUE(w.EdKlasse->isEnabled());
    w.cbKlasse->click();
    EXPECT_FALSE(w.EdKlasse->isEnabled());
}

// Each case runs on a fresh wizard with VorgabenRecht set, so rbBearbeiten can be chosen. Each
// case expects exactly one recorded call.
TEST_F(WizardFormTest, EachChoiceHandsItsOptionsToItsRoutine) {
    exec(QStringLiteral("UPDATE vorgaben SET LastBarcode = 1234"));
    setFlagNames(QStringLiteral("beschädigt"), QStringLiteral("verloren"));
    struct Case {
        const char* what;
        std::function<QRadioButton*(TfrmDruckAssistent&)> choose;
        std::function<void(TfrmDruckAssistent&)> options;
        std::function<QRadioButton*(TfrmDruckAssistent&)> output;
        QString expected;
    };
    auto print = [](TfrmDruckAssistent& w) { return w.rbDrucken; };
    const Case cases[] = {
        {"loan list: overdue, marked readers, no school books, a class",
         [](TfrmDruckAssistent& w) { return w.rbAusleihe; },
         [](TfrmDruckAssistent& w) {
             // cbVorALDatum starts checked, so this click records beforeDate as nein. The class 4b
             // reaches the routine because cbKlasse enables EdKlasse.
             w.cbVorALDatum->click();
             w.cbKlasse->click();
             QTest::keyClicks(w.EdKlasse, QStringLiteral("4b"));
             w.cbNurMarkierte->click();
             w.cbKeinSchulbuch->click();
             w.cbnurAntolin->click(); // no filter of this list
         },
         [](TfrmDruckAssistent& w) { return w.rbVorschau; },
         QStringLiteral("PrintOffeneAusleihe(23.02.2024, Vorschau, ja, ja, nein, 4b)")},
        {"dunning letters with school books, by class", [](TfrmDruckAssistent& w) { return w.rbMahnungen; },
         [](TfrmDruckAssistent& w) {
             w.cbAuchLernmittel->click();
             // The default dunning date 02.02.2024 is passed together with ja for school books and
             // the class order.
             TfrmDruckAssistent::chooseCaption(w.rgSort, QStringLiteral("Klasse + Name"));
         },
         print, QStringLiteral("Printmahnungen(02.02.2024, Print, ja, Klasse + Name)")},
        {"inventory: a fill-in list by title with five filters",
         [](TfrmDruckAssistent& w) { return w.rbInventar; },
         [](TfrmDruckAssistent& w) {
             // The five checked filters give ja in the antolin to delisted positions. markedOnly
             // stays nein, and resultList is nein because the fill-in list type was picked.
             TfrmDruckAssistent::chooseCaption(w.RadioGroup1, QStringLiteral("Titel"));
             TfrmDruckAssistent::chooseCaption(w.rgInventurListenTyp, QStringLiteral("Liste zum Ausfüllen"));
             for (QCheckBox* box : {w.cbnurAntolin, w.cbNurDubletten, w.cbnurSchulbuch, w.cbNurImBestand,
                                    w.cbNurAusgelistete}) {
                 box->click();
             }
         },
         [](TfrmDruckAssistent& w) { return w.rbExport; },
         QStringLiteral("PrintInventar(Titel, Export, nein, ja, ja, ja, ja, ja, nein)")},
        {"inventory: the defaults", [](TfrmDruckAssistent& w) { return w.rbInventar; },
         [](TfrmDruckAssistent& w) { w.cbNurMarkierte->click(); }, print,
         QStringLiteral("PrintInventar(Inventar-Nr., Print, ja, nein, nein, nein, nein, nein, ja)")},
        {"reader list", [](TfrmDruckAssistent& w) { return w.rbListe; },
         [](TfrmDruckAssistent& w) { w.cbNurMarkierte->click(); }, print,
         QStringLiteral("PrintSchuelerliste(Print, ja)")},
        {"library cards not grouped", [](TfrmDruckAssistent& w) { return w.rbKarten; },
         [](TfrmDruckAssistent& w) { w.cbGroupByKlasse->click(); }, print,
         QStringLiteral("PrintBibliothekskarten(Print, nein, nein)")},
        {"labels", [](TfrmDruckAssistent& w) { return w.rbBuchcodes; },
         [](TfrmDruckAssistent& w) { w.seAnzahl->setValue(44); }, print,
         QStringLiteral("PrintBuchCodes(1235, 44, Print)")},
        {"class slips", [](TfrmDruckAssistent& w) { return w.rbSchulvudadov; },
         [](TfrmDruckAssistent& w) {
             // " 4b " is recorded as "4b", so the class is trimmed before the slips routine is
             // called.
             w.cbAlsLeihschein->click();
             QTest::keyClicks(w.edLeihscheinKlasse, QStringLiteral(" 4b "));
         },
         print, QStringLiteral("PrintLeihschein_Klasse(4b, Print)")},
        {"school-book list since the date", [](TfrmDruckAssistent& w) { return w.rbSchulvudadov; },
         [](TfrmDruckAssistent&) {}, print,
         QStringLiteral("PrintSchulvudadov(Print, nein, 23.02.2024, 2024-02-23)")},
        {"school-book list of every date", [](TfrmDruckAssistent& w) { return w.rbSchulvudadov; },
         [](TfrmDruckAssistent& w) {
             // Unchecking cbSBSeit gives empty since-text and an invalid date, recorded as "-".
             // The class text has no effect because cbAlsLeihschein is unchecked.
             w.cbSBSeit->click();
             QTest::keyClicks(w.edLeihscheinKlasse, QStringLiteral("4b")); // no slips wanted
         },
         print, QStringLiteral("PrintSchulvudadov(Print, nein, , -)")},
        {"statistics of the girls", [](TfrmDruckAssistent& w) { return w.rbStatistik; },
         [](TfrmDruckAssistent& w) { w.cbnurWeiblich->click(); }, print,
         QStringLiteral("PrintAusleihStatistik(W, 2023-03-16, 2024-03-15, Print, nein)")},
        {"statistics of the boys", [](TfrmDruckAssistent& w) { return w.rbStatistik; },
         [](TfrmDruckAssistent& w) {
             // cbNurLeser is recorded as gender M; the new start date 2024-01-01 replaces the
             // default.
             w.cbNurLeser->click();
             w.dateStatVon->setDate(QDate(2024, 1, 1));
         },
         print, QStringLiteral("PrintAusleihStatistik(M, 2024-01-01, 2024-03-15, Print, nein)")},
        {"replacement letters for the second flag", [](TfrmDruckAssistent& w) { return w.rbErsatz; },
         [](TfrmDruckAssistent& w) {
             // Picks the flag by its caption. The call records number 2 because verloren was set
             // as FlagName2.
             for (QRadioButton* flag : w.RadioGroup2->findChildren<QRadioButton*>()) {
                 if (flag->text() == QStringLiteral("verloren")) {
                     flag->click();
                 }
             }
         },
         [](TfrmDruckAssistent& w) { return w.rbBearbeiten; },
         QStringLiteral("PrintErsatz(Bearbeiten, 2, verloren)")},
    };
    startLibrary();
    dm().VorgabenRecht = true;
    for (const Case& c : cases) {
        m_wizard.reset();
        TfrmDruckAssistent& w = wizard();
        choose(c.choose(w));
        c.options(w);
        finishWith(c.output(w));
        // The whole list is compared, so only a single call with exactly these arguments passes.
        EXPECT_EQ(recorded().calls, QStringList{c.expected}) << c.what;
        EXPECT_FALSE(w.isVisible()) << c.what << ": the wizard closes";
    }
}

// Inside the routine the bar showed 2 steps. After finish() it is back at 0 with a maximum of 100.
TEST_F(WizardFormTest, StatisticsShowTheirProgressOnTheWizardsBar) {
    startLibrary();
    TfrmDruckAssistent& w = wizard();
    choose(w.rbStatistik);
    finishWith(w.rbDrucken);
    EXPECT_EQ(recorded().stepsShown, 2);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_EQ(w.ProgressBar1->maximum(), 100);
}

TEST_F(WizardFormTest, NothingChosenPrintsNothingAndClassSlipsNeedAClass) {
    startLibrary();
    TfrmDruckAssistent& w = wizard();
    // With no template checked, finish() calls no routine but still closes the wizard.
    choose(nullptr);
    for (const auto* panel : {w.PanelAusleihe, w.PanelMahnung, w.PanelErsatz}) {
        EXPECT_FALSE(panel->isVisible());
    }
    finishWith(w.rbDrucken);
    EXPECT_EQ(recorded().calls, QStringList());
    EXPECT_FALSE(w.isVisible());

    m_wizard.reset();
    TfrmDruckAssistent& again = wizard();
    choose(again.rbSchulvudadov);
    again.cbAlsLeihschein->click();
    // A class made only of blanks counts as none: an information message is shown, no routine
    // runs, and the wizard still closes.
    QTest::keyClicks(again.edLeihscheinKlasse, QStringLiteral("  "));
    dialogs().expectExactMessage(
        MsgType::Information,
        QStringLiteral("Zur Ausgabe der Leihscheine MUSS eine Klasse angegeben werden!"));
    finishWith(again.rbDrucken);
    EXPECT_EQ(recorded().calls, QStringList());
    EXPECT_FALSE(again.isVisible()) << "the wizard still closes";
}

// FlagName2 "FREIES FELD 2" is left out, so only flags 1 and 4 get buttons. The second button
// therefore stands for flag number 4.
TEST_F(WizardFormTest, TheFlagListIsRebuiltEachTimeAndKeepsTheChoice) {
    setFlagNames(QStringLiteral("beschädigt"), QStringLiteral("FREIES FELD 2"));
    exec(QStringLiteral("UPDATE vorgaben SET FlagName4 = 'verloren'"));
    startLibrary();
    TfrmDruckAssistent& w = wizard();
    choose(w.rbErsatz);
    QStringList captions;
    for (QRadioButton* flag : flagButtons()) {
        captions << flag->text();
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("beschädigt"), QStringLiteral("verloren")}));
    flagButtons().at(1)->click();
    // Two rounds of back and next around the data page must neither duplicate the buttons nor lose
    // the chosen flag number.
    for (int round = 0; round < 2; ++round) {
        w.back();
        w.next();
        ASSERT_EQ(flagButtons().size(), 2) << "each caption once";
        EXPECT_EQ(w.chosenFlag(), (FlagChoice{4, QStringLiteral("verloren")}));
        w.next();
        w.back();
        ASSERT_EQ(flagButtons().size(), 2);
    }
    // The list follows the settings as they are now.
    exec(QStringLiteral("UPDATE vorgaben SET FlagName2 = 'nass'"));
    w.back();
    w.next();
    // nass now sits at index 1, between beschädigt and verloren. The choice still follows flag
    // number 4, not the button's position.
    ASSERT_EQ(flagButtons().size(), 3);
    EXPECT_EQ(flagButtons().at(1)->text(), QStringLiteral("nass"));
    EXPECT_EQ(w.chosenFlag().number, 4);
}

// Next from the data page is refused with a message until a flag is checked. When no flag is named
// at all, the list is empty and a different message is shown.
TEST_F(WizardFormTest, ReplacementLettersNeedAFlag) {
    setFlagNames(QStringLiteral("beschädigt"), QString());
    startLibrary();
    TfrmDruckAssistent& w = wizard();
    choose(w.rbErsatz);
    dialogs().expectMessage(MsgType::Information, QStringLiteral("Bitte wählen Sie das Kennzeichen"));
    w.next();
    EXPECT_EQ(w.currentIndex(), TfrmDruckAssistent::DataPage);
    flagButtons().at(0)->click();
    w.next();
    EXPECT_EQ(w.currentIndex(), TfrmDruckAssistent::OutputPage);

    setFlagNames(QStringLiteral("Freies Feld 1"), QString());
    // Two backs and a next rebuild the list from the changed settings, in which "Freies Feld 1" is
    // also left out.
    w.back();
    w.back();
    w.next();
    EXPECT_TRUE(flagButtons().isEmpty());
    dialogs().expectMessage(MsgType::Information, QStringLiteral("Es ist noch kein Kennzeichen benannt."));
    w.next();
    EXPECT_EQ(w.currentIndex(), TfrmDruckAssistent::DataPage);
}

// A db::Error thrown by the routine is shown with its text as an error message. The wizard stays
// open on the output page instead of closing, and cancel() then closes it with Cancel.
TEST_F(WizardFormTest, ADatabaseErrorIsShownAndTheWizardStaysOpen) {
    startLibrary();
    TfrmDruckAssistent& w = wizard();
    recorded().fail = true;
    choose(w.rbListe);
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Die Tabelle buch ist gesperrt."));
    finishWith(w.rbDrucken);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentIndex(), TfrmDruckAssistent::OutputPage);
    w.cancel();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.modalResult(), ui::ModalResult::Cancel);
}

// Uses the real runner routines instead of the recording ones, so recorded() is not valid in this
// test. The check is on what the front end showed and on the runner's variables.
TEST_F(WizardFormTest, DunningLettersThroughTheRunner) {
    startLibrary();
    open(std::make_unique<RunnerWizardRoutines>(dm(), runner()));
    TfrmDruckAssistent& w = *m_wizard;
    choose(w.rbMahnungen);
    w.DateMahnVor->setDate(QDate(2024, 3, 1));
    finishWith(w.rbVorschau);
    ASSERT_EQ(frontEnd().shown.size(), 1);
    EXPECT_EQ(frontEnd().shown[0].kind, QStringLiteral("preview"));
    EXPECT_EQ(frontEnd().shown[0].title, QStringLiteral("Mahnungen.vrx"));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Momo"), QStringLiteral("Ohne Typzeile")}));
    // The date set on DateMahnVor reaches the runner as variable vor in the form 01.03.2024.
    EXPECT_EQ(runner().variables().value(QStringLiteral("vor")), QVariant(QStringLiteral("01.03.2024")));
    EXPECT_FALSE(w.isVisible());
}

} // namespace
} // namespace kolvu::test
