/*
 * Loads report templates through a resolver, keeps the values callers set for a template's
 * variables, and runs the template over rows in one of four output modes. QueryRows turns a
 * db::Query into the RowSource the report reads, and run() copies those rows into m_lastData
 * before any mode uses them. Print and preview lay out pages using the template's defaults
 * overlaid with the set values. Edit hands the current text, columns and rows to the front end and
 * reloads after a save, and export writes the rows as CSV. ReportFrontEnd's own methods go
 * straight to the platform printer, preview dialog and editor, and setFrontEnd can swap in
 * another.
 */
#include "reports/ReportRunner.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/db/Query.h"
#include "platform/report/Csv.h"
#include "platform/report/Layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kolvu {

namespace {

// String-table number of the warning run() shows when the Bearbeiten mode is asked for while
// m_dm.VorgabenRecht is false.
constexpr int kNoEditRight = 60760;

} // namespace

// ---- Rows of a query ----------------------------------------------------------------

QueryRows::QueryRows(db::Query& query) : m_query(query) {}

QStringList QueryRows::columns() const {
    QStringList names;
    // An inactive query yields an empty column list instead of reading fields it does not have.
    if (!m_query.active()) {
        return names;
    }
    for (const db::Field* field : m_query.fields()) {
        names << field->name();
    }
    return names;
}

// Each call gives one row, with its values in fields() order, the same order columns() names them;
// false ends the rows.
bool QueryRows::next(std::vector<QVariant>* values) {
    if (!m_query.active()) {
        return false;
    }
    // The first call moves to the first row whatever position the query was left at, so the report
    // always starts at the top.
    if (!m_started) {
        m_started = true;
        m_query.first();
    } else {
        m_query.next();
    }
    // Past the last row, or at once for an empty result, the source ends and *values keeps what
    // the previous call put there.
    if (m_query.eof()) {
        return false;
    }
    values->clear();
    values->reserve(size_t(m_query.fieldCount()));
    for (const db::Field* field : m_query.fields()) {
        values->push_back(field->value());
    }
    return true;
}

// ---- Front end ------------------------------------------------------------------------

bool ReportFrontEnd::print(const report::PageModel& model, const QString& jobName, QString* error) {
    return report::printOnDefaultPrinter(model, jobName, error);
}

void ReportFrontEnd::preview(report::PageModel model, report::Relayout relayout, const QString& title,
                             QWidget* parent) {
    report::PreviewDialog dialog(std::move(model), std::move(relayout), title, parent);
    dialog.exec();
}

bool ReportFrontEnd::edit(const report::EditorInput& input, QWidget* parent) {
    report::TemplateEditor editor(input, parent);
    editor.exec();
    return editor.saved();
}

// ---- Runner -----------------------------------------------------------------------------

ReportRunner::ReportRunner(TdmVudadov& dm) : m_dm(dm) {}

ReportRunner::~ReportRunner() = default;

// Search order for templates: with data folder C:/X/Daten, cleanPath of "/../Berichte" gives
// C:/X/Berichte, followed by the program folder's Berichte. With no data folder the report folder
// stays empty.
report::TemplateResolver ReportRunner::defaultResolver(const TdmVudadov& dm) {
    QString reportFolder;
    const QString data = dm.DataFolder();
    if (!data.isEmpty()) {
        reportFolder = QDir::cleanPath(data + QStringLiteral("/../Berichte"));
    }
    QStringList shipped;
    // Without an application object there is no program folder, so no shipped location is added.
    if (QCoreApplication::instance()) {
        shipped << QCoreApplication::applicationDirPath() + QStringLiteral("/Berichte");
    }
    return report::TemplateResolver(reportFolder, shipped);
}

void ReportRunner::setFrontEnd(ReportFrontEnd* frontEnd) {
    // nullptr falls back to the built-in front end, so m_frontEnd is never null.
    m_frontEnd = frontEnd ? frontEnd : &m_defaultFrontEnd;
}

bool ReportRunner::load(const QString& settingsPath, const QString& defaultName) {
    m_file = resolver().resolve(settingsPath, defaultName);
    // Every piece of state is reset before resolving, so a failed load leaves no template,
    // m_loaded false and m_loadError for needTemplate to show on the next run.
    m_template = report::Template{};
    m_loaded = false;
    m_loadError.clear();
    // Values set for the template loaded before do not carry over.
    m_values.clear();
    if (m_file.existingPath.isEmpty()) {
        // The message names the save path if there is one, otherwise the file name, otherwise the
        // settings path as given.
        const QString shown = m_file.savePath.isEmpty() ? m_file.fileName : m_file.savePath;
        m_loadError = S(60761, QDir::toNativeSeparators(shown.isEmpty() ? settingsPath : shown));
        return false;
    }
    report::TemplateError error;
    if (!report::loadTemplateFile(m_file.existingPath, &m_template, &error)) {
        m_loadError = S(60762, QDir::toNativeSeparators(m_file.existingPath), error.text());
        // Drops whatever the failed parse had partly filled in.
        m_template = report::Template{};
        return false;
    }
    m_loaded = true;
    return true;
}

void ReportRunner::clearVariables() {
    m_values.clear();
}

