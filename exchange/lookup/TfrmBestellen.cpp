/*
 * Builds the order form: the librarian picks books either from the title list, filtered by stock,
 * or from the copies whose flags carry the re-order bit, and collects them in an order list shown
 * in the lower grid with a running sum. Adding a book can first ask the product-data service for
 * its offer price, and the finished list is sent as one cart request whose purchase page then
 * opens in the browser. Both requests run synchronously between setting and clearing m_busy. While
 * m_busy is set, add, remove and closing are refused; a close asked for meanwhile cancels the
 * request and happens once it returns.
 */
#include "exchange/lookup/TfrmBestellen.h"

#include "common/Isbn.h"
#include "common/StringTable.h"
#include "common/dialogs/TMeldung.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/sys/Shell.h"
#include "platform/ui/FormTranslator.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/data/DBGrid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// The grid's filters of the title list by whether a title is in stock.
const char* const kNotInStock = "imbestand = 'F' or imbestand=''";
// A title whose stock flag is empty counts as not in stock, so each title with 'T', 'F' or ''
// falls under exactly one of the two filters.
const char* const kInStock = "imbestand = 'T'";

// The object name is set to the member's name, as the header's component list expects.
QCheckBox* sourceBox(const char* name, const char* caption, QWidget* parent) {
    auto* box = new QCheckBox(utf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A null hint leaves the button without a tooltip, as for the help button.
QPushButton* button(const char* name, const char* caption, const char* hint, QWidget* parent) {
    auto* b = new QPushButton(utf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    if (hint) {
        b->setToolTip(utf8(hint));
    }
    return b;
}

} // namespace

// Requests made from this form may take 10 s to connect and 30 s in all. The SQL already keeps
// only copies with flags above zero; the record filter installed here then narrows these to the
// re-order bit.
TfrmBestellen::TfrmBestellen(TdmVudadov& dataModule, QWidget* parent)
    : ui::Form(parent), DataSource1(&qryBuch), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmBestellen"));
    setWindowTitle(utf8("Bücher bestellen"));
    setWindowName(WindowName());
    m_options.userAgent = QByteArrayLiteral("Mozilla/4.0 (compatible; ICS)");
    m_options.connectTimeoutMs = 10000;
    m_options.totalTimeoutMs = 30000;

    qryBuch.setName(QStringLiteral("qryBuch"));
    qryBuch.setDatabase(&m_dm.Database1);
    qryBuch.setSql(QStringLiteral(
        "SELECT b.flags, b.Titel AS titel, b.Barcode AS isbn13, b.ISBN AS isbn, "
        "a.Name || ', ' || IFNULL(a.Vorname, '') AS Autor, v.Name AS Verlag "
        "FROM buch b INNER JOIN autor a ON a.Id = b.Autor_id INNER JOIN verlag v ON v.Id = b.Verlag_id "
        "WHERE b.flags > 0"));
    // Each record of qryBuch passes through qryBuchFilterRecord, and only while setFiltered(true)
    // holds.
    qryBuch.events().onFilterRecord = [this](db::DataSet& dataSet) { return qryBuchFilterRecord(dataSet); };
    qryBuch.setFiltered(true);
    buildControls();
}

TfrmBestellen::~TfrmBestellen() = default;

void TfrmBestellen::buildControls() {
    resize(900, 620);
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(utf8("Buchliste einschränken auf :"), this);
    label->setObjectName(QStringLiteral("Label1"));
    top->addWidget(label);
    cbNurFehlende = sourceBox("cbNurFehlende", "Nicht gelistete ANTOLIN-Titel", this);
    cbNurVorhandene = sourceBox("cbNurVorhandene", "gelistete ANTOLIN-Titel", this);
    cbNachbestellen = sourceBox("cbNachbestellen", "für Nachbestellung markierte Bücher", this);
    top->addWidget(cbNurFehlende);
    top->addWidget(cbNurVorhandene);
    top->addWidget(cbNachbestellen);
    top->addStretch();
    outer->addLayout(top);

    sources = new QStackedWidget(this);
    sources->setObjectName(QStringLiteral("sources"));
    // The title-list grid shows tblAntolin through the data module's dsAntolin, so opening,
    // closing and filtering that table changes what it shows.
    DBGridAntolin = new ui::DBGrid(&m_dm.dsAntolin, sources);
    DBGridAntolin->setObjectName(QStringLiteral("DBGridAntolin"));
    DBGridAntolin->setReadOnly(true);
    DBGridAntolin->setColumns({{QStringLiteral("ImBestand"), utf8("Bestand")},
                               {QStringLiteral("Wie_oft"), utf8("Gelesen")},
                               {QStringLiteral("Titel"), {}, 240},
                               {QStringLiteral("Klasse"), {}},
                               {QStringLiteral("Autor"), {}, 160},
                               {QStringLiteral("Verlag"), {}, 140},
                               {QStringLiteral("Isbn"), {}},
                               {QStringLiteral("In_antolin"), {}},
                               {QStringLiteral("Isbn13"), {}}});
    DBGridVudadov = new ui::DBGrid(&DataSource1, sources);
    DBGridVudadov->setObjectName(QStringLiteral("DBGridVudadov"));
    DBGridVudadov->setReadOnly(true);
    DBGridVudadov->setColumns({{QStringLiteral("titel"), {}, 260},
                               {QStringLiteral("isbn"), utf8("ISBN")},
                               {QStringLiteral("isbn13"), utf8("EAN")},
                               {QStringLiteral("Autor"), {}, 180},
                               {QStringLiteral("Verlag"), {}, 160}});
    sources->addWidget(DBGridAntolin);
    sources->addWidget(DBGridVudadov);
    // The books grid, empty until its source is chosen, covers the title list at first.
    sources->setCurrentWidget(DBGridVudadov);
    outer->addWidget(sources, 3);

    auto* middle = new QHBoxLayout;
    btnAdd = button("btnAdd", ">", "hinzufügen", this);
    btnRemove = button("btnRemove", "<", "entfernen", this);
    btnRemoveAll = button("btnRemoveAll", "<<", "alle entfernen", this);
    for (QPushButton* b : {btnAdd, btnRemove, btnRemoveAll}) {
        b->setFixedWidth(48);
        middle->addWidget(b);
    }
    cbPruefen = sourceBox("cbPruefen", "Verfügbarkeit prüfen", this);
    cbPruefen->setChecked(true);
    cbPruefen->setToolTip(
        utf8("Prüft beim EInfügen in die Bestell-Liste,\r\nob das Buch bei Amazon verfügbar ist.\r\n"
             "\r\nDie Prüfung erfolgt nur beim Einfügen in die Liste!"));
    middle->addSpacing(16);
    middle->addWidget(cbPruefen);
    middle->addStretch();
    lblSum = new QLabel(utf8("Summe: 0.00 €"), this);
    lblSum->setObjectName(QStringLiteral("lblSum"));
    middle->addWidget(lblSum);
    outer->addLayout(middle);

    // Seven columns are fixed here, and fillGrid reads exactly seven cells per row, so OrderList's
    // cells() must yield at least seven entries.
    StringGrid1 = new QTableWidget(1, 7, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    // Only the first six columns get a width; the seventh takes the rest, since the last section
    // stretches.
    for (const auto& [column, width] : {std::pair{0, 140}, {1, 210}, {2, 110}, {3, 95}, {4, 115}, {5, 80}}) {
        StringGrid1->setColumnWidth(column, width);
    }
    outer->addWidget(StringGrid1, 2);

    auto* bottom = new QHBoxLayout;
    BitBtn1 = button(
        "BitBtn1", "Bestellung in den Amazon-Warenkorb übertragen und Warenkorb anzeigen",
        "Ihre Bestellung wird in den Amazon Warenkorb übertragen. \r\nAnschließend wird der Warenkorb "
        "im Browser geöffnet und\r\nSie können den Bestellprozess genauso abschließen oder \r\n"
        "abbrechen, als hätten Sie die Bücher direkt bei Amazon \r\ngesucht und in den Warenkorb "
        "gelegt.\r\nSie können auch weitere Bücher in Amazon hinzufügen oder \r\neinzelne Bücher wieder "
        "aus dem Warenkorb entfernen.",
        this);
    Button1 = button("Button1", "Hilfe", nullptr, this);
    bottom->addWidget(BitBtn1);
    bottom->addStretch();
    bottom->addWidget(Button1);
    outer->addLayout(bottom);

    connect(cbNurFehlende, &QCheckBox::clicked, this, &TfrmBestellen::cbNurFehlendeClick);
    connect(cbNurVorhandene, &QCheckBox::clicked, this, &TfrmBestellen::cbNurVorhandeneClick);
    connect(cbNachbestellen, &QCheckBox::clicked, this, &TfrmBestellen::cbNachbestellenClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBestellen::btnAddClick);
    // Double-clicking a copy adds it straight away; the title-list grid reaches the same handler
    // through DBGridDblClick.
    connect(DBGridVudadov, &QAbstractItemView::doubleClicked, this, &TfrmBestellen::btnAddClick);
    connect(DBGridAntolin, &QAbstractItemView::doubleClicked, this, &TfrmBestellen::DBGridDblClick);
    connect(StringGrid1, &QAbstractItemView::doubleClicked, this, &TfrmBestellen::StringGrid1DblClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmBestellen::btnRemoveClick);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TfrmBestellen::btnRemoveAllClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmBestellen::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmBestellen::Button1Click);
}

// A saved window position is reused; without one the form is centred.
void TfrmBestellen::formCreate() {
    if (!loadWindowPosition()) {
        centreOnDesktop();
    }
}

// Each showing starts with an empty order list, no cart page and no pending close.
void TfrmBestellen::formShow() {
    db::guarded([this] { m_dm.tblAntolin.open(); });
    m_list.clear();
    m_purchaseUrl.clear();
    m_closeWanted = false;
    StringGrid1->setHorizontalHeaderLabels(OrderList::headerTexts());
    fillGrid();
}

// Reopens the title list if something closed it while the form was inactive, then applies the
// translation.
void TfrmBestellen::formActivate() {
    db::guarded([this] {
        if (!m_dm.tblAntolin.active()) {
            m_dm.tblAntolin.open();
        }
    });
    ui::translateForm(*this);
}

// While a request runs, closing is refused and the request cancelled; AmazonLookup and
// AmazonCreateCart call close() again once the call returns.
bool TfrmBestellen::formCloseQuery() {
    if (m_busy) {
        m_closeWanted = true;
        if (m_service) {
            m_service->cancel();
        }
        return false;
    }
    return true;
}

// The filter is dropped before the table closes, so the shared table is unfiltered the next time
// it is opened.
void TfrmBestellen::formClose() {
    saveWindowPosition();
    db::guarded([this] {
        setAntolinFilter({});
        m_dm.tblAntolin.close();
        qryBuch.close();
    });
}

// Keeps a copy only if the re-order bit is set, whatever its other bits: flags 6 gives 6 & 4 = 4
// and is shown, while flags 3 gives 3 & 4 = 0 and is hidden.
bool TfrmBestellen::qryBuchFilterRecord(db::DataSet& DataSet) {
    return (DataSet.fieldByName(QStringLiteral("flags")).asLargeInt() & FlagNachbestellung) ==
           FlagNachbestellung;
}

void TfrmBestellen::showSource(ui::DBGrid* grid) {
    sources->setCurrentWidget(grid);
}

// An empty filter only switches filtering off and leaves the table open or closed as it was. A
// non-empty one sets the text, opens the table if needed and then switches filtering on.
void TfrmBestellen::setAntolinFilter(const QString& filter) {
    db::guarded([&] {
        db::Table& antolin = m_dm.tblAntolin;
        if (filter.isEmpty()) {
            antolin.setFiltered(false);
            return;
        }
        antolin.setFilter(filter);
        if (!antolin.active()) {
            antolin.open();
        }
        antolin.setFiltered(true);
    });
}

// Unticking only drops the filter and leaves the grid shown. Ticking unticks the other boxes;
// setChecked does not emit clicked, so their handlers do not run. It also closes the re-order
// query before showing the title list.
void TfrmBestellen::chooseTitleList(QCheckBox* box, const QString& filter) {
    if (!box->isChecked()) {
        setAntolinFilter({});
        return;
    }
    for (QCheckBox* other : {cbNurFehlende, cbNurVorhandene, cbNachbestellen}) {
        if (other != box) {
            other->setChecked(false);
        }
    }
    db::guarded([this] { qryBuch.close(); });
    showSource(DBGridAntolin);
    setAntolinFilter(filter);
}

void TfrmBestellen::cbNurFehlendeClick() {
    chooseTitleList(cbNurFehlende, utf8(kNotInStock));
}

void TfrmBestellen::cbNurVorhandeneClick() {
    chooseTitleList(cbNurVorhandene, utf8(kInStock));
}

// Unticking does nothing, so the copies grid stays visible. Ticking drops any title filter and
// reopens the query if chooseTitleList had closed it, which runs the SQL again.
void TfrmBestellen::cbNachbestellenClick() {
    if (!cbNachbestellen->isChecked()) {
        return;
    }
    cbNurFehlende->setChecked(false);
    cbNurVorhandene->setChecked(false);
    setAntolinFilter({});
    db::guarded([this] {
        if (!qryBuch.active()) {
            qryBuch.open();
        }
    });
    showSource(DBGridVudadov);
}

void TfrmBestellen::DBGridDblClick() {
    btnAddClick();
}

void TfrmBestellen::StringGrid1DblClick() {
    btnRemoveClick();
}

// Takes the current record of the visible grid. The title list's ISBN is used as stored, while a
// copy's ISBN is passed through IsbnCharsOnly first. An empty or closed source adds nothing.
void TfrmBestellen::btnAddClick() {
    if (m_busy) {
        return;
    }
    std::optional<OrderRow> row;
    db::guarded([&] {
        // The grid the librarian sees is the source.
        if (sources->currentWidget() == DBGridAntolin) {
            db::Table& antolin = m_dm.tblAntolin;
            if (antolin.active() && !antolin.isEmpty()) {
                auto text = [&antolin](const char* name) {
                    return antolin.fieldByName(utf8(name)).asString();
                };
                row = orderRow(text("Autor"), text("Titel"), text("Verlag"), text("Isbn"), text("Isbn13"));
            }
        } else if (qryBuch.active() && !qryBuch.isEmpty()) {
            auto text = [this](const char* name) { return qryBuch.fieldByName(utf8(name)).asString(); };
            row = orderRow(text("Autor"), text("titel"), text("Verlag"), IsbnCharsOnly(text("isbn")),
                           text("isbn13"));
        }
    });
    if (!row) {
        return;
    }
    // Only a 10-character ISBN is looked up, since the lookup goes by ASIN. A 13-digit or empty
    // ISBN is added without a price check, as it is when the box is unticked.
    if (cbPruefen->isChecked() && row->isbn.size() == 10) {
        ServiceAnswer answer;
        // A failed look-up adds nothing: the list never holds a half-filled row.
        if (!AmazonLookup(row->isbn, &answer)) {
            return;
        }
        const ItemInfo info = ItemInfo::fromAnswer(answer);
        // An empty offer price marks the book "Nein" and leaves the cents as orderRow set them, so
        // the sum is not changed by a price.
        row->preis = info.offerPrice;
        if (!info.offerPrice.isEmpty()) {
            row->cents = info.offerCents();
        }
        row->bestellbar = row->preis.isEmpty() ? utf8("Nein") : utf8("Ja");
    }
    m_list.add(*row);
    fillGrid();
    ShowSumme();
}

void TfrmBestellen::btnRemoveClick() {
    if (m_busy) {
        return;
    }
    // Grid rows match list positions, because fillGrid writes the list in order from row 0.
    m_list.remove(StringGrid1->currentRow());
    fillGrid();
    ShowSumme();
}

void TfrmBestellen::btnRemoveAllClick() {
    if (m_busy) {
        return;
    }
    m_list.clear();
    fillGrid();
    ShowSumme();
}

// Every call replaces all items, so the grid always mirrors m_list.
void TfrmBestellen::fillGrid() {
    const int count = m_list.count();
    // One empty row stays when the list is empty, as the grid always shows a row.
    StringGrid1->setRowCount(std::max(1, count));
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QStringList cells = r < count ? m_list.rows()[r].cells() : QStringList(7, QString());
        for (int c = 0; c < 7; ++c) {
            StringGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    }
}

void TfrmBestellen::ShowSumme() {
    lblSum->setText(BerechneSumme());
}

// Only the grids and list buttons are switched; the check box and help button stay usable during a
// request.
void TfrmBestellen::setListControlsEnabled(bool enabled) {
    for (QWidget* widget : std::initializer_list<QWidget*>{DBGridAntolin, DBGridVudadov, btnAdd, btnRemove,
                                                           btnRemoveAll, BitBtn1}) {
        widget->setEnabled(enabled);
    }
}

// The settings are loaded anew for each service, so changes made in the settings apply to the next
// request without reopening the form.
std::unique_ptr<ProductService> TfrmBestellen::makeService() const {
    // Behind a proxy the shopping cart needs it as much as the lookup does.
    const net::ProxySettings proxy = serviceProxy(m_dm);
    return std::make_unique<ProductService>(ServiceSettings::load(), proxy, m_options);
}

// Replaces m_service so formCloseQuery can cancel this request. The inner block ends the wait
// cursor and the notice before any error box appears. The transport result is checked before the
// answer, so a failed connection reports its own text.
bool TfrmBestellen::AmazonLookup(const QString& asin, ServiceAnswer* answer) {
    m_service = makeService();
    if (!m_service->settings().isComplete()) {
        showError(serviceNotConfiguredText());
        return false;
    }
    ServiceReply reply;
    {
        ui::WaitCursor busy;
        TMeldung notice(this);
        notice.Label1->setText(S(64703));
        notice.showNotice();
        m_busy = true;
        setListControlsEnabled(false);
        reply = m_service->itemLookup(LookupMode::Asin, asin, Clock::now(), true);
        setListControlsEnabled(true);
        m_busy = false;
    }
    // A close asked for during the request wins, and nothing is added to the list.
    if (m_closeWanted) {
        close();
        return false;
    }
    if (!reply.response.ok()) {
        showError(reply.response.errorText);
        return false;
    }
    if (!reply.answer.isValid()) {
        showError(reply.answer.error());
        return false;
    }
    *answer = reply.answer;
    return true;
}

void TfrmBestellen::BitBtn1Click() {
    AmazonCreateCart();
}

// With an empty list no request is sent. In that case the cart page already made in this showing,
// if any, opens again; otherwise an information box appears.
void TfrmBestellen::AmazonCreateCart() {
    if (m_busy) {
        return;
    }
    m_service = makeService();
    if (!m_service->settings().isComplete()) {
        showError(serviceNotConfiguredText());
        return;
    }
    const QList<std::pair<int, QString>> items = m_list.cartItems();
    if (!items.isEmpty()) {
        ServiceReply reply;
        {
            ui::WaitCursor busy;
            m_busy = true;
            setListControlsEnabled(false);
            reply = m_service->cartCreate(items, Clock::now());
            setListControlsEnabled(true);
            m_busy = false;
        }
        if (m_closeWanted) {
            close();
            return;
        }
        if (!reply.response.ok() || !reply.answer.isValid()) {
            // The reason comes from the transport when that failed, and otherwise from the
            // service's answer.
            const QString reason = reply.response.ok() ? reply.answer.error() : reply.response.errorText;
            showError(S(64701) + utf8("\n\r") + reason);
        } else {
            m_purchaseUrl = reply.answer.value(QStringLiteral("PurchaseURL"));
            // A purchase URL that is not a web address is refused with a warning and forgotten,
            // and nothing is opened.
            if (!m_purchaseUrl.isEmpty() && !net::isWebAddress(m_purchaseUrl)) {
                showWarning(S(60932));
                m_purchaseUrl.clear();
                return;
            }
        }
    }
    if (!m_purchaseUrl.isEmpty()) {
        sys::shell().open(m_purchaseUrl.trimmed());
    } else {
        showInfo(S(64702));
    }
}

// Shows the form's help text from the string table.
void TfrmBestellen::Button1Click() {
    showInfo(S(64672));
}

} // namespace kolvu
