// The download form against the local test server: the check, the signed
// package and its refusal, installing, the cancel, stalled and cut-off
// downloads, and the Antolin list.

#include "shell/update/TfrmUpdate.h"
#include "commands/CommandIds.h"
#include "commands/CommandRegistry.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/UserSettingNames.h"
#include "platform/core/Settings.h"
#include "shell/update/UpdateInfo.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/support/LocalWebServer.h"
#include "tests/support/TestSigning.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::LocalWebServer;

const char kVersionPath[] = "/Software/Download/VersInfo.txt";
const char kPackagePath[] = "/Software/Download/UpdateBuch.deb";
const char kSignaturePath[] = "/Software/Download/UpdateBuch.deb.sig";
const char kListPath[] = "/all/downloads/antolingesamt.csv";

// Wraps a body as an octet-stream reply for the local server.
LocalWebServer::Reply plain(const QByteArray& body) {
    LocalWebServer::Reply reply;
    reply.body = body;
    reply.contentType = "application/octet-stream";
    return reply;
}

// A 404 with an HTML body, so a client that ignored the status would get text that is neither a
// version nor a package.
LocalWebServer::Reply notFound() {
    LocalWebServer::Reply reply = plain("<html>nicht da</html>");
    reply.status = 404;
    return reply;
}

class TfrmUpdateTest : public test::DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        exec(QStringLiteral("UPDATE vorgaben SET Version = 1.6, AppVersion = 2.997"));
        // Both endpoints point at the local server.
        setUpdateEndpoints(UpdateEndpoints{server.url({}), server.url({})});
        // Stores maker's public key as the update key, so only packages maker signs verify.
        setKey(maker.publicKeyBase64());
        commands = std::make_unique<CommandRegistry>(dm());
        // The backup action only counts its calls, so a test can see whether installing ran it.
        commands->addAction(cmd::Datensicherung, [this] { ++backups; });
        form = std::make_unique<TfrmUpdate>(dm(), commands.get());
        QObject::connect(form.get(), &TfrmUpdate::endProgram, [this] { ++ended; });
        // Short timeouts, 2 s to connect and 500 ms without data, let the stalled cases end
        // quickly.
        form->timeouts().connectMs = 2000;
        form->timeouts().stallMs = 500;
    }
    void TearDown() override {
        // The form is destroyed before the registry whose pointer it was given.
        form.reset();
        commands.reset();
        setUpdateEndpoints(std::nullopt);
        DataModuleTest::TearDown();
    }
    static void setKey(const QString& base64) { userSettings()->setValue(reg::UpdateKey(), base64); }
    // A newer program on the server, with its package signed by the key.
    void offerUpdate(const test::SigningKey& signer) {
        server.serve(QLatin1String(kVersionPath), plain("1.60\r\n2.998\r\n"));
        server.serve(QLatin1String(kPackagePath), plain(package));
        server.serve(QLatin1String(kSignaturePath), plain(signer.sign(package)));
    }
    // Counts the server's recorded requests for one path, for example to prove the package was
    // never fetched.
    int requestsOf(const char* path) const {
        int n = 0;
        for (const LocalWebServer::Seen& seen : server.requests()) {
            n += seen.path == QLatin1String(path) ? 1 : 0;
        }
        return n;
    }
    static bool exists(const char* name) { return QFile::exists(TfrmUpdate::tempFile(name)); }

    LocalWebServer server;
    test::SigningKey maker;
    // The ar archive magic followed by 200 KiB, enough to span several pieces of a slow stream and
    // to be cut off after 1000 bytes.
    const QByteArray package = QByteArray("!<arch>\n") + QByteArray(200 * 1024, 'd');
    std::unique_ptr<CommandRegistry> commands;
    std::unique_ptr<TfrmUpdate> form;
    int backups = 0;
    int ended = 0;
};

// With the same versions on the server, the exact "current" message is shown, the form counts as
// cancelled, and install stays off.
TEST_F(TfrmUpdateTest, SaysTheSoftwareIsCurrentAndDownloadsNothing) {
    server.serve(QLatin1String(kVersionPath), plain("1.60\r\n2.997\r\n"));
    dialogs().expectExactMessage(MsgType::Information, S(64693));
    form->Button1Click();
    EXPECT_TRUE(form->cancelled());
    EXPECT_EQ(requestsOf(kPackagePath), 0);
    EXPECT_FALSE(form->Button2->isEnabled());
}

