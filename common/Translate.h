#pragma once
// The translation engine: loads the language file and translates forms and messages.

#include <QObject>
#include <QString>

namespace kolvu {

class TLcf;

inline constexpr int LanguageGerman = 1031;
inline constexpr int LanguageEnglish = 1033;

// "vudadov.lcf", the language file beside the program.
QString languageFileName();
// The one folder language files are read from: the program's own folder, or the
// folder a test has set (an empty folder restores the program's).
QString languageFolder();
void setLanguageFolder(const QString& folder);

// Closes the open language file, then opens fileName (a bare name in languageFolder(),
// nothing else) for languageId. 1: loaded, string-table texts now come from the file;
// 0: the file does not list the language; -1: missing, unreadable or no valid header.
// For 0 and -1 no file stays open and the program's own texts are used. When the last
// call asked for the same file and language and the file is unchanged on disk (size and
// modification time), it is not read again: its parsed texts stay and its result is given.
int LoadLanguageFile(const QString& fileName, int languageId);
// Closes the open language file; the program's own texts are used again.
void unloadLanguageFile();
// The open language file, or nullptr.
const TLcf* currentLanguageFile();

// Translates a form (or data module) and the objects it owns from the open file:
// entries of its ancestor classes first, then of its own class. False when no file is
// open or the file has no resource for the component's class.
bool TranslateComponent(QObject* component);
// Puts back the texts TranslateComponent replaced in this form, where the program
// has not changed them since.
void restoreDesignTexts(QObject* component);
// A form's language step on activation: its own texts first, then, when the language
// file loads for languageId, its translation. True when it was translated.
bool applyLanguage(QObject* form, int languageId);

} // namespace kolvu
