#pragma once
// Sending a mail through the user's mail program or the local mail system.

#include "platform/sys/MailTransport.h"

#include <QString>

namespace kolvu {

// showDialog: the message opens in the user's mail program; otherwise it is sent
// in the background, and with confirm a notice says so. Attachment 2 counts only
// with attachment 1. Errors are shown in boxes; nothing is returned.
void SendMapiMail(const QString& subject, const QString& body, const QString& senderName,
                  const QString& senderAddress, const QString& recipientName, const QString& recipientAddress,
                  const QString& attachPath1, const QString& attachName1, const QString& attachPath2,
                  const QString& attachName2, bool showDialog, bool confirm);
void SendMapiMail(const sys::MailMessage& message, bool showDialog, bool confirm);

// The mail mode of the settings (`vorgaben.MailMitClient`): 1 shown in the mail
// program, 2 sent in the background with a notice, 3 sent silently. False, and
// no mail, for any other value.
bool mailModeFlags(int mode, bool* showDialog, bool* confirm);
// Sends the message as the mode says; false when the mode sends no mail.
bool SendMailInMode(int mode, const sys::MailMessage& message);

// The error text shown for a result; empty for success and for results that show nothing.
QString mailResultText(sys::MailResult result);

} // namespace kolvu
