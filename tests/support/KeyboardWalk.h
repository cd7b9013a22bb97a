#pragma once
// Walking a form by keyboard as a librarian does: where Tab takes the focus.

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace kolvu::test {

// Puts the focus into `start` and presses Tab (Shift+Tab when backwards) until
// the focus leaves `within`; the object names of the widgets it stopped at,
// `start` first. A radio button stands as "<group>/<its text>".
inline QStringList tabStops(QWidget* start, QWidget* within, bool backwards = false, int most = 60) {
    QStringList stops;
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int i = 0; i < most; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (focused != within && !within->isAncestorOf(focused))) {
            break;
        }
        QString name = focused->objectName();
        if (name.isEmpty() && focused->parentWidget()) {
            name = focused->parentWidget()->objectName() + QLatin1Char('/') +
                   focused->property("text").toString();
        }
        stops << name;
        QTest::keyClick(focused, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
    }
    return stops;
}

} // namespace kolvu::test
