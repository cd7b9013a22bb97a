/*
 * Builds the stock-taking window in code: a scan field with title and status labels, a summary box
 * of five counters, a read-only log and four buttons. Each scan arrives through ScanEdit::scanned
 * at Edit1Exit, which passes the text to StockTaking::scan, shows the outcome and re-reads the
 * counters. Every database call is wrapped in db::guarded. StockTaking's rights decide whether
 * scanning and starting a new count are enabled. On closing, tblBuch is refreshed if the service
 * wrote anything.
 */
#include "catalogue/TfrmInventur.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScanEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// A sunken horizontal rule that separates groups of rows in the summary.
QFrame* ruledLine(QWidget* parent, const QString& name) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Counter labels start at "0", are right-aligned and are at least 70 pixels wide, so the numbers
// line up in their column.
QLabel* number(QWidget* parent, const QString& name) {
    QLabel* label = ui::makeLabel(parent, name, QStringLiteral("0"), true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(70);
    return label;
}

} // namespace

TfrmInventur::TfrmInventur(TdmVudadov& dm, QWidget* parent) : ui::Form(parent), m_dm(dm), m_stock(dm) {
    setObjectName(QStringLiteral("frmInventur"));
    setWindowTitle(QStringLiteral("Inventur"));
    buildControls();
    resize(620, 560);
    centreOnDesktop();
}

TfrmInventur::~TfrmInventur() = default;

void TfrmInventur::buildControls() {
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFrameShape(QFrame::StyledPanel);

    Label1 = ui::makeLabel(top, QStringLiteral("Label1"), QStringLiteral("Inventuraufnahme"), true);
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 4);
    Label1->setFont(big);

    Edit1 = new ui::ScanEdit(top);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(220);
    // Both a scan and Enter reach Edit1Exit as the field's text.
    connect(Edit1, &ui::ScanEdit::scanned, this, &TfrmInventur::Edit1Exit);
    lblTitel = ui::makeLabel(top, QStringLiteral("lblTitel"), {}, true);
    lblStatus = ui::makeLabel(top, QStringLiteral("lblStatus"), {}, true);
    // The labels can be selected with the mouse, so a title or status can be copied.
    for (QLabel* label : {lblTitel, lblStatus}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    GroupBox1 = new QGroupBox(QStringLiteral("Zusammenfassung"), top);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    lblGesamt = number(GroupBox1, QStringLiteral("lblGesamt"));
    lblGeprueft = number(GroupBox1, QStringLiteral("lblGeprueft"));
    lblVerliehen = number(GroupBox1, QStringLiteral("lblVerliehen"));
    lblOffen = number(GroupBox1, QStringLiteral("lblOffen"));
    lblRueckgabe = number(GroupBox1, QStringLiteral("lblRueckgabe"));
    auto* summary = new QGridLayout(GroupBox1);
    struct Row {
        const char* name;
        const char* caption;
        QLabel* value;
    };
    // Each entry pairs a label's design name and caption with the counter label in the same grid
    // row.
    const Row rows[] = {
        {"Label5", "Medien gesamt:", lblGesamt},           {"Label6", "geprüfte Medien:", lblGeprueft},
        {"Label7", "derzeit verliehen:", lblVerliehen},    {"Label8", "noch zu prüfen:", lblOffen},
        {"Label9", "Rückgabe in Inventur:", lblRueckgabe},
    };
    int line = 0;
    for (const Row& row : rows) {
        // The difference is ruled off from what it is made of, the returns from the rest.
        if (row.value == lblOffen || row.value == lblRueckgabe) {
            // The rule spans both columns, the caption and the number.
            summary->addWidget(ruledLine(GroupBox1, QStringLiteral("Bevel%1").arg(line)), line, 0, 1, 2);
            ++line;
        }
        summary->addWidget(
            ui::makeLabel(GroupBox1, QString::fromLatin1(row.name), QString::fromUtf8(row.caption)), line, 0);
        summary->addWidget(row.value, line++, 1);
    }

    auto* fields = new QGridLayout;
    fields->addWidget(
        ui::makeLabel(top, QStringLiteral("Label2"), QStringLiteral("Barcode / Inventarnummer: ")), 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(ui::makeLabel(top, QStringLiteral("Label3"), QStringLiteral("Titel:")), 1, 0,
                      Qt::AlignTop);
    fields->addWidget(lblTitel, 1, 1, Qt::AlignTop);
    fields->addWidget(ui::makeLabel(top, QStringLiteral("Label4"), QStringLiteral("Status")), 2, 0,
                      Qt::AlignTop);
    fields->addWidget(lblStatus, 2, 1, Qt::AlignTop);
    fields->setColumnStretch(1, 1);
    // Title and status keep two lines each; what is left stays below them.
    for (QLabel* label : {lblTitel, lblStatus}) {
        label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
    }
    // The empty fourth row absorbs the extra height, so the three field rows stay at the top.
    fields->setRowStretch(3, 1);

    auto* topLayout = new QVBoxLayout(top);
    topLayout->addWidget(Label1);
    auto* topRow = new QHBoxLayout;
    topRow->addLayout(fields, 1);
    topRow->addWidget(GroupBox1, 0, Qt::AlignTop);
    topLayout->addLayout(topRow);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The log never takes the focus, so scanning stays in Edit1.
    Memo1->setFocusPolicy(Qt::NoFocus);

    btnNeu = ui::makeButton(this, QStringLiteral("btnNeu"), QStringLiteral("neue Inventur beginnen"));
    btnLoad = ui::makeButton(this, QStringLiteral("btnLoad"), QStringLiteral("letzte Erfassungsliste laden"));
    btnExpCSV = ui::makeButton(this, QStringLiteral("btnExpCSV"), QStringLiteral("Export als CSV (Excel)"));
    btnCancel = ui::makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Beenden"));
    // A scanner's Enter belongs to the entry field, never to a button.
    for (QPushButton* button : {btnNeu, btnLoad, btnExpCSV, btnCancel}) {
        button->setAutoDefault(false);
    }
    // btnCancel is registered as the form's cancel button. It is also wired to btnCancelClick
    // below.
    setCancelButton(btnCancel);
    connect(btnNeu, &QPushButton::clicked, this, &TfrmInventur::btnNeuClick);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmInventur::btnLoadClick);
    connect(btnExpCSV, &QPushButton::clicked, this, &TfrmInventur::btnExpCSVClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInventur::btnCancelClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnNeu);
    bottom->addWidget(btnLoad);
    bottom->addWidget(btnExpCSV);
    bottom->addStretch();
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(Memo1, 1);
    layout->addLayout(bottom);

    // The rights decide what may be written; the service checks them again.
    Edit1->setEnabled(m_stock.mayScan());
    if (!m_stock.mayScan()) {
        Edit1->setToolTip(QStringLiteral("Zum Aufnehmen brauchen Sie das Recht zum Ausleihen oder Ändern."));
    }
    // Starting a new count needs mayStartNew. Its tooltip text comes from the string table.
    btnNeu->setEnabled(m_stock.mayStartNew());
    if (!m_stock.mayStartNew()) {
        btnNeu->setToolTip(S(60904));
    }
}

