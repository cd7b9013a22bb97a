/*
 * Draws a PageModel onto Qt paint devices and writes it as a PDF. paintPage draws one page in
 * painter units of 0.01 mm, converting each millimetre item with units(). paintPages maps the
 * device's page onto the paper and calls paintPage once per page. writePdf sets up a QPdfWriter
 * from pageLayoutOf and drives paintPages through it.
 */
#include "platform/report/Painter.h"

#include "platform/report/Layout.h"
#include "platform/report/Texts.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace kolvu::report {

namespace {

// For example, a 10 × 5 mm box at (2, 3) mm becomes 1000 × 500 units at (200, 300).
QRectF units(const QRectF& mm) {
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

QPointF units(const QPointF& mm) {
    return mm * kUnitsPerMm;
}

// Flat caps end a line exactly at its endpoints, so joined frame edges do not overshoot.
QPen pen(double widthMm) {
    QPen p(Qt::black);
    p.setWidthF(widthMm * kUnitsPerMm);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// FrameAll is drawn as one rectangle. Any other value draws only the edges whose bits are set.
void drawFrame(QPainter& painter, const QRectF& r, int frame, double width) {
    if (frame == FrameNone) {
        return;
    }
    painter.setPen(pen(width));
    painter.setBrush(Qt::NoBrush);
    if (frame == FrameAll) {
        painter.drawRect(r);
        return;
    }
    if (frame & FrameTop) {
        painter.drawLine(r.topLeft(), r.topRight());
    }
    if (frame & FrameBottom) {
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (frame & FrameLeft) {
        painter.drawLine(r.topLeft(), r.bottomLeft());
    }
    if (frame & FrameRight) {
        painter.drawLine(r.topRight(), r.bottomRight());
    }
}

} // namespace

QPageLayout pageLayoutOf(const PageModel& model) {

    // A landscape model's paper is transposed here because QPageSize is given the portrait size
    // and the orientation turns it. For example, 297 × 210 becomes 210 × 297 with Landscape.
    const QSizeF portrait = model.landscape ? model.paper.transposed() : model.paper;
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, model.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QFont barcodeLabelFont(const PageBarcode::Label& label) {
    FontSpec spec;
    spec.family = QStringLiteral("Liberation Sans");
    // Millimetres to points at 72 points per 25.4 mm. For example, a 3 mm label gives about 8.5.
    spec.size = label.height * 72.0 / 25.4;
    return qtFont(spec);
}

void paintPage(QPainter& painter, const PageModel& model, int pageIndex, double pxPerMm) {
    if (pageIndex < 0 || pageIndex >= model.pageCount()) {
        return;
    }
    const Page& page = model.pages[size_t(pageIndex)];
    painter.save();
    // Items are in units of 0.01 mm. At 1200 dpi, pxPerMm is about 47.24, so one unit is about
    // 0.47 px.
    painter.scale(pxPerMm / kUnitsPerMm, pxPerMm / kUnitsPerMm);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Kinds are drawn in a fixed order: rects, images, lines, texts, barcodes. A later kind lies
    // over an earlier one, so filled rects stay beneath text.
    for (const PageRect& r : page.rects) {
        painter.setPen(r.width > 0 ? pen(r.width) : QPen(Qt::NoPen));
        painter.setBrush(r.filled ? QBrush(r.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(units(r.rect));
    }
    for (const PageImage& im : page.images) {
        painter.drawImage(units(im.rect), im.image);
    }
    for (const PageLine& l : page.lines) {
        painter.setPen(pen(l.width));
        painter.drawLine(units(l.from), units(l.to));
    }
    // -1 forces the first text to set its font. After that, setFont runs only when the index
    // changes.
    int currentFont = -1;
    painter.setPen(Qt::black);
    for (const PageText& t : page.texts) {
        const QRectF box = units(t.rect);
        if (!t.text.isEmpty()) {
            if (t.font != currentFont) {
                painter.setFont(qtFont(model.fonts[size_t(t.font)]));
                currentFont = t.font;
            }
            // A small inner margin keeps text off its frame.
            const QRectF inner = t.frame != FrameNone ? box.adjusted(50, 0, -50, 0) : box;
            painter.drawText(inner, t.flags, t.text);
        }
        // A frame is drawn even when its text is empty. The pen is reset to black afterwards
        // because drawFrame leaves its own width set.
        if (t.frame != FrameNone) {
            drawFrame(painter, box, t.frame, t.frameWidth);
            painter.setPen(Qt::black);
        }
    }
    for (const PageBarcode& b : page.barcodes) {
        if (!b.error.isEmpty()) {
            continue;
        }
        painter.setPen(Qt::NoPen);
        // Bars are filled with no pen, so an outline cannot widen them beyond their rectangles.
        painter.setBrush(Qt::black);
        for (const QRectF& bar : b.bars) {
            painter.drawRect(units(bar));
        }
        painter.setPen(Qt::black);
        for (const PageBarcode::Label& label : b.labels) {
            const QFont font = barcodeLabelFont(label);
            painter.setFont(font);
            currentFont = -1;
            const QPointF base = units(label.baseCentre);
            const double width = QFontMetricsF(font).horizontalAdvance(label.text);
            // The point is the baseline's left end, so half the measured width is subtracted to
            // centre the text on baseCentre.
            painter.drawText(QPointF(base.x() - width / 2, base.y()), label.text);
        }
    }
    painter.restore();
}

bool paintPages(QPagedPaintDevice& device, const PageModel& model, int from, int to) {
    // A negative or too-large end means the last page.
    if (to < 0 || to >= model.pageCount()) {
        to = model.pageCount() - 1;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // The device's full page in pixels, whatever margins its driver keeps.
    const double pxPerMm = double(device.logicalDpiX()) / 25.4;
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF full = device.pageLayout().fullRectPixels(device.logicalDpiX());
    // The painter's origin is the corner of the paintable area. Translating by the margins'
    // negative puts the model's origin at the paper's corner.
    const QPointF offset = full.topLeft() - paint.topLeft();
    for (int p = from; p <= to; ++p) {
        // Every page after the first needs a new device page. If that fails, the painter is ended
        // and false is returned.
        if (p > from && !device.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        painter.translate(offset);
        paintPage(painter, model, p, pxPerMm);
        painter.restore();
    }
    return painter.end();
}

bool writePdf(const PageModel& model, const QString& path, QString* error) {
    // QSaveFile writes to a temporary file that only commit() renames into place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = reportText(txt::FileNotWritten, path, file.errorString());
        }
        return false;
    }
    {
        // The writer is scoped so that it is destroyed, finishing the PDF, before commit().
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Kolvu"));
        writer.setPageLayout(pageLayoutOf(model));
        // After cancelWriting, the temporary file is discarded rather than committed.
        if (model.pageCount() > 0 && !paintPages(writer, model)) {
            file.cancelWriting();
            if (error) {
                *error = reportText(txt::PdfNotMade, path);
            }
            return false;
        }
        if (model.pageCount() == 0) {
            // Beginning and at once ending a painter on the writer emits the one empty page.
            QPainter painter(&writer); // one blank page: a PDF needs a page
        }
    }
    if (!file.commit()) {
        if (error) {
            *error = reportText(txt::FileNotWritten, path, file.errorString());
        }
        return false;
    }
    return true;
}

} // namespace kolvu::report
