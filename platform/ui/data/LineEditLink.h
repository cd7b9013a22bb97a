#pragma once
// LineEditLink: the field link of a data-aware line edit (DBEdit, DBDateEdit).

#include "platform/ui/data/FieldLink.h"

#include <QPointer>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;

namespace kolvu::ui {

// The typing side of a line edit bound to a field: the first keystroke puts
// the data set into edit state (what was typed stays), Enter and leaving the
// edit write the text, Escape drops it. Read-only by code or while the field
// cannot be changed. The owning widget supplies onDisplay and onWrite and
// forwards its focus and key events.
class LineEditLink : public FieldLink {
    Q_OBJECT
public:
    explicit LineEditLink(QLineEdit* edit);

    void setReadOnlyByCode(bool readOnly);
    bool readOnlyByCode() const { return m_readOnly; }
    void setAutoSelect(bool autoSelect) { m_autoSelect = autoSelect; }
    bool autoSelect() const { return m_autoSelect; }
    // The maximum length follows the width of a text field.
    void setLimitToFieldWidth(bool limit) { m_limitToWidth = limit; }

    // Writes a pending change, showing errors; false when it was refused
    // (the text is then selected and the edit keeps the focus).
    bool commit();

    // What the widget's handlers call.
    void focusIn(QFocusEvent* event);      // before the line edit's own handler
    void afterFocusIn(QFocusEvent* event); // after it
    void focusOut(QFocusEvent* event);     // after it
    // True when the key was taken (Escape with a pending change).
    bool keyPress(QKeyEvent* event);

private:
    void updateState();
    void userEdited();

    QPointer<QLineEdit> m_edit;
    bool m_readOnly = false;
    bool m_autoSelect = true;
    bool m_limitToWidth = true;
    bool m_committing = false;
};

} // namespace kolvu::ui
