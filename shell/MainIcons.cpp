/*
 * Draws the six pictures of the main window's big buttons with QPainter at run time instead of
 * loading image files. Every picture goes through draw, which hands a painter on a fresh
 * transparent 64-pixel square to a lambda. The lambdas combine the shared shapes person, book,
 * lyingBook and arrow with polygons of their own. mainButtonIcon maps a button's component name to
 * one picture and gives an empty icon for any other name.
 */
#include "shell/MainIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace kolvu {

namespace {

// Edge length in pixels of every picture; all coordinates below are laid out for a 64 by 64
// canvas.
constexpr int kSize = 64;

QPixmap draw(const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap holds undefined content, so it is cleared to transparent first; the button's
    // background then shows around the drawn shapes.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pixmap;
}

// A head circle above a rounded body, both scaled around `at`: at scale 1 the head's centre sits
// 14 pixels above `at` with radius 8, and the body spans 30 pixels wide, from 4 above `at` to 16
// below it. The outline is the fill colour darkened.
void person(QPainter& p, QPointF at, qreal scale, const QColor& color) {
    p.setPen(QPen(color.darker(150), 1.5));
    p.setBrush(color);
    p.drawEllipse(QPointF(at.x(), at.y() - 14 * scale), 8 * scale, 8 * scale);
    QPainterPath body;
    body.moveTo(at.x() - 15 * scale, at.y() + 16 * scale);
    body.quadTo(at.x() - 15 * scale, at.y() - 4 * scale, at.x(), at.y() - 4 * scale);
    body.quadTo(at.x() + 15 * scale, at.y() - 4 * scale, at.x() + 15 * scale, at.y() + 16 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

// A closed book seen from the front, its spine on the left.
void book(QPainter& p, const QRectF& r, const QColor& cover) {
    p.setPen(QPen(cover.darker(170), 1.5));
    p.setBrush(cover);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(cover.darker(130));
    // The spine is the left 16% of the cover in a darker shade; a 30-pixel-wide cover gets a
    // 4.8-pixel spine.
    p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.16, r.height()));
    // A half-transparent white title line at a quarter of the height, running from 32% of the
    // width to 14% short of the right edge.
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawLine(QPointF(r.left() + r.width() * 0.32, r.top() + r.height() * 0.25),
               QPointF(r.right() - r.width() * 0.14, r.top() + r.height() * 0.25));
}

// A book lying flat, for the stack.
void lyingBook(QPainter& p, const QRectF& r, const QColor& cover) {
    p.setPen(QPen(cover.darker(170), 1.5));
    p.setBrush(cover);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(QColor(250, 245, 230));
    // The pages show as a pale 4-pixel strip just inside the right edge, inset 2 pixels at the top
    // and bottom.
    p.drawRect(QRectF(r.right() - 6, r.top() + 2, 4, r.height() - 4));
}

// Only horizontal arrows come out right: the head is placed from the x direction alone and always
// lies level at `to`'s height.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // dir is +1 for an arrow pointing right and -1 for one pointing left. The tip lies 7 pixels
    // beyond `to`, and the back corners lie 5 pixels behind it, 10 above and 10 below, so the head
    // covers the shaft's round cap.
    const qreal dir = to.x() > from.x() ? 1 : -1;
    QPolygonF head;
    head << QPointF(to.x() + dir * 7, to.y()) << QPointF(to.x() - dir * 5, to.y() - 10)
         << QPointF(to.x() - dir * 5, to.y() + 10);
    // The head is filled without the 6-pixel pen, which would otherwise round and enlarge its
    // corners.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

QPixmap authors() {
    return draw([](QPainter& p) {
        // One larger person (scale 1.2) left of centre leaves room for the pen on the right.
        person(p, QPointF(26, 34), 1.2, QColor(90, 130, 200));
        // A pen across the lower right.
        p.setPen(QPen(QColor(120, 70, 30), 2));
        p.setBrush(QColor(230, 180, 60));
        QPolygonF pen;
        pen << QPointF(42, 58) << QPointF(60, 30) << QPointF(63, 33) << QPointF(45, 60) << QPointF(41, 62);
        p.drawPolygon(pen);
    });
}

QPixmap publishers() {
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(110, 60, 40), 1.5));
        p.setBrush(QColor(200, 110, 80));
        QPolygonF roof;
        roof << QPointF(6, 26) << QPointF(32, 6) << QPointF(58, 26);
        p.drawPolygon(roof);
        p.setBrush(QColor(235, 215, 180));
        p.drawRect(QRectF(10, 26, 44, 32));
        p.setBrush(QColor(120, 170, 220));
        // Three windows 13 pixels apart in a row below the roof; the door sits under the middle
        // one.
        for (int x : {15, 28, 41}) {
            p.drawRect(QRectF(x, 31, 8, 9));
        }
        p.setBrush(QColor(140, 90, 50));
        p.drawRect(QRectF(28, 44, 8, 14));
    });
}

QPixmap readers() {
    return draw([](QPainter& p) {
        // The back person is drawn first so the larger front one overlaps it.
        person(p, QPointF(42, 32), 1.0, QColor(220, 150, 60));
        person(p, QPointF(24, 38), 1.15, QColor(80, 160, 110));
    });
}

QPixmap books() {
    return draw([](QPainter& p) {
        // The books are drawn from the bottom up with shifted left edges so the stack looks
        // uneven; each later book lies on top of the one before.
        lyingBook(p, QRectF(8, 46, 46, 11), QColor(70, 120, 190));
        lyingBook(p, QRectF(12, 34, 42, 11), QColor(200, 80, 70));
        lyingBook(p, QRectF(6, 22, 44, 11), QColor(80, 160, 100));
        lyingBook(p, QRectF(14, 10, 38, 11), QColor(220, 170, 60));
    });
}

QPixmap lending() {
    return draw([](QPainter& p) {
        book(p, QRectF(6, 10, 30, 44), QColor(70, 120, 190));
        // The arrow leaves the book on its right side and points right; returning mirrors this
        // with the book on the right and the arrow pointing left.
        arrow(p, QPointF(30, 40), QPointF(52, 40), QColor(40, 150, 60));
    });
}

QPixmap returning() {
    return draw([](QPainter& p) {
        book(p, QRectF(28, 10, 30, 44), QColor(200, 80, 70));
        arrow(p, QPointF(30, 40), QPointF(10, 40), QColor(40, 100, 190));
    });
}

} // namespace

QIcon mainButtonIcon(const QString& buttonName) {
    // Each call draws its picture anew; nothing here keeps the icons.
    if (buttonName == u"LMDSpeedButton1") {
        return QIcon(readers());
    }
    if (buttonName == u"LMDSpeedButton2") {
        return QIcon(publishers());
    }
    if (buttonName == u"LMDSpeedButton3") {
        return QIcon(authors());
    }
    if (buttonName == u"LMDSpeedButton4") {
        return QIcon(books());
    }
    if (buttonName == u"LMDSpeedButton5") {
        return QIcon(lending());
    }
    if (buttonName == u"LMDSpeedButton6") {
        return QIcon(returning());
    }
    return {};
}

} // namespace kolvu
