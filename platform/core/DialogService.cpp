#include "platform/core/DialogService.h"

#include <QTextStream>

namespace kolvu {

namespace {

// Answers nothing, so that code without a provider never crashes; it says so on stderr.
class NullDialogs : public DialogService {
public:
    Button message(const MessageRequest& request) override {
        QTextStream(stderr) << "kolvu: no dialog provider for: " << request.text << '\n';
        return Cancel;
    }
    std::optional<QString> input(const InputRequest& request) override {
        QTextStream(stderr) << "kolvu: no dialog provider for input: " << request.prompt << '\n';
        return std::nullopt;
    }
    QString file(const FileRequest& request) override {
        QTextStream(stderr) << "kolvu: no dialog provider for file: " << request.caption << '\n';
        return {};
    }
};

NullDialogs& nullDialogs() {
    static NullDialogs instance;
    return instance;
}

DialogService* current = nullptr;

Button typed(MsgType type, const QString& text, const QString& caption, Buttons buttons) {
    MessageRequest request;
    request.type = type;
    request.text = text;
    request.caption = caption;
    request.buttons = buttons;
    return dialogs().message(request);
}

}  // namespace

DialogService& dialogs() {
    return current ? *current : nullDialogs();
}

void setDialogs(DialogService* service) {
    current = service;
}

void showMessage(const QString& text) {
    typed(MsgType::Plain, text, {}, Ok);
}

void showInfo(const QString& text, const QString& caption) {
    typed(MsgType::Information, text, caption, Ok);
}

void showWarning(const QString& text, const QString& caption) {
    typed(MsgType::Warning, text, caption, Ok);
}

void showError(const QString& text, const QString& caption) {
    typed(MsgType::Error, text, caption, Ok);
}

Button ask(const QString& text, Buttons buttons, MsgType type, const QString& caption) {
    return typed(type, text, caption, buttons);
}

}  // namespace kolvu