// After a verified download, both buttons are on, the label asks for "installieren", the package
// is saved as Update.deb in the temp folder, and the signature was fetched once.
TEST_F(TfrmUpdateTest, DownloadsASignedPackageAndOffersToInstallIt) {
    offerUpdate(maker);
    form->Button1Click();
    EXPECT_FALSE(form->cancelled());
    EXPECT_TRUE(form->packageReady());
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_EQ(
        form->Label1->text(),
        QStringLiteral("Klicken Sie auf \"installieren\", wenn Sie das Update jetzt ausführen möchten."));
    EXPECT_TRUE(exists("Update.deb"));
    EXPECT_EQ(requestsOf(kSignaturePath), 1);
}

TEST_F(TfrmUpdateTest, ANewerVersionByATinyStepIsAnUpdate) {
    offerUpdate(maker);
    // 2.997001 is higher than 2.997 by 0.000001, and the comparison must not round that difference
    // away.
    server.serve(QLatin1String(kVersionPath), plain("1.60\r\n2.997001\r\n"));
    form->Button1Click();
    EXPECT_TRUE(form->packageReady());
}

struct BadVersionCase {
    const char* name;
    QByteArray text; // empty with status 404: not there
    int status;
};

class TfrmUpdateVersionTest : public TfrmUpdateTest, public ::testing::WithParamInterface<BadVersionCase> {};

