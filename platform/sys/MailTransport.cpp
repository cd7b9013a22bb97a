/*
 * Turns a MailMessage either into an xdg-email command line (compose) or into a complete MIME text
 * piped to sendmail (send), both run through the process runner. The helpers flatten line breaks,
 * choose quoted or RFC 2047 header forms and Base64-encode the text and attachments in lines of 76
 * characters. compose and buildMailMessage check attachments first; buildMailMessage reads each
 * one again while building, so a file that becomes unreadable in between still fails cleanly.
 * current holds the process-wide transport that setMailTransport replaces.
 */
#include "platform/sys/MailTransport.h"

#include "platform/core/Global.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace kolvu::sys {

namespace {

ProcessWide<MailTransport, SystemMailTransport> current;

// One argument may not exceed the kernel's limit (128 KiB); stay well below it.
constexpr qsizetype kMaxArgumentBytes = 100000;
// send waits at most 60 seconds for sendmail; the runner then kills it, finished stays false and
// send returns Failure.
constexpr int kSendTimeoutMs = 60000;

// Each CR and LF becomes a blank, so a value can never start a new header line: "a\r\nb" becomes
// "a  b".
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The pairs are folded first, so each gives one line break rather than two; a lone CR left over
// then becomes LF. Example: "a\r\nb" gives "a\nb", not "a\n\nb".
QString lfLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Only printable ASCII 0x20 to 0x7e counts; a tab or any other control character does not. Empty
// text counts as plain.
bool plainAscii(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

// Base64 in lines of 76 characters, each ending in "\n".
QByteArray base64Lines(const QByteArray& data) {
    // Example: 100 input bytes give 136 Base64 characters, output as a line of 76 and a line of
    // 60, each ending in "\n". Empty input gives empty output.
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76) + '\n';
    }
    return out;
}

// An empty display name gives the bare address; a plain ASCII name of up to 60 characters is
// quoted with backslash and quote escaped, so Ann "A" becomes "Ann \"A\"" <address>; any other
// name becomes encoded words.
QByteArray mailbox(const QString& name, const QString& address) {
    const QString cleanName = oneLine(name).trimmed();
    if (cleanName.isEmpty()) {
        return address.toLatin1();
    }
    if (plainAscii(cleanName) && cleanName.size() <= 60) {
        QString quoted = cleanName;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return '"' + quoted.toLatin1() + "\" <" + address.toLatin1() + '>';
    }
    return encodeHeaderText(cleanName) + " <" + address.toLatin1() + '>';
}

// Example: "Bericht ü.pdf" is not plain ASCII and becomes filename*=UTF-8''Bericht%20%C3%BC.pdf.
QByteArray fileNameParameter(const QString& name) {
    if (plainAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\'))) {
        return "filename=\"" + name.toLatin1() + '"';
    }
    // RFC 2231: charset, empty language, percent-encoded UTF-8.
    return "filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

// Stops at the first bad attachment: a missing path or a folder gives AttachmentNotFound, an
// unreadable file AttachmentOpenFailure; no attachments gives Success.
MailResult checkAttachments(const MailMessage& message) {
    for (const MailAttachment& a : message.attachments) {
        QFileInfo info(a.path);
        if (!info.exists() || !info.isFile()) {
            return MailResult::AttachmentNotFound;
        }
        if (!info.isReadable()) {
            return MailResult::AttachmentOpenFailure;
        }
    }
    return MailResult::Success;
}

} // namespace

