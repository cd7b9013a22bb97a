#pragma once
// DateEdit: a date typed in the current short date format or picked from a calendar.

#include <QDate>
#include <QIcon>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

namespace kolvu::ui {

// A small drawn calendar sheet, so date edits need no icon files.
QIcon calendarIcon(const QPalette& palette);

// A line edit for a date that may also be empty. Text is shown and read in the
// short date format of kolvu::Formats; the button at its right (or Alt+Down,
// F4) opens a calendar. dateEdited() tells a date the user picked or typed.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date shown; invalid when the edit is empty or its text is no date.
    QDate date() const;
    // An invalid date empties the edit.
    void setDate(const QDate& date);
    bool isEmpty() const { return text().trimmed().isEmpty(); }
    // Empty, or a date in the short date format.
    bool hasAcceptableText() const;

    void showCalendar();
    void hideCalendar();
    // The calendar of the drop-down (created on first use).
    QCalendarWidget* calendar();
    bool calendarVisible() const;

signals:
    // The user picked a date in the calendar or finished typing (invalid: emptied).
    void dateEdited(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Called when the user picked a date in the calendar; the text shows it already.
    virtual void calendarPicked(const QDate& date);

private:
    void typingFinished();

    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QString m_lastEmitted;
};

} // namespace kolvu::ui