// Each unreadable version text gives the exact error and fetches no package. The form is not
// cancelled, so the start button stays on for another try.
TEST_P(TfrmUpdateVersionTest, AVersionTextThatCannotBeReadSaysSoAndStaysOpen) {
    LocalWebServer::Reply reply = plain(GetParam().text);
    reply.status = GetParam().status;
    server.serve(QLatin1String(kVersionPath), reply);
    dialogs().expectExactMessage(MsgType::Error, S(64692));
    form->Button1Click();
    EXPECT_FALSE(form->cancelled());
    EXPECT_EQ(requestsOf(kPackagePath), 0);
    EXPECT_TRUE(form->Button1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, TfrmUpdateVersionTest,
                         ::testing::Values(BadVersionCase{"empty", "", 200},
                                           BadVersionCase{"oneLine", "1.60\r\n", 200},
                                           BadVersionCase{"notANumber", "1.60\r\nneueste\r\n", 200},
                                           BadVersionCase{"missing", "<html>404</html>", 404}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    bool stranger;    // signed by another key
    bool noSignature; // the server has none
    const char* reason;
};

class TfrmUpdateRefusalTest : public TfrmUpdateTest, public ::testing::WithParamInterface<RefusedCase> {};

// Both refusals delete the package and its .sig and leave install off; a later Button2Click ends
// nothing.
TEST_P(TfrmUpdateRefusalTest, APackageWithoutAValidSignatureIsRefusedAndDeleted) {
    const RefusedCase& c = GetParam();
    test::SigningKey stranger;
    offerUpdate(c.stranger ? stranger : maker);
    if (c.noSignature) {
        server.serve(QLatin1String(kSignaturePath), notFound());
    }
    dialogs().expectMessage(MsgType::Error,
                            QStringLiteral("wurde gelöscht und kann nicht installiert werden"));
    form->Button1Click();
    // Exactly one box is shown, so the refusal reason must be in that error itself.
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_TRUE(dialogs().shown().first().text.contains(QString::fromUtf8(c.reason)))
        << dialogs().shown().first().text.toStdString();
    EXPECT_FALSE(form->packageReady());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(exists("Update.deb"));
    EXPECT_FALSE(exists("Update.deb.sig"));
    form->Button2Click();
    EXPECT_EQ(ended, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TfrmUpdateRefusalTest,
                         ::testing::Values(RefusedCase{"wrongSignature", true, false,
                                                       "Die Signatur passt nicht zur Datei."},
                                           RefusedCase{"missingSignature", false, true, "keine Signatur"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key is a setting: without a valid one nothing is fetched that could not be checked.
TEST_F(TfrmUpdateTest, WithoutAValidKeyInTheSettingsNoPackageIsFetched) {
    offerUpdate(maker);
    // Three invalid keys are tried in turn against the same offered update.
    for (const char* key : {"", "kein Schlüssel", "AAAA"}) {
        SCOPED_TRACE(key);
        setKey(QString::fromUtf8(key));
        // Clearing the requests lets each key's attempt be checked on its own.
        server.clearRequests();
        dialogs().expectMessage(MsgType::Error, QStringLiteral("Signaturschluessel"));
        form->Button1Click();
        EXPECT_TRUE(dialogs().pending().isEmpty());
        // With nothing left pending, the last box shown is the queued error, and it begins with
        // the S(64598) text.
        EXPECT_TRUE(dialogs().shown().last().text.startsWith(S(64598)));
        // Neither the package nor its signature may be requested, since neither could be checked.
        for (const auto& request : server.requests()) {
            EXPECT_FALSE(request.path.contains(QStringLiteral("UpdateBuch"))) << request.path.toStdString();
        }
        EXPECT_FALSE(form->packageReady());
        EXPECT_FALSE(form->Button2->isEnabled());
        EXPECT_FALSE(exists("Update.deb"));
    }
}

TEST_F(TfrmUpdateTest, InstallingOffersTheBackupAndOpensTheFolderWithTheCheckedPackage) {
    offerUpdate(maker);
    form->Button1Click();
    ASSERT_TRUE(form->packageReady());
    // Yes to the install question, then the backup question runs the backup action once, and the
    // final box names the apt command.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64695), Yes);
    dialogs().expectExactMessage(MsgType::Confirmation,
                                 QStringLiteral("Vor dem Update bitte eine Datensicherung erstellen!"));
    dialogs().expectMessage(MsgType::Information, QStringLiteral("sudo apt install"));
    form->Button2Click();
    EXPECT_EQ(backups, 1);
    const QString folder = update::keptPackageFolder();
    // The package is copied to keptPackageFolder(), that folder is opened, and the final box names
    // the full path. endProgram fires once and no process is started.
    EXPECT_EQ(env().shell().opened, QStringList{folder});
    QFile kept(folder + QStringLiteral("Update.deb"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), package);
    EXPECT_TRUE(dialogs().shown().last().text.contains(folder + QStringLiteral("Update.deb")));
    EXPECT_EQ(ended, 1);
    // Nothing downloaded is started.
    EXPECT_TRUE(env().processes().requests.isEmpty());
}

TEST_F(TfrmUpdateTest, InstallingAnsweredNoDoesNothing) {
    offerUpdate(maker);
    form->Button1Click();
    dialogs().expectExactMessage(MsgType::Confirmation, S(64695), No);
    form->Button2Click();
    EXPECT_EQ(backups, 0);
    EXPECT_TRUE(env().shell().opened.isEmpty());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(form->packageReady());
}

TEST_F(TfrmUpdateTest, APackageChangedAfterTheDownloadIsRefusedAtInstalling) {
    offerUpdate(maker);
    form->Button1Click();
    ASSERT_TRUE(form->packageReady());
    // Appending one byte after the download means the signature check repeated at install time
    // must fail.
    QFile changed(TfrmUpdate::tempFile("Update.deb"));
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("x");
    changed.close();
    dialogs().expectExactMessage(MsgType::Confirmation, S(64695), Yes);
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("Datensicherung"));
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Die Signatur passt nicht zur Datei."));
    form->Button2Click();
    // The changed package is deleted, no folder is opened, and the program is not ended.
    EXPECT_FALSE(exists("Update.deb"));
    EXPECT_TRUE(env().shell().opened.isEmpty());
    EXPECT_EQ(ended, 0);
}

struct BrokenCase {
    const char* name;
    bool stall;
    const char* reason;
};

class TfrmUpdateBrokenDownloadTest : public TfrmUpdateTest,
                                     public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(TfrmUpdateBrokenDownloadTest, AStalledOrCutOffPackageLeavesNothingBehind) {
    offerUpdate(maker);
    LocalWebServer::Reply broken;
    // Stalled: pieces of 64 KiB come 5000 ms apart, far beyond the 500 ms stall limit. Cut off:
    // the first 1000 bytes are sent and the remaining bytes are marked as missing.
    if (GetParam().stall) {
        broken.streamBytes = 4 * 64 * 1024;
        broken.pieceDelayMs = 5000;
    } else {
        broken.body = package.left(1000);
        broken.missingBytes = package.size() - 1000;
    }
    server.serve(QLatin1String(kPackagePath), broken);
    dialogs().expectMessage(MsgType::Error,
                            QStringLiteral("Das Update konnte nicht heruntergeladen werden."));
    form->Button1Click();
    EXPECT_TRUE(dialogs().shown().last().text.contains(QString::fromUtf8(GetParam().reason)))
        << dialogs().shown().last().text.toStdString();
    EXPECT_FALSE(form->packageReady());
    EXPECT_FALSE(exists("Update.deb"));
    // A broken download is deleted before any signature request, so the .sig is never fetched.
    EXPECT_EQ(requestsOf(kSignaturePath), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TfrmUpdateBrokenDownloadTest,
                         ::testing::Values(BrokenCase{"stalled", true, "keine Daten"},
                                           BrokenCase{"cutOff", false, "Die Verbindung ist fehlgeschlagen"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TfrmUpdateTest, DuringADownloadStartAndInstallAreOffAndClosingWaitsForIt) {
    offerUpdate(maker);
    LocalWebServer::Reply slow;
    // Eight 64 KiB pieces, 100 ms apart, with the stall limit raised to 5000 ms, give a download
    // that runs but never stalls.
    slow.streamBytes = 8 * 64 * 1024;
    slow.pieceDelayMs = 100;
    server.serve(QLatin1String(kPackagePath), slow);
    form->timeouts().stallMs = 5000;
    form->show();
    bool seen = false;
    QTimer look;
    // The zero-interval timer only fires because Button1Click runs an event loop while
    // downloading. At the first progress it checks that both buttons are off, the byte label is
    // filled, and close() is refused.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!seen && form->transferRunning() && form->Gauge1->value() > 0) {
            seen = true;
            EXPECT_FALSE(form->Button1->isEnabled());
            EXPECT_FALSE(form->Button2->isEnabled());
            EXPECT_FALSE(form->lblBytes->text().isEmpty());
            EXPECT_FALSE(form->close());
            EXPECT_TRUE(form->isVisible());
        }
    });
    look.start(0);
    form->Button1Click();
    EXPECT_TRUE(seen);
    // The refused close is carried out once the download ends, and no package is kept.
    EXPECT_TRUE(test::waitFor([&] { return !form->isVisible(); }));
    EXPECT_FALSE(form->packageReady());
    EXPECT_FALSE(exists("Update.deb"));
}

TEST_F(TfrmUpdateTest, AConfirmedCancelStopsTheDownloadAndClosesTheForm) {
    offerUpdate(maker);
    LocalWebServer::Reply slow;
    slow.streamBytes = 8 * 64 * 1024;
    slow.pieceDelayMs = 100;
    server.serve(QLatin1String(kPackagePath), slow);
    form->timeouts().stallMs = 5000;
    form->show();
    QTimer press;
    bool pressed = false;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (!pressed && form->transferRunning() && form->Gauge1->value() > 0) {
            pressed = true;
            // Pressing Button3 mid-download asks the S(64694) warning, which is answered Yes.
            form->Button3->click();
        }
    });
    press.start(0);
    dialogs().expectExactMessage(MsgType::Warning, S(64694), Yes);
    form->Button1Click();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(form->cancelled());
    EXPECT_TRUE(test::waitFor([&] { return !form->isVisible(); }));
    EXPECT_FALSE(exists("Update.deb"));
    // The request count stays below 4 after the cancel.
    EXPECT_LT(server.requests().size(), 4);
}

TEST_F(TfrmUpdateTest, AnUnknownLengthShowsABusyBar) {
    // A total of -1 means unknown: maximum 0 turns the bar into a busy indicator, only the bytes
    // so far are shown, and the remaining time is blank.
    form->ShowDownloadProgress(5, 700 * 1024, -1);
    EXPECT_EQ(form->Gauge1->maximum(), 0);
    EXPECT_EQ(form->lblBytes->text(), QStringLiteral("700 KB"));
    EXPECT_TRUE(form->lblUebrig->text().isEmpty());
    // 512 KiB of 1 MiB sets the bar to 50 of 100 and the label to "512 KB von 1 MB".
    form->ShowDownloadProgress(5, 512 * 1024, 1024 * 1024);
    EXPECT_EQ(form->Gauge1->maximum(), 100);
    EXPECT_EQ(form->Gauge1->value(), 50);
    EXPECT_EQ(form->lblBytes->text(), QStringLiteral("512 KB von 1 MB"));
    EXPECT_EQ(form->lblBisher->text(), QStringLiteral("0:0"));
    // Reaching the total fills the bar and sets the success text.
    form->ShowDownloadProgress(6, 1024 * 1024, 1024 * 1024);
    EXPECT_EQ(form->Gauge1->value(), 100);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Download erfolgreich beendet..."));
}

TEST_F(TfrmUpdateTest, WithoutAServerTheFormSaysSo) {
    setUpdateEndpoints(UpdateEndpoints{});
    form->show();
    dialogs().expectMessage(MsgType::Information, QStringLiteral("kein Update-Server eingestellt"));
    // Without endpoints, activation shows the information box and hides the form before any
    // request.
    form->FormActivate();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TfrmUpdateTest, TheCheckRunsOncePerShowing) {
    server.serve(QLatin1String(kVersionPath), plain("1.60\r\n2.997\r\n"));
    dialogs().expectExactMessage(MsgType::Information, S(64693));
    // The version is requested exactly once for one modal showing.
    form->showModal();
    EXPECT_EQ(requestsOf(kVersionPath), 1);
}

// ---- The Antolin list -------------------------------------------------------------

struct ListCase {
    const char* name;
    int kind;          // 0 served, 1 not found, 2 stalled, 3 cut off
    const char* error; // empty: delivered
};

class TfrmUpdateListTest : public TfrmUpdateTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(TfrmUpdateListTest, DownloadsTheListOrReportsWhyNot) {
    const QByteArray list = "\"Autor\";\"Titel\"\r\n\"Lindgren, Astrid\";\"Pippi\"\r\n";
    // An old list must not pass for the new one.
    {
        QFile old(TfrmUpdate::tempFile("Antolin.csv"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alt");
    }
    LocalWebServer::Reply reply = plain(list);
    // Kind 0 keeps the plain list. Kind 2 streams 64 KiB pieces 5000 ms apart. Kind 3 sends the
    // list and marks 5000 more bytes as missing.
    switch (GetParam().kind) {
    case 1:
        reply = notFound();
        break;
    case 2:
        reply = {};
        reply.streamBytes = 4 * 64 * 1024;
        reply.pieceDelayMs = 5000;
        break;
    case 3:
        reply.missingBytes = 5000;
        break;
    }
    server.serve(QLatin1String(kListPath), reply);
    // With AntolinDownload set, activation fetches the list, both buttons are hidden, and the form
    // closes when done.
    form->AntolinDownload = true;
    form->show();
    form->FormActivate();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Button1->isHidden());
    EXPECT_TRUE(form->Button2->isHidden());
    QString error;
    // antolinList gives the file path on success, or nothing with the reason written to error.
    const std::optional<QString> file = form->antolinList(&error);
    // An empty error text in the table marks the delivered case.
    if (!*GetParam().error) {
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, TfrmUpdate::tempFile("Antolin.csv"));
        QFile written(*file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), list);
        // After a successful list, the third button reads "Weiter".
        EXPECT_EQ(form->Button3->text(), QStringLiteral("Weiter"));
    } else {
        EXPECT_FALSE(file);
        EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().error))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(TfrmUpdate::tempFile("Antolin.csv")));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TfrmUpdateListTest,
                         ::testing::Values(ListCase{"served", 0, ""}, ListCase{"notFound", 1, "Fehler 404"},
                                           ListCase{"stalled", 2, "keine Daten"},
                                           ListCase{"cutOff", 3, "Die Verbindung ist fehlgeschlagen"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TfrmUpdateTest, TheFormSpeaksTheProgramsLanguage) {
    server.serve(QLatin1String(kListPath), plain("\"Autor\";\"Titel\"\r\n"));
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    // Per the check below, 1033 is the English language and 1031 the German.
    for (const int language : {1033, 1031}) {
        dm().SetSprache(language);
        // The form is rebuilt after SetSprache so its texts are read in the new language.
        form = std::make_unique<TfrmUpdate>(dm(), commands.get());
        form->AntolinDownload = true;
        form->show();
        form->FormActivate();
        const bool english = language == 1033;
        EXPECT_EQ(form->windowTitle(),
                  english ? QStringLiteral("Download update") : QStringLiteral("Update herunterladen"));
        EXPECT_EQ(form->Label2->text(),
                  english ? QStringLiteral("Time so far:") : QStringLiteral("bisherige Zeit:"));
        EXPECT_EQ(form->Button3->text(), english ? QStringLiteral("Continue") : QStringLiteral("Weiter"));
        EXPECT_TRUE(
            form->Label1->text().startsWith(english ? QStringLiteral("The file has been downloaded to ")
                                                    : QStringLiteral("Datei wurde heruntergeladen nach ")))
            << form->Label1->text().toStdString();
    }
    // Restores the language setup so later tests see the default texts.
    unloadLanguageFile();
    setLanguageFolder({});
}

TEST_F(TfrmUpdateTest, CancellingTheListDownloadReportsNoError) {
    LocalWebServer::Reply slow;
    slow.streamBytes = 8 * 64 * 1024;
    slow.pieceDelayMs = 100;
    server.serve(QLatin1String(kListPath), slow);
    form->AntolinDownload = true;
    form->show();
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Pressing Button3 at the first progress of the list download cancels it without any
        // confirmation queued.
        if (form->transferRunning() && form->Gauge1->value() > 0) {
            form->Button3->click();
        }
    });
    press.start(0);
    form->FormActivate();
    EXPECT_TRUE(test::waitFor([&] { return !form->isVisible(); }));
    // error starts as "x", so the empty text afterwards shows that antolinList cleared it: a
    // cancel is no error.
    QString error = QStringLiteral("x");
    EXPECT_FALSE(form->antolinList(&error));
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
} // namespace kolvu
