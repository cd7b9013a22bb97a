#pragma once
// The ordering form TfrmBestellen ("Bestellen"): books from the title list or
// the copies marked for re-ordering go into an order list, each checked for
// availability and price at the product-data service, and the list becomes a
// remote shopping cart whose page opens in the browser.

#include "exchange/lookup/OrderList.h"
#include "exchange/lookup/ProductService.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"

#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace kolvu {

namespace ui {
class DBGrid;
}

class TdmVudadov;

class TfrmBestellen : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmBestellen(TdmVudadov& dataModule, QWidget* parent = nullptr);
    ~TfrmBestellen() override;

    static QString WindowName() { return QStringLiteral("Bestellen"); }
    // The bit of buch.flags that marks a copy for re-ordering.
    static constexpr int FlagNachbestellung = 4;

    // ---- Components (objectName = component name) -----------------------------
    QCheckBox* cbNurFehlende = nullptr;   // "Nicht gelistete ANTOLIN-Titel"
    QCheckBox* cbNurVorhandene = nullptr; // "gelistete ANTOLIN-Titel"
    QCheckBox* cbNachbestellen = nullptr; // "für Nachbestellung markierte Bücher"
    QStackedWidget* sources = nullptr;    // the two grids at one place
    ui::DBGrid* DBGridAntolin = nullptr;  // tblAntolin through dsAntolin
    ui::DBGrid* DBGridVudadov = nullptr;  // qryBuch
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnRemoveAll = nullptr;
    QTableWidget* StringGrid1 = nullptr; // the order list
    QCheckBox* cbPruefen = nullptr;
    QLabel* lblSum = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button1 = nullptr;
    db::Query qryBuch;
    db::DataSource DataSource1; // over qryBuch

    // ---- Event handlers ---------------------------------------------------------
    void cbNurFehlendeClick();
    void cbNurVorhandeneClick();
    void cbNachbestellenClick();
    void btnAddClick();
    void DBGridDblClick();
    void StringGrid1DblClick();
    void btnRemoveClick();
    void btnRemoveAllClick();
    void BitBtn1Click();
    void Button1Click();
    bool qryBuchFilterRecord(db::DataSet& DataSet);

    // ---- Routines ---------------------------------------------------------------
    // One signed ItemLookup by ASIN; false (after the error box) when it failed.
    bool AmazonLookup(const QString& asin, ServiceAnswer* answer);
    // One signed CartCreate with the order list; opens the purchase page.
    void AmazonCreateCart();
    QString BerechneSumme() const { return m_list.sumText(); }
    void ShowSumme();

    const OrderList& orderList() const { return m_list; }
    // The purchase page of the last cart of this showing.
    const QString& purchaseUrl() const { return m_purchaseUrl; }
    bool requestRunning() const { return m_busy; }
    // The requests' timeouts and caps (tests shorten them).
    ServiceOptions& options() { return m_options; }

protected:
    void formCreate() override;
    void formShow() override;
    void formActivate() override;
    bool formCloseQuery() override;
    void formClose() override;

private:
    void buildControls();
    void showSource(ui::DBGrid* grid);
    void setAntolinFilter(const QString& filter);
    // One of the title-list boxes was clicked: ticked shows the list with the filter, unticked drops the
    // filter.
    void chooseTitleList(QCheckBox* box, const QString& filter);
    void fillGrid();
    void setListControlsEnabled(bool enabled);
    std::unique_ptr<ProductService> makeService() const;

    TdmVudadov& m_dm;
    OrderList m_list;
    QString m_purchaseUrl;
    ServiceOptions m_options;
    std::unique_ptr<ProductService> m_service;
    bool m_busy = false;
    bool m_closeWanted = false;
};

} // namespace kolvu
