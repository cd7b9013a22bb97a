#pragma once
// The one-line notice shown while the program waits.

#include "platform/ui/Form.h"

class QLabel;

namespace kolvu {

// A notice without close box that the user cannot close: its creator shows it
// with showNotice(), does its work and deletes it (also when the work fails;
// a std::unique_ptr does that).
class TMeldung : public ui::Form {
    Q_OBJECT

public:
    explicit TMeldung(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;

    // Shows the notice without blocking and paints it at once, before the caller's work blocks.
    void showNotice();

protected:
    void formShow() override;
    bool formCloseQuery() override { return false; }
};

} // namespace kolvu
