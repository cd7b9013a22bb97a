/*
 * Holds the steps the list routines share. Dates are read from typed text and written in the
 * printouts' fixed form, the template path is read from the settings row, and qryDrucken is
 * reopened with new SQL and parameters before the runner prints.
 */
#include "reports/PrintStage.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Query.h"
#include "reports/ReportRunner.h"

namespace kolvu {

bool readDateText(const QString& text, QDate* date) {
    *date = Formats::parseDate(text);
    if (!date->isValid()) {
        showWarning(S(60759, text));
        return false;
    }
    return true;
}

QString printoutDate(const QDate& date) {
    // The form is always day.month.year, whatever the current date format.
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString printoutDateText(const QString& typed) {
    const QDate date = Formats::parseDate(typed);
    // Text that is not a date is kept as it was typed.
    return date.isValid() ? printoutDate(date) : typed;
}

QString PrintStage::templatePath(const ListTemplate& tpl) {
    // The template's column name is spliced into the SQL, and only the first row of vorgaben is
    // read.
    const QVariant value = m_dm.Database1.selectValue(
        QStringLiteral("SELECT %1 FROM vorgaben LIMIT 1").arg(QLatin1String(tpl.column)));
    return value.toString();
}

bool PrintStage::load(const ListTemplate& tpl) {
    return m_runner.load(templatePath(tpl), QLatin1String(tpl.defaultName));
}

void PrintStage::openPrintQuery(const QString& sql, const QVariantMap& params) {
    db::Query& query = m_dm.qryDrucken;
    // The query is closed before its SQL changes; its parameters are then set by name.
    query.close();
    query.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it) {
        query.paramByName(it.key()).setValue(it.value());
    }
    query.open();
}

bool PrintStage::output(QWidget* sender, OutputMode mode) {
    return m_runner.run(sender, mode);
}

} // namespace kolvu
