/*
 * Sends one mail message through the platform mail transport, either opening a compose dialog or
 * sending at once, and reports the outcome with string-table texts. mailResultText maps each
 * failure to its message; success maps to an empty text, which SendMapiMail shows nothing for.
 * mailModeFlags turns a numbered mode into the dialog and confirm flags, and SendMailInMode
 * applies it before sending.
 */
#include "common/Mail.h"

#include "common/StringTable.h"
#include "platform/core/DialogService.h"

namespace kolvu {

// Success, like any result not listed, gives an empty string, which callers take as "nothing to
// show".
QString mailResultText(sys::MailResult result) {
    using R = sys::MailResult;
    switch (result) {
    case R::UserAbort:
        return S(60955);
    case R::Failure:
        return S(60954);
    case R::LoginFailure:
        return S(60953);
    case R::InsufficientMemory:
        return S(60952);
    case R::TooManyFiles:
        return S(60951);
    case R::TooManyRecipients:
        return S(60950);
    case R::AttachmentNotFound:
        return S(60949);
    case R::AttachmentOpenFailure:
        return S(60948);
    case R::UnknownRecipient:
        return S(60947);
    case R::BadRecipientType:
        return S(60946);
    case R::TextTooLarge:
        return S(60945);
    case R::AmbiguousRecipient:
        return S(60944);
    case R::Success:
        break;
    }
    return {};
}

void SendMapiMail(const QString& subject, const QString& body, const QString& senderName,
                  const QString& senderAddress, const QString& recipientName, const QString& recipientAddress,
                  const QString& attachPath1, const QString& attachName1, const QString& attachPath2,
                  const QString& attachName2, bool showDialog, bool confirm) {
    sys::MailMessage message;
    message.subject = subject;
    message.body = body;
    message.senderName = senderName;
    message.senderAddress = senderAddress;
    message.recipientName = recipientName;
    message.recipientAddress = recipientAddress;
    // A second attachment is added only after a first one, so a second path given alone is
    // dropped.
    if (!attachPath1.isEmpty()) {
        message.attachments << sys::MailAttachment{attachPath1, attachName1};
        if (!attachPath2.isEmpty()) {
            message.attachments << sys::MailAttachment{attachPath2, attachName2};
        }
    }
    SendMapiMail(message, showDialog, confirm);
}

// The dialog path uses compose, the other send. Only a direct send with confirm set shows a
// success note; a failure with an empty text shows no error.
void SendMapiMail(const sys::MailMessage& message, bool showDialog, bool confirm) {
    sys::MailTransport& transport = sys::mailTransport();
    const sys::MailResult result = showDialog ? transport.compose(message) : transport.send(message);
    if (result == sys::MailResult::Success) {
        if (!showDialog && confirm) {
            showInfo(S(60943));
        }
        return;
    }
    const QString text = mailResultText(result);
    if (!text.isEmpty()) {
        showError(text);
    }
}

// Mode 1 opens the dialog, 2 sends with a confirmation, 3 sends silently. Any other mode returns
// false and leaves the flags unwritten; either pointer may be null.
bool mailModeFlags(int mode, bool* showDialog, bool* confirm) {
    if (mode < 1 || mode > 3) {
        return false;
    }
    if (showDialog) {
        *showDialog = mode == 1;
    }
    if (confirm) {
        *confirm = mode == 2;
    }
    return true;
}

// False means the mode was invalid and nothing was sent; true means a send was attempted, whatever
// its result.
bool SendMailInMode(int mode, const sys::MailMessage& message) {
    bool showDialog = false;
    bool confirm = false;
    if (!mailModeFlags(mode, &showDialog, &confirm)) {
        return false;
    }
    SendMapiMail(message, showDialog, confirm);
    return true;
}

} // namespace kolvu
