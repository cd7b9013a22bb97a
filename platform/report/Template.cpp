/*
 * Parses the XML report template format into a Template and checks the result. parseTemplate
 * drives a one-shot Reader that walks the document from the top: the report element's paper,
 * margins and font first, then variables, bands and groups, and within each band its objects in
 * turn. Every check goes through Reader::fail, which keeps only the first error with its line and
 * column. The reading loops stop once that error is set, and the half-built Template is thrown
 * away. loadTemplateFile and faultyTemplatesIn wrap this for single files and whole folders, while
 * forEachTextTemplate and checkTemplate walk a finished Template to match the names its
 * expressions read against the columns and variables.
 */
#include "platform/report/Template.h"

#include "platform/report/TemplateResolver.h"
#include "platform/report/Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

namespace kolvu::report {

namespace {

// The XML reader's own texts are Qt's (English without its translations): say
// the fault in the program's language.
QString xmlFault(const QXmlStreamReader& xml) {
    // Maps the reader's error kind to the program's own text, so that the message no longer
    // depends on the wording Qt uses.
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return reportText(txt::XmlEndsEarly);
    case QXmlStreamReader::NotWellFormedError:
        // The most common fault of a hand-edited file gets its own words.
        if (xml.errorString() ==
            QCoreApplication::translate("QXmlStream", "Opening and ending tag mismatch.")) {
            return reportText(txt::XmlTagMismatch);
        }
        return reportText(txt::XmlNotWellFormed);
    case QXmlStreamReader::UnexpectedElementError:
        return reportText(txt::XmlUnexpected);
    default:
        return reportText(txt::XmlFault);
    }
}

// An expression as an error message quotes it: long ones cut, so that the box stays readable.
QString quoted(const QString& text) {
    // For example, a 100-character expression is shown as its first 80 characters followed by "
    // …"; an expression of 80 characters or fewer is shown whole.
    constexpr int kShown = 80;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral(" …");
}

// One-shot parser state for a single XML text. tpl must point at the Template being filled before
// read() is called. failed and error hold the first fault, and every reading loop checks failed so
// that parsing stops soon after it.
struct Reader {
    QXmlStreamReader xml;
    TemplateError error;
    bool failed = false;
    Template* tpl = nullptr;

    explicit Reader(const QString& text) : xml(text) {}

    // Only the first call counts; later calls return at once, so a fault that follows from an
    // earlier one never replaces it. Without an explicit place, the reader's current line and
    // column are used.
    void fail(const QString& message, qint64 line = -1, qint64 column = -1) {
        if (failed) {
            return;
        }
        failed = true;
        // A name or value quoted from a huge file is cut: the message stays readable.
        constexpr int kLongest = 300;
        // For example, a 350-character message keeps its first 300 characters followed by " …".
        error.message = message.size() <= kLongest ? message : message.left(kLongest) + QStringLiteral(" …");
        error.line = int(line >= 0 ? line : xml.lineNumber());
        error.column = int(column >= 0 ? column : xml.columnNumber());
    }

    QString elementName() const { return xml.name().toString(); }

    // Refuses attributes that the element does not know: a typing error would
    // otherwise be ignored silently.
    void allowOnly(std::initializer_list<const char*> names) {
        // Stops at the first unknown attribute, so only one name is reported. The allowed names
        // are compared exactly, so an attribute written with different case counts as unknown.
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            bool known = false;
            for (const char* name : names) {
                if (attribute.name() == QLatin1String(name)) {
                    known = true;
                    break;
                }
            }
            if (!known) {
                fail(reportText(txt::UnknownAttribute, attribute.name().toString(), elementName()));
                return;
            }
        }
    }

    bool has(const char* name) const { return xml.attributes().hasAttribute(QLatin1String(name)); }
    QString attr(const char* name) const { return xml.attributes().value(QLatin1String(name)).toString(); }

