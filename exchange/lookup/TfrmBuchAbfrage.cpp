/*
 * Looks up the copy currently selected in tblBuch at the product-data service, by barcode or ISBN.
 * When the service rejects the item id, it tries again by the copy's ISBN, and when nothing is
 * found it falls back to the local title list. The search panel shows progress, and the result
 * panel shows the found fields, with a cover picture and a memo holding the protocol and raw
 * answers. The user ticks fields and transfers them into the copy, which also stores the cover.
 * Each showing runs one lookup, guarded by m_running; a close during it cancels the request and
 * happens when the lookup returns. BildSpeichern fetches only a cover, with no form interaction
 * beyond an optional info box.
 */
#include "exchange/lookup/TfrmBuchAbfrage.h"

#include "common/Isbn.h"
#include "common/Mail.h"
#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "exchange/lookup/AntolinFallback.h"
#include "exchange/lookup/BookTransfer.h"
#include "exchange/lookup/PictureCache.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/sys/Shell.h"
#include "platform/ui/FormTranslator.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// The warning shown when the connection fails, with the transport error appended.
constexpr int kConnectionWarning = 60917;

// Writes the text to a file of the protocol folder that only the user can read.
void writePrivateFile(const QString& path, const QByteArray& bytes, bool append) {
    // Without append the file is truncated, so empty bytes just empty it. The owner-only
    // permission is set again on every write. A file that cannot be opened is skipped silently.
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(bytes);
}

