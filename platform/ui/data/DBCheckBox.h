#pragma once
// DBCheckBox: a check box bound to a yes/no text field ("T"/"F", "J"/"N").

#include "platform/ui/data/DataControl.h"

#include <QCheckBox>

namespace kolvu::ui {

// Ticked while the field holds the checked value; a click writes the checked or
// the unchecked value into the field at once (putting the data set into edit
// state). Several accepted checked values may be given as "T;t"; the first is
// written. Values compare ignoring case; anything else (NULL included) shows
// unticked. Read-only boxes ignore clicks.
class DBCheckBox : public QCheckBox, public DataControl<> {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    explicit DBCheckBox(const QString& text, QWidget* parent = nullptr);

    // Defaults "T" and "F".
    void setValues(const QString& checked, const QString& unchecked);
    const QString& valueChecked() const { return m_checked; }
    const QString& valueUnchecked() const { return m_unchecked; }

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly || !m_link.canModify(); }

protected:
    void nextCheckState() override;

private:
    void init();
    void display();

    QString m_checked = QStringLiteral("T");
    QString m_unchecked = QStringLiteral("F");
    bool m_readOnly = false;
};

} // namespace kolvu::ui
