#pragma once
// The commands of reports: printing, the print wizard, statistics, the online lookup, ordering, the Antolin
// match.

#include <memory>

namespace kolvu {

class CommandRegistry;
class ReportRunner;

// The printing forms and the desk's print hooks share one report runner made here.
void registerReportsCommands(CommandRegistry& commands);
// The same over a given runner (tests give one that records what it would print).
void registerReportsCommands(CommandRegistry& commands, std::shared_ptr<ReportRunner> runner);

} // namespace kolvu
