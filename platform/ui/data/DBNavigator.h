#pragma once
// DBNavigator: the row of buttons that moves through and edits a data set.

#include "platform/db/DataSource.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>

class QKeyEvent;
class QToolButton;

namespace kolvu::db {
class DataSource;
}

namespace kolvu::ui {

enum class NavButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
constexpr int NavButtonCount = 10;

// Each button is enabled when the data set's state allows it (moving while not
// at the start or end, Insert/Edit while browsing a modifiable set, Delete on a
// modifiable set with rows, Post/Cancel while editing, Refresh while open) and
// code allows it (setButtonEnabled, for the user's rights). Delete asks
// "Datensatz löschen?" first (Yes/No). Engine errors are shown, a silent Abort
// shows nothing. btnClick() runs a button from code, as pressing it does: only
// while it is enabled.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget* parent = nullptr);
    explicit DBNavigator(db::DataSource* source, QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }

    // Which buttons are shown, in the fixed order First .. Refresh.
    void setVisibleButtons(std::initializer_list<NavButton> buttons);
    void setButtonVisible(NavButton button, bool visible);
    bool isButtonVisible(NavButton button) const;

    // What code allows (default: all); the button is enabled only when the state allows it too.
    void setButtonEnabled(NavButton button, bool allowed);
    bool buttonAllowed(NavButton button) const;
    // The effective state: allowed by code, by the data set's state and the navigator being enabled.
    bool isButtonEnabled(NavButton button) const;

    void setButtonHint(NavButton button, const QString& hint);
    QString buttonHint(NavButton button) const;
    static QString defaultHint(NavButton button);

    // Delete asks first (on by default).
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    bool confirmDelete() const { return m_confirmDelete; }

    // Runs before every action; throwing kolvu::db::Abort refuses it silently.
    std::function<void(NavButton)> beforeAction;

    // Runs the button's action; false when it is disabled, the question was
    // answered No, or the action failed (its error has been shown).
    bool btnClick(NavButton button);

    QToolButton* button(NavButton button) const { return m_buttons[size_t(button)]; }

signals:
    // After a button's action ran (OnClick).
    void clicked(kolvu::ui::NavButton button);

protected:
    void changeEvent(QEvent* event) override;

private:
    void init();
    void updateButtons();
    bool automaticallyEnabled(NavButton button) const;

    QPointer<db::DataSource> m_source;
    std::array<QToolButton*, NavButtonCount> m_buttons{};
    std::array<bool, NavButtonCount> m_allowed{};
    bool m_confirmDelete = true;
};

// The data forms' keys, run through the navigator (so only while its button is
// enabled): Page Up and Page Down move to the prior and next record, with Ctrl
// to the first and last; Ctrl+Insert inserts, Ctrl+Delete deletes after the
// question. The modifiers must match exactly. True when the key was one of them.
bool navigatorKey(DBNavigator& navigator, QKeyEvent* event);

} // namespace kolvu::ui
