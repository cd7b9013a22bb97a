/*
 * Builds the desk's print hooks as lambdas that each hold a share of one report runner and print
 * through it when called.
 */
#include "reports/DeskPrinting.h"

#include "reports/ReportRunner.h"
#include "reports/WizardPrinting.h"

namespace kolvu {

DeskPrintHooks deskPrintHooks(std::shared_ptr<ReportRunner> runner) {
    DeskPrintHooks hooks;
    hooks.PrintLeihschein = [runner](QWidget* sender, int kindId, OutputMode mode) {
        // Each call makes a fresh WizardPrinting over the runner's data module.
        WizardPrinting(runner->dataModule(), *runner).PrintLeihschein(sender, kindId, mode);
    };
    hooks.PrintReport = [runner](QWidget* sender, const QString& templateFile, const QVariantMap& variables,
                                 OutputMode mode) {
        runner->load(templateFile, QLatin1String(templates::kBeleg.defaultName));
        // Cleared first, so variables left from an earlier print do not reach this one.
        runner->clearVariables();
        for (auto it = variables.begin(); it != variables.end(); ++it) {
            runner->setVariable(it.key(), it.value());
        }
        runner->run(sender, mode);
    };
    return hooks;
}

} // namespace kolvu
