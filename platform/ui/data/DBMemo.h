#pragma once
// DBMemo: a multi-line text edit bound to a field of a data source.

#include "platform/ui/data/DataControl.h"

#include <QPlainTextEdit>

namespace kolvu::ui {

// Shows the current record's text and writes the user's text back when the
// user leaves the memo or a post asks for it; the first change puts the data
// set into edit state, Escape drops the change, Tab moves to the next field.
// Read-only as DBEdit is. Every line break of the field ("\n\r", "\r\n",
// "\n") is one line on screen; a text left as it was is written back
// unchanged, an edited one with "\n", or with "\n\r" where the field broke
// its lines so.
class DBMemo : public QPlainTextEdit, public DataControl<> {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    DBMemo(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void setReadOnly(bool readOnly);
    bool readOnlyByCode() const { return m_readOnly; }

    bool commit();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void init();
    void display();
    void updateState();
    void userChanged();
    QString storedText(const QString& shown) const;

    QString m_stored; // the field's text as displayed last
    QString m_shown;  // and as it was shown
    bool m_readOnly = false;
    bool m_displaying = false;
    bool m_committing = false;
};

} // namespace kolvu::ui
