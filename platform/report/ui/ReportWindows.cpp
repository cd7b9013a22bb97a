/*
 * Shows laid-out report pages on screen, on a printer and as PDF, and lets a user edit a
 * template's text. printPages gives the printer the model's page layout and paints the pages, and
 * printOnDefaultPrinter runs it on the system's default printer. PreviewDialog owns a PageModel
 * and a PageView that paints one page of it at a scale in pixels per millimetre; the page box,
 * zoom box and toolbar all go through showPage and setZoom. TemplateEditor parses its text to
 * check or preview it; preview opens a PreviewDialog whose relayout callback lays the report out
 * again for new paper, and save writes the text through QSaveFile.
 */
#include "platform/report/ui/ReportWindows.h"

#include "platform/core/DialogService.h"
#include "platform/report/Layout.h"
#include "platform/report/Painter.h"
#include "platform/report/Texts.h"
#include "platform/ui/WindowPlacement.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kolvu::report {

namespace {

// The report windows open as the program's forms do: within the available screen,
// over the window in use when nobody placed them.
template <class SetVisible> void showOnScreen(QWidget& window, bool visible, SetVisible baseSetVisible) {
    // Only a hidden window being shown counts as opening, so hiding or re-showing a visible window
    // skips placement. placeOnScreen runs before the base setVisible and keepOnScreenOnceFramed
    // after it.
    const bool opening = visible && window.isHidden();
    if (opening) {
        ui::placeOnScreen(&window);
    }
    baseSetVisible(visible);
    if (opening) {
        ui::keepOnScreenOnceFramed(&window);
    }
}

} // namespace

// ---- Printing ------------------------------------------------------------------------

bool printPages(const PageModel& model, QPrinter& printer, QString* error) {
    // Full-page mode puts the painter's origin at the paper's corner rather than at the printer's
    // printable area.
    printer.setFullPage(true);
    if (!printer.setPageLayout(pageLayoutOf(model))) {
        // A printer that has not this paper prints on its own; the pages keep their size.
        printer.setPageOrientation(model.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    // The layout is set before the page count is checked. error may be null when the caller wants
    // only the result.
    if (model.pageCount() == 0) {
        if (error) {
            *error = reportText(txt::NoPages);
        }
        return false;
    }
    // A failure in paintPages is reported with the printer's name in PrinterRefused.
    if (!paintPages(printer, model)) {
        if (error) {
            *error = reportText(txt::PrinterRefused, printer.printerName());
        }
        return false;
    }
    return true;
}

bool printOnDefaultPrinter(const PageModel& model, const QString& jobName, QString* error) {
    // A null info means no default printer is set up, so nothing is printed and NoDefaultPrinter
    // is reported.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        if (error) {
            *error = reportText(txt::NoDefaultPrinter);
        }
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    return printPages(model, printer, error);
}

// ---- Page view ---------------------------------------------------------------------------

class PageView : public QWidget {
public:
    // The view paints its whole rectangle, so Qt need not clear it first. The model is not owned;
    // PreviewDialog passes its own member and points the view at it again in updateView.
    explicit PageView(const PageModel* model) : m_model(model) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void setPage(int page) {
        m_page = page;
        update();
    }
    int page() const { return m_page; }
    // The widget is the paper in millimetres times the scale, plus a border on each side. Example:
    // a 210 mm wide page at scale 3 gives 630 + 24 = 654 pixels.
    void setScale(double pxPerMm) {
        m_scale = pxPerMm;
        setFixedSize(QSize(int(m_model->paper.width() * m_scale) + 2 * kBorder,
                           int(m_model->paper.height() * m_scale) + 2 * kBorder));
        update();
    }
    double scale() const { return m_scale; }
    void setModel(const PageModel* model) { m_model = model; }

protected:
    // Dark background first, then the white paper inset by kBorder, then a black frame; the
    // translate lets paintPage draw from the paper's corner.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const QRectF paper(kBorder, kBorder, m_model->paper.width() * m_scale,
                           m_model->paper.height() * m_scale);
        painter.fillRect(paper, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(paper.adjusted(-1, -1, 0, 0));
        painter.translate(kBorder, kBorder);
        paintPage(painter, *m_model, m_page, m_scale);
    }

private:
    static constexpr int kBorder = 12;
    const PageModel* m_model;
    int m_page = 0;
    // Pixels per millimetre until setZoom sets a real value.
    double m_scale = 3;
};

