/*
 * Turns a code text into page geometry for a barcode. encodeBarcode checks the input, lets zint
 * encode it and render a vector symbol, then scales the symbol's bar rectangles and strings into
 * the box as bars and labels, or leaves an error text. barModules reads such bars back as a 0/1
 * module string.
 */
#include "platform/report/Barcode.h"

#include "platform/report/Texts.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kolvu::report {

namespace {

// Both EAN types share one symbology, so only the digit count checked in encodeBarcode separates
// them; the final return covers values outside the enum.
int symbologyOf(BarcodeType type) {
    switch (type) {
    case BarcodeType::Ean13:
    case BarcodeType::Ean8:
        return BARCODE_EANX;
    case BarcodeType::Code128:
        return BARCODE_CODE128;
    case BarcodeType::Code39:
        return BARCODE_CODE39;
    case BarcodeType::Qr:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

void encodeBarcode(BarcodeType type, const QString& code, bool showText, const QRectF& box,
                   PageBarcode* out) {
    // Every output field is reset first, so an early return leaves only the box, the code and
    // possibly an error, never bars from an earlier call.
    out->rect = box;
    out->code = code;
    out->bars.clear();
    out->labels.clear();
    out->error.clear();
    const QString data = code.trimmed();
    if (data.isEmpty()) {
        out->error = reportText(txt::NoCode);
        return;
    }
    if (type == BarcodeType::Ean13 || type == BarcodeType::Ean8) {
        const int expected = type == BarcodeType::Ean13 ? 13 : 8;
        const bool digits = std::all_of(data.begin(), data.end(), [](QChar c) { return c.isDigit(); });
        // Ean13 accepts 13 or 12 digits and Ean8 8 or 7; e.g. "4006381" passes as Ean8, while
        // "40063" or "4006a81" is refused.
        if (!digits || (data.size() != expected && data.size() != expected - 1)) {
            out->error = reportText(txt::NotAnEan, data, QString::number(expected));
            return;
        }
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        out->error = reportText(txt::NoMemory);
        return;
    }
    symbol->symbology = symbologyOf(type);
    symbol->show_hrt = showText && type != BarcodeType::Qr ? 1 : 0;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray bytes = data.toUtf8();
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                 int(bytes.size()));
    // Results below ZINT_ERROR are warnings and let encoding go on.
    if (result >= ZINT_ERROR) {
        out->error = QString::fromUtf8(symbol->errtxt);
        return;
    }
    result = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 ||
        symbol->vector->height <= 0) {
        out->error = QString::fromUtf8(symbol->errtxt);
        return;
    }
    const zint_vector& vector = *symbol->vector;
    // The whole symbol fills the box's width; bars keep the box's height.
    const double sx = box.width() / double(vector.width);
    const double sy = box.height() / double(vector.height);
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) {
            continue; // a white (or coloured) rectangle is background
        }
        out->bars.emplace_back(box.left() + double(r->x) * sx, box.top() + double(r->y) * sy,
                               double(r->width) * sx, double(r->height) * sy);
    }
    for (const zint_vector_string* s = vector.strings; s; s = s->next) {
        PageBarcode::Label label;
        label.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        // The font size uses the smaller scale, so text does not outgrow either direction of a box
        // stretched unevenly.
        label.height = double(s->fsize) * std::min(sx, sy);
        double x = double(s->x);
        // The anchor is moved to the horizontal centre of the string, which baseCentre expects.
        if (s->halign == 1) {
            x += double(s->width) / 2; // left-aligned: its centre
        } else if (s->halign == 2) {
            x -= double(s->width) / 2;
        }
        label.baseCentre = QPointF(box.left() + x * sx, box.top() + double(s->y) * sy);
        out->labels.push_back(label);
    }
}

QString barModules(const PageBarcode& barcode, double moduleWidth) {
    if (barcode.bars.empty() || moduleWidth <= 0) {
        return {};
    }
    double left = barcode.bars.front().left();
    double right = barcode.bars.front().right();
    for (const QRectF& bar : barcode.bars) {
        left = std::min(left, bar.left());
        right = std::max(right, bar.right());
    }
    // Positions are rounded to whole modules counted from the leftmost bar: bars 0–0.66 and
    // 1.32–1.98 at module width 0.33 give 6 modules, "110011". Quiet zones outside the bars are
    // not included.
    const int modules = int(std::lround((right - left) / moduleWidth));
    QString pattern(modules, QLatin1Char('0'));
    for (const QRectF& bar : barcode.bars) {
        const int from = int(std::lround((bar.left() - left) / moduleWidth));
        const int count = int(std::lround(bar.width() / moduleWidth));
        for (int i = from; i < from + count && i < modules; ++i) {
            pattern[i] = QLatin1Char('1');
        }
    }
    return pattern;
}

} // namespace kolvu::report
