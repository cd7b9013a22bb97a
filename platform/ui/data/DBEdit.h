#pragma once
// DBEdit: a one-line edit bound to a field of a data source.

#include "platform/ui/data/DataControl.h"
#include "platform/ui/data/LineEditLink.h"

#include <QLineEdit>

namespace kolvu::ui {

// Shows the current record's field (its display text, or its editable text
// while it has the focus) and writes what the user typed back into the field
// when the user leaves it, presses Enter, or a post asks for it. The first
// keystroke puts the data set into edit state (autoEdit); Escape drops what was
// typed. Read-only while the data set cannot be modified, the field is read-only
// or setReadOnly(true) was called; the maximum length is the field's width.
class DBEdit : public QLineEdit, public DataControl<LineEditLink> {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    DBEdit(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    // Read-only by code (the forms' editable switch); isReadOnly() tells the effective state.
    void setReadOnly(bool readOnly) { m_link.setReadOnlyByCode(readOnly); }
    bool readOnlyByCode() const { return m_link.readOnlyByCode(); }
    // Whether entering the edit selects its whole text (on by default).
    void setAutoSelect(bool autoSelect) { m_link.setAutoSelect(autoSelect); }
    bool autoSelect() const { return m_link.autoSelect(); }

    // Writes a pending change now, showing errors; false when it was refused.
    bool commit() { return m_link.commit(); }

signals:
    // The edit has received the focus and shows the field's editable text (OnEnter).
    void entered();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void init();
};

} // namespace kolvu::ui
