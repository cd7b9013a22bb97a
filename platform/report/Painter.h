#pragma once
// Draws laid-out pages: onto any paint device (printer, PDF, screen).

#include "platform/report/PageModel.h"

#include <QFont>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace kolvu::report {

// The page size and orientation of the model, without margins.
QPageLayout pageLayoutOf(const PageModel& model);

// The font of a barcode's human-readable text, at qtFont()'s scale.
QFont barcodeLabelFont(const PageBarcode::Label& label);

// Draws one page with its top left corner at the painter's origin, scaled so
// that a millimetre is pxPerMm device pixels.
void paintPage(QPainter& painter, const PageModel& model, int page, double pxPerMm);

// Draws every page (or from..to, 0-based, inclusive) on a paged device whose
// page size and margins the caller has set to the model's paper without margins.
bool paintPages(QPagedPaintDevice& device, const PageModel& model, int from = 0, int to = -1);

// Writes the pages as a PDF file (written beside and renamed, so a failed write
// leaves no half file). False with a German message in *error.
bool writePdf(const PageModel& model, const QString& path, QString* error = nullptr);

} // namespace kolvu::report
