#pragma once
// The dialog gate's provider that shows real Qt windows.

#include "platform/core/DialogService.h"

class QWidget;

namespace kolvu::ui {

// Shows message boxes, input prompts and file dialogs in front of the active window.
class QtDialogs : public DialogService {
public:
    Button message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    QString file(const FileRequest& request) override;

    // The window a box is shown for: the active modal window, else the active window.
    static QWidget* dialogParent();
};

} // namespace kolvu::ui
