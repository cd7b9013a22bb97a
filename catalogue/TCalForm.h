#pragma once
// TCalForm: the modal month calendar of the search dialog's date fields, with
// an optional time panel.

#include "platform/ui/Form.h"

#include <QDateTime>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kolvu {

class TCalForm : public ui::Form {
    Q_OBJECT
public:
    explicit TCalForm(QWidget* parent = nullptr);

    QDateTime CalDate;     // what the calendar shows; the caller reads it after OK
    QString DisplayFormat; // header format in date-pattern tokens ("dddd, mmmm dd, yyyy")
    bool ShowTime = false;

    QLabel* DatePanel = nullptr;
    QWidget* CalPanel = nullptr;
    QCalendarWidget* CCalendar = nullptr;
    QWidget* NavPanel = nullptr;
    QToolButton* SBYearPrior = nullptr;
    QToolButton* SBMonthPrior = nullptr;
    QToolButton* SBMonthNext = nullptr;
    QToolButton* SBYearNext = nullptr;
    QWidget* TimePanel = nullptr;
    QLineEdit* EDTime = nullptr;
    QToolButton* CSTimeUp = nullptr; // the up/down button's two halves
    QToolButton* CSTimeDown = nullptr;

    void CCalendarChange();
    void stepTime(bool up);

protected:
    void formShow() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshDatePanel();
    void move(int months);
};

} // namespace kolvu
