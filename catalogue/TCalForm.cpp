/*
 * A modal dialog for choosing a date and, when ShowTime is set, a time. CalDate holds the choice.
 * formShow() loads CalDate into the calendar and time edit, and every change of the calendar's
 * selection or of the time text rebuilds CalDate through CCalendarChange() and refreshes the label
 * above. Four tool buttons move the selection by months or years, and two step the time. A double
 * click, Enter or Return accepts with Ok; Escape closes with Cancel.
 */
#include "catalogue/TCalForm.h"

#include "catalogue/QueryDates.h"
#include "platform/core/Clock.h"
#include "platform/core/Formats.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// Holding a button moves once on the click, again after half a second, then eight times a second.
QToolButton* navButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const char* hint, bool twice) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QLatin1String(hint));
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(500);
    button->setAutoRepeatInterval(125);
    // Without focus the buttons leave the cursor in the time edit, whose cursor position
    // stepTime() reads to know which part to change.
    button->setFocusPolicy(Qt::NoFocus);
    // The year buttons show « and », the month and time buttons plain arrows.
    if (twice) {
        button->setText(arrow == Qt::LeftArrow ? QStringLiteral("«") : QStringLiteral("»"));
    } else {
        button->setArrowType(arrow);
    }
    return button;
}

// It is formatted with the C locale, so for example 14:05 becomes "02:05 PM", eight characters,
// the length eventFilter guards.
const QString kTimePattern = QStringLiteral("hh:mm AP");

} // namespace

TCalForm::TCalForm(QWidget* parent) : ui::Form(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("CalForm"));
    setWindowTitle(QStringLiteral("Choose Date"));
    CalDate = Clock::now();
    // This is in the program's own pattern syntax; refreshDatePanel() converts it with
    // Formats::toQtPattern.
    DisplayFormat = QStringLiteral("dddd, mmmm dd, yyyy");

    auto* layout = new QVBoxLayout(this);
    DatePanel = new QLabel(this);
    DatePanel->setObjectName(QStringLiteral("DatePanel"));
    DatePanel->setAlignment(Qt::AlignCenter);
    DatePanel->setFrameShape(QFrame::Panel);
    DatePanel->setFrameShadow(QFrame::Sunken);
    DatePanel->setTextFormat(Qt::PlainText);
    layout->addWidget(DatePanel);

    CalPanel = new QWidget(this);
    CalPanel->setObjectName(QStringLiteral("CalPanel"));
    auto* calLayout = new QVBoxLayout(CalPanel);
    calLayout->setContentsMargins(0, 0, 0, 0);
    CCalendar = new QCalendarWidget(CalPanel);
    CCalendar->setObjectName(QStringLiteral("CCalendar"));
    CCalendar->setFirstDayOfWeek(Qt::Sunday);
    // The calendar's own navigation bar is hidden; the four buttons below replace it.
    CCalendar->setNavigationBarVisible(false);
    CCalendar->setGridVisible(true);
    CCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    CCalendar->setToolTip(QStringLiteral("Double-Click To Select"));
    CCalendar->setMinimumWidth(CCalendar->fontMetrics().horizontalAdvance(QStringLiteral("Mi. ")) * 9);
    calLayout->addWidget(CCalendar);
    layout->addWidget(CalPanel);

    NavPanel = new QWidget(this);
    NavPanel->setObjectName(QStringLiteral("NavPanel"));
    auto* nav = new QHBoxLayout(NavPanel);
    nav->setContentsMargins(0, 0, 0, 0);
    SBYearPrior = navButton(NavPanel, "SBYearPrior", Qt::LeftArrow, "Prior Year", true);
    SBMonthPrior = navButton(NavPanel, "SBMonthPrior", Qt::LeftArrow, "Prior Month", false);
    SBMonthNext = navButton(NavPanel, "SBMonthNext", Qt::RightArrow, "Next Month", false);
    SBYearNext = navButton(NavPanel, "SBYearNext", Qt::RightArrow, "Next Year", true);
    nav->addWidget(SBYearPrior);
    nav->addWidget(SBMonthPrior);
    nav->addStretch();
    nav->addWidget(SBMonthNext);
    nav->addWidget(SBYearNext);
    layout->addWidget(NavPanel);
    connect(SBYearPrior, &QToolButton::clicked, this, [this] { move(-12); });
    connect(SBMonthPrior, &QToolButton::clicked, this, [this] { move(-1); });
    connect(SBMonthNext, &QToolButton::clicked, this, [this] { move(1); });
    connect(SBYearNext, &QToolButton::clicked, this, [this] { move(12); });

    TimePanel = new QWidget(this);
    TimePanel->setObjectName(QStringLiteral("TimePanel"));
    auto* time = new QHBoxLayout(TimePanel);
    time->setContentsMargins(0, 0, 0, 0);
    EDTime = new QLineEdit(TimePanel);
    EDTime->setObjectName(QStringLiteral("EDTime"));
    EDTime->setToolTip(QStringLiteral("Use Scroll Button To Change"));
    EDTime->installEventFilter(this);
    auto* spin = new QVBoxLayout();
    spin->setSpacing(0);
    CSTimeUp = navButton(TimePanel, "CSTimeUp", Qt::UpArrow, "", false);
    CSTimeDown = navButton(TimePanel, "CSTimeDown", Qt::DownArrow, "", false);
    spin->addWidget(CSTimeUp);
    spin->addWidget(CSTimeDown);
    time->addStretch();
    time->addWidget(EDTime);
    time->addLayout(spin);
    time->addStretch();
    layout->addWidget(TimePanel);
    // It stays hidden until formShow() sees ShowTime set.
    TimePanel->hide();
    connect(CSTimeUp, &QToolButton::clicked, this, [this] { stepTime(true); });
    connect(CSTimeDown, &QToolButton::clicked, this, [this] { stepTime(false); });

    connect(CCalendar, &QCalendarWidget::selectionChanged, this, &TCalForm::CCalendarChange);
    // A double click or Enter in the grid chooses the day.
    connect(CCalendar, &QCalendarWidget::activated, this, [this] {
        CCalendarChange();
        done(ui::ModalResult::Ok);
    });
    CCalendar->setSelectedDate(CalDate.date());
}

