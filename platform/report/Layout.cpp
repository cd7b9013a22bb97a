/*
 * Lays a report template out over the rows of its data and produces a page model of positioned
 * texts, lines, boxes, barcodes and images. A Layouter reads the rows once. It first finds where
 * each group begins and ends, then emits the title, group headers, detail rows (possibly in
 * columns), group footers and the summary, and starts a new page when a band would cross the
 * bottom line above the page footer. Every expression is evaluated through one Context, whose
 * current row, page, line and aggregate scope the Layouter sets before each band is measured or
 * placed. Texts that read TotalPages are recorded and filled in by finish(), which also places the
 * page footer on every page; PrintoutFormats switches to German formats for as long as a layout
 * runs.
 */
#include "platform/report/Layout.h"

#include "platform/core/Formats.h"
#include "platform/report/Barcode.h"
#include "platform/report/Texts.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace kolvu::report {

namespace {

// Caps the number of warnings collected in the model; warn() also drops duplicates, so a faulty
// expression met on every row gives a single entry.
constexpr int kMaxWarnings = 20;

// Printouts are German: the mark of a repeated group header.
const QString kContinued = QStringLiteral(" (Fortsetzung)");

// Fonts are searched linearly by equality. Each metrics object sits behind a unique_ptr, so a
// returned reference stays valid when the vector later grows.
struct FontMetricsCache {
    std::vector<std::pair<FontSpec, std::unique_ptr<QFontMetricsF>>> entries;
    const QFontMetricsF& of(const FontSpec& font) {
        for (auto& [key, metrics] : entries) {
            if (key == font) {
                return *metrics;
            }
        }
        entries.emplace_back(font, std::make_unique<QFontMetricsF>(qtFont(font)));
        return *entries.back().second;
    }
};

// One cache for the whole process, filled on first use of each font; entries are never removed.
FontMetricsCache& metricsCache() {
    static FontMetricsCache cache;
    return cache;
}

int qtFlags(const TextObject& t) {
    int flags = 0;
    switch (t.align) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case HAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (t.valign) {
    case VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case VAlign::Middle:
        flags |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (t.wrap) {
        flags |= Qt::TextWordWrap;
    }
    return flags;
}

// The width a text has in its box: a framed text keeps off its frame (Painter).
double innerWidth(const TextObject& t) {
    // Example: a framed box 40 mm wide gives 39 mm; a framed box 0.5 mm wide gives 0 rather than a
    // negative width.
    return t.frame != FrameNone ? std::max(0.0, t.w - 1.0) : t.w;
}

// What a stretching text's box needs: its text's height plus the room the
// box leaves below one line of it.
double stretchedHeight(const TextObject& t, const QString& text) {
    // Example: with a box 10 mm high whose single line measures 4 mm, a text needing 12 mm gives
    // max(10, 12 + 6) = 18. A one-line text gives 4 + 6 = 10, so the box keeps its own height.
    const double needed = textHeight(t.font, text, innerWidth(t), true);
    const double oneLine = textHeight(t.font, QStringLiteral("X"), innerWidth(t), true);
    return std::max(t.h, needed + std::max(0.0, t.h - oneLine));
}

// The text as its box can hold it: a line wider than the box, or the last line
// that fits in its height, is cut and ends with "…", so that nothing is lost
// without a sign.
QString fittedText(const TextObject& t, const QString& text) {
    // An empty text cannot overflow and is returned as it is.
    if (text.isEmpty()) {
        return text;
    }
    const QFontMetricsF& metrics = metricsCache().of(t.font);
    // Box sizes are in millimetres, while the metrics of qtFont() are in layout units, hence the
    // kUnitsPerMm factor.
    const double width = innerWidth(t) * kUnitsPerMm;
    // A little room for the painter's own rounding.
    const double tolerance = 0.05 * kUnitsPerMm;
    // Without wrapping, only the width matters: each line is cut on its own and the height is not
    // checked.
    if (!t.wrap) {
        QStringList lines = text.split(QLatin1Char('\n'));
        bool changed = false;
        for (QString& line : lines) {
            if (metrics.horizontalAdvance(line) > width + tolerance) {
                line = metrics.elidedText(line, Qt::ElideRight, width);
                changed = true;
            }
        }
        return changed ? lines.join(QLatin1Char('\n')) : text;
    }
    const double height = t.h * kUnitsPerMm;
    // A wrapped text whose measured height fits is returned unchanged, without running a text
    // layout.
    if (textHeight(t.font, text, innerWidth(t), true) * kUnitsPerMm <= height + tolerance) {
        return text;
    }
    QString laidOut = text;
    // The line separator lets QTextLayout break at the newlines while laying out one paragraph.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, qtFont(t.font));
    layout.beginLayout();
    QStringList lines;
    double used = 0;
    int restStart = -1;
    // The first line is always taken, even when it is taller than the box, so a box lower than one
    // line still shows one cut line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (!lines.isEmpty() && used + line.height() > height + tolerance) {
            restStart = line.textStart();
            break;
        }
        used += line.height();
        QString part = laidOut.mid(line.textStart(), line.textLength());
        // Trailing spaces and separators are removed, so that lines joined with '\n' carry no
        // break or blank at their end.
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace())) {
            part.chop(1);
        }
        lines << part;
    }
    layout.endLayout();
    // All lines fitted after all: the layout can disagree slightly with the bounding-rectangle
    // measure, and the text is then kept whole.
    if (restStart < 0) {
        return text;
    }
    // The last line that fits takes the rest of the text, cut with the mark.
    QString last = lines.takeLast() + QLatin1Char(' ') + laidOut.mid(restStart);
    last.replace(QChar::LineSeparator, QLatin1Char(' '));
    last = last.simplified();
    QString cut = metrics.elidedText(last, Qt::ElideRight, width);
    // When the joined rest happens to fit the width, elidedText cuts nothing and adds no mark.
    // Eliding again with "…" appended forces the mark, as some text was dropped.
    if (!cut.endsWith(QChar(0x2026))) {
        cut = metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, width);
    }
    lines << cut;
    return lines.join(QLatin1Char('\n'));
}

