/*
 * Routes every box through one process-wide DialogService, which falls back to UnansweredDialogs
 * while no provider is set. The shorthands fill a MessageRequest and pass it to whichever provider
 * is current at the moment of the call.
 */
#include "platform/core/DialogService.h"

#include "platform/core/Global.h"

#include <QDebug>

namespace kolvu {

namespace {

// Used while no provider is set: answers like a box the user closed, and says so.
class UnansweredDialogs final : public DialogService {
public:
    Button message(const MessageRequest& request) override {
        qWarning().noquote() << "kolvu: message box without a dialog provider:" << request.caption
                             << request.text;
        // Cancel matches a box the user closed, so callers take their no-answer path.
        return Cancel;
    }
    std::optional<QString> input(const InputRequest& request) override {
        qWarning().noquote() << "kolvu: input box without a dialog provider:" << request.prompt;
        return std::nullopt;
    }
    QString file(const FileRequest& request) override {
        qWarning().noquote() << "kolvu: file dialog without a dialog provider:" << request.caption;
        return {};
    }
};

// Holds the provider given to setDialogs; until one is set, UnansweredDialogs answers.
ProcessWide<DialogService, UnansweredDialogs> current;

Button show(MsgType type, const QString& text, const QString& caption, Buttons buttons) {
    MessageRequest request;
    request.type = type;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    // The provider is looked up on each call, so a provider swapped in by a test applies from the
    // next box on.
    return dialogs().message(request);
}

} // namespace

DialogService& dialogs() {
    return current.get();
}

void setDialogs(DialogService* service) {
    current.set(service);
}

void showMessage(const QString& text) {
    show(MsgType::Plain, text, {}, Ok);
}

void showInfo(const QString& text, const QString& caption) {
    show(MsgType::Information, text, caption, Ok);
}

void showWarning(const QString& text, const QString& caption) {
    show(MsgType::Warning, text, caption, Ok);
}

void showError(const QString& text, const QString& caption) {
    show(MsgType::Error, text, caption, Ok);
}

// Unlike the other shorthands, ask passes on the caller's buttons and returns whichever one was
// pressed.
Button ask(const QString& text, Buttons buttons, MsgType type, const QString& caption) {
    return show(type, text, caption, buttons);
}

} // namespace kolvu
