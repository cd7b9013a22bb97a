/*
 * Builds the system information window and fills it from readSystemFacts(), the primary screen and
 * the data module. The constructor lays out four tab pages on grid layouts through page(),
 * addFact() and finishPage(); the value labels stay empty until PageControl1Change() runs, first
 * from FormCreate() and then on every tab change, which re-reads all facts each time.
 * ShowMemoryGauges() refreshes the three gauges at the end of each fill and on a one-second timer
 * that runs only from activation until close. The window's texts follow the data module's language
 * on every activation.
 */
#include "shell/TfrmSystemInfo.h"

#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/Text.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "shell/SystemFacts.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace kolvu {

TfrmSystemInfo::TfrmSystemInfo(TdmVudadov& dm, QWidget* parent) : ui::Form(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmSystemInfo"));
    setWindowTitle(QStringLiteral("System-Informationen"));
    setFont(QFont(QStringLiteral("Arial")));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    QWidget* system = page("TabSystem", "System-Information");
    LabelComputerName = addFact(system, "Label1", "Computername", "LabelComputerName");
    LabelCurrentUser = addFact(system, "Label2", "Angemeldeter User", "LabelCurrentUser");
    LabelProcessorNumber = addFact(system, "Label3", "Prozessoren", "LabelProcessorNumber");
    LabelProcessorType = addFact(system, "Label4", "Prozessor-Typ", "LabelProcessorType");
    LabelPlatform = addFact(system, "Label5", "Betriebssystem", "LabelPlatform");
    LabelVersion = addFact(system, "Label6", "- Version", "LabelVersion");
    LabelBuild = addFact(system, "Label7", "- Build Nummmer", "LabelBuild");
    // Extension, company and owner always show noFact(): PageControl1Change fills them with
    // nothing else.
    LabelExtension = addFact(system, "Label8", "Microsoft® Plus!", "LabelExtension");
    LabelRegisteredCompany = addFact(system, "Label9", "Firma", "LabelRegisteredCompany");
    LabelRegisteredOwner = addFact(system, "Label10", "Besitzer", "LabelRegisteredOwner");
    finishPage(system);
    PageControl1->addTab(system, QStringLiteral("System"));

    QWidget* other = page("TabSystem2", "Sonstige Informationen");
    LabelScreenWidth = addFact(other, "Label11", "Pixel Horizontal", "LabelScreenWidth");
    LabelScreenHeight = addFact(other, "Label12", "Pixel vertikal", "LabelScreenHeight");
    LabelColorDepth = addFact(other, "Label13", "Farben", "LabelColorDepth");
    LabelDefaultLanguage = addFact(other, "Label14", "Sprache", "LabelDefaultLanguage");
    LabelTimeZone = addFact(other, "Label15", "Zeitzone", "LabelTimeZone");
    LabelTimeDiff = addFact(other, "Label16", "Diff. zur Standardzeit", "LabelTimeDiff");
    LabelWinPath = addFact(other, "Label17", "Windows-Verzeichnis", "LabelWinPath");
    LabelSysPath = addFact(other, "Label18", "System-Verzeichnis", "LabelSysPath");
    LabelTempPath = addFact(other, "Label19", "Temp-Ordner", "LabelTempPath");
    LabelDataFileSystem = addFact(other, "Label24", "Dateisystem der Daten", "LabelDataFileSystem");
    LabelLockProtocol = addFact(other, "Label25", "Sperrverfahren", "LabelLockProtocol");
    finishPage(other);
    PageControl1->addTab(other, QStringLiteral("Sonstiges"));

    QWidget* memory = page("TabMemory", "Speicher");
    // page() always installs a QGridLayout, which is what makes this cast hold.
    auto* memoryLayout = static_cast<QGridLayout*>(memory->layout());
    struct Gauge {
        const char* captionName;
        const char* caption;
        const char* gaugeName;
        const char* labelName;
        QProgressBar** gauge;
        QLabel** label;
    };
    const Gauge gauges[] = {
        {"Label20", "Freier pysikalischer Speicher", "LMDProgressFill1", "memLabel1", &LMDProgressFill1,
         &memLabel1},
        {"Label21", "Freier virtueller Speicher", "LMDProgressFill2", "memLabel2", &LMDProgressFill2,
         &memLabel2},
        {"Label22", "Freier Seitenspeicher", "LMDProgressFill3", "memLabel3", &LMDProgressFill3, &memLabel3},
    };
    // Each gauge takes three rows below what the page already has: caption, bar and right-aligned
    // figures, each across both columns. With the heading and rule in rows 0 and 1, the gauges use
    // rows 2–4, 5–7 and 8–10, and finishPage then stretches row 11.
    for (const Gauge& g : gauges) {
        const int row = memoryLayout->rowCount();
        memoryLayout->addWidget(ui::makeLabel(memory, utf8(g.captionName), utf8(g.caption)), row, 0, 1, 2);
        auto* bar = new QProgressBar(memory);
        bar->setObjectName(utf8(g.gaugeName));
        bar->setTextVisible(true);
        // "%p" is the bar's percentage placeholder, so a bar filled to half reads "50 %".
        bar->setFormat(QStringLiteral("%p %"));
        bar->setStyleSheet(QStringLiteral(
            "QProgressBar { border: 1px solid gray; text-align: center; background: white; }"
            "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #008000, "
            "stop:1 #00ff00); }"));
        memoryLayout->addWidget(bar, row + 1, 0, 1, 2);
        QLabel* label = ui::makeLabel(memory, utf8(g.labelName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        memoryLayout->addWidget(label, row + 2, 0, 1, 2);
        *g.gauge = bar;
        *g.label = label;
    }
    finishPage(memory);
    PageControl1->addTab(memory, QStringLiteral("Speicher"));

    QWidget* printers = page("TabPrinters", "Drucker");
    auto* printersLayout = static_cast<QGridLayout*>(printers->layout());
    printersLayout->addWidget(
        ui::makeLabel(printers, QStringLiteral("Label23"), QStringLiteral("Installierte Drucker")),
        printersLayout->rowCount(), 0, 1, 2);
    MemoPrinters = new QPlainTextEdit(printers);
    MemoPrinters->setObjectName(QStringLiteral("MemoPrinters"));
    MemoPrinters->setReadOnly(true);
    MemoPrinters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoPrinters->setLineWrapMode(QPlainTextEdit::NoWrap);
    printersLayout->addWidget(MemoPrinters, printersLayout->rowCount(), 0, 1, 2);
    // No finishPage here: the stretch goes to the memo's own row, so the printer list grows with
    // the window instead of leaving a blank row below it.
    printersLayout->setRowStretch(printersLayout->rowCount() - 1, 1);
    PageControl1->addTab(printers, QStringLiteral("Drucker"));

    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("OK"));
    setCancelButton(Button1);
    setDefaultButton(Button1);
    connect(Button1, &QPushButton::clicked, this, &TfrmSystemInfo::Button1Click);
    // Any tab switch refills every page, not just the one shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    resize(356, 361);

    // The gauges follow the machine once a second while the window is shown, not on every idle moment.
    m_memoryTimer = new QTimer(this);
    // The timer is only set up here; FormActivate starts it and formClose stops it, so it does not
    // tick before the window is activated.
    m_memoryTimer->setInterval(kMemoryInterval);
    connect(m_memoryTimer, &QTimer::timeout, this, &TfrmSystemInfo::ShowMemoryGauges);
}

QWidget* TfrmSystemInfo::page(const char* name, const char* heading) {
    auto* widget = new QWidget;
    widget->setObjectName(utf8(name));
    auto* grid = new QGridLayout(widget);
    // The heading's object name is the page's name plus "Heading", e.g. "TabSystemHeading".
    QLabel* title = ui::makeLabel(widget, utf8(name) + QStringLiteral("Heading"), utf8(heading), true);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    grid->addWidget(title, 0, 0, 1, 2);
    auto* line = new QFrame(widget);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 1, 0, 1, 2);
    // Only the value column stretches, so the captions keep their natural width.
    grid->setColumnStretch(1, 1);
    return widget;
}

