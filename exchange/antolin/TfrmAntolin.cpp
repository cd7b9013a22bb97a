/*
 * Runs the Antolin match as a three-page wizard: the first page gets the list file (downloaded or
 * chosen), the second maps the list's columns and runs the match, and the third shows its figures.
 * Leaving the first page loads the list into m_list and fills the column boxes from its header.
 * Leaving the second page copies the choices into AntolinOptions and calls AntolinMatch::run,
 * whose progress callback redraws the panel, keeps events running and reports a cancel. m_running,
 * m_cancelled and m_closeWanted carry a cancel or close made during the run, because the run can
 * only stop at its next progress call.
 */
#include "exchange/antolin/TfrmAntolin.h"

#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/sys/Shell.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormTranslator.h"
#include "platform/ui/ProgressRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// The progress display is refreshed at these steps (lines, copies), and events
// run at least this often, so that the cancel button answers.
constexpr int kLineStep = 100;
constexpr int kCopyStep = 10;
constexpr int kPumpMs = 25;

QLabel* label(QWidget* parent, const char* name, const char* text, bool bold = false) {
    return ui::makeLabel(parent, QLatin1String(name), utf8(text), bold);
}

// Starts empty; FillFeldCombos fills it with the header's fields once a list is loaded, so an
// index is a column number.
QComboBox* choiceBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(200);
    return box;
}

// Shows the first title's value in the column chosen in the box beside it; set by showPreview.
QLabel* previewLabel(QWidget* parent, const char* name) {
    QLabel* preview = ui::makeLabel(parent, QLatin1String(name));
    preview->setMinimumWidth(180);
    return preview;
}

} // namespace

// The pages are added in order, so their indexes are 0 choice, 1 columns and 2 summary; pageNext
// and setBackAllowed rely on these numbers.
TfrmAntolin::TfrmAntolin(TdmVudadov& dataModule, QWidget* parent)
    : ui::Wizard(parent), m_dm(dataModule), m_lineCaption(S(60931)), m_matchCaption(utf8("Bestandsabgleich")),
      m_fileCaption(utf8("Antolin-Download: ")) {
    setObjectName(QStringLiteral("frmAntolin"));
    setWindowTitle(utf8("Abgleich mit Antolin"));
    setWindowName(WindowName());
    addPage(buildChoicePage());
    addPage(buildColumnPage());
    addPage(buildSummaryPage());
    // The match cannot be undone by going back.
    setBackAllowed(2, false);
    resize(640, 460);
}

TfrmAntolin::~TfrmAntolin() = default;

QWidget* TfrmAntolin::buildChoicePage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("LMDAssistPage1"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(page, "Label1", "Antolin-Liste auswählen", true));
    QLabel* intro =
        label(page, "Label2",
              "Der Abgleich übernimmt die Titel der Antolin-Gesamtliste in Kolvu und kennzeichnet "
              "jedes Buch Ihres Bestandes, das bei Antolin gelistet ist.\n\nDie Liste kann "
              "automatisch aus dem Internet geladen werden. Haben Sie die Datei bereits "
              "heruntergeladen, nehmen Sie das Häkchen weg und wählen Sie die Datei aus.");
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(12);
    cbInternetDownload = new QCheckBox(utf8("Daten automatisch im Internet beziehen"), page);
    cbInternetDownload->setObjectName(QStringLiteral("cbInternetDownload"));
    cbInternetDownload->setChecked(true);
    layout->addWidget(cbInternetDownload);
    auto* fileRow = new QHBoxLayout;
    Label19 = label(page, "Label19", "Antolin-Datei:");
    LMDFileOpenEdit1 = new QLineEdit(page);
    LMDFileOpenEdit1->setObjectName(QStringLiteral("LMDFileOpenEdit1"));
    LMDFileOpenEdit1Button = new QToolButton(page);
    LMDFileOpenEdit1Button->setObjectName(QStringLiteral("LMDFileOpenEdit1Button"));
    LMDFileOpenEdit1Button->setText(QStringLiteral("..."));
    fileRow->addWidget(Label19);
    fileRow->addWidget(LMDFileOpenEdit1, 1);
    fileRow->addWidget(LMDFileOpenEdit1Button);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    connect(cbInternetDownload, &QCheckBox::clicked, this, &TfrmAntolin::cbInternetDownloadClick);
    connect(LMDFileOpenEdit1Button, &QToolButton::clicked, this, &TfrmAntolin::chooseFile);
    // Applies the checkbox's initial checked state, so the file row starts disabled while download
    // is on.
    cbInternetDownloadClick();
    return page;
}

