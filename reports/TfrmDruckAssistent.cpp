/*
 * A four-page print wizard: welcome, choice of printout, data options for that printout, and
 * output mode. On page three, m_panels pairs each printout radio with one options panel, and only
 * the checked choice's panel is shown; for Ersatz the flag buttons are rebuilt from the database
 * first. Finishing passes widget values to the WizardRoutines given at construction. Statistics
 * run with a progress bar, and m_busy and m_cancel let Cancel or a close request stop the loop.
 * Date fields, the label start number and the edit right are set on every activation, not at
 * construction.
 */
#include "reports/TfrmDruckAssistent.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "reports/PrintControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kolvu {

namespace {

QLabel* note(QWidget* parent, const QString& text) {
    QLabel* label = ui::makeLabel(parent, QString(), text);
    // Explanatory text wraps to the page width instead of widening the page.
    label->setWordWrap(true);
    return label;
}

// A page: its heading in bold over its content.
QWidget* makePage(const char* name, const QString& heading, QVBoxLayout** content) {
    auto* widget = new QWidget;
    widget->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(widget);
    QLabel* title = ui::makeLabel(widget, QString(), heading, true);
    QFont font = title->font();
    // A heading 1.3 times the normal size sets the page title apart from its content.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    layout->addWidget(title);
    layout->addSpacing(8);
    *content = layout;
    return widget;
}

// A titled group of exclusive radio buttons, one per caption, in the given number of columns.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& captions,
                      int columns = 1) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    // The button group makes the radios exclusive and gives each one its caption's index as id.
    // Because it is parented to the box, it is destroyed with the box.
    auto* buttons = new QButtonGroup(group);
    auto* layout = new QGridLayout(group);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], group);
        buttons->addButton(button, i);
        // Fills row by row: with seven captions in two columns, caption index 4 lands in row 2,
        // column 0.
        layout->addWidget(button, i / columns, i % columns);
    }
    return group;
}

void showDatabaseError(const db::Error& error) {
    // Adapts db::guarded's error callback to an error box.
    showError(error.message());
}