// A group's rows: [first, last).
struct Range {
    int first = 0;
    int last = 0;
};

// Variables are stored under lower-case names and columns are found with columnIndexLower, so only
// keys given in lower case match.
class Context final : public ExprContext {
public:
    Context(const ReportData& data, const QVariantMap& variables, QSet<QString> declared)
        : m_data(data), m_declared(std::move(declared)) {
        for (auto it = variables.begin(); it != variables.end(); ++it) {
            m_variables.insert(it.key().toLower(), it.value());
        }
    }

    // Order: a variable declared by the template wins even over a field of the same name (null
    // when no value was given), then a field, then any other variable passed by the caller.
    bool lookupName(const QString& key, QVariant* value) const override {
        if (m_declared.contains(key)) {
            *value = m_variables.value(key);
            return true;
        }
        if (lookupField(key, value)) {
            return true;
        }
        const auto it = m_variables.constFind(key);
        if (it != m_variables.constEnd()) {
            *value = it.value();
            return true;
        }
        return false;
    }
    // A known column with no valid current row (-1 before the first row or in an empty report)
    // gives null but still returns true, so the name counts as known.
    bool lookupField(const QString& key, QVariant* value) const override {
        const int column = m_data.columnIndexLower(key);
        if (column < 0) {
            return false;
        }
        *value = m_row >= 0 && m_row < m_data.rowCount() ? m_data.row(m_row)[size_t(column)] : QVariant();
        return true;
    }
    qint64 page() const override { return m_page; }
    qint64 totalPages() const override { return m_totalPages; }
    qint64 line() const override { return m_line; }
    // The current row is moved over the scope and restored afterwards; m_row is mutable because
    // aggregates reach it through this const method.
    void forEachScopeRow(const std::function<void()>& evaluate) const override {
        const int saved = m_row;
        for (int r = m_scope.first; r < m_scope.last; ++r) {
            m_row = r;
            evaluate();
        }
        m_row = saved;
    }

