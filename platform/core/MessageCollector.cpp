/*
 * Installs itself as the dialog provider for its lifetime and restores the replaced one on
 * destruction; OK-only boxes are queued and answered Ok, other requests go straight to the
 * replaced provider.
 */
#include "platform/core/MessageCollector.h"

#include <utility>

namespace kolvu {

// m_previous is bound before setDialogs, so it names the outer provider, possibly another
// collector.
MessageCollector::MessageCollector() : m_previous(dialogs()) {
    setDialogs(this);
}

MessageCollector::~MessageCollector() {
    setDialogs(&m_previous);
}

Button MessageCollector::message(const MessageRequest& request) {
    // A box with a choice needs its answer now.
    if (request.buttons != Ok) {
        return m_previous.message(request);
    }
    m_collected.append(request);
    return Ok;
}

std::optional<QString> MessageCollector::input(const InputRequest& request) {
    return m_previous.input(request);
}

QString MessageCollector::file(const FileRequest& request) {
    return m_previous.file(request);
}

QStringList MessageCollector::takeTexts() {
    QStringList texts;
    for (const MessageRequest& request : std::exchange(m_collected, {})) {
        texts.append(request.text);
    }
    return texts;
}

void MessageCollector::replay() {
    for (const MessageRequest& request : std::exchange(m_collected, {})) {
        m_previous.message(request);
    }
}

} // namespace kolvu
