/*
 * Shows one picture in a framed panel, taken from the bound field's bytes at each display or set
 * by code through setPicture. Every change of the picture or of the stretch flag calls update().
 * paintEvent then draws the stored image centred in the contents rect, shrunk to fit, or also
 * enlarged when stretching, keeping its proportions.
 */
#include "platform/ui/data/DBImage.h"

#include "platform/db/Field.h"

#include <QPainter>

namespace kolvu::ui {

DBImage::DBImage(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    m_link.onDisplay = [this] { display(); };
}

void DBImage::display() {
    db::Field* f = m_link.field();
    if (!f || f->isNull()) {
        clearPicture();
        return;
    }
    loadPicture(f->asBytes());
}

void DBImage::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

bool DBImage::loadPicture(const QByteArray& bytes) {
    QImage image;
    // Empty bytes count as no picture without asking Qt to decode them. A failed decode also
    // stores an empty image, so the previous picture never stays on screen.
    const bool ok = !bytes.isEmpty() && image.loadFromData(bytes);
    setPicture(ok ? image : QImage());
    return ok;
}

void DBImage::setStretch(bool stretch) {
    m_stretch = stretch;
    update();
}

QSize DBImage::sizeHint() const {
    return QSize(105, 105);
}

void DBImage::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_picture.isNull()) {
        return;
    }
    const QRect area = contentsRect();
    QSize size = m_picture.size();
    if (m_stretch || size.width() > area.width() || size.height() > area.height()) {
        size.scale(area.size(), Qt::KeepAspectRatio);
    }
    // Example: a 400x200 image in a 100x100 area scales to 100x50, giving a target at x offset 0
    // and y offset (100-50)/2 = 25.
    const QRect target(area.left() + (area.width() - size.width()) / 2,
                       area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

} // namespace kolvu::ui
