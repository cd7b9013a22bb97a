/*
 * Runs the update dialog. Button1Click fetches the version text and compares it with the
 * database's versions; when an update exists, downloadPackage fetches the package and its
 * signature into the temporary folder and verifies them. Button2Click verifies again, copies the
 * package to a kept folder and ends the program. Every transfer goes through download, which
 * resets the cancel flag and timer, feeds ShowDownloadProgress and sets m_busy. A close during a
 * transfer only cancels it, and closingAfterTransfer closes the form afterwards. With
 * AntolinDownload, activation fetches the title list instead, read later through antolinList.
 */
#include "shell/update/TfrmUpdate.h"

#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "common/SystemRoutines.h"
#include "common/TextRoutines.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Placeholders.h"
#include "platform/core/Text.h"
#include "platform/db/Errors.h"
#include "platform/net/PackageSignature.h"
#include "platform/sys/Shell.h"
#include "platform/ui/Controls.h"
#include "shell/update/DownloadProgress.h"
#include "shell/update/UpdateInfo.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// Shared by the failed signature download and the failed checks in downloadPackage and
// Button2Click, so every refusal is worded the same way.
QString refusedText(const QString& reason) {
    return S(60736, reason);
}

} // namespace

TfrmUpdate::TfrmUpdate(TdmVudadov& dataModule, CommandRegistry* commands, QWidget* parent)
    : ui::Form(parent), m_dm(dataModule), m_commands(commands) {
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(utf8("Update herunterladen"));
    buildControls();
}

TfrmUpdate::~TfrmUpdate() = default;

void TfrmUpdate::buildControls() {
    resize(460, 200);
    auto* outer = new QVBoxLayout(this);
    Label1 = ui::makeLabel(
        this, QStringLiteral("Label1"),
        utf8("Klicken Sie auf \"Start\" um nach neuen Update zu suchen und diese herunterzuladen..."));
    Label1->setWordWrap(true);
    outer->addWidget(Label1);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // A 0 to 100 range matches the percent from downloadStep. ShowDownloadProgress switches to
    // 0..0, a busy bar, when no length is announced.
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    outer->addWidget(Gauge1);
    lblBytes = ui::makeLabel(this, QStringLiteral("lblBytes"));
    outer->addWidget(lblBytes);

    auto* times = new QGridLayout;
    Label2 = ui::makeLabel(this, QStringLiteral("Label2"), utf8("bisherige Zeit:"));
    lblBisher = ui::makeLabel(this, QStringLiteral("lblBisher"));
    Label3 = ui::makeLabel(this, QStringLiteral("Label3"), utf8("noch benötigte Zeit:"));
    lblUebrig = ui::makeLabel(this, QStringLiteral("lblUebrig"));
    times->addWidget(Label2, 0, 0);
    times->addWidget(lblBisher, 0, 1);
    times->addWidget(Label3, 1, 0);
    times->addWidget(lblUebrig, 1, 1);
    // The empty third column takes the extra width, so the labels and times stay packed at the
    // left.
    times->setColumnStretch(2, 1);
    outer->addLayout(times);
    outer->addStretch(1);

    auto* buttons = new QHBoxLayout;
    Button1 = ui::makeButton(this, QStringLiteral("Button1"), utf8("Start"));
    Button2 = ui::makeButton(this, QStringLiteral("Button2"), utf8("installieren"));
    Button3 = ui::makeButton(this, QStringLiteral("Button3"), utf8("abbrechen"));
    buttons->addStretch(1);
    for (QPushButton* button : {Button1, Button2, Button3}) {
        buttons->addWidget(button);
    }
    outer->addLayout(buttons);
    // Button2 is enabled only while a verified package waits; setTransferControls, deletePackage
    // and downloadPackage keep it so.
    Button2->setEnabled(false);
    setCancelButton(Button3);
    connect(Button1, &QPushButton::clicked, this, &TfrmUpdate::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmUpdate::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmUpdate::Button3Click);
}

QString TfrmUpdate::tempFile(const char* name) {
    // The same name always gives the same path, which lets verifyPackage, deletePackage and
    // Button2Click find the files downloadPackage wrote.
    return GetTempDirectory() + QLatin1String(name);
}

// ---- Showing and closing --------------------------------------------------------

void TfrmUpdate::formShow() {
    centreOnDesktop();
    // Cleared so that the first activation of this showing runs FormActivate's work again.
    m_activated = false;
}