// Value labels are selectable, so the user can copy found data.
QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QCheckBox* checkBox(const char* name, const char* caption, QWidget* parent) {
    auto* box = new QCheckBox(utf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TfrmBuchAbfrage::TfrmBuchAbfrage(TdmVudadov& dataModule, QWidget* parent)
    : ui::Form(parent), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmBuchAbfrage"));
    setWindowTitle(QStringLiteral("Internet-Buchabfrage"));
    buildControls();
}

TfrmBuchAbfrage::~TfrmBuchAbfrage() = default;

// The path ends in a slash so callers can append a file name. Permissions are set only when the
// folder is newly created. If mkpath fails the path is still returned, and the later writes fail
// silently.
QString TfrmBuchAbfrage::protocolFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Kolvu/Buchabfrage/");
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

// The two panels share one place: the search panel during a lookup and the result panel once
// something is found. The picture panel stays hidden until a cover is loaded. Image1 is a plain
// label that works as a link through eventFilter.
void TfrmBuchAbfrage::buildControls() {
    resize(760, 560);
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    outer->addLayout(top, 3);
    panels = new QStackedWidget(this);
    panels->setObjectName(QStringLiteral("panels"));
    top->addWidget(panels, 3);

    panelSuche = new QFrame(panels);
    panelSuche->setObjectName(QStringLiteral("panelSuche"));
    panelSuche->setFrameShape(QFrame::StyledPanel);
    auto* search = new QGridLayout(panelSuche);
    search->addWidget(new QLabel(utf8("Suche nach ISBN:"), panelSuche), 0, 0);
    lblISBNSuchergebnis = valueLabel("lblISBNSuchergebnis", panelSuche);
    search->addWidget(lblISBNSuchergebnis, 0, 1);
    search->addWidget(new QLabel(utf8("Suche nach EAN:"), panelSuche), 1, 0);
    lblEANSuchergebnis = valueLabel("lblEANSuchergebnis", panelSuche);
    search->addWidget(lblEANSuchergebnis, 1, 1);
    lblASINSuchergebnis = valueLabel("lblASINSuchergebnis", panelSuche);
    search->addWidget(lblASINSuchergebnis, 2, 1);
    lblNotFound =
        new QLabel(utf8("Zu den vorliegenden Daten konnte leider kein Eintrag gefunden werden."), panelSuche);
    lblNotFound->setObjectName(QStringLiteral("lblNotFound"));
    lblNotFound->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblNotFound->setWordWrap(true);
    lblNotFound->hide();
    search->addWidget(lblNotFound, 3, 0, 1, 2);
    search->setRowStretch(4, 1);
    search->setColumnStretch(1, 1);
    panels->addWidget(panelSuche);

    PanelErgebnis = new QFrame(panels);
    PanelErgebnis->setObjectName(QStringLiteral("PanelErgebnis"));
    PanelErgebnis->setFrameShape(QFrame::StyledPanel);
    auto* found = new QGridLayout(PanelErgebnis);
    cbTitel = checkBox("cbTitel", "Titel", PanelErgebnis);
    cbAutorName = checkBox("cbAutorName", "Autor", PanelErgebnis);
    cbErschienen = checkBox("cbErschienen", "Erschienen", PanelErgebnis);
    cbVerlag = checkBox("cbVerlag", "Verlag", PanelErgebnis);
    cbISBN = checkBox("cbISBN", "ISBN", PanelErgebnis);
    cbEAN = checkBox("cbEAN", "EAN", PanelErgebnis);
    cbPreis = checkBox("cbPreis", "Preis", PanelErgebnis);
    cbStichworte = checkBox("cbStichworte", "Stichworte", PanelErgebnis);
    lblTitel = valueLabel("lblTitel", PanelErgebnis);
    lblName = valueLabel("lblName", PanelErgebnis);
    lblVorname = valueLabel("lblVorname", PanelErgebnis);
    lblErschienen = valueLabel("lblErschienen", PanelErgebnis);
    lblVerlag = valueLabel("lblVerlag", PanelErgebnis);
    lblSeiten = valueLabel("lblSeiten", PanelErgebnis);
    lblBindung = valueLabel("lblBindung", PanelErgebnis);
    lblISBN = valueLabel("lblISBN", PanelErgebnis);
    lblEAN = valueLabel("lblEAN", PanelErgebnis);
    lblAuflage = valueLabel("lblAuflage", PanelErgebnis);
    lblPreis = valueLabel("lblPreis", PanelErgebnis);
    lblStichworte = valueLabel("lblStichworte", PanelErgebnis);
    lblunformattedprice = valueLabel("lblunformattedprice", PanelErgebnis);
    lblunformattedprice->hide();
    auto* name = new QHBoxLayout;
    name->addWidget(lblVorname);
    name->addWidget(lblName, 1);
    // Each row puts its caption in column 0 and either a layout (the two name labels) or a single
    // value in column 1. The shared counter keeps rows in call order.
    int row = 0;
    auto addRow = [&](QWidget* caption, QLayout* valueLayout, QWidget* value) {
        found->addWidget(caption, row, 0);
        if (valueLayout) {
            found->addLayout(valueLayout, row, 1);
        } else {
            found->addWidget(value, row, 1);
        }
        ++row;
    };
    auto caption = [this](const char* text) { return new QLabel(utf8(text), PanelErgebnis); };
    addRow(cbTitel, nullptr, lblTitel);
    addRow(cbAutorName, name, nullptr);
    addRow(cbErschienen, nullptr, lblErschienen);
    addRow(cbVerlag, nullptr, lblVerlag);
    addRow(caption("Seiten"), nullptr, lblSeiten);
    addRow(caption("Bindung"), nullptr, lblBindung);
    addRow(cbISBN, nullptr, lblISBN);
    addRow(cbEAN, nullptr, lblEAN);
    addRow(caption("Auflage"), nullptr, lblAuflage);
    addRow(cbPreis, nullptr, lblPreis);
    addRow(cbStichworte, nullptr, lblStichworte);
    // The hidden raw price takes the next row, and the row after it absorbs the extra height.
    found->addWidget(lblunformattedprice, row++, 1);
    found->setRowStretch(row, 1);
    found->setColumnStretch(1, 1);
    panels->addWidget(PanelErgebnis);

    auto* side = new QVBoxLayout;
    top->addLayout(side, 2);
    PanelBild = new QFrame(this);
    PanelBild->setObjectName(QStringLiteral("PanelBild"));
    PanelBild->setFrameShape(QFrame::StyledPanel);
    auto* pictureLayout = new QVBoxLayout(PanelBild);
    JPEGImage1 = new QLabel(PanelBild);
    JPEGImage1->setObjectName(QStringLiteral("JPEGImage1"));
    JPEGImage1->setAlignment(Qt::AlignCenter);
    JPEGImage1->setMinimumSize(160, 200);
    pictureLayout->addWidget(JPEGImage1);
    PanelBild->hide();
    side->addWidget(PanelBild, 1);
    side->addWidget(new QLabel(utf8("Weitere Details:"), this));
    Image1 = new QLabel(utf8("<u>Detailseite im Browser öffnen</u>"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setStyleSheet(QStringLiteral("color: #1a4fa0; font-weight: bold;"));
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);
    Image1->hide();
    side->addWidget(Image1);
    lblKeineDetails = new QLabel(utf8("keine Details verfügbar"), this);
    lblKeineDetails->setObjectName(QStringLiteral("lblKeineDetails"));
    side->addWidget(lblKeineDetails);
    lblFundort = valueLabel("lblFundort", this);
    side->addWidget(lblFundort);
    side->addStretch();

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The memo's context menu offers sending the protocol as a mail.
    KommunikationsbereichtanMarbosenden1 = new QAction(utf8("Kommunikationsbereicht an Marbo senden"), Memo2);
    KommunikationsbereichtanMarbosenden1->setObjectName(
        QStringLiteral("KommunikationsbereichtanMarbosenden1"));
    Memo2->addAction(KommunikationsbereichtanMarbosenden1);
    outer->addWidget(Memo2, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnUebernehmen = new QPushButton(utf8("Markierte Daten Übernehmen"), this);
    btnUebernehmen->setObjectName(QStringLiteral("btnUebernehmen"));
    btnUebernehmen->setEnabled(false);
    buttons->addWidget(btnUebernehmen);
    Button2 = new QPushButton(utf8("Schließen"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button2);
    outer->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);

    // Enter triggers the transfer and Escape the close button, so both go through their guards.
    setDefaultButton(btnUebernehmen);
    setCancelButton(Button2);
    connect(btnUebernehmen, &QPushButton::clicked, this, &TfrmBuchAbfrage::btnUebernehmenClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmBuchAbfrage::Button2Click);
    connect(KommunikationsbereichtanMarbosenden1, &QAction::triggered, this,
            &TfrmBuchAbfrage::KommunikationsbereichtanMarbosenden1Click);
}

void TfrmBuchAbfrage::formCreate() {
    // The client's protocol of this run begins anew at every start.
    writePrivateFile(protocolFolder() + QStringLiteral("Internet.log"), {}, false);
}

void TfrmBuchAbfrage::formShow() {
    m_lookupPending = true;
    m_closeWanted = false;
    // Queued, so that the form is painted first; whichever comes first of this
    // and the activation runs the showing's one lookup.
    QMetaObject::invokeMethod(this, &TfrmBuchAbfrage::runPendingLookup, Qt::QueuedConnection);
}

// Translation runs on every activation, before the showing's lookup if that is still pending.
void TfrmBuchAbfrage::formActivate() {
    ui::translateForm(*this);
    runPendingLookup();
}

void TfrmBuchAbfrage::runPendingLookup() {
    // Once per showing: boxes of the lookup itself activate the form again.
    if (m_lookupPending && isVisible()) {
        m_lookupPending = false;
        runLookup();
    }
}

bool TfrmBuchAbfrage::formCloseQuery() {
    if (m_running) {
        // The running request ends first; the form closes when the lookup returns.
        m_closeWanted = true;
        if (m_service) {
            m_service->cancel();
        }
        return false;
    }
    return true;
}

// A left-button release on Image1 opens the detail page and is consumed; any other event goes to
// the base class.
bool TfrmBuchAbfrage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image1Click();
        return true;
    }
    return ui::Form::eventFilter(watched, event);
}

// A copy of m_options gets the protocol switched on, so responses carry protocol lines for
// Internet.log while m_options itself stays unchanged.
ProductService TfrmBuchAbfrage::makeService() const {
    const net::ProxySettings proxy = serviceProxy(m_dm);
    ServiceOptions options = m_options;
    options.withProtocol = true;
    return ProductService(ServiceSettings::load(), proxy, options);
}

// Labels, picture, memo texts and raw answers are emptied, so nothing from an earlier showing
// remains. The tick boxes keep their state.
void TfrmBuchAbfrage::clearResult() {
    for (QLabel* label : {lblTitel, lblName, lblVorname, lblVerlag, lblBindung, lblEAN, lblSeiten, lblAuflage,
                          lblPreis, lblStichworte, lblErschienen, lblISBN, lblunformattedprice, lblFundort,
                          lblISBNSuchergebnis, lblEANSuchergebnis, lblASINSuchergebnis}) {
        label->clear();
    }
    m_info = ItemInfo();
    m_picture.clear();
    JPEGImage1->clear();
    m_protocol.clear();
    m_answers.clear();
}

// m_running stops a second lookup and blocks transfer and closing. lookupFinished is emitted only
// after it is cleared, so listeners see an idle form.
void TfrmBuchAbfrage::runLookup() {
    if (m_running) {
        return;
    }
    m_running = true;
    {
        ui::WaitCursor busy;
        btnUebernehmen->setEnabled(false);
        lblNotFound->hide();
        clearResult();
        Memo2->show();
        m_service = std::make_unique<ProductService>(makeService());

        QString barcode;
        QString isbn;
        db::guarded([&] {
            if (m_dm.tblBuch.active()) {
                barcode = m_dm.tblBuch.fieldByName(QStringLiteral("Barcode")).asString();
                isbn = m_dm.tblBuch.fieldByName(QStringLiteral("ISBN")).asString();
            }
        });
        // copyCode picks the code from barcode and ISBN, and lookupModeFor decides whether it is
        // searched as EAN or ASIN.
        const QString code = copyCode(barcode, isbn);
        StatusBar1->showMessage(S(64864) + code);
        AmazonItemLookup(lookupModeFor(code), code);
        // The service does not know the code: once more by the copy's ISBN.
        if (!m_service->cancelled() && m_invalidItemId && !isbn.isEmpty()) {
            AmazonItemLookup(LookupMode::Asin, IsbnCharsOnly(isbn));
        }
        ui::translateForm(*this);
        StatusBar1->clearMessage();
        if (!m_service->cancelled()) {
            ShowErgebnis();
        }
    }
    m_running = false;
    emit lookupFinished();
    if (m_closeWanted) {
        closeNow();
    }
}

// Each call adds its own protocol block and resets m_info, so a retry shows both attempts in the
// memo. The three branches are: no code, service not configured, and a real request.
void TfrmBuchAbfrage::AmazonItemLookup(LookupMode mode, const QString& code) {
    panels->setCurrentWidget(panelSuche);
    m_invalidItemId = false;
    (mode == LookupMode::Ean ? lblEANSuchergebnis : lblISBNSuchergebnis)->setText(utf8("Suche..."));
    if (!m_service) {
        m_service = std::make_unique<ProductService>(makeService());
    }
    m_protocol << utf8("Hilfe zur Fehlersuche bei nicht funktionierenden Internetverbindung")
               << utf8("In den folgenden zeilen wird die Kommunikation zum Internet protokolliert.")
               << QString() << utf8("Starte Abfrage") << QString();
    m_info = ItemInfo();
    if (code.isEmpty()) {
        m_protocol << utf8("Die Kopie hat weder einen Barcode noch eine ISBN, nach der gesucht werden kann.")
                   << QString();
    } else if (!m_service->settings().isComplete()) {
        m_protocol << serviceNotConfiguredText() << QString();
        showWarning(serviceNotConfiguredText());
    } else {
        const ServiceReply reply = m_service->itemLookup(mode, code, Clock::now());
        m_protocol << utf8("aufgerufene URL:") + reply.url << QString();
        appendClientProtocol(reply.response);
        // A cancelled request returns before the title-list fallback and before the memo is
        // refreshed; runLookup then skips the result.
        if (reply.response.failure == net::Failure::Cancelled) {
            return;
        }
        bool failed = false;
        if (!reply.response.ok()) {
            showWarning(S(kConnectionWarning) + reply.response.errorText);
            m_protocol << utf8("Fehlermeldung des Aufrufs: ") + reply.response.errorText;
            failed = true;
        }
        m_protocol << utf8("Abfrage ausgeführt, lade Ergebnisse") << QString()
                   << utf8("Ergebnisse geladen, übertrage Daten") << QString();
        // A body that is not a valid answer gets a warning only when the transport had not already
        // warned, so the user sees one box. The error file is written in either case.
        if (!reply.response.body.isEmpty() && !reply.answer.isValid()) {
            if (!failed) {
                showWarning(S(60918, reply.answer.error()));
            }
            m_protocol << reply.answer.error() << QString();
            failed = true;
        }
        if (failed) {
            writeErrorFile(reply.response.body);
        }
        m_answers += ServiceAnswer::reflowed(reply.response.body) + QLatin1Char('\n');
        if (reply.answer.isValid()) {
            m_info = ItemInfo::fromAnswer(reply.answer);
            m_invalidItemId = isInvalidItemIdAnswer(reply.answer);
        }
    }
    // The title list is asked only when the service found nothing, also when no code or no
    // configuration stopped the request. Its fields go into the raw answers in the same tag form,
    // so the memo shows them like a service reply.
    if (m_info.found()) {
        m_info.foundAt = utf8("Amazon");
    } else if (const std::optional<ItemInfo> listed = AntolinLookup(m_dm, code)) {
        m_info = *listed;
        m_answers += utf8("<Author>") + m_info.author + utf8("</Author>\n<EAN>") + m_info.ean +
                     utf8("</EAN>\n<ISBN>") + m_info.isbn + utf8("</ISBN>\n<Publisher>") + m_info.publisher +
                     utf8("</Publisher>\n<Title>") + m_info.title + utf8("</Title>\n");
    }
    lblTitel->setText(m_info.title);
    showMemo();
}

// With nothing found, the search panel says so in the EAN line, whatever mode was used, and
// transfer stays disabled. With a result, six boxes are ticked for the user, while price and
// keywords keep their state.
void TfrmBuchAbfrage::ShowErgebnis() {
    if (!m_info.found()) {
        panels->setCurrentWidget(panelSuche);
        lblEANSuchergebnis->setText(utf8("nicht gefunden!"));
        lblNotFound->show();
        btnUebernehmen->setEnabled(false);
    } else {
        panels->setCurrentWidget(PanelErgebnis);
        lblFundort->setText(utf8("Fundort: ") + m_info.foundAt);
        btnUebernehmen->setEnabled(true);
        lblTitel->setText(m_info.title);
        lblName->setText(m_info.authorName.surname);
        lblVorname->setText(m_info.authorName.firstNames);
        lblVerlag->setText(m_info.publisher);
        lblErschienen->setText(m_info.publicationDate);
        lblSeiten->setText(m_info.pages);
        lblBindung->setText(m_info.binding);
        lblEAN->setText(m_info.ean);
        lblAuflage->setText(m_info.edition);
        lblISBN->setText(m_info.isbn);
        lblPreis->setText(m_info.listPrice);
        lblStichworte->setText(m_info.offerPrice);
        lblunformattedprice->setText(m_info.unformattedPrice());
        for (QCheckBox* box : {cbTitel, cbAutorName, cbErschienen, cbVerlag, cbISBN, cbEAN}) {
            box->setChecked(true);
        }
    }
    // A cover is fetched only for a usable image URL; otherwise any earlier picture is cleared and
    // the panel hidden.
    const QString url = m_info.usableImageUrl();
    if (!url.isEmpty()) {
        showPicture(url);
    } else {
        m_picture.clear();
        JPEGImage1->clear();
        PanelBild->hide();
        StatusBar1->showMessage(S(64867));
    }
    Image1->setVisible(!m_info.detailPageUrl.isEmpty());
    lblKeineDetails->setVisible(m_info.detailPageUrl.isEmpty());
}

// The old picture is cleared before the outcome is checked, so a failure leaves none to transfer.
// A timeout gets its own message naming the URL, other transport errors write and open the error
// file, and a picture that will not load has the URL appended to its error.
void TfrmBuchAbfrage::showPicture(const QString& url) {
    StatusBar1->showMessage(S(64865));
    m_protocol << utf8("Lade Bild von ") + url
               << (url.startsWith(QLatin1String("https"), Qt::CaseInsensitive) ? utf8("verwende https")
                                                                               : utf8("verwende http"));
    const net::Response response = m_service->fetchPicture(url);
    appendClientProtocol(response);
    m_picture.clear();
    JPEGImage1->clear();
    PanelBild->hide();
    if (response.failure == net::Failure::Cancelled) {
        return;
    }
    QString error;
    if (!response.ok()) {
        error = response.failure == net::Failure::Timeout ? S(60919, url) : response.errorText;
        writeErrorFile(response.body);
    } else if (!m_picture.load(response.body, &error)) {
        error += utf8("\n\r") + url;
    }
    if (!error.isEmpty()) {
        showWarning(error);
        m_protocol << utf8("Meldung bei Bildsuche:") << QString() << error;
        StatusBar1->showMessage(S(64867));
        showMemo();
        return;
    }
    StatusBar1->showMessage(S(64866));
    m_protocol << S(64866);
    // The cover is fitted into 1.5 times the label's minimum size, 240 by 300 pixels for 160 by
    // 200, keeping its aspect ratio.
    JPEGImage1->setPixmap(QPixmap::fromImage(m_picture.image().scaled(
        JPEGImage1->minimumSize() * 1.5, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    PanelBild->show();
    showMemo();
}

// The memo is rebuilt from the protocol lines followed by the raw answers, so callers only extend
// those two and call this.
void TfrmBuchAbfrage::showMemo() {
    Memo2->setPlainText(m_protocol.join(QLatin1Char('\n')) + QLatin1Char('\n') + m_answers);
}

// The client's lines go to the end of Internet.log, which formCreate emptied, so the file covers
// every request since the form was created.
void TfrmBuchAbfrage::appendClientProtocol(const net::Response& response) {
    if (response.protocol.isEmpty()) {
        return;
    }
    writePrivateFile(protocolFolder() + QStringLiteral("Internet.log"),
                     (response.protocol.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), true);
}

// The error file is overwritten each time, with CRLF line ends, holding the protocol so far and
// the received body. It is then opened with the shell, so the user sees it at once.
void TfrmBuchAbfrage::writeErrorFile(const QByteArray& received) {
    const QString path = protocolFolder() + QStringLiteral("Interneterror.txt");
    writePrivateFile(
        path,
        (m_protocol.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + ServiceAnswer::reflowed(received))
            .toUtf8(),
        false);
    sys::shell().open(path);
}

// Ignored while a lookup runs or when nothing was found. The keywords box is not part of the
// choice. A cover that cannot be stored only warns; the dialog still closes with Ok.
void TfrmBuchAbfrage::btnUebernehmenClick() {
    if (m_running || !m_info.found()) {
        return;
    }
    TransferChoice choice;
    choice.titel = cbTitel->isChecked();
    choice.autor = cbAutorName->isChecked();
    choice.erschienen = cbErschienen->isChecked();
    choice.verlag = cbVerlag->isChecked();
    choice.isbn = cbISBN->isChecked();
    choice.ean = cbEAN->isChecked();
    choice.preis = cbPreis->isChecked();
    transferToCopy(m_dm, m_info, choice);
    if (!m_picture.isEmpty()) {
        QString error;
        if (!PictureCache::store(m_picture, m_info.pictureCode(), &error)) {
            showWarning(error);
        }
    }
    done(ui::ModalResult::Ok);
}

// Closing during a lookup follows the same path as formCloseQuery: cancel and close once runLookup
// returns.
void TfrmBuchAbfrage::Button2Click() {
    if (m_running) {
        m_closeWanted = true;
        m_service->cancel();
        return;
    }
    closeNow();
}

void TfrmBuchAbfrage::closeNow() {
    m_closeWanted = false;
    // A copy the books form is entering or editing is saved; an untouched one is left as it is.
    db::guarded([this] {
        if (m_dm.tblBuch.active() && m_dm.tblBuch.isEditing()) {
            m_dm.tblBuch.post();
        }
    });
    done(ui::ModalResult::Cancel);
}

// A detail URL that is not a web address is refused with a warning; otherwise it opens trimmed in
// the browser.
void TfrmBuchAbfrage::Image1Click() {
    const QString url = m_info.detailPageUrl;
    if (url.isEmpty()) {
        return;
    }
    if (!net::isWebAddress(url)) {
        showWarning(S(60920));
        return;
    }
    sys::shell().open(url.trimmed());
}

// The memo's text is written to Buchabfrage.log even when no support address is set. The mail then
// carries it and Internet.log as attachments, with the library's name and address in the body.
void TfrmBuchAbfrage::KommunikationsbereichtanMarbosenden1Click() {
    const QString folder = protocolFolder();
    const QString protocolFile = folder + QStringLiteral("Buchabfrage.log");
    writePrivateFile(protocolFile, Memo2->toPlainText().toUtf8(), false);
    const ServiceSettings settings = ServiceSettings::load();
    if (settings.supportMail.isEmpty()) {
        showWarning(S(60921));
        return;
    }
    const QString body = utf8("Fehler bei der Internetbuchabfrage\n\rBücherei: ") + settings.libraryName +
                         utf8("\n\r") + utf8("EMail: ") + settings.libraryMail + utf8("\n\r") +
                         utf8("Fehlerbeschreibungen siehe Anhang");
    SendMapiMail(utf8("Fehlerlog der Internet-Buchabfrage"), body, settings.libraryName, settings.libraryMail,
                 settings.supportName, settings.supportMail, folder + QStringLiteral("Internet.log"),
                 QStringLiteral("Internet.log"), protocolFile, QStringLiteral("Buchabfrage.log"), true,
                 false);
}

// Uses its own ProductService, so m_service and the form's labels stay untouched. The retry by
// ISBN follows the same rule as runLookup. The cover is cached under the code that produced the
// answer, and a code the cache would refuse is rejected before the download. error is set only on
// Failed, and only if given.
PictureOutcome TfrmBuchAbfrage::BildSpeichern(int buchId, const QString& code, const QString& isbn,
                                              bool silent, QString* error) {
    Q_UNUSED(buchId);
    QString message;
    auto failed = [&](const QString& text) {
        if (error) {
            *error = text;
        }
        return PictureOutcome::Failed;
    };
    auto noPicture = [&] {
        if (!silent) {
            showInfo(S(60922));
        }
        return PictureOutcome::NoPicture;
    };
    if (code.isEmpty()) {
        return noPicture();
    }
    ProductService service = makeService();
    if (!service.settings().isComplete()) {
        return failed(serviceNotConfiguredText());
    }
    QString used = code;
    ServiceReply reply = service.itemLookup(lookupModeFor(code), code, Clock::now());
    appendClientProtocol(reply.response);
    if (reply.answer.isValid() && isInvalidItemIdAnswer(reply.answer) && !isbn.isEmpty()) {
        used = IsbnCharsOnly(isbn);
        reply = service.itemLookup(LookupMode::Asin, used, Clock::now());
        appendClientProtocol(reply.response);
    }
    if (!reply.answer.isValid()) {
        return failed(reply.response.ok() ? reply.answer.error() : reply.response.errorText);
    }
    const QString url = ItemInfo::fromAnswer(reply.answer).usableImageUrl();
    if (url.isEmpty()) {
        return noPicture();
    }
    if (PictureCache::fileCode(used).isEmpty()) {
        return failed(PictureCache::refusedCodeText(used));
    }
    const net::Response picture = service.fetchPicture(url);
    appendClientProtocol(picture);
    if (!picture.ok()) {
        return failed(picture.errorText);
    }
    CoverPicture cover;
    if (!cover.load(picture.body, &message) || !PictureCache::store(cover, used, &message)) {
        return failed(message);
    }
    return PictureOutcome::Stored;
}

} // namespace kolvu
