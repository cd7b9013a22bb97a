#pragma once
// Small aids of the UI tests: the application object and an answering dialog gate.

#include "platform/core/DialogService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace kolvu::testing {

// The widgets' application object, made once for the test program (offscreen).
inline QApplication& uiApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *app;
    }
    static int argc = 1;
    static char name[] = "kolvu-ui-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv); // lives until the program ends
    return *app;
}

using kolvu::test::later;
using kolvu::test::waitFor;

// Answers boxes from a queue; a box that no answer waits for fails the test.
class AnsweringDialogs : public DialogService {
public:
    AnsweringDialogs() { setDialogs(this); }
    ~AnsweringDialogs() override { setDialogs(nullptr); }

    std::deque<Button> answers;
    std::vector<MessageRequest> asked;
    std::function<void(const MessageRequest&)> onMessage;

    Button message(const MessageRequest& request) override {
        asked.push_back(request);
        if (onMessage) {
            onMessage(request);
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected box: " << request.text.toStdString();
            return Cancel;
        }
        const Button answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<QString> input(const InputRequest& request) override {
        ADD_FAILURE() << "unexpected input: " << request.prompt.toStdString();
        return std::nullopt;
    }
    QString file(const FileRequest& request) override {
        ADD_FAILURE() << "unexpected file dialog: " << request.caption.toStdString();
        return {};
    }
};

} // namespace kolvu::testing
