/*
 * Tests how mail requests reach a recording transport, env().mail(), and which dialogs they raise,
 * using a dialog fake that must be told each expected message in advance. Mode 1 composes in the
 * mail program, mode 2 sends in the background with a confirmation, and mode 3 sends in the
 * background silently. Any other mode sends nothing and returns false. Failure results show their
 * own error text instead of a confirmation.
 */
#include "common/Mail.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kolvu;
using sys::MailResult;

namespace {

// expectExactMessage compares the whole text, so this constant must equal the shown message
// character for character.
const QString kConfirmation =
    QStringLiteral("E-Mail wurde an Mailprogramm übergeben. Bitte ggf. den Postausgang kontroliieren!");

sys::MailMessage notice() {
    sys::MailMessage m;
    m.subject = QStringLiteral("Reserviertes Buch jetzt verfügbar");
    m.body = QStringLiteral("Liebe Anna,\n\rdas Buch ist da.");
    m.recipientName = QStringLiteral("Anna Muster");
    m.recipientAddress = QStringLiteral("anna@example.org");
    return m;
}

class MailTest : public test::KolvuTest {};

} // namespace

TEST_F(MailTest, ModesDecideHowTheMailGoes) {
    struct Case {
        int mode;
        bool sent;
        bool composed;
        bool confirmed;
    } cases[] = {
        {1, true, true, false},   {2, true, false, true},   {3, true, false, false},
        {0, false, false, false}, {4, false, false, false}, {-1, false, false, false},
    };
    for (const Case& c : cases) {
        // Recorded calls and dialogs are cleared for each case, so the counts below belong to this
        // mode alone.
        env().mail().calls.clear();
        dialogs().clear();
        if (c.confirmed) {
            dialogs().expectExactMessage(MsgType::Information, kConfirmation);
        }
        EXPECT_EQ(SendMailInMode(c.mode, notice()), c.sent) << c.mode;
        ASSERT_EQ(env().mail().calls.size(), c.sent ? 1 : 0) << c.mode;
        if (c.sent) {
            EXPECT_EQ(env().mail().calls[0].composed, c.composed) << c.mode;
            EXPECT_EQ(env().mail().calls[0].message.subject, notice().subject);
        }
        // An empty pending list means every expected message was actually shown.
        EXPECT_TRUE(dialogs().pending().isEmpty()) << c.mode;
        EXPECT_EQ(dialogs().shown().size(), c.confirmed ? 1 : 0) << c.mode;
    }
}

TEST_F(MailTest, FieldsAndAttachmentsReachTheTransport) {
    // The arguments are subject, body, sender name and address, recipient name and address, and
    // then two path and name pairs for the attachments.
    SendMapiMail(QStringLiteral("Fehlerlog der Internet-Buchabfrage"), QStringLiteral("Text"),
                 QStringLiteral("Bücherei"), QStringLiteral("buecherei@example.org"),
                 QStringLiteral("Support"), QStringLiteral("support@example.org"),
                 QStringLiteral("/x/Internet.log"), QStringLiteral("Internet.log"),
                 QStringLiteral("/x/Buchabfrage.log"), QStringLiteral("Buchabfrage.log"), true, false);
    // The second attachment counts only together with the first.
    SendMapiMail(QStringLiteral("s"), QStringLiteral("b"), {}, {}, {}, QStringLiteral("a@example.org"), {},
                 {}, QStringLiteral("/x/b.log"), QStringLiteral("b.log"), true, false);
    ASSERT_EQ(env().mail().calls.size(), 2);
    const sys::MailMessage& m = env().mail().calls[0].message;
    EXPECT_EQ(m.senderName, QStringLiteral("Bücherei"));
    EXPECT_EQ(m.senderAddress, QStringLiteral("buecherei@example.org"));
    EXPECT_EQ(m.recipientName, QStringLiteral("Support"));
    EXPECT_EQ(m.recipientAddress, QStringLiteral("support@example.org"));
    ASSERT_EQ(m.attachments.size(), 2);
    EXPECT_EQ(m.attachments[1].path, QStringLiteral("/x/Buchabfrage.log"));
    EXPECT_EQ(m.attachments[1].name, QStringLiteral("Buchabfrage.log"));
    // The second call gave no first attachment, so its second one is dropped as well.
    EXPECT_TRUE(env().mail().calls[1].message.attachments.isEmpty());
}

TEST_F(MailTest, FailuresShowTheirTextAndNoConfirmation) {
    struct Case {
        MailResult result;
        const char* text;
    } cases[] = {
        {MailResult::UserAbort, "Benutzer hat Senden abgebrochen oder MAPI nicht installiert."},
        {MailResult::Failure, "Unbekannter Fehler."},
        {MailResult::LoginFailure, "Benutzerlogin (z.B. bei Outlook) fehlgeschlagen."},
        {MailResult::InsufficientMemory, "Nicht genug Speicher."},
        {MailResult::TooManyFiles, "Zu viele Dateien zum Anhängen."},
        {MailResult::TooManyRecipients, "Zu viele Empfänger angegeben."},
        {MailResult::AttachmentNotFound, "Datei zum Anhängen nicht gefunden"},
        {MailResult::AttachmentOpenFailure, "Datei zum Anhängen konnte nicht geöffnet werden."},
        {MailResult::UnknownRecipient,
         "Empfänger nicht in Adressbuch gefunden. (Nur möglich, wenn Emailadresse nicht angegeben.)"},
        {MailResult::BadRecipientType, "Empfängertyp nicht MAPI_TO, MAPI_CC oder MAPI_BCC."},
        {MailResult::TextTooLarge, "Text zu groß."},
        {MailResult::AmbiguousRecipient,
         "Empfänger nicht eindeutig. (Nur möglich, wenn Emailadresse nicht angegeben.)"},
    };
    // The dialogs are not cleared between cases, so each of the twelve results must add exactly
    // one error. Mode 2 would otherwise confirm, but a failure shows no confirmation.
    for (const Case& c : cases) {
        env().mail().result = c.result;
        dialogs().expectExactMessage(MsgType::Error, QString::fromUtf8(c.text));
        SendMailInMode(2, notice());
        EXPECT_TRUE(dialogs().pending().isEmpty()) << c.text;
    }
    EXPECT_EQ(dialogs().shown().size(), 12);
}

TEST_F(MailTest, ConfirmationOnlyForBackgroundMail) {
    // Shown in the mail program: no notice, even when one is asked for.
    SendMapiMail(notice(), true, true);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    // Success maps to an empty text, so there is nothing to show.
    EXPECT_EQ(mailResultText(MailResult::Success), QString());
}