void ReportRunner::setVariable(const QString& name, const QVariant& value) {
    // Linear, case-insensitive search: setting "DATUM" after "Datum" overwrites the value and
    // keeps "Datum" as the key. A name not found is inserted as written.
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    m_values.insert(name, value);
}

QVariantMap ReportRunner::variables() const {
    return report::effectiveVariables(m_template, m_values);
}

bool ReportRunner::run(QWidget* sender, OutputMode mode) {
    db::Query& query = m_dm.qryDrucken;
    QueryRows rows(query);
    const bool result = run(sender, mode, rows);
    // qryDrucken is closed whatever the outcome, so each printout has to open it again through
    // openPrintQuery.
    query.close();
    return result;
}

bool ReportRunner::needTemplate() {
    if (m_loaded) {
        return true;
    }
    // With no load tried yet m_loadError is empty, so a generic message is shown instead.
    showWarning(m_loadError.isEmpty() ? S(60763) : m_loadError);
    return false;
}

report::PageModel ReportRunner::layout(const report::Template& tpl) const {
    // Lays out the rows of the last run with the values set at the time of the call, which lets
    // relayout in preview reflect later changes.
    return report::layoutReport(tpl, m_lastData, report::effectiveVariables(tpl, m_values));
}

bool ReportRunner::run(QWidget* sender, OutputMode mode, report::RowSource& rows) {
    // Mode, edit right and template are all checked before any rows are read. Export and
    // Bearbeiten run without a loaded template.
    if (mode == OutputMode::None) {
        return false;
    }
    if (mode == OutputMode::Bearbeiten && !m_dm.VorgabenRecht) {
        showWarning(S(kNoEditRight));
        return false;
    }
    if ((mode == OutputMode::Print || mode == OutputMode::Vorschau) && !needTemplate()) {
        return false;
    }
    // Rows are read exactly once per run; the preview relayouts, the editor and export all reuse
    // this copy.
    m_lastData = report::ReportData::fromSource(rows);
    m_lastModel = report::PageModel{};
    switch (mode) {
    case OutputMode::Print: {
        m_lastModel = layout(m_template);
        QString error;
        if (!m_frontEnd->print(m_lastModel, m_file.fileName, &error)) {
            showError(error);
            return false;
        }
        return true;
    }
    case OutputMode::Vorschau: {
        m_lastModel = layout(m_template);
        // The preview lambda works on a copy, so changing the paper size never touches m_template.
        const report::Template tpl = m_template;
        report::Relayout relayout = [this, tpl](const QPageLayout& pageLayout) {
            report::Template changed = tpl;
            // Points to millimetres at 25.4/72: a 595 × 842 pt page becomes about 210 × 297.
            changed.paper = pageLayout.fullRectPoints().size() * (25.4 / 72.0);
            changed.landscape = pageLayout.orientation() == QPageLayout::Landscape;
            return layout(changed);
        };
        m_frontEnd->preview(m_lastModel, std::move(relayout), m_file.fileName, sender);
        return true;
    }
    case OutputMode::Bearbeiten:
        return edit(sender);
    case OutputMode::Export:
        return ExportPrintData(m_lastData, sender);
    case OutputMode::None:
        break;
    }
    return false;
}

bool ReportRunner::edit(QWidget* sender) {
    // An empty file name means the resolver found nothing to open or to save to.
    if (m_file.fileName.isEmpty()) {
        showWarning(S(60763));
        return false;
    }
    report::EditorInput input;
    input.title = m_file.fileName;
    input.savePath = m_file.savePath;
    input.columns = m_lastData.columns();
    input.data = m_lastData;
    input.variableValues = m_values;
    // The editor lists the template's own variables first, then every set name that is not already
    // among them, compared without case.
    for (const report::Variable& v : m_template.variables) {
        input.variables << v.name;
    }
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (!input.variables.contains(it.key(), Qt::CaseInsensitive)) {
            input.variables << it.key();
        }
    }
    // A missing or unreadable file opens the editor on a skeleton template.
    input.text = report::skeletonTemplate();
    if (!m_file.existingPath.isEmpty()) {
        QFile file(m_file.existingPath);
        if (file.open(QIODevice::ReadOnly)) {
            input.text = QString::fromUtf8(file.readAll());
        }
    }
    const bool saved = m_frontEnd->edit(input, sender);
    if (saved) {
        // Reloading from the saved path makes the runner use the edited template. load() also
        // clears m_values, so callers have to set their values again.
        load(m_file.savePath);
    }
    return saved;
}

bool ReportRunner::ExportPrintData(const report::ReportData& data, QWidget* sender) {
    Q_UNUSED(sender);
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.caption = S(60764);
    request.directory = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    request.fileName = QStringLiteral("export.csv");
    request.filter = S(60765);
    request.defaultSuffix = QStringLiteral("csv");
    request.overwritePrompt = true;
    const QString path = dialogs().file(request);
    // Cancelling the save dialog gives an empty path, which counts as a failed export.
    if (path.isEmpty()) {
        showWarning(S(60766));
        return false;
    }
    QString error;
    if (!report::writeCsv(data, path, &error)) {
        showError(error);
        return false;
    }
    showInfo(fillPercentS(S(64773), {QDir::toNativeSeparators(path)}));
    return true;
}

} // namespace kolvu
