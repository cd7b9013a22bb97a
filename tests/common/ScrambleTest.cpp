/*
 * Checks that ScrambleString and ScrambleSettingsPassword are their own inverses: scrambling a
 * text and then scrambling the result gives the text back and keeps its length. A non-empty text
 * always changes, and no character becomes NUL. ScrambleString is also pinned to fixed outputs,
 * because stored values depend on its table.
 */
#include "common/Scramble.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kolvu;

TEST(ScrambleString, ScramblingTwiceGivesTheTextBack) {
    const QString texts[] = {
        QString(),
        QStringLiteral("geheim"),
        QStringLiteral("Passwort mit Ümlaut und ß"),
        QString(200, QLatin1Char('x')), // longer than the table
        QStringLiteral("Bücher 📚 und 🦉"),
    };
    for (const QString& t : texts) {
        const QString s = ScrambleString(t);
        EXPECT_EQ(s.size(), t.size());
        EXPECT_EQ(ScrambleString(s), t);
        if (!t.isEmpty()) {
            EXPECT_NE(s, t);
        }
        // Each case also requires that no character scrambles to NUL, and that the emoji's
        // surrogate pairs stay valid UTF-16.
        EXPECT_FALSE(s.contains(QChar(0))) << t.toStdString();
        EXPECT_TRUE(s.isValidUtf16()) << t.toStdString();
    }
}

TEST(ScrambleString, TheTableStaysTheSame) {
    // Stored values depend on it: a changed table would make them unreadable.
    EXPECT_EQ(ScrambleString(QStringLiteral("abc")), QStringLiteral("da}"));
    const QString longText(145, QLatin1Char('A'));
    // For an all-A text, position 144 must scramble like position 0, which fixes how positions
    // past the table's length wrap around.
    EXPECT_EQ(ScrambleString(longText)[144], ScrambleString(longText)[0]);
}

TEST(ScrambleSettingsPassword, EveryPrintableCharacterComesBackAndNoneBecomesNul) {
    QString printable;
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        printable.append(QChar(c));
    }
    for (const QString& t : {printable, QStringLiteral("Kennwort Ä ö ß"), QString()}) {
        const QString s = ScrambleSettingsPassword(t);
        EXPECT_EQ(s.size(), t.size());
        EXPECT_EQ(ScrambleSettingsPassword(s), t);
        EXPECT_FALSE(s.contains(QChar(0))) << t.toStdString();
        if (!t.isEmpty()) {
            EXPECT_NE(s, t);
        }
    }
}