    // Returns fallback when the attribute is absent. It is an error only when required is set; the
    // caller still gets fallback back and carries on until its loop sees failed.
    double number(const char* name, double fallback, bool required = false) {
        if (!has(name)) {
            if (required) {
                fail(reportText(txt::MissingAttribute, QLatin1String(name), elementName()));
            }
            return fallback;
        }
        bool ok = false;
        // Surrounding blanks are allowed, so " 12.5 " reads as 12.5. Anything outside
        // -10000..10000, such as "20000", is refused as not a number.
        const double value = attr(name).trimmed().toDouble(&ok);
        if (!ok || value < -10000 || value > 10000) {
            fail(reportText(txt::NotANumber, attr(name), QLatin1String(name)));
            return fallback;
        }
        return value;
    }

    // Accepts true/1/yes and false/0/no in any case, after trimming, so "Yes" gives true. Any
    // other value fails and returns fallback.
    bool flag(const char* name, bool fallback) {
        if (!has(name)) {
            return fallback;
        }
        const QString v = attr(name).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes")) {
            return true;
        }
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no")) {
            return false;
        }
        fail(reportText(txt::NotAFlag, attr(name), QLatin1String(name)));
        return fallback;
    }

    // Reads a comma-separated list in any order. A number is the size, bold/italic/underline set
    // that style, and anything else becomes the family. For example, "Arial, bold, 12" gives
    // Arial, 12 pt, bold.
    FontSpec font(const char* name, const FontSpec& base) {
        if (!has(name)) {
            return base;
        }
        FontSpec spec = base;
        // The styles are cleared before the parts are read, so they are never inherited from base.
        // With a report font of "bold,14", a text with font="8" comes out 8 pt but not bold, and
        // it keeps the base family.
        spec.bold = spec.italic = spec.underline = false;
        for (const QString& raw : attr(name).split(QLatin1Char(','))) {
            const QString part = raw.trimmed();
            if (part.isEmpty()) {
                continue;
            }
            bool ok = false;
            const double size = part.toDouble(&ok);
            if (ok) {
                // A size outside 3..200 pt is reported, but it is still stored. The failure makes
                // parseTemplate discard the whole template anyway.
                if (size < 3 || size > 200) {
                    fail(reportText(txt::BadFontSize, part));
                }
                spec.size = size;
            } else if (part.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0) {
                spec.bold = true;
            } else if (part.compare(QLatin1String("italic"), Qt::CaseInsensitive) == 0) {
                spec.italic = true;
            } else if (part.compare(QLatin1String("underline"), Qt::CaseInsensitive) == 0) {
                spec.underline = true;
            } else {
                spec.family = part;
            }
        }
        return spec;
    }

    // line and column are passed in because the caller takes them before elementText() moves the
    // reader past the element. An expression error is reported at the start of its element, not
    // where the reader has stopped.
    TextTemplate textTemplate(const QString& text, qint64 line, qint64 column) {
        TextTemplate result;
        ExprError exprError;
        if (!TextTemplate::parse(text, &result, &exprError)) {
            fail(reportText(txt::InExpression, exprError.message, quoted(text)), line, column);
        }
        return result;
    }

    // Element text: outer blanks dropped, each line's indentation dropped, line breaks kept.
    QString elementText() {
        // ErrorOnUnexpectedElement turns a child element inside text content into a reader error,
        // which read() or parseTemplate later report through xmlFault.
        const QString raw = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        QStringList lines = raw.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            line = line.trimmed();
        }
        // Blank lines are dropped only at the start and end; blank lines in between stay. For
        // example, "\n   Hello\n     World\n  " becomes "Hello\nWorld".
        while (!lines.isEmpty() && lines.front().isEmpty()) {
            lines.removeFirst();
        }
        while (!lines.isEmpty() && lines.back().isEmpty()) {
            lines.removeLast();
        }
        return lines.join(QLatin1Char('\n'));
    }

    void readBox(double* x, double* y, double* w, double* h) {
        *x = number("x", 0, true);
        *y = number("y", 0, true);
        *w = number("w", 0, true);
        *h = number("h", 0, true);
        // The size check runs only when all four numbers read cleanly. A zero or negative width or
        // height then fails, for example w="0".
        if (!failed && (*w <= 0 || *h <= 0)) {
            fail(reportText(txt::NoSize));
        }
    }

    // Adds up the named sides as bit flags, so "left, top" gives 1|2 = 3, and "all,left" stays 15.
    // "none" and empty parts add nothing. Names are matched in any case.
    int frame(const char* name) {
        if (!has(name)) {
            return FrameNone;
        }
        int sides = FrameNone;
        for (const QString& raw : attr(name).split(QLatin1Char(','))) {
            const QString part = raw.trimmed().toLower();
            if (part == QLatin1String("all")) {
                sides |= FrameAll;
            } else if (part == QLatin1String("left")) {
                sides |= FrameLeft;
            } else if (part == QLatin1String("top")) {
                sides |= FrameTop;
            } else if (part == QLatin1String("right")) {
                sides |= FrameRight;
            } else if (part == QLatin1String("bottom")) {
                sides |= FrameBottom;
            } else if (part != QLatin1String("none") && !part.isEmpty()) {
                fail(reportText(txt::UnknownFrame, part));
            }
        }
        return sides;
    }

    ReportObject readObject() {
        ReportObject object;
        // The line is taken at the start element, before the element's content is read.
        object.sourceLine = int(xml.lineNumber());
        const QString name = elementName();
        if (name == QLatin1String("text")) {
            allowOnly(
                {"x", "y", "w", "h", "font", "align", "valign", "wrap", "stretch", "frame", "frameWidth"});
            object.kind = ReportObject::Kind::Text;
            TextObject& t = object.text;
            readBox(&t.x, &t.y, &t.w, &t.h);
            // Missing font attributes inherit the report font, which read() sets before any band
            // is read.
            t.font = font("font", tpl->font);
            // An absent attribute reads as an empty string, which keeps the default alignment Left
            // or Top.
            const QString align = attr("align").toLower();
            if (align == QLatin1String("center")) {
                t.align = HAlign::Center;
            } else if (align == QLatin1String("right")) {
                t.align = HAlign::Right;
            } else if (align == QLatin1String("justify")) {
                t.align = HAlign::Justify;
            } else if (!align.isEmpty() && align != QLatin1String("left")) {
                fail(reportText(txt::UnknownAlignment, align));
            }
            const QString valign = attr("valign").toLower();
            if (valign == QLatin1String("middle") || valign == QLatin1String("center")) {
                t.valign = VAlign::Middle;
            } else if (valign == QLatin1String("bottom")) {
                t.valign = VAlign::Bottom;
            } else if (!valign.isEmpty() && valign != QLatin1String("top")) {
                fail(reportText(txt::UnknownAlignment, valign));
            }
            t.stretch = flag("stretch", false);
            // wrap defaults to stretch, so a stretching text wraps unless wrap="false" is given.
            t.wrap = flag("wrap", t.stretch);
            t.frame = frame("frame");
            t.frameWidth = number("frameWidth", 0.2);
            // Taken before elementText(), which reads through the end tag, so that expression
            // errors point at the text element.
            const qint64 line = xml.lineNumber();
            const qint64 column = xml.columnNumber();
            t.source = elementText();
            t.content = textTemplate(t.source, line, column);
            // The flag is copied from the parsed template's names, so whether a text needs the
            // total page count is known without reparsing it.
            t.usesTotalPages = t.content.names().usesTotalPages;
        } else if (name == QLatin1String("line")) {
            // Lines have no box and no size check: any endpoints inside the number range are
            // accepted, including a zero-length line.
            allowOnly({"x1", "y1", "x2", "y2", "width"});
            object.kind = ReportObject::Kind::Line;
            object.line.x1 = number("x1", 0, true);
            object.line.y1 = number("y1", 0, true);
            object.line.x2 = number("x2", 0, true);
            object.line.y2 = number("y2", 0, true);
            object.line.width = number("width", 0.2);
            // Line, rect and image objects ignore any content; skipCurrentElement moves past their
            // end tag so the band loop resumes at the next sibling.
            xml.skipCurrentElement();
        } else if (name == QLatin1String("rect")) {
            allowOnly({"x", "y", "w", "h", "width", "fill", "stretch"});
            object.kind = ReportObject::Kind::Rect;
            RectObject& r = object.rect;
            readBox(&r.x, &r.y, &r.w, &r.h);
            r.width = number("width", 0.2);
            r.stretch = flag("stretch", false);
            if (has("fill")) {
                // Any string QColor can read is accepted, for example a name or a #rrggbb value.
                const QColor color = QColor::fromString(attr("fill"));
                if (!color.isValid()) {
                    fail(reportText(txt::UnknownColour, attr("fill")));
                }
                // The fill is stored only when the attribute is present, so fill stays empty for
                // an unfilled rect.
                r.fill = color;
            }
            xml.skipCurrentElement();
        } else if (name == QLatin1String("barcode")) {
            allowOnly({"x", "y", "w", "h", "type", "showText"});
            object.kind = ReportObject::Kind::Barcode;
            BarcodeObject& b = object.barcode;
            readBox(&b.x, &b.y, &b.w, &b.h);
            const QString type = attr("type").toLower();
            // A missing type means EAN-13. The type is lowered first, so "QR" or "Code128" match
            // too.
            if (type.isEmpty() || type == QLatin1String("ean13")) {
                b.type = BarcodeType::Ean13;
            } else if (type == QLatin1String("ean8")) {
                b.type = BarcodeType::Ean8;
            } else if (type == QLatin1String("code128")) {
                b.type = BarcodeType::Code128;
            } else if (type == QLatin1String("code39")) {
                b.type = BarcodeType::Code39;
            } else if (type == QLatin1String("qr")) {
                b.type = BarcodeType::Qr;
            } else {
                fail(reportText(txt::UnknownBarcodeType, type));
            }
            b.showText = flag("showText", true);
            const qint64 line = xml.lineNumber();
            const qint64 column = xml.columnNumber();
            b.content = textTemplate(elementText(), line, column);
        } else if (name == QLatin1String("image")) {
            allowOnly({"x", "y", "w", "h", "file"});
            object.kind = ReportObject::Kind::Image;
            ImageObject& i = object.image;
            readBox(&i.x, &i.y, &i.w, &i.h);
            i.file = attr("file");
            // Keeps image paths inside the template's folder: empty paths, any path containing
            // "..", and absolute paths are refused. ImageObject::file is later resolved against
            // Template::folder.
            if (i.file.isEmpty() || i.file.contains(QLatin1String("..")) || QFileInfo(i.file).isAbsolute()) {
                fail(reportText(txt::ImageOutsideFolder));
            }
            xml.skipCurrentElement();
        } else {
            fail(reportText(txt::UnknownElement, name));
        }
        return object;
    }

    // Band types are matched exactly, in the camel case the table uses, so "pageheader" is refused
    // as unknown.
    std::optional<BandType> bandType(const QString& type) {
        static const std::pair<const char*, BandType> types[] = {
            {"title", BandType::Title},
            {"pageHeader", BandType::PageHeader},
            {"groupHeader", BandType::GroupHeader},
            {"detail", BandType::Detail},
            {"groupFooter", BandType::GroupFooter},
            {"summary", BandType::Summary},
            {"pageFooter", BandType::PageFooter},
        };
        for (const auto& [name, value] : types) {
            if (type == QLatin1String(name)) {
                return value;
            }
        }
        fail(reportText(txt::UnknownBandType, type));
        return std::nullopt;
    }

    Band readBand() {
        Band band;
        band.sourceLine = int(xml.lineNumber());
        allowOnly({"type", "height", "columns", "columnGap", "columnWidth", "rowGap"});
        // On an unknown type, band.type keeps its default Detail. The failure that bandType has
        // set ends parsing, so that default is never used.
        if (const auto type = bandType(attr("type"))) {
            band.type = *type;
        }
        band.height = number("height", 0, true);
        // The number is truncated to an int, so columns="2.7" gives 2.
        band.columns = int(number("columns", 1));
        band.columnGap = number("columnGap", 0);
        band.columnWidth = number("columnWidth", 0);
        band.rowGap = number("rowGap", 0);
        // Refuses a height of zero or less and column counts outside 1..50. More than one column
        // is allowed only on detail bands.
        if (!failed && (band.height <= 0 || band.columns < 1 || band.columns > 50)) {
            fail(reportText(txt::BadBandSize));
        }
        if (!failed && band.columns > 1 && band.type != BandType::Detail) {
            fail(reportText(txt::ColumnsOnlyInDetail));
        }
        // readNextStartElement returns false at the band's end tag, so this collects every child
        // element as an object; each one must be a known object element.
        while (!failed && xml.readNextStartElement()) {
            band.objects.push_back(readObject());
        }
        return band;
    }

    // Stores a top-level band in its single slot on the Template. Group bands are refused here
    // because they belong inside a group element. A second band of a type already placed is
    // refused as well. The caller passes the band's start line, and the column is reported as 1.
    void placeBand(Band band, const qint64 line) {
        std::optional<Band>* slot = nullptr;
        switch (band.type) {
        case BandType::Title:
            slot = &tpl->title;
            break;
        case BandType::PageHeader:
            slot = &tpl->pageHeader;
            break;
        case BandType::Detail:
            slot = &tpl->detail;
            break;
        case BandType::Summary:
            slot = &tpl->summary;
            break;
        case BandType::PageFooter:
            slot = &tpl->pageFooter;
            break;
        default:
            fail(reportText(txt::GroupBandOutsideGroup), line, 1);
            return;
        }
        if (slot->has_value()) {
            fail(reportText(txt::BandTwice, attrTypeName(band.type)), line, 1);
            return;
        }
        *slot = std::move(band);
    }

    // Gives back the attribute spelling of a band type, the same strings the bandType table
    // accepts, so messages quote the name as it is written in the file.
    static QString attrTypeName(BandType type) {
        switch (type) {
        case BandType::Title:
            return QStringLiteral("title");
        case BandType::PageHeader:
            return QStringLiteral("pageHeader");
        case BandType::GroupHeader:
            return QStringLiteral("groupHeader");
        case BandType::Detail:
            return QStringLiteral("detail");
        case BandType::GroupFooter:
            return QStringLiteral("groupFooter");
        case BandType::Summary:
            return QStringLiteral("summary");
        case BandType::PageFooter:
            return QStringLiteral("pageFooter");
        }
        return {};
    }

    void readGroup() {
        // Groups are appended in file order, and group bands are read only here, never at the top
        // level.
        allowOnly({"expr", "newPage", "repeat"});
        Group group;
        group.keySource = attr("expr");
        // A blank expr is reported, yet the key is still parsed. The later failure is ignored
        // because fail keeps the first.
        if (group.keySource.trimmed().isEmpty()) {
            fail(reportText(txt::GroupWithoutExpression));
        }
        // Expression errors in the key point at the group's start element.
        group.key = textTemplate(group.keySource, xml.lineNumber(), xml.columnNumber());
        group.newPage = flag("newPage", false);
        group.repeatHeader = flag("repeat", true);
        while (!failed && xml.readNextStartElement()) {
            if (elementName() != QLatin1String("band")) {
                fail(reportText(txt::OnlyBandsInGroup));
                break;
            }
            const qint64 line = xml.lineNumber();
            Band band = readBand();
            if (failed) {
                break;
            }
            // Each group takes at most one header and one footer. A second one, or a band of any
            // other type such as detail, fails at that band's line.
            if (band.type == BandType::GroupHeader && !group.header) {
                group.header = std::move(band);
            } else if (band.type == BandType::GroupFooter && !group.footer) {
                group.footer = std::move(band);
            } else {
                fail(reportText(txt::GroupBands), line, 1);
            }
        }
        // The group is appended even after a failure; parseTemplate then drops the whole Template.
        tpl->groups.push_back(std::move(group));
    }

    void readVariable() {
        allowOnly({"name", "default"});
        Variable variable;
        // The name is trimmed; the default expression is kept as written and parsed only when it
        // is not blank.
        variable.name = attr("name").trimmed();
        variable.defaultSource = attr("default");
        if (variable.name.isEmpty()) {
            fail(reportText(txt::VariableWithoutName));
        }
        if (!variable.defaultSource.trimmed().isEmpty()) {
            ExprError exprError;
            if (!Expression::parse(variable.defaultSource, &variable.defaultValue, &exprError)) {
                fail(reportText(txt::InExpression, exprError.message, quoted(variable.defaultSource)));
            }
        }
        // The lookup runs before push_back and ignores case, so "Seit" followed by "seit" is
        // reported as declared twice.
        if (tpl->findVariable(variable.name)) {
            fail(reportText(txt::VariableTwice, variable.name));
        }
        tpl->variables.push_back(std::move(variable));
        xml.skipCurrentElement();
    }

    // Reads the report element's paper, orientation and margins into the Template. Its checks
    // depend on one another: orientation is applied after the size is known, and the room check
    // uses both.
    void readPaper() {
        const QString paper = attr("paper").trimmed();
        static const std::tuple<const char*, double, double> sizes[] = {{"A4", 210, 297},
                                                                        {"A5", 148, 210},
                                                                        {"A3", 297, 420},
                                                                        {"Letter", 215.9, 279.4},
                                                                        {"Legal", 215.9, 355.6}};
        // An empty paper attribute counts as found and keeps the Template default, A4 at 210×297.
        bool found = paper.isEmpty();
        for (const auto& [name, w, h] : sizes) {
            // Names are matched in any case, and paperName takes the table's spelling, so "a4" is
            // stored as "A4".
            if (paper.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                tpl->paper = QSizeF(w, h);
                tpl->paperName = QLatin1String(name);
                found = true;
            }
        }
        if (!found) {
            // A custom size is written as width x height in millimetres, for example "100x150".
            // Only a lower-case x separates the two, and each side must be within 20..2000.
            const QStringList parts = paper.split(QLatin1Char('x'));
            bool okW = false;
            bool okH = false;
            if (parts.size() == 2) {
                const double w = parts[0].toDouble(&okW);
                const double h = parts[1].toDouble(&okH);
                if (okW && okH && w >= 20 && h >= 20 && w <= 2000 && h <= 2000) {
                    tpl->paper = QSizeF(w, h);
                    tpl->paperName = QString();
                    found = true;
                }
            }
        }
        if (!found) {
            fail(reportText(txt::UnknownPaper, paper));
        }
        const QString orientation = attr("orientation").toLower();
        if (orientation == QLatin1String("landscape")) {
            tpl->landscape = true;
            // The stored paper is the size as printed, so landscape A4 becomes 297×210.
            tpl->paper = tpl->paper.transposed();
        } else if (!orientation.isEmpty() && orientation != QLatin1String("portrait")) {
            fail(reportText(txt::UnknownAlignment, orientation));
        }
        if (has("margins")) {
            const QStringList parts = attr("margins").split(QLatin1Char(','));
            QList<double> values;
            for (const QString& part : parts) {
                bool ok = false;
                const double value = part.trimmed().toDouble(&ok);
                if (!ok || value < 0) {
                    fail(reportText(txt::UnreadableMargins, attr("margins")));
                    return;
                }
                values << value;
            }
            // Margins are given in the order left, top, right, bottom. A single value applies to
            // all four sides, so "5" gives 5,5,5,5; two or three values fail the count check.
            if (values.size() == 1) {
                values = {values[0], values[0], values[0], values[0]};
            }
            if (values.size() != 4) {
                fail(reportText(txt::MarginCount));
                return;
            }
            tpl->marginLeft = values[0];
            tpl->marginTop = values[1];
            tpl->marginRight = values[2];
            tpl->marginBottom = values[3];
        }
        // At least 10 mm of width and height must remain inside the margins. For example, A4
        // portrait with margins 100,10,100,10 leaves a printable width of 10 and fails.
        if (tpl->printableWidth() <= 10 || tpl->paper.height() - tpl->marginTop - tpl->marginBottom <= 10) {
            fail(reportText(txt::NoRoomInsideMargins));
        }
    }

    // Fills tpl from the whole document. readPaper and the report font come first, because text
    // objects inherit that font when their band is read.
    void read() {
        if (!xml.readNextStartElement()) {
            fail(reportText(txt::EmptyTemplate));
            return;
        }
        if (elementName() != QLatin1String("report")) {
            fail(reportText(txt::StartsWithReport));
            return;
        }
        allowOnly({"paper", "orientation", "margins", "font"});
        readPaper();
        tpl->font = font("font", FontSpec{});
        while (!failed && xml.readNextStartElement()) {
            const QString name = elementName();
            // Taken before the element is read, so placeBand can point a misplaced or repeated
            // band at its start line.
            const qint64 line = xml.lineNumber();
            if (name == QLatin1String("var")) {
                readVariable();
            } else if (name == QLatin1String("band")) {
                Band band = readBand();
                if (!failed) {
                    placeBand(std::move(band), line);
                }
            } else if (name == QLatin1String("group")) {
                readGroup();
            } else {
                fail(reportText(txt::UnknownElement, name));
            }
        }
        // readNextStartElement also returns false on a reader error, so the loop's end does not on
        // its own mean that the report element closed cleanly.
        if (!failed && xml.hasError()) {
            fail(xmlFault(xml));
        }
        if (!failed) {
            // Anything after </report> is a fault of the file too.
            while (!xml.atEnd()) {
                // Comments and whitespace after the root are passed over; only a further element
                // is refused.
                xml.readNext();
                if (xml.isStartElement()) {
                    fail(reportText(txt::NothingAfterReport));
                    break;
                }
            }
            // A premature-end error at this stage is not reported; any other reader error is.
            if (!failed && xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                fail(xmlFault(xml));
            }
        }
    }
};

