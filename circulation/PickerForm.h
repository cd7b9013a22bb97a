#pragma once
// The frame the desk's two pickers share: a bold instruction, a grid over the
// caller's data set, "OK" and "abbrechen", and the answer Ausgewaehlt.

#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

namespace kolvu {

class TdmVudadov;

namespace db {
class DataSet;
class DataSource;
} // namespace db

namespace ui {
class DBGrid;
}

// A modal window that stays on top; moving in the grid moves the caller's data
// set, so the chosen row is its current row when the picker closes.
class PickerForm : public ui::Form {
    Q_OBJECT

public:
    // Closed with "OK" (or a double click in the grid).
    bool Ausgewaehlt = false;

    QLabel* Label1 = nullptr; // the instruction
    ui::DBGrid* DBGrid1 = nullptr;
    QPushButton* Button1 = nullptr; // "OK"
    QPushButton* Button2 = nullptr; // "abbrechen"

    void OKClick();
    void AbbrechenClick();

protected:
    // columns: the field names shown, in order; each is titled with its name and "1",
    // except those in untitled (they show the field's label); wideColumns get room for names.
    PickerForm(TdmVudadov& dm, db::DataSet& dataSet, const QString& caption, const QString& instruction,
               const QStringList& columns, const QStringList& untitled, const QStringList& wideColumns,
               QWidget* parent);
    ~PickerForm() override;

    void formActivate() override;

private:
    TdmVudadov& m_dm;
    db::DataSource* m_source = nullptr;
};

} // namespace kolvu
