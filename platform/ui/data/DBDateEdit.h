#pragma once
// DBDateEdit: a date edit with calendar bound to a date field.

#include "platform/ui/data/DataControl.h"
#include "platform/ui/data/DateEdit.h"
#include "platform/ui/data/LineEditLink.h"

namespace kolvu::ui {

// Shows the field's date in the current short date format (empty for NULL);
// a typed date is written when the user leaves the edit, presses Enter or a
// post asks for it, a date picked in the calendar at once. An emptied edit
// clears the field; text that is no date is refused with a message.
class DBDateEdit : public DateEdit, public DataControl<LineEditLink> {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    DBDateEdit(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void setReadOnly(bool readOnly) { m_link.setReadOnlyByCode(readOnly); }
    bool readOnlyByCode() const { return m_link.readOnlyByCode(); }
    bool commit() { return m_link.commit(); }

    // The message for text that is no date.
    static QString invalidDateText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void calendarPicked(const QDate& date) override;

private:
    void init();
};

} // namespace kolvu::ui
