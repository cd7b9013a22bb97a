// Templates laid out into pages: groups, label sheets, page numbers, sums,
// stretching text and barcodes, checked on the page model.

#include "platform/report/Layout.h"
#include "platform/core/Formats.h"
#include "platform/report/Barcode.h"
#include "platform/report/Template.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace kolvu::report {
namespace {

// Parses a template for a test. A parse failure is only a non-fatal failure carrying the parser's
// message, and the Template is returned as the parser left it, so the test goes on and fails on
// its later checks.
Template parsed(const QString& xml) {
    Template tpl;
    TemplateError error;
    EXPECT_TRUE(parseTemplate(xml, &tpl, &error)) << error.text().toStdString();
    return tpl;
}

// Builds rows with the columns Name, Klasse and Anzahl, one class after the other. readers(3,
// {"1a", "2b"}) gives Name1a1 to Name1a3, then Name2b1 to Name2b3, with Anzahl 1, 2 and 3 in each
// class, so each class sums to 6 and all rows sum to 12.
ReportData readers(int perClass, const QStringList& classes) {
    std::vector<std::vector<QVariant>> rows;
    for (const QString& klasse : classes) {
        for (int i = 1; i <= perClass; ++i) {
            rows.push_back({QStringLiteral("Name%1%2").arg(klasse).arg(i), klasse, qint64(i)});
        }
    }
    return ReportData({QStringLiteral("Name"), QStringLiteral("Klasse"), QStringLiteral("Anzahl")},
                      std::move(rows));
}

// Letter template: grouping on [Name] with newPage starts a page for each distinct name, and every
// page gets a footer with its own number and the total page count.
const QString kLetter = QStringLiteral(R"(<report>
  <group expr="[Name]" newPage="true">
    <band type="groupHeader" height="20"><text x="0" y="0" w="100" h="8">Liebe(r) [Name]</text></band>
  </group>
  <band type="detail" height="6"><text x="0" y="0" w="100" h="6">[Klasse]</text></band>
  <band type="pageFooter" height="8"><text x="0" y="0" w="190" h="6">Seite [Page] von [TotalPages]</text></band>
</report>)");

class LayoutTest : public test::KolvuTest {};

// Three readers with distinct names give three pages, each holding exactly the group header, the
// one detail row and the footer.
TEST_F(LayoutTest, NewPageGroupGivesOnePagePerReader) {
    const PageModel model = layoutReport(
        parsed(kLetter), readers(1, {QStringLiteral("3a"), QStringLiteral("3b"), QStringLiteral("4a")}), {});
    ASSERT_EQ(model.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = model.textsOf(p);
        EXPECT_EQ(texts.count(), 3) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Seite %1 von 3").arg(p + 1)));
    }
    // Page index 1 belongs to the second reader, 3b, and the group header is the first of that
    // page's texts.
    EXPECT_EQ(model.textsOf(1).first(), QStringLiteral("Liebe(r) Name3b1"));
    // No warnings are expected, because every field the template names exists in the data.
    EXPECT_TRUE(model.warnings.isEmpty()) << model.warnings.join(QLatin1Char('\n')).toStdString();
}

// Margins are read as left, top, right, bottom on a 210 × 297 mm page. Four columns with three 2
// mm gaps leave 47 mm per label. Ten rows of 27 mm take 270 of the 271 mm between the 13 mm
// margins, so an eleventh row does not fit and label 41 starts page 2.
TEST_F(LayoutTest, LabelSheetFillsFourColumnsOfTenRows) {
    const Template tpl = parsed(QStringLiteral(R"(<report margins="8,13,8,13">
      <band type="detail" height="27" columns="4" columnGap="2">
        <text x="1" y="1" w="45" h="5">[Name]</text>
      </band>
    </report>)"));
    // 41 labels, one more than a sheet holds.
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 41; ++i) {
        rows.push_back({QStringLiteral("L%1").arg(i)});
    }
    const PageModel model = layoutReport(tpl, ReportData({QStringLiteral("Name")}, std::move(rows)), {});
    ASSERT_EQ(model.pageCount(), 2);
    ASSERT_EQ(model.pages[0].texts.size(), 40u);
    ASSERT_EQ(model.pages[1].texts.size(), 1u);
    const double width = (210.0 - 16 - 3 * 2) / 4; // 47 mm
    struct Case {
        int label;
        int page;
        double x;
        double y;
    };
    // Labels fill a row from left to right before the next row starts, so label 5 opens row 2.
    // Label 40 sits in column 4 of row 10, at x = 8 + 3 × 49 + 1 = 156 and y = 13 + 9 × 27 + 1 =
    // 257; both include the text's own 1 mm offset.
    const Case cases[] = {
        {1, 0, 8 + 1, 13 + 1},
        {2, 0, 8 + width + 2 + 1, 13 + 1},
        {4, 0, 8 + 3 * (width + 2) + 1, 13 + 1},
        {5, 0, 8 + 1, 13 + 27 + 1},
        {40, 0, 8 + 3 * (width + 2) + 1, 13 + 9 * 27 + 1},
        {41, 1, 8 + 1, 13 + 1},
    };
    for (const Case& c : cases) {
        const auto& texts = model.pages[size_t(c.page)].texts;
        // Labels are found by their text, so the check does not depend on the order in which a
        // page stores its texts.
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const PageText& t) {
            return t.text == QStringLiteral("L%1").arg(c.label);
        });
        ASSERT_NE(it, texts.end()) << c.label;
        EXPECT_NEAR(it->rect.x(), c.x, 1e-6) << c.label;
        EXPECT_NEAR(it->rect.y(), c.y, 1e-6) << c.label;
    }
}