void TfrmSystemInfo::finishPage(QWidget* page) {
    // The facts stay at the top of their page.
    auto* grid = static_cast<QGridLayout*>(page->layout());
    // rowCount() is one past the last row used, so the stretch falls on an empty row below the
    // facts.
    grid->setRowStretch(grid->rowCount(), 1);
}

QLabel* TfrmSystemInfo::addFact(QWidget* page, const char* captionName, const char* caption,
                                const char* valueName) {
    auto* grid = static_cast<QGridLayout*>(page->layout());
    // Appending at rowCount() puts the facts in the order of the addFact calls. Caption and value
    // are both top-aligned, so a wrapped value lines up with the first line of its caption.
    const int row = grid->rowCount();
    grid->addWidget(ui::makeLabel(page, utf8(captionName), utf8(caption)), row, 0, Qt::AlignTop);
    QLabel* value = ui::makeLabel(page, utf8(valueName));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(value, row, 1, Qt::AlignTop);
    return value;
}

void TfrmSystemInfo::FormCreate() {
    // Fills all pages once when the form is created, before any tab change can.
    PageControl1Change();
}

void TfrmSystemInfo::FormActivate() {
    int language = LanguageGerman;
    // If reading the language fails, guarded returns after handling the error and German is
    // applied.
    db::guarded([&] { language = m_dm.GetSprache(); });
    applyLanguage(this, language);
    // An activation while the timer runs leaves its timing alone instead of restarting the
    // interval.
    if (!m_memoryTimer->isActive()) {
        m_memoryTimer->start();
    }
}

