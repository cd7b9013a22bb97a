#pragma once
// The desk prints its receipt through the program's report runner.

namespace kolvu {

class ReportRunner;

// Registers the desk's print hook on the runner (which must outlive the desk's use of it).
void installDeskPrinting(ReportRunner& runner);

} // namespace kolvu
