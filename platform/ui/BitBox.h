#pragma once
// TBitBox: a group box with one check box for each possible bit of a 16-bit value.

#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <initializer_list>

class QCheckBox;

namespace kolvu::ui {

// The bits 0 .. 15 (Bit0 .. BitF); a TWordSet is a set of them, held as the word itself.
enum T16Bits {
    Bit0,
    Bit1,
    Bit2,
    Bit3,
    Bit4,
    Bit5,
    Bit6,
    Bit7,
    Bit8,
    Bit9,
    BitA,
    BitB,
    BitC,
    BitD,
    BitE,
    BitF
};
using TWordSet = quint16;
constexpr TWordSet wordSet(std::initializer_list<T16Bits> bits) {
    TWordSet set = 0;
    for (T16Bits bit : bits) {
        set = TWordSet(set | (1u << bit));
    }
    return set;
}

// Check boxes are built only when Possible changes; Selected, Numeric and
// Captions update the boxes there are. A box whose state changes (by the user
// or by code) counts as clicked: CheckBoxClick updates the value and signals
// changed(). Boxes are placed by pixel rules: with one column one under the
// other from ItemHeight on; with two, in rows of two.
class TBitBox : public QGroupBox {
    Q_OBJECT

public:
    explicit TBitBox(QWidget* parent = nullptr);
    explicit TBitBox(const QString& title, QWidget* parent = nullptr);

    TWordSet Selected() const { return m_selected; }
    void setSelected(TWordSet value);
    quint16 Numeric() const { return m_selected; }
    void setNumeric(quint16 value) { setSelected(value); }

    TWordSet Possible() const { return m_possible; }
    void setPossible(TWordSet value);

    // Line n is the caption of bit n; always 16 lines (a shorter list is padded
    // with the default captions "(Bit<n>)").
    const QStringList& Captions() const { return m_captions; }
    void setCaptions(const QStringList& captions);
    static QString defaultCaption(int bit);

    // Kept for the data-aware box (it follows the editing state); the boxes stay clickable.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }

    // 0 counts as 1.
    int Columns() const { return m_columns; }
    void setColumns(int value);
    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int value);

    // The check box of a bit, or nullptr when the bit is not possible.
    QCheckBox* checkBox(int bit) const;
    QList<QCheckBox*> checkBoxes() const;

    void BuildCheckBoxes();
    void UpdateCheckBoxes();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // After a check box changed its state (OnChange, with that box).
    void changed(QCheckBox* sender);

protected:
    virtual void CheckBoxClick(QCheckBox* sender);
    void resizeEvent(QResizeEvent* event) override;
    // While UpdateCheckBoxes sets the boxes.
    bool updatingBoxes() const { return m_updating; }

private:
    void init();
    void placeCheckBoxes();

    TWordSet m_selected = 0;
    TWordSet m_possible = 0;
    QStringList m_captions;
    bool m_readOnly = false;
    int m_columns = 1;
    int m_itemHeight = 15;
    int m_height = 0;
    bool m_updating = false;
};

} // namespace kolvu::ui