void TfrmSystemInfo::formClose() {
    // The gauges stop polling when the window closes; the next activation starts them again.
    m_memoryTimer->stop();
}

bool TfrmSystemInfo::followsMemory() const {
    // True from activation until close, since it only reports the timer's state.
    return m_memoryTimer->isActive();
}

void TfrmSystemInfo::Button1Click() {
    close();
}

void TfrmSystemInfo::PageControl1Change() {
    const SystemFacts facts = readSystemFacts();
    // Printers are shown one per line; an empty list leaves the memo empty.
    MemoPrinters->setPlainText(facts.printers.join(QLatin1Char('\n')));
    LabelExtension->setText(noFact());
    // Only the build falls back to noFact() when empty; the other fact strings are shown as read,
    // even when empty.
    LabelBuild->setText(facts.build.isEmpty() ? noFact() : facts.build);
    LabelDefaultLanguage->setText(facts.defaultLanguage);
    LabelCurrentUser->setText(facts.currentUser);
    LabelComputerName->setText(facts.computerName);
    // primaryScreen() can be null when there is no screen; then width, height and depth show
    // noFact().
    const QScreen* screen = QGuiApplication::primaryScreen();
    LabelColorDepth->setText(screen ? QString::number(screen->depth()) + QStringLiteral(" bit") : noFact());
    LabelPlatform->setText(facts.platform);
    LabelProcessorNumber->setText(QString::number(facts.processors));
    LabelProcessorType->setText(facts.processorType);
    LabelRegisteredCompany->setText(noFact());
    LabelRegisteredOwner->setText(noFact());
    LabelScreenHeight->setText(screen ? QString::number(screen->size().height()) + QStringLiteral(" Pixel")
                                      : noFact());
    LabelScreenWidth->setText(screen ? QString::number(screen->size().width()) + QStringLiteral(" Pixel")
                                     : noFact());
    LabelTempPath->setText(facts.tempFolder);
    LabelTimeZone->setText(facts.timeZone);
    // A difference of 120 shows as "120 min".
    LabelTimeDiff->setText(QString::number(facts.timeDifference) + QStringLiteral(" min"));
    LabelVersion->setText(facts.version);
    LabelWinPath->setText(facts.rootFolder);
    LabelSysPath->setText(facts.systemFolder);
    // Where the data lie and how the computers that share them keep out of each other's way.
    const DataFolderFacts data = m_dm.DataFolderLocking();
    LabelDataFileSystem->setText(data.fileSystem);
    LabelLockProtocol->setText(data.lockProtocol);
    // The gauges are refreshed here as well, so they show figures at once instead of after the
    // first timer tick.
    ShowMemoryGauges();
}

void TfrmSystemInfo::setGauge(QProgressBar* gauge, QLabel* label, const MemoryFigures& figures) {
    // A bar counts in int: very large figures are shown in coarser steps.
    qint64 total = figures.total;
    qint64 available = figures.available;
    // Dividing both figures by 1024 until the total fits keeps their ratio: a total of
    // 3,000,000,000 kB becomes 2,929,687, and 1,500,000,000 available becomes 1,464,843, still
    // half.
    while (total > std::numeric_limits<int>::max()) {
        total /= 1024;
        available /= 1024;
    }
    // Without a total (no swap) the bar shows an empty 0 %, not its busy animation.
    gauge->setRange(0, total > 0 ? int(total) : 1);
    gauge->setValue(total > 0 ? int(available) : 0);
    // The label is written from the unscaled figures, so its text stays exact in kB.
    label->setText(memoryText(figures));
}

void TfrmSystemInfo::ShowMemoryGauges() {
    const MemoryStatus status = readMemoryStatus();
    // Bars 1 to 3 show physical memory, what may still be committed and the swap, in the order
    // they appear on the page.
    setGauge(LMDProgressFill1, memLabel1, status.physical);
    setGauge(LMDProgressFill2, memLabel2, status.virtualMemory);
    setGauge(LMDProgressFill3, memLabel3, status.pageFile);
}

} // namespace kolvu
