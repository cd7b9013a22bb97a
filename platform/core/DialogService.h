#pragma once
// One gate for every message box, question, input box and file dialog.
// The Qt provider (platform/ui) shows real windows; ScriptedDialogs answers in tests.

#include <QString>
#include <QStringList>
#include <optional>

namespace kolvu {

enum class MsgType { Plain, Information, Warning, Error, Confirmation };

// Buttons as bit flags, so a box can name the set it offers.
enum Button : int {
    NoButton = 0,
    Ok = 1 << 0,
    Cancel = 1 << 1,
    Yes = 1 << 2,
    No = 1 << 3,
    Abort = 1 << 4,
    Retry = 1 << 5,
    Ignore = 1 << 6,
    All = 1 << 7,
    YesToAll = 1 << 8,
    NoToAll = 1 << 9,
    Help = 1 << 10,
};
using Buttons = int;

struct MessageRequest {
    MsgType type = MsgType::Plain;
    QString caption; // empty: the application's title
    QString text;    // plain text; "\r\n" and "\n\r" both break a line
    Buttons buttons = Ok;
    Button defaultButton = NoButton;
    QString details; // a long plain text shown below the text in a field that scrolls; empty: none
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString value; // preset text
    bool password = false;
};

enum class FileDialogKind { Open, Save, Folder };

struct FileRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString caption;
    QString directory;
    QString fileName;      // preset name
    QString filter;        // Qt filter text, "CSV-Dateien (*.csv);;Alle Dateien (*)"
    QString defaultSuffix; // without dot
    bool overwritePrompt = true;
    QString selectedFilter; // one of filter's entries, chosen when the dialog opens; empty: the first
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // Returns the button pressed (Cancel when the box was closed).
    virtual Button message(const MessageRequest& request) = 0;
    // std::nullopt when the user cancelled.
    virtual std::optional<QString> input(const InputRequest& request) = 0;
    // Empty string when the user cancelled.
    virtual QString file(const FileRequest& request) = 0;
};

// The process-wide provider. Never null: without one set, a default that
// answers nothing (and logs to stderr) is used, so code never crashes on it.
DialogService& dialogs();
// Sets the provider (not owned); nullptr restores the default.
void setDialogs(DialogService* service);

// Shorthands used all over the program.
void showMessage(const QString& text);                           // plain box, OK
void showInfo(const QString& text, const QString& caption = {}); // information, OK
void showWarning(const QString& text, const QString& caption = {});
void showError(const QString& text, const QString& caption = {});
Button ask(const QString& text, Buttons buttons = Yes | No, MsgType type = MsgType::Confirmation,
           const QString& caption = {});

} // namespace kolvu