    // The Layouter writes these fields directly before each evaluation; the expressions see them
    // through the overrides above.
    mutable int m_row = -1;
    qint64 m_page = 0;
    qint64 m_totalPages = 0;
    qint64 m_line = 0;
    Range m_scope;

private:
    const ReportData& m_data;
    const QSet<QString> m_declared;
    QHash<QString, QVariant> m_variables;
};

// A text that reads TotalPages, filled in after the last page.
struct Deferred {
    int page = 0;
    size_t text = 0;
    const TextObject* object = nullptr;
    int row = -1;
    qint64 line = 0;
    Range scope;
};

// Holds the layout state for one run: the y position on the current page, the open column row, the
// open groups and the texts measured last. Build one per layout and call run() once.
class Layouter {
public:
    Layouter(const Template& tpl, const ReportData& data, const QVariantMap& variables)
        : m_tpl(tpl), m_data(data), m_context(data, variables, declaredNames(tpl)) {
        m_model.paper = tpl.paper;
        m_model.paperName = tpl.paperName;
        m_model.landscape = tpl.landscape;
    }

    PageModel run() {
        const int rows = m_data.rowCount();
        const int levels = int(m_tpl.groups.size());
        // groupRanges[g] lists the groups of level g in row order; groupCursor[g] is the index of
        // the next group of that level to begin, so cursor - 1 is the group now open.
        std::vector<std::vector<Range>> groupRanges = groupBoundaries();
        std::vector<size_t> groupCursor(size_t(levels), 0);
        m_openRange.assign(size_t(levels), Range{});

        // The title sees the whole report as its scope and the first row as current (none when
        // there are no rows).
        m_context.m_scope = {0, rows};
        m_context.m_row = rows > 0 ? 0 : -1;
        newPage();
        if (m_tpl.title) {
            emitBand(*m_tpl.title);
        }
        for (int r = 0; r < rows; ++r) {
            // The outermost level whose next group begins at this row; a level whose
            // last group has begun has none left to begin.
            int changed = levels;
            for (int g = 0; g < levels; ++g) {
                const std::vector<Range>& ranges = groupRanges[size_t(g)];
                const size_t next = groupCursor[size_t(g)];
                if (next < ranges.size() && ranges[next].first == r) {
                    changed = g;
                    break;
                }
            }
            // Footers of the groups ending before this row come innermost first, each closing its
            // own level. Row 0 closes nothing, because no group is open yet.
            if (r > 0) {
                for (int g = levels - 1; g >= changed; --g) {
                    Range& range = groupRanges[size_t(g)][groupCursor[size_t(g)] - 1];
                    emitGroupFooter(g, range);
                    m_openLevels = g;
                }
            }
            m_openLevels = std::min(m_openLevels, changed);
            if (changed < levels) {
                // Called before any header is placed, so that a page break moves all headers
                // together with the first row.
                keepHeadersWithFirstRow(changed, r, groupRanges, groupCursor);
            }
            for (int g = changed; g < levels; ++g) {
                const Range range = groupRanges[size_t(g)][groupCursor[size_t(g)]];
                ++groupCursor[size_t(g)];
                m_context.m_row = r;
                // A group that starts on a new page breaks only when the page already has a body,
                // so the first group does not leave an empty page behind.
                if (m_tpl.groups[size_t(g)].newPage && r > 0 && m_pageHasBody) {
                    newPage();
                }
                if (m_tpl.groups[size_t(g)].header) {
                    // A header's scope is its whole group, so aggregates in a header already sum
                    // the rows that follow it.
                    m_context.m_scope = range;
                    closeColumns();
                    emitBand(*m_tpl.groups[size_t(g)].header);
                }
                m_openRange[size_t(g)] = range;
                // Marking the level open before the next header is emitted lets a page break
                // inside the headers repeat the outer headers already placed.
                m_openLevels = g + 1;
            }
            m_context.m_row = r;
            const Range inner = levels > 0
                                    ? groupRanges[size_t(levels - 1)][groupCursor[size_t(levels - 1)] - 1]
                                    : Range{0, rows};
            m_context.m_scope = inner;
            m_context.m_line = r - inner.first + 1;
            if (m_tpl.detail) {
                emitDetail(*m_tpl.detail, r);
            }
        }
        // After the last row, every open group is closed, innermost first; an empty report opened
        // none.
        if (rows > 0) {
            for (int g = levels - 1; g >= 0; --g) {
                emitGroupFooter(g, groupRanges[size_t(g)][groupCursor[size_t(g)] - 1]);
                m_openLevels = g;
            }
        }
        // Nothing is open any more, so a page break during the summary repeats no group headers.
        m_openLevels = 0;
        closeColumns();
        if (m_tpl.summary) {
            m_context.m_scope = {0, rows};
            // The summary sees the last row as current; in an empty report that is -1, and fields
            // then read as null.
            m_context.m_row = rows - 1;
            emitBand(*m_tpl.summary);
        }
        // Runs only once all pages exist, because it needs the final page count.
        finish();
        return std::move(m_model);
    }

private:
    // Names are lower-cased to match the keys that Context compares against.
    static QSet<QString> declaredNames(const Template& tpl) {
        QSet<QString> names;
        for (const Variable& v : tpl.variables) {
            names.insert(v.name.toLower());
        }
        return names;
    }

