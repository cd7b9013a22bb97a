/*
 * Tests QtDialogs, the Qt-widget side of message, input and file requests, plus the helpers
 * messageTextWidth and plainLines. Each dialog test first queues a check with whenUp and then
 * makes the blocking call. The check runs inside the dialog's modal loop once a dialog of the
 * wanted type is the active modal widget. It inspects the dialog and closes it by a click, a key
 * or accept, so the blocking call returns a value the test compares. TearDown sets language 1031
 * again, so language changes made by a test do not leak into later ones.
 */
#include "platform/ui/QtDialogs.h"

#include "platform/ui/UiTexts.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using kolvu::testing::later;
using kolvu::testing::uiApp;
using kolvu::testing::waitFor;

namespace {

// Runs the check on the modal dialog of the given type once it is up.
template <class D> void whenUp(std::function<void(D&)> check) {
    // check is captured by value because the queued lambda runs after whenUp has returned.
    later([check] {
        // qobject_cast filters by type, so only a dialog of type D ends the wait; a failing ASSERT
        // returns only from this lambda.
        ASSERT_TRUE(waitFor([] { return qobject_cast<D*>(QApplication::activeModalWidget()) != nullptr; }));
        check(*qobject_cast<D*>(QApplication::activeModalWidget()));
    });
}

QStringList buttonTexts(QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) {
        texts << button->text();
    }
    // Sorted, so comparisons do not depend on the order of buttons in the box.
    texts.sort();
    return texts;
}

QPushButton* buttonWithText(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    // nullptr when no button has that text.
    return nullptr;
}

class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { uiApp(); }
    void TearDown() override { kolvu::ui::setUiLanguage(1031); }
    kolvu::ui::QtDialogs dialogs;
};

TEST_F(QtDialogsTest, MessageBoxShowsPlainTextWithBreaksAndTheAskedButtons) {
    kolvu::MessageRequest request;
    request.type = kolvu::MsgType::Confirmation;
    request.caption = QStringLiteral("Falsche Eingabe");
    // Markup plus both break orders: the box is expected to show the tags literally and turn
    // "\n\r" and "\r\n" into a single "\n" each.
    request.text =
        QStringLiteral("<b>Ungültiger Code</b>\n\rGesucht wurde in ISBN\r\nSoll ein Buch angelegt werden?");
    request.buttons = kolvu::Yes | kolvu::No;
    // No as default is expected to show as the default "Nein" button while "Ja" is clicked.
    request.defaultButton = kolvu::No;
    whenUp<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Falsche Eingabe"));
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(
            box.text(),
            QStringLiteral("<b>Ungültiger Code</b>\nGesucht wurde in ISBN\nSoll ein Buch angelegt werden?"));
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Nein"));
        buttonWithText(box, QStringLiteral("Ja"))->click();
    });
    EXPECT_EQ(dialogs.message(request), kolvu::Yes);
}

TEST_F(QtDialogsTest, TypedBoxWithoutCaptionCarriesItsTypesCaption) {
    struct Case {
        kolvu::MsgType type;
        int language;
        QString caption;
        QMessageBox::Icon icon;
    };
    const QString appTitle = QStringLiteral("Marbo Büchereiverwaltung");
    // A Plain box without a caption is expected to use this display name; it is cleared again
    // after the loop.
    QApplication::setApplicationDisplayName(appTitle);
    const Case cases[] = {
        {kolvu::MsgType::Information, 1031, QStringLiteral("Information"), QMessageBox::Information},
        {kolvu::MsgType::Warning, 1031, QStringLiteral("Warnung"), QMessageBox::Warning},
        {kolvu::MsgType::Error, 1031, QStringLiteral("Fehler"), QMessageBox::Critical},
        {kolvu::MsgType::Confirmation, 1031, QStringLiteral("Bestätigen"), QMessageBox::Question},
        {kolvu::MsgType::Warning, 1033, QStringLiteral("Warning"), QMessageBox::Warning},
        {kolvu::MsgType::Plain, 1031, appTitle, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        kolvu::ui::setUiLanguage(c.language);
        kolvu::MessageRequest request;
        request.type = c.type;
        request.text = QStringLiteral("Text");
        // c is captured by reference; this holds because message() blocks until the check has run.
        whenUp<QMessageBox>([&c](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), c.caption);
            EXPECT_EQ(box.icon(), c.icon);
            box.buttons().front()->click();
        });
        // A request with no buttons set is expected to answer Ok for its only button.
        EXPECT_EQ(dialogs.message(request), kolvu::Ok);
    }
    QApplication::setApplicationDisplayName({});
}

