#pragma once
// A dialog provider for tests: answers boxes from a queue of expected ones and
// records every box shown.

#include "platform/core/DialogService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace kolvu {

enum class BoxKind { Message, Input, File };

// What a box looked like when it was shown, and how it was answered.
struct ShownBox {
    BoxKind kind = BoxKind::Message;
    MsgType type = MsgType::Plain;                  // message boxes
    FileDialogKind fileKind = FileDialogKind::Open; // file dialogs
    QString caption;
    QString text;    // message text, input prompt, or the file dialog's preset name
    QString details; // a message's scrolling text
    Buttons buttons = NoButton;
    QString answer; // the button's name, the value typed, or the file name chosen
    bool expected = true;
};

// Which box an expectation accepts. Texts compare with "\r\n" and "\n\r" read as "\n".
struct BoxMatch {
    std::optional<MsgType> type;
    QString contains;             // part of the text or the details (for inputs and files: or of the caption)
    std::optional<QString> exact; // the whole text
    std::optional<QString> caption; // the whole caption
};

// Scripted answers for tests; a box nobody expected is reported as a failure.
class ScriptedDialogs : public DialogService {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    explicit ScriptedDialogs(FailureHandler onFailure = {});

    // Called for every unexpected box, every wrong answer and (by the test support) every box left pending.
    void setFailureHandler(FailureHandler onFailure);

    // Message boxes, in the order they are to appear.
    ScriptedDialogs& expectMessage(const QString& textPart, Button answer = Ok);
    ScriptedDialogs& expectMessage(MsgType type, const QString& textPart, Button answer = Ok);
    ScriptedDialogs& expectExactMessage(MsgType type, const QString& text, Button answer = Ok);
    ScriptedDialogs& expectMessage(const BoxMatch& match, Button answer);
    // Input boxes: the value typed, or std::nullopt for Cancel.
    ScriptedDialogs& expectInput(std::optional<QString> value, const QString& promptPart = {});
    // File dialogs: the file chosen, or an empty string for Cancel.
    ScriptedDialogs& expectFile(const QString& fileName, const QString& captionPart = {},
                                std::optional<FileDialogKind> kind = std::nullopt);

    const QList<ShownBox>& shown() const { return m_shown; }
    // Descriptions of the expected boxes that have not appeared yet.
    QStringList pending() const;
    // Forgets the queue and the record.
    void clear();

    Button message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    QString file(const FileRequest& request) override;

    static QString typeName(MsgType type);
    static QString buttonName(Button button);

private:
    struct Expectation {
        BoxKind kind = BoxKind::Message;
        BoxMatch match;
        std::optional<FileDialogKind> fileKind;
        Button button = Ok;
        std::optional<QString> value;
        QString describe() const;
    };

    // Takes the next expectation when it accepts the box; otherwise reports a failure.
    std::optional<Expectation> take(const ShownBox& box);
    void fail(const QString& message);

    FailureHandler m_onFailure;
    std::deque<Expectation> m_queue;
    QList<ShownBox> m_shown;
};

} // namespace kolvu