    // Where each group of each level begins and ends.
    std::vector<std::vector<Range>> groupBoundaries() {
        const int rows = m_data.rowCount();
        const int levels = int(m_tpl.groups.size());
        auto ranges = std::vector<std::vector<Range>>(size_t(levels));
        auto previous = std::vector<QString>(size_t(levels));
        for (int r = 0; r < rows; ++r) {
            m_context.m_row = r;
            // A new group at an outer level also starts a new group at every deeper level, even
            // when their keys are unchanged. Keys are compared as evaluated text, and every group
            // ends at the row count until the next group of its level begins.
            bool outerChanged = r == 0;
            for (int g = 0; g < levels; ++g) {
                QString error;
                const QString key = m_tpl.groups[size_t(g)].key.evaluate(m_context, &error);
                warn(error);
                if (outerChanged || key != previous[size_t(g)]) {
                    outerChanged = true;
                    if (!ranges[size_t(g)].empty()) {
                        ranges[size_t(g)].back().last = r;
                    }
                    ranges[size_t(g)].push_back({r, rows});
                }
                previous[size_t(g)] = key;
            }
        }
        return ranges;
    }

    // Empty messages mean no error and are ignored; beyond kMaxWarnings, new messages are dropped.
    void warn(const QString& message) {
        if (message.isEmpty() || m_model.warnings.size() >= kMaxWarnings ||
            m_model.warnings.contains(message)) {
            return;
        }
        m_model.warnings << message;
    }

    // The lowest y a body band may reach: the paper height minus the bottom margin and the page
    // footer's band height.
    double pageBottom() const {
        const double footer = m_tpl.pageFooter ? m_tpl.pageFooter->height : 0;
        return m_tpl.paper.height() - m_tpl.marginBottom - footer;
    }

    // The page number equals the count of pages so far. The row record starts at {-1, -1} until a
    // detail row is noted. The page header does not count as body, so the next band cannot trigger
    // another break.
    void newPage() {
        closeColumns();
        m_model.pages.emplace_back();
        m_pageRows.push_back({-1, -1});
        m_context.m_page = qint64(m_model.pages.size());
        m_y = m_tpl.marginTop;
        m_pageHasBody = false;
        if (m_tpl.pageHeader) {
            const Range saved = m_context.m_scope;
            placeBand(*m_tpl.pageHeader, m_tpl.marginLeft, m_y, measureBand(*m_tpl.pageHeader));
            m_context.m_scope = saved;
            m_y += m_tpl.pageHeader->height;
        }
        repeatOpenHeaders();
    }

