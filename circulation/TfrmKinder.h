#pragma once
// TfrmKinder (instance frmKinder, caption "Leser", window "Kinder"): the
// register of readers, their cards, loans, history, user names, groups and
// passwords. Its work without widgets lives in ReaderLogic.

#include "circulation/ReaderLogic.h"
#include "data/RowViews.h"
#include "platform/ui/Form.h"
#include "platform/ui/data/GridLayout.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace kolvu {

class TfrmAusleihen;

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
class DBRadioGroup;
class DBText;
} // namespace ui

class TfrmKinder : public ui::Form {
    Q_OBJECT

public:
    // The desk, for the loan list's log rows and "neues Buch" (created on first use).
    using DeskAccess = std::function<TfrmAusleihen*()>;

    TfrmKinder(TdmVudadov& dm, DeskAccess desk, QWidget* parent = nullptr);
    ~TfrmKinder() override;

    // The next activation keeps the page shown (set by the bulk change).
    bool SeiteBeibehalten = false;

    // ---- What other Parts call ---------------------------------------------------
    // The next reader-card code into the current reader's Barcode (DBEdit9 shows it).
    void Button1Click();
    static QString BerechneBarCode(const QString& code) { return ReaderLogic::BerechneBarCode(code); }
    int CheckVudadov() { return m_logic.CheckVudadov(); }
    void dis_en_able(bool Editable);

    // ---- Controls (component names) ----------------------------------------------
    ui::DBText* DBText1 = nullptr; // Name
    ui::DBText* DBText2 = nullptr; // Vorname
    ui::DBNavigator* DBNavigator1 = nullptr;
    ui::DBNavigator* DBNavigator2 = nullptr;
    QComboBox* ComboBox1 = nullptr; // sort
    QLabel* Label16 = nullptr;      // "Suche in Name / Vorname"
    QLineEdit* edFilter = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "nur markierte zeigen "
    QTabWidget* PageControl1 = nullptr;

    QWidget* tsDetails = nullptr;
    ui::DBEdit* DBEdit2 = nullptr;             // Name
    ui::DBEdit* DBEdit3 = nullptr;             // Vorname
    ui::DBEdit* DBEdit4 = nullptr;             // Strasse
    ui::DBEdit* DBEdit5 = nullptr;             // plz
    ui::DBEdit* DBEdit6 = nullptr;             // Ort
    ui::DBEdit* DBEdit7 = nullptr;             // Telefon
    ui::DBEdit* DBEdit8 = nullptr;             // Klasse
    ui::DBEdit* DBEdit9 = nullptr;             // Barcode
    QPushButton* Button1 = nullptr;            // "neu"
    ui::DBEdit* DBEdit10 = nullptr;            // GebJahr
    ui::DBEdit* DBEdit11 = nullptr;            // email
    ui::DBEdit* DBEdit12 = nullptr;            // Anrede
    ui::DBMemo* DBMemo1 = nullptr;             // Bemerkungen
    ui::DBCheckBox* DBCheckBox1 = nullptr;     // "markiert"
    ui::DBCheckBox* DBCheckBox2 = nullptr;     // "individuelle Anzahl Bücher"
    ui::DBEdit* DBEdit1 = nullptr;             // MaxVudadov
    ui::DBRadioGroup* DBRadioGroup1 = nullptr; // "Geschl."

    QWidget* tsTabelle = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;
    QMenu* PopupTabelle = nullptr;
    QAction* editRows = nullptr;
    QAction* deleteRows = nullptr;
    QAction* Copy1 = nullptr;

    QWidget* tsVudadov = nullptr;
    ui::DBGrid* DBGrid2 = nullptr;
    db::DataSource* dsVudadov = nullptr;
    QMenu* PopUpBuchGrid = nullptr;
    QAction* popupneu = nullptr;
    QAction* Buchzurckgeben1 = nullptr;
    QAction* Buchverlngern1 = nullptr;

    QWidget* tsHistory = nullptr;
    ui::DBGrid* DBGrid3 = nullptr;
    db::DataSource* dsHistorie = nullptr;