QWidget* TfrmAntolin::buildColumnPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("LMDAssistPage2"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(page, "Label3", "Zuordnung der Spalten prüfen", true));
    QLabel* intro =
        label(page, "Label4",
              "Prüfen Sie, ob die Spalten der Antolin-Liste den Feldern von Kolvu richtig "
              "zugeordnet sind; rechts steht der Inhalt des ersten Titels. Eine falsche Zuordnung "
              "können Sie hier korrigieren.");
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    grid->addWidget(label(page, "Label5", "Kolvu-Feld", true), 0, 0);
    grid->addWidget(label(page, "Label6", "ANTOLIN-Feld", true), 0, 1);
    grid->addWidget(label(page, "Label7", "Inhalt", true), 0, 2);
    cbISBN = choiceBox(page, "cbISBN");
    cbEAN = choiceBox(page, "cbEAN");
    cbDatum = choiceBox(page, "cbDatum");
    cbAnzahl = choiceBox(page, "cbAnzahl");
    lblISBN = previewLabel(page, "lblISBN");
    lblEAN = previewLabel(page, "lblEAN");
    lblDatum = previewLabel(page, "lblDatum");
    lblAnzahl = previewLabel(page, "lblAnzahl");
    const struct {
        const char* name;
        const char* text;
        QComboBox* box;
        QLabel* preview;
    } rows[] = {{"Label8", "ISBN", cbISBN, lblISBN},
                {"Label9", "EAN (ISBN13)", cbEAN, lblEAN},
                {"Label10", "Aufnahmedatum", cbDatum, lblDatum},
                {"Label11", "bisher gelesen", cbAnzahl, lblAnzahl}};
    // Row 0 holds the headings, so the field rows start at 1.
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(label(page, r.name, r.text), row, 0);
        grid->addWidget(r.box, row, 1);
        grid->addWidget(r.preview, row, 2);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    cbuebernehmeLesealter = new QCheckBox(utf8("Antolin-Klasse als Lesealter übernehmen"), page);
    cbuebernehmeLesealter->setObjectName(QStringLiteral("cbuebernehmeLesealter"));
    layout->addWidget(cbuebernehmeLesealter);
    lblAntolinFile = label(page, "lblAntolinFile", "");
    lblAntolinFile->setWordWrap(true);
    layout->addWidget(lblAntolinFile);

    // Hidden until a match starts; Label24, Label26 and lblZeit hold the current line, the line
    // total and the remaining time during the title pass.
    progressPanel = new QWidget(page);
    progressPanel->setObjectName(QStringLiteral("progressPanel"));
    auto* progress = new QGridLayout(progressPanel);
    progress->setContentsMargins(0, 8, 0, 0);
    Label23 = label(progressPanel, "Label23", "verarbeite Zeile ");
    Label24 = label(progressPanel, "Label24", "0");
    Label25 = label(progressPanel, "Label25", "von");
    Label26 = label(progressPanel, "Label26", "0");
    Label36 = label(progressPanel, "Label36", "verbleibende Zeit ca. :");
    lblZeit = label(progressPanel, "lblZeit", "");
    auto* lineRow = new QHBoxLayout;
    for (QLabel* l : {Label23, Label24, Label25, Label26}) {
        lineRow->addWidget(l);
    }
    lineRow->addStretch(1);
    lineRow->addWidget(Label36);
    lineRow->addWidget(lblZeit);
    progress->addLayout(lineRow, 0, 0);
    ProgressBar1 = new QProgressBar(progressPanel);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    progress->addWidget(ProgressBar1, 1, 0);
    progressPanel->hide();
    layout->addWidget(progressPanel);
    layout->addStretch(1);

    // FillFeldCombos blocks these signals while refilling, so the previews after a new list are
    // set explicitly in LMDAssistPage1NextPage.
    connect(cbISBN, &QComboBox::currentIndexChanged, this, &TfrmAntolin::cbISBNChange);
    connect(cbEAN, &QComboBox::currentIndexChanged, this, &TfrmAntolin::cbEANChange);
    connect(cbDatum, &QComboBox::currentIndexChanged, this, &TfrmAntolin::cbDatumChange);
    connect(cbAnzahl, &QComboBox::currentIndexChanged, this, &TfrmAntolin::cbAnzahlChange);
    return page;
}

