#include "platform/ui/data/DBMemo.h"

#include "platform/db/Field.h"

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
            f->setText(toPlainText());
        }
    };
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userChanged);
    // Tab and Shift+Tab move on as in every other field: a TAB in a title or remark
    // would split its cell in the copies handed to a spreadsheet. Return breaks the line.
    setTabChangesFocus(true);
    updateState();
}

void DBMemo::bind(db::DataSource* source, const QString& fieldName) {
    m_link.bind(source, fieldName);
}

void DBMemo::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    updateState();
}

void DBMemo::updateState() {
    QPlainTextEdit::setReadOnly(m_readOnly || !m_link.canModify());
}

void DBMemo::display() {
    db::Field* f = m_link.field();
    QString text = f ? f->asString() : QString();
    // Texts written by older installations on Windows break lines with CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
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
