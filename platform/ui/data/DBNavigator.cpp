/*
 * A row of ten tool buttons that drive the data set behind a data source: move, insert, delete,
 * edit, post, cancel and refresh. A button is enabled only when the widget is enabled, code allows
 * it (m_allowed, all true at start), and the data set's state makes the action possible.
 * updateButtons recomputes this for all buttons on state changes, whole-record data changes,
 * destruction of the source and changes of the widget's enabled state. btnClick checks the same
 * rule, runs the action through runDataAction, refreshes the buttons and emits clicked on success.
 * navigatorKey maps paging and Ctrl keys onto btnClick.
 */
#include "platform/ui/data/DBNavigator.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/data/DataActions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace kolvu::ui {

namespace {

// name becomes part of the button's object name ("nb" + name); glyph is its text.
struct ButtonLook {
    const char* name;
    const char* glyph;
};

// Glyphs the common desktop fonts have (the media symbols are missing from many).
constexpr std::array<ButtonLook, NavButtonCount> kLooks{{
    {"First", "|◀"},
    {"Prior", "◀"},
    {"Next", "▶"},
    {"Last", "▶|"},
    {"Insert", "+"},
    {"Delete", "−"},
    {"Edit", "▲"},
    {"Post", "✔"},
    {"Cancel", "✘"},
    {"Refresh", "↻"},
}};

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    init();
}

DBNavigator::DBNavigator(db::DataSource* source, QWidget* parent) : QWidget(parent) {
    init();
    setDataSource(source);
}

// The empty string after the switch is reached only for a value outside NavButton's members.
QString DBNavigator::defaultHint(NavButton button) {
    switch (button) {
    case NavButton::First:
        return QStringLiteral("Erster Datensatz");
    case NavButton::Prior:
        return QStringLiteral("Vorheriger Datensatz");
    case NavButton::Next:
        return QStringLiteral("Nächster Datensatz");
    case NavButton::Last:
        return QStringLiteral("Letzter Datensatz");
    case NavButton::Insert:
        return QStringLiteral("Datensatz einfügen");
    case NavButton::Delete:
        return QStringLiteral("Datensatz löschen");
    case NavButton::Edit:
        return QStringLiteral("Datensatz bearbeiten");
    case NavButton::Post:
        return QStringLiteral("Änderungen speichern");
    case NavButton::Cancel:
        return QStringLiteral("Änderungen verwerfen");
    case NavButton::Refresh:
        return QStringLiteral("Daten aktualisieren");
    }
    return {};
}

void DBNavigator::init() {
    m_allowed.fill(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < NavButtonCount; ++i) {
        // The loop index is used as the enum value, so kLooks and m_buttons must stay in
        // NavButton's order.
        const auto which = NavButton(i);
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("nb") + QString::fromLatin1(kLooks[size_t(i)].name));
        b->setText(QString::fromUtf8(kLooks[size_t(i)].glyph));
        b->setToolTip(defaultHint(which));
        // Pressing a button leaves focus in the current edit, which keeps the edit's focus-out
        // commit from firing on each click.
        b->setFocusPolicy(Qt::NoFocus); // pressing a button leaves the focus in the edit
        b->setAutoRaise(false);
        b->setMinimumSize(24, 24);
        connect(b, &QToolButton::clicked, this, [this, which] { btnClick(which); });
        layout->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    // The stretch keeps the buttons packed to the left when the navigator is wider than they are.
    layout->addStretch();
    updateButtons();
}