void TfrmUpdate::formActivate() {
    // Deferred by one event-loop turn, so the work starts after the activation has finished rather
    // than inside it.
    QTimer::singleShot(0, this, &TfrmUpdate::FormActivate);
}

bool TfrmUpdate::formCloseQuery() {
    if (m_busy) {
        // The transfer ends at once; the form closes when it has.
        m_cancelled = true;
        m_closeWanted = true;
        m_cancel.cancel();
        // Refusing the close keeps the form alive while the fetch is still running;
        // closingAfterTransfer repeats the close afterwards.
        return false;
    }
    return true;
}

bool TfrmUpdate::closingAfterTransfer() {
    if (!m_closeWanted) {
        return false;
    }
    // Queued because the caller is still returning from the transfer. m_busy is already false by
    // then, so formCloseQuery lets this close pass.
    QTimer::singleShot(0, this, &QWidget::close);
    return true;
}

void TfrmUpdate::FormActivate() {
    // Once per showing: a message box that closes activates the form again, and
    // its work runs the event loop.
    if (m_activated) {
        return;
    }
    m_activated = true;
    int language = LanguageGerman;
    // If the guarded read does not complete, the German default is applied.
    db::guarded([&] { language = m_dm.GetSprache(); });
    applyLanguage(this, language);
    Gauge1->setValue(0);
    if (AntolinDownload) {
        downloadAntolinList();
        return;
    }
    // Without an update address there is nothing to check, so the form says so and closes.
    if (update::versionTextUrl().isEmpty()) {
        showInfo(update::noUpdateServerText());
        close();
        return;
    }
    // The check starts at once, as if Start had been clicked.
    Button1Click();
    // Set when no newer version exists or the user cancelled; the form then closes.
    if (m_cancelled) {
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// ---- Downloads ------------------------------------------------------------------

void TfrmUpdate::setTransferControls(bool running) {
    m_busy = running;
    Button1->setEnabled(!running);
    // Install is allowed only when idle and a verified package waits.
    Button2->setEnabled(!running && m_packageReady);
}

void TfrmUpdate::ShowDownloadProgress(int code, qint64 received, qint64 total) {
    // While m_cancelled is set, any running-stage report aborts the transfer instead of updating
    // the display.
    const DownloadStep step = downloadStep(code, m_cancelled, received, total);
    if (step.abort) {
        m_cancel.cancel();
        return;
    }
    if (step.status) {
        Label1->setText(*step.status);
    }
    if (step.percent) {
        const bool known = *step.percent >= 0;
        // The range is only reset when the length becomes known or unknown, so the busy bar is not
        // restarted on every report.
        if (known != m_percentKnown) {
            m_percentKnown = known;
            // Without an announced length the bar only shows that the download runs.
            Gauge1->setRange(0, known ? 100 : 0);
        }
        if (known) {
            Gauge1->setValue(*step.percent);
        }
    }
    // Byte and time labels change only on Downloading reports; the other stages leave them as they
    // are.
    if (DownloadStatus(code) != DownloadStatus::Downloading) {
        return;
    }
    lblBytes->setText(total > 0 ? S(60737, net::byteSizeText(received), net::byteSizeText(total))
                                : net::byteSizeText(received));
    const qint64 elapsed = m_started.elapsed() / 1000;
    lblBisher->setText(MinutesSecondsText(elapsed, false));
    // The estimate is refreshed only at 0, 10, 20 … percent, so it does not jump on every report.
    // At 30 percent after 45 s it shows 70 × 1.5 = 105 s.
    if (step.percent && *step.percent >= 0 && remainingShownAt(*step.percent)) {
        lblUebrig->setText(MinutesSecondsText(remainingSecondsAt(elapsed, *step.percent), false));
    }
}

net::Response TfrmUpdate::download(const QString& url, const QString& targetFile, qint64 maxBytes,
                                   int totalMs) {
    net::Request request;
    request.url = url;
    request.targetFile = targetFile;
    request.maxBytes = maxBytes;
    request.connectTimeoutMs = m_timeouts.connectMs;
    request.totalTimeoutMs = totalMs;
    // Only file downloads get a stall limit. The version text, with no target file and read into
    // the body, relies on its total limit.
    request.stallTimeoutMs = targetFile.isEmpty() ? 0 : m_timeouts.stallMs;
    // A fresh flag for each transfer, so a cancel of an earlier transfer does not stop this one.
    m_cancel = net::CancelFlag();
    m_started.start();
    // Each transfer starts with a determinate bar; the first report without a known length
    // switches it to busy.
    m_percentKnown = true;
    Gauge1->setRange(0, 100);
    lblBytes->clear();
    lblBisher->clear();
    lblUebrig->clear();
    setTransferControls(true);
    // The fetch callback carries no stage, so the stages are produced here: Connecting before the
    // fetch, BeginDownload on the first callback, Downloading on each callback and EndDownload on
    // success.
    ShowDownloadProgress(int(DownloadStatus::Connecting), 0, -1);
    bool begun = false;
    net::Response response = net::fetchResponsive(request, m_cancel, [&](qint64 received, qint64 total) {
        if (!begun) {
            begun = true;
            ShowDownloadProgress(int(DownloadStatus::BeginDownload), received, total);
        }
        ShowDownloadProgress(int(DownloadStatus::Downloading), received, total);
    });
    setTransferControls(false);
    if (response.ok()) {
        // received is passed as the total too, so the end report sets 100 and the bar returns to
        // determinate even when no length was announced.
        ShowDownloadProgress(int(DownloadStatus::EndDownload), response.received, response.received);
    }
    return response;
}

void TfrmUpdate::downloadAntolinList() {
    Button1->hide();
    Button2->hide();
    m_cancelled = false;
    m_antolinFile.reset();
    m_antolinError.clear();
    const QString url = update::antolinListUrl();
    if (url.isEmpty()) {
        m_antolinError = update::noAntolinServerText();
        close();
        return;
    }
    const QString folder = GetTempDirectory();
    const QString target = tempFile(update::kAntolinFile);
    Label1->setText(S(60738, folder));
    // Paints the folder text before the download starts.
    Label1->repaint();
    // An old list must never pass for the new one.
    QFile::remove(target);
    const net::Response response =
        download(url, target, update::kAntolinListMaxBytes, m_timeouts.fileTotalMs);
    if (response.ok()) {
        m_antolinFile = target;
        Button3->setText(S(60739));
        Label1->setText(S(60740, folder));
    } else if (response.failure != net::Failure::Cancelled) {
        m_antolinError = response.errorText;
        Label1->setText(response.errorText);
    }
    // A close wanted during the transfer is queued here. Otherwise Button3Click closes at once
    // because AntolinDownload is set, and the result stays readable through antolinList.
    if (closingAfterTransfer()) {
        return;
    }
    Button3Click();
}

// Reads only stored members, so it still works after the form has closed, which the title-list
// hook relies on.
std::optional<QString> TfrmUpdate::antolinList(QString* error) const {
    if (error) {
        *error = m_antolinError;
    }
    return m_antolinFile;
}

void TfrmUpdate::Button1Click() {
    // A second check cannot start over a running transfer.
    if (m_busy) {
        return;
    }
    m_cancelled = false;
    m_packageReady = false;
    // Any earlier package is removed, so a stale one can never be installed after a new check.
    deletePackage();
    const QString url = update::versionTextUrl();
    if (url.isEmpty()) {
        showInfo(update::noUpdateServerText());
        return;
    }
    const net::Response response =
        download(url, {}, update::kVersionTextMaxBytes, m_timeouts.versionTextTotalMs);
    // The progress display is reset before the result is judged.
    Gauge1->setValue(0);
    Label1->clear();
    if (closingAfterTransfer()) {
        return;
    }
    Versions offered;
    // A version text that cannot be read, or only in part, says nothing about an update.
    if (!response.ok() || parseVersionText(response.body, &offered) != VersionTextResult::Ok) {
        showError(S(64692));
        return;
    }
    QString error;
    const std::optional<Versions> installed = installedVersions(m_dm, &error);
    if (!installed) {
        showError(error);
        return;
    }
    if (!updateAvailable(*installed, offered)) {
        showInfo(S(64693));
        // No update counts as a cancel: the form closes below and cancelled() reports it to the
        // opener.
        m_cancelled = true;
    } else if (downloadPackage()) {
        Label1->setText(S(60741));
    }
    if (m_cancelled) {
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool TfrmUpdate::downloadPackage() {
    // Without a key the package could never be checked: it is not even fetched.
    if (net::ed25519PublicKeyFromBase64(update::publicKeyText()).isEmpty()) {
        showError(S(64598) + S(60742, update::noKeyText()));
        return false;
    }
    const QString package = tempFile(update::kPackageFile);
    const QString signature = tempFile(update::kSignatureFile);
    // The signature is fetched only after the package has arrived, and it gets the shorter
    // version-text total limit.
    net::Response response =
        download(update::packageUrl(), package, update::kPackageMaxBytes, m_timeouts.fileTotalMs);
    if (response.ok()) {
        response = download(update::signatureUrl(), signature, update::kSignatureMaxBytes,
                            m_timeouts.versionTextTotalMs);
        // A failed signature download refuses the package at once. A cancel or a wanted close goes
        // on to the shared handling below instead.
        if (!response.ok() && response.failure != net::Failure::Cancelled && !m_closeWanted) {
            deletePackage();
            showError(refusedText(S(60743, response.errorText)));
            return false;
        }
    }
    Gauge1->setValue(0);
    // A close wanted during either download comes first, and the partial files are removed.
    if (closingAfterTransfer()) {
        deletePackage();
        return false;
    }
    // response belongs to whichever download ran last. A cancel stays silent; any other failure
    // shows the error.
    if (!response.ok()) {
        deletePackage();
        if (response.failure != net::Failure::Cancelled) {
            showError(S(60744, response.errorText));
        }
        return false;
    }
    QString reason;
    // verifyPackage deletes both files when the check fails, so no refused package stays behind.
    if (!verifyPackage(&reason)) {
        showError(refusedText(reason));
        return false;
    }
    m_packageReady = true;
    Button2->setEnabled(true);
    return true;
}

bool TfrmUpdate::verifyPackage(QString* reason) {
    // The key is read from the settings on each call, so the check before installing uses the
    // current key.
    const QByteArray key = net::ed25519PublicKeyFromBase64(update::publicKeyText());
    const net::SignatureCheck check = net::verifyFileSignature(
        tempFile(update::kPackageFile), tempFile(update::kSignatureFile), key, update::kPackageMaxBytes);
    if (!check.valid) {
        deletePackage();
        *reason = key.isEmpty() ? update::noKeyText() : check.reason;
    }
    return check.valid;
}

void TfrmUpdate::deletePackage() {
    QFile::remove(tempFile(update::kPackageFile));
    QFile::remove(tempFile(update::kSignatureFile));
    // Also clears the ready state, so Button2 stays disabled until a new package has been
    // verified.
    m_packageReady = false;
    Button2->setEnabled(false);
}

// ---- Installing -----------------------------------------------------------------

void TfrmUpdate::Button2Click() {
    // Ignores a click that arrives while a transfer runs or before a package is ready.
    if (m_busy || !m_packageReady) {
        return;
    }
    if (ask(S(64695), Yes | No, MsgType::Confirmation) != Yes) {
        return;
    }
    MessageRequest backup;
    backup.type = MsgType::Confirmation;
    backup.text = S(60745);
    backup.buttons = Ok;
    // The message offers only OK, so the backup that follows runs once it is dismissed.
    dialogs().message(backup);
    // Without a registry no backup runs, and installing goes on.
    if (m_commands) {
        m_commands->run(cmd::Datensicherung);
    }
    QString reason;
    // The files are checked again right before copying, since they have lain in the temporary
    // folder since the download.
    if (!verifyPackage(&reason)) {
        showError(refusedText(reason));
        return;
    }
    // The temporary folder goes with the program; the package must outlive it.
    const QString folder = update::keptPackageFolder();
    const QString kept = folder + QLatin1String(update::kPackageFile);
    // An earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(kept);
    if (!QFile::copy(tempFile(update::kPackageFile), kept)) {
        showError(S(60746, folder));
        return;
    }
    sys::shell().open(folder);
    showInfo(S(60747, folder, kept));
    // The temporary copies go, the dialog finishes with Ok, and endProgram asks the program to
    // quit.
    deletePackage();
    done(ui::ModalResult::Ok);
    emit endProgram();
}

// ---- Cancel ---------------------------------------------------------------------

void TfrmUpdate::Button3Click() {
    // The list download closes without asking; a running transfer is then stopped through
    // formCloseQuery.
    if (AntolinDownload) {
        close();
        return;
    }
    if (ask(S(64694), Yes | No, MsgType::Warning) != Yes) {
        return;
    }
    // A confirmed cancel lets formCloseQuery abort a running transfer and is reported by
    // cancelled().
    m_cancelled = true;
    close();
}

} // namespace kolvu
