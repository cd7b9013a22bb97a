/*
 * Builds and runs the list-printing form: a group of list radios from ListRadios, a grid of option
 * controls, four output buttons, a status label and a progress bar. Clicking a list radio first
 * disables every option through HideOptionen, then enables only the ones that list reads. An
 * output button turns itself into an OutputMode, and ButtonClick then calls the ListPrinting
 * routine for the checked list with the current option values, inside db::guarded. m_busy turns
 * away a second print while one runs. m_cancel is set by Schließen or by closing, and the
 * statistics loop polls it between events.
 */
#include "reports/TfrmDrucken.h"

#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "reports/PrintControls.h"
#include "reports/ReportRunner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kolvu {

// m_lists is built from the same dm and runner the form keeps. Every control exists before the
// layouts near the end place it.
TfrmDrucken::TfrmDrucken(TdmVudadov& dm, ReportRunner& runner, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_runner(runner), m_lists(dm, runner) {
    setObjectName(QStringLiteral("frmDrucken"));
    setWindowTitle(QStringLiteral("Listendruck"));
    setWindowName(QStringLiteral("Drucken"));

    GroupBox1 = new QGroupBox(QStringLiteral("Daten auswählen : "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // makeListRadios creates the radios that listRadios() returns and that ButtonClick tests
    // (rbAusleihe, rbInventar and so on). Because they all join one exclusive QButtonGroup, at
    // most one list is checked.
    makeListRadios(GroupBox1);
    m_listGroup = new QButtonGroup(this);
    auto* lists = new QVBoxLayout(GroupBox1);
    for (QRadioButton* button : listRadios()) {
        m_listGroup->addButton(button);
        lists->addWidget(button);
    }
    lists->addStretch();

    cbNurMarkierte = makeCheck(this, "cbNurMarkierte", QStringLiteral("nur markierte Datensätze"));
    cbNurMarkierte->setToolTip(
        QStringLiteral("Schülerliste und Bibliothekskarten: nur für markierte Personen "
                       "ausgeben\nInventarliste: nur markierten Bücher ausgeben"));
    cbAusleiheVorDatum = makeCheck(this, "cbAusleiheVorDatum", QStringLiteral("vor dem"));
    // PrintOffeneAusleihe gets this box's state together with DateEdit1's text, so the date only
    // applies when the box is checked.
    cbAusleiheVorDatum->setChecked(true);
    DateEdit1 = makeDateEdit(this, "DateEdit1");

    // sortCaption() hands these captions to PrintInventar word for word, so renaming a caption
    // changes what that routine receives.
    RadioGroup2 = new QGroupBox(QStringLiteral("Sortierung"), this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    m_sortGroup = new QButtonGroup(this);
    auto* sorts = new QHBoxLayout(RadioGroup2);
    for (const QString& caption :
         {QStringLiteral("Inventar-Nr."), QStringLiteral("Autor"), QStringLiteral("Titel")}) {
        auto* button = new QRadioButton(caption, RadioGroup2);
        m_sortGroup->addButton(button);
        sorts->addWidget(button);
    }

    cbGroupByKlasse = makeCheck(this, "cbGroupByKlasse", QStringLiteral("Gruppiert nach Klasse"));
    cbGroupByKlasse->setChecked(true);
    lblLfdNr = ui::makeLabel(this, QStringLiteral("lblLfdNr"), QStringLiteral("Laufende Nr "));
    seStart = new QSpinBox(this);
    seStart->setObjectName(QStringLiteral("seStart"));
    // ButtonClick clamps the next number it writes back to this maximum of 100000.
    seStart->setRange(0, 100000);
    lblAnzahl = ui::makeLabel(this, QStringLiteral("lblAnzahl"), QStringLiteral("Anzahl"));
    seAnzahl = new QSpinBox(this);
    seAnzahl->setObjectName(QStringLiteral("seAnzahl"));
    // The count starts at 40 and the arrows move it in fours (40, 44, 48 ...). It can never go
    // below 40.
    seAnzahl->setRange(40, 100000);
    seAnzahl->setSingleStep(4);
    seAnzahl->setValue(40);
    auto* zwischen = ui::makeLabel(this, QStringLiteral("Label3"), QStringLiteral("zwischen"));
    DateEdit2 = makeDateEdit(this, "DateEdit2");
    auto* und = ui::makeLabel(this, QStringLiteral("Label4"), QStringLiteral("und"));
    DateEdit3 = makeDateEdit(this, "DateEdit3");
    cbNurAntolin = makeCheck(this, "cbNurAntolin", QStringLiteral("nur Antolin-Bücher"));
    // Only the Inventar list shows this box. listChosen shows it, and HideOptionen hides it again
    // for every other list.
    cbNurAntolin->hide();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    Label5 = ui::makeLabel(this, QStringLiteral("Label5"));

    btnDrucken = ui::makeButton(this, QStringLiteral("btnDrucken"), QStringLiteral("Drucken"));
    btnVorschau = ui::makeButton(this, QStringLiteral("btnVorschau"), QStringLiteral("Vorschau"));
    btnBearbeiten = ui::makeButton(this, QStringLiteral("btnBearbeiten"), QStringLiteral("Bearbeiten"));
    btnExport = ui::makeButton(this, QStringLiteral("btnExport"), QStringLiteral("Export"));
    btnCancel = ui::makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Schließen"));

    auto* options = new QGridLayout;
    int row = 0;
    options->addWidget(cbNurMarkierte, row++, 0, 1, 4);
    options->addWidget(cbAusleiheVorDatum, row, 0);
    options->addWidget(DateEdit1, row++, 1);
    options->addWidget(RadioGroup2, row++, 0, 1, 4);
    options->addWidget(cbNurAntolin, row++, 0, 1, 4);
    options->addWidget(cbGroupByKlasse, row++, 0, 1, 4);
    options->addWidget(lblLfdNr, row, 0);
    options->addWidget(seStart, row, 1);
    options->addWidget(lblAnzahl, row, 2);
    options->addWidget(seAnzahl, row++, 3);
    options->addWidget(zwischen, row, 0);
    options->addWidget(DateEdit2, row, 1);
    options->addWidget(und, row, 2);
    options->addWidget(DateEdit3, row++, 3);
    // Here row is 7, one past the seven filled rows (0 to 6). That empty row takes the spare
    // height and keeps the options at the top.
    options->setRowStretch(row, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    top->addLayout(options, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btnDrucken, btnVorschau, btnBearbeiten, btnExport}) {
        buttons->addWidget(button);
        // Each lambda captures its own button, so ButtonClick can tell which output mode was asked
        // for. btnCancel is connected separately and never reaches ButtonClick.
        connect(button, &QPushButton::clicked, this, [this, button] { ButtonClick(button); });
    }
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDrucken::btnCancelClick);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addWidget(Label5);
    layout->addWidget(ProgressBar1);

    // Only buttonClicked drives listChosen. Checking a radio from code with setChecked leaves the
    // enabled options as they were.
    connect(m_listGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* button) { listChosen(static_cast<QRadioButton*>(button)); });
    setCancelButton(btnCancel);
    resize(620, 420);
}

TfrmDrucken::~TfrmDrucken() = default;

void TfrmDrucken::formCreate() {
    if (!loadWindowPosition()) {
        centreOnDesktop();
    }
}

// This runs on every activation, so the dates, the sort choice and the next barcode number are
// reset each time the form comes to the front. The display format is set before the dates so they
// appear in the current short format.
void TfrmDrucken::formActivate() {
    const QDate today = Clock::today();
    for (QDateEdit* edit : {DateEdit1, DateEdit2, DateEdit3}) {
        edit->setDisplayFormat(Formats::current().shortDateFormat);
    }
    // DateEdit1 starts one week before today, and the statistics range (DateEdit2 to DateEdit3)
    // covers the last 365 days up to today.
    DateEdit1->setDate(today.addDays(-7));
    DateEdit2->setDate(today.addDays(-365));
    DateEdit3->setDate(today);
    m_sortGroup->buttons().first()->setChecked(true);
    // The next barcode is one past the last one stored, for example 1207 after 1206.
    db::guarded([this] { seStart->setValue(m_lists.lastBarcode() + 1); });
    rbSchulvudadov->setVisible(true);
    rbSchulvudadov->setEnabled(true);
    // Bearbeiten is only usable when the data module grants VorgabenRecht.
    btnBearbeiten->setEnabled(m_dm.VorgabenRecht);
}

bool TfrmDrucken::formCloseQuery() {
    // Closing during the statistics stops the loop; the form stays alive for it.
    m_cancel = true;
    // Closing is always allowed; setting the flag is the only thing this does.
    return true;
}

void TfrmDrucken::formClose() {
    saveWindowPosition();
}

// close() runs formCloseQuery as well, which sets the flag a second time.
void TfrmDrucken::btnCancelClick() {
    m_cancel = true;
    close();
}

QString TfrmDrucken::sortCaption() const {
    QAbstractButton* checked = m_sortGroup->checkedButton();
    // With no sort button checked, this returns an empty caption.
    return checked ? checked->text() : QString();
}

// The buttons are compared by exact text. An unknown caption checks nothing and leaves the current
// choice alone.
void TfrmDrucken::setSortCaption(const QString& caption) {
    for (QAbstractButton* button : m_sortGroup->buttons()) {
        if (button->text() == caption) {
            button->setChecked(true);
        }
    }
}

// The controls are disabled rather than hidden, so the layout stays the same. cbNurMarkierte and
// RadioGroup2 are not touched here.
void TfrmDrucken::HideOptionen() {
    for (QWidget* widget : std::initializer_list<QWidget*>{cbAusleiheVorDatum, DateEdit1, cbGroupByKlasse,
                                                           seStart, seAnzahl, DateEdit2, DateEdit3}) {
        widget->setEnabled(false);
    }
    cbNurAntolin->hide();
}

// For example, choosing rbBuchcodes leaves seStart and seAnzahl as the only enabled controls among
// those HideOptionen disables. A list with no branch here leaves all of them disabled.
void TfrmDrucken::listChosen(QRadioButton* button) {
    HideOptionen();
    if (button == rbAusleihe) {
        cbAusleiheVorDatum->setEnabled(true);
        DateEdit1->setEnabled(true);
    } else if (button == rbInventar) {
        RadioGroup2->setEnabled(true);
        cbNurAntolin->show();
    } else if (button == rbListe || button == rbKarten) {
        cbGroupByKlasse->setEnabled(true);
    } else if (button == rbBuchcodes) {
        seStart->setEnabled(true);
        seAnzahl->setEnabled(true);
    } else if (button == rbStatistik) {
        DateEdit2->setEnabled(true);
        DateEdit3->setEnabled(true);
    }
}

void TfrmDrucken::ButtonClick(QPushButton* sender) {
    // A sender that is none of the four buttons keeps OutputMode::None.
    OutputMode mode = OutputMode::None;
    if (sender == btnDrucken) {
        mode = OutputMode::Print;
    } else if (sender == btnVorschau) {
        mode = OutputMode::Vorschau;
    } else if (sender == btnBearbeiten) {
        mode = OutputMode::Bearbeiten;
    } else if (sender == btnExport) {
        mode = OutputMode::Export;
    }
    // The statistics loop processes events, so a click can arrive while a print is still running.
    // m_busy turns that click away.
    if (m_busy) {
        return;
    }
    m_busy = true;
    // If the lambda raises a db::Error, the handler shows its message. m_busy is reset after the
    // call in either case.
    db::guarded(
        [&] {
            if (rbAusleihe->isChecked()) {
                m_lists.PrintOffeneAusleihe(this, DateEdit1->text(), mode, cbNurMarkierte->isChecked(), false,
                                            cbAusleiheVorDatum->isChecked(), QString());
            } else if (rbInventar->isChecked()) {
                m_lists.PrintInventar(
                    this, sortCaption(), mode,
                    {.markedOnly = cbNurMarkierte->isChecked(), .antolinOnly = cbNurAntolin->isChecked()},
                    DateEdit1->text());
            } else if (rbListe->isChecked()) {
                m_lists.PrintSchuelerliste(this, mode, cbNurMarkierte->isChecked(),
                                           cbGroupByKlasse->isChecked());
            } else if (rbKarten->isChecked()) {
                m_lists.PrintBibliothekskarten(this, mode, cbNurMarkierte->isChecked(),
                                               cbGroupByKlasse->isChecked());
            } else if (rbBuchcodes->isChecked()) {
                // next starts at the current value so the routine can report where the numbering
                // continues. For example, if it reports 1040, seStart shows 1040, and a reported
                // 100005 is held at 100000.
                int next = seStart->value();
                if (m_lists.PrintBuchCodes(this, seStart->value(), seAnzahl->value(), mode, &next) ||
                    next != seStart->value()) {
                    seStart->setValue(std::min(next, seStart->maximum()));
                }
            } else if (rbStatistik->isChecked()) {
                // The flag is cleared first, so an earlier close or Schließen does not stop this
                // new run.
                m_cancel = false;
                StatisticsProgress progress;
                progress.start = [this](int maximum) {
                    // A maximum of 0 becomes a range of 0 to 1, which gives the bar a non-empty
                    // range.
                    ProgressBar1->setRange(0, std::max(maximum, 1));
                    ProgressBar1->setValue(0);
                };
                progress.step = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
                progress.status = [this](const QString& text) { Label5->setText(text); };
                // Processing events here lets Schließen and window closes run during the loop.
                // They set m_cancel, and the next poll returns it.
                progress.cancelled = [this] {
                    QApplication::processEvents();
                    return m_cancel;
                };
                m_lists.PrintAusleihStatistik(this, QString(), DateEdit2->date(), DateEdit3->date(), progress,
                                              mode);
                // After the run, the bar is reset to an empty 0 to 5 range.
                ProgressBar1->setRange(0, 5);
                ProgressBar1->setValue(0);
            } else if (rbSchulvudadov->isChecked()) {
                m_lists.PrintSchulvudadov(this, mode, cbNurMarkierte->isChecked(), DateEdit1->text());
            }
        },
        [](const db::Error& error) { showError(error.message()); });
    m_busy = false;
}

} // namespace kolvu
