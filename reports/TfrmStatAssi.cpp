/*
 * Runs a wizard for exporting the loan statistics. The steps are: pick the date range and the kind
 * of library, choose a CSV file and press the button that starts the calculation, read the saved
 * file back into a grid to check it, and a final sending step. The pages are added in the order 1,
 * 2, 4, 3, so LMDAssistPage4 is the third step and LMDAssistPage3 the last. The page at index
 * Speichern only counts as complete once LMDButton1 has been pressed since the last FormActivate.
 * Before the page at index Pruefen is shown, LMDAssistPage4BeforeShowPage refills the grid from
 * the chosen file.
 */
#include "reports/TfrmStatAssi.h"

#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Placeholders.h"
#include "platform/core/Text.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileNameEdit.h"
#include "platform/ui/data/DateEdit.h"
#include "reports/StatisticsFile.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// The text of a statistics file that cannot be read ("#1#": the file).
constexpr int kFileMissing = 60401;

} // namespace

// Every page is built by makePage, so each one has a QVBoxLayout. The static_casts below rely on
// that.
TfrmStatAssi::TfrmStatAssi(TdmVudadov& dm, QWidget* parent) : ui::Wizard(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmStatAssi"));
    setWindowTitle(utf8("Assistent für den Statistik-Export"));

    LMDAssistPage1 = makePage("LMDAssistPage1", "Label1", "Schritt 1: Zusammenstellen der Daten");
    auto* first = new QGridLayout;
    DateEdit2 = new ui::DateEdit(LMDAssistPage1);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit3 = new ui::DateEdit(LMDAssistPage1);
    DateEdit3->setObjectName(QStringLiteral("DateEdit3"));
    ComboBox1 = new QComboBox(LMDAssistPage1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (const char* kind : {"Grundschule", "Hauptschule", "Realschule", "Gymnasium", "Gesamtschule",
                             "Erwachsenenbildung", "öffentliche Bibliothek", "sonstiges"}) {
        // utf8 converts the names because some contain non-ASCII letters ("öffentliche
        // Bibliothek").
        ComboBox1->addItem(utf8(kind));
    }
    first->addWidget(ui::makeLabel(LMDAssistPage1, QStringLiteral("Label2"),
                                   QStringLiteral("Daten zusammenstellen zwischen")),
                     0, 0);
    first->addWidget(DateEdit2, 0, 1);
    first->addWidget(ui::makeLabel(LMDAssistPage1, QStringLiteral("Label3"), QStringLiteral("und")), 0, 2);
    first->addWidget(DateEdit3, 0, 3);
    first->addWidget(ui::makeLabel(LMDAssistPage1, QStringLiteral("Label4"), utf8("Art der Bücherei:")), 1,
                     0);
    first->addWidget(ComboBox1, 1, 1, 1, 3);
    static_cast<QVBoxLayout*>(LMDAssistPage1->layout())->addLayout(first);

    LMDAssistPage2 = makePage("LMDAssistPage2", "Label5", "Schritt 2: Berechnen und Speichern der Daten");
    // The save edit starts at home/Ausleihstatistik.csv and adds the csv suffix when the name has
    // none.
    LMDFileSaveEdit1 = new ui::FileNameEdit(FileDialogKind::Save, LMDAssistPage2);
    LMDFileSaveEdit1->setComponentName(QStringLiteral("LMDFileSaveEdit1"));
    LMDFileSaveEdit1->setFileName(defaultFileName());
    LMDFileSaveEdit1->setInitialFolder(QDir::homePath());
    LMDFileSaveEdit1->setDefaultSuffix(QStringLiteral("csv"));
    LMDFileSaveEdit1->setFilter(QStringLiteral("CSV (*.csv);;* (*)"));
    LMDButton1 =
        ui::makeButton(LMDAssistPage2, QStringLiteral("LMDButton1"), QStringLiteral("Berechnung starten"));
    // The button only marks the data as calculated. That mark lets pageCompleted accept the
    // Speichern page.
    connect(LMDButton1, &QPushButton::clicked, this, &TfrmStatAssi::LMDButton1Click);
    auto* second = new QGridLayout;
    second->addWidget(
        ui::makeLabel(LMDAssistPage2, QStringLiteral("Label6"), QStringLiteral("speichern unter")), 0, 0);
    second->addWidget(LMDFileSaveEdit1, 0, 1);
    second->addWidget(LMDButton1, 1, 1, Qt::AlignLeft);
    second->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(LMDAssistPage2->layout())->addLayout(second);

    LMDAssistPage4 = makePage("LMDAssistPage4", "Label7", "Schritt 3: prüfen der Daten");
    const QStringList header = statisticsHeader();
    // There is one column per header caption. The six widths below go to the first six columns in
    // order.
    StringGrid1 = new QTableWidget(0, int(header.size()), LMDAssistPage4);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(header);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    // The grid is read-only, since it only shows what the file holds.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int column = 0;
    for (int width : {90, 97, 148, 79, 84, 86}) {
        StringGrid1->setColumnWidth(column++, width);
    }
    static_cast<QVBoxLayout*>(LMDAssistPage4->layout())->addWidget(StringGrid1, 1);

    LMDAssistPage3 = makePage("LMDAssistPage3", "Label8", "Schritt 4: versenden der Daten");

    for (QWidget* page : {LMDAssistPage1, LMDAssistPage2, LMDAssistPage4, LMDAssistPage3}) {
        // The grid page gets no trailing stretch, so the table (stretch factor 1) takes the spare
        // height. The other pages push their content to the top.
        static_cast<QVBoxLayout*>(page->layout())->addStretch(page == LMDAssistPage4 ? 0 : 1);
        addPage(page);
    }
    // Back still reaches the first page.
    setCurrentIndex(Speichern);
    resize(620, 420);
}

// The heading and an 8-pixel gap come first, and callers add their controls below them.
QWidget* TfrmStatAssi::makePage(const char* name, const char* titleName, const char* title) {
    auto* page = new QWidget(this);
    page->setObjectName(utf8(name));
    auto* layout = new QVBoxLayout(page);
    QLabel* heading = ui::makeLabel(page, utf8(titleName), utf8(title), true);
    layout->addWidget(heading);
    layout->addSpacing(8);
    return page;
}

QString TfrmStatAssi::defaultFileName() {
    return QDir::homePath() + QStringLiteral("/Ausleihstatistik.csv");
}

// m_berechnet is reset here, so each activation asks for the calculation again. The language keeps
// LanguageGerman unless GetSprache returns a value inside guarded.
void TfrmStatAssi::FormActivate() {
    m_berechnet = false;
    int language = LanguageGerman;
    db::guarded([&] { language = m_dm.GetSprache(); });
    applyLanguage(this, language);
    updateButtons();
}

void TfrmStatAssi::LMDButton1Click() {
    m_berechnet = true;
    // updateButtons runs after the flag changes so that Next reflects the new state straight away.
    updateButtons();
}

bool TfrmStatAssi::pageCompleted(int index) const {
    // Every page except Speichern counts as complete. For example, Speichern with m_berechnet
    // false returns false and blocks Next.
    return index != Speichern || m_berechnet;
}

void TfrmStatAssi::pageBeforeShow(int index) {
    if (index == Pruefen) {
        LMDAssistPage4BeforeShowPage();
    }
}

void TfrmStatAssi::LMDAssistPage4BeforeShowPage() {
    // Rows of an earlier showing go first: a shorter file leaves nothing of a longer one.
    StringGrid1->setRowCount(0);
    // The name is trimmed so surrounding spaces do not point at a different file. If the file
    // cannot be read, the warning shows the path with native separators and the grid stays empty.
    const QString fileName = LMDFileSaveEdit1->fileName().trimmed();
    const std::optional<QList<QStringList>> rows = readStatisticsFile(fileName);
    if (!rows) {
        showWarning(fillPlaceholders(S(kFileMissing), QDir::toNativeSeparators(fileName)));
        return;
    }
    StringGrid1->setRowCount(int(rows->size()));
    const int columns = StringGrid1->columnCount();
    for (int row = 0; row < rows->size(); ++row) {
        const QStringList& fields = rows->at(row);
        // Fields beyond the last column are dropped. A short row leaves its remaining cells empty,
        // so a row of four fields in six columns fills columns 0 to 3.
        for (int column = 0; column < columns && column < fields.size(); ++column) {
            StringGrid1->setItem(row, column, new QTableWidgetItem(fields.at(column)));
        }
    }
}

} // namespace kolvu