// Appends rather than replaces, so names gathered from every text are collected into the same two
// lists, duplicates included.
void addNames(const ExprNames& names, QStringList* fields, QStringList* bare) {
    *fields << names.fields;
    *bare << names.bareNames;
}

} // namespace

QString TemplateError::text() const {
    return reportText(txt::AtLineColumn, {QString::number(line), QString::number(column), message});
}

const Variable* Template::findVariable(const QString& name) const {
    for (const Variable& v : variables) {
        // Variable names are compared without regard to case, matching the duplicate check in
        // readVariable and the lookups in checkTemplate.
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &v;
        }
    }
    return nullptr;
}

bool parseTemplate(const QString& xml, Template* result, TemplateError* error) {
    // The template is built in a local value and written to result only on success, so a failed
    // parse leaves the caller's Template untouched.
    Template tpl;
    Reader reader(xml);
    reader.tpl = &tpl;
    reader.read();
    // Catches a reader error that read() has not already turned into a message.
    if (!reader.failed && reader.xml.hasError()) {
        reader.fail(xmlFault(reader.xml));
    }
    if (reader.failed) {
        if (error) {
            *error = reader.error;
        }
        return false;
    }
    *result = std::move(tpl);
    return true;
}

bool loadTemplateFile(const QString& path, Template* result, TemplateError* error) {
    QFile file(path);
    if (!file.exists()) {
        if (error) {
            *error = {reportText(txt::TemplateNotFound, path), 0, 0};
        }
        return false;
    }
    // Files over 16 MiB are refused before any reading, as are files that cannot be opened; both
    // give the same unreadable message.
    if (file.size() > 16 * 1024 * 1024 || !file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = {reportText(txt::TemplateUnreadable, path), 0, 0};
        }
        return false;
    }
    // The file is decoded as UTF-8 whatever its XML declaration says.
    if (!parseTemplate(QString::fromUtf8(file.readAll()), result, error)) {
        return false;
    }
    // Set only after a successful parse, to the absolute folder of the file, so that image paths
    // can be resolved against it.
    result->folder = QFileInfo(path).absolutePath();
    return true;
}

