/*
 * The import window. It builds the widgets of four steps and keeps an ImportModel as the only
 * state of the file, separator, mapping and preview. Each user action changes the model and then
 * calls showModel(), which writes every widget from the model under the m_showing guard, so the
 * window's own selection changes are not taken as clicks. The import buttons hand a copy of the
 * model's plan to importBooks or importReaders, with the window itself as the ImportProgress.
 * During a run only the close button stays enabled. Events are pumped in lineDone, so a cancel set
 * by Button5Click reaches the run through lineDone's return value.
 */
#include "exchange/import/TfrmImport.h"

#include "common/StringTable.h"
#include "exchange/import/ImportTexts.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/db/Errors.h"
#include "platform/sys/Shell.h"
#include "platform/ui/FormTranslator.h"
#include "platform/ui/ProgressRunner.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace kolvu {

namespace {

// Sets the object name and hands the same widget back, so a widget can be created and named in one
// expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The caption is converted with utf8, so umlauts in the literal reach the button intact.
QPushButton* button(const char* name, const char* caption, QWidget* parent) {
    return named(new QPushButton(utf8(caption), parent), name);
}

// Widths of the result preview's first columns; the rest are 64.
constexpr int kResultWidths[] = {64, 85, 78, 77, 151, 127, 83, 80, 136, 64, 81, 92, 93, 80};
// Events are let through this often while the window works, so it repaints and takes a cancel.
constexpr int kPumpMs = 40;

// Shown whole by Button4Click through showInfo; the \r\n pairs are its line breaks.
const char* const kHelp =
    "Wählen Sie zunächst die zu importierende Datei aus. Diese muss als \r\nsogenannte CSV-Datei "
    "(kommaseparierte Textdatei) vorliegen. Sie \r\nkönnen das Trennzeichen festlegen. Meist ist dies ein "
    "Komma, je \r\nnach erstellendem Programm kann es sich auch um ein Semikolon oder \r\nein anderes "
    "Zeichen "
    "handeln.\r\n\r\nUm Bücher, Autoren und Verlage nicht nur anzulegen, sondern auch \r\ndie Verbindungen "
    "zwischen Buch sowie Verlag und Autor herstellen zu \r\nkönnen, müsen die zusammengehörigen Daten in der "
    "Importdatei in \r\nder selben Zeile vorliegen. Ist dies nicht der Fall, können Verlage und \r\nAutoren "
    "zwar angelegt aber nicht direkt durch den Import mit den \r\nBüchern verbunden werden.\r\n\r\nLegen Sie "
    "im zweiten Schritt fest, welche Spalte aus der Importdatei mit \r\nwelchen Daten in der "
    "Bücherverwaltung zusammengehört. Markieren Sie \r\ndazu die gewünschte Spalte in der Import-Tabelle "
    "sowie das zugehörige \r\nFeld aus Autor, Buch oder Verlag. Klicken Sie anschließend auf \r\nden "
    "Schalter \"Zuordnen\".\r\n\r\nIn der unteren Tabelle prüfen Sie nun die korrekte Zuordnung aller "
    "Spalten. \r\nIst alles richtig zugeordnet, können Sie den Import mit dem Schalter\r\n\"Bücher "
    "einlesen\" "
    "starten.";

} // namespace