QWidget* panel(QWidget* parent, const char* name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TfrmDruckAssistent::TfrmDruckAssistent(TdmVudadov& dm, std::unique_ptr<WizardRoutines> routines,
                                       QWidget* parent)
    : ui::Wizard(parent), m_dm(dm), m_routines(std::move(routines)) {
    setObjectName(QStringLiteral("frmDruckAssistent"));
    setWindowTitle(QStringLiteral("Druckassistent"));
    // The wizard is not translated: its navigation stays German with it.
    constexpr int kGerman = 1031;
    setNavigationLanguage(kGerman);

    // ---- Page 1: welcome ----
    QVBoxLayout* content = nullptr;
    LMDAssistPage1 =
        makePage("LMDAssistPage1", QStringLiteral("Willkommen beim\nKolvu Druckassistenten"), &content);
    content->addWidget(note(
        LMDAssistPage1, QStringLiteral("Der Assistent führt Sie in drei Schritten zu Ihrem Ausdruck:\n\n"
                                       "Schritt 1: Sie wählen die Vorlage, also was gedruckt werden soll.\n"
                                       "Schritt 2: Sie wählen die Daten, die gedruckt werden.\n"
                                       "Schritt 3: Sie wählen die Ausgabe: Drucker, Vorschau, "
                                       "Bearbeiten der Vorlage oder Export.\n\n"
                                       "Klicken Sie auf \"Weiter\", um zu beginnen.")));
    content->addStretch();

    // ---- Page 2: the template ----
    LMDAssistPage2 = makePage("LMDAssistPage2", QStringLiteral("Schritt 1\nAuswahl der Vorlage"), &content);
    // The list choices come from makeListRadios and listRadios; Mahnungen and Ersatz belong to
    // this wizard alone.
    makeListRadios(LMDAssistPage2);
    rbMahnungen = makeRadio(LMDAssistPage2, "rbMahnungen", QStringLiteral("Mahnungen"));
    rbErsatz = makeRadio(LMDAssistPage2, "rbErsatz", QStringLiteral("Ersatz"));
    // A single button group spans every template choice across the grid, so choosing one clears
    // the others.
    m_templates = new QButtonGroup(this);
    auto* choices = new QGridLayout;
    const QList<QRadioButton*> templates = listRadios() + QList<QRadioButton*>{rbMahnungen, rbErsatz};
    for (int i = 0; i < templates.size(); ++i) {
        m_templates->addButton(templates[i]);
        // Fills column by column, five per column: the choice at index 6 goes to row 1 of column
        // 1.
        choices->addWidget(templates[i], i % 5, i / 5);
    }
    content->addLayout(choices);
    content->addSpacing(8);
    content->addWidget(note(LMDAssistPage2, QStringLiteral("Wählen Sie, was gedruckt werden soll.")));
    content->addStretch();

    // ---- Page 3: the data ----
    LMDAssistPage3 = makePage("LMDAssistPage3", QStringLiteral("Schritt 2\nAuswahl der Daten"), &content);
    auto* panels = new QVBoxLayout;
    // Stretch factor 1 gives the panel area the page's spare height above the filter box.
    content->addLayout(panels, 1);

    PanelAusleihe = panel(LMDAssistPage3, "PanelAusleihe");
    {
        auto* grid = new QGridLayout(PanelAusleihe);
        cbVorALDatum =
            makeCheck(PanelAusleihe, "cbVorALDatum", QStringLiteral("nur Bücher ausgeben, vor dem"));
        // Ticked by default, so the before-date applies unless the user unticks it.
        cbVorALDatum->setChecked(true);
        DateAuslVor = makeDateEdit(PanelAusleihe, "DateAuslVor");
        cbKlasse = makeCheck(PanelAusleihe, "cbKlasse", QStringLiteral("nur für Klasse "));
        EdKlasse = new QLineEdit(PanelAusleihe);
        EdKlasse->setObjectName(QStringLiteral("EdKlasse"));
        EdKlasse->setMaxLength(10);
        // Stays disabled until cbKlasse is ticked; the connection below keeps the two in step.
        EdKlasse->setEnabled(false);
        grid->addWidget(cbVorALDatum, 0, 0);
        grid->addWidget(DateAuslVor, 0, 1);
        grid->addWidget(ui::makeLabel(PanelAusleihe, QString(), QStringLiteral("ausgeliehen wurden")), 0, 2);
        grid->addWidget(cbKlasse, 1, 0);
        grid->addWidget(EdKlasse, 1, 1);
        grid->addWidget(note(PanelAusleihe, QStringLiteral("Ohne Datum werden die Bücher ausgegeben, deren "
                                                           "Leihfrist überschritten ist.")),
                        2, 0, 1, 3);
        grid->setColumnStretch(3, 1);
        grid->setRowStretch(3, 1);
        connect(cbKlasse, &QCheckBox::toggled, this, &TfrmDruckAssistent::cbKlasseClick);
    }

    PanelInventar = panel(LMDAssistPage3, "PanelInventar");
    {
        auto* row = new QHBoxLayout(PanelInventar);
        RadioGroup1 =
            radioGroup(PanelInventar, "RadioGroup1", QStringLiteral("Ausgabe sortiert nach"),
                       {QStringLiteral("Inventar-Nr."), QStringLiteral("Barcode"), QStringLiteral("Autor"),
                        QStringLiteral("Titel"), QStringLiteral("Antolin-Lesehäufigkeit"),
                        QStringLiteral("Schulfach"), QStringLiteral("Rückenlabel")},
                       2);
        rgInventurListenTyp =
            radioGroup(PanelInventar, "rgInventurListenTyp", QStringLiteral("Listentyp"),
                       {QStringLiteral("Liste zum Ausfüllen"), QStringLiteral("Ergebnisliste")});
        // Result list is preselected. Captions are compared as text in dispatch(), so renaming one
        // here also changes what dispatch passes or decides.
        chooseCaption(rgInventurListenTyp, QStringLiteral("Ergebnisliste"));
        row->addWidget(RadioGroup1, 2);
        row->addWidget(rgInventurListenTyp, 1, Qt::AlignTop);
    }

    PanelListe = panel(LMDAssistPage3, "PanelListe");
    {
        auto* layout = new QVBoxLayout(PanelListe);
        layout->addWidget(
            note(PanelListe, QStringLiteral("Die Leserliste führt alle aktiven Leser nach Klassen "
                                            "geordnet auf. Mit \"nur markierte Datensätze\" "
                                            "werden nur die markierten Leser ausgegeben.")));
        layout->addStretch();
    }

    PanelKarten = panel(LMDAssistPage3, "PanelKarten");
    {
        auto* layout = new QVBoxLayout(PanelKarten);
        cbGroupByKlasse = makeCheck(PanelKarten, "cbGroupByKlasse", QStringLiteral("Gruppiert nach Klasse"));
        cbGroupByKlasse->setChecked(true);
        layout->addWidget(cbGroupByKlasse);
        layout->addWidget(
            note(PanelKarten, QStringLiteral("Es werden die Karten aller aktiven Leser mit Barcode "
                                             "gedruckt, mit \"nur markierte Datensätze\" nur die "
                                             "der markierten Leser.")));
        layout->addStretch();
    }

    PanelBuchCodes = panel(LMDAssistPage3, "PanelBuchCodes");
    {
        auto* grid = new QGridLayout(PanelBuchCodes);
        seStart = new QSpinBox(PanelBuchCodes);
        seStart->setObjectName(QStringLiteral("seStart"));
        seStart->setRange(0, 100000);
        seAnzahl = new QSpinBox(PanelBuchCodes);
        seAnzahl->setObjectName(QStringLiteral("seAnzahl"));
        // The count starts at 40 and the arrows step by 4 (44, 48 …). A value typed within the
        // range is kept as typed.
        seAnzahl->setRange(40, 100000);
        seAnzahl->setSingleStep(4);
        seAnzahl->setValue(40);
        grid->addWidget(ui::makeLabel(PanelBuchCodes, QString(), QStringLiteral("erste laufende Nr")), 0, 0);
        grid->addWidget(seStart, 0, 1);
        grid->addWidget(ui::makeLabel(PanelBuchCodes, QString(), QStringLiteral("Anzahl")), 1, 0);
        grid->addWidget(seAnzahl, 1, 1);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(2, 1);
    }

    PanelStatistik = panel(LMDAssistPage3, "PanelStatistik");
    {
        auto* grid = new QGridLayout(PanelStatistik);
        dateStatVon = makeDateEdit(PanelStatistik, "dateStatVon");
        dateStatBis = makeDateEdit(PanelStatistik, "dateStatBis");
        grid->addWidget(ui::makeLabel(PanelStatistik, QString(), QStringLiteral("zwischen")), 0, 0);
        grid->addWidget(dateStatVon, 0, 1);
        grid->addWidget(ui::makeLabel(PanelStatistik, QString(), QStringLiteral("und")), 0, 2);
        grid->addWidget(dateStatBis, 0, 3);
        auto* sex = new QGroupBox(QStringLiteral("Geschlecht"), PanelStatistik);
        sex->setObjectName(QStringLiteral("GroupBox1"));
        auto* sexLayout = new QVBoxLayout(sex);
        cbAlleLeser = makeRadio(sex, "cbAlleLeser", QStringLiteral("Alle Leser"));
        cbnurWeiblich = makeRadio(sex, "cbnurWeiblich", QStringLiteral("nur Leserinnen"));
        cbNurLeser = makeRadio(sex, "cbNurLeser", QStringLiteral("nur Leser"));
        cbAlleLeser->setChecked(true);
        for (QRadioButton* button : {cbAlleLeser, cbnurWeiblich, cbNurLeser}) {
            sexLayout->addWidget(button);
            // Wired to clicked, which fires only on a user's click, so the setChecked above does
            // not run cbAlleLeserClick.
            connect(button, &QRadioButton::clicked, this, [this, button] { cbAlleLeserClick(button); });
        }
        grid->addWidget(sex, 1, 0, 1, 4);
        grid->setColumnStretch(4, 1);
        grid->setRowStretch(2, 1);
    }

    PanelSchulvudadov = panel(LMDAssistPage3, "PanelSchulvudadov");
    {
        auto* grid = new QGridLayout(PanelSchulvudadov);
        cbSBSeit =
            makeCheck(PanelSchulvudadov, "cbSBSeit", QStringLiteral("nur Bücher ausgeben, die seit dem"));
        cbSBSeit->setChecked(true);
        DateSBVor = makeDateEdit(PanelSchulvudadov, "DateSBVor");
        cbAlsLeihschein = makeCheck(PanelSchulvudadov, "cbAlsLeihschein",
                                    QStringLiteral("als Lehrmittel-Leihschein ausgeben"));
        edLeihscheinKlasse = new QLineEdit(PanelSchulvudadov);
        edLeihscheinKlasse->setObjectName(QStringLiteral("edLeihscheinKlasse"));
        edLeihscheinKlasse->setMaxLength(10);
        grid->addWidget(cbSBSeit, 0, 0);
        grid->addWidget(DateSBVor, 0, 1);
        grid->addWidget(ui::makeLabel(PanelSchulvudadov, QString(), QStringLiteral("ausgeliehen wurden")), 0,
                        2);
        grid->addWidget(
            note(PanelSchulvudadov,
                 QStringLiteral("Die Liste der Schulbücher enthält die seit dem angegebenen Datum "
                                "ausgeliehenen Schulbücher, nach Klassen und Schülern geordnet.")),
            1, 0, 1, 4);
        grid->addWidget(cbAlsLeihschein, 2, 0, 1, 3);
        grid->addWidget(ui::makeLabel(PanelSchulvudadov, QString(), QStringLiteral("für Klasse")), 3, 0,
                        Qt::AlignRight);
        grid->addWidget(edLeihscheinKlasse, 3, 1);
        // dispatch enforces this note: a Leihschein with an empty class is refused.
        grid->addWidget(note(PanelSchulvudadov, QStringLiteral("Für Lehrmittel-Leihscheine MUSS hier etwas "
                                                               "eingegeben werden!")),
                        4, 0, 1, 4);
        grid->setColumnStretch(3, 1);
        grid->setRowStretch(5, 1);
    }

    PanelMahnung = panel(LMDAssistPage3, "PanelMahnung");
    {
        auto* grid = new QGridLayout(PanelMahnung);
        DateMahnVor = makeDateEdit(PanelMahnung, "DateMahnVor");
        cbAuchLernmittel =
            makeCheck(PanelMahnung, "cbAuchLernmittel", QStringLiteral("auch Lernmittel mahnen"));
        rgSort = radioGroup(PanelMahnung, "rgSort", QStringLiteral("Sortierung"),
                            {QStringLiteral("Name"), QStringLiteral("Klasse + Name")});
        // dispatch maps exactly "Name" to DunningOrder::Name and any other caption, including
        // none, to KlasseName.
        chooseCaption(rgSort, QStringLiteral("Name"));
        grid->addWidget(ui::makeLabel(PanelMahnung, QString(), QStringLiteral("Bücher die vor dem ")), 0, 0);
        grid->addWidget(DateMahnVor, 0, 1);
        grid->addWidget(ui::makeLabel(PanelMahnung, QString(), QStringLiteral("ausgeliehen wurden anmahnen")),
                        0, 2);
        grid->addWidget(cbAuchLernmittel, 1, 0, 1, 3);
        grid->addWidget(rgSort, 2, 0, 1, 2);
        grid->setColumnStretch(3, 1);
        grid->setRowStretch(3, 1);
    }

    PanelErsatz = panel(LMDAssistPage3, "PanelErsatz");
    {
        auto* layout = new QVBoxLayout(PanelErsatz);
        RadioGroup2 =
            new QGroupBox(QStringLiteral("Kennzeichen für die zu mahnenden Medien auswählen: "), PanelErsatz);
        RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
        // Left empty here; VormerkenShow fills this grid from the database each time page three is
        // shown for Ersatz.
        new QGridLayout(RadioGroup2);
        // In this group a button's id is its flag number, which chosenFlag reads back.
        m_flags = new QButtonGroup(this);
        layout->addWidget(RadioGroup2);
        layout->addWidget(
            note(PanelErsatz, QStringLiteral("Der Ersatzbrief geht an den Leser, der das Medium "
                                             "zuletzt zurückgegeben hat.")));
        layout->addStretch();
    }

    // Each template choice needs an entry here, or page three shows no options panel for it. The
    // order of the entries is the order the panels are stacked in.
    m_panels = {{rbAusleihe, PanelAusleihe},
                {rbInventar, PanelInventar},
                {rbListe, PanelListe},
                {rbKarten, PanelKarten},
                {rbBuchcodes, PanelBuchCodes},
                {rbStatistik, PanelStatistik},
                {rbSchulvudadov, PanelSchulvudadov},
                {rbMahnungen, PanelMahnung},
                {rbErsatz, PanelErsatz}};
    for (const auto& [button, p] : m_panels) {
        panels->addWidget(p);
        // Every panel starts hidden; LMDAssistPage3BeforeShowPage reveals the chosen one.
        p->hide();
    }

    auto* filters = new QGroupBox(QStringLiteral("Filter"), LMDAssistPage3);
    filters->setObjectName(QStringLiteral("GroupBox2"));
    auto* filterGrid = new QGridLayout(filters);
    cbNurMarkierte = makeCheck(filters, "cbNurMarkierte", QStringLiteral("nur markierte Datensätze"));
    // The tooltip tells which printouts use this filter; dispatch passes it to Ausleihe, Inventar,
    // Liste, Karten and the plain Schulvudadov list.
    cbNurMarkierte->setToolTip(QStringLiteral("Leserliste und Bibliothekskarten: nur für markierte Personen "
                                              "ausgeben\nInventarliste: nur markierte Bücher ausgeben"));
    cbnurAntolin = makeCheck(filters, "cbnurAntolin", QStringLiteral("nur Antolin-Bücher"));
    cbNurDubletten = makeCheck(filters, "cbNurDubletten", QStringLiteral("nur Dubletten"));
    cbnurSchulbuch = makeCheck(filters, "cbnurSchulbuch", QStringLiteral("nur Schulbücher"));
    cbNurImBestand = makeCheck(filters, "cbNurImBestand", QStringLiteral("nur nicht verliehene Bücher"));
    cbNurAusgelistete = makeCheck(filters, "cbNurAusgelistete", QStringLiteral("nur ausgelistete Bücher"));
    cbKeinSchulbuch = makeCheck(filters, "cbKeinSchulbuch", QStringLiteral("keine Schulbücher"));
    const QList<QCheckBox*> boxes = {cbNurMarkierte, cbnurAntolin,      cbNurDubletten, cbnurSchulbuch,
                                     cbNurImBestand, cbNurAusgelistete, cbKeinSchulbuch};
    for (int i = 0; i < boxes.size(); ++i) {
        // Three filter boxes per row, filled row by row.
        filterGrid->addWidget(boxes[i], i / 3, i % 3);
    }
    content->addWidget(filters);

    // ---- Page 4: the output ----
    LMDAssistPage4 = makePage("LMDAssistPage4", QStringLiteral("Schritt 3\nAusgabe der Daten"), &content);
    rbDrucken = makeRadio(LMDAssistPage4, "rbDrucken", QStringLiteral("Drucken"));
    rbVorschau = makeRadio(LMDAssistPage4, "rbVorschau", QStringLiteral("Vorschau"));
    rbBearbeiten = makeRadio(LMDAssistPage4, "rbBearbeiten", QStringLiteral("Bearbeiten"));
    rbExport = makeRadio(LMDAssistPage4, "rbExport", QStringLiteral("Export"));
    rbDrucken->setChecked(true);
    rbBearbeiten->setToolTip(QStringLiteral("Die Druckvorlage im Vorlagen-Editor öffnen"));
    rbExport->setToolTip(QStringLiteral("Die Daten als CSV-Datei speichern"));
    auto* outputs = new QButtonGroup(this);
    for (QRadioButton* button : {rbDrucken, rbVorschau, rbBearbeiten, rbExport}) {
        outputs->addButton(button);
        content->addWidget(button);
    }
    content->addSpacing(8);
    content->addWidget(
        note(LMDAssistPage4, QStringLiteral("Klicken Sie auf \"Fertig stellen\", um die Ausgabe "
                                            "zu starten.")));
    content->addStretch();

    for (QWidget* p : {LMDAssistPage1, LMDAssistPage2, LMDAssistPage3, LMDAssistPage4}) {
        addPage(p);
    }
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // Places the bar under the pages in the wizard's own layout; the cast requires ui::Wizard's
    // layout to be a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(ProgressBar1);
    resize(640, 500);
}

TfrmDruckAssistent::~TfrmDruckAssistent() = default;

QString TfrmDruckAssistent::chosenCaption(const QGroupBox* group) {
    // Returns the text of the first checked radio in the box, or an empty string when none is
    // checked.
    for (const QRadioButton* button : group->findChildren<QRadioButton*>()) {
        if (button->isChecked()) {
            return button->text();
        }
    }
    return {};
}

void TfrmDruckAssistent::chooseCaption(QGroupBox* group, const QString& caption) {
    for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
        // Checks every radio whose text equals caption; an unknown caption changes nothing.
        if (button->text() == caption) {
            button->setChecked(true);
        }
    }
}