// Tries to load each matching file in the folder, not its subfolders, including hidden ones, in
// name order. The name filter is matched without regard to case.
QStringList faultyTemplatesIn(const QString& folder) {
    QStringList faults;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QLatin1Char('*') + QLatin1String(kTemplateSuffix)},
                                            QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        Template tpl;
        TemplateError error;
        if (!loadTemplateFile(dir.filePath(name), &tpl, &error)) {
            faults << name + QStringLiteral(": ") + (error.line > 0 ? error.text() : error.message);
        }
    }
    return faults;
}

// Text and barcode objects are the only objects with expressions; lines, rects and images are
// passed over. Absent bands are skipped.
void forEachTextTemplate(const Template& tpl, const std::function<void(const TextTemplate&)>& visit) {
    auto band = [&](const std::optional<Band>& b) {
        if (!b) {
            return;
        }
        for (const ReportObject& object : b->objects) {
            if (object.kind == ReportObject::Kind::Text) {
                visit(object.text.content);
            } else if (object.kind == ReportObject::Kind::Barcode) {
                visit(object.barcode.content);
            }
        }
    };
    band(tpl.title);
    band(tpl.pageHeader);
    band(tpl.detail);
    band(tpl.summary);
    band(tpl.pageFooter);
    for (const Group& group : tpl.groups) {
        visit(group.key);
        band(group.header);
        band(group.footer);
    }
}

