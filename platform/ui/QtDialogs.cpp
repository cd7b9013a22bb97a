#include "platform/ui/QtDialogs.h"

#include "platform/ui/UiTexts.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowStack.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <QVBoxLayout>
#include <algorithm>

#include <array>
#include <utility>

namespace kolvu::ui {

namespace {

struct ButtonKind {
    Button button;
    QMessageBox::StandardButton standard; // NoButton: added with its role
    QMessageBox::ButtonRole role;
};

// In the order the buttons are offered; Qt arranges them by role for the platform.
constexpr std::array<ButtonKind, 11> buttonKinds{{
    {Yes, QMessageBox::Yes, QMessageBox::YesRole},
    {YesToAll, QMessageBox::YesToAll, QMessageBox::YesRole},
    {No, QMessageBox::No, QMessageBox::NoRole},
    {NoToAll, QMessageBox::NoToAll, QMessageBox::NoRole},
    {Ok, QMessageBox::Ok, QMessageBox::AcceptRole},
    {All, QMessageBox::NoButton, QMessageBox::YesRole},
    {Retry, QMessageBox::Retry, QMessageBox::AcceptRole},
    {Ignore, QMessageBox::Ignore, QMessageBox::AcceptRole},
    {Abort, QMessageBox::Abort, QMessageBox::RejectRole},
    {Cancel, QMessageBox::Cancel, QMessageBox::RejectRole},
    {Help, QMessageBox::Help, QMessageBox::HelpRole},
}};

QMessageBox::Icon iconFor(MsgType type) {
    switch (type) {
    case MsgType::Information:
        return QMessageBox::Information;
    case MsgType::Warning:
        return QMessageBox::Warning;
    case MsgType::Error:
        return QMessageBox::Critical;
    case MsgType::Confirmation:
        return QMessageBox::Question;
    case MsgType::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

QString captionFor(const QString& caption, MsgType type) {
    if (!caption.isEmpty()) {
        return caption;
    }
    const QString typed = messageCaption(type);
    return typed.isEmpty() ? QApplication::applicationDisplayName() : typed;
}

// A prompt whose text stays plain (QInputDialog's label would take rich text).
class InputPrompt : public QDialog {
public:
    InputPrompt(QWidget* parent, const InputRequest& request) : QDialog(parent) {
        setObjectName(QStringLiteral("InputPrompt"));
        setWindowTitle(captionFor(request.caption, MsgType::Plain));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(plainLines(request.prompt), this);
        label->setObjectName(QStringLiteral("Prompt"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        m_edit = new QLineEdit(request.value, this);
        m_edit->setObjectName(QStringLiteral("Value"));
        m_edit->setMinimumWidth(280);
        if (request.password) {
            m_edit->setEchoMode(QLineEdit::Password);
        }
        m_edit->selectAll();
        label->setBuddy(m_edit);
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* ok = buttons->addButton(buttonText(Ok), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("OK"));
        ok->setDefault(true);
        QPushButton* cancel = buttons->addButton(buttonText(Cancel), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("Cancel"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(label);
        layout->addWidget(m_edit);
        layout->addWidget(buttons);
    }
    QString value() const { return m_edit->text(); }

private:
    QLineEdit* m_edit = nullptr;
};

// The window that caused a box gets the focus back when it closes, as on every
// desktop with a window manager (without one nobody would give it); the box may
// have stood over another window.
void returnFocus(const QPointer<QWidget>& causedBy) {
    if (causedBy && causedBy->isVisible()) {
        causedBy->activateWindow();
    }
}

// A box that stands apart from the window it belongs to still opens over it,
// placed once it has taken its final size.
template <class Box> class Placed : public Box {
public:
    template <class... Args>
    explicit Placed(const WindowPlace& place, Args&&... args)
        : Box(place.parent, std::forward<Args>(args)...), m_causedBy(place.causedBy),
          m_apart(!place.parent && place.causedBy) {
        setCausingWindow(this, place.causedBy);
    }

protected:
    void showEvent(QShowEvent* event) override {
        Box::showEvent(event);
        if (m_apart && m_causedBy) {
            QRect area(QPoint(), this->frameGeometry().size());
            area.moveCenter(m_causedBy->frameGeometry().center());
            this->move(clampToScreens(area).topLeft());
        }
    }

private:
    QPointer<QWidget> m_causedBy;
    bool m_apart = false;
};

// The texts break their lines themselves, for a box wider than Qt's default
// width: lines up to two thirds of the screen are not wrapped once more, a longer
// one wraps at its words.
void keepLineBreaks(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        return;
    }
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : box.text().split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const QScreen* screen = box.screen();
    label->setMinimumWidth(
        screen ? messageTextWidth(widest, screen->availableGeometry().width(), screen->geometry().width())
               : std::min(widest + 2, 500));
}

} // namespace

int messageTextWidth(int widestLine, int availableWidth, int screenWidth) {
    // A message box never grows wider than this (Qt's own bound), and a text wider than the
    // box leaves it is cut off: the icon, the margins and the spacing take what remains.
    const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    constexpr int kBesideTheText = 160;
    return std::max(0, std::min({widestLine + 2, availableWidth * 2 / 3, boxLimit - kBesideTheText}));
}

QtDialogs::QtDialogs() {
    followFocusWindows();
}

QWidget* QtDialogs::dialogParent() {
    return placeNewWindow().parent;
}

Button QtDialogs::message(const MessageRequest& request) {
    ensureQtTranslation();
    const WindowPlace place = placeNewWindow();
    const QPointer<QWidget> causedBy = place.causedBy;
    Placed<QMessageBox> box(place);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setIcon(iconFor(request.type));
    box.setWindowTitle(captionFor(request.caption, request.type));
    box.setTextFormat(Qt::PlainText);
    box.setText(plainLines(request.text));
    keepLineBreaks(box);
    keepInSight(&box);

    const Buttons offered = request.buttons == NoButton ? Buttons(Ok) : request.buttons;
    std::vector<std::pair<QAbstractButton*, Button>> added;
    for (const ButtonKind& kind : buttonKinds) {
        if (!(offered & kind.button)) {
            continue;
        }
        QPushButton* pushButton = nullptr;
        if (kind.standard != QMessageBox::NoButton) {
            pushButton = box.addButton(kind.standard);
            pushButton->setText(buttonText(kind.button));
            pushButton->setIcon(QIcon()); // plain buttons, as in the program's own forms
        } else {
            pushButton = box.addButton(buttonText(kind.button), kind.role);
        }
        added.emplace_back(pushButton, kind.button);
    }

    auto find = [&](Button wanted) -> QPushButton* {
        for (auto& [widget, button] : added) {
            if (button == wanted) {
                return static_cast<QPushButton*>(widget);
            }
        }
        return nullptr;
    };
    QPushButton* defaultButton = request.defaultButton != NoButton ? find(request.defaultButton) : nullptr;
    if (!defaultButton && !added.empty()) {
        defaultButton = static_cast<QPushButton*>(added.front().first);
    }
    box.setDefaultButton(defaultButton);
    // Esc and the close box: Cancel, else the only button, else No; a box
    // without any of them (Abort/Retry/Ignore) must be answered.
    QAbstractButton* escape = find(Cancel);
    if (!escape && added.size() == 1) {
        escape = added.front().first;
    }
    if (!escape) {
        escape = find(No);
    }
    box.setEscapeButton(escape);
    if (!request.details.isEmpty()) {
        // A long text scrolls in its own field, shown from the start.
        box.setDetailedText(plainLines(request.details));
        for (QAbstractButton* button : box.buttons()) {
            if (box.buttonRole(button) == QMessageBox::ActionRole) {
                button->click();
            }
        }
    }

    box.exec();
    returnFocus(causedBy);
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [widget, button] : added) {
        if (widget == clicked) {
            return button;
        }
    }
    return Cancel;
}

std::optional<QString> QtDialogs::input(const InputRequest& request) {
    ensureQtTranslation();
    const WindowPlace place = placeNewWindow();
    const QPointer<QWidget> causedBy = place.causedBy;
    Placed<InputPrompt> prompt(place, request);
    keepInSight(&prompt);
    const int answer = prompt.exec();
    returnFocus(causedBy);
    if (answer != QDialog::Accepted) {
        return std::nullopt;
    }
    return prompt.value();
}

QString QtDialogs::file(const FileRequest& request) {
    ensureQtTranslation();
    const WindowPlace place = placeNewWindow();
    const QPointer<QWidget> causedBy = place.causedBy;
    Placed<QFileDialog> dialog(place, request.caption, request.directory);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    // Qt's own dialog, so that the labels below take effect on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    keepInSight(&dialog);
    switch (request.kind) {
    case FileDialogKind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, uiText(UiText::FileOpen));
        break;
    case FileDialogKind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setLabelText(QFileDialog::Accept, uiText(UiText::FileSave));
        if (!request.overwritePrompt) {
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        }
        break;
    case FileDialogKind::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setLabelText(QFileDialog::Accept, uiText(UiText::FileChoose));
        break;
    }
    dialog.setLabelText(QFileDialog::Reject, buttonText(Cancel));
    dialog.setLabelText(QFileDialog::FileName, uiText(UiText::FileName));
    dialog.setLabelText(QFileDialog::FileType, uiText(UiText::FileType));
    dialog.setLabelText(QFileDialog::LookIn, uiText(UiText::FileLookIn));
    if (request.kind != FileDialogKind::Folder && !request.filter.isEmpty()) {
        dialog.setNameFilters(request.filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
        if (!request.selectedFilter.isEmpty()) {
            dialog.selectNameFilter(request.selectedFilter);
        }
    }
    if (!request.defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(request.defaultSuffix);
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    const int answer = dialog.exec();
    returnFocus(causedBy);
    if (answer != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

} // namespace kolvu::ui
