#pragma once
// The lookup form TfrmBuchAbfrage: looks the current copy up at the online
// product-data service (falling back to the title list), shows what it found
// with the cover, and on the user's word takes the ticked values into the copy
// and the cover into the picture cache. The books form reaches it through the
// data module's formHooks.bookLookup (registered with its command).

#include "data/FormHooks.h"
#include "exchange/lookup/CoverPicture.h"
#include "exchange/lookup/ProductService.h"
#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;

namespace kolvu {

class TdmVudadov;

class TfrmBuchAbfrage : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmBuchAbfrage(TdmVudadov& dataModule, QWidget* parent = nullptr);
    ~TfrmBuchAbfrage() override;

    // ---- Components (objectName = component name) -----------------------------
    QStackedWidget* panels = nullptr; // panelSuche and PanelErgebnis at one place
    QFrame* panelSuche = nullptr;
    QLabel* lblISBNSuchergebnis = nullptr;
    QLabel* lblEANSuchergebnis = nullptr;
    QLabel* lblASINSuchergebnis = nullptr;
    QLabel* lblNotFound = nullptr;
    QFrame* PanelErgebnis = nullptr;
    QLabel* lblTitel = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblVorname = nullptr;
    QLabel* lblErschienen = nullptr;
    QLabel* lblVerlag = nullptr;
    QLabel* lblSeiten = nullptr;
    QLabel* lblBindung = nullptr;
    QLabel* lblISBN = nullptr;
    QLabel* lblEAN = nullptr;
    QLabel* lblAuflage = nullptr;
    QLabel* lblPreis = nullptr;
    QLabel* lblStichworte = nullptr;
    QLabel* lblunformattedprice = nullptr;
    QCheckBox* cbTitel = nullptr;
    QCheckBox* cbAutorName = nullptr;
    QCheckBox* cbErschienen = nullptr;
    QCheckBox* cbVerlag = nullptr;
    QCheckBox* cbISBN = nullptr;
    QCheckBox* cbEAN = nullptr;
    QCheckBox* cbPreis = nullptr;
    QCheckBox* cbStichworte = nullptr;
    QFrame* PanelBild = nullptr;
    QLabel* JPEGImage1 = nullptr; // shows the cover held by picture()
    QLabel* Image1 = nullptr;     // the clickable details logo
    QLabel* lblKeineDetails = nullptr;
    QLabel* lblFundort = nullptr;
    QPushButton* btnUebernehmen = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QAction* KommunikationsbereichtanMarbosenden1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // ---- Routines ------------------------------------------------------------
    // The whole lookup of the current copy of tblBuch; a showing runs it once.
    void runLookup();
    // One signed ItemLookup with the Antolin fallback; the result lands in result().
    void AmazonItemLookup(LookupMode mode, const QString& code);
    void ShowErgebnis();
    // The cover of a code into the picture cache, without showing the form.
    PictureOutcome BildSpeichern(int buchId, const QString& code, const QString& isbn, bool silent,
                                 QString* error);

    // ---- Event handlers ---------------------------------------------------------
    void btnUebernehmenClick();
    void Button2Click();
    void Image1Click();
    void KommunikationsbereichtanMarbosenden1Click();

    // ---- State -------------------------------------------------------------------
    const ItemInfo& result() const { return m_info; }
    const CoverPicture& picture() const { return m_picture; }
    bool lookupRunning() const { return m_running; }
    // The requests' timeouts and caps (tests shorten them).
    ServiceOptions& options() { return m_options; }
    // The user's own folder of the lookup's protocols ("Internet.log",
    // "Buchabfrage.log", "Interneterror.txt"), with its final "/".
    static QString protocolFolder();

signals:
    // A lookup of a showing has ended (found or not).
    void lookupFinished();

protected:
    void formCreate() override;
    void formShow() override;
    void formActivate() override;
    bool formCloseQuery() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void runPendingLookup();
    // A service with the current settings and proxy.
    ProductService makeService() const;
    void clearResult();
    void showPicture(const QString& url);
    // Writes the protocol of a failed exchange and opens it.
    void writeErrorFile(const QByteArray& received);
    void appendClientProtocol(const net::Response& response);
    void showMemo();
    void closeNow();

    TdmVudadov& m_dm;
    ServiceOptions m_options;
    std::unique_ptr<ProductService> m_service;
    ItemInfo m_info;
    CoverPicture m_picture;
    QStringList m_protocol;
    QString m_answers; // reflowed answers, as the memo shows them
    bool m_lookupPending = false;
    bool m_running = false;
    bool m_closeWanted = false;
    bool m_invalidItemId = false; // the last answer said the code is no item id
};

} // namespace kolvu