    // A page that goes on with a group says whose rows these are: the headers
    // of the groups still open, each marked as continued. They are no body of
    // the page, so a band too tall for any page still gets placed after them.
    void repeatOpenHeaders() {
        // The flag keeps a nested call from repeating the headers a second time.
        if (m_repeating || m_openLevels == 0) {
            return;
        }
        m_repeating = true;
        const int savedRow = m_context.m_row;
        const Range savedScope = m_context.m_scope;
        const qint64 savedLine = m_context.m_line;
        for (int g = 0; g < m_openLevels; ++g) {
            const Group& group = m_tpl.groups[size_t(g)];
            if (!group.header || !group.repeatHeader) {
                continue;
            }
            m_context.m_row = m_openRange[size_t(g)].first;
            m_context.m_scope = m_openRange[size_t(g)];
            const double height = measureBand(*group.header);
            // The first header that no longer fits ends the repetition without a page break, so
            // repeated headers can never start yet another page.
            if (m_y + height > pageBottom() + 1e-6) {
                break;
            }
            Page& page = m_model.pages.back();
            const size_t before = page.texts.size();
            placeBand(*group.header, m_tpl.marginLeft, m_y, height);
            markContinued(page, before);
            m_y += height;
        }
        m_context.m_row = savedRow;
        m_context.m_scope = savedScope;
        m_context.m_line = savedLine;
        m_repeating = false;
    }

    // The first text of a repeated header (its heading) gets the mark.
    void markContinued(Page& page, size_t firstText) {
        for (size_t i = firstText; i < page.texts.size(); ++i) {
            // Texts waiting for TotalPages are skipped: finish() overwrites their text and would
            // drop the mark.
            const bool deferred = std::any_of(m_deferred.begin(), m_deferred.end(), [&](const Deferred& d) {
                return d.page == int(m_model.pages.size()) - 1 && d.text == i;
            });
            if (!page.texts[i].text.trimmed().isEmpty() && !deferred) {
                page.texts[i].text += kContinued;
                return;
            }
        }
    }

    // Headers that start groups at the row, with the row itself: when they do
    // not fit together on the rest of the page, they all go to the next one, so
    // that no heading stands alone at a page's foot.
    void keepHeadersWithFirstRow(int changed, int row, const std::vector<std::vector<Range>>& ranges,
                                 const std::vector<size_t>& cursor) {
        // On a page without body, moving to a new page would gain nothing.
        if (!m_pageHasBody) {
            return;
        }
        const int levels = int(m_tpl.groups.size());
        double needed = 0;
        for (int g = changed; g < levels; ++g) {
            const Group& group = m_tpl.groups[size_t(g)];
            if (group.newPage && row > 0) {
                return; // the group starts a page of its own anyway
            }
            if (group.header) {
                m_context.m_row = row;
                m_context.m_scope = ranges[size_t(g)][cursor[size_t(g)]];
                needed += measureBand(*group.header);
            }
        }
        // No group that begins here has a header, so there is no heading to keep with the row.
        if (needed == 0) {
            return;
        }
        // The detail is measured as the first line of the innermost new group, as it will be
        // printed.
        if (m_tpl.detail) {
            m_context.m_row = row;
            m_context.m_scope = ranges[size_t(levels - 1)][cursor[size_t(levels - 1)]];
            m_context.m_line = 1;
            needed += measureBand(*m_tpl.detail);
        }
        // Columns are closed before the check, so that m_y lies below any row of columns still
        // open.
        closeColumns();
        if (m_y + needed > pageBottom() + 1e-6) {
            newPage();
        }
    }

    // The next band starts below the whole row of columns plus the row gap.
    void closeColumns() {
        if (m_column > 0) {
            m_y = m_rowTop + m_rowHeight + m_rowGap;
            m_column = 0;
        }
    }

