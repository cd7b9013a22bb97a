#include "reports/DeskPrinting.h"

#include "circulation/DeskHooks.h"
#include "reports/ListPrinting.h"
#include "reports/ReportRunner.h"

namespace kolvu {

void installDeskPrinting(ReportRunner& runner) {
    deskPrintHooks().PrintReport = [&runner](QWidget* sender, const QString& templateFile,
                                             const QVariantMap& variables, const QString& mode) {
        runner.load(templateFile, QLatin1String(templates::kBeleg.defaultName));
        runner.clearVariables();
        for (auto it = variables.begin(); it != variables.end(); ++it) {
            runner.setVariable(it.key(), it.value());
        }
        runner.Print(sender, mode);
    };
}

} // namespace kolvu