QWidget* TfrmAntolin::buildSummaryPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("LMDAssistPage3"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(page, "Label12", "Abgleich beendet", true));
    layout->addWidget(label(page, "Label31", "Sie haben die folgenden Aktualisierungen vorgenommen:"));
    auto* grid = new QGridLayout;
    Label32 = label(page, "Label32", "0");
    Label33 = label(page, "Label33", "0");
    Label34 = label(page, "Label34", "0");
    Label35 = label(page, "Label35", "0");
    Label38 = label(page, "Label38", "0");
    const struct {
        const char* name;
        const char* text;
        QLabel* value;
    } rows[] = {{"Label27", "Ihr Buchbestand:", Label32},
                {"Label28", "ANTOLIN Buchbestand", Label33},
                {"Label29", "bisherige Übereinstimmungen", Label34},
                {"Label30", "neue Übereinstimmungen", Label35},
                {"Label37", "neu bei Antolin", Label38}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(label(page, r.name, r.text), row, 0);
        r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(r.value, row, 1);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

// ---- Life cycle -----------------------------------------------------------------

void TfrmAntolin::formCreate() {
    // A saved position is reused; centring happens only when there is none.
    if (!loadWindowPosition()) {
        centreOnDesktop();
    }
}

void TfrmAntolin::formActivate() {
    // A run in progress keeps a cancel the user confirmed.
    if (!m_running) {
        // Without this reset, a cancel confirmed in an earlier showing would stop the next run at
        // its first progress call.
        m_cancelled = false;
    }
    ui::translateForm(*this);
}

bool TfrmAntolin::formCloseQuery() {
    if (m_running) {
        // The run stops at its next line and closes the wizard then.
        LMDAssist1CancelClick();
        // The close is refused even when the user confirms; the wizard closes itself once run
        // returns and finds m_closeWanted.
        return false;
    }
    return true;
}

void TfrmAntolin::formClose() {
    saveWindowPosition();
}

QString TfrmAntolin::protocolFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Kolvu/Antolin/");
    // Owner-only permissions are set only on a folder created here; if mkpath fails, the later
    // write fails and writeProtocol reports it.
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder + QStringLiteral("Protokoll.txt");
}

// ---- Page 1 ---------------------------------------------------------------------

void TfrmAntolin::cbInternetDownloadClick() {
    // The file row is usable only when the download is switched off.
    const bool onDisk = !cbInternetDownload->isChecked();
    LMDFileOpenEdit1->setEnabled(onDisk);
    LMDFileOpenEdit1Button->setEnabled(onDisk);
    Label19->setEnabled(onDisk);
}

void TfrmAntolin::chooseFile() {
    FileRequest request;
    request.kind = FileDialogKind::Open;
    request.caption = S(60923);
    request.fileName = LMDFileOpenEdit1->text();
    request.filter = S(60924);
    const QString chosen = dialogs().file(request);
    // An empty result means the dialog was left without a choice, so the typed path stays.
    if (!chosen.isEmpty()) {
        LMDFileOpenEdit1->setText(chosen);
    }
}

std::optional<QString> TfrmAntolin::listFile() {
    if (!cbInternetDownload->isChecked()) {
        const QString file = LMDFileOpenEdit1->text().trimmed();
        if (file.isEmpty()) {
            showError(S(60925));
            return std::nullopt;
        }
        return file;
    }
    const TitleListDownloadHooks* download = m_dm.formHooks.titleListDownload.get();
    // The download hook comes from the data module and may be missing or empty.
    if (!download || !download->download) {
        showError(S(60926));
        return std::nullopt;
    }
    QString error;
    const std::optional<QString> file = download->download(&error);
    // A download that returns no file and no error text shows no message; the page just stays.
    if (!file && !error.isEmpty()) {
        showError(S(60927, error));
    }
    return file;
}

