#pragma once
// TfrmBarcode: asks for the barcode of a school book that has none.

#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvu {

// A small modal prompt; it keeps its German texts.
class TfrmBarcode : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmBarcode(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr; // "OK"
};

} // namespace kolvu
