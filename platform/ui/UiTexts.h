#pragma once
// The UI layer's own fixed texts (dialog buttons, captions of typed boxes,
// wizard and file-dialog labels) in German or English. The translation engine
// switches them with setUiLanguage when it switches the program's language.

#include "platform/core/DialogService.h"

#include <QString>

namespace kolvu::ui {

enum class UiText {
    WizardBack,
    WizardNext,
    WizardFinish,
    WizardCancel,
    FileOpen,
    FileSave,
    FileChoose,
    FileName,
    FileType,
    FileLookIn,
    DeleteRecord, // the navigator's question
};

// 1033 English; every other id German (the program's default 1031). Also
// switches Qt's own texts (column titles of the file dialog and the like).
void setUiLanguage(int languageId);
int uiLanguage();
// Installs Qt's own texts for the current language once there is an application object.
void ensureQtTranslation();

QString buttonText(Button button);
// Caption of a typed box whose caller gave none; empty for a plain box.
QString messageCaption(MsgType type);
QString uiText(UiText text);
// The text in a given language, for a window that keeps its language.
QString uiText(UiText text, int languageId);

// Message texts break lines with "\r\n" or "\n\r" (some with a lone "\r");
// Qt's plain-text labels want "\n".
QString plainLines(const QString& text);

} // namespace kolvu::ui
