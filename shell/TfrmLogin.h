#pragma once
// The login form TfrmLogin: user name and password, three refused attempts.

#include "platform/ui/Form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvu {

class TdmVudadov;

// Asks for the user name and password and logs the user in through the data
// module. A modal show returns Ok once a login succeeded. The fourth press of
// OK, Abbrechen and the close box end the program (EndProgram) with no rights.
class TfrmLogin : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmLogin(TdmVudadov& dm, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr; // the prompt
    QLabel* Label2 = nullptr; // "Benutzername"
    QLabel* Label3 = nullptr; // "Passwort"
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // The number of the current attempt; 1 when the form is activated.
    int Anmeldeversuche = 1;
    // Ends the program; the application may replace it (tests record it).
    // Default: the running event loops are asked to quit.
    std::function<void()> EndProgram;

    void FormActivate();
    void Button1Click();
    void Button2Click();

protected:
    void formShow() override { centreOnDesktop(); }
    void formActivate() override { FormActivate(); }
    void formClose() override;

private:
    void endProgram();
    TdmVudadov& m_dm;
    bool m_ended = false;
};

} // namespace kolvu
