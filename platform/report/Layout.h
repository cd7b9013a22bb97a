#pragma once
// Lays a template out over the report's rows into pages.

#include "platform/report/PageModel.h"
#include "platform/report/ReportData.h"
#include "platform/report/Template.h"

#include <QVariantMap>

namespace kolvu::report {

// The variables a run sees: the template's defaults, then the caller's
// values by name (names ignore case).
QVariantMap effectiveVariables(const Template& tpl, const QVariantMap& callerValues);

// Pages for the rows. Groups begin where their key changes from one row to
// the next; "Seite n von N" needs every page, so texts that read TotalPages
// are filled in once the last page is known.
PageModel layoutReport(const Template& tpl, const ReportData& data, const QVariantMap& variables);

// The height in mm that a text needs in a box of the given width (wrapping
// when asked): what stretching uses, also for templates' authors' checks.
double textHeight(const FontSpec& font, const QString& text, double width, bool wrap);

// The Qt font of a template font at the painters' scale (1 unit = 0.01 mm).
QFont qtFont(const FontSpec& font);
// Units per millimetre of qtFont() and of the painters' world coordinates.
inline constexpr double kUnitsPerMm = 100.0;

} // namespace kolvu::report
