/*
 * Lets tests script dialog answers. The expect methods append expectations to a queue. Each
 * message, input or file request builds a ShownBox, asks take() to match it against the front
 * expectation, and records the box with its answer in m_shown whether or not it matched. A
 * mismatch or an empty queue is reported through the failure handler, or logged as critical when
 * none is set. The request then gets a fallback answer (Cancel, no input, an empty file name), so
 * the code under test keeps running. Text comparisons ignore differing line-break conventions.
 */
#include "platform/core/ScriptedDialogs.h"

#include <QDebug>

namespace kolvu {

namespace {

// Turns every line-break form into "\n": "a\r\nb", "a\n\rb" and "a\rb" all become "a\nb". The
// pairs are replaced before the lone '\r'; in the other order "\r\n" would become two breaks.
QString normalised(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool textContains(const QString& text, const QString& part) {
    // An empty part matches any text; the raw check runs first, so normalising is only done on a
    // miss.
    return part.isEmpty() || text.contains(part) || normalised(text).contains(normalised(part));
}

QString kindName(BoxKind kind) {
    switch (kind) {
    case BoxKind::Message:
        return QStringLiteral("message box");
    case BoxKind::Input:
        return QStringLiteral("input box");
    case BoxKind::File:
        return QStringLiteral("file dialog");
    }
    return {};
}

QString buttonsText(Buttons buttons) {
    QStringList names;
    // Walks bits 0 to 10 and names each set bit, joined with '|'; a higher bit in the mask is left
    // out of the text.
    for (int bit = 0; bit <= 10; ++bit) {
        if (buttons & (1 << bit)) {
            names << ScriptedDialogs::buttonName(static_cast<Button>(1 << bit));
        }
    }
    return names.join(QLatin1Char('|'));
}

QString describeBox(const ShownBox& box) {
    QString d = kindName(box.kind);
    if (box.kind == BoxKind::Message) {
        d += QStringLiteral(" (%1, %2)").arg(ScriptedDialogs::typeName(box.type), buttonsText(box.buttons));
    }
    if (!box.caption.isEmpty()) {
        d += QStringLiteral(" caption \"%1\"").arg(box.caption);
    }
    return d + QStringLiteral(" \"%1\"").arg(box.text);
}

} // namespace

ScriptedDialogs::ScriptedDialogs(FailureHandler onFailure) : m_onFailure(std::move(onFailure)) {}

void ScriptedDialogs::setFailureHandler(FailureHandler onFailure) {
    m_onFailure = std::move(onFailure);
}

ScriptedDialogs& ScriptedDialogs::expectMessage(const QString& textPart, Button answer) {
    BoxMatch match;
    match.contains = textPart;
    return expectMessage(match, answer);
}

ScriptedDialogs& ScriptedDialogs::expectMessage(MsgType type, const QString& textPart, Button answer) {
    BoxMatch match;
    match.type = type;
    match.contains = textPart;
    return expectMessage(match, answer);
}

ScriptedDialogs& ScriptedDialogs::expectExactMessage(MsgType type, const QString& text, Button answer) {
    BoxMatch match;
    match.type = type;
    match.exact = text;
    return expectMessage(match, answer);
}

// The other expectMessage overloads and expectExactMessage all end here; a BoxMatch field left
// unset accepts anything.
ScriptedDialogs& ScriptedDialogs::expectMessage(const BoxMatch& match, Button answer) {
    Expectation e;
    e.kind = BoxKind::Message;
    e.match = match;
    e.button = answer;
    m_queue.push_back(e);
    return *this;
}

// An empty promptPart sets no text constraint, since take() skips an empty contains.
ScriptedDialogs& ScriptedDialogs::expectInput(std::optional<QString> value, const QString& promptPart) {
    Expectation e;
    e.kind = BoxKind::Input;
    e.match.contains = promptPart;
    e.value = std::move(value);
    m_queue.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectFile(const QString& fileName, const QString& captionPart,
                                             std::optional<FileDialogKind> kind) {
    Expectation e;
    e.kind = BoxKind::File;
    e.match.contains = captionPart;
    // Left unset, the expectation accepts an open dialog and any other file dialog kind alike.
    e.fileKind = kind;
    e.value = fileName;
    m_queue.push_back(e);
    return *this;
}

QStringList ScriptedDialogs::pending() const {
    QStringList list;
    for (const Expectation& e : m_queue) {
        list << e.describe();
    }
    return list;
}

// Clearing the queue as well means pending() no longer reports leftovers.
void ScriptedDialogs::clear() {
    m_queue.clear();
    m_shown.clear();
}

QString ScriptedDialogs::Expectation::describe() const {
    QString d = kindName(kind);
    // Only the constraints that are set are described, in the order take() checks them.
    if (match.type) {
        d += QStringLiteral(" of type ") + typeName(*match.type);
    }
    if (match.exact) {
        d += QStringLiteral(" with the text \"%1\"").arg(*match.exact);
    }
    if (!match.contains.isEmpty()) {
        d += QStringLiteral(" containing \"%1\"").arg(match.contains);
    }
    if (match.caption) {
        d += QStringLiteral(" with the caption \"%1\"").arg(*match.caption);
    }
    return d;
}

// Only the front expectation is tried, so boxes must appear in queue order. A mismatch leaves the
// expectation queued, so every later box is compared against it again.
std::optional<ScriptedDialogs::Expectation> ScriptedDialogs::take(const ShownBox& box) {
    if (m_queue.empty()) {
        fail(QStringLiteral("Unexpected %1").arg(describeBox(box)));
        return std::nullopt;
    }
    const Expectation& e = m_queue.front();
    // Each check runs only while the earlier ones passed; the first failing constraint decides.
    bool accepts = e.kind == box.kind;
    if (accepts && e.match.type) {
        accepts = *e.match.type == box.type;
    }
    if (accepts && e.match.exact) {
        accepts = box.text == *e.match.exact || normalised(box.text) == normalised(*e.match.exact);
    }
    if (accepts && e.match.caption) {
        accepts = box.caption == *e.match.caption;
    }
    if (accepts && !e.match.contains.isEmpty()) {
        // For messages the part is searched in the text and the details. Input and file boxes also
        // search the caption, since their text is only a prompt or a preset file name.
        accepts = textContains(box.text, e.match.contains) || textContains(box.details, e.match.contains) ||
                  (box.kind != BoxKind::Message && textContains(box.caption, e.match.contains));
    }
    if (accepts && e.fileKind) {
        accepts = *e.fileKind == box.fileKind;
    }
    if (!accepts) {
        fail(QStringLiteral("Unexpected %1; expected a %2").arg(describeBox(box), e.describe()));
        return std::nullopt;
    }
    // Copied before pop_front, because e refers into the deque and dangles once the front is
    // removed.
    Expectation taken = e;
    m_queue.pop_front();
    return taken;
}

void ScriptedDialogs::fail(const QString& message) {
    if (m_onFailure) {
        m_onFailure(message);
    } else {
        qCritical().noquote() << "ScriptedDialogs:" << message;
    }
}

Button ScriptedDialogs::message(const MessageRequest& request) {
    ShownBox box;
    box.kind = BoxKind::Message;
    box.type = request.type;
    box.caption = request.caption;
    box.text = request.text;
    box.details = request.details;
    box.buttons = request.buttons;
    // Cancel is the answer whenever no expectation accepted the box.
    Button answer = Cancel;
    if (auto e = take(box)) {
        answer = e->button;
        // A scripted answer outside the box's buttons is reported but still returned, so the code
        // under test receives exactly the scripted button.
        if (!(request.buttons & answer)) {
            fail(QStringLiteral("The answer %1 is not a button of the %2")
                     .arg(buttonName(answer), describeBox(box)));
        }
    } else {
        // The record keeps unexpected boxes too, flagged, so a test can inspect what appeared.
        box.expected = false;
    }
    box.answer = buttonName(answer);
    m_shown << box;
    return answer;
}

std::optional<QString> ScriptedDialogs::input(const InputRequest& request) {
    ShownBox box;
    box.kind = BoxKind::Input;
    box.caption = request.caption;
    box.text = request.prompt;
    std::optional<QString> answer;
    if (auto e = take(box)) {
        answer = e->value;
    } else {
        box.expected = false;
    }
    // A cancelled input is recorded as an empty answer, the same as an empty typed value.
    box.answer = answer.value_or(QString());
    m_shown << box;
    return answer;
}

QString ScriptedDialogs::file(const FileRequest& request) {
    ShownBox box;
    box.kind = BoxKind::File;
    box.fileKind = request.kind;
    box.caption = request.caption;
    box.text = request.fileName;
    QString answer;
    if (auto e = take(box)) {
        // An unexpected file dialog, or an expectation without a value, yields an empty name,
        // which stands for Cancel.
        answer = e->value.value_or(QString());
    } else {
        box.expected = false;
    }
    box.answer = answer;
    m_shown << box;
    return answer;
}

QString ScriptedDialogs::typeName(MsgType type) {
    switch (type) {
    case MsgType::Plain:
        return QStringLiteral("plain");
    case MsgType::Information:
        return QStringLiteral("information");
    case MsgType::Warning:
        return QStringLiteral("warning");
    case MsgType::Error:
        return QStringLiteral("error");
    case MsgType::Confirmation:
        return QStringLiteral("confirmation");
    }
    return {};
}

QString ScriptedDialogs::buttonName(Button button) {
    switch (button) {
    case NoButton:
        return QStringLiteral("none");
    case Ok:
        return QStringLiteral("OK");
    case Cancel:
        return QStringLiteral("Cancel");
    case Yes:
        return QStringLiteral("Yes");
    case No:
        return QStringLiteral("No");
    case Abort:
        return QStringLiteral("Abort");
    case Retry:
        return QStringLiteral("Retry");
    case Ignore:
        return QStringLiteral("Ignore");
    case All:
        return QStringLiteral("All");
    case YesToAll:
        return QStringLiteral("YesToAll");
    case NoToAll:
        return QStringLiteral("NoToAll");
    case Help:
        return QStringLiteral("Help");
    }
    // A value matching no case, such as a combination of flags, is shown as its number.
    return QString::number(button);
}

} // namespace kolvu
