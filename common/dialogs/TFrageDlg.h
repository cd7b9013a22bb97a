#pragma once
// The question dialog with "Ja", "Nein", "Hilfe" and a check box.

#include "platform/ui/Form.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kolvu {

// A question with a check box below it; "Ja" ends the modal show with Ok,
// "Nein" with Cancel, "Hilfe" does nothing. It translates itself when created.
class TFrageDlg : public ui::Form {
    Q_OBJECT

public:
    explicit TFrageDlg(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Image1 = nullptr;

    void FormCreate();

protected:
    void formCreate() override { FormCreate(); }
};

} // namespace kolvu
