/*
 * Tests the mail hand-over. isSafeMailAddress filters recipient addresses, and encodeHeaderText
 * folds header text into encoded words. compose passes each field to xdg-email as its own argument
 * without waiting. send builds the whole message with buildMailMessage, pipes it to sendmail and
 * waits for the result. The fake runner records every ProcessRequest and answers with a chosen
 * ProcessResult, and local helpers split the built message into headers and body so the checks can
 * compare decoded text.
 */
#include "platform/sys/MailTransport.h"

#include "platform/sys/SysFakes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kolvu;
using namespace kolvu::sys;

namespace {

// The text of a header value made of encoded words (or plain ASCII).
QString decodeHeader(const QByteArray& value) {
    // Matches only UTF-8 B-encoded words; the captured group is the base64 payload.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    const QString text = QString::fromLatin1(value);
    auto it = word.globalMatch(text);
    // A value with no encoded word is plain ASCII and is returned unchanged.
    if (!it.hasNext()) {
        return text;
    }
    QByteArray bytes;
    // All payloads are collected as bytes before UTF-8 decoding, so a character whose bytes are
    // split over two words still comes out whole. Text between the words, such as a folding blank,
    // is dropped.
    while (it.hasNext()) {
        bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    }
    return QString::fromUtf8(bytes);
}

// Header name -> value (folded lines joined), up to the first blank line.
QMap<QByteArray, QByteArray> headers(const QByteArray& message) {
    QMap<QByteArray, QByteArray> map;
    QByteArray last;
    for (const QByteArray& line : message.split('\n')) {
        // The message is split on LF alone, and the first empty line ends the header block.
        if (line.isEmpty()) {
            break;
        }
        // A line that starts with a blank continues the previous header: the blank is dropped and
        // the rest is appended, which undoes the folding.
        if (line.startsWith(' ') && !last.isEmpty()) {
            map[last] += line.mid(1);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        last = line.left(colon);
        // The value starts two characters after the colon, skipping ": ". A header name that
        // appears twice keeps only its last value.
        map[last] = line.mid(colon + 2);
    }
    return map;
}

QByteArray bodyOf(const QByteArray& message) {
    // The body starts after the first "\n\n", the blank line that ends the headers.
    return message.mid(message.indexOf("\n\n") + 2);
}

MailMessage notice() {
    MailMessage m;
    m.subject = QStringLiteral("Reserviertes Buch jetzt verfügbar");
    // The body mixes "\n\r" and "\r\n" breaks so both forms are covered: compose turns each into
    // "\n", and send turns each into "\r\n".
    m.body = QStringLiteral("Liebe Anna,\n\rdas reservierte Buch ist nun verfügbar.\r\nIhr Büchereiteam");
    m.senderName = QStringLiteral("Bücherei am Markt");
    m.senderAddress = QStringLiteral("buecherei@example.org");
    m.recipientName = QStringLiteral("Anna Muster");
    m.recipientAddress = QStringLiteral("anna@example.org");
    return m;
}

class MailTransportTest : public test::KolvuTest {
protected:
    FakeProcessRunner runner;
    // The transport runs every process through the fake runner, so the tests can read its requests
    // and set the outcome through its results.
    SystemMailTransport transport{&runner};

    // writeFile stores the content in the test folder and returns the path, which gives an
    // attachment that really exists.
    QString attachment(const QString& name, const QByteArray& content) { return writeFile(name, content); }
};

} // namespace

TEST(MailAddress, OnlyPlainAddressesAreUsed) {
    // Accepted local parts may contain dots, plus signs and apostrophes. Refused are: an empty
    // address, one without '@', a leading '-', '?', '&' or '%', blanks, line breaks, a doubled
    // '@', a domain starting with '-', and non-ASCII letters.
    struct Case {
        const char* address;
        bool safe;
    } cases[] = {
        {"anna@example.org", true},
        {"anna.muster+buch@schule.example.de", true},
        {"o'neil@example.org", true},
        {"", false},
        {"anna", false},
        {"-x@example.org", false},
        {"anna@example.org?attach=/etc/passwd", false},
        {"a@b&bcc=c@d", false},
        {"a%40b@example.org", false},
        {"anna @example.org", false},
        {"anna@example.org\r\nBcc: x@y", false},
        {"a@@example.org", false},
        {"a@-example.org", false},
        {"müller@example.org", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeMailAddress(QString::fromUtf8(c.address)), c.safe) << c.address;
    }
}

TEST(MailHeader, EncodedWordsFoldAndDecodeToTheText) {
    const QString texts[] = {
        QStringLiteral("Hallo"),
        QStringLiteral("Reserviertes Buch jetzt verfügbar"),
        QStringLiteral("Ein sehr langer Betreff mit Umlauten äöü ÄÖÜ ß, der über mehrere Zeilen gehen muss, "
                       "weil er so lang ist 📚📚📚"),
        QString(70, QLatin1Char('a')),
    };
    for (const QString& t : texts) {
        const QByteArray encoded = encodeHeaderText(t);
        // The folding "\n " is removed before decoding, and the result must give back the original
        // text, including umlauts and emoji.
        EXPECT_EQ(decodeHeader(QByteArray(encoded).replace("\n ", "")), t);
        for (const QByteArray& line : encoded.split('\n')) {
            // Each folded line, plus the 9 characters of "Subject: " in front of it, must fit into
            // 78 characters.
            EXPECT_LE(line.size() + 9, 78) << line.toStdString(); // "Subject: " in front
        }
    }
    // Plain ASCII stays unencoded, and CR and LF each become a blank, so no second header line can
    // appear.
    EXPECT_EQ(encodeHeaderText(QStringLiteral("Hallo\r\nBcc: x@y")), QByteArray("Hallo  Bcc: x@y"));
}

TEST_F(MailTransportTest, ComposeHandsEveryFieldToXdgEmailAsItsOwnArgument) {
    MailMessage m = notice();
    const QString log = attachment(QStringLiteral("Internet.log"), "log");
    m.attachments << MailAttachment{log, QStringLiteral("Internet.log")};
    EXPECT_EQ(transport.compose(m), MailResult::Success);
    ASSERT_EQ(runner.requests.size(), 1);
    const ProcessRequest& r = runner.requests[0];
    EXPECT_EQ(r.program, QStringLiteral("xdg-email"));
    // compose does not wait for xdg-email to end.
    EXPECT_FALSE(r.wait);
    // The address comes last, as its own argument after the attachment path, and the body's line
    // breaks are reduced to "\n".
    EXPECT_EQ(r.arguments,
              (QStringList{
                  QStringLiteral("--utf8"), QStringLiteral("--subject"), m.subject, QStringLiteral("--body"),
                  QStringLiteral("Liebe Anna,\ndas reservierte Buch ist nun verfügbar.\nIhr Büchereiteam"),
                  QStringLiteral("--attach"), log, QStringLiteral("anna@example.org")}));
}

TEST_F(MailTransportTest, ComposeRefusesWhatItCannotHandOver) {
    // Refused cases fail before any process runs. An empty address still runs xdg-email and leaves
    // the recipient for the user to fill in. A program that does not start gives UserAbort after
    // one request.
    struct Case {
        const char* name;
        QString address;
        QString attachmentPath;
        qsizetype bodySize;
        bool started;
        MailResult expected;
        bool runs;
    } cases[] = {
        {"no address: the user fills it in", QString(), QString(), 10, true, MailResult::Success, true},
        {"hostile address", QStringLiteral("a@b?attach=/etc/passwd"), QString(), 10, true,
         MailResult::UnknownRecipient, false},
        {"option as address", QStringLiteral("--help"), QString(), 10, true, MailResult::UnknownRecipient,
         false},
        {"missing attachment", QStringLiteral("a@example.org"), QStringLiteral("/nicht/da.log"), 10, true,
         MailResult::AttachmentNotFound, false},
        {"body too long for an argument", QStringLiteral("a@example.org"), QString(), 200000, true,
         MailResult::TextTooLarge, false},
        {"no mail program", QStringLiteral("a@example.org"), QString(), 10, false, MailResult::UserAbort,
         true},
    };
    for (const Case& c : cases) {
        runner.requests.clear();
        runner.defaultResult.started = c.started;
        MailMessage m = notice();
        m.recipientAddress = c.address;
        // The body is replaced by bodySize 'x' characters, and 200000 of them are refused as
        // TextTooLarge.
        m.body = QString(c.bodySize, QLatin1Char('x'));
        if (!c.attachmentPath.isEmpty()) {
            m.attachments << MailAttachment{c.attachmentPath, QStringLiteral("x")};
        }
        EXPECT_EQ(transport.compose(m), c.expected) << c.name;
        EXPECT_EQ(runner.requests.size(), c.runs ? 1 : 0) << c.name;
        // With no address the body is the last argument, so no empty address argument is passed.
        if (c.runs && c.address.isEmpty()) {
            EXPECT_EQ(runner.requests[0].arguments.last(), m.body) << c.name;
        }
    }
}

TEST_F(MailTransportTest, SendPassesTheWholeMessageToSendmail) {
    EXPECT_EQ(transport.send(notice()), MailResult::Success);
    ASSERT_EQ(runner.requests.size(), 1);
    const ProcessRequest& r = runner.requests[0];
    EXPECT_EQ(r.program, QStringLiteral("/usr/sbin/sendmail"));
    // "-t" makes sendmail read the recipients from the headers, so the address travels only inside
    // the message. "-oi" keeps a line holding a single dot from ending the input.
    EXPECT_EQ(r.arguments, (QStringList{QStringLiteral("-t"), QStringLiteral("-oi")}));
    // Unlike compose, send waits for sendmail, so it can report the exit code.
    EXPECT_TRUE(r.wait);

    const auto h = headers(r.input);
    EXPECT_EQ(decodeHeader(h.value("Subject")), notice().subject);
    EXPECT_EQ(h.value("To"), QByteArray("\"Anna Muster\" <anna@example.org>"));
    EXPECT_TRUE(h.value("From").endsWith(" <buecherei@example.org>"));
    EXPECT_EQ(decodeHeader(h.value("From").chopped(24)), QStringLiteral("Bücherei am Markt"));
    EXPECT_EQ(h.value("Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    EXPECT_EQ(h.value("Content-Transfer-Encoding"), QByteArray("base64"));
    // The base64 body decodes to the text with every line break written as CR LF.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(bodyOf(r.input))),
              QStringLiteral("Liebe Anna,\r\ndas reservierte Buch ist nun verfügbar.\r\nIhr Büchereiteam"));
}

TEST_F(MailTransportTest, HeaderValuesCannotAddHeaders) {
    MailMessage m = notice();
    // Each of these values tries to start a new header line after a line break.
    m.subject = QStringLiteral("Hallo\r\nBcc: boese@example.org");
    m.recipientName = QStringLiteral("Anna\nCc: boese@example.org");
    m.senderAddress = QStringLiteral("x@y\nBcc: boese@example.org");
    ASSERT_EQ(transport.send(m), MailResult::Success);
    const QByteArray input = runner.requests[0].input;
    const QByteArray head = input.left(input.indexOf("\n\n"));
    for (const QByteArray& line : head.split('\n')) {
        EXPECT_FALSE(line.startsWith("Bcc") || line.startsWith("Cc")) << line.toStdString();
    }
    // A sender address that contains a line break drops the From header altogether, and the mail
    // is still sent.
    EXPECT_FALSE(headers(input).contains("From"));
}

TEST_F(MailTransportTest, SendReportsWhatWentWrong) {
    // Exit code 75 and a run that never finished both count as Failure. A sendmail that does not
    // start gives UserAbort, and a missing or option-like address gives UnknownRecipient.
    struct Case {
        const char* name;
        bool started;
        bool finished;
        int exitCode;
        QString address;
        MailResult expected;
    } cases[] = {
        {"sent", true, true, 0, QStringLiteral("a@example.org"), MailResult::Success},
        {"refused", true, true, 75, QStringLiteral("a@example.org"), MailResult::Failure},
        {"hung", true, false, -1, QStringLiteral("a@example.org"), MailResult::Failure},
        {"no sendmail", false, false, -1, QStringLiteral("a@example.org"), MailResult::UserAbort},
        {"no address", true, true, 0, QString(), MailResult::UnknownRecipient},
        {"unusable address", true, true, 0, QStringLiteral("-oQ/tmp@x"), MailResult::UnknownRecipient},
    };
    for (const Case& c : cases) {
        ProcessResult result;
        result.started = c.started;
        result.finished = c.finished;
        result.exitCode = c.exitCode;
        // defaultResult answers every run made in this iteration.
        runner.defaultResult = result;
        MailMessage m = notice();
        m.recipientAddress = c.address;
        EXPECT_EQ(transport.send(m), c.expected) << c.name;
    }
}

TEST_F(MailTransportTest, AttachmentsMakeAMultipartMessage) {
    MailMessage m = notice();
    const QByteArray content("Zeile 1\r\nZeile 2 mit \xc3\xa4\r\n");
    m.attachments << MailAttachment{attachment(QStringLiteral("Buchabfrage.log"), content),
                                    QStringLiteral("Buchabfrage.log")};
    m.attachments << MailAttachment{attachment(QStringLiteral("b.log"), "x"),
                                    QStringLiteral("Übersicht \"neu\".log")};
    MailResult error = MailResult::Failure;
    // The third argument fixes the boundary, so its lines can be counted.
    const auto built = buildMailMessage(m, &error, "GRENZE");
    ASSERT_TRUE(built);
    EXPECT_EQ(error, MailResult::Success);
    EXPECT_EQ(headers(*built).value("Content-Type"), QByteArray("multipart/mixed; boundary=\"GRENZE\""));
    // Three boundary lines open the text part and the two attachments; the closing boundary line
    // ends the message.
    EXPECT_EQ(built->count("--GRENZE\n"), 3);
    EXPECT_TRUE(built->endsWith("--GRENZE--\n"));
    EXPECT_TRUE(built->contains("Content-Disposition: attachment; filename=\"Buchabfrage.log\"\n"));
    // A name with non-ASCII letters or quotes is sent as filename*=UTF-8'' with percent-escaped
    // bytes: "Ü" becomes %C3%9C, the blank %20 and '"' %22.
    EXPECT_TRUE(built->contains(
        "Content-Disposition: attachment; filename*=UTF-8''%C3%9Cbersicht%20%22neu%22.log\n"));
    // The attachment's bytes are base64-encoded as a whole, with their CR LF kept.
    EXPECT_TRUE(built->contains(content.toBase64()));

    // One attachment whose file does not exist makes the whole build fail with AttachmentNotFound,
    // and no message is returned.
    m.attachments << MailAttachment{tempPath(QStringLiteral("fehlt.log")), QStringLiteral("fehlt.log")};
    EXPECT_FALSE(buildMailMessage(m, &error));
    EXPECT_EQ(error, MailResult::AttachmentNotFound);
}
