#include "common/Mail.h"

#include "platform/core/DialogService.h"

namespace kolvu {

QString mailResultText(sys::MailResult result) {
    using R = sys::MailResult;
    switch (result) {
    case R::UserAbort:
        return QStringLiteral("Benutzer hat Senden abgebrochen oder MAPI nicht installiert.");
    case R::Failure:
        return QStringLiteral("Unbekannter Fehler.");
    case R::LoginFailure:
        return QStringLiteral("Benutzerlogin (z.B. bei Outlook) fehlgeschlagen.");
    case R::InsufficientMemory:
        return QStringLiteral("Nicht genug Speicher.");
    case R::TooManyFiles:
        return QStringLiteral("Zu viele Dateien zum Anhängen.");
    case R::TooManyRecipients:
        return QStringLiteral("Zu viele Empfänger angegeben.");
    case R::AttachmentNotFound:
        return QStringLiteral("Datei zum Anhängen nicht gefunden");
    case R::AttachmentOpenFailure:
        return QStringLiteral("Datei zum Anhängen konnte nicht geöffnet werden.");
    case R::UnknownRecipient:
        return QStringLiteral(
            "Empfänger nicht in Adressbuch gefunden. (Nur möglich, wenn Emailadresse nicht angegeben.)");
    case R::BadRecipientType:
        return QStringLiteral("Empfängertyp nicht MAPI_TO, MAPI_CC oder MAPI_BCC.");
    case R::TextTooLarge:
        return QStringLiteral("Text zu groß.");
    case R::AmbiguousRecipient:
        return QStringLiteral("Empfänger nicht eindeutig. (Nur möglich, wenn Emailadresse nicht angegeben.)");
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
    if (!attachPath1.isEmpty()) {
        message.attachments << sys::MailAttachment{attachPath1, attachName1};
        if (!attachPath2.isEmpty()) {
            message.attachments << sys::MailAttachment{attachPath2, attachName2};
        }
    }
    SendMapiMail(message, showDialog, confirm);
}

void SendMapiMail(const sys::MailMessage& message, bool showDialog, bool confirm) {
    sys::MailTransport& transport = sys::mailTransport();
    const sys::MailResult result = showDialog ? transport.compose(message) : transport.send(message);
    if (result == sys::MailResult::Success) {
        if (!showDialog && confirm) {
            showInfo(QStringLiteral(
                "E-Mail wurde an Mailprogramm übergeben. Bitte ggf. den Postausgang kontroliieren!"));
        }
        return;
    }
    const QString text = mailResultText(result);
    if (!text.isEmpty()) {
        showError(text);
    }
}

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