void TfrmDruckAssistent::formCreate() {
    centreOnDesktop();
}

void TfrmDruckAssistent::formActivate() {
    const QDate today = Clock::today();
    for (QDateEdit* edit : {dateStatVon, dateStatBis, DateAuslVor, DateMahnVor, DateSBVor}) {
        // Dates are shown in the current short date format, which is the form dispatch passes on
        // as text.
        edit->setDisplayFormat(Formats::current().shortDateFormat);
    }
    // Reset relative to today on every activation: statistics cover 365 days back, loans 21 days,
    // dunning 42 days, school books 21 days.
    dateStatVon->setDate(today.addDays(-365));
    dateStatBis->setDate(today);
    DateAuslVor->setDate(today.addDays(-21));
    DateMahnVor->setDate(today.addDays(-42));
    DateSBVor->setDate(today.addDays(-21));
    chooseCaption(RadioGroup1, QStringLiteral("Inventar-Nr."));
    // One past the last label number. If the database fails, a message is shown and the spin box
    // keeps its value.
    db::guarded([this] { seStart->setValue(lastLabelNumber(m_dm) + 1); }, showDatabaseError);
    rbBearbeiten->setEnabled(m_dm.VorgabenRecht);
    // Without the edit right, a Bearbeiten choice left over from before falls back to Drucken, so
    // a disabled option is never the chosen one.
    if (!rbBearbeiten->isEnabled() && rbBearbeiten->isChecked()) {
        rbDrucken->setChecked(true);
    }
}