    // The band's height with its stretching texts measured; the evaluated texts in m_texts.
    double measureBand(const Band& band, double width = -1) {
        m_texts.clear();
        double height = band.height;
        for (const ReportObject& object : band.objects) {
            if (object.kind == ReportObject::Kind::Text) {
                const TextObject& t = object.text;
                QString error;
                QString text = t.content.evaluate(m_context, &error);
                warn(error);
                if (t.stretch && !text.isEmpty()) {
                    // The box grows by what its text needs beyond it; the room below the
                    // text and below the box stays, so a wrapped row keeps its distance
                    // from the next one.
                    const double grown = stretchedHeight(t, text);
                    // The room between the box's bottom and the band's bottom is kept below the
                    // grown box.
                    const double below = std::max(0.0, band.height - (t.y + t.h));
                    height = std::max(height, t.y + grown + below);
                } else {
                    // Only texts that do not stretch are cut to their box; a stretching text keeps
                    // all of its text.
                    text = fittedText(t, text);
                }
                m_texts.push_back(std::move(text));
            } else if (object.kind == ReportObject::Kind::Barcode) {
                QString error;
                m_texts.push_back(object.barcode.content.evaluate(m_context, &error));
                warn(error);
            } else {
                m_texts.emplace_back();
            }
        }
        return height;
    }

    // A break happens only when the page already has body, so a band taller than any page is
    // placed on a fresh page and runs over its bottom.
    void emitBand(const Band& band) {
        const double height = measureBand(band);
        if (m_y + height > pageBottom() + 1e-6 && m_pageHasBody) {
            // The new page's header re-evaluates: measure again afterwards.
            newPage();
            // newPage() measured the page header and the repeated headers, which overwrote
            // m_texts, and the page number changed, so the band is measured again.
            const double again = measureBand(band);
            placeBand(band, m_tpl.marginLeft, m_y, again);
            m_y += again;
        } else {
            placeBand(band, m_tpl.marginLeft, m_y, height);
            m_y += height;
        }
        m_pageHasBody = true;
    }

    // Records the first and one-past-last detail row of each page; finish() uses them as the page
    // footer's scope.
    void noteRowOnPage(int row) {
        auto& [first, last] = m_pageRows.back();
        if (first < 0) {
            first = row;
        }
        last = row + 1;
    }

    // Example of the column width: a printable width of 180 mm, a gap of 10 mm and 3 columns give
    // (180 - 20) / 3 = 53.33 mm each.
    void emitDetail(const Band& band, int row) {
        if (band.columns <= 1) {
            emitBand(band);
            noteRowOnPage(row);
            return;
        }
        const double gap = band.columnGap;
        const double width = band.columnWidth > 0
                                 ? band.columnWidth
                                 : (m_tpl.printableWidth() - gap * (band.columns - 1)) / band.columns;
        const double height = measureBand(band);
        if (m_column == 0) {
            if (m_y + height > pageBottom() + 1e-6 && m_pageHasBody) {
                newPage();
                // Only m_texts is refreshed after the break; the row keeps the height measured
                // before it.
                measureBand(band);
            }
            // The first cell of a row fixes its top and height; later cells in the same row reuse
            // both, whatever they measure themselves.
            m_rowTop = m_y;
            m_rowHeight = height;
            m_rowGap = band.rowGap;
        }
        placeBand(band, m_tpl.marginLeft + m_column * (width + gap), m_rowTop, height);
        m_pageHasBody = true;
        noteRowOnPage(row);
        if (++m_column >= band.columns) {
            closeColumns();
        }
    }

    // A footer sees its group's last row as current and the group's rows as its scope.
    void emitGroupFooter(int level, const Range& range) {
        const Group& group = m_tpl.groups[size_t(level)];
        if (!group.footer) {
            return;
        }
        closeColumns();
        m_context.m_row = range.last - 1;
        m_context.m_scope = range;
        emitBand(*group.footer);
    }

    // Results are cached by file name, failures included as null images, so a missing file warns
    // once. Files are read relative to the template folder only, and without a folder every image
    // is missing.
    const QImage& image(const QString& file) {
        auto it = m_images.find(file);
        if (it == m_images.end()) {
            QImage loaded;
            if (!m_tpl.folder.isEmpty()) {
                loaded.load(QDir(m_tpl.folder).filePath(file));
            }
            if (loaded.isNull()) {
                warn(reportText(txt::ImageMissing, file));
            }
            it = m_images.emplace(file, loaded).first;
        }
        return it->second;
    }

