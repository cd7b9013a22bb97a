/*
 * Builds the filter controls and a read-only grid over the data module's log data source, and
 * turns every filter edit into a rebuild of the LogQuery through runOnLog. The data module's
 * logWritten signal drives refresh, which reads only the new rows, while reaching the first row or
 * the scroll bar's minimum schedules a load of older rows on a zero-time timer. m_busy, set by
 * runOnLog, keeps those top-of-log triggers quiet while the query changes, and m_loadPending
 * merges repeated triggers into one load. The constructor swaps the Aktion field's text handler so
 * the grid shows action words of the current language, and the destructor puts the previous
 * handler back.
 */
#include "shell/logview/TfrmProtokoll.h"

#include "common/Translate.h"
#include "data/LogWords.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kolvu {

TfrmProtokoll::TfrmProtokoll(TdmVudadov& dataModule, QWidget* parent)
    : ui::Form(parent), m_dm(dataModule), m_log(dataModule.qryProtokoll) {
    // The desk reaches one log window: a second would leave it unsure which it refreshes.
    if (m_dm.logFollowed()) {
        throw std::logic_error("TfrmProtokoll: a log window follows the log already");
    }
    // Each log row the desk writes reaches RefreshAfterEntry, which reads only the rows written
    // since the last read.
    connect(&m_dm, &TdmVudadov::logWritten, this, &TfrmProtokoll::RefreshAfterEntry);
    connect(&m_dm, &TdmVudadov::deskClosed, this, [this] {
        if (isVisible()) {
            close();
        }
    });
    setObjectName(QStringLiteral("frmProtokoll"));
    setWindowTitle(QStringLiteral("Protokoll"));
    setWindowName(WindowName());
    // The order matters: fitWidthToColumns and watchTopOfLog use DBGrid1, and connectFilters uses
    // the check boxes, line edit and pickers, all of which buildControls creates.
    buildControls();
    fitWidthToColumns();
    connectFilters();
    watchTopOfLog();

    // The log keeps the fixed action words; the grid shows those of the current language.
    m_aktion = m_dm.qryProtokoll.findField(QStringLiteral("Aktion"));
    // With no Aktion field in the query, no handler is swapped and the destructor has nothing to
    // restore.
    if (m_aktion) {
        m_previousAktionText = m_aktion->events().onGetText;
        // Only display text is translated; the non-display text stays the stored word, so that
        // value matches the stored action words.
        m_aktion->events().onGetText = [this](const db::Field& field, bool displayText) {
            const QString stored = field.asString();
            return displayText ? LogWords::display(stored, m_dm.AusleiheText, m_dm.RueckgabeText) : stored;
        };
    }
}

TfrmProtokoll::~TfrmProtokoll() {
    // Dropped first, so no signal of the data module reaches this window while it is being
    // destroyed.
    disconnect(&m_dm, nullptr, this, nullptr);
    if (m_aktion) {
        // The handler set in the constructor captures this, so it must not outlive the window.
        m_aktion->events().onGetText = m_previousAktionText;
    }
}

