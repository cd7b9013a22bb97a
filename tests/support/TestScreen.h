#pragma once
// A test program that needs a screen of another size than the offscreen
// platform's own names it before main runs, at namespace scope:
//   const bool kScreen = kolvu::test::useScreen(1366, 768);
// The test main then gives the offscreen platform one screen of that size.

#include <QByteArray>
#include <QtGlobal>

namespace kolvu::test {

inline bool useScreen(int width, int height) {
    qputenv("KOLVU_TEST_SCREEN", QByteArray::number(width) + 'x' + QByteArray::number(height));
    return true;
}

} // namespace kolvu::test
