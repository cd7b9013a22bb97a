#pragma once
// A report template: paper, variables and bands with positioned objects, read
// from our XML format. Lengths are millimetres from the band's top left corner.
//
//   <report paper="A4" orientation="portrait" margins="10,10,10,10" font="Liberation Sans,10">
//     <var name="seit" default="''"/>
//     <band type="title" height="12">...</band>
//     <band type="pageHeader" height="10">...</band>
//     <group expr="[Klasse]" newPage="false" repeat="true">
//       <band type="groupHeader" height="8">...</band>
//       <band type="groupFooter" height="8">...</band>
//     </group>
//     <band type="detail" height="6" columns="1" columnGap="0" rowGap="0">...</band>
//     <band type="summary" height="8">...</band>
//     <band type="pageFooter" height="8">...</band>
//   </report>
//
// Objects: <text x y w h font align valign wrap stretch frame>…[expr]…</text>,
// <line x1 y1 x2 y2 width/>, <rect x y w h width fill stretch/>,
// <barcode x y w h type showText>[expr]</barcode>, <image x y w h file/>.

#include "platform/report/Expression.h"

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kolvu::report {

// A font of a template: family, size in points and style.
struct FontSpec {
    QString family = QStringLiteral("Liberation Sans");
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };

// Which sides of an object's box get a line.
enum FrameSide : int {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

struct TextObject {
    double x = 0, y = 0, w = 0, h = 0;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = false;
    bool stretch = false; // the height grows to hold the text (wraps)
    int frame = FrameNone;
    double frameWidth = 0.2;
    TextTemplate content;
    QString source; // the text as written
    bool usesTotalPages = false;
};

struct LineObject {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.2;
};

struct RectObject {
    double x = 0, y = 0, w = 0, h = 0;
    double width = 0.2;
    std::optional<QColor> fill;
    bool stretch = false; // reaches down to the band's bottom when the band grows
};

enum class BarcodeType { Ean13, Ean8, Code128, Code39, Qr };

struct BarcodeObject {
    double x = 0, y = 0, w = 0, h = 0;
    BarcodeType type = BarcodeType::Ean13;
    bool showText = true;
    TextTemplate content;
};

struct ImageObject {
    double x = 0, y = 0, w = 0, h = 0;
    QString file; // relative to the template's folder
};

struct ReportObject {
    enum class Kind { Text, Line, Rect, Barcode, Image };
    Kind kind = Kind::Text;
    TextObject text;
    LineObject line;
    RectObject rect;
    BarcodeObject barcode;
    ImageObject image;
    int sourceLine = 0;
};

enum class BandType { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

struct Band {
    BandType type = BandType::Detail;
    double height = 0;
    int columns = 1;
    double columnGap = 0;
    double columnWidth = 0; // 0: the printable width shared by the columns
    double rowGap = 0;
    std::vector<ReportObject> objects;
    int sourceLine = 0;
};

struct Group {
    TextTemplate key;
    QString keySource;
    bool newPage = false;
    bool repeatHeader = true; // the header again atop a page that continues the group
    std::optional<Band> header;
    std::optional<Band> footer;
};

struct Variable {
    QString name;
    QString defaultSource; // an expression
    Expression defaultValue;
};

struct Template {
    QSizeF paper{210, 297}; // millimetres, as printed (orientation applied)
    QString paperName = QStringLiteral("A4");
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    FontSpec font;
    std::vector<Variable> variables;
    std::optional<Band> title, pageHeader, detail, summary, pageFooter;
    std::vector<Group> groups; // outermost first
    QString folder;            // where the template was read from (images)

    double printableWidth() const { return paper.width() - marginLeft - marginRight; }
    const Variable* findVariable(const QString& name) const;
};

// An error of a template, with its place in the file (1-based).
struct TemplateError {
    QString message;
    int line = 0;
    int column = 0;
    QString text() const; // "Zeile 3, Spalte 7: ..."
};

// Reads a template from XML text. False with the first error.
bool parseTemplate(const QString& xml, Template* result, TemplateError* error);
// Reads a template file; a missing or unreadable file is an error naming it.
bool loadTemplateFile(const QString& path, Template* result, TemplateError* error);

// Calls visit for every text of the template that holds expressions: the
// texts and barcodes of the bands and the groups' keys (in the order of the
// bands, each group's key before its bands); the variables' defaults are apart.
void forEachTextTemplate(const Template& tpl, const std::function<void(const TextTemplate&)>& visit);

// The templates of a folder (our suffix, in any case) that cannot be read,
// each as "Name.vrx: Zeile 3, Spalte 7: ..."; empty when all can.
QStringList faultyTemplatesIn(const QString& folder);

// The template against the report's columns and the variables its caller sets:
// every name it reads must be one of them (or a declared variable). Returns
// the problems, empty when none.
QStringList checkTemplate(const Template& tpl, const QStringList& columns,
                          const QStringList& callerVariables = {});

// A new template: A4 portrait, 10 mm margins, the default font, one detail band.
QString skeletonTemplate();

} // namespace kolvu::report
