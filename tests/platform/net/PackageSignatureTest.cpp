// The check of signed downloads: a signature made by the command-line tool the
// maker signs with, keys and signatures that must be refused, and files.

#include "platform/net/PackageSignature.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestSigning.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kolvu::net {
namespace {

// Made once with "openssl pkeyutl -sign -rawin" over kMessage; the private key was thrown away.
const char kPublicKey[] = "+WxLNcsaKui9D9r1cXXBfx0vO2ecT2Mh3vnFTEZS7gI=";
// A base64 signature of kMessage, checked against kPublicKey.
const char kSignature[] =
    "aFudJviSTAwVOAMjfl18p9PeKdGfE9xsrhvVCXw5kXhnDm6r6vnT1/oXLoOUzOhYH4k5h6gWU+HWJ4UFNdKLCA==";
const char kMessage[] = "Kolvu 2.998 Paket\n";

TEST(PackageSignatureTest, AcceptsASignatureOfTheMakersToolAndNothingChanged) {
    // The key text must decode to the 32 bytes of an Ed25519 public key.
    const QByteArray key = ed25519PublicKeyFromBase64(QString::fromLatin1(kPublicKey));
    ASSERT_EQ(key.size(), 32);
    const QByteArray signature = QByteArray::fromBase64(kSignature);
    EXPECT_TRUE(verifyEd25519(QByteArray(kMessage), signature, key).valid);

    QByteArray changed(kMessage);
    // Index 6 holds the first digit of the version. Changing it from 2 to 3 must make the same
    // signature fail with the mismatch reason.
    changed[6] = '3';
    const SignatureCheck check = verifyEd25519(changed, signature, key);
    EXPECT_FALSE(check.valid);
    EXPECT_EQ(check.reason, QStringLiteral("Die Signatur passt nicht zur Datei."));
}

// One row of the key table, named for the test, with the byte count expected back.
struct KeyCase {
    const char* name;
    const char* text;
    int bytes; // 0: refused
};

class PublicKeyTextTest : public ::testing::TestWithParam<KeyCase> {};

// A key wrapped with spaces and line breaks is still read. An empty, shortened or non-base64 text
// gives an empty result.
TEST_P(PublicKeyTextTest, TakesOnlyThirtyTwoBytesOfBase64) {
    EXPECT_EQ(ed25519PublicKeyFromBase64(QString::fromLatin1(GetParam().text)).size(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PublicKeyTextTest,
    ::testing::Values(KeyCase{"plain", "+WxLNcsaKui9D9r1cXXBfx0vO2ecT2Mh3vnFTEZS7gI=", 32},
                      KeyCase{"wrapped", " +WxLNcsaKui9D9r1cXXB\n fx0vO2ecT2Mh3vnFTEZS7gI= ", 32},
                      KeyCase{"empty", "", 0}, KeyCase{"short", "+WxLNcsaKui9D9r1cXXBfx0vO2ec", 0},
                      KeyCase{"notBase64", "+WxLNcsaKui9D9r1cXXBfx0vO2ecT2Mh3vnFTEZS7g!=", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes files through tempPath. maker signs the package, and stranger is a second key whose
// signatures must not pass for maker's key.
class SignedFileTest : public test::KolvuTest {
protected:
    // Writes bytes under name and returns the path; a failed open is reported, but the path is
    // still returned.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = tempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    test::SigningKey maker;
    test::SigningKey stranger;
    const QByteArray package = QByteArray(300 * 1024, 'p');
};

TEST_F(SignedFileTest, RefusesEveryFileThatIsNotSignedByTheGivenKey) {
    const QString file = write(QStringLiteral("Update.deb"), package);
    struct Case {
        const char* name;
        QByteArray signature; // empty: no signature file
        QByteArray key;
        const char* reason; // empty: valid
    };
    const Case cases[] = {
        {"signedByTheMaker", maker.sign(package), maker.publicKey(), ""},
        {"signedByAStranger", stranger.sign(package), maker.publicKey(),
         "Die Signatur passt nicht zur Datei."},
        {"signatureOfAnotherFile", maker.sign("other"), maker.publicKey(),
         "Die Signatur passt nicht zur Datei."},
        {"cutSignature", maker.sign(package).left(40), maker.publicKey(), "nicht die Form"},
        {"noSignatureFile", {}, maker.publicKey(), "keine Signatur"},
        {"noKey", maker.sign(package), {}, "kein gültiger Schlüssel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The signature file is removed before each case, so the noSignatureFile case does not
        // find the previous case's file.
        const QString signature = tempPath(QStringLiteral("Update.deb.sig"));
        QFile::remove(signature);
        if (!c.signature.isEmpty()) {
            write(QStringLiteral("Update.deb.sig"), c.signature);
        }
        // The 1 MiB limit is above the 300 KiB package, so size is never the reason in these
        // cases.
        const SignatureCheck check = verifyFileSignature(file, signature, c.key, 1024 * 1024);
        // A case is valid exactly when its reason is empty, and the reason text only has to be
        // contained in the one returned.
        EXPECT_EQ(check.valid, QByteArray(c.reason).isEmpty());
        EXPECT_TRUE(check.reason.contains(QString::fromUtf8(c.reason))) << check.reason.toStdString();
    }
}

TEST_F(SignedFileTest, RefusesAFileOverTheLimitWithoutReadingIt) {
    const QString file = write(QStringLiteral("Update.deb"), package);
    const QString signature = write(QStringLiteral("Update.deb.sig"), maker.sign(package));
    // The limit is inclusive: a file of exactly the limit passes, and a limit one byte smaller is
    // refused with a reason mentioning größer.
    EXPECT_TRUE(verifyFileSignature(file, signature, maker.publicKey(), package.size()).valid);
    const SignatureCheck check = verifyFileSignature(file, signature, maker.publicKey(), package.size() - 1);
    EXPECT_FALSE(check.valid);
    EXPECT_TRUE(check.reason.contains(QStringLiteral("größer")));
}

} // namespace
} // namespace kolvu::net