// buildControls has to come before showModel, because showModel writes into widgets that
// buildControls creates. The barcode check is only kept here and handed to importReaders.
TfrmImport::TfrmImport(TdmVudadov& dataModule, std::function<void()> readerBarcodeCheck, QWidget* parent)
    : ui::Form(parent), m_dm(dataModule), m_readerBarcodeCheck(std::move(readerBarcodeCheck)),
      m_helpText(utf8(kHelp)) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import / Export"));
    setWindowName(WindowName());
    buildControls();
    showModel();
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::buildControls() {
    auto* outer = new QVBoxLayout(this);

    // Step 1.
    Panel1 = named(new QGroupBox(utf8("Schritt 1: Importdatei auswählen"), this), "Panel1");
    auto* step1 = new QGridLayout(Panel1);
    ImportDatei = named(new QLineEdit(Panel1), "ImportDatei");
    ImportDatei->setReadOnly(true);
    btnOpenImpFile = button("btnOpenImpFile", "Durchsuchen", Panel1);
    Label1 = named(new QLabel(utf8("Spaltentrennzeichen"), Panel1), "Label1");
    Label1->setToolTip(utf8("Meist ist das Trennzeichen ein Komma oder ein Semikolon.\nSind die Felder in "
                            "Anführungszeichen eingeschlossen, geben Sie die Anführungszeichen mit ein, "
                            "z.B. \";\".\nEin Tabulator: im leeren Feld die Tab-Taste drücken."));
    // The edit starts with a quoted comma. A length of 3 leaves room for a separator written with
    // its quotes, as the tooltip asks. The event filter handles the Tab key.
    edTrenner = named(new QLineEdit(QStringLiteral("\",\""), Panel1), "edTrenner");
    edTrenner->setMaxLength(3);
    edTrenner->setFixedWidth(48);
    edTrenner->setToolTip(Label1->toolTip());
    edTrenner->installEventFilter(this);
    Label2 = named(new QLabel(utf8("Erste Zeile der Importdatei: "), Panel1), "Label2");
    Edit1 = named(new QLineEdit(Panel1), "Edit1");
    Edit1->setReadOnly(true);
    step1->addWidget(ImportDatei, 0, 0, 1, 4);
    step1->addWidget(btnOpenImpFile, 0, 4);
    step1->addWidget(Label1, 1, 0);
    step1->addWidget(edTrenner, 1, 1);
    step1->addWidget(Label2, 1, 2);
    step1->addWidget(Edit1, 1, 3, 1, 2);
    step1->setColumnStretch(3, 1);
    outer->addWidget(Panel1);

    // Step 2.
    Panel2 = named(new QGroupBox(utf8("Schritt 2: Daten auswählen und Spalten zuordnen"), this), "Panel2");
    auto* step2 = new QVBoxLayout(Panel2);
    // Every cell gets an item once below, so showModel can call item()->setText without checking
    // for null.
    Importgrid = named(new QTableWidget(ImportModel::kPreviewRows, ImportModel::kPreviewColumns, Panel2),
                       "Importgrid");
    QStringList titles;
    for (int column = 0; column < ImportModel::kPreviewColumns; ++column) {
        titles << ImportModel::columnTitle(column);
    }
    Importgrid->setHorizontalHeaderLabels(titles);
    Importgrid->verticalHeader()->hide();
    Importgrid->verticalHeader()->setDefaultSectionSize(18);
    Importgrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Importgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Importgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The height is the header plus kPreviewRows rows of 18 pixels (the default row size set
    // above) plus a margin of 24, so all preview rows show without scrolling.
    Importgrid->setFixedHeight(Importgrid->horizontalHeader()->sizeHint().height() +
                               ImportModel::kPreviewRows * 18 + 24);
    for (int row = 0; row < ImportModel::kPreviewRows; ++row) {
        for (int column = 0; column < ImportModel::kPreviewColumns; ++column) {
            Importgrid->setItem(row, column, new QTableWidgetItem);
        }
    }
    step2->addWidget(Importgrid);

    auto* lists = new QHBoxLayout;
    // Each group's list gets its group's items in table order, so list row i is target
    // firstTargetOf(group) + i. Lists start disabled; showModel enables them by the model's
    // listEnabled.
    auto addGroup = [&](QCheckBox*& box, const char* boxName, const char* caption, QListWidget*& list,
                        const char* listName, ImportGroup group) {
        auto* column = new QVBoxLayout;
        box = named(new QCheckBox(utf8(caption), Panel2), boxName);
        list = named(new QListWidget(Panel2), listName);
        for (int i = 0; i < targetCountOf(group); ++i) {
            list->addItem(utf8(importTargets()[size_t(firstTargetOf(group) + i)].item));
        }
        list->setEnabled(false);
        column->addWidget(box);
        column->addWidget(list);
        lists->addLayout(column);
    };
    // The columns appear as Buch, Autor, Verlag, Kind, not in table order. Nothing depends on
    // position, because each list is tied to its group.
    addGroup(cbBuch, "cbBuch", "Bücher einlesen", BuchListBox, "BuchListBox", ImportGroup::Buch);
    addGroup(cbAutor, "cbAutor", "Autoren einlesen", AutorListBox, "AutorListBox", ImportGroup::Autor);
    addGroup(cbVerlag, "cbVerlag", "Verlage einlesen", VerlagListBox, "VerlagListBox", ImportGroup::Verlag);
    addGroup(cbKind, "cbKind", "Leser einlesen", KinderListbox, "KinderListbox", ImportGroup::Kind);
    auto* mapping = new QVBoxLayout;
    btnZuordnen = button("btnZuordnen", "Spalte zuordnen", Panel2);
    Memo1 = named(new QPlainTextEdit(Panel2), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMinimumWidth(230);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setPlainText(
        utf8("Markieren Sie eine Spalte in der oberen Tabelle\nund das passende Feld in einer "
             "der Listen.\nDoppelklicken Sie dann die Spalte oder das Feld\noder drücken Sie "
             "\"Spalte zuordnen\"."));
    mapping->addWidget(btnZuordnen);
    mapping->addWidget(Memo1);
    lists->addLayout(mapping, 1);
    step2->addLayout(lists);
    outer->addWidget(Panel2, 1);

    // Step 3.
    Panel3 = named(new QGroupBox(utf8("Schritt 3: Ergebnis prüfen"), this), "Panel3");
    auto* step3 = new QVBoxLayout(Panel3);
    Ergebnisgrid = named(new QTableWidget(ImportModel::kResultRows, ImportModel::kResultColumns, Panel3),
                         "Ergebnisgrid");
    // Column 0 holds the row labels; showModel copies them into the vertical header, which is why
    // the column itself can be hidden.
    Ergebnisgrid->horizontalHeader()->hide();
    // The row labels of the first column stand still while the columns scroll.
    Ergebnisgrid->setColumnHidden(0, true);
    Ergebnisgrid->verticalHeader()->setDefaultSectionSize(20);
    Ergebnisgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Ergebnisgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    Ergebnisgrid->setFixedHeight(ImportModel::kResultRows * 20 + 24);
    for (int column = 0; column < ImportModel::kResultColumns; ++column) {
        const int count = int(std::size(kResultWidths));
        // Columns without a listed width get 64. Example: column 3 is 77 wide, column 20 is 64.
        Ergebnisgrid->setColumnWidth(column, column < count ? kResultWidths[column] : 64);
        for (int row = 0; row < ImportModel::kResultRows; ++row) {
            auto* item = new QTableWidgetItem;
            // The titles and the row labels stand still, as a grid's fixed cells.
            if (row < 2 || column == 0) {
                // With only ItemIsEnabled, these cells cannot be selected.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            Ergebnisgrid->setItem(row, column, item);
        }
    }
    cbErsteZeile = named(new QCheckBox(utf8("erste Zeile mit einlesen"), Panel3), "cbErsteZeile");
    step3->addWidget(Ergebnisgrid);
    step3->addWidget(cbErsteZeile);
    outer->addWidget(Panel3);

    // Step 4.
    Panel4 = named(new QGroupBox(utf8("Schritt 4: Import durchführen"), this), "Panel4");
    auto* step4 = new QHBoxLayout(Panel4);
    btnBuchEinlesen = button("btnBuchEinlesen", "Bücher einlesen (CSV)", Panel4);
    btnBuchEinlesen->setToolTip(utf8("Bücher, Verlage und Autoren einlesen"));
    btnKindEinlesen = button("btnKindEinlesen", "Leser einlesen (CSV)", Panel4);
    Button2 = button("Button2", "Protokoll anzeigen", Panel4);
    Button4 = button("Button4", "Hilfe", Panel4);
    Button5 = button("Button5", "Schließen", Panel4);
    step4->addWidget(btnBuchEinlesen);
    step4->addWidget(btnKindEinlesen);
    step4->addWidget(Button2);
    step4->addStretch();
    step4->addWidget(Button4);
    step4->addWidget(Button5);
    outer->addWidget(Panel4);

    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    outer->addWidget(ProgressBar1);
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    m_status = new QLabel(StatusBar1);
    StatusBar1->addWidget(m_status, 1);
    outer->addWidget(StatusBar1);
    setCancelButton(Button5);
    resize(1000, 760);

    connect(btnOpenImpFile, &QPushButton::clicked, this, &TfrmImport::btnOpenImpFileClick);
    connect(edTrenner, &QLineEdit::editingFinished, this, &TfrmImport::edTrennerExit);
    connect(cbErsteZeile, &QCheckBox::clicked, this, &TfrmImport::cbErsteZeileClick);
    connect(cbBuch, &QCheckBox::clicked, this, &TfrmImport::cbBuchClick);
    connect(cbVerlag, &QCheckBox::clicked, this, &TfrmImport::cbVerlagClick);
    connect(cbAutor, &QCheckBox::clicked, this, &TfrmImport::cbAutorClick);
    connect(cbKind, &QCheckBox::clicked, this, &TfrmImport::cbKindClick);
    for (QListWidget* list : {BuchListBox, AutorListBox, VerlagListBox, KinderListbox}) {
        // A click or the arrow keys choose a field; what showModel() selects is no choice.
        connect(list, &QListWidget::currentRowChanged, this, [this, list] {
            // setCurrentRow inside showModel emits currentRowChanged; the guard keeps that from
            // selecting a target and calling showModel again.
            if (!m_showing) {
                ListBoxClick(list);
            }
        });
        // Clicking the row that is already current emits no currentRowChanged, so itemClicked is
        // needed to catch it.
        connect(list, &QListWidget::itemClicked, this, [this, list] { ListBoxClick(list); });
        // A double-click first takes the field as chosen, then maps the preview's current column
        // onto it.
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { ListBoxDblClick(list); });
    }
    // A double-click in the preview maps the clicked column onto the target already selected in a
    // list.
    connect(Importgrid, &QTableWidget::cellDoubleClicked, this, &TfrmImport::ImportgridDblClick);
    connect(btnZuordnen, &QPushButton::clicked, this, &TfrmImport::btnZuordnenClick);
    connect(btnBuchEinlesen, &QPushButton::clicked, this, &TfrmImport::btnBuchEinlesenClick);
    connect(btnKindEinlesen, &QPushButton::clicked, this, &TfrmImport::btnKindEinlesenClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmImport::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmImport::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TfrmImport::Button5Click);
}

// ---- Life cycle --------------------------------------------------------------------------

void TfrmImport::formCreate() {
    // Without a saved position, the window is centred.
    if (!loadWindowPosition()) {
        centreOnDesktop();
    }
}

void TfrmImport::formActivate() {
    ui::translateForm(*this);
}

bool TfrmImport::formCloseQuery() {
    // Closing during a run becomes the cancel question and the window stays open; it can be closed
    // once the run returns.
    if (m_running) {
        Button5Click();
        return false;
    }
    return true;
}

void TfrmImport::formClose() {
    saveWindowPosition();
}

bool TfrmImport::eventFilter(QObject* watched, QEvent* event) {
    // A tab is a separator, too: typed into the empty edit it stays there.
    if (watched == edTrenner && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // An edit whose whole text is selected counts as empty, because the typed tab would
        // replace that text.
        const bool empty = edTrenner->text().isEmpty() || edTrenner->selectedText() == edTrenner->text();
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && empty) {
            // The tab becomes the text and the event is consumed, so focus does not move. Tab with
            // a modifier, or in an edit with text that is not all selected, moves focus as usual.
            edTrenner->setText(QStringLiteral("\t"));
            return true;
        }
    }
    return ui::Form::eventFilter(watched, event);
}

// ---- Showing the state -------------------------------------------------------------------

void TfrmImport::showModel() {
    // The previous flag is restored at the end rather than cleared, so a showModel reached from
    // inside another keeps the outer call's guard.
    const bool showing = std::exchange(m_showing, true);
    // With no file read yet, the edit shows the start folder (the home folder) followed by a
    // slash.
    ImportDatei->setText(QDir::toNativeSeparators(m_model.importFile().isEmpty() ? startFolder() + u'/'
                                                                                 : m_model.importFile()));
    // Line breaks become spaces because the edit is single-line; cursor position 0 shows the
    // line's beginning.
    Edit1->setText(QString(m_model.firstLine()).replace(u'\n', u' ').replace(u'\r', u' '));
    Edit1->setCursorPosition(0);
    // The edit is written only when it differs from the model, so an unchanged separator is left
    // as it is.
    if (edTrenner->text() != m_model.separatorText()) {
        edTrenner->setText(m_model.separatorText());
    }
    for (int row = 0; row < ImportModel::kPreviewRows; ++row) {
        for (int column = 0; column < ImportModel::kPreviewColumns; ++column) {
            Importgrid->item(row, column)->setText(m_model.previewCell(row, column));
        }
    }
    const std::pair<QCheckBox*, ImportGroup> boxes[] = {{cbBuch, ImportGroup::Buch},
                                                        {cbAutor, ImportGroup::Autor},
                                                        {cbVerlag, ImportGroup::Verlag},
                                                        {cbKind, ImportGroup::Kind}};
    const int selected = m_model.selectedTarget();
    for (const auto& [box, group] : boxes) {
        box->setChecked(m_model.groupChecked(group));
        QListWidget* list = listOf(group);
        list->setEnabled(m_model.listEnabled(group));
        const int first = firstTargetOf(group);
        // Only the list whose range holds the selected target shows a current row. Example: target
        // 10 is in Buch (8 to 22), so BuchListBox shows row 2 and the other lists show none.
        const bool mine = selected >= first && selected < first + targetCountOf(group);
        if (mine) {
            list->setCurrentRow(selected - first);
        } else {
            list->clearSelection();
            list->setCurrentRow(-1);
        }
    }
    QStringList labels;
    for (int row = 0; row < ImportModel::kResultRows; ++row) {
        labels << m_model.resultCell(row, 0);
        for (int column = 0; column < ImportModel::kResultColumns; ++column) {
            Ergebnisgrid->item(row, column)->setText(m_model.resultCell(row, column));
        }
    }
    Ergebnisgrid->setVerticalHeaderLabels(labels);
    // Row 2 is the first example row, so the model's result column is marked in the examples
    // rather than in the title rows.
    Ergebnisgrid->setCurrentCell(2, m_model.resultColumn());
    cbErsteZeile->setChecked(m_model.firstLineIncluded());
    // Both import buttons follow the same rule: the model must be able to import and no run may be
    // going.
    const bool importable = m_model.canImport() && !m_running;
    btnBuchEinlesen->setEnabled(importable);
    btnKindEinlesen->setEnabled(importable);
    m_showing = showing;
}

QListWidget* TfrmImport::listOf(ImportGroup group) const {
    switch (group) {
    case ImportGroup::Autor:
        return AutorListBox;
    case ImportGroup::Verlag:
        return VerlagListBox;
    case ImportGroup::Buch:
        return BuchListBox;
    case ImportGroup::Kind:
        return KinderListbox;
    }
    // Reached only with a value outside the enum; callers then get null.
    return nullptr;
}

QString TfrmImport::statusText() const {
    return m_status->text();
}

// Open dialogs, the protocol's save folder and the empty file edit all start in the import file's
// folder, or in the home folder before any file is read.
QString TfrmImport::startFolder() const {
    if (!m_model.importFile().isEmpty()) {
        return QFileInfo(m_model.importFile()).absolutePath();
    }
    return QDir::homePath();
}

// The bar counts in thousandths. Example: 250 of 1000 done sets 250; a total of 0 sets 0. Events
// are pumped at most every kPumpMs, so reading a large file still repaints.
void TfrmImport::showProgress(qint64 done, qint64 total) {
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(total > 0 ? int(done * 1000 / total) : 0);
    if (m_sincePump.elapsed() >= kPumpMs) {
        ui::pumpEvents(false);
        m_sincePump.restart();
    }
}

// ---- Step 1 ------------------------------------------------------------------------------

QString TfrmImport::chooseFile(bool protocol) const {
    // One dialog for both, as the window has it; its first filter is the one that is asked for.
    const QString csv = importtext::csvFilesFilter();
    const QString txt = importtext::protocolFilesFilter();
    FileRequest request;
    request.kind = FileDialogKind::Open;
    request.directory = startFolder();
    // The first filter is the one preselected: text files for a protocol, CSV otherwise. The
    // default suffix follows the same choice.
    request.filter = protocol ? txt + QStringLiteral(";;") + csv : csv + QStringLiteral(";;") + txt;
    request.defaultSuffix = protocol ? QStringLiteral("txt") : QStringLiteral("csv");
    return dialogs().file(request);
}

void TfrmImport::btnOpenImpFileClick() {
    const QString path = chooseFile(false);
    if (!path.isEmpty()) {
        ShowImportDaten(path);
    }
}

void TfrmImport::ShowImportDaten(const QString& path) {
    ui::WaitCursor wait;
    m_status->clear();
    // The timer starts with the read, so the first pump in showProgress comes after 40 ms.
    m_sincePump.start();
    m_model.readFile(path, [this](qint64 done, qint64 total) { showProgress(done, total); });
    // The bar is set back to empty once reading is done.
    ProgressBar1->setValue(0);
    showModel();
}

void TfrmImport::edTrennerExit() {
    // editingFinished also fires when focus just leaves the edit, so an unchanged separator does
    // not trigger a new read.
    if (edTrenner->text() == m_model.separatorText()) {
        return;
    }
    ui::WaitCursor wait;
    m_sincePump.start();
    m_model.setSeparatorText(edTrenner->text(),
                             [this](qint64 done, qint64 total) { showProgress(done, total); });
    ProgressBar1->setValue(0);
    showModel();
}

// ---- Step 2 ------------------------------------------------------------------------------

void TfrmImport::groupClicked(ImportGroup group, QCheckBox* box) {
    // The model decides what a checked group means for its list; showModel shows the result.
    m_model.setGroupChecked(group, box->isChecked());
    showModel();
}

void TfrmImport::cbBuchClick() {
    groupClicked(ImportGroup::Buch, cbBuch);
}

void TfrmImport::cbVerlagClick() {
    groupClicked(ImportGroup::Verlag, cbVerlag);
}

void TfrmImport::cbAutorClick() {
    groupClicked(ImportGroup::Autor, cbAutor);
}

void TfrmImport::cbKindClick() {
    groupClicked(ImportGroup::Kind, cbKind);
}

void TfrmImport::ListBoxClick(QListWidget* list) {
    for (ImportGroup group :
         {ImportGroup::Autor, ImportGroup::Verlag, ImportGroup::Buch, ImportGroup::Kind}) {
        // Only the list that sent the signal selects. A current row of -1 selects nothing, but the
        // window is still repainted from the model.
        if (listOf(group) == list && list->currentRow() >= 0) {
            m_model.selectTarget(firstTargetOf(group) + list->currentRow());
        }
    }
    showModel();
}

void TfrmImport::ListBoxDblClick(QListWidget* list) {
    ListBoxClick(list);
    btnZuordnenClick();
}

void TfrmImport::ImportgridDblClick() {
    btnZuordnenClick();
}

void TfrmImport::btnZuordnenClick() {
    // Maps the preview's current column onto the target selected in the lists.
    m_model.mapColumn(Importgrid->currentColumn());
    showModel();
}

void TfrmImport::cbErsteZeileClick() {
    m_model.setFirstLineIncluded(cbErsteZeile->isChecked());
    showModel();
}

// ---- Step 4 ------------------------------------------------------------------------------

void TfrmImport::btnBuchEinlesenClick() {
    runImport(true);
}

void TfrmImport::btnKindEinlesenClick() {
    runImport(false);
}

void TfrmImport::runImport(bool books) {
    // Also guards against a click that arrives while a run pumps events.
    if (m_running || !m_model.canImport()) {
        return;
    }
    // The plan and folder are taken before the run, so the run works on values that stay fixed
    // while it goes.
    const ImportPlan plan = m_model.plan();
    const QString folder = startFolder();
    // Cancel is cleared only after the run is marked running, so a stale cancel from an earlier
    // run cannot stop this one.
    setRunning(true);
    m_cancelWanted = false;
    db::guarded([&] {
        if (books) {
            importBooks(m_dm, plan, *this, folder);
        } else {
            importReaders(m_dm, plan, *this, folder, m_readerBarcodeCheck);
        }
    });
    // After the run the bar is emptied and setRunning(false) repaints from the model.
    setRunning(false);
    ProgressBar1->setValue(0);
}

void TfrmImport::setRunning(bool running) {
    m_running = running;
    // Only "Schließen" stays: during a run it cancels.
    for (QWidget* widget : std::initializer_list<QWidget*>{Panel1, Panel2, Panel3, btnBuchEinlesen,
                                                           btnKindEinlesen, Button2, Button4}) {
        widget->setEnabled(!running);
    }
    if (!running) {
        showModel();
    }
}

void TfrmImport::start(qint64 lines) {
    // The range ends at lines - 1, so the last line's index fills the bar. An empty file gives a
    // range of 0 to 0.
    ProgressBar1->setRange(0, int(std::max<qint64>(lines - 1, 0)));
    ProgressBar1->setValue(0);
    // The flag makes the first lineDone show, whatever the timer says.
    m_showNextLine = true;
    m_sincePump.start();
    ui::pumpEvents(true);
}

bool TfrmImport::lineDone(qint64 index, qint64 lines) {
    // The bar and the status text change where the window repaints: setting them
    // for every line of a large file would cost more than the line's own work.
    if (std::exchange(m_showNextLine, false) || m_sincePump.elapsed() >= kPumpMs || index + 1 >= lines) {
        // The value is clamped to the bar's maximum in case an index goes past the range set in
        // start().
        ProgressBar1->setValue(int(std::min<qint64>(index, ProgressBar1->maximum())));
        m_status->setText(S(64761, QString::number(index + 1), QString::number(lines)));
        ui::pumpEvents(true);
        m_sincePump.restart();
    }
    // A cancel confirmed in Button5Click during the pumped events stops the run here.
    return !m_cancelWanted;
}

void TfrmImport::Button2Click() {
    // A file chosen here is only shown: the import keeps its own file.
    const QString path = chooseFile(true);
    if (!path.isEmpty()) {
        sys::shell().open(path);
    }
}

void TfrmImport::Button4Click() {
    showInfo(m_helpText);
}

void TfrmImport::Button5Click() {
    if (!m_running) {
        close();
        return;
    }
    // Asks once per run. After a yes, further clicks do nothing until the run sees the cancel in
    // lineDone.
    if (!m_cancelWanted && ask(importtext::cancelQuestion(), Yes | No, MsgType::Confirmation) == Yes) {
        m_cancelWanted = true;
    }
}

} // namespace kolvu