bool TfrmDruckAssistent::formCloseQuery() {
    // Closing during the statistics stops the loop; the wizard closes once it has printed.
    if (m_busy) {
        // Raises the flag that progress.cancelled reports and refuses this close; once the loop
        // has stopped, the wizard can be closed.
        m_cancel = true;
        return false;
    }
    return true;
}

void TfrmDruckAssistent::cbKlasseClick() {
    EdKlasse->setEnabled(cbKlasse->isChecked());
}

void TfrmDruckAssistent::cbAlleLeserClick(QRadioButton* sender) {
    // Passed as-is to PrintAusleihStatistik: "M" for nur Leser, "W" for nur Leserinnen, empty for
    // all readers.
    if (sender == cbNurLeser) {
        GeschlechtFilter = QStringLiteral("M");
    } else if (sender == cbnurWeiblich) {
        GeschlechtFilter = QStringLiteral("W");
    } else {
        GeschlechtFilter.clear();
    }
}

void TfrmDruckAssistent::pageBeforeShow(int index) {
    // Only the data page needs preparing before it is shown.
    if (index == DataPage) {
        LMDAssistPage3BeforeShowPage();
    }
}

void TfrmDruckAssistent::LMDAssistPage3BeforeShowPage() {
    for (const auto& [button, p] : m_panels) {
        // Hiding every panel first means the panel of an earlier choice disappears when the user
        // goes back and picks another.
        p->hide();
    }
    for (const auto& [button, p] : m_panels) {
        if (!button->isChecked()) {
            continue;
        }
        if (button == rbErsatz) {
            // Flags are reread on every visit. On a database error a message is shown and the
            // panel still appears.
            db::guarded([this] { VormerkenShow(); }, showDatabaseError);
        }
        p->show();
    }
}

