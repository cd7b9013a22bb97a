#pragma once
// A dialog provider that runs an action as a box appears, before the scripted
// answer: what happens meanwhile (another computer finishes its work).

#include "platform/core/DialogService.h"

#include <functional>
#include <utility>

namespace kolvu::test {

// Stands in for the provider while it lives; the answers come from the one it replaced.
class ActingDialogs : public DialogService {
public:
    ActingDialogs(DialogService& answers, std::function<void()> action)
        : m_answers(answers), m_action(std::move(action)) {
        setDialogs(this);
    }
    ~ActingDialogs() override { setDialogs(&m_answers); }
    ActingDialogs(const ActingDialogs&) = delete;
    ActingDialogs& operator=(const ActingDialogs&) = delete;

    Button message(const MessageRequest& request) override {
        if (m_action) {
            m_action();
        }
        return m_answers.message(request);
    }
    std::optional<QString> input(const InputRequest& request) override { return m_answers.input(request); }
    QString file(const FileRequest& request) override { return m_answers.file(request); }

private:
    DialogService& m_answers;
    std::function<void()> m_action;
};

} // namespace kolvu::test