bool TfrmAntolin::LMDAssistPage1NextPage() {
    const std::optional<QString> file = listFile();
    if (!file) {
        return false;
    }
    // The caption is set before loading, so it names the file even when loading then fails.
    lblAntolinFile->setText(m_fileCaption + *file);
    QString error;
    std::optional<AntolinList> list = AntolinList::fromFile(*file, &error);
    if (!list) {
        showError(error);
        return false;
    }
    // A list that was read but is unusable is refused too.
    if (const auto problem = list->problem()) {
        showError(*problem);
        return false;
    }
    // m_list is replaced only after every check passes, so a failed load keeps the previous list.
    m_list = std::move(*list);
    FillFeldCombos();
    // A default-constructed AntolinColumns supplies the preset column indexes.
    const AntolinColumns presets;
    cbISBN->setCurrentIndex(presets.isbn);
    cbEAN->setCurrentIndex(presets.ean);
    cbDatum->setCurrentIndex(presets.datum);
    cbAnzahl->setCurrentIndex(presets.anzahl);
    // Refreshed explicitly: after addItems each box is already at index 0, so a preset of 0 emits
    // no change signal.
    for (auto [box, preview] :
         {std::pair{cbISBN, lblISBN}, {cbEAN, lblEAN}, {cbDatum, lblDatum}, {cbAnzahl, lblAnzahl}}) {
        showPreview(box, preview);
    }
    return true;
}

void TfrmAntolin::FillFeldCombos() {
    const QStringList fields = m_list.headerFields();
    for (QComboBox* box : {cbISBN, cbEAN, cbDatum, cbAnzahl}) {
        // Keeps showPreview from running on the cleared box, whose index is then -1.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(fields);
    }
}

void TfrmAntolin::showPreview(QComboBox* box, QLabel* preview) {
    preview->setText(m_list.field(1, box->currentIndex()));
}

void TfrmAntolin::cbISBNChange() {
    showPreview(cbISBN, lblISBN);
}

void TfrmAntolin::cbEANChange() {
    showPreview(cbEAN, lblEAN);
}

void TfrmAntolin::cbDatumChange() {
    showPreview(cbDatum, lblDatum);
}

void TfrmAntolin::cbAnzahlChange() {
    showPreview(cbAnzahl, lblAnzahl);
}

// ---- Page 2: the match ----------------------------------------------------------

bool TfrmAntolin::pageNext(int index) {
    if (index == 0) {
        return LMDAssistPage1NextPage();
    }
    if (index == 1) {
        return LMDAssistPage2NextPage();
    }
    // The summary page has no check, so the wizard may finish from it.
    return true;
}

// The options are already copied, but events run during the match, so the boxes are locked to keep
// them showing what is in use.
void TfrmAntolin::setColumnControlsEnabled(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{cbISBN, cbEAN, cbDatum, cbAnzahl, cbuebernehmeLesealter}) {
        control->setEnabled(enabled);
    }
}

bool TfrmAntolin::remainingTimeShownAt(int line, int lines) {
    if (line <= 0) {
        return false;
    }
    // For lines = 1000 it shows at 10, 20 … 90, then at every hundred, and at every line from 990
    // on.
    return (line < 100 && line % 10 == 0) || line % 100 == 0 || line >= lines - 10;
}

qint64 TfrmAntolin::remainingSeconds(qint64 elapsedMs, int line, int lines) {
    if (line <= 0) {
        return 0;
    }
    // The remaining time is the average time per line so far, times the lines left. For example,
    // 5000 ms for 50 lines is 100 ms per line; with 1000 lines that gives 950 × 100 / 1000 = 95 s.
    // Lines past the total count as none left.
    const double perLineMs = double(elapsedMs) / double(line);
    return qint64(double(std::max(0, lines - line)) * perLineMs / 1000.0);
}

bool TfrmAntolin::showProgress(AntolinStage stage, int done, int total) {
    // m_shownStage starts as Titles, so only the first copy-stage call switches the panel: new
    // caption, line counters hidden, bar rescaled to the copy total.
    if (stage != m_shownStage) {
        m_shownStage = stage;
        Label23->setText(m_matchCaption);
        for (QLabel* l : {Label24, Label25, Label26, Label36, lblZeit}) {
            l->hide();
        }
        // A range of 0 to 0 would make QProgressBar show a busy indicator, so an empty total still
        // gets a maximum of 1.
        ProgressBar1->setRange(0, std::max(1, total));
        ProgressBar1->setValue(0);
    }
    const int step = stage == AntolinStage::Titles ? kLineStep : kCopyStep;
    // The bar moves every 100 lines or every 10 copies, and on the last one.
    if (done % step == 0 || done == total) {
        // Clamped so that a done beyond the maximum cannot overflow the bar.
        ProgressBar1->setValue(std::min(done, ProgressBar1->maximum()));
    }
    if (stage == AntolinStage::Titles && remainingTimeShownAt(done, total)) {
        lblZeit->setText(MinutesSecondsText(remainingSeconds(m_started.elapsed(), done, total), true));
        // The line counter changes only where the remaining time is shown, not at every step.
        Label24->setText(QString::number(done));
    }
    // Events also run after 25 ms without a step, so slow lines still let the cancel button
    // answer.
    if (done % step == 0 || m_sincePump.elapsed() >= kPumpMs) {
        ui::pumpEvents();
        m_sincePump.restart();
    }
    // False once a cancel is confirmed; run then stops and leaves the marks as they were.
    return !m_cancelled;
}

