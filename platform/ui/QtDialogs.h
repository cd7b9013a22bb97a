#pragma once
// The dialog gate's provider that shows real Qt windows.

#include "platform/core/DialogService.h"

class QWidget;

namespace kolvu::ui {

// Shows message boxes, input prompts and file dialogs in front of the window
// that asked for them, and above every window of the program kept on top.
class QtDialogs : public DialogService {
public:
    QtDialogs();

    Button message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    QString file(const FileRequest& request) override;

    // The window a box is placed over (placeNewWindow()).
    static QWidget* dialogParent();
};

// How wide a message box's text may stand: its widest line, at most two thirds of the
// screen and never wider than the box can grow, so that a long line wraps at its words.
int messageTextWidth(int widestLine, int availableWidth, int screenWidth);

} // namespace kolvu::ui
