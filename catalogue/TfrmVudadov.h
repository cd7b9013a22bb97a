#pragma once
// TfrmVudadov (instance frmVudadov, caption "Bücher", window "Vudadov"): the
// catalogue of copies. Its record side (the page "Details" with its pickers,
// the editable state, the copy mode, the sort order and the keys), the cover
// picture, the loan and reservation panel, and its list side (the search, the
// table with its marked rows, the flags, the loan history).
//
// Files: TfrmVudadov.cpp (controls, hooks, activation, closing),
// TfrmVudadovRecord.cpp (the record's handlers), TfrmVudadovLoans.cpp (picture,
// lookup, loans and reservations), TfrmVudadovList.cpp (search and list).

#include "data/RowViews.h"
#include "data/UserSettingNames.h"
#include "platform/ui/Form.h"
#include "platform/ui/data/GridLayout.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace kolvu {

class TdmVudadov;
class TfrmAusleihen;
class TfrmAutor;
class TfrmMedientyp;
class TfrmVerlag;
class TQueryDialog;

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {
class DBCheckBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBMemo;
class DBNavigator;
class TJPEGImage;
class TdbBitBox;
enum class NavButton;
} // namespace ui

class TfrmVudadov : public ui::Form {
    Q_OBJECT

public:
    // The other forms the books form opens (created on first use by their owner).
    struct Links {
        std::function<TfrmAutor*()> authors;
        std::function<TfrmVerlag*()> publishers;
        std::function<TfrmMedientyp*()> mediaTypes;
        std::function<TfrmAusleihen*()> desk;
    };

    TfrmVudadov(TdmVudadov& dm, Links links, QWidget* parent = nullptr);
    ~TfrmVudadov() override;

    // Settings values of the user's own settings.
    static QString GridSettingName() { return reg::BuchGrid(); }
    static QString SortSettingName() { return reg::BuchSort(); }
    static QString LookupSettingName() { return reg::BuchabfrageTyp(); }
    // The design columns of the table grid, of the hidden template grid of the
    // extended search, and of the loan history.
    static QList<ui::GridColumn> designColumns();
    static QList<ui::GridColumn> templateColumns();
    static QList<ui::GridColumn> historyColumns();

    // ---- State --------------------------------------------------------------------
    int AutorIdVorher = 0;
    int VerlagIdVorher = 0;
    // The next activation keeps the page shown (set by the bulk change).
    bool SeiteBeibehalten = false;
    // 0: automatic online lookup of a new copy; 1: only through the button.
    int LookupMode = 0;

    // ---- What the data module and other forms call ----------------------------------
    void dis_en_able(bool Enable);
    void SetLabel3Caption(bool IstSchulbuch);
    // The cover picture of the current copy.
    void LadeBild();
    // Shows the form modally on the copy with this id (the desk's new copy).
    void editCopy(int buchId);

    // ---- Controls (component names) ---------------------------------------------------
    QFrame* Panel1 = nullptr;
    ui::DBNavigator* DBNavigator1 = nullptr; // first, prior, next, last
    ui::DBNavigator* DBNavigator2 = nullptr; // insert, delete, post, cancel
    QToolButton* btnCopyMode = nullptr;
    QComboBox* ComboBox1 = nullptr; // sort
    QFrame* Panel2 = nullptr;       // the search panel
    QLabel* Label1 = nullptr;       // "Suchbegriff / Nummer:"
    QLineEdit* edFilter = nullptr;
    QCheckBox* cbNurausgeliehene = nullptr;
    QPushButton* Button2 = nullptr; // "erweiterte Suche"
    QTabWidget* PageControl1 = nullptr;