void TfrmProtokoll::buildControls() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    GroupBox1 = new QGroupBox(QStringLiteral("Typ"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    CheckBox1 = new QCheckBox(QStringLiteral("Ausleihe"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("Rückgabe"), GroupBox1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setChecked(true);
    auto* typ = new QHBoxLayout(GroupBox1);
    typ->addWidget(CheckBox1);
    typ->addWidget(CheckBox2);

    GroupBox3 = new QGroupBox(QStringLiteral("Inventarnummer"), Panel1);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    edInventarnummer = new QLineEdit(GroupBox3);
    edInventarnummer->setObjectName(QStringLiteral("edInventarnummer"));
    auto* nummer = new QHBoxLayout(GroupBox3);
    nummer->addWidget(edInventarnummer);

    GroupBox2 = new QGroupBox(QStringLiteral("Datum"), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Label1 = ui::makeLabel(GroupBox2, QStringLiteral("Label1"), QStringLiteral("von : "), true);
    DateTimePicker1 = new ui::DateEdit(GroupBox2);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    Label2 = ui::makeLabel(GroupBox2, QStringLiteral("Label2"), QStringLiteral("bis : "), true);
    DateTimePicker2 = new ui::DateEdit(GroupBox2);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    auto* datum = new QHBoxLayout(GroupBox2);
    datum->addWidget(Label1);
    datum->addWidget(DateTimePicker1);
    datum->addWidget(Label2);
    datum->addWidget(DateTimePicker2);

    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(4, 2, 4, 4);
    panel->addWidget(GroupBox1);
    panel->addWidget(GroupBox3);
    panel->addWidget(GroupBox2);
    panel->addStretch();

    DBGrid1 = new ui::DBGrid(&m_dm.dsProtokoll, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setColumns(designColumns());

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Panel1);
    window->addWidget(DBGrid1, 1);
}

void TfrmProtokoll::fitWidthToColumns() {
    int columns = 0;
    for (const ui::GridColumn& column : designColumns()) {
        columns += column.width;
    }
    // The row marker, a scroll bar and the frames beside the columns.
    const int beside = DBGrid1->verticalHeader()->sizeHint().width() +
                       DBGrid1->verticalScrollBar()->sizeHint().width() + 4 * DBGrid1->frameWidth() + 8;
    // For example, columns of 650 pixels and 70 beside give 720, so the 800-pixel minimum wins;
    // the height is always 480.
    resize(std::max(800, columns + beside), 480);
}

void TfrmProtokoll::connectFilters() {
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmProtokoll::DatumOderTypChange);
    connect(CheckBox2, &QCheckBox::clicked, this, &TfrmProtokoll::DatumOderTypChange);
    connect(edInventarnummer, &QLineEdit::textChanged, this, &TfrmProtokoll::DatumOderTypChange);
    // currentFilter reads m_from and m_to, not the pickers, so these two handlers are what carry a
    // date the user edits into the filter.
    connect(DateTimePicker1, &ui::DateEdit::dateEdited, this, [this](const QDate& date) {
        m_from = date;
        DatumOderTypChange();
    });
    connect(DateTimePicker2, &ui::DateEdit::dateEdited, this, [this](const QDate& date) {
        m_to = date;
        DatumOderTypChange();
    });
}

QList<ui::GridColumn> TfrmProtokoll::designColumns() {
    // Plain German titles: no language file holds German texts to replace placeholders.
    // Each column as wide as its title or a usual value, so that all of them fit the window.
    const QFontMetrics metrics(QApplication::font());
    const auto column = [&metrics](const char* field, const QString& title, const QString& usual) {
        // Sixteen pixels of padding over the wider of title and sample; for the Klasse column the
        // title "Klasse" is wider than the sample "10a", so the title sets the width.
        const int width = std::max(metrics.horizontalAdvance(title), metrics.horizontalAdvance(usual)) + 16;
        return ui::GridColumn{QString::fromLatin1(field), title, width};
    };
    const QString date = QStringLiteral("00.00.0000");
    return {
        column("Datum", QStringLiteral("Datum"), date),
        column("Aktion", QStringLiteral("Aktion"), QStringLiteral("Rückgabe")),
        column("Inventarnummer", QStringLiteral("Inventarnummer"), QStringLiteral("000000")),
        {QStringLiteral("Titel"), QStringLiteral("Titel"), 180},
        column("Name", QStringLiteral("Name"), QStringLiteral("Mustermann")),
        column("Vorname", QStringLiteral("Vorname"), QStringLiteral("Michaela")),
        column("klasse", QStringLiteral("Klasse"), QStringLiteral("10a")),
        column("Ausgabedatum", QStringLiteral("Ausgabedatum"), date),
    };
}

void TfrmProtokoll::FormCreate() {
    // Both bounds start at today, so the window first lists only today's rows.
    m_from = m_to = Clock::today();
    DateTimePicker1->setDate(m_from);
    DateTimePicker2->setDate(m_to);
    loadWindowPosition();
}

void TfrmProtokoll::FormActivate() {
    // Taken before the columns are replaced with the design ones, so the user's arrangement can be
    // brought back below.
    const QList<ui::GridColumn> current = DBGrid1->columns();
    const std::optional<QList<ui::GridColumn>> stored = ui::loadGridLayout(GridSettingName());
    // The language file addresses the columns by their design position: translate
    // the design, then bring back the user's order with the translated titles.
    DBGrid1->setColumns(designColumns());
    // The dates in the short date format of the current language.
    DateTimePicker1->setDate(m_from);
    DateTimePicker2->setDate(m_to);
    // Rebuilds the query with the current filters each time the window is activated.
    DatumOderTypChange();
    applyLanguage(this, m_dm.GetSprache());
    // A stored layout wins when it has columns; otherwise the columns as they were before
    // activation come back.
    DBGrid1->arrangeColumns(stored && !stored->isEmpty() ? *stored : current);
}

void TfrmProtokoll::FormClose() {
    saveWindowPosition();
    // Saved together with the position so the next run restores both.
    ui::storeGridLayout(GridSettingName(), DBGrid1->columns());
}

LogFilter TfrmProtokoll::currentFilter() const {
    LogFilter filter;
    filter.from = m_from;
    filter.to = m_to;
    filter.inventoryNumber = edInventarnummer->text();
    filter.loans = CheckBox1->isChecked();
    filter.returns = CheckBox2->isChecked();
    return filter;
}

void TfrmProtokoll::DatumOderTypChange() {
    // textChanged fires on each keystroke, so every character typed rebuilds and reopens the
    // query.
    runOnLog([this] { m_log.rebuild(currentFilter()); });
}

void TfrmProtokoll::RefreshAfterEntry() {
    // A hidden window rebuilds when it is shown again.
    if (!isVisible()) {
        return;
    }
    runOnLog([this] { m_log.refresh(); });
    // Repaints the grid after the refresh.
    DBGrid1->viewport()->update();
}

void TfrmProtokoll::runOnLog(const std::function<void()>& work) {
    // Saving the earlier value keeps m_busy set for an outer call when runOnLog is nested.
    const bool wasBusy = std::exchange(m_busy, true);
    db::guarded(work);
    m_busy = wasBusy;
}

void TfrmProtokoll::watchTopOfLog() {
    // Older rows are read when the user reaches the top of those shown.
    connect(&m_dm.dsProtokoll, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        // Fires on notifications without a field while the first row is current and older rows may
        // exist; m_busy stops a rebuild or refresh that lands on row one from starting a load.
        if (!field && !m_busy && m_log.hasOlder() && m_dm.qryProtokoll.active() &&
            m_dm.qryProtokoll.recNo() == 1) {
            scheduleLoadOlder();
        }
    });
    QScrollBar* bar = DBGrid1->verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar] {
        // Reaching the scroll bar's minimum also asks for older rows.
        if (!m_busy && m_log.hasOlder() && bar->sliderPosition() == bar->minimum()) {
            scheduleLoadOlder();
        }
    });
}

void TfrmProtokoll::scheduleLoadOlder() {
    // A load already waiting on the timer covers this trigger too.
    if (m_loadPending) {
        return;
    }
    m_loadPending = true;
    // Not inside the data set's or the scroll bar's own notification.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the load, so a trigger raised during it can schedule the next one.
        m_loadPending = false;
        loadOlderRows();
    });
}

void TfrmProtokoll::loadOlderRows() {
    // The window may have been hidden, or a rebuild may have cleared hasOlder, before the timer
    // fired.
    if (!isVisible() || !m_log.hasOlder()) {
        return;
    }
    // rowAt gives -1 when no row is at the top, and then no scroll follows.
    const int topRow = DBGrid1->rowAt(0);
    int added = 0;
    runOnLog([this, &added] { added = m_log.loadOlder(); });
    if (added > 0 && topRow >= 0) {
        // The rows come in front, so the row that was on top moves down by their count; with
        // topRow 0 and 1000 rows added, row 1000 is put at the top and the view stays where it
        // was.
        DBGrid1->scrollTo(DBGrid1->model()->index(topRow + added, 0), QAbstractItemView::PositionAtTop);
    }
}

} // namespace kolvu
