/*
 * Exercises the scripted dialog provider on its own instance, whose failures land in a list
 * instead of failing the test. Expectations are answered in order, and every box is recorded with
 * its kind, type, caption, buttons, answer and whether it was expected. Text expectations match a
 * part of the message in either line-break order. Unexpected or mismatched boxes count as failures
 * and answer as if closed, and pending lists the expectations never met.
 */
#include "platform/core/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace kolvu;

namespace {

// A scripted provider of its own whose failures are collected, not reported.
class ScriptedDialogsTest : public ::testing::Test {
protected:
    ScriptedDialogs d{[this](const QString& m) { failures << m; }};
    QStringList failures;

    // Sends one message box through d, with Ok and no caption unless given.
    Button show(MsgType type, const QString& text, Buttons buttons = Ok, const QString& caption = {}) {
        MessageRequest r;
        r.type = type;
        r.text = text;
        r.buttons = buttons;
        r.caption = caption;
        return d.message(r);
    }
};

} // namespace

TEST_F(ScriptedDialogsTest, AnswersInOrderAndRecordsEveryBox) {
    // The expected text is only a part of the question shown, and the answer is recorded as the
    // text Yes.
    d.expectMessage(MsgType::Confirmation, QStringLiteral("gespeichert"), Yes);
    d.expectMessage(QStringLiteral("fertig"));
    EXPECT_EQ(show(MsgType::Confirmation, QStringLiteral("Sollen die Änderungen gespeichert werden?"),
                   Yes | No, QStringLiteral("Frage")),
              Yes);
    EXPECT_EQ(show(MsgType::Information, QStringLiteral("fertig")), Ok);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(d.pending().isEmpty());
    ASSERT_EQ(d.shown().size(), 2);
    const ShownBox& first = d.shown()[0];
    EXPECT_EQ(first.kind, BoxKind::Message);
    EXPECT_EQ(first.type, MsgType::Confirmation);
    EXPECT_EQ(first.caption, QStringLiteral("Frage"));
    EXPECT_EQ(first.buttons, Yes | No);
    EXPECT_EQ(first.answer, QStringLiteral("Yes"));
    EXPECT_TRUE(first.expected);
}

TEST_F(ScriptedDialogsTest, LineBreaksOfEitherOrderMatch) {
    // The first break is LF CR, the second CR LF.
    const QString shown = QStringLiteral("Zeile 1\n\rZeile 2\r\nZeile 3");
    struct Case {
        const char* part;
        bool exact;
    } cases[] = {{"Zeile 1\r\nZeile 2", false},
                 {"Zeile 1\nZeile 2\nZeile 3", false},
                 {"Zeile 1\nZeile 2\nZeile 3", true},
                 {"Zeile 1\r\nZeile 2\n\rZeile 3", true}};
    // Line breaks match in either order both for a part and for the whole text; each case queues
    // one expectation and uses it with one box.
    for (const Case& c : cases) {
        if (c.exact) {
            d.expectExactMessage(MsgType::Warning, QString::fromUtf8(c.part));
        } else {
            d.expectMessage(MsgType::Warning, QString::fromUtf8(c.part));
        }
        show(MsgType::Warning, shown);
        EXPECT_TRUE(failures.isEmpty()) << c.part;
        failures.clear();
    }
}

TEST_F(ScriptedDialogsTest, UnexpectedBoxesFailAndAnswerAsClosed) {
    // With nothing expected the box fails, naming its text, and answers Cancel as if closed.
    EXPECT_EQ(show(MsgType::Error, QStringLiteral("Fehler")), Cancel);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Fehler")));
    EXPECT_FALSE(d.shown().last().expected);

    // A box of another type than expected neither matches nor uses up the expectation.
    failures.clear();
    d.expectMessage(MsgType::Warning, QStringLiteral("Achtung"));
    EXPECT_EQ(show(MsgType::Information, QStringLiteral("Achtung")), Cancel);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(d.pending().size(), 1);

    failures.clear();
    // clear drops the unused Warning expectation, so the input and file requests that follow find
    // nothing and fail once each.
    d.clear();
    InputRequest input;
    input.prompt = QStringLiteral("Passwort");
    EXPECT_EQ(d.input(input), std::nullopt);
    EXPECT_EQ(d.file(FileRequest{}), QString());
    EXPECT_EQ(failures.size(), 2);
}

TEST_F(ScriptedDialogsTest, AnAnswerTheBoxDoesNotOfferFails) {
    d.expectMessage(QStringLiteral("Hinweis"), Yes);
    // Yes is not among the box's buttons, so the failure names Yes.
    show(MsgType::Information, QStringLiteral("Hinweis"), Ok);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Yes")));
}

TEST_F(ScriptedDialogsTest, InputAndFileAnswers) {
    d.expectInput(QStringLiteral("geheim"), QStringLiteral("Passwort"));
    d.expectInput(std::nullopt);
    d.expectFile(QStringLiteral("/tmp/a.csv"), QStringLiteral("Export"), FileDialogKind::Save);
    d.expectFile(QString());
    // Five expectations in order: two inputs, then three files, the last for an open dialog.
    d.expectFile(QStringLiteral("/tmp/b.csv"), {}, FileDialogKind::Open);

    InputRequest input;
    input.caption = QStringLiteral("Vorgaben");
    input.prompt = QStringLiteral("Bitte Passwort eingeben");
    EXPECT_EQ(d.input(input), QStringLiteral("geheim"));
    EXPECT_EQ(d.input(input), std::nullopt);

    FileRequest save;
    save.kind = FileDialogKind::Save;
    save.caption = QStringLiteral("Exportdatei speichern");
    save.fileName = QStringLiteral("ExportLeser.csv");
    EXPECT_EQ(d.file(save), QStringLiteral("/tmp/a.csv"));
    // The fourth expectation answers an empty path without a failure.
    EXPECT_EQ(d.file(save), QString());
    EXPECT_TRUE(failures.isEmpty());

    // The last one expects an open dialog.
    EXPECT_EQ(d.file(save), QString());
    // The Save request meets the Open expectation, fails and gets an empty path; all five requests
    // are still recorded, the file box with its file name as text.
    EXPECT_EQ(failures.size(), 1);
    ASSERT_EQ(d.shown().size(), 5);
    EXPECT_EQ(d.shown()[2].kind, BoxKind::File);
    EXPECT_EQ(d.shown()[2].text, QStringLiteral("ExportLeser.csv"));
    EXPECT_EQ(d.shown()[2].answer, QStringLiteral("/tmp/a.csv"));
}

TEST_F(ScriptedDialogsTest, PendingDescribesWhatDidNotAppear) {
    d.expectMessage(MsgType::Error, QStringLiteral("nie gezeigt"));
    d.expectInput(QStringLiteral("x"));
    const QStringList pending = d.pending();
    // Each pending entry names the type or kind in lower case, and the expected text.
    ASSERT_EQ(pending.size(), 2);
    EXPECT_TRUE(pending[0].contains(QStringLiteral("error")));
    EXPECT_TRUE(pending[0].contains(QStringLiteral("nie gezeigt")));
    EXPECT_TRUE(pending[1].contains(QStringLiteral("input")));
    // clear empties the expectations and the record of shown boxes.
    d.clear();
    EXPECT_TRUE(d.pending().isEmpty());
    EXPECT_TRUE(d.shown().isEmpty());
}
