/*
 * Keeps a 16-bit value as check boxes, one for each bit that Possible allows. Changing Possible
 * deletes and rebuilds the boxes, then places them and records the height that sizeHint reports.
 * Changing Selected or the captions only rewrites the existing boxes through UpdateCheckBoxes.
 * Each box's toggled signal runs CheckBoxClick, which sets or clears that bit and emits changed,
 * so changes made by code report too.
 */
#include "platform/ui/BitBox.h"

#include <QCheckBox>
#include <QVariant>

namespace kolvu::ui {

namespace {

const char* const kTag = "Tag";

int tagOf(const QObject* box) {
    // The bit number is read back from the box's tag property; masking to the low byte gives 0 for
    // a box that has none.
    return box->property(kTag).toInt() & 0xFF;
}

bool has(TWordSet set, int bit) {
    return (set >> bit) & 1u;
}

// The left edge of the n-th box (from 0): every box outside the first column
// starts at the second column's edge, which suits one and two columns.
int leftOf(int n, int columns, int width) {
    return n % columns == 0 ? 10 : width / columns + 10;
}

} // namespace

TBitBox::TBitBox(QWidget* parent) : QGroupBox(parent) {
    init();
}

TBitBox::TBitBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    init();
}

void TBitBox::init() {
    for (int bit = 0; bit < 16; ++bit) {
        m_captions << defaultCaption(bit);
    }
}

QString TBitBox::defaultCaption(int bit) {
    return QStringLiteral("(Bit%1)").arg(bit);
}

void TBitBox::setSelected(TWordSet value) {
    // An equal value does nothing, so no box toggles and no changed signal is sent.
    if (value != m_selected) {
        m_selected = value;
        UpdateCheckBoxes();
    }
}

void TBitBox::setPossible(TWordSet value) {
    if (value != m_possible) {
        m_possible = value;
        BuildCheckBoxes();
    }
}

void TBitBox::setCaptions(const QStringList& captions) {
    m_captions = captions;
    // A list shorter than 16 is padded from its end with default captions, and a longer one is
    // kept whole: 3 captions get (Bit3) .. (Bit15) added.
    for (qsizetype bit = m_captions.size(); bit < 16; ++bit) {
        m_captions << defaultCaption(int(bit));
    }
    UpdateCheckBoxes();
}

void TBitBox::setColumns(int value) {
    // Stored only; it takes effect when the boxes are next built or the box is resized.
    m_columns = qBound(1, value, 255);
}

void TBitBox::setItemHeight(int value) {
    m_itemHeight = qBound(0, value, 255);
}

QCheckBox* TBitBox::checkBox(int bit) const {
    for (QCheckBox* box : checkBoxes()) {
        if (tagOf(box) == bit) {
            return box;
        }
    }
    return nullptr;
}

QList<QCheckBox*> TBitBox::checkBoxes() const {
    return findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly);
}

void TBitBox::BuildCheckBoxes() {
    // Every direct child widget is deleted, not only the check boxes.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    for (int bit = 0; bit < 16; ++bit) {
        if (!has(m_possible, bit)) {
            continue;
        }
        auto* box = new QCheckBox(m_captions.value(bit), this);
        box->setObjectName(QStringLiteral("Bit%1").arg(bit));
        box->setProperty(kTag, bit);
        // The box is checked before the connect below, so its starting state does not run
        // CheckBoxClick.
        box->setChecked(has(m_selected, bit));
        // A state set by code counts as a click too.
        connect(box, &QCheckBox::toggled, this, [this, box] { CheckBoxClick(box); });
        box->show();
    }
    placeCheckBoxes();
}

void TBitBox::placeCheckBoxes() {
    const int w = width();
    int n = 0;
    for (QCheckBox* box : checkBoxes()) {
        const int left = leftOf(n, m_columns, w);
        ++n;
        // With ItemHeight 15 and one column the tops are 15, 30, 45; with two columns, (n+1)/2
        // gives 15, 15, 30, 30 for boxes 0..3.
        const int top = m_columns == 1 ? m_itemHeight * n : (n + 1) / m_columns * m_itemHeight;
        box->setGeometry(left, top, w - left - 5, m_itemHeight);
    }
    // Three boxes at 15 in one column give (1+3+1)*15+4 = 79; in two columns they give
    // (2+3+1)/2*15+4 = 49.
    const int height = (m_columns + n + 1) / m_columns * m_itemHeight + 4;
    if (height != m_height) {
        m_height = height;
        updateGeometry();
    }
    resize(w, height);
}

void TBitBox::UpdateCheckBoxes() {
    // The earlier flag is restored rather than cleared, so a nested call from a CheckBoxClick
    // override leaves the outer call still marked.
    const bool wasUpdating = m_updating;
    m_updating = true;
    for (int bit = 0; bit < 16; ++bit) {
        if (!has(m_possible, bit)) {
            continue;
        }
        if (QCheckBox* box = checkBox(bit)) {
            box->setText(m_captions.value(bit));
            // This can toggle a box, which runs CheckBoxClick and emits changed while
            // updatingBoxes() is true.
            box->setChecked(has(m_selected, bit));
        }
    }
    m_updating = wasUpdating;
}

void TBitBox::CheckBoxClick(QCheckBox* sender) {
    const int bit = tagOf(sender);
    if (sender->isChecked()) {
        m_selected = TWordSet(m_selected | (1u << bit));
    } else {
        m_selected = TWordSet(m_selected & ~(1u << bit));
    }
    emit changed(sender);
}

void TBitBox::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    // The boxes follow the width, as when they were built.
    int n = 0;
    const int w = width();
    for (QCheckBox* box : checkBoxes()) {
        const int left = leftOf(n++, m_columns, w);
        box->setGeometry(left, box->y(), w - left - 5, box->height());
    }
}

QSize TBitBox::sizeHint() const {
    return QSize(qMax(QGroupBox::sizeHint().width(), 150),
                 m_height > 0 ? m_height : QGroupBox::sizeHint().height());
}

QSize TBitBox::minimumSizeHint() const {
    return QSize(QGroupBox::minimumSizeHint().width(),
                 m_height > 0 ? m_height : QGroupBox::minimumSizeHint().height());
}

} // namespace kolvu::ui
