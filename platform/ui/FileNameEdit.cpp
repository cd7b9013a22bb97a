/*
 * Puts a line edit and a browse button side by side; the edit takes the extra width and the focus
 * for the whole widget. The button runs browse, which hands request() to the dialog service. When
 * a file is chosen, browse writes it into the edit and emits fileNameChanged itself, since setText
 * does not raise textEdited. Typing emits the same signal through textEdited.
 */
#include "platform/ui/FileNameEdit.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kolvu::ui {

FileNameEdit::FileNameEdit(FileDialogKind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("…"));
    // Tab focus only, so a click on the button leaves the focus in the edit.
    m_button->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &FileNameEdit::browse);
    connect(m_edit, &QLineEdit::textEdited, this, &FileNameEdit::fileNameChanged);
}

void FileNameEdit::setComponentName(const QString& name) {
    setObjectName(name);
    m_edit->setObjectName(name + QStringLiteral("Edit"));
    m_button->setObjectName(name + QStringLiteral("Button"));
}

QString FileNameEdit::fileName() const {
    return m_edit->text();
}

void FileNameEdit::setFileName(const QString& fileName) {
    m_edit->setText(fileName);
}

FileRequest FileNameEdit::request() const {
    FileRequest request;
    request.kind = m_kind;
    request.caption = m_caption;
    request.filter = m_filter;
    request.defaultSuffix = m_suffix;
    request.overwritePrompt = false;
    const QString shown = fileName().trimmed();
    const QFileInfo info(shown);
    request.fileName = info.fileName();
    // A bare name without a slash never picks the folder: "/data/a.csv" opens in /data when that
    // folder exists, but "a.csv" falls back to the initial or home folder.
    if (!shown.isEmpty() && shown.contains(QLatin1Char('/')) && info.dir().exists()) {
        request.directory = info.absolutePath();
    } else if (!m_initialFolder.isEmpty() && QDir(m_initialFolder).exists()) {
        request.directory = m_initialFolder;
    } else {
        request.directory = QDir::homePath();
    }
    return request;
}

bool FileNameEdit::browse() {
    const QString chosen = dialogs().file(request());
    if (chosen.isEmpty()) {
        return false;
    }
    m_edit->setText(chosen);
    emit fileNameChanged(chosen);
    return true;
}

} // namespace kolvu::ui