    QWidget* tsBenutzerdaten = nullptr;
    ui::DBEdit* DBEdit13 = nullptr; // Username
    QLabel* Label15 = nullptr;      // "Benutzergruppe"
    ui::DBLookupComboBox* DBLookupComboBox1 = nullptr;
    QLineEdit* pwEdit = nullptr;
    QGroupBox* GroupBox1 = nullptr; // "Rechte der ausgewählten Benutzergruppe "
    ui::DBCheckBox* DBCBUserAdmin = nullptr;
    ui::DBCheckBox* DBCBVorgaben = nullptr;
    ui::DBCheckBox* DBCBAusleihe = nullptr;
    ui::DBCheckBox* DBCheckBox3 = nullptr; // Schreiben
    ui::DBCheckBox* DBCBAendern = nullptr;
    ui::DBCheckBox* DBCBLesen = nullptr;

    QWidget* TabSheet1 = nullptr; // "Erfassung"
    QLineEdit* edCreateuser = nullptr;
    ui::DBEdit* DBEdit24 = nullptr; // CreateDate
    QLineEdit* edUpdateUser = nullptr;
    ui::DBEdit* DBEdit25 = nullptr; // UpdateDate

    QPushButton* Button2 = nullptr; // "Speichern und beenden"
    QPushButton* Button3 = nullptr; // "abbrechen"
    QPushButton* Button4 = nullptr; // "aktualisieren"
    QPushButton* btnVerlaengern = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusText = nullptr; // the status line's text

    // ---- Handlers (TfrmKinderActions.cpp) ------------------------------------------
    void ComboBox1Change();
    void edFilterChange();
    void CheckBox1Click();
    void PageControl1Change();
    void dsVudadovDataChange();
    void DBEdit8Exit();
    void DBEdit9Exit();
    void DBRadioGroup1Click();
    void DBCheckBox2Click();
    void DBEdit13Exit();
    void pwEditExit();
    void DBLookupComboBox1Change();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void popupneuClick();
    void PopUpBuchGridPopup();
    void Buchzurckgeben1Click();
    void Buchverlngern1Click();
    void editRowsClick();
    void deleteRowsClick();
    void Copy1Click();

    // The design columns of the three grids.
    static QList<ui::GridColumn> readersGridColumns();
    static QList<ui::GridColumn> loansGridColumns();
    static QList<ui::GridColumn> historyGridColumns();
    // Settings values of the readers grid's layout and the sort choice.
    static QString GridSettingName() { return QStringLiteral("KindGrid"); }
    static QString SortSettingName() { return QStringLiteral("KindSort"); }

protected:
    void formCreate() override;
    void formActivate() override;
    bool formCloseQuery() override;
    void formClose() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl+Insert from any control (an edit would take it as "copy"): a new reader, whose
    // surname takes the focus.
    bool formKeyDown(QKeyEvent* event) override;

private:
    // TfrmKinder.cpp
    void buildControls();
    QWidget* buildTopPanel();
    void buildDetailsPage();
    void buildTablePage();
    void buildLoansPage();
    void buildHistoryPage();
    void buildUserPage();
    void buildStampsPage();
    QWidget* buildBottomPanel();
    void connectHandlers();
    // The data module's announcements about the current reader; each acts only
    // while the form is the active window.
    bool showsReaders() const;
    void readerChanged();
    void readerInsertBegun();
    // The hourglass while the readers scroll; the cursor shown before comes back after.
    void readersScrolling();
    void readersScrolled();
    void showCursor(Qt::CursorShape shape);
    // The grids' design columns, translated by `translate`, with the user's layouts over them.
    void formGrids(const std::function<void()>& translate);
    void watchFieldWidths();
    void setNavigator(const NavigatorButtons& buttons);
    void showGroupRights();
    void setStatusText(const QString& text);
    // Runs the handler once focus has left the widget for another control of the form.
    void onExit(QWidget* widget, void (TfrmKinder::*handler)());

    // TfrmKinderActions.cpp
    void openPageQuery(QWidget* page);
    void reopenLoans();
    void enableExtension();
    bool onLoansPage() const;
    TfrmAusleihen* desk();
    void FormKeyDown(QKeyEvent* event);

    TdmVudadov& m_dm;
    DeskAccess m_desk;
    ReaderLogic m_logic;
    std::optional<QList<ui::GridColumn>> m_storedLayout; // "KindGrid" as read at creation
    QString m_appliedFilter;                             // the search text in force
    bool m_changingFilter = false;
    int m_editableShown = -1; // the last dis_en_able's Editable (-1: none yet)
    QWidget* m_previousPage = nullptr;
    bool m_cursorPushed = false; // the readers' scroll has set the hourglass
    Qt::CursorShape m_savedCursor = Qt::ArrowCursor;
    db::Field* m_aktion = nullptr;
    QList<db::Field*> m_checkedFields; // fields whose typed text is checked against their width
};

} // namespace kolvu