TEST_F(QtDialogsTest, ButtonTextsFollowTheLanguage) {
    const kolvu::Buttons all = kolvu::Ok | kolvu::Cancel | kolvu::Yes | kolvu::No | kolvu::Retry |
                               kolvu::Ignore | kolvu::All | kolvu::Help;
    struct Case {
        int language;
        QStringList texts;
    };
    const Case cases[] = {
        {1031,
         {QStringLiteral("Abbrechen"), QStringLiteral("Alle"), QStringLiteral("Hilfe"),
          QStringLiteral("Ignorieren"), QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("OK"),
          QStringLiteral("Wiederholen")}},
        {1033,
         {QStringLiteral("All"), QStringLiteral("Cancel"), QStringLiteral("Help"), QStringLiteral("Ignore"),
          QStringLiteral("No"), QStringLiteral("OK"), QStringLiteral("Retry"), QStringLiteral("Yes")}},
    };
    for (const Case& c : cases) {
        kolvu::ui::setUiLanguage(c.language);
        kolvu::MessageRequest request;
        request.buttons = all;
        request.text = QStringLiteral("?");
        // c.texts is sorted, so index 1 is "Alle" in German and "Cancel" in English, giving All or
        // Cancel below.
        const QString pressed = c.texts.at(1); // "Alle" / "Cancel"
        whenUp<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(buttonTexts(box), c.texts);
            buttonWithText(box, pressed)->click();
        });
        EXPECT_EQ(dialogs.message(request), c.language == 1031 ? kolvu::All : kolvu::Cancel);
    }
}

TEST_F(QtDialogsTest, EscapeAnswersCancelOrTheOnlyButtonOrNo) {
    struct Case {
        kolvu::Buttons buttons;
        kolvu::Button expected;
    };
    // Escape maps to Cancel when it is offered, otherwise to the only button, otherwise to No.
    const Case cases[] = {
        {kolvu::Yes | kolvu::No | kolvu::Cancel, kolvu::Cancel},
        {kolvu::Ok, kolvu::Ok},
        {kolvu::Yes | kolvu::No, kolvu::No},
    };
    for (const Case& c : cases) {
        kolvu::MessageRequest request;
        request.buttons = c.buttons;
        request.text = QStringLiteral("?");
        whenUp<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        // The button set is printed when a case fails.
        EXPECT_EQ(dialogs.message(request), c.expected) << c.buttons;
    }
}

