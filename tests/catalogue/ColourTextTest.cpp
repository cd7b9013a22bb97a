// The chart colour as text: constant names where there is one, "$00BBGGRR" otherwise.

#include "catalogue/ColourText.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace kolvu {
namespace {

// Each case is checked both ways. A colour with a constant name gives that name; any other gives
// $00 followed by its blue, green and red bytes in hex, so red 0x12, green 0x34, blue 0x56 becomes
// $00563412. Each text reads back as the same colour.
TEST(ColourTextTest, ColoursBecomeTextAndTextBecomesColoursAgain) {
    struct Case {
        QColor colour;
        const char* text;
    };
    for (const Case& c :
         {Case{Qt::white, "clWhite"}, Case{QColor(0, 0, 0), "clBlack"}, Case{QColor(255, 0, 0), "clRed"},
          Case{QColor(0, 0, 255), "clBlue"}, Case{QColor(0xC0, 0xC0, 0xC0), "clSilver"},
          Case{QColor(0xC0, 0xDC, 0xC0), "clMoneyGreen"}, Case{QColor(0xA6, 0xCA, 0xF0), "clSkyBlue"},
          Case{QColor(0x12, 0x34, 0x56), "$00563412"}, Case{QColor(0xAB, 0xCD, 0xEF), "$00EFCDAB"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorToString(c.colour), QString::fromUtf8(c.text));
        EXPECT_EQ(StringToColor(QString::fromUtf8(c.text)), c.colour);
    }
}

// Names in any letter case and with surrounding spaces are accepted, as are decimal 255 as red and
// 0x00FF00 as green. Empty text, unknown words, bad hex, clBtnFace, a non-zero top byte and
// negative numbers are refused, and chartColourOrWhite turns each refusal into white.
TEST(ColourTextTest, TextsThatNameNoPlainColourDrawWhite) {
    struct Case {
        const char* text;
        std::optional<QColor> colour;
    };
    for (const Case& c : {Case{"CLRED", QColor(255, 0, 0)}, Case{" clCream ", QColor(0xFF, 0xFB, 0xF0)},
                          Case{"255", QColor(255, 0, 0)}, Case{"0x00FF00", QColor(0, 255, 0)},
                          Case{"", std::nullopt}, Case{"rot", std::nullopt}, Case{"$GG", std::nullopt},
                          Case{"clBtnFace", std::nullopt}, Case{"$FF00000F", std::nullopt},
                          Case{"$1FFFFFFF", std::nullopt}, Case{"-16777201", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToColor(QString::fromUtf8(c.text)), c.colour);
        EXPECT_EQ(chartColourOrWhite(QString::fromUtf8(c.text)), c.colour.value_or(QColor(Qt::white)));
    }
}

} // namespace
} // namespace kolvu