void DBNavigator::setDataSource(db::DataSource* source) {
    if (m_source) {
        // Drops every connection from the old source, so its signals no longer update these
        // buttons.
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = source;
    if (source) {
        // A change to a single field does not alter which actions apply; only a null field,
        // meaning the whole record, does.
        connect(source, &db::DataSource::dataChanged, this, [this](db::Field* field) {
            if (!field) {
                updateButtons();
            }
        });
        connect(source, &db::DataSource::stateChanged, this, &DBNavigator::updateButtons);
        // Queued, so the buttons are recomputed after the destruction has finished rather than
        // during it.
        connect(source, &QObject::destroyed, this, &DBNavigator::updateButtons, Qt::QueuedConnection);
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(std::initializer_list<NavButton> buttons) {
    // Buttons not named in the list end up hidden.
    for (QToolButton* b : m_buttons) {
        b->setVisible(false);
    }
    for (NavButton b : buttons) {
        m_buttons[size_t(b)]->setVisible(true);
    }
}

void DBNavigator::setButtonVisible(NavButton button, bool visible) {
    m_buttons[size_t(button)]->setVisible(visible);
}

bool DBNavigator::isButtonVisible(NavButton button) const {
    // isHidden rather than isVisible, so a button counts as visible even while the navigator
    // itself is hidden.
    return !m_buttons[size_t(button)]->isHidden();
}

void DBNavigator::setButtonEnabled(NavButton button, bool allowed) {
    m_allowed[size_t(button)] = allowed;
    updateButtons();
}

bool DBNavigator::buttonAllowed(NavButton button) const {
    return m_allowed[size_t(button)];
}

bool DBNavigator::isButtonEnabled(NavButton button) const {
    return isEnabled() && m_allowed[size_t(button)] && automaticallyEnabled(button);
}

void DBNavigator::setButtonHint(NavButton button, const QString& hint) {
    m_buttons[size_t(button)]->setToolTip(hint);
}

QString DBNavigator::buttonHint(NavButton button) const {
    return m_buttons[size_t(button)]->toolTip();
}

bool DBNavigator::automaticallyEnabled(NavButton button) const {
    db::DataSet* set = m_source ? m_source->dataSet() : nullptr;
    if (!set || !set->active()) {
        return false;
    }
    const bool editing = set->isEditing();
    const bool canModify = set->canModify();
    // On the first or last row there is nowhere to go that way, also before a move has
    // tried (a search that leaves one row).
    const int row = set->displayCurrentRow();
    const int rows = set->displayRowCount();
    switch (button) {
    case NavButton::First:
    case NavButton::Prior:
        return !set->bof() && row > 0;
    case NavButton::Next:
    case NavButton::Last:
        return !set->eof() && row >= 0 && row < rows - 1;
    case NavButton::Insert:
    case NavButton::Edit:
        return canModify && !editing;
    case NavButton::Delete:
        // bof and eof together mean the data set has no row to delete.
        return canModify && !(set->bof() && set->eof());
    case NavButton::Post:
    case NavButton::Cancel:
        return canModify && editing;
    case NavButton::Refresh:
        // Refresh is possible whenever the data set is active.
        return true;
    }
    return false;
}

void DBNavigator::updateButtons() {
    for (int i = 0; i < NavButtonCount; ++i) {
        m_buttons[size_t(i)]->setEnabled(isButtonEnabled(NavButton(i)));
    }
}

void DBNavigator::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Enabling or disabling a parent also sends EnabledChange, and isButtonEnabled reads
    // isEnabled, so every button is rechecked.
    if (event->type() == QEvent::EnabledChange) {
        updateButtons();
    }
}

bool DBNavigator::btnClick(NavButton button) {
    db::DataSet* set = m_source ? m_source->dataSet() : nullptr;
    // Code runs a button only as the user could: rights set by setButtonEnabled hold here too.
    if (!set || !isButtonEnabled(button)) {
        return false;
    }
    // beforeAction runs inside the action, ahead of the delete confirmation. A declined
    // confirmation calls db::abort, so done is false and clicked is not emitted.
    const bool done = runDataAction([&] {
        if (beforeAction) {
            beforeAction(button);
        }
        if (button == NavButton::Delete && m_confirmDelete && !confirmRecordDelete()) {
            db::abort();
        }
        switch (button) {
        case NavButton::First:
            set->first();
            break;
        case NavButton::Prior:
            set->prior();
            break;
        case NavButton::Next:
            set->next();
            break;
        case NavButton::Last:
            set->last();
            break;
        case NavButton::Insert:
            set->insert();
            break;
        case NavButton::Delete:
            set->remove();
            break;
        case NavButton::Edit:
            set->edit();
            break;
        case NavButton::Post:
            set->post();
            break;
        case NavButton::Cancel:
            set->cancel();
            break;
        case NavButton::Refresh:
            set->refresh();
            break;
        }
    });
    // Runs on failure too, since the data set may have changed state before the action failed.
    updateButtons();
    if (done) {
        emit clicked(button);
    }
    return done;
}

bool navigatorKey(DBNavigator& navigator, QKeyEvent* event) {
    // The keypad flag is removed, so keypad PageUp and PageDown count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    NavButton button;
    // PageUp moves to the prior row and Ctrl+PageUp to the first; PageDown and Ctrl+PageDown
    // likewise move to the next and last rows.
    if (event->key() == Qt::Key_PageUp && (plain || ctrl)) {
        button = plain ? NavButton::Prior : NavButton::First;
    } else if (event->key() == Qt::Key_PageDown && (plain || ctrl)) {
        button = plain ? NavButton::Next : NavButton::Last;
    } else if (event->key() == Qt::Key_Insert && ctrl) {
        button = NavButton::Insert;
    } else if (event->key() == Qt::Key_Delete && ctrl) {
        button = NavButton::Delete;
    } else {
        return false;
    }
    // Returns true even when the button is disabled and nothing runs, so the key counts as handled
    // either way.
    navigator.btnClick(button);
    return true;
}

} // namespace kolvu::ui