    // Places the band's objects with its top left at (x, y); m_texts holds their texts.
    void placeBand(const Band& band, double x, double y, double height) {
        Page& page = m_model.pages.back();
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const ReportObject& object = band.objects[i];
            switch (object.kind) {
            case ReportObject::Kind::Text: {
                const TextObject& t = object.text;
                double h = t.h;
                if (t.stretch) {
                    h = std::max(t.h, height - t.y);
                }
                PageText item;
                item.rect = QRectF(x + t.x, y + t.y, t.w, h);
                item.text = m_texts[i];
                item.font = m_model.fontIndex(t.font);
                item.flags = qtFlags(t);
                item.frame = t.frame;
                item.frameWidth = t.frameWidth;
                if (item.text.isEmpty() && item.frame == FrameNone && !t.usesTotalPages) {
                    break;
                }
                if (t.usesTotalPages) {
                    // The recorded index is the position this text is about to take in the page's
                    // texts.
                    m_deferred.push_back({int(m_model.pages.size()) - 1, page.texts.size(), &t,
                                          m_context.m_row, m_context.m_line, m_context.m_scope});
                }
                page.texts.push_back(std::move(item));
                break;
            }
            case ReportObject::Kind::Line: {
                const LineObject& l = object.line;
                page.lines.push_back({QPointF(x + l.x1, y + l.y1), QPointF(x + l.x2, y + l.y2), l.width});
                break;
            }
            case ReportObject::Kind::Rect: {
                const RectObject& r = object.rect;
                const double h = r.stretch ? std::max(r.h, height - r.y) : r.h;
                PageRect item;
                item.rect = QRectF(x + r.x, y + r.y, r.w, h);
                item.width = r.width;
                item.filled = r.fill.has_value();
                if (r.fill) {
                    item.fill = *r.fill;
                }
                page.rects.push_back(item);
                break;
            }
            case ReportObject::Kind::Barcode: {
                const BarcodeObject& b = object.barcode;
                const QRectF box(x + b.x, y + b.y, b.w, b.h);
                if (m_texts[i].trimmed().isEmpty()) {
                    break;
                }
                PageBarcode item;
                // On an encoding error, the code is also printed as plain text in the template's
                // font, and the barcode item with its error is still added.
                encodeBarcode(b.type, m_texts[i], b.showText, box, &item);
                if (!item.error.isEmpty()) {
                    warn(reportText(txt::BarcodeFault, m_texts[i], item.error));
                    // The code stays readable for a person at least.
                    PageText text;
                    text.rect = box;
                    text.text = m_texts[i];
                    text.font = m_model.fontIndex(m_tpl.font);
                    text.flags = Qt::AlignCenter;
                    page.texts.push_back(text);
                }
                page.barcodes.push_back(std::move(item));
                break;
            }
            case ReportObject::Kind::Image: {
                const ImageObject& im = object.image;
                const QImage& picture = image(im.file);
                if (!picture.isNull()) {
                    page.images.push_back({QRectF(x + im.x, y + im.y, im.w, im.h), picture});
                }
                break;
            }
            }
        }
    }

    void finish() {
        const qint64 total = qint64(m_model.pages.size());
        m_context.m_totalPages = total;
        // Each waiting text is evaluated again with its own page, row, line and scope, now with
        // the final page count.
        for (const Deferred& d : m_deferred) {
            m_context.m_page = d.page + 1;
            m_context.m_row = d.row;
            m_context.m_line = d.line;
            m_context.m_scope = d.scope;
            QString error;
            const QString text = d.object->content.evaluate(m_context, &error);
            m_model.pages[size_t(d.page)].texts[d.text].text =
                d.object->stretch ? text : fittedText(*d.object, text);
            warn(error);
        }
        if (!m_tpl.pageFooter) {
            return;
        }
        // The footer stands at the same height on every page, directly above the bottom margin.
        const double top = m_tpl.paper.height() - m_tpl.marginBottom - m_tpl.pageFooter->height;
        for (size_t p = 0; p < m_model.pages.size(); ++p) {
            m_context.m_page = qint64(p) + 1;
            const auto [first, last] = m_pageRows[p];
            // A page without detail rows gets an empty scope and the report's last row as current.
            m_context.m_scope = first < 0 ? Range{0, 0} : Range{first, last};
            m_context.m_row = first < 0 ? (m_data.rowCount() > 0 ? m_data.rowCount() - 1 : -1) : last - 1;
            // Footers are placed into their own page, not the last one.
            std::swap(m_model.pages[p], m_model.pages.back());
            const double height = measureBand(*m_tpl.pageFooter);
            placeBand(*m_tpl.pageFooter, m_tpl.marginLeft, top, height);
            std::swap(m_model.pages[p], m_model.pages.back());
        }
        m_deferred.clear();
    }

    const Template& m_tpl;
    const ReportData& m_data;
    Context m_context;
    PageModel m_model;
    std::vector<QString> m_texts;
    std::vector<Deferred> m_deferred;
    std::vector<std::pair<int, int>> m_pageRows;
    std::map<QString, QImage> m_images;
    std::vector<Range> m_openRange; // per level: the rows of the group now open
    int m_openLevels = 0;           // levels 0 .. m_openLevels - 1 are open
    bool m_repeating = false;
    double m_y = 0;
    bool m_pageHasBody = false;
    int m_column = 0;
    double m_rowTop = 0;
    double m_rowHeight = 0;
    double m_rowGap = 0;
};