    QWidget* tsDetail = nullptr;
    ui::DBEdit* DBEdit1 = nullptr; // Inventarnummer
    QLabel* Label3 = nullptr;
    ui::DBEdit* DBEdit3 = nullptr;                    // Lesealter
    ui::DBMemo* DBMemo1 = nullptr;                    // Titel
    ui::DBLookupComboBox* RxDBLookupCombo1 = nullptr; // Autor_id
    ui::DBLookupComboBox* RxDBLookupCombo2 = nullptr; // Verlag_id
    QMenu* PopupAutor = nullptr;
    QAction* AutorOeffnen = nullptr;
    QMenu* PopupVerlag = nullptr;
    QAction* Verlagffnen1 = nullptr;
    ui::DBEdit* DBEdit2 = nullptr;  // Barcode
    ui::DBEdit* DBEdit11 = nullptr; // ISBN
    ui::DBEdit* DBEdit4 = nullptr;  // Stichwort
    ui::DBCheckBox* DBCBSchulbuch = nullptr;
    ui::DBEdit* DBEdit12 = nullptr;                   // Jahr
    ui::DBEdit* DBEdit13 = nullptr;                   // RLabel
    ui::DBEdit* DBEdit16 = nullptr;                   // preis
    ui::DBEdit* DBEdit17 = nullptr;                   // Schulfach
    ui::DBLookupComboBox* RxDBLookupCombo3 = nullptr; // Medientyp
    QGroupBox* GroupBox1 = nullptr;                   // " Antolin "
    ui::DBCheckBox* DBCheckBox2 = nullptr;            // "gelistet"
    ui::DBEdit* DBEdit14 = nullptr;                   // Antolin_Seit
    ui::DBEdit* DBEdit15 = nullptr;                   // Antolingelesen
    QFrame* PanelBild = nullptr;
    ui::TJPEGImage* JPEGImage1 = nullptr;
    QPushButton* btnBild = nullptr; // "Bild suchen"
    QLineEdit* Edit2 = nullptr;     // the borrower
    ui::DBEdit* DBEdit18 = nullptr; // Datum
    QLineEdit* edBis = nullptr;     // the due date
    QPushButton* btnAusleihe = nullptr;
    QPushButton* btnRueckgabe = nullptr;
    QLineEdit* Edit1 = nullptr;     // the reserving reader
    ui::DBEdit* DBEdit19 = nullptr; // reserviert_von
    ui::DBEdit* DBEdit20 = nullptr; // reserviert_bis
    QPushButton* btnReservieren = nullptr;
    QPushButton* btnReservierungLoeschen = nullptr;
    ui::DBCheckBox* DBCBAusgelistet = nullptr;

    QWidget* tsTabelle = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "nur auf Seite 'vormerken' markierte anzeigen"
    QCheckBox* cbSpezial = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* editSelected = nullptr;
    QAction* DelSelected = nullptr;
    QAction* KopierennachExceloderinZwischenablage1 = nullptr;

    QWidget* tsVormerken = nullptr;
    ui::DBMemo* DBMemo2 = nullptr;         // Titel, read-only
    ui::DBCheckBox* DBCheckBox1 = nullptr; // "als Dublette kennzeichnen"
    ui::TdbBitBox* dbBitBox1 = nullptr;
    ui::DBGrid* dbGridDummy = nullptr; // hidden template of the extended search

    QWidget* tsFreitexte = nullptr;
    ui::DBEdit* DBEditFreitext[5] = {}; // DBEdit6 .. DBEdit10
    QLabel* lblFreitext[5] = {};        // lblFreitext1 .. lblFreitext5

    QWidget* tsHistory = nullptr;
    ui::DBMemo* DBMemo4 = nullptr; // Titel, read-only
    QCheckBox* cbMitEhemaligen = nullptr;
    ui::DBGrid* RxDBGrid1 = nullptr;
    db::DataSource* dsHistorie = nullptr;

    QWidget* tsErfassung = nullptr;
    ui::DBEdit* DBEdit21 = nullptr; // CreateDate
    ui::DBEdit* DBEdit22 = nullptr; // UpdateDate
    QLineEdit* edCreateuser = nullptr;
    QLineEdit* edUpdateUser = nullptr;

    QPushButton* Button3 = nullptr; // "Speichern und beenden"
    QPushButton* btnInternetSuche = nullptr;
    QPushButton* Button1 = nullptr; // "aktualisieren"
    QPushButton* Button4 = nullptr; // "abbrechen"
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusRecord = nullptr;  // " Satz #1# von #2#"
    QLabel* StatusPicture = nullptr; // a note on a cover that cannot be shown
    QLabel* StatusLookup = nullptr;  // why the online lookup did not start

    db::DataSource* DataSource1 = nullptr; // qryAusleih
    db::DataSource* DataSource2 = nullptr; // qryReservierung
    TQueryDialog* QueryDialog1 = nullptr;