TEST_F(LayoutTest, GroupFootersSumTheirOwnRowsAndTotalPagesCountsAll) {
    const Template tpl = parsed(QStringLiteral(R"(<report>
      <band type="pageHeader" height="10"><text x="0" y="0" w="100" h="6">Kopf [Page]/[TotalPages]</text></band>
      <group expr="[Klasse]">
        <band type="groupHeader" height="8"><text x="0" y="0" w="100" h="6">Klasse [Klasse] ([Count()])</text></band>
        <band type="groupFooter" height="8"><text x="0" y="0" w="100" h="6">Summe [Klasse]: [Sum(Anzahl)]</text></band>
      </group>
      <band type="detail" height="50"><text x="0" y="0" w="100" h="6">[Name] [Line]</text></band>
      <band type="summary" height="8"><text x="0" y="0" w="100" h="6">Gesamt [Sum(Anzahl)] in [Count()]</text></band>
    </report>)"));
    const PageModel model = layoutReport(tpl, readers(3, {QStringLiteral("1a"), QStringLiteral("2b")}), {});
    QStringList all;
    // Collects the texts of all pages, since only the page headers are checked for where they
    // fall.
    for (int p = 0; p < model.pageCount(); ++p) {
        all << model.textsOf(p);
    }
    EXPECT_TRUE(all.contains(QStringLiteral("Klasse 1a (3)")));
    EXPECT_TRUE(all.contains(QStringLiteral("Summe 1a: 6")));
    EXPECT_TRUE(all.contains(QStringLiteral("Summe 2b: 6")));
    EXPECT_TRUE(all.contains(QStringLiteral("Name2b3 3")));
    EXPECT_TRUE(all.contains(QStringLiteral("Gesamt 12 in 6")));
    // Six rows of 50 mm with headers and footers: five to a page is the most.
    ASSERT_EQ(model.pageCount(), 2);
    // The header on page 1 already shows the final total of 2 pages.
    EXPECT_EQ(model.textsOf(0).first(), QStringLiteral("Kopf 1/2"));
    EXPECT_EQ(model.textsOf(1).first(), QStringLiteral("Kopf 2/2"));
}

// A stretching text grows to fit its content and its row grows with it, while a stretching rect
// takes the height of its row.
TEST_F(LayoutTest, StretchingTextPushesTheNextRowDown) {
    const Template tpl = parsed(QStringLiteral(R"(<report>
      <band type="detail" height="6">
        <text x="0" y="0" w="30" h="5" stretch="true">[Name]</text>
        <rect x="0" y="0" w="30" h="6" stretch="true"/>
      </band>
    </report>)"));
    const QString longTitle =
        QStringLiteral("Ein sehr langer Titel, der in einer schmalen Spalte über mehrere Zeilen laufen muss");
    const PageModel model =
        layoutReport(tpl, ReportData({QStringLiteral("Name")}, {{longTitle}, {QStringLiteral("kurz")}}), {});
    // Each row holds one text; rects[0] and rects[1] belong to the first and second row.
    ASSERT_EQ(model.pages[0].texts.size(), 2u);
    const PageText& first = model.pages[0].texts[0];
    const PageText& second = model.pages[0].texts[1];
    // In the 30 mm column the long title wraps well past its 5 mm box, to above 15 mm.
    EXPECT_GT(first.rect.height(), 15.0);
    // The next row starts exactly where the grown text ends, because that text begins at y = 0 in
    // its band.
    EXPECT_NEAR(second.rect.top(), first.rect.bottom(), 0.01);
    EXPECT_NEAR(model.pages[0].rects[0].rect.height(), first.rect.height(), 0.01);
    // For the short row the rect keeps the band's 6 mm, not the text's 5 mm.
    EXPECT_NEAR(model.pages[0].rects[1].rect.height(), 6.0, 0.01);
}

// Variable defaults are expressions: a quoted string, or '' for an empty one. A variable named
// like a data column takes precedence inside brackets, while the column stays reachable as
// frDSDruck.Datum and prints as a German date.
TEST_F(LayoutTest, VariablesHaveDefaultsAndTheCallersValues) {
    const Template tpl = parsed(QStringLiteral(R"(<report>
      <var name="seit" default="'01.01.2024'"/>
      <var name="Datum" default="''"/>
      <band type="title" height="8"><text x="0" y="0" w="100" h="6">[seit] [Datum] [frDSDruck.Datum]</text></band>
    </report>)"));
    const ReportData data({QStringLiteral("Datum")}, {{QDate(2024, 3, 15)}});
    // With no caller values [Datum] is the empty default, which leaves two spaces between the
    // other two values.
    EXPECT_EQ(layoutReport(tpl, data, effectiveVariables(tpl, {})).textsOf(0).first(),
              QStringLiteral("01.01.2024  15.03.2024"));
    // Caller keys match variable names regardless of case, and the caller's value is printed as
    // given, not read as a date.
    const QVariantMap set = {{QStringLiteral("DATUM"), QStringLiteral("03.15.2024")}};
    EXPECT_EQ(layoutReport(tpl, data, effectiveVariables(tpl, set)).textsOf(0).first(),
              QStringLiteral("01.01.2024 03.15.2024 15.03.2024"));
}

// With no rows the group header and the detail band print nothing, but one page still appears with
// its footer, counting 1 of 1.
TEST_F(LayoutTest, EmptyDataStillPrintsHeadersAndFooters) {
    const PageModel model =
        layoutReport(parsed(kLetter), ReportData({QStringLiteral("Name"), QStringLiteral("Klasse")}, {}), {});
    ASSERT_EQ(model.pageCount(), 1);
    EXPECT_EQ(model.textsOf(0), QStringList{QStringLiteral("Seite 1 von 1")});
}

// EAN-13: a start guard, six left digits in the L/G parity the first digit
// chooses, the centre guard, six right digits (R) and the end guard.
QString ean13Modules(const QString& code) {
    // Each table entry is seven module characters, so the result has 3 + 6 × 7 + 5 + 6 × 7 + 3 =
    // 95 characters.
    static const char* const L[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const G[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                    "0111001", "0000101", "0010001", "0001001", "0010111"};
    static const char* const R[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                    "1001110", "1010000", "1000100", "1001000", "1110100"};
    // The row the first digit picks says, for each of the six left digits in turn, whether that
    // digit uses L or G.
    static const char* const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    QString out = QStringLiteral("101");
    // The first digit gets no modules of its own and only picks the parity row. The code must hold
    // 13 decimal digits, because digitValue results index the tables without a check.
    const int first = code.at(0).digitValue();
    for (int i = 1; i <= 6; ++i) {
        const int d = code.at(i).digitValue();
        out += QLatin1String(parity[first][i - 1] == 'L' ? L[d] : G[d]);
    }
    out += QStringLiteral("01010");
    // Digits 8 to 13 always use R, whatever the first digit is.
    for (int i = 7; i <= 12; ++i) {
        out += QLatin1String(R[code.at(i).digitValue()]);
    }
    return out + QStringLiteral("101");
}

// The encoder's bars are read back at a module width of width / 113 and compared with the
// hand-built pattern. The printed digits, joined, must spell the whole code, first digit included.
TEST_F(LayoutTest, Ean13BarsOfKnownCodes) {
    for (const QString& code : {QStringLiteral("2000001004173"), QStringLiteral("4006381333931"),
                                QStringLiteral("9783161484100")}) {
        PageBarcode barcode;
        const double width = 37.29; // 113 modules of 0.33 mm
        encodeBarcode(BarcodeType::Ean13, code, true, QRectF(10, 20, width, 20), &barcode);
        ASSERT_TRUE(barcode.error.isEmpty()) << barcode.error.toStdString();
        EXPECT_EQ(barModules(barcode, width / 113), ean13Modules(code)) << code.toStdString();
        QStringList labels;
        for (const auto& label : barcode.labels) {
            labels << label.text;
        }
        EXPECT_EQ(labels.join(QString()), code);
    }
}

// Three failures: the first code from the test above with its last digit changed, fourteen digits,
// and a letter. Each leaves the barcode without bars but with an error, adds exactly one warning,
// and prints the code as plain text instead.
TEST_F(LayoutTest, BarcodesThatCannotBeEncodedAreWarnedAndShownAsText) {
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"2000001004174", "Invalid check digit"},
        {"20000011000001", "kein EAN-13-Code"},
        {"20000A1004173", "kein EAN-13-Code"},
    };
    const Template tpl = parsed(QStringLiteral(
        R"(<report><band type="detail" height="30"><barcode x="0" y="0" w="40" h="20">[Code]</barcode></band></report>)"));
    for (const Case& c : cases) {
        const PageModel model =
            layoutReport(tpl, ReportData({QStringLiteral("Code")}, {{QString::fromLatin1(c.code)}}), {});
        ASSERT_EQ(model.pages[0].barcodes.size(), 1u);
        EXPECT_TRUE(model.pages[0].barcodes[0].bars.empty()) << c.code;
        EXPECT_TRUE(model.pages[0].barcodes[0].error.contains(QLatin1String(c.error)))
            << c.code << ": " << model.pages[0].barcodes[0].error.toStdString();
        EXPECT_EQ(model.textsOf(0), QStringList{QString::fromLatin1(c.code)});
        EXPECT_EQ(model.warnings.size(), 1);
    }
}

// A class list whose heading and reader rows are told apart by their texts.
const QString kClassList = QStringLiteral(R"(<report margins="10,10,10,10">
  <band type="pageHeader" height="12"><text x="0" y="0" w="100" h="8">Liste</text></band>
  <group expr="[Klasse]">
    <band type="groupHeader" height="9"><text x="0" y="2" w="100" h="6">Klasse [Klasse]</text></band>
    <band type="groupFooter" height="3"/>
  </group>
  <band type="detail" height="5"><text x="0" y="0" w="100" h="5">[Name]</text></band>
  <band type="pageFooter" height="8"><text x="0" y="0" w="190" h="6">Seite [Page]</text></band>
</report>)");

// Class 6a's rows come first, then 6c's. Names have the form "6a-3", so a row's class can be read
// back from the text before the hyphen.
ReportData twoClasses(int first, int second) {
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= first; ++i) {
        rows.push_back({QStringLiteral("6a-%1").arg(i), QStringLiteral("6a"), qint64(i)});
    }
    for (int i = 1; i <= second; ++i) {
        rows.push_back({QStringLiteral("6c-%1").arg(i), QStringLiteral("6c"), qint64(i)});
    }
    return ReportData({QStringLiteral("Name"), QStringLiteral("Klasse"), QStringLiteral("Anzahl")},
                      std::move(rows));
}

// Runs 1 to 80 rows in 6a, each time followed by 60 rows in 6c. Every page must open with the page
// header and close with its numbered footer, must not end its body on a class heading, and must
// show every reader below a heading of that reader's own class, either plain or marked
// (Fortsetzung).
TEST_F(LayoutTest, AGroupHeadingNeverEndsAPageAndAContinuedGroupIsHeadedAgain) {
    const Template tpl = parsed(kClassList);
    int continued = 0;
    int movedHeadings = 0;
    // Every length of the first class moves the second class's heading across
    // the page's foot once.
    for (int first = 1; first <= 80; ++first) {
        const PageModel model = layoutReport(tpl, twoClasses(first, 60), {});
        for (int p = 0; p < model.pageCount(); ++p) {
            QStringList body = model.textsOf(p);
            // Relies on textsOf listing the page header first and the page footer last.
            ASSERT_EQ(body.takeFirst(), QStringLiteral("Liste"));
            ASSERT_EQ(body.takeLast(), QStringLiteral("Seite %1").arg(p + 1));
            ASSERT_FALSE(body.isEmpty());
            EXPECT_FALSE(body.last().startsWith(QStringLiteral("Klasse")))
                << "first class of " << first << ": page " << p + 1 << " ends with "
                << body.last().toStdString();
            // Every reader stands under the heading of the reader's own class.
            QString heading;
            // heading starts empty on each page, so a page body that opens with a reader row
            // instead of a heading fails the assert below.
            for (const QString& text : body) {
                if (text.startsWith(QStringLiteral("Klasse"))) {
                    heading = text;
                    continue;
                }
                // section keeps the text before the first hyphen: "6c-12" yields "6c".
                const QString klasse = text.section(QLatin1Char('-'), 0, 0);
                ASSERT_TRUE(heading == QStringLiteral("Klasse ") + klasse ||
                            heading == QStringLiteral("Klasse %1 (Fortsetzung)").arg(klasse))
                    << "first class of " << first << ", page " << p + 1 << ": " << text.toStdString()
                    << " under \"" << heading.toStdString() << "\"";
            }
            // Counts pages after the first that open with a continued heading.
            if (p > 0 && body.first().endsWith(QStringLiteral("(Fortsetzung)"))) {
                ++continued;
            }
            // A plain 6c heading at the top of a page, right after the page holding 6a's last row,
            // shows the heading was moved instead of left at the foot.
            if (p > 0 && body.first() == QStringLiteral("Klasse 6c") &&
                model.textsOf(p - 1).contains(QStringLiteral("6a-%1").arg(first))) {
                ++movedHeadings;
            }
        }
    }
    EXPECT_GT(continued, 80);
    EXPECT_GE(movedHeadings, 1);
}

TEST_F(LayoutTest, HeadingWithItsFirstRowMovesToTheNextPage) {
    const Template tpl = parsed(kClassList);
    // Page body: 297 - 20 margins - 12 header - 8 footer = 257 mm; class 6a's
    // heading, 47 rows and footer take 9 + 235 + 3 = 247 mm: 10 mm are left,
    // enough for 6c's heading (9 mm) but not for it and a row.
    const PageModel model = layoutReport(tpl, twoClasses(47, 3), {});
    ASSERT_EQ(model.pageCount(), 2);
    EXPECT_FALSE(model.textsOf(0).contains(QStringLiteral("Klasse 6c")));
    const QStringList second = model.textsOf(1);
    ASSERT_GE(second.size(), 3);
    // Index 0 is the page header, so the moved heading and row 6c-1 come directly after it.
    EXPECT_EQ(second[1], QStringLiteral("Klasse 6c"));
    EXPECT_EQ(second[2], QStringLiteral("6c-1"));
    // A heading moved whole is a fresh start of its group, so nothing on page 2 is marked as
    // continued.
    EXPECT_FALSE(second.join(QLatin1Char('|')).contains(QStringLiteral("Fortsetzung")));
}

// Forty 10 mm rows overflow one page. With repeat="true", page 2 opens with the outer header
// again: its first text is marked (Fortsetzung) and still counts all 40 rows, its second text is
// unchanged, and the inner header follows. With repeat="false" only the inner header is repeated.
TEST_F(LayoutTest, ContinuedPagesRepeatEveryOpenHeaderUnlessTheGroupSaysNo) {
    const QString twoLevels = QStringLiteral(R"(<report>
      <group expr="[Klasse]" repeat="%1">
        <band type="groupHeader" height="8"><text x="0" y="0" w="100" h="6">Klasse [Klasse] ([Count()])</text>
          <text x="100" y="0" w="50" h="6">Titel</text></band>
      </group>
      <group expr="[Name]">
        <band type="groupHeader" height="6"><text x="0" y="0" w="100" h="6">[Name]</text></band>
      </group>
      <band type="detail" height="10"><text x="0" y="0" w="100" h="6">Zeile [Anzahl]</text></band>
    </report>)");
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 40; ++i) {
        rows.push_back({QStringLiteral("Anna"), QStringLiteral("4b"), qint64(i)});
    }
    const ReportData data({QStringLiteral("Name"), QStringLiteral("Klasse"), QStringLiteral("Anzahl")},
                          std::move(rows));
    // arg fills the repeat attribute through %1.
    const PageModel repeated = layoutReport(parsed(twoLevels.arg(QStringLiteral("true"))), data, {});
    ASSERT_EQ(repeated.pageCount(), 2);
    const QStringList second = repeated.textsOf(1);
    ASSERT_GE(second.size(), 4);
    EXPECT_EQ(second[0], QStringLiteral("Klasse 4b (40) (Fortsetzung)"));
    EXPECT_EQ(second[1], QStringLiteral("Titel"));
    EXPECT_EQ(second[2], QStringLiteral("Anna (Fortsetzung)"));
    EXPECT_TRUE(second[3].startsWith(QStringLiteral("Zeile")));

    const PageModel inner = layoutReport(parsed(twoLevels.arg(QStringLiteral("false"))), data, {});
    ASSERT_EQ(inner.pageCount(), 2);
    EXPECT_EQ(inner.textsOf(1).first(), QStringLiteral("Anna (Fortsetzung)"));
}