// Printouts are German whatever language the program speaks (their templates
// are): dates and numbers in them follow the German formats while they are laid out.
class PrintoutFormats {
public:
    PrintoutFormats() : m_saved(Formats::current()) { Formats::set(Formats::german()); }
    ~PrintoutFormats() { Formats::set(m_saved); }
    PrintoutFormats(const PrintoutFormats&) = delete;
    PrintoutFormats& operator=(const PrintoutFormats&) = delete;

private:
    const FormatSettings m_saved;
};

// Knows no names, and page, line and page count are 0; used to evaluate variable defaults before
// any data is read.
class EmptyContext final : public ExprContext {
public:
    bool lookupName(const QString&, QVariant*) const override { return false; }
    bool lookupField(const QString&, QVariant*) const override { return false; }
};

} // namespace

// Font points become millimetres (pt × 25.4 / 72, so 10 pt is about 3.53 mm), then layout units,
// rounded to whole pixels. Hinting is turned off.
QFont qtFont(const FontSpec& spec) {
    QFont font(spec.family);
    font.setPixelSize(int(std::lround(spec.size * 25.4 / 72.0 * kUnitsPerMm)));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

double textHeight(const FontSpec& font, const QString& text, double width, bool wrap) {
    const QFontMetricsF& metrics = metricsCache().of(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0);
    // The box is made 1e7 units tall so that the height never limits the text; the result comes
    // back in millimetres.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, width * kUnitsPerMm, 1.0e7), flags, text);
    return box.height() / kUnitsPerMm;
}

// A default is evaluated with no names in reach, and a variable without a default gets an empty
// text. A value from the caller replaces the default under the declared spelling of its name; an
// undeclared name is kept as given.
QVariantMap effectiveVariables(const Template& tpl, const QVariantMap& callerValues) {
    const PrintoutFormats german;
    QVariantMap values;
    const EmptyContext empty;
    for (const Variable& v : tpl.variables) {
        values.insert(v.name, v.defaultValue.isNull() ? QVariant(QString()) : v.defaultValue.evaluate(empty));
    }
    for (auto it = callerValues.begin(); it != callerValues.end(); ++it) {
        QString name = it.key();
        if (const Variable* declared = tpl.findVariable(name)) {
            name = declared->name;
        }
        values.insert(name, it.value());
    }
    return values;
}

// The German formats stay in force until the page model has been returned.
PageModel layoutReport(const Template& tpl, const ReportData& data, const QVariantMap& variables) {
    const PrintoutFormats german;
    return Layouter(tpl, data, variables).run();
}

} // namespace kolvu::report