// It applies the program's locale, then sets Sunday again after it, selects CalDate's day and
// shows or hides the time panel according to ShowTime. ShowTime and CalDate therefore take effect
// when they are set before the form is shown.
void TCalForm::formShow() {
    // Day and month names in the program's language, not the system's.
    CCalendar->setLocale(QLocale(Formats::current().localeName));
    CCalendar->setFirstDayOfWeek(Qt::Sunday);
    CCalendar->setSelectedDate(CalDate.date());
    if (ShowTime) {
        setWindowTitle(QStringLiteral("Choose Date and Time"));
        TimePanel->show();
        // The C locale keeps the AM/PM markers that kTimePattern produces, whatever the program's
        // language.
        EDTime->setText(QLocale::c().toString(CalDate.time(), kTimePattern));
    } else {
        setWindowTitle(QStringLiteral("Choose Date"));
        TimePanel->hide();
    }
    refreshDatePanel();
    CCalendar->setFocus();
}

// The time comes from the edit only with ShowTime set; an empty or unreadable text gives midnight,
// and without ShowTime it is always midnight.
void TCalForm::CCalendarChange() {
    QTime time(0, 0);
    if (ShowTime && !EDTime->text().isEmpty()) {
        time = readQueryTime(EDTime->text());
        if (!time.isValid()) {
            time = QTime(0, 0);
        }
    }
    CalDate = QDateTime(CCalendar->selectedDate(), ShowTime ? time : QTime(0, 0));
    refreshDatePanel();
}

void TCalForm::refreshDatePanel() {
    DatePanel->setText(Formats::formatDateTime(CalDate, Formats::toQtPattern(DisplayFormat)));
}

// QDate::addMonths keeps the day where it can and otherwise takes the month's last day, so 31
// March moved back one month becomes 28 or 29 February. setCurrentPage turns the shown month to
// the new selection.
void TCalForm::move(int months) {
    CCalendar->setSelectedDate(CCalendar->selectedDate().addMonths(months));
    CCalendar->setCurrentPage(CCalendar->selectedDate().year(), CCalendar->selectedDate().month());
}

// The stepped text and its selection replace the edit's, and CalDate is rebuilt from them.
void TCalForm::stepTime(bool up) {
    const TimeStep step = stepTimeText(EDTime->text(), EDTime->cursorPosition(), up);
    EDTime->setText(step.text);
    EDTime->setSelection(step.selStart, step.selLength);
    CCalendarChange();
}

void TCalForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        done(ui::ModalResult::Cancel);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        CCalendarChange();
        done(ui::ModalResult::Ok);
        return;
    }
    ui::Form::keyPressEvent(event);
}

// The time text keeps its shape: no deleting, no typing over its separators.
bool TCalForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EDTime && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            stepTime(key->key() == Qt::Key_Up);
            return true;
        }
        const QString selection = EDTime->selectedText();
        const bool typing = !key->text().isEmpty() && key->text()[0].isPrint();
        // Backspace and Delete are always refused. A printable key is refused when eight or more
        // characters are there with nothing selected, or when the selection contains ':' or a
        // space. For example, with "05" selected in "02:05 PM", typing "3" passes.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
            (typing && ((EDTime->text().size() >= 8 && selection.isEmpty()) || selection.contains(u':') ||
                        selection.contains(u' ')))) {
            QApplication::beep();
            return true;
        }
    }
    // Gaining focus selects the part of the time under the cursor; the event is not consumed.
    if (watched == EDTime && event->type() == QEvent::FocusIn) {
        const TimeStep part = timePartAt(EDTime->text(), EDTime->cursorPosition());
        EDTime->setSelection(part.selStart, part.selLength);
    }
    return ui::Form::eventFilter(watched, event);
}

} // namespace kolvu
