#pragma once
// Barcodes through libzint: the bars and the human-readable text of a code,
// placed into an object's box.

#include "platform/report/PageModel.h"
#include "platform/report/Template.h"

namespace kolvu::report {

// Encodes the code and fills out->bars and out->labels inside box (mm); on a
// code that the type cannot hold (a wrong EAN check digit, letters in an EAN)
// out->error says why and there are no bars.
void encodeBarcode(BarcodeType type, const QString& code, bool showText, const QRectF& box, PageBarcode* out);

// The modules of the bars between two x positions, as "1" (bar) and "0"
// (space) per module of the given width: for checking codes in tests.
QString barModules(const PageBarcode& barcode, double moduleWidth);

} // namespace kolvu::report