// Each row has a plain 30 mm box, a wrapping box 9 mm tall and a framed box. A text that does not
// fit is cut and ends in U+2026, the ellipsis.
TEST_F(LayoutTest, TextsWiderOrTallerThanTheirBoxEndWithAnEllipsis) {
    const Template tpl = parsed(QStringLiteral(R"(<report>
      <band type="detail" height="12">
        <text x="0" y="0" w="30" h="5">[Name]</text>
        <text x="40" y="0" w="30" h="9" wrap="true">[Name]</text>
        <text x="80" y="0" w="30" h="5" frame="all">[Name]</text>
      </band>
    </report>)"));
    const QString longText = QStringLiteral("Nöstlinger, Christine und viele weitere Autorinnen und Autoren");
    const PageModel model =
        layoutReport(tpl, ReportData({QStringLiteral("Name")}, {{longText}, {QStringLiteral("Ende")}}), {});
    const auto& texts = model.pages[0].texts;
    // Three texts per row and two rows: indexes 0 to 2 hold the long text, 3 to 5 hold "Ende".
    ASSERT_EQ(texts.size(), 6u);
    // None of the texts sets a font, so the first one's font measures all three. Line widths are
    // compared in font units, millimetres times kUnitsPerMm.
    const QFontMetricsF metrics(qtFont(tpl.detail->objects[0].text.font));
    struct Case {
        size_t index;
        double width;
        int lines;
    };
    // The framed box is held to 29 mm of its 30 mm, and the 9 mm tall wrapping box shows two
    // lines.
    for (const Case& c : {Case{0, 30, 1}, Case{1, 30, 2}, Case{2, 29, 1}}) {
        const QString& shown = texts[c.index].text;
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // The first eight characters must survive, so the cut happens at the end of the text, not
        // at its start.
        EXPECT_TRUE(longText.startsWith(shown.left(8))) << shown.toStdString();
        const QStringList lines = shown.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines) << shown.toStdString();
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), c.width * kUnitsPerMm) << line.toStdString();
        }
    }
    // A text that fits stays as it is.
    EXPECT_EQ(texts[3].text, QStringLiteral("Ende"));
    EXPECT_EQ(texts[4].text, QStringLiteral("Ende"));
    EXPECT_EQ(texts[5].text, QStringLiteral("Ende"));
}

