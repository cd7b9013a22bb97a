#pragma once
// TQDateEdit: the date field of a search-dialog row, an edit with a calendar
// button at its right end.

#include "catalogue/QueryControls.h"

#include <QDateTime>
#include <QLineEdit>

class QToolButton;

namespace kolvu {

// Shows and reads its text in EditFormat (a Qt pattern; empty: the program's
// short date format, so that a German user types day, month and year). The
// format is shown as the placeholder. Entering an empty field leaves it empty:
// tabbing through asks for nothing. Leaving it with a text that is no date
// says so and takes the focus back. Letters are written in capitals; paste and
// cut are ignored.
class TQDateEdit : public QLineEdit, public TQFieldInfo {
    Q_OBJECT
public:
    explicit TQDateEdit(QWidget* parent = nullptr);

    QToolButton* CalButton = nullptr;
    // Calendar header and output formats, in date-pattern tokens ("mm/dd/yyyy").
    QString CalDateFormat;
    QString CalDateTimeFormat;
    QString DateFormat = QStringLiteral("mm/dd/yyyy");
    QString DateTimeFormat = QStringLiteral("mm/dd/yyyy hh:mm ampm");
    QString EditFormat;
    bool ShowTime = false;
    QDateTime DateValue; // the last value picked

    // The pattern the text is read and written in.
    QString effectiveEditFormat() const;
    // The pattern the condition text is written in.
    QString outputFormat() const;
    // The value of the text; std::nullopt when it is empty or no date.
    std::optional<QDateTime> value() const;
    // Shows the entry format as the placeholder (in the current language).
    void refreshFormatHint();
    // The calendar's answer; opens TCalForm modally.
    void CalButtonClick();
    static QString invalidDateText();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void checkAfterLeaving();
    void placeButton();
};

} // namespace kolvu