bool TfrmAntolin::LMDAssistPage2NextPage() {
    AntolinOptions options;
    options.columns.isbn = cbISBN->currentIndex();
    options.columns.ean = cbEAN->currentIndex();
    options.columns.datum = cbDatum->currentIndex();
    options.columns.anzahl = cbAnzahl->currentIndex();
    options.lesealter = cbuebernehmeLesealter->isChecked();

    setColumnControlsEnabled(false);
    m_shownStage = AntolinStage::Titles;
    Label23->setText(m_lineCaption);
    for (QLabel* l : {Label24, Label25, Label26, Label36, lblZeit}) {
        l->show();
    }
    Label24->setText(QStringLiteral("0"));
    Label26->setText(QString::number(m_list.lineCount()));
    lblZeit->clear();
    ProgressBar1->setRange(0, std::max(1, m_list.lineCount()));
    ProgressBar1->setValue(0);
    progressPanel->show();
    setNavigationEnabled(false);
    // Set before run, so a close or cancel during the run only sets flags instead of closing the
    // dialog under the running match.
    m_running = true;
    // Started just before run; remainingSeconds measures from here.
    m_started.start();
    m_sincePump.start();

    AntolinMatch match(m_dm);
    // run blocks until both passes end or stop; the window stays alive only through the events
    // pumped in showProgress.
    m_outcome = match.run(m_list, options, [this](AntolinStage stage, int done, int total) {
        return showProgress(stage, done, total);
    });
    m_running = false;
    const AntolinOutcome& outcome = *m_outcome;
    // A refused run has written nothing, so it gets no protocol; cancelled and failed runs do.
    if (outcome.end != AntolinOutcome::End::Refused) {
        writeProtocol(outcome.protocol);
    }
    // The figures are filled whatever the end, so a failed run still shows how far it got.
    Label32->setText(QString::number(outcome.copies));
    Label33->setText(QString::number(outcome.listLines));
    Label34->setText(QString::number(outcome.previousMatches));
    Label35->setText(QString::number(outcome.matches));
    Label38->setText(QString::number(outcome.newTitles));
    setColumnControlsEnabled(true);
    setNavigationEnabled(true);

    // A close or cancel confirmed during the run ends the wizard here; false keeps the page from
    // advancing first.
    if (m_closeWanted || outcome.end == AntolinOutcome::End::Cancelled) {
        done(ui::ModalResult::Cancel);
        return false;
    }
    // Failed or Refused shows the error and stays on the column page with its controls enabled
    // again, so the run can be retried.
    if (outcome.end != AntolinOutcome::End::Done) {
        showError(outcome.error);
        return false;
    }
    // Problem lines do not stop the run; they only bring a warning before the summary.
    if (outcome.problemLines > 0) {
        showWarning(S(60928, QString::number(outcome.problemLines)));
    }
    return true;
}

void TfrmAntolin::writeProtocol(const QStringList& lines) {
    const QString path = protocolFile();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the protocol only on commit, so a failed
    // write keeps the old file; each line ends with a newline and is written in UTF-8.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 || !file.commit()) {
        showError(S(60929, path, file.errorString()));
        return;
    }
    // The finished protocol is opened with the system's handler.
    sys::shell().open(path);
}

// ---- Cancel and completion ------------------------------------------------------

void TfrmAntolin::LMDAssist1CancelClick() {
    if (ask(S(60930), Yes | No, MsgType::Warning) != Yes) {
        return;
    }
    m_cancelled = true;
    // During a run only the flags are set; showProgress returns false at the next line or copy,
    // and LMDAssistPage2NextPage then closes the wizard.
    if (m_running) {
        m_closeWanted = true;
        return;
    }
    done(ui::ModalResult::Cancel);
}

void TfrmAntolin::LMDAssist1Completed() {
    // Finishing from the summary page closes the wizard with Ok.
    done(ui::ModalResult::Ok);
}

} // namespace kolvu
