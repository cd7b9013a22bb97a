#pragma once
// Handing a mail to the user's mail program, or sending it through the local mail system.

#include "platform/sys/ProcessRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kolvu::sys {

struct MailAttachment {
    QString path;
    QString name; // the name the recipient sees
};

struct MailMessage {
    QString subject;
    QString body; // "\r\n", "\n\r" and "\n" all break a line
    QString senderName;
    QString senderAddress;
    QString recipientName;
    QString recipientAddress;
    QList<MailAttachment> attachments;
};

// The outcomes a mail can have; the numbers are those of the simple mail interface
// whose messages the program shows.
enum class MailResult : int {
    Success = 0,
    UserAbort = 1,
    Failure = 2,
    LoginFailure = 3,
    InsufficientMemory = 5,
    TooManyFiles = 9,
    TooManyRecipients = 10,
    AttachmentNotFound = 11,
    AttachmentOpenFailure = 12,
    UnknownRecipient = 14,
    BadRecipientType = 15,
    TextTooLarge = 18,
    AmbiguousRecipient = 21,
};

// Sends mails; the recording fake in SysFakes.h stands in for it in tests.
class MailTransport {
public:
    virtual ~MailTransport() = default;
    // Opens the message in the user's mail program for editing and sending.
    virtual MailResult compose(const MailMessage& message) = 0;
    // Sends the message without showing anything.
    virtual MailResult send(const MailMessage& message) = 0;
};

// compose: "xdg-email" (started detached; every field its own argument).
// send: the local "sendmail -t -oi" with the whole message on its standard input.
class SystemMailTransport final : public MailTransport {
public:
    // runner nullptr: the process-wide runner at the time of each call.
    explicit SystemMailTransport(ProcessRunner* runner = nullptr,
                                 QString sendmail = QStringLiteral("/usr/sbin/sendmail"));
    MailResult compose(const MailMessage& message) override;
    MailResult send(const MailMessage& message) override;

private:
    ProcessRunner& runner() const;
    ProcessRunner* m_runner;
    QString m_sendmail;
};

// An address that no program can read as an option or as extra mail fields:
// one "@", no blanks or line breaks, no "?", "&", "%" or leading "-".
bool isSafeMailAddress(const QString& address);
// A header value as RFC 2047 encoded words (UTF-8, Base64) when it is not plain
// ASCII, folded to lines of at most 78 characters; line breaks become blanks.
QByteArray encodeHeaderText(const QString& text);
// The whole message as the local mail system reads it (lines end in "\n"):
// UTF-8 text in Base64, attachments as a multipart message.
// std::nullopt with *error set when an attachment is missing or unreadable or the recipient is unusable.
std::optional<QByteArray> buildMailMessage(const MailMessage& message, MailResult* error,
                                           const QByteArray& boundary = {});

// The process-wide transport; never null (a SystemMailTransport unless one is set).
MailTransport& mailTransport();
// Sets the transport (not owned); nullptr restores the default.
void setMailTransport(MailTransport* transport);

} // namespace kolvu::sys
