#pragma once
// The one report runner of the program: the desk, the list form and the print
// wizard load a template through it, set its variables and run it over the
// data module's qryDrucken in one of the four output modes.

#include "common/OutputMode.h"
#include "platform/report/PageModel.h"
#include "platform/report/ReportData.h"
#include "platform/report/Template.h"
#include "platform/report/TemplateResolver.h"
#include "platform/report/ui/ReportWindows.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class QWidget;

namespace kolvu {

class TdmVudadov;
namespace db {
class Query;
}

// The rows of a query as the report reads them. The one place that knows how
// qryDrucken is read.
class QueryRows final : public report::RowSource {
public:
    explicit QueryRows(db::Query& query);
    QStringList columns() const override;
    bool next(std::vector<QVariant>* values) override;

private:
    db::Query& m_query;
    bool m_started = false;
};

// What the runner shows and where it prints; the program uses the real windows
// and the default printer, tests record what would have been shown.
class ReportFrontEnd {
public:
    virtual ~ReportFrontEnd() = default;
    // False with a German message in *error when nothing could be printed.
    virtual bool print(const report::PageModel& model, const QString& jobName, QString* error);
    virtual void preview(report::PageModel model, report::Relayout relayout, const QString& title,
                         QWidget* parent);
    // Returns true when the template was saved.
    virtual bool edit(const report::EditorInput& input, QWidget* parent);
};

class ReportRunner {
public:
    explicit ReportRunner(TdmVudadov& dm);
    ~ReportRunner();
    ReportRunner(const ReportRunner&) = delete;
    ReportRunner& operator=(const ReportRunner&) = delete;

    TdmVudadov& dataModule() const { return m_dm; }

    // The report folder "Berichte" beside the data folder, then the templates
    // shipped in the program's folder.
    static report::TemplateResolver defaultResolver(const TdmVudadov& dm);
    // Until one is set, each load uses the default one of the data folder open then
    // (the runner is made before the data module opens its database).
    void setResolver(report::TemplateResolver resolver) { m_resolver = std::move(resolver); }
    report::TemplateResolver resolver() const { return m_resolver ? *m_resolver : defaultResolver(m_dm); }
    // Not owned; nullptr brings back the real windows.
    void setFrontEnd(ReportFrontEnd* frontEnd);

    // Loads the template that a settings path names (defaultName when it names
    // none). False when it is missing or faulty: a later run says so.
    bool load(const QString& settingsPath, const QString& defaultName = {});
    bool hasTemplate() const { return m_loaded; }
    const report::ResolvedTemplate& templateFile() const { return m_file; }
    const report::Template& currentTemplate() const { return m_template; }
    const QString& loadError() const { return m_loadError; }

    // The variables of the loaded template back to their defaults, and every
    // value set by a caller removed.
    void clearVariables();
    // A typed value: a text, a number, a date. Names ignore case.
    void setVariable(const QString& name, const QVariant& value);
    // What the report will see: defaults overlaid with the values set.
    QVariantMap variables() const;

    // Runs the loaded template over qryDrucken (which is closed afterwards) in
    // the mode. False when nothing was output.
    bool run(QWidget* sender, OutputMode mode);
    // The same over other rows (the query-free reports and tests).
    bool run(QWidget* sender, OutputMode mode, report::RowSource& rows);

    // "Export": the rows as CSV into a file the user names ("export.csv").
    bool ExportPrintData(const report::ReportData& data, QWidget* sender);

    // The last run's rows and pages.
    const report::ReportData& lastData() const { return m_lastData; }
    const report::PageModel& lastModel() const { return m_lastModel; }

private:
    bool needTemplate();
    bool edit(QWidget* sender);
    report::PageModel layout(const report::Template& tpl) const;

    TdmVudadov& m_dm;
    std::optional<report::TemplateResolver> m_resolver;
    ReportFrontEnd m_defaultFrontEnd;
    ReportFrontEnd* m_frontEnd = &m_defaultFrontEnd;
    report::ResolvedTemplate m_file;
    report::Template m_template;
    bool m_loaded = false;
    QString m_loadError;
    QVariantMap m_values;
    report::ReportData m_lastData;
    report::PageModel m_lastModel;
};

} // namespace kolvu
