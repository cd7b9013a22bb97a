/*
 * Keeps the program's UI language in one shared value and hands out the texts of buttons, message
 * captions and dialog labels from it, in English when the id equals English and in German for any
 * other id. setUiLanguage stores the id and calls ensureQtTranslation, which installs Qt's German
 * translation so Qt's own built-in strings follow the same language. plainLines turns every kind
 * of line break into a single '\n'.
 */
#include "platform/ui/UiTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace kolvu::ui {

namespace {

constexpr int English = 1033;
int language = 1031;

bool english() {
    return language == English;
}

// The default argument is evaluated at each call, so a plain pick() follows the language as it
// stands at that moment.
QString pick(const char16_t* german, const char16_t* englishText, bool inEnglish = english()) {
    return QString::fromUtf16(inEnglish ? englishText : german);
}

// A QPointer, so it becomes null once the translator is deleted, whether here or by its parent,
// the application.
QPointer<QTranslator> qtTranslator;
// The language the translator state was last set up for; 0 until the first setup.
int qtTranslatorLanguage = 0;

} // namespace

void setUiLanguage(int languageId) {
    language = languageId;
    ensureQtTranslation();
}

void ensureQtTranslation() {
    // Before a QCoreApplication exists nothing can be installed, so the call is repeated later,
    // for instance from the dialogs.
    if (!QCoreApplication::instance() || (qtTranslator && qtTranslatorLanguage == language)) {
        return;
    }
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator);
        delete qtTranslator;
    }
    qtTranslatorLanguage = language;
    if (english()) {
        return;
    }
    // The application owns it, so it goes away with the application even if it is never removed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Without the package of Qt's translations Qt's own texts stay English.
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        qtTranslator = translator;
    } else {
        // qtTranslator stays null after a failed load, so the next call tries to load again.
        delete translator;
    }
}

int uiLanguage() {
    return language;
}

QString buttonText(Button button) {
    switch (button) {
    case Ok:
        return pick(u"OK", u"OK");
    case Cancel:
        return pick(u"Abbrechen", u"Cancel");
    case Yes:
        return pick(u"Ja", u"Yes");
    case No:
        return pick(u"Nein", u"No");
    case Abort:
        return pick(u"Abbrechen", u"Abort");
    case Retry:
        return pick(u"Wiederholen", u"Retry");
    case Ignore:
        return pick(u"Ignorieren", u"Ignore");
    case All:
        return pick(u"Alle", u"All");
    case YesToAll:
        return pick(u"Ja, alle", u"Yes to All");
    case NoToAll:
        return pick(u"Nein, keine", u"No to All");
    case Help:
        return pick(u"Hilfe", u"Help");
    case NoButton:
        break;
    }
    // NoButton, and any value not listed, gives an empty text.
    return {};
}

QString messageCaption(MsgType type) {
    switch (type) {
    case MsgType::Information:
        return pick(u"Information", u"Information");
    case MsgType::Warning:
        return pick(u"Warnung", u"Warning");
    case MsgType::Error:
        return pick(u"Fehler", u"Error");
    case MsgType::Confirmation:
        return pick(u"Bestätigen", u"Confirm");
    case MsgType::Plain:
        break;
    }
    // Plain has no caption of its own; captionFor then uses the application's display name.
    return {};
}

// Takes the language explicitly, so a caller can get a text in a language other than the current
// one.
QString uiText(UiText text, int languageId) {
    const bool inEnglish = languageId == English;
    switch (text) {
    case UiText::WizardBack:
        return pick(u"Zurück", u"Back", inEnglish);
    case UiText::WizardNext:
        return pick(u"Weiter", u"Next", inEnglish);
    case UiText::WizardFinish:
        return pick(u"Fertigstellen", u"Finish", inEnglish);
    case UiText::WizardCancel:
        return pick(u"Abbrechen", u"Cancel", inEnglish);
    case UiText::FileOpen:
        return pick(u"Öffnen", u"Open", inEnglish);
    case UiText::FileSave:
        return pick(u"Speichern", u"Save", inEnglish);
    case UiText::FileChoose:
        return pick(u"Auswählen", u"Choose", inEnglish);
    case UiText::FileName:
        return pick(u"Dateiname:", u"File name:", inEnglish);
    case UiText::FileType:
        return pick(u"Dateityp:", u"Files of type:", inEnglish);
    case UiText::FileLookIn:
        return pick(u"Suchen in:", u"Look in:", inEnglish);
    case UiText::DeleteRecord:
        return pick(u"Datensatz löschen?", u"Delete record?", inEnglish);
    }
    return {};
}

QString uiText(UiText text) {
    return uiText(text, language);
}

QString plainLines(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            // A pair of different break characters is one break; "\n\r\n\r" is two.
            if (i + 1 < text.size()) {
                const QChar next = text.at(i + 1);
                // Two equal characters stay two breaks: "a\r\nb" becomes "a\nb", while "a\n\nb"
                // keeps both breaks.
                if ((next == u'\r' || next == u'\n') && next != c) {
                    ++i;
                }
            }
            out += u'\n';
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace kolvu::ui
