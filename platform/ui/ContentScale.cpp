/*
 * Scales a window's fonts, layout spacing, table sections, icon sizes and size limits, and the
 * geometry of freely placed widgets. Each call measures from the scale stored on the window, so it
 * moves from the current scale to the target. collect gathers the widgets whose sizes belong to
 * the window and stops at controls that build their own children. scaleContents reads every widget
 * before changing any, applies the ratio to each, and then stores the target. At 125%, a request
 * for 150% uses the ratio 1.5 / 1.25 = 1.2.
 */
#include "platform/ui/ContentScale.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include <cmath>
#include <vector>

namespace kolvu::ui {

namespace {

// The scale the window's contents have now, as a fraction of their design.
const char* const kScaleProperty = "kolvuContentScale";

double currentScale(const QWidget& window) {
    bool ok = false;
    const double scale = window.property(kScaleProperty).toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

int scaled(int value, double ratio) {
    // Rounds to the nearest integer, halves away from zero: 15 at ratio 1.25 is 18.75, which
    // becomes 19.
    return int(std::lround(value * ratio));
}

QSize scaledSize(const QSize& size, double ratio) {
    // A limit that is no limit stays one.
    const auto one = [ratio](int v) { return v >= QWIDGETSIZE_MAX ? v : scaled(v, ratio); };
    return {one(size.width()), one(size.height())};
}

// Controls whose children are their own make-up (the edit of a spin box, the
// tabs of a tab bar): their children are not ours to scale.
bool isLeafControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QMenuBar*>(w) ||
           qobject_cast<const QMenu*>(w) || qobject_cast<const QCalendarWidget*>(w) ||
           qobject_cast<const QSplitterHandle*>(w) || qobject_cast<const QSizeGrip*>(w);
}

bool isOwnChild(const QWidget* w) {
    return !w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// The widgets whose sizes belong to the window, the window first.
void collect(QWidget* w, std::vector<QWidget*>& out) {
    out.push_back(w);
    // A tab widget adds only its pages, and a scroll area only its content widget; their other
    // children are not walked.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            collect(tabs->widget(i), out);
        }
        return;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        if (scroll->widget()) {
            collect(scroll->widget(), out);
        }
        return;
    }
    if (auto* table = qobject_cast<QTableView*>(w)) {
        // A header does not always take the table's font: it is scaled on its own.
        out.push_back(table->horizontalHeader());
        out.push_back(table->verticalHeader());
        return;
    }
    if (isLeafControl(w)) {
        return;
    }
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (isOwnChild(child)) {
            collect(child, out);
        }
    }
}

bool layoutHolds(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Nested layouts are searched recursively, so a widget deep in a box inside a grid still
        // counts as held.
        if (item->widget() == w || (item->layout() && layoutHolds(item->layout(), w))) {
            return true;
        }
    }
    return false;
}

// Whether a layout (or the splitter or scroll area it sits in) places the widget.
bool isPlacedForIt(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    // A widget without a parent is a window and nothing places it; one inside a splitter is always
    // placed by the splitter.
    if (!parent || qobject_cast<const QSplitter*>(parent)) {
        return parent != nullptr;
    }
    if (parent->layout() && (parent->layout()->menuBar() == w || layoutHolds(parent->layout(), w))) {
        return true;
    }
    // For a scroll area's content the parent is the viewport, so the scroll area is the
    // grandparent; only a resizable one sizes its widget.
    const auto* scroll =
        parent->parentWidget() ? qobject_cast<const QScrollArea*>(parent->parentWidget()) : nullptr;
    return scroll && scroll->widget() == w && scroll->widgetResizable();
}

void scaleLayout(QLayout* layout, double ratio) {
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(scaled(m.left(), ratio), scaled(m.top(), ratio), scaled(m.right(), ratio),
                               scaled(m.bottom(), ratio));
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // Only positive spacings are scaled; zero and negative values are left as they are.
        if (grid->horizontalSpacing() > 0) {
            grid->setHorizontalSpacing(scaled(grid->horizontalSpacing(), ratio));
        }
        if (grid->verticalSpacing() > 0) {
            grid->setVerticalSpacing(scaled(grid->verticalSpacing(), ratio));
        }
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        if (form->horizontalSpacing() > 0) {
            form->setHorizontalSpacing(scaled(form->horizontalSpacing(), ratio));
        }
        if (form->verticalSpacing() > 0) {
            form->setVerticalSpacing(scaled(form->verticalSpacing(), ratio));
        }
    } else if (layout->spacing() > 0) {
        layout->setSpacing(scaled(layout->spacing(), ratio));
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QSpacerItem* spacer = item->spacerItem()) {
            const QSize hint = spacer->sizeHint();
            const QSizePolicy policy = spacer->sizePolicy();
            // The spacer keeps its size policies and only its hint is scaled, so 20 x 0 at 1.5
            // becomes 30 x 0.
            spacer->changeSize(scaled(hint.width(), ratio), scaled(hint.height(), ratio),
                               policy.horizontalPolicy(), policy.verticalPolicy());
        } else if (QLayout* inner = item->layout()) {
            scaleLayout(inner, ratio);
        }
    }
    // Invalidating makes the layout recompute with the new margins, spacings and spacer sizes.
    layout->invalidate();
}