// ---- Preview -------------------------------------------------------------------------------

PreviewDialog::PreviewDialog(PageModel model, Relayout relayout, const QString& title, QWidget* parent)
    : QDialog(parent), m_model(std::move(model)), m_relayout(std::move(relayout)), m_title(title) {
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(reportText(txt::PreviewTitle, title));
    auto* bar = new QToolBar(this);
    // Each action gets an object name and is connected to the given slot; it is returned so the
    // caller can add a tooltip.
    auto add = [&](const char* name, const QString& text, auto slot) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("actFirst", QStringLiteral("|<"), &PreviewDialog::firstPage)->setToolTip(reportText(txt::FirstPage));
    add("actPrior", QStringLiteral("<"), &PreviewDialog::previousPage)
        ->setToolTip(reportText(txt::PreviousPage));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("sePage"));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(m_pageCount);
    add("actNext", QStringLiteral(">"), &PreviewDialog::nextPage)->setToolTip(reportText(txt::NextPage));
    add("actLast", QStringLiteral(">|"), &PreviewDialog::lastPage)->setToolTip(reportText(txt::LastPage));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    // The item data is the zoom code setZoom reads: 0 fits the page width, -1 the whole page, and
    // any other value is a percentage.
    m_zoomBox->addItem(reportText(txt::PageWidth), 0);
    m_zoomBox->addItem(reportText(txt::WholePage), -1);
    for (int percent : {50, 75, 100, 150, 200}) {
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(percent), percent);
    }
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    add("actPageSetup", reportText(txt::PageSetup), &PreviewDialog::pageSetup);
    add("actPrint", reportText(txt::Print), &PreviewDialog::print);
    add("actPdf", reportText(txt::SavePdf), [this] { savePdf(); });
    add("actClose", reportText(txt::Close), &QDialog::accept);

    // The view is created without a parent; setWidget below makes the scroll area its owner.
    m_view = new PageView(&m_model);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll);
    resize(900, 1000);

    // The spin box counts from 1 and showPage from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { showPage(value - 1); });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setZoom(m_zoomBox->itemData(index).toInt()); });
    updateView();
}

PreviewDialog::~PreviewDialog() = default;

int PreviewDialog::currentPage() const {
    return m_view->page();
}

double PreviewDialog::scale() const {
    return m_view->scale();
}

void PreviewDialog::showPage(int page) {
    // The page is clamped to the pages there are; with no pages, max(0, -1) keeps page 0. Example:
    // with 5 pages, 7 becomes 4 and -1 becomes 0.
    page = std::clamp(page, 0, std::max(0, m_model.pageCount() - 1));
    m_view->setPage(page);
    // Blocks valueChanged so setting the box does not call showPage again.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(page + 1);
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewDialog::setZoom(int percent) {
    m_zoom = percent;
    // Logical DPI over 25.4 is pixels per millimetre, so 100% is real size: at 96 dpi that is
    // about 3.78, and 150% is about 5.67.
    const double realSize = logicalDpiX() / 25.4;
    double scale = realSize * percent / 100.0;
    // The 24 pixels leave room for the view's two 12-pixel borders. Example: a 900-pixel-wide
    // viewport and 210 mm paper give 876 / 210, about 4.17, for page width.
    const QSize area = m_scroll->viewport()->size() - QSize(24, 24);
    if (percent == 0) {
        scale = area.width() / m_model.paper.width();
    } else if (percent < 0) {
        scale = std::min(area.width() / m_model.paper.width(), area.height() / m_model.paper.height());
    }
    // The 0.5 floor keeps the page from shrinking to nothing in a very small window. m_zoom keeps
    // the code, not the scale, so the fitting modes can be worked out again later.
    m_view->setScale(std::max(0.5, scale));
}

void PreviewDialog::firstPage() {
    showPage(0);
}
void PreviewDialog::previousPage() {
    showPage(currentPage() - 1);
}
void PreviewDialog::nextPage() {
    showPage(currentPage() + 1);
}
void PreviewDialog::lastPage() {
    showPage(m_model.pageCount() - 1);
}

void PreviewDialog::setVisible(bool visible) {
    showOnScreen(*this, visible, [this](bool v) { QDialog::setVisible(v); });
}

// Only the fitting zooms (0 and -1) follow the window size; a percentage stays as chosen.
void PreviewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_zoom <= 0) {
        setZoom(m_zoom);
    }
}

void PreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The fitting zooms need the laid-out viewport, which exists once the window is shown.
    QTimer::singleShot(0, this, [this] { setZoom(m_zoom); });
}

// Runs after m_model has been replaced: it points the view at the model again and keeps the spin
// range at least 1 even for an empty report. The zoom is applied again because the paper may have
// changed, and showPage clamps the current page into the new count.
void PreviewDialog::updateView() {
    m_view->setModel(&m_model);
    m_pageBox->setRange(1, std::max(1, m_model.pageCount()));
    m_pageCount->setText(reportText(txt::OfPages, QString::number(m_model.pageCount())));
    setZoom(m_zoom);
    showPage(currentPage());
}

// The printer only carries the layout into and out of the dialog; nothing is printed. Without a
// relayout callback the chosen layout is dropped.
void PreviewDialog::pageSetup() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(m_model));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted || !m_relayout) {
        return;
    }
    // The callback lays the report out for the chosen paper and the new model takes the old one's
    // place.
    m_model = m_relayout(printer.pageLayout());
    updateView();
}

void PreviewDialog::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    printer.setPageLayout(pageLayoutOf(m_model));
    QPrintDialog dialog(&printer, this);
    // Limits the dialog's page range to the pages the model has.
    dialog.setMinMax(1, std::max(1, m_model.pageCount()));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    QString error;
    if (!printPages(m_model, printer, &error)) {
        showError(error);
    }
}

bool PreviewDialog::savePdf() {
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.caption = reportText(txt::SavePdf);
    request.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The proposed name is the title's base name with ".pdf": "Klassenliste.vrx" gives
    // "Klassenliste.pdf".
    request.fileName = QFileInfo(m_title).completeBaseName() + QStringLiteral(".pdf");
    request.filter = reportText(txt::PdfFilter);
    request.defaultSuffix = QStringLiteral("pdf");
    const QString path = dialogs().file(request);
    // An empty path returns false without a message; true comes only after the PDF was written.
    if (path.isEmpty()) {
        return false;
    }
    QString error;
    if (!writePdf(m_model, path, &error)) {
        showError(error);
        return false;
    }
    return true;
}

// ---- Template editor ---------------------------------------------------------------------

TemplateEditor::TemplateEditor(EditorInput input, QWidget* parent)
    : QDialog(parent), m_input(std::move(input)) {
    setObjectName(QStringLiteral("TemplateEditor"));
    setWindowTitle(reportText(txt::EditorTitle, m_input.title));
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("edTemplate"));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    m_edit->setFont(mono);
    m_edit->setPlainText(m_input.text);
    // Loading the text must not count as an edit, or reject would ask about unsaved changes right
    // away.
    m_edit->document()->setModified(false);

    m_names = new QListWidget(this);
    m_names->setObjectName(QStringLiteral("lbNames"));
    for (const QString& column : m_input.columns) {
        m_names->addItem(column);
    }
    // Variables are shown with the VariableMark suffix, while the bare name is kept under
    // UserRole. Columns have no such data, so a double click on one inserts its text.
    for (const QString& variable : m_input.variables) {
        auto* item = new QListWidgetItem(variable + reportText(txt::VariableMark));
        item->setData(Qt::UserRole, variable);
        m_names->addItem(item);
    }
    connect(m_names, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString name =
            item->data(Qt::UserRole).isValid() ? item->data(Qt::UserRole).toString() : item->text();
        insertName(name);
    });
    auto* namesLabel = new QLabel(reportText(txt::NamesLabel), this);
    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(namesLabel);
    sideLayout->addWidget(m_names);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_edit);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("lblStatus"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* checkButton = new QPushButton(reportText(txt::Check), this);
    checkButton->setObjectName(QStringLiteral("btnPruefen"));
    auto* showButton = new QPushButton(reportText(txt::Preview), this);
    showButton->setObjectName(QStringLiteral("btnVorschau"));
    auto* store = new QPushButton(reportText(txt::Save), this);
    store->setObjectName(QStringLiteral("btnSpeichern"));
    auto* cancel = new QPushButton(reportText(txt::Close), this);
    cancel->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(checkButton, &QPushButton::clicked, this, [this] { check(); });
    connect(showButton, &QPushButton::clicked, this, [this] { preview(); });
    connect(store, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &TemplateEditor::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkButton);
    buttons->addWidget(showButton);
    buttons->addStretch();
    buttons->addWidget(store);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_statusLabel);
    layout->addLayout(buttons);
    resize(1100, 750);
}

