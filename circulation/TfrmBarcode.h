#pragma once
// TfrmBarcode: asks for the barcode of a school book that has none.

#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvu {

class TdmVudadov;

// A small modal prompt; it speaks the program's language like the desk.
class TfrmBarcode : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmBarcode(TdmVudadov& dm, QWidget* parent = nullptr);

protected:
    void formActivate() override;

public:
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr; // "OK"

private:
    TdmVudadov& m_dm;
};

} // namespace kolvu
