#pragma once
// A push button with a small arrow beside it that drops a menu down.

#include <QFrame>
#include <QMenu>
#include <QPoint>
#include <QPointer>

class QPushButton;

namespace kolvu {

// The embedding form sets MainButton's caption and handler, assigns the menu
// with setPopupMenu and connects MenuButton's click to MenuButtonClick.
class TMenuButton : public QFrame {
    Q_OBJECT

public:
    explicit TMenuButton(QWidget* parent = nullptr);

    QPushButton* MainButton = nullptr;
    QPushButton* MenuButton = nullptr;

    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* popupMenu() const { return m_popupMenu; }

    // The centre of the arrow button in screen coordinates, where the menu opens.
    QPoint menuPoint() const;
    // Pops the menu up at menuPoint(); without a menu it does nothing.
    void MenuButtonClick();

private:
    QPointer<QMenu> m_popupMenu;
};

} // namespace kolvu