void TemplateEditor::setStatus(const QString& text) {
    m_status = text;
    m_statusLabel->setText(text);
}

void TemplateEditor::insertName(const QString& name) {
    // The name is inserted in square brackets at the cursor: "Klasse" becomes "[Klasse]".
    m_edit->insertPlainText(QLatin1Char('[') + name + QLatin1Char(']'));
    m_edit->setFocus();
}

bool TemplateEditor::check() {
    Template tpl;
    TemplateError error;
    if (!parseTemplate(m_edit->toPlainText(), &tpl, &error)) {
        setStatus(error.text());
        // The error's line and column count from 1. The column is clamped into the block, whose
        // length includes the line separator: column 80 on a 20-character line puts the cursor at
        // position 20, the line's end.
        const QTextBlock block = m_edit->document()->findBlockByNumber(std::max(0, error.line - 1));
        if (block.isValid()) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                                std::clamp(error.column - 1, 0, std::max(0, block.length() - 1)));
            m_edit->setTextCursor(cursor);
        }
        return false;
    }
    // The fields and variables are checked only once the text parses, and every finding is shown,
    // one per line.
    const QStringList problems = checkTemplate(tpl, m_input.columns, m_input.variables);
    if (!problems.isEmpty()) {
        setStatus(problems.join(QLatin1Char('\n')));
        return false;
    }
    setStatus(reportText(txt::TemplateFine));
    return true;
}

bool TemplateEditor::preview() {
    Template tpl;
    TemplateError error;
    if (!parseTemplate(m_edit->toPlainText(), &tpl, &error)) {
        setStatus(error.text());
        return false;
    }
    // The template's folder is set to that of the save path, not to where the text was loaded
    // from.
    tpl.folder = QFileInfo(m_input.savePath).absolutePath();
    const QVariantMap values = effectiveVariables(tpl, m_input.variableValues);
    PageModel model = layoutReport(tpl, m_input.data, values);
    // tpl and values are copied into the callback, while this is captured, so m_input.data is read
    // when the callback runs. The paper size is converted from points to millimetres: an A4 page
    // of 595 by 842 points gives about 209.9 by 297.0.
    Relayout relayout = [tpl, this, values](const QPageLayout& layout) {
        Template changed = tpl;
        changed.paper = layout.fullRectPoints().size() * (25.4 / 72.0);
        changed.landscape = layout.orientation() == QPageLayout::Landscape;
        return layoutReport(changed, m_input.data, values);
    };
    PreviewDialog dialog(std::move(model), relayout, m_input.title, this);
    dialog.exec();
    return true;
}

bool TemplateEditor::save() {
    const QString text = m_edit->toPlainText();
    Template tpl;
    TemplateError error;
    // A text that does not parse is saved only when the user agrees. The save path is checked
    // after that question.
    if (!parseTemplate(text, &tpl, &error)) {
        setStatus(error.text());
        if (ask(reportText(txt::SaveWithError, error.text())) != Yes) {
            return false;
        }
    }
    if (m_input.savePath.isEmpty()) {
        showError(reportText(txt::NoSaveFolder));
        return false;
    }
    QDir().mkpath(QFileInfo(m_input.savePath).absolutePath());
    QSaveFile file(m_input.savePath);
    // Opening, writing and committing run in that order and stop at the first failure; QSaveFile
    // replaces the target only on commit, so a failed save leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        showError(reportText(txt::NotSaved, m_input.savePath, file.errorString()));
        return false;
    }
    m_edit->document()->setModified(false);
    m_saved = true;
    setStatus(reportText(txt::Saved, m_input.savePath));
    return true;
}

void TemplateEditor::setVisible(bool visible) {
    showOnScreen(*this, visible, [this](bool v) { QDialog::setVisible(v); });
}

// Closing the window and pressing Escape also come here, so every way out asks when the text has
// unsaved changes.
void TemplateEditor::reject() {
    if (m_edit->document()->isModified() && ask(reportText(txt::CloseUnsaved)) != Yes) {
        return;
    }
    QDialog::reject();
}

} // namespace kolvu::report
