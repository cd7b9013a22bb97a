#pragma once
// The prompt for the settings password.

#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvu {

// Asks for the settings password; "OK" ends the modal show with Ok,
// "abbrechen" (and Esc) with Cancel. The entry is empty each time it opens.
class TPasswortDialog : public ui::Form {
    Q_OBJECT

public:
    explicit TPasswortDialog(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* okbutton = nullptr;
    QPushButton* cancelbutton = nullptr;

    QString password() const;
    // Empties the entry, sizes the prompt to its controls and centres it.
    void FormShow();

protected:
    void formShow() override { FormShow(); }
};

} // namespace kolvu
