#include "common/PasswordHash.h"

#include "tests/support/QtPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kolvu;

namespace {
// Few iterations keep the tests quick; one test uses the real number.
constexpr int kQuick = 1000;
} // namespace

TEST(PasswordHash, FormAndCheck) {
    const QString stored = hashPassword(QStringLiteral("Geheim123"), kQuick);
    static const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$1000\\$[A-Za-z0-9+/]{22}==\\$[A-Za-z0-9+/]{43}=$"));
    EXPECT_TRUE(form.match(stored).hasMatch()) << stored.toStdString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Geheim123"), stored));
    EXPECT_FALSE(verifyPassword(QStringLiteral("geheim123"), stored));
    EXPECT_FALSE(verifyPassword(QString(), stored));
    EXPECT_LE(stored.size(), 100);
}

TEST(PasswordHash, EverySaltIsNew) {
    const QString a = hashPassword(QStringLiteral("x"), kQuick);
    const QString b = hashPassword(QStringLiteral("x"), kQuick);
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword(QStringLiteral("x"), a));
    EXPECT_TRUE(verifyPassword(QStringLiteral("x"), b));
}

TEST(PasswordHash, UmlautsMatchHoweverTheyWereTyped) {
    const QString composed = QStringLiteral("Müller");
    const QString decomposed = QStringLiteral("Mu\u0308ller");
    EXPECT_TRUE(verifyPassword(decomposed, hashPassword(composed, kQuick)));
}

TEST(PasswordHash, BadStoredValuesNeverMatch) {
    const QString good = hashPassword(QStringLiteral("pw"), kQuick);
    QString altered = good;
    // A character inside the hash: the last Base64 character before "=" also carries padding bits,
    // and changing only those leaves the decoded hash as it was.
    const qsizetype at = altered.size() - 6;
    altered[at] = altered[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QStringList parts = good.split(QLatin1Char('$'));
    const QString stored[] = {
        QString(),
        QStringLiteral("pw"),
        QStringLiteral("da}"), // a value scrambled the old way
        altered,
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(parts[2], parts[3]),
        QStringLiteral("pbkdf2-sha256$99999999$%1$%2").arg(parts[2], parts[3]),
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
    const QString stored = hashPassword(QStringLiteral("Bücherei"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kPasswordIterations)));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Bücherei"), stored));
}
