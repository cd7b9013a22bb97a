#pragma once
// The laid-out report: pages of positioned items in millimetres, what every
// painter draws and what tests inspect.

#include "platform/report/Template.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace kolvu::report {

struct PageText {
    QRectF rect; // mm
    QString text;
    int font = 0;  // index into PageModel::fonts
    int flags = 0; // Qt::Alignment | Qt::TextWordWrap
    int frame = FrameNone;
    double frameWidth = 0.2;
};

struct PageLine {
    QPointF from, to; // mm
    double width = 0.2;
};

struct PageRect {
    QRectF rect; // mm
    double width = 0.2;
    bool filled = false;
    QColor fill;
};

struct PageBarcode {
    QRectF rect; // the object's box, mm
    QString code;
    std::vector<QRectF> bars; // mm, absolute
    struct Label {
        QPointF baseCentre; // mm: horizontal centre of the text, baseline
        QString text;
        double height = 3; // mm: font size
    };
    std::vector<Label> labels;
    QString error; // why nothing could be encoded
};

struct PageImage {
    QRectF rect; // mm
    QImage image;
};

struct Page {
    std::vector<PageText> texts;
    std::vector<PageLine> lines;
    std::vector<PageRect> rects;
    std::vector<PageBarcode> barcodes;
    std::vector<PageImage> images;
    bool isEmpty() const {
        return texts.empty() && lines.empty() && rects.empty() && barcodes.empty() && images.empty();
    }
};

struct PageModel {
    QSizeF paper{210, 297}; // mm
    QString paperName = QStringLiteral("A4");
    bool landscape = false;
    std::vector<FontSpec> fonts;
    std::vector<Page> pages;
    // What went wrong while evaluating (an unknown name, a code that cannot be encoded).
    QStringList warnings;

    int pageCount() const { return int(pages.size()); }
    // Every text of a page, in the order laid out.
    QStringList textsOf(int page) const;
    // Texts whose box contains the point (mm).
    QStringList textsAt(int page, QPointF mm) const;
    int fontIndex(const FontSpec& font);
};

} // namespace kolvu::report