QFont scaledFont(QFont font, double ratio) {
    // A font given in points is scaled exactly, without rounding. One given in pixels is rounded
    // and kept at 1 pixel or more. A font with neither is returned unchanged.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * ratio);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, scaled(font.pixelSize(), ratio)));
    }
    return font;
}

void scaleTable(QTableView& table, double ratio) {
    QHeaderView* rows = table.verticalHeader();
    rows->setDefaultSectionSize(scaled(rows->defaultSectionSize(), ratio));
    QHeaderView* columns = table.horizontalHeader();
    // A new default size resizes every column: the widths are read first.
    std::vector<int> widths;
    for (int i = 0; i < columns->count(); ++i) {
        widths.push_back(columns->sectionSize(i));
    }
    columns->setDefaultSectionSize(scaled(columns->defaultSectionSize(), ratio));
    for (int i = 0; i < columns->count(); ++i) {
        // Hidden columns and columns with a non-interactive resize mode keep what the header gives
        // them; only interactive ones get their old width scaled.
        if (!columns->isSectionHidden(i) && columns->sectionResizeMode(i) == QHeaderView::Interactive) {
            table.setColumnWidth(i, scaled(widths[size_t(i)], ratio));
        }
    }
}

} // namespace

int contentScale(const QWidget& window) {
    // A stored 1.25 gives 125.
    return int(std::lround(currentScale(window) * 100));
}

void scaleContents(QWidget& window, int multiplier, int divisor) {
    // A non-positive part gives no scale, so nothing changes.
    if (multiplier <= 0 || divisor <= 0) {
        return;
    }
    const double target = double(multiplier) / divisor;
    const double ratio = target / currentScale(window);
    // The tolerance absorbs floating-point noise when the target equals the current scale.
    if (std::abs(ratio - 1.0) < 1e-9) {
        return;
    }
    std::vector<QWidget*> widgets;
    collect(&window, widgets);
    // Read before anything changes: a control that takes its font from the
    // window would otherwise be scaled twice.
    struct Before {
        QWidget* widget;
        bool ownFont;
        QFont font;
        QRect geometry;
        bool placed;
    };
    std::vector<Before> before;
    before.reserve(widgets.size());
    for (QWidget* w : widgets) {
        const bool header = qobject_cast<QHeaderView*>(w) != nullptr;
        // The window and the headers always get their font scaled; other widgets only when a font
        // was set on them, since inherited fonts follow their parent.
        before.push_back({w, w == &window || header || w->testAttribute(Qt::WA_SetFont), w->font(),
                          w->geometry(), w == &window || header || isPlacedForIt(w)});
    }
    for (const Before& b : before) {
        QWidget* w = b.widget;
        if (b.ownFont) {
            w->setFont(scaledFont(b.font, ratio));
        }
        if (QLayout* layout = w->layout()) {
            scaleLayout(layout, ratio);
        }
        if (auto* table = qobject_cast<QTableView*>(w)) {
            scaleTable(*table, ratio);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setIconSize(scaledSize(button->iconSize(), ratio));
        }
        // Only widgets with some limit set go through here, so the default range from 0 to
        // QWIDGETSIZE_MAX is never touched.
        const bool limited = w->minimumWidth() > 0 || w->minimumHeight() > 0 ||
                             w->maximumWidth() < QWIDGETSIZE_MAX || w->maximumHeight() < QWIDGETSIZE_MAX;
        // The window's own limits come from its layout, unless it was given a size of its own.
        const bool ownLimits =
            w != &window || w->maximumWidth() < QWIDGETSIZE_MAX || w->maximumHeight() < QWIDGETSIZE_MAX;
        if (limited && ownLimits) {
            const QSize max = scaledSize(w->maximumSize(), ratio);
            const QSize min = scaledSize(w->minimumSize(), ratio);
            // Clearing the minimum first keeps the old minimum from exceeding the new maximum
            // midway: at ratio 0.5 a 100 .. 120 range becomes 50 .. 60, and 60 is below the old
            // 100.
            w->setMinimumSize(0, 0);
            w->setMaximumSize(max);
            w->setMinimumSize(min);
        }
        // Widgets placed by a layout, splitter or resizable scroll area get their size from it;
        // the rest are moved and sized here, so x 10 at 1.2 becomes 12.
        if (!b.placed) {
            const QRect g = b.geometry;
            w->setGeometry(scaled(g.x(), ratio), scaled(g.y(), ratio), scaled(g.width(), ratio),
                           scaled(g.height(), ratio));
        }
    }
    // Storing the target rather than the ratio lets the next call measure from the design size.
    window.setProperty(kScaleProperty, target);
}

} // namespace kolvu::ui
