#pragma once
// Holds back the plain notices of a piece of work, so that they reach the user
// afterwards: as one summary, or once the work has committed.

#include "platform/core/DialogService.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kolvu {

// While it exists, message boxes that offer only OK are recorded instead of
// shown; questions, input boxes and file dialogs still reach the provider that
// was in place. The destructor puts that provider back. Collectors may nest:
// the inner one records first.
class MessageCollector final : public DialogService {
public:
    MessageCollector();
    ~MessageCollector() override;
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;

    Button message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    QString file(const FileRequest& request) override;

    const QList<MessageRequest>& collected() const { return m_collected; }
    // The texts recorded since the last take, and forgets them.
    QStringList takeTexts();
    // Shows the recorded boxes now, in their order, through the provider that was
    // in place before, and forgets them.
    void replay();

private:
    DialogService& m_previous;
    QList<MessageRequest> m_collected;
};

} // namespace kolvu
