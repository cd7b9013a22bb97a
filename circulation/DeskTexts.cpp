/*
 * Builds the desk's message texts from string-table entries and shows them in plain message boxes
 * through the dialog service. Texts that carry values pass them to S as its second argument.
 * inactiveReaderText instead puts the reader's name in front of the table text. Every function
 * returns a new QString and none keeps state.
 */
#include "circulation/DeskTexts.h"

namespace kolvu {

// Only the type, caption, text and buttons are set; whatever the dialog service reports as pressed
// is returned unchanged.
Button deskBox(const QString& caption, const QString& text, Buttons buttons) {
    MessageRequest request;
    request.type = MsgType::Plain;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    return dialogs().message(request);
}

namespace desk {

db::ErrorSink showErrorSink() {
    // The sink keeps nothing of the error but its message text.
    return [](const db::Error& error) { showError(error.message()); };
}

QString noReaderText() {
    return S(60875);
}

QString inactiveReaderText(const QString& name, const QString& vorname) {
    // The name comes first, as "Name, Vorname", then "\n\r" (line feed before carriage return),
    // then the table text.
    return name + QStringLiteral(", ") + vorname + QStringLiteral("\n\r") + S(60876);
}

QString noCopyText() {
    return S(60877);
}

QString limitText(int count) {
    return S(60878, QString::number(count));
}

QString stillLentText(const QString& vorname, const QString& name, const QString& klasse) {
    // The three parts become a single argument joined by single blanks, for example "Anna Berg
    // 5a".
    return S(60879, vorname + QLatin1Char(' ') + name + QLatin1Char(' ') + klasse);
}

QString sameIsbnText() {
    return S(60880);
}

QString lendFailedText(const QString& reason) {
    return S(60881, reason);
}

QString returnFailedText(const QString& reason) {
    return S(60882, reason);
}

QString notLentText() {
    return S(60883);
}

QString noCurrentReaderText() {
    return S(60884);
}

QString notAnInventoryNumberText(const QString& code) {
    return S(60885, code);
}

QString copyGoneText() {
    return S(60886);
}

QString lentElsewhereText() {
    return S(60887);
}

QString returnedElsewhereText() {
    return S(60888);
}

QString noLendingRightText() {
    return S(60889);
}

} // namespace desk

} // namespace kolvu
