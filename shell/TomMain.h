#pragma once
// Temporary stand-in for the main window TomMain: the caption and the quit
// button only, until the main window with its menus replaces it.

#include <QWidget>

class QPushButton;

namespace kolvu {

// The main window (placeholder): closing it ends the program.
class TomMain : public QWidget {
public:
    explicit TomMain(QWidget* parent = nullptr);

    // Sets the caption from the string table (64662).
    void SetCaption();
    void Button1Click();

    QPushButton* Button1 = nullptr;  // "Beenden"
};

}  // namespace kolvu
