#pragma once
// The desk's fixed German message texts and captions, and its message box.

#include "platform/core/DialogService.h"
#include "platform/db/Errors.h"

#include "common/StringTable.h"

#include <QString>

namespace kolvu::desk {

inline QString wrongEntryCaption() {
    return S(60869);
}
inline QString expiredCardCaption() {
    return S(60870);
}
inline QString severalLoansCaption() {
    return S(60871);
}
inline QString returnMissingCaption() {
    return S(60872);
}
inline QString saveCaption() {
    return S(60873);
}
inline QString returnErrorCaption() {
    return S(60874);
}

QString noReaderText();
QString inactiveReaderText(const QString& name, const QString& vorname);
QString noCopyText();
QString limitText(int count);
QString stillLentText(const QString& vorname, const QString& name, const QString& klasse);
QString sameIsbnText();
QString lendFailedText(const QString& reason);
QString returnFailedText(const QString& reason);
QString notLentText();
// Texts of situations the desk guards against beyond its documented checks.
QString noCurrentReaderText();
QString notAnInventoryNumberText(const QString& code);
QString copyGoneText();
QString lentElsewhereText();
QString returnedElsewhereText();
QString noLendingRightText();

} // namespace kolvu::desk

namespace kolvu {

// A plain message box with the desk's caption; returns the button pressed.
Button deskBox(const QString& caption, const QString& text, Buttons buttons = Ok);

namespace desk {
// Shows an engine error as an error box (for db::guarded).
db::ErrorSink showErrorSink();
} // namespace desk

} // namespace kolvu