void TfrmInventur::FormActivate() {
    ZeigeZaehler();
    // A disabled field cannot take the focus, so it is focused only when scanning is allowed.
    if (Edit1->isEnabled()) {
        Edit1->setFocus();
    }
}

void TfrmInventur::FormClose() {
    // The copies' table was read before the records and returns were written by statements.
    if (m_stock.wrote() && m_dm.tblBuch.active()) {
        db::guarded([this] { m_dm.tblBuch.refresh(); });
    }
}

void TfrmInventur::ZeigeZaehler() {
    db::guarded([this] {
        // All five labels are filled from one snapshot of the counters. The "noch zu prüfen" value
        // comes from offen(), not from a stored field.
        const StockCounters counters = m_stock.counters();
        lblGesamt->setText(QString::number(counters.gesamt));
        lblGeprueft->setText(QString::number(counters.geprueft));
        lblVerliehen->setText(QString::number(counters.verliehen));
        lblOffen->setText(QString::number(counters.offen()));
        lblRueckgabe->setText(QString::number(counters.rueckgabe));
    });
}

void TfrmInventur::Edit1Exit(const QString& text) {
    // Empty or whitespace-only text is ignored. The field is then neither cleared nor refocused.
    if (text.trimmed().isEmpty()) {
        return;
    }
    db::guarded([&] {
        const StockScan scan = m_stock.scan(text);
        // Recorded shows the title, the status and a log line. Failed shows the title with "nicht
        // aufgenommen". Any other outcome leaves the labels as they were.
        if (scan.outcome == StockScan::Recorded) {
            lblTitel->setText(scan.titel);
            lblStatus->setText(scan.status);
            Memo1->appendPlainText(scan.memoLine());
        } else if (scan.outcome == StockScan::Failed) {
            lblTitel->setText(scan.titel);
            lblStatus->setText(QStringLiteral("nicht aufgenommen"));
        }
    });
    // These steps run whatever the outcome, even when the guarded block failed. The counters are
    // re-read, then the field is emptied and refocused for the next scan.
    ZeigeZaehler();
    Edit1->clear();
    Edit1->setFocus();
}

void TfrmInventur::btnNeuClick() {
    db::guarded([this] {
        // The counters are redrawn only when startNew reports that a new count began.
        if (m_stock.startNew()) {
            ZeigeZaehler();
        }
    });
}

void TfrmInventur::btnLoadClick() {
    db::guarded([this] {
        // The lines are read before the log is cleared. If reading fails, the old log stays
        // visible.
        const QStringList lines = m_stock.recordedLines();
        Memo1->clear();
        for (const QString& line : lines) {
            Memo1->appendPlainText(line);
        }
    });
}

void TfrmInventur::btnExpCSVClick() {
    db::guarded([this] { m_stock.exportCsv(); });
}

void TfrmInventur::btnCancelClick() {
    // Closes the modal window with the Cancel result.
    done(ui::ModalResult::Cancel);
}

} // namespace kolvu
