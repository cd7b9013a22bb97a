#pragma once
// The desk prints through the program's report runner.

#include "data/FormHooks.h"

#include <memory>

namespace kolvu {

class ReportRunner;

// The desk's print hooks over the runner (which they keep alive).
DeskPrintHooks deskPrintHooks(std::shared_ptr<ReportRunner> runner);

} // namespace kolvu