QStringList checkTemplate(const Template& tpl, const QStringList& columns,
                          const QStringList& callerVariables) {
    QStringList fields;
    QStringList bare;
    // Gathers field names and bare names from every band text, barcode and group key, then from
    // the variables' defaults, which forEachTextTemplate does not visit.
    forEachTextTemplate(tpl, [&](const TextTemplate& text) { addNames(text.names(), &fields, &bare); });
    for (const Variable& variable : tpl.variables) {
        addNames(variable.defaultValue.names(), &fields, &bare);
    }
    // All comparisons are done in lower case, so a column "Name" satisfies a reference to "name".
    QSet<QString> known;
    for (const QString& c : columns) {
        known.insert(c.toLower());
    }
    QSet<QString> variables;
    for (const Variable& v : tpl.variables) {
        variables.insert(v.name.toLower());
    }
    for (const QString& v : callerVariables) {
        variables.insert(v.toLower());
    }
    QStringList problems;
    QSet<QString> reported;
    // Fields must be columns. Each missing name is reported once, however often it is used.
    for (const QString& f : fields) {
        if (!known.contains(f.toLower()) && !reported.contains(f.toLower())) {
            reported.insert(f.toLower());
            problems << reportText(txt::NoSuchField, f);
        }
    }
    // A bare name may be a column, a declared variable or a variable set by the caller. reported
    // is shared with the field pass, so a name already flagged as a field is not reported a second
    // time.
    for (const QString& n : bare) {
        const QString key = n.toLower();
        if (!known.contains(key) && !variables.contains(key) && !reported.contains(key)) {
            reported.insert(key);
            problems << reportText(txt::NeitherFieldNorVariable, n);
        }
    }
    return problems;
}

QString skeletonTemplate() {
    // Returns the XML text of a starting template: A4 portrait, 10 mm margins and a 10 pt default
    // font. It has a page header with a bold 14 pt title, an empty detail text, and a centred 8 pt
    // page footer that reads the Page and TotalPages values.
    return QStringLiteral(
        "<report paper=\"A4\" orientation=\"portrait\" margins=\"10,10,10,10\" font=\"Liberation Sans,10\">\n"
        "  <band type=\"pageHeader\" height=\"12\">\n"
        "    <text x=\"0\" y=\"0\" w=\"190\" h=\"8\" font=\"bold,14\">Neue Vorlage</text>\n"
        "  </band>\n"
        "  <band type=\"detail\" height=\"6\">\n"
        "    <text x=\"0\" y=\"0\" w=\"190\" h=\"6\"></text>\n"
        "  </band>\n"
        "  <band type=\"pageFooter\" height=\"8\">\n"
        "    <text x=\"0\" y=\"2\" w=\"190\" h=\"5\" align=\"center\" font=\"8\">Seite [Page] von "
        "[TotalPages]</text>\n"
        "  </band>\n"
        "</report>\n");
}

} // namespace kolvu::report
