#include "platform/ui/data/DBMemo.h"

#include "platform/db/Field.h"
#include "platform/ui/UiTexts.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace kolvu::ui {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    init();
}

DBMemo::DBMemo(db::DataSource* source, const QString& fieldName, QWidget* parent) : QPlainTextEdit(parent) {
    init();
    bind(source, fieldName);
}

void DBMemo::init() {
    m_link.onDisplay = [this] { display(); };
    m_link.onStateChange = [this] { updateState(); };
    m_link.onWrite = [this] {
        if (db::Field* f = m_link.field()) {
            f->setText(storedText(toPlainText()));
        }
    };
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userChanged);
    // Tab and Shift+Tab move on as in every other field: a TAB in a title or remark
    // would split its cell in the copies handed to a spreadsheet. Return breaks the line.
    setTabChangesFocus(true);
    updateState();
}

void DBMemo::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    updateState();
}

void DBMemo::updateState() {
    QPlainTextEdit::setReadOnly(m_readOnly || !m_link.canModify());
}

namespace {

// Whether a stored text breaks its lines the program's way, "\n\r" (its
// settings texts do); any other text is written with "\n".
bool breaksWithLfCr(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('\n'));
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    return at >= 0 && (cr < 0 || cr > at) && at + 1 < text.size() && text.at(at + 1) == u'\r';
}

} // namespace

QString DBMemo::storedText(const QString& shown) const {
    // Unchanged on screen is unchanged in the field, byte for byte.
    if (shown == m_shown) {
        return m_stored;
    }
    QString text = shown;
    if (breaksWithLfCr(m_stored)) {
        text.replace(QLatin1Char('\n'), QStringLiteral("\n\r"));
    }
    return text;
}

void DBMemo::display() {
    db::Field* f = m_link.field();
    m_stored = f ? f->asString() : QString();
    // Every break is one line on screen: "\n\r" and "\r\n" as well as "\n".
    m_shown = plainLines(m_stored);
    const QString text = m_shown;
    // A memo showing the text already keeps its layout (and the caret).
    if (text == toPlainText()) {
        return;
    }
    m_displaying = true;
    setPlainText(text);
    m_displaying = false;
}

void DBMemo::userChanged() {
    if (m_displaying || m_link.modified()) {
        return;
    }
    if (isReadOnly() || !m_link.startChange()) {
        m_link.reset();
        return;
    }
    m_link.setModified();
}

bool DBMemo::commit() {
    if (m_committing || !m_link.modified()) {
        return true;
    }
    m_committing = true;
    const bool ok = m_link.writeShowingErrors();
    m_committing = false;
    if (!ok) {
        setFocus();
    }
    return ok;
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) {
        commit();
    }
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_link.modified()) {
        m_link.reset();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace kolvu::ui