    // ---- Handlers of the record (TfrmVudadovRecord.cpp) ------------------------------
    void Button3Click();
    void Button4Click();
    void Button1Click();
    void btnCopyModeClick();
    void ComboBox1Change();
    void RxDBLookupCombo1Enter();
    void RxDBLookupCombo2Enter();
    void RxDBLookupCombo1CloseUp();
    void RxDBLookupCombo2CloseUp();
    void AutorOeffnenClick();
    void Verlagffnen1Click();
    // The right mouse button on the media-type picker.
    void RxDBLookupCombo3RightClick();
    void DBCBSchulbuchClick();
    void DBCBAusgelistetClick();
    // False when a key of the navigator keys table was not the key.
    bool FormKeyDown(QKeyEvent* event);

    // ---- Picture, lookup, loans and reservations (TfrmVudadovLoans.cpp) ---------------
    void DBEdit2Exit();
    void btnInternetSucheClick();
    void btnBildClick();
    void DataSource1DataChange();
    void btnAusleiheClick();
    void btnRueckgabeClick();
    void btnReservierenClick();
    void btnReservierungLoeschenClick();

    // ---- The list (TfrmVudadovList.cpp) -------------------------------------------------
    void edFilterChange();
    void cbNurausgelieheneClick();
    void CheckBox1Click();
    void PruefeCheckStatus();
    void Button2Click();
    void tsVormerkenShow();
    void PageControl1Change();
    void cbMitEhemaligenClick();
    // The grid's pop-up menu: its items follow the rights.
    void PopupMenu1Popup();
    void editSelectedClick();
    void DelSelectedClick();
    void KopierennachExceloderinZwischenablage1Click();

    // The reader search of the reservation: true with the reader's id when one was taken over.
    std::function<bool(int* readerId)> chooseReader;
    // Whether the computer reaches a network (IsInternetConnected unless replaced).
    std::function<bool()> isConnected;
    // Whether the web service is set up (the user's service settings unless replaced).
    std::function<bool()> isServiceConfigured;

protected:
    void formCreate() override;
    void formShow() override;
    void formActivate() override;
    bool formCloseQuery() override;
    void formClose() override;
    bool formKeyDown(QKeyEvent* event) override { return FormKeyDown(event); }

private:
    // TfrmVudadov.cpp
    void buildControls();
    QWidget* buildTopPanel();
    QWidget* buildSearchPanel();
    void buildDetailPage();
    QWidget* buildLoanRows(QWidget* parent);
    void buildTablePage();
    void buildMarkPage();
    void buildFreeTextPage();
    void buildHistoryPage();
    void buildStampsPage();
    QWidget* buildBottomPanel();
    void setTabOrders();
    void connectHandlers();
    // The data module's announcements about the current copy; each acts only
    // while the form is the active window.
    bool showsCopies() const;
    void copyChanged();
    void copyInsertBegun();
    void copyInsertFilled();
    void focusBarcodeEdit();
    void setFreeTextCaptions();
    void translate();
    void applyGridTitles(const QList<ui::GridColumn>& layout);
    void setCaptionForCopyMode();
    void setNavigator(const NavigatorButtons& buttons);

    // TfrmVudadovRecord.cpp
    void newAuthorOrPublisher(bool author);
    void DBNavigator1BeforeAction(ui::NavButton button);
    // The display fields of the loan rows: always disabled and grey.
    void greyDisplayFields();
    bool copyEditing() const;

    // TfrmVudadovList.cpp
    // Empties the search and unticks the list's filters.
    void clearListFilters();
    // Ends the search: the text and an extended search's condition (which leaves the text empty).
    void endSearch();
    void openHistory();

    // TfrmVudadovLoans.cpp
    // " Satz #1# von #2#": also on a move to a copy whose borrower and reservation the queries
    // already show, which tells them nothing new.
    void showRecordText();
    void showPicture(const QString& file);
    void hidePicture(const QString& note = {});
    TfrmAusleihen* desk();
    void afterLookup();

    TdmVudadov& m_dm;
    Links m_links;
    bool m_editable = false;  // the forms' editable state from the user's rights
    int m_shownEditable = -1; // the state dis_en_able last applied (-1: none)
    int m_shownDelisted = -1;
    int m_stateAtAuthorEnter = 0; // the copy's state when a picker took the focus
    int m_stateAtPublisherEnter = 0;
    QString m_pictureFolder; // the picture cache of this showing
    QString m_shownPicture;  // the file shown (or refused) last
    QDateTime m_shownPictureTime;
    QString m_appliedFilter; // the search text in force
    bool m_changingFilter = false;
    QStringList m_freeTexts; // vorgaben.Freitext1Bez .. Freitext5Bez
};

} // namespace kolvu