void TfrmDruckAssistent::VormerkenShow() {
    // Remembers the checked flag number, so the same flag is checked again after the rebuild if it
    // still exists; with none checked the id is -1.
    const int chosen = m_flags->checkedId();
    auto* grid = static_cast<QGridLayout*>(RadioGroup2->layout());
    for (QAbstractButton* button : m_flags->buttons()) {
        // The button is taken out of the group before it is deleted.
        m_flags->removeButton(button);
        delete button;
    }
    const std::vector<FlagChoice> flags = namedFlags(m_dm);
    for (size_t i = 0; i < flags.size(); ++i) {
        auto* button = new QRadioButton(flags[i].caption, RadioGroup2);
        // Each name is built from the flag number, for example Flag3.
        button->setObjectName(QStringLiteral("Flag%1").arg(flags[i].number));
        m_flags->addButton(button, flags[i].number);
        // Two flags per row, filled row by row.
        grid->addWidget(button, int(i / 2), int(i % 2));
        button->setChecked(flags[i].number == chosen);
    }
}

FlagChoice TfrmDruckAssistent::chosenFlag() const {
    QAbstractButton* button = m_flags->checkedButton();
    if (!button) {
        return {};
    }
    return {m_flags->id(button), button->text()};
}

bool TfrmDruckAssistent::pageNext(int index) {
    if (index == DataPage && rbErsatz->isChecked() && chosenFlag().number == 0) {
        // A letter for "no flag" would pick copies at random.
        showInfo(m_flags->buttons().isEmpty() ? S(60767) : S(60768));
        return false;
    }
    return true;
}