TEST_F(QtDialogsTest, InputReturnsTheTextOrNothingAndHidesPasswords) {
    kolvu::InputRequest request;
    request.caption = QStringLiteral("Barcode");
    request.prompt = QStringLiteral("<i>Barcode</i> eingeben:");
    request.value = QStringLiteral("2000001");
    whenUp<QDialog>([](QDialog& dialog) {
        // The dialog's parts are found by the object names Prompt and Value.
        auto* prompt = dialog.findChild<QLabel*>(QStringLiteral("Prompt"));
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Value"));
        EXPECT_EQ(edit->text(), QStringLiteral("2000001"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        // The result is the typed text alone, so typing must replace the given value rather than
        // append to it.
        QTest::keyClicks(edit, QStringLiteral("2000001000017"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.input(request), std::optional<QString>(QStringLiteral("2000001000017")));

    request.password = true;
    request.value.clear();
    whenUp<QDialog>([](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Value"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, QStringLiteral("geheim"));
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    // Escape yields no value at all, not an empty string.
    EXPECT_EQ(dialogs.input(request), std::nullopt);
}

TEST_F(QtDialogsTest, SaveDialogAppendsTheDefaultSuffixAndOffersTheFilters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kolvu::FileRequest request;
    request.kind = kolvu::FileDialogKind::Save;
    request.caption = QStringLiteral("Export");
    request.directory = dir.path();
    request.fileName = QStringLiteral("Buecher");
    // The ";;"-separated filter is expected to become two name filters.
    request.filter = QStringLiteral("CSV-Austausch (*.CSV);;Alle Dateien (*)");
    request.defaultSuffix = QStringLiteral("CSV");
    whenUp<QFileDialog>([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{QStringLiteral("CSV-Austausch (*.CSV)"), QStringLiteral("Alle Dateien (*)")}));
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("Speichern"));
        EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("Abbrechen"));
        // Calling through QDialog& still reaches the virtual accept, so the file dialog's own
        // override runs.
        static_cast<QDialog&>(dialog).accept(); // what the Save button does
    });
    // "Buecher" gets the default suffix, giving Buecher.CSV in the chosen directory.
    EXPECT_EQ(dialogs.file(request), dir.filePath(QStringLiteral("Buecher.CSV")));

    whenUp<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    // A rejected file dialog answers an empty string.
    EXPECT_EQ(dialogs.file(request), QString());
}

TEST_F(QtDialogsTest, ALongLineWrapsAtItsWordsInsideTheBoxAndTheScreen) {
    kolvu::MessageRequest request;
    request.type = kolvu::MsgType::Warning;
    request.text =
        QStringLiteral("Die Internet-Buchabfrage ist nicht eingerichtet: Endpunkt, Zugangsschlüssel, "
                       "Signaturschlüssel und Partner-Tag des Webdienstes fehlen in den "
                       "Benutzereinstellungen. Bitte tragen Sie sie ein.");
    whenUp<QMessageBox>([](QMessageBox& box) {
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        // Pending layout events run first, so the sizes measured below are final.
        QApplication::processEvents();
        const QRect screen = box.screen()->availableGeometry();
        EXPECT_LE(box.frameGeometry().width(), screen.width());
        EXPECT_TRUE(screen.contains(box.frameGeometry()));
        // The whole text is shown: the label is as wide as it asks and tall enough for its lines.
        EXPECT_TRUE(label->wordWrap());
        EXPECT_GE(label->width(), label->minimumWidth());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        // A height above one and a half lines means the label needs at least two lines.
        EXPECT_GT(label->heightForWidth(label->width()), label->fontMetrics().lineSpacing() * 3 / 2)
            << "the line is wrapped";
        box.buttons().first()->click();
    });
    // The answer is ignored; only the layout is checked.
    dialogs.message(request);
}

// messageTextWidth(widest, available, screen) returns the width for the message text; the row
// comments give each case's reasoning, and a short line keeps its width plus 2, as 300 gives 302.
TEST(MessageTextWidth, NeverWiderThanTheBoxCanGrowOnAnyScreen) {
    struct Case {
        int widest, available, screen, expected;
    } cases[] = {
        {300, 1600, 1600, 302},  // a short line as it is
        {1400, 1920, 1920, 840}, // a long one: the box stops at 1000 pixels, the text leaves it room
        {1400, 1600, 1600, 840}, // 1600 - 480 is more than 1000 too
        {1400, 1280, 1280, 640}, // 1280 - 480 = 800
        {1400, 1024, 1024, 682}, // a small screen: two thirds of it
        {1400, 800, 800, 533},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kolvu::ui::messageTextWidth(c.widest, c.available, c.screen), c.expected) << c.screen;
    }
}

// Each "\r\n" or "\n\r" pair becomes one "\n" and a lone "\r" becomes "\n" too; "a\n\r\rb" is one
// pair and one lone "\r", giving "a\n\nb". A trailing "\n" stays.
TEST(PlainLines, BothBreakOrdersAndLoneCarriageReturns) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\n\rb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\n\r\n\rb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\r\n\r\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\n\r\rb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n")},
        {QStringLiteral("kein Umbruch"), QStringLiteral("kein Umbruch")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kolvu::ui::plainLines(c.in), c.out) << c.in.toStdString();
    }
}

} // namespace