// A row advances by its text's height plus the room a one-line row leaves below its line.
// Illustrative numbers: if one line is 4.0 mm, a 4.8 mm band leaves 0.8 mm, so a wrapped text of
// 8.0 mm moves the next row 8.8 mm down.
TEST_F(LayoutTest, AWrappedRowKeepsTheDistanceOfAOneLineRowToTheNext) {
    const Template tpl = parsed(QStringLiteral(R"(<report>
      <band type="detail" height="4.8"><text x="0" y="0.2" w="40" h="4.6" stretch="true">[Name]</text></band>
    </report>)"));
    const QString longTitle = QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse, neu erzählt");
    const PageModel model =
        layoutReport(tpl,
                     ReportData({QStringLiteral("Name")},
                                {{QStringLiteral("Momo")}, {longTitle}, {QStringLiteral("Ende")}}),
                     {});
    const auto& texts = model.pages[0].texts;
    ASSERT_EQ(texts.size(), 3u);
    const FontSpec font = tpl.detail->objects[0].text.font;
    const double oneLine = textHeight(font, QStringLiteral("Momo"), 40, true);
    const double wrapped = textHeight(font, longTitle, 40, true);
    // The title must wrap to clearly more than one line in 40 mm, or the check below would only
    // compare two one-line rows.
    ASSERT_GT(wrapped, 1.5 * oneLine);
    // Below its last line each row keeps the room a one-line row has.
    const double room = texts[1].rect.top() - texts[0].rect.top() - oneLine;
    EXPECT_NEAR(texts[2].rect.top() - texts[1].rect.top() - wrapped, room, 0.01);
    EXPECT_NEAR(room, 4.8 - oneLine, 0.01);
}

// Template output uses German formats even while the program's Formats are English: dates as
// dd.MM.yyyy, decimal commas, and FormatFloat('0.00', 12.4) as 12,40.
TEST_F(LayoutTest, DatesAndNumbersArePrintedGermanWhateverTheProgramSpeaks) {
    const Template tpl = parsed(QStringLiteral(R"(<report>
      <var name="geb" default="0.5"/>
      <band type="detail" height="6"><text x="0" y="0" w="150" h="6">[Datum] [FormatDate('dd/mm/yyyy', Datum)] [Preis] [FormatFloat('0.00', Preis * 2)] [geb]</text></band>
    </report>)"));
    const ReportData data({QStringLiteral("Datum"), QStringLiteral("Preis")}, {{QDate(2026, 3, 11), 6.2}});
    // The previous settings are saved here and restored at the end. Only non-fatal checks come in
    // between, so the restore always runs.
    const FormatSettings before = Formats::current();
    Formats::set(Formats::english());
    // Variables are evaluated after the switch, so the default 0.5 must still come out as 0,5.
    const QVariantMap values = effectiveVariables(tpl, {});
    const PageModel model = layoutReport(tpl, data, values);
    // The slashes in the FormatDate pattern still print as dots.
    EXPECT_EQ(model.textsOf(0), QStringList{QStringLiteral("11.03.2026 11.03.2026 6,2 12,40 0,5")});
    // The program's own formats stay English.
    EXPECT_EQ(Formats::formatDate(QDate(2026, 3, 11)), QStringLiteral("03/11/2026"));
    Formats::set(before);
}

} // namespace
} // namespace kolvu::report
