/*
 * Binds TBitBox's 16-bit value to the low 16 bits of an integer field through m_link's callbacks.
 * onDisplay copies the field into the boxes and onWrite merges the boxes back into the field.
 * onStateChange makes the boxes read-only outside editing, and they start read-only. A click goes
 * through CheckBoxClick to UpdateData, which starts the change, marks it modified and writes it.
 */
#include "platform/ui/data/DBBitBox.h"

#include "platform/db/Field.h"

namespace kolvu::ui {

TdbBitBox::TdbBitBox(QWidget* parent) : TBitBox(parent) {
    init();
}

TdbBitBox::TdbBitBox(const QString& title, QWidget* parent) : TBitBox(title, parent) {
    init();
}

void TdbBitBox::init() {
    setReadOnly(true);
    m_link.onDisplay = [this] { DataChange(); };
    m_link.onStateChange = [this] { setReadOnly(!m_link.editing()); };
    m_link.onWrite = [this] {
        if (db::Field* f = m_link.field()) {
            // The upper bits are kept. Example: field 0x12340005 with Numeric 0x00FF gives
            // 0x123400FF.
            f->setAsLargeInt((f->asLargeInt() & ~qint64(0xFFFF)) | Numeric());
        }
    };
}

void TdbBitBox::DataChange() {
    // Without a field the value stays as it is.
    if (db::Field* f = m_link.field()) {
        setNumeric(quint16(f->asLargeInt() & 0xFFFF));
    }
}

void TdbBitBox::CheckBoxClick(QCheckBox* sender) {
    TBitBox::CheckBoxClick(sender);
    // Boxes set from the field write nothing back.
    if (!updatingBoxes() && m_link.field()) {
        UpdateData();
    }
}

void TdbBitBox::UpdateData() {
    db::Field* f = m_link.field();
    // Nothing is done when the boxes already match the field, so an unchanged value never puts the
    // data set into edit. The caller guarantees that a field is bound.
    if ((f->asLargeInt() & 0xFFFF) == Numeric()) {
        return;
    }
    if (!m_link.startChange()) {
        m_link.reset();
        return;
    }
    m_link.setModified();
    if (!m_link.writeShowingErrors()) {
        m_link.reset();
    }
}

} // namespace kolvu::ui
