/*
 * Tests the stored password form "pbkdf2-sha256$count$salt$hash", its check and its limits.
 * hashPassword uses the process-wide count from passwordIterations(), which setPasswordIterations
 * changes, and a count of 0 restores kPasswordIterations. verifyPassword and isPasswordHash accept
 * only counts between half and twice the current one.
 */
#include "common/PasswordHash.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kolvu;

TEST(PasswordHash, FormAndCheck) {
    const QString stored = hashPassword(QStringLiteral("Geheim123"));
    // A 16-byte salt in Base64 is 22 characters plus "==", and a 32-byte hash is 43 characters
    // plus "=". The count in the pattern is the one the test environment set.
    static const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$1000\\$[A-Za-z0-9+/]{22}==\\$[A-Za-z0-9+/]{43}=$"));
    EXPECT_TRUE(form.match(stored).hasMatch()) << stored.toStdString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Geheim123"), stored));
    EXPECT_FALSE(verifyPassword(QStringLiteral("geheim123"), stored));
    EXPECT_FALSE(verifyPassword(QString(), stored));
    EXPECT_LE(stored.size(), 100);
}

// A fresh random salt for each call makes equal passwords store differently, while both still
// verify.
TEST(PasswordHash, EverySaltIsNew) {
    const QString a = hashPassword(QStringLiteral("x"));
    const QString b = hashPassword(QStringLiteral("x"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword(QStringLiteral("x"), a));
    EXPECT_TRUE(verifyPassword(QStringLiteral("x"), b));
}

TEST(PasswordHash, UmlautsMatchHoweverTheyWereTyped) {
    // The composed ü and u followed by a combining diaeresis must give the same hash, so passwords
    // are normalized before hashing.
    const QString composed = QStringLiteral("Müller");
    const QString decomposed = QStringLiteral("Mu\u0308ller");
    EXPECT_TRUE(verifyPassword(decomposed, hashPassword(composed)));
}

TEST(PasswordHash, BadStoredValuesNeverMatch) {
    const QString good = hashPassword(QStringLiteral("pw"));
    QString altered = good;
    // A character inside the hash: the last Base64 character before "=" also carries padding bits,
    // and changing only those leaves the decoded hash as it was.
    const qsizetype at = altered.size() - 6;
    // Swapping between A and B always changes the character, even when it was already A.
    altered[at] = altered[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QStringList parts = good.split(QLatin1Char('$'));
    // The cases are empty, plain text, a legacy value, a changed hash, a count of 0, another
    // algorithm, a short hash and a salt that is not Base64.
    const QString stored[] = {
        QString(),
        QStringLiteral("pw"),
        QStringLiteral("da}"), // a value scrambled the old way
        altered,
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(parts[2], parts[3]),
        QStringLiteral("pbkdf2-sha1$1000$%1$%2").arg(parts[2], parts[3]),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(parts[2], QStringLiteral("kurz")),
        QStringLiteral("pbkdf2-sha256$1000$!!$%1").arg(parts[3]),
    };
    for (const QString& s : stored) {
        EXPECT_FALSE(verifyPassword(QStringLiteral("pw"), s)) << s.toStdString();
    }
    EXPECT_FALSE(isPasswordHash(QStringLiteral("pw")));
}

TEST(PasswordHash, DefaultIterations) {
    // A count of 0 restores the built-in default.
    setPasswordIterations(0);
    EXPECT_EQ(passwordIterations(), kPasswordIterations);
    const QString stored = hashPassword(QStringLiteral("Bücherei"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kPasswordIterations)));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Bücherei"), stored));
}

namespace {

// A hash of pw made with this many iterations.
QString hashWith(int iterations) {
    // The previous count is restored, so the cases that follow still run with the test's own
    // count.
    const int current = passwordIterations();
    setPasswordIterations(iterations);
    const QString stored = hashPassword(QStringLiteral("pw"));
    setPasswordIterations(current);
    return stored;
}

} // namespace

// A row changed by hand cannot make a login run for seconds: only counts near the program's own pass.
TEST(PasswordHash, OnlyIterationCountsNearTheProgramsOwnAreAccepted) {
    const int own = kolvu::test::kTestPasswordIterations;
    ASSERT_EQ(passwordIterations(), own);
    struct Case {
        int iterations;
        bool accepted;
    };
    // The limits are inclusive with integer division: for an own count of 1000, 500 and 2000 pass,
    // while 499 and 2001 fail.
    const Case cases[] = {
        {own, true}, {own / 2, true}, {own * 2, true}, {own / 2 - 1, false}, {own * 2 + 1, false}, {1, false},
    };
    for (const Case& c : cases) {
        const QString stored = hashWith(c.iterations);
        ASSERT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(c.iterations)));
        EXPECT_EQ(isPasswordHash(stored), c.accepted) << c.iterations;
        EXPECT_EQ(verifyPassword(QStringLiteral("pw"), stored), c.accepted) << c.iterations;
    }
    // Counts that would take seconds or minutes are refused unread.
    const QStringList parts = hashPassword(QStringLiteral("pw")).split(QLatin1Char('$'));
    // These cases include a count beyond the int range, which must be refused as well, without
    // wrapping around.
    for (const char* count : {"10000000", "2147483647", "99999999999"}) {
        const QString stored =
            QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(QString::fromLatin1(count), parts[2], parts[3]);
        EXPECT_FALSE(isPasswordHash(stored)) << count;
        EXPECT_FALSE(verifyPassword(QStringLiteral("pw"), stored)) << count;
    }
}