// The local part must begin with a letter, digit or listed symbol, never "-" or "."; the domain is
// dot-separated labels that begin and end with a letter or digit. Example: "-x@host" and "a
// b@host" fail, "a.b+c@host" passes; more than 254 characters fail before matching.
bool isSafeMailAddress(const QString& address) {
    static const QRegularExpression shape(QStringLiteral(
        "^[A-Za-z0-9!#$'*+/=^_`{|}~][A-Za-z0-9.!#$'*+/=^_`{|}~-]*"
        "@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return address.size() <= 254 && shape.match(address).hasMatch();
}

QByteArray encodeHeaderText(const QString& text) {
    const QString clean = oneLine(text);
    // Short printable ASCII is returned as is, without encoding.
    if (plainAscii(clean) && clean.size() <= 60) {
        return clean.toLatin1();
    }
    // Each encoded word holds at most 39 bytes (52 Base64 characters, 64 in all),
    // split between whole characters.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        // A surrogate pair is taken whole, so no chunk splits a character. Example: 30 two-byte
        // characters such as ü give 60 bytes, split after 19 characters (38 bytes, as a 20th would
        // make 40) and then 11 characters (22 bytes).
        qsizetype n = clean[i].isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = clean.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > 39) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
        // Skips the low surrogate already taken with its pair.
        i += n - 1;
    }
    if (!chunk.isEmpty()) {
        words << chunk;
    }
    QByteArray out;
    for (const QByteArray& w : words) {
        if (!out.isEmpty()) {
            // Each word after the first goes on a continuation line that starts with a blank,
            // which folds the header.
            out += "\n ";
        }
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

// Headers and parts are joined with bare "\n"; only the body text is put in CRLF form before
// Base64, so its line ends survive the encoding unchanged.
std::optional<QByteArray> buildMailMessage(const MailMessage& message, MailResult* error,
                                           const QByteArray& boundary) {
    auto failed = [error](MailResult r) -> std::optional<QByteArray> {
        if (error) {
            *error = r;
        }
        return std::nullopt;
    };
    if (!isSafeMailAddress(message.recipientAddress)) {
        return failed(MailResult::UnknownRecipient);
    }
    if (const MailResult r = checkAttachments(message); r != MailResult::Success) {
        return failed(r);
    }
    QByteArray out;
    // An unusable or empty sender address leaves out the From line entirely, sender name included.
    if (isSafeMailAddress(message.senderAddress)) {
        out += "From: " + mailbox(message.senderName, message.senderAddress) + '\n';
    }
    out += "To: " + mailbox(message.recipientName, message.recipientAddress) + '\n';
    out += "Subject: " + encodeHeaderText(message.subject) + '\n';
    out += "MIME-Version: 1.0\n";

    // Example: body "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc" before encoding.
    QString canonical = lfLines(message.body);
    canonical.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray textHeaders =
        "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: base64\n";
    const QByteArray textBody = base64Lines(canonical.toUtf8());
    // Without attachments the message is a single text part with no boundary.
    if (message.attachments.isEmpty()) {
        out += textHeaders + '\n' + textBody;
    } else {
        // A given boundary is used as is; otherwise a random 64-bit hex suffix is added, and since
        // "_" never occurs in Base64, no part body can contain the boundary.
        QByteArray b = boundary;
        if (b.isEmpty()) {
            b = "=_kolvu_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        }
        out += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n";
        out += "--" + b + '\n' + textHeaders + '\n' + textBody;
        for (const MailAttachment& a : message.attachments) {
            QFile file(a.path);
            // Failing here returns nothing at all, not a partly built message.
            if (!file.open(QIODevice::ReadOnly)) {
                return failed(MailResult::AttachmentOpenFailure);
            }
            // An empty shown name falls back to the file's own name.
            const QString name = a.name.isEmpty() ? QFileInfo(a.path).fileName() : oneLine(a.name);
            out += "--" + b + '\n';
            out += "Content-Type: application/octet-stream\n";
            out += "Content-Transfer-Encoding: base64\n";
            out += "Content-Disposition: attachment; " + fileNameParameter(name) + "\n\n";
            out += base64Lines(file.readAll());
        }
        out += "--" + b + "--\n";
    }
    if (error) {
        *error = MailResult::Success;
    }
    return out;
}

SystemMailTransport::SystemMailTransport(ProcessRunner* runner, QString sendmail)
    : m_runner(runner), m_sendmail(std::move(sendmail)) {}

// With no runner given, the process-wide one is looked up on each call, so a runner set later
// through setProcessRunner is used.
ProcessRunner& SystemMailTransport::runner() const {
    return m_runner ? *m_runner : processRunner();
}

MailResult SystemMailTransport::compose(const MailMessage& message) {
    // Attachments are checked before the address, so a missing file is reported even when the
    // address is also bad.
    if (const MailResult r = checkAttachments(message); r != MailResult::Success) {
        return r;
    }
    // Without an address the user fills one in; an unusable one is refused.
    if (!message.recipientAddress.isEmpty() && !isSafeMailAddress(message.recipientAddress)) {
        return MailResult::UnknownRecipient;
    }
    const QString body = lfLines(message.body);
    // Each goes to xdg-email as one argument; the body is measured after its line ends are folded
    // to LF.
    if (body.toUtf8().size() > kMaxArgumentBytes || message.subject.toUtf8().size() > kMaxArgumentBytes) {
        return MailResult::TextTooLarge;
    }
    ProcessRequest request;
    request.program = QStringLiteral("xdg-email");
    request.arguments << QStringLiteral("--utf8") << QStringLiteral("--subject") << oneLine(message.subject)
                      << QStringLiteral("--body") << body;
    for (const MailAttachment& a : message.attachments) {
        // An absolute path keeps a relative name beginning with "-" from being read as an option.
        request.arguments << QStringLiteral("--attach") << QFileInfo(a.path).absoluteFilePath();
    }
    if (!message.recipientAddress.isEmpty()) {
        // The address is passed last, and only when given; an empty one is left out of the
        // command.
        request.arguments << message.recipientAddress;
    }
    // The mail program may stay in front for as long as the user edits; it is not waited for.
    request.wait = false;
    // A program that cannot be started is reported as UserAbort; since nothing is waited for,
    // nothing after the start is known.
    return runner().run(request).started ? MailResult::Success : MailResult::UserAbort;
}

MailResult SystemMailTransport::send(const MailMessage& message) {
    MailResult error = MailResult::Failure;
    const std::optional<QByteArray> text = buildMailMessage(message, &error);
    // A refusal from buildMailMessage is returned as is, and no process is started.
    if (!text) {
        return error;
    }
    ProcessRequest request;
    request.program = m_sendmail;
    // -t: recipients from the headers; -oi: a line holding only "." does not end the message.
    request.arguments << QStringLiteral("-t") << QStringLiteral("-oi");
    request.input = *text;
    request.wait = true;
    request.timeoutMs = kSendTimeoutMs;
    const ProcessResult result = runner().run(request);
    if (!result.started) {
        return MailResult::UserAbort;
    }
    // Success needs a normal exit with code 0; a timeout, crash or nonzero exit gives Failure.
    return result.finished && result.exitCode == 0 ? MailResult::Success : MailResult::Failure;
}

MailTransport& mailTransport() {
    return current.get();
}

void setMailTransport(MailTransport* transport) {
    current.set(transport);
}

} // namespace kolvu::sys