// Drucken is the fallback when no other output radio is checked.
OutputMode TfrmDruckAssistent::outputMode() const {
    if (rbVorschau->isChecked()) {
        return OutputMode::Vorschau;
    }
    if (rbBearbeiten->isChecked()) {
        return OutputMode::Bearbeiten;
    }
    if (rbExport->isChecked()) {
        return OutputMode::Export;
    }
    return OutputMode::Print;
}

void TfrmDruckAssistent::wizardCompleted() {
    // Ignored while statistics run, so a second Finish cannot start another run.
    if (m_busy) {
        return;
    }
    const OutputMode mode = outputMode();
    // A database error is shown and the wizard stays open; anything else closes it.
    if (db::guarded([&] { dispatch(mode); }, showDatabaseError)) {
        done(ui::ModalResult::Ok);
    }
}

void TfrmDruckAssistent::wizardCancel() {
    if (m_busy) {
        m_cancel = true;
        return;
    }
    done(ui::ModalResult::Cancel);
}

void TfrmDruckAssistent::dispatch(OutputMode mode) {
    WizardRoutines& r = *m_routines;
    // Exactly one branch runs, chosen by the checked template. Dates are passed as the text shown,
    // in the current short date format.
    if (rbAusleihe->isChecked()) {
        r.PrintOffeneAusleihe(this, DateAuslVor->text(), mode, cbNurMarkierte->isChecked(),
                              cbKeinSchulbuch->isChecked(), cbVorALDatum->isChecked(), EdKlasse->text());
    } else if (rbMahnungen->isChecked()) {
        r.Printmahnungen(this, DateMahnVor->text(), mode, cbAuchLernmittel->isChecked(),
                         chosenCaption(rgSort) == QLatin1String("Name") ? DunningOrder::Name
                                                                        : DunningOrder::KlasseName);
    } else if (rbInventar->isChecked()) {
        r.PrintInventar(this, chosenCaption(RadioGroup1), mode,
                        {.markedOnly = cbNurMarkierte->isChecked(),
                         .antolinOnly = cbnurAntolin->isChecked(),
                         .duplicatesOnly = cbNurDubletten->isChecked(),
                         .schoolBooksOnly = cbnurSchulbuch->isChecked(),
                         .notLentOnly = cbNurImBestand->isChecked(),
                         .delistedOnly = cbNurAusgelistete->isChecked(),
                         .resultList = chosenCaption(rgInventurListenTyp) == QLatin1String("Ergebnisliste")});
    } else if (rbListe->isChecked()) {
        r.PrintSchuelerliste(this, mode, cbNurMarkierte->isChecked());
    } else if (rbKarten->isChecked()) {
        r.PrintBibliothekskarten(this, mode, cbNurMarkierte->isChecked(), cbGroupByKlasse->isChecked());
    } else if (rbBuchcodes->isChecked()) {
        r.PrintBuchCodes(this, seStart->value(), seAnzahl->value(), mode);
    } else if (rbSchulvudadov->isChecked() && cbAlsLeihschein->isChecked()) {
        const QString klasse = edLeihscheinKlasse->text().trimmed();
        // The message is shown, and dispatch returns normally, so wizardCompleted still closes the
        // wizard.
        if (klasse.isEmpty()) {
            showInfo(S(60769));
            return;
        }
        r.PrintLeihschein_Klasse(this, klasse, mode);
    } else if (rbSchulvudadov->isChecked()) {
        const bool since = cbSBSeit->isChecked();
        // With cbSBSeit unticked, the text is passed empty and the date null.
        r.PrintSchulvudadov(this, mode, cbNurMarkierte->isChecked(), since ? DateSBVor->text() : QString(),
                            since ? DateSBVor->date() : QDate());
    } else if (rbStatistik->isChecked()) {
        printStatistics(mode);
    } else if (rbErsatz->isChecked()) {
        r.PrintErsatz(this, mode, chosenFlag());
    }
}

void TfrmDruckAssistent::printStatistics(OutputMode mode) {
    // m_busy blocks Finish and turns Cancel or a close request into a cancel; the scope guard
    // undoes all of this even if PrintAusleihStatistik throws.
    m_busy = true;
    m_cancel = false;
    setNavigationEnabled(false);
    StatisticsProgress progress;
    progress.start = [this](int maximum) {
        // At least 1, because a 0..0 range makes QProgressBar show a busy indicator instead of
        // progress.
        ProgressBar1->setRange(0, std::max(maximum, 1));
        ProgressBar1->setValue(0);
    };
    progress.step = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
    progress.cancelled = [this] {
        // Handling pending events lets Cancel clicks reach wizardCancel and the bar repaint while
        // the loop runs.
        QApplication::processEvents();
        return m_cancel;
    };
    const auto restore = qScopeGuard([this] {
        m_busy = false;
        setNavigationEnabled(true);
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
    });
    m_routines->PrintAusleihStatistik(this, GeschlechtFilter, dateStatVon->date(), dateStatBis->date(),
                                      progress, mode);
}

} // namespace kolvu
