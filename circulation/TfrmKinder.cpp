// The readers form's windows and controls, its hooks, activation and closing.

#include "circulation/TfrmKinder.h"

#include "circulation/TfrmAusleihen.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/FieldChecks.h"
#include "data/LogWords.h"
#include "platform/core/DialogService.h"
#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DBRadioGroup.h"
#include "platform/ui/data/DBText.h"
#include "platform/ui/data/DataActions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kolvu {

namespace {

const char* const kKlasseHint =
    "Geben Sie die Klasse immer beginnend mit einer Zahl ein, z.B. 10a, 10FS2. \r\n\r\nUm Lehrinnen oder "
    "Lehrer zu kennzeichnen, geben Sie ein L als Klasse ein. So gekennzeichnete Leser werden bei der "
    "Ausleihe gesondert behandelt.";
const char* const kRefreshHint = "Bei Einsatz im Netzwerk können so Daten angezeigt werden, \r\ndie an "
                                 "anderen Arbeitsplätzen geändert wurden.";

// Runs a handler once the focus has left a control for another control of the
// same window: after the control has written what was typed, and never for the
// focus that a box or a menu borrows.
class ExitWatch : public QObject {
public:
    ExitWatch(QWidget* watched, std::function<void()> handler)
        : QObject(watched), m_handler(std::move(handler)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                QPointer<QObject> alive(watched);
                QTimer::singleShot(0, this, [this, alive] {
                    if (alive) {
                        m_handler();
                    }
                });
            }
        }
        return false;
    }

private:
    std::function<void()> m_handler;
};

ui::DBEdit* dbEdit(QWidget* parent, const char* name, db::DataSource* source, const char* field) {
    auto* edit = new ui::DBEdit(source, utf8(field), parent);
    edit->setObjectName(utf8(name));
    return edit;
}

ui::DBCheckBox* dbCheck(QWidget* parent, const char* name, const char* caption, db::DataSource* source,
                        const char* field) {
    auto* box = new ui::DBCheckBox(utf8(caption), parent);
    box->setObjectName(utf8(name));
    box->bind(source, utf8(field));
    box->setValues(QStringLiteral("T"), QStringLiteral("F"));
    return box;
}

QWidget* page(QTabWidget* tabs, const char* name, const char* caption) {
    auto* widget = new QWidget(tabs);
    widget->setObjectName(utf8(name));
    tabs->addTab(widget, utf8(caption));
    return widget;
}

QAction* menuItem(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(utf8(caption));
    action->setObjectName(utf8(name));
    return action;
}

ui::GridColumn column(const char* field, const char* title = nullptr, int width = -1) {
    return {utf8(field), title ? utf8(title) : QString(), width};
}

} // namespace

TfrmKinder::TfrmKinder(TdmVudadov& dm, DeskAccess desk, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_desk(std::move(desk)), m_logic(dm) {
    setObjectName(QStringLiteral("frmKinder"));
    setWindowTitle(QStringLiteral("Leser"));
    setWindowName(QStringLiteral("Kinder"));
    resize(860, 600);
    setKeyPreview(true); // for Ctrl+Insert alone (formKeyDown)
    buildControls();
    connectHandlers();
    connect(&m_dm, &TdmVudadov::readerChanged, this, &TfrmKinder::readerChanged);
    connect(&m_dm, &TdmVudadov::readerInsertBegun, this, &TfrmKinder::readerInsertBegun);

    // The readers' scroll shows the hourglass through these; only the form's own one is taken away again.
    m_dm.currentCursor = [] {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    };
    m_dm.setCursor = [this](Qt::CursorShape shape) {
        if (shape == Qt::ArrowCursor) {
            if (std::exchange(m_cursorPushed, false)) {
                QApplication::restoreOverrideCursor();
            }
        } else if (m_cursorPushed) {
            QApplication::changeOverrideCursor(shape);
        } else {
            QApplication::setOverrideCursor(shape);
            m_cursorPushed = true;
        }
    };

    // The log keeps the fixed action words; the history shows those of the current language.
    m_aktion = m_dm.qryHistorie_Leser.findField(QStringLiteral("Aktion"));
    if (m_aktion) {
        m_aktion->events().onGetText = [this](const db::Field& field, bool displayText) {
            const QString stored = field.asString();
            return displayText ? LogWords::display(stored, m_dm.AusleiheText, m_dm.RueckgabeText) : stored;
        };
    }
}

TfrmKinder::~TfrmKinder() {
    // Nothing the data module announces reaches the form while it is taken down.
    disconnect(&m_dm, nullptr, this, nullptr);
    m_dm.currentCursor = nullptr;
    m_dm.setCursor = nullptr;
    if (m_cursorPushed) {
        QApplication::restoreOverrideCursor();
    }
    if (m_aktion) {
        m_aktion->events().onGetText = nullptr;
    }
    for (db::Field* field : m_checkedFields) {
        field->events().onSetText = nullptr;
    }
}

// ---- Controls -------------------------------------------------------------------

void TfrmKinder::buildControls() {
    dsVudadov = new db::DataSource(&m_dm.qryVudadov, this);
    dsVudadov->setObjectName(QStringLiteral("dsVudadov"));
    dsVudadov->setAutoEdit(false);
    dsHistorie = new db::DataSource(&m_dm.qryHistorie_Leser, this);
    dsHistorie->setObjectName(QStringLiteral("dsHistorie"));
    dsHistorie->setAutoEdit(false);

    QWidget* top = buildTopPanel();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildDetailsPage();
    buildTablePage();
    buildLoansPage();
    buildHistoryPage();
    buildUserPage();
    buildStampsPage();
    QWidget* bottom = buildBottomPanel();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(top);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(bottom);
    layout->addWidget(StatusBar1);
}

QWidget* TfrmKinder::buildTopPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    db::DataSource* readers = &m_dm.dsKind;
    DBText1 = new ui::DBText(readers, QStringLiteral("Name"), panel);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText2 = new ui::DBText(readers, QStringLiteral("Vorname"), panel);
    DBText2->setObjectName(QStringLiteral("DBText2"));
    for (ui::DBText* text : {DBText1, DBText2}) {
        QFont font = text->font();
        font.setBold(true);
        font.setPointSize(font.pointSize() + 3);
        text->setFont(font);
        text->setMinimumWidth(120);
    }
    using ui::NavButton;
    DBNavigator1 = new ui::DBNavigator(readers, panel);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last});
    DBNavigator2 = new ui::DBNavigator(readers, panel);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setVisibleButtons(
        {NavButton::Insert, NavButton::Delete, NavButton::Post, NavButton::Cancel});
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("ID"), QStringLiteral("Klasse, Name, Vorname"),
                         QStringLiteral("Name, Vorname"), QStringLiteral("Barcode")});
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setPlaceholderText(QStringLiteral("Sortierung"));

    Label16 = ui::makeLabel(panel, QStringLiteral("Label16"), QStringLiteral("Suche in Name / Vorname"));
    edFilter = new QLineEdit(panel);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setClearButtonEnabled(true);
    Label16->setBuddy(edFilter);
    CheckBox1 = new QCheckBox(QStringLiteral("nur markierte zeigen "), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(DBText1, 0, 0);
    grid->addWidget(DBText2, 0, 1);
    grid->addWidget(DBNavigator1, 0, 3);
    grid->addWidget(DBNavigator2, 0, 4);
    grid->addWidget(ComboBox1, 0, 5);
    grid->addWidget(Label16, 1, 0);
    grid->addWidget(edFilter, 1, 1, 1, 2);
    grid->addWidget(CheckBox1, 1, 3, 1, 3);
    grid->setColumnStretch(2, 1);
    return panel;
}

void TfrmKinder::buildDetailsPage() {
    tsDetails = page(PageControl1, "tsDetails", "Details");
    QWidget* p = tsDetails;
    db::DataSource* readers = &m_dm.dsKind;
    DBEdit2 = dbEdit(p, "DBEdit2", readers, "Name");
    DBEdit3 = dbEdit(p, "DBEdit3", readers, "Vorname");
    DBEdit4 = dbEdit(p, "DBEdit4", readers, "Strasse");
    DBEdit5 = dbEdit(p, "DBEdit5", readers, "plz");
    DBEdit6 = dbEdit(p, "DBEdit6", readers, "Ort");
    DBEdit7 = dbEdit(p, "DBEdit7", readers, "Telefon");
    DBEdit8 = dbEdit(p, "DBEdit8", readers, "Klasse");
    DBEdit8->setToolTip(utf8(kKlasseHint));
    DBEdit9 = dbEdit(p, "DBEdit9", readers, "Barcode");
    DBEdit9->setMinimumWidth(DBEdit9->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 24);
    Button1 = ui::makeButton(p, QStringLiteral("Button1"), QStringLiteral("&neu"));
    Button1->setToolTip(QStringLiteral("Einen neuen Leserausweis-Barcode vergeben"));
    DBEdit10 = dbEdit(p, "DBEdit10", readers, "GebJahr");
    DBEdit11 = dbEdit(p, "DBEdit11", readers, "email");
    DBEdit12 = dbEdit(p, "DBEdit12", readers, "Anrede");
    // Too long a class, postcode or year is refused with a message, not cut.
    for (ui::DBEdit* edit : {DBEdit5, DBEdit8, DBEdit10}) {
        edit->link().setLimitToFieldWidth(false);
    }
    DBMemo1 = new ui::DBMemo(readers, QStringLiteral("Bemerkungen"), p);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBCheckBox1 = dbCheck(p, "DBCheckBox1", "markiert", readers, "Markiert");
    DBCheckBox2 = dbCheck(p, "DBCheckBox2", "individuelle Anzahl Bücher", readers, "MaxVudadovInd");
    DBEdit1 = dbEdit(p, "DBEdit1", readers, "MaxVudadov");
    DBEdit1->setMaximumWidth(60);
    DBRadioGroup1 = new ui::DBRadioGroup(QStringLiteral("Geschl."), p);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    DBRadioGroup1->setItems({QStringLiteral("M"), QStringLiteral("W")});
    DBRadioGroup1->setValues({QStringLiteral("M"), QStringLiteral("W")});
    DBRadioGroup1->setColumns(2);
    DBRadioGroup1->bind(readers, QStringLiteral("Geschlecht"));

    auto label = [&](int n, const char* text, QWidget* buddy) {
        QLabel* l = ui::makeLabel(p, QStringLiteral("Label%1").arg(n), utf8(text));
        l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout(p);
    grid->addWidget(label(1, "Name", DBEdit2), 0, 0);
    grid->addWidget(DBEdit2, 0, 1, 1, 3);
    grid->addWidget(label(2, "Vorname", DBEdit3), 1, 0);
    grid->addWidget(DBEdit3, 1, 1, 1, 3);
    grid->addWidget(label(3, "Straße", DBEdit4), 2, 0);
    grid->addWidget(DBEdit4, 2, 1, 1, 3);
    grid->addWidget(label(4, "PLZ", DBEdit5), 3, 0);
    grid->addWidget(DBEdit5, 3, 1);
    grid->addWidget(label(5, "Ort", DBEdit6), 3, 2);
    grid->addWidget(DBEdit6, 3, 3);
    grid->addWidget(label(6, "Telefon", DBEdit7), 4, 0);
    grid->addWidget(DBEdit7, 4, 1, 1, 3);
    grid->addWidget(label(7, "E-Mail-Adresse", DBEdit11), 5, 0);
    grid->addWidget(DBEdit11, 5, 1, 1, 3);
    grid->addWidget(label(8, "Anrede", DBEdit12), 6, 0);
    grid->addWidget(DBEdit12, 6, 1, 1, 3);
    grid->addWidget(label(9, "Bemerkungen", DBMemo1), 7, 0, Qt::AlignTop);
    grid->addWidget(DBMemo1, 7, 1, 1, 3);

    grid->addWidget(label(10, "Klasse", DBEdit8), 0, 4);
    grid->addWidget(DBEdit8, 0, 5);
    grid->addWidget(label(11, "Barcode", DBEdit9), 1, 4);
    auto* barcode = new QHBoxLayout;
    barcode->addWidget(DBEdit9, 1);
    barcode->addWidget(Button1);
    grid->addLayout(barcode, 1, 5);
    grid->addWidget(label(12, "Geb.- Jahr", DBEdit10), 2, 4);
    grid->addWidget(DBEdit10, 2, 5);
    grid->addWidget(DBRadioGroup1, 3, 4, 2, 2);
    grid->addWidget(DBCheckBox1, 5, 4, 1, 2);
    auto* ownLimit = new QHBoxLayout;
    ownLimit->addWidget(DBCheckBox2);
    ownLimit->addWidget(DBEdit1);
    ownLimit->addStretch();
    grid->addLayout(ownLimit, 6, 4, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(7, 1);
    QSizePolicy keep = DBEdit1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    DBEdit1->setSizePolicy(keep);

    // Down the left column, then down the right one.
    QList<QWidget*> order{DBEdit2,  DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit11,
                          DBEdit12, DBMemo1, DBEdit8, DBEdit9, Button1, DBEdit10};
    for (QRadioButton* sex : DBRadioGroup1->findChildren<QRadioButton*>()) {
        order << sex;
    }
    order << DBCheckBox1 << DBCheckBox2 << DBEdit1;
    ui::setTabOrder(order);
}

QList<ui::GridColumn> TfrmKinder::readersGridColumns() {
    return {column("Name", nullptr, 140),
            column("Vorname", nullptr, 120),
            column("Barcode", nullptr, 110),
            column("Klasse"),
            column("Geschlecht"),
            column("GebJahr", "Geb.Jahr"),
            column("plz", "PLZ"),
            column("Ort", nullptr, 120),
            column("Strasse", "Straße", 140),
            column("Telefon"),
            column("Markiert"),
            column("MaxVudadov", "Max.Vudadov"),
            column("MaxVudadovInd", "Max.Vudadov Ind.")};
}

QList<ui::GridColumn> TfrmKinder::loansGridColumns() {
    return {column("Titel", "Titel", 220),
            column("datum", "Ausleihdatum"),
            column("Lesealter", "Kl.Stufe"),
            column("Barcode", "Barcode", 110),
            column("Inventarnummer", "Inv.Nr."),
            column("rlabel", "Rückenlabel"),
            column("Autor", "Autor", 140),
            column("Verlag", "Verlag", 120),
            column("ort", "Ort"),
            column("istschulbuch", "Schulbuch"),
            column("ausleihfrist", "Ausleihfrist"),
            column("Termin", "Termin")};
}

QList<ui::GridColumn> TfrmKinder::historyGridColumns() {
    return {column("Datum", "Datum"),
            column("Aktion", "Aktion"),
            column("Titel", "Titel", 220),
            column("Lesealter", "Lesealter"),
            column("Barcode", "Barcode", 110),
            column("Inventarnummer", "Inventarnummer"),
            column("rlabel", "Rückenlabel"),
            column("istschulbuch", "Schulbuch"),
            column("Autor", "Autor", 140),
            column("Verlag", "Verlag", 120),
            column("ort", "Ort")};
}

void TfrmKinder::buildTablePage() {
    tsTabelle = page(PageControl1, "tsTabelle", "Tabelle");
    DBGrid1 = new ui::DBGrid(&m_dm.dsKind, tsTabelle);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setMultiSelect(true);
    DBGrid1->setColumns(readersGridColumns());
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupTabelle = new QMenu(this);
    PopupTabelle->setObjectName(QStringLiteral("PopupTabelle"));
    editRows = menuItem(PopupTabelle, "editRows", "&Ändern der markierten Zeilen");
    deleteRows = menuItem(PopupTabelle, "deleteRows", "&Löschen der markierten Zeilen");
    Copy1 = menuItem(PopupTabelle, "Copy1", "&Kopieren nach Excel oder in Zwischenablage");
    auto* layout = new QVBoxLayout(tsTabelle);
    layout->addWidget(DBGrid1);
}

void TfrmKinder::buildLoansPage() {
    tsVudadov = page(PageControl1, "tsVudadov", "Bücher");
    DBGrid2 = new ui::DBGrid(dsVudadov, tsVudadov);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setReadOnly(true);
    DBGrid2->setColumns(loansGridColumns());
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    PopUpBuchGrid = new QMenu(this);
    PopUpBuchGrid->setObjectName(QStringLiteral("PopUpBuchGrid"));
    popupneu = menuItem(PopUpBuchGrid, "popupneu", "&neues Buch");
    Buchzurckgeben1 = menuItem(PopUpBuchGrid, "Buchzurckgeben1", "Buch &zurückgeben");
    Buchverlngern1 = menuItem(PopUpBuchGrid, "Buchverlngern1", "Buch &verlängern");
    auto* layout = new QVBoxLayout(tsVudadov);
    layout->addWidget(DBGrid2);
}

void TfrmKinder::buildHistoryPage() {
    tsHistory = page(PageControl1, "tsHistory", "Ausleih-Historie");
    DBGrid3 = new ui::DBGrid(dsHistorie, tsHistory);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setReadOnly(true);
    DBGrid3->setColumns(historyGridColumns());
    auto* layout = new QVBoxLayout(tsHistory);
    layout->addWidget(DBGrid3);
}

void TfrmKinder::buildUserPage() {
    tsBenutzerdaten = page(PageControl1, "tsBenutzerdaten", "Benutzerdaten");
    QWidget* p = tsBenutzerdaten;
    DBEdit13 = dbEdit(p, "DBEdit13", &m_dm.dsKind, "Username");
    Label15 = ui::makeLabel(p, QStringLiteral("Label15"), QStringLiteral("Benutzergruppe"));
    DBLookupComboBox1 = new ui::DBLookupComboBox(p);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->bind(&m_dm.dsKind, QStringLiteral("usergruppe"));
    DBLookupComboBox1->setListSource(&m_dm.dsGruppen, QStringLiteral("Id"), QStringLiteral("Gruppenname"));
    Label15->setBuddy(DBLookupComboBox1);
    pwEdit = new QLineEdit(p);
    pwEdit->setObjectName(QStringLiteral("pwEdit"));
    pwEdit->setEchoMode(QLineEdit::Password);

    GroupBox1 = new QGroupBox(QStringLiteral("Rechte der ausgewählten Benutzergruppe "), p);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    QLabel* info = ui::makeLabel(GroupBox1, QStringLiteral("Label17"),
                                 QStringLiteral("Anzeige nur zur Information. Pflege nur in der jeweiligen "
                                                "Benutzergruppe."));
    info->setWordWrap(true);
    db::DataSource* groups = &m_dm.dsGruppen;
    DBCBUserAdmin = dbCheck(GroupBox1, "DBCBUserAdmin", "Benutzerverwaltung", groups, "Useradmin");
    DBCBVorgaben = dbCheck(GroupBox1, "DBCBVorgaben", "Vorgaben bearbeiten", groups, "Vorgaben");
    DBCBAusleihe = dbCheck(GroupBox1, "DBCBAusleihe", "Ausleihe durchführen", groups, "Ausleihe");
    DBCheckBox3 = dbCheck(GroupBox1, "DBCheckBox3", "Daten neu anlegen", groups, "Schreiben");
    DBCBAendern = dbCheck(GroupBox1, "DBCBAendern", "Daten ändern", groups, "Aendern");
    DBCBLesen = dbCheck(GroupBox1, "DBCBLesen", "Daten lesen", groups, "Lesen");
    auto* rights = new QVBoxLayout(GroupBox1);
    rights->addWidget(info);
    for (ui::DBCheckBox* box :
         {DBCBUserAdmin, DBCBVorgaben, DBCBAusleihe, DBCheckBox3, DBCBAendern, DBCBLesen}) {
        box->setReadOnly(true);
        box->setEnabled(false);
        rights->addWidget(box);
    }

    auto* form = new QGridLayout(p);
    QLabel* userName = ui::makeLabel(p, QStringLiteral("Label13"), QStringLiteral("Benutzername"));
    userName->setBuddy(DBEdit13);
    QLabel* password = ui::makeLabel(p, QStringLiteral("Label14"), QStringLiteral("Passwort:"));
    password->setBuddy(pwEdit);
    form->addWidget(userName, 0, 0);
    form->addWidget(DBEdit13, 0, 1);
    form->addWidget(Label15, 1, 0);
    form->addWidget(DBLookupComboBox1, 1, 1);
    form->addWidget(password, 2, 0);
    form->addWidget(pwEdit, 2, 1);
    form->addWidget(GroupBox1, 0, 2, 4, 1, Qt::AlignTop);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(2, 1);
    form->setRowStretch(3, 1);
}

void TfrmKinder::buildStampsPage() {
    TabSheet1 = page(PageControl1, "TabSheet1", "Erfassung");
    QWidget* p = TabSheet1;
    auto stampBox = [&](const char* name, const char* caption, QLineEdit** user, ui::DBEdit** date,
                        const char* dateName, const char* field, int firstLabel) {
        auto* box = new QGroupBox(utf8(caption), p);
        box->setObjectName(utf8(name));
        *user = new QLineEdit(box);
        (*user)->setEnabled(false);
        *date = dbEdit(box, dateName, &m_dm.dsKind, field);
        (*date)->setEnabled(false);
        (*user)->setMaximumWidth(320);
        (*date)->setMaximumWidth(320);
        auto* layout = new QFormLayout(box);
        layout->addRow(ui::makeLabel(box, QStringLiteral("Label%1").arg(firstLabel), QStringLiteral("von")),
                       *user);
        layout->addRow(
            ui::makeLabel(box, QStringLiteral("Label%1").arg(firstLabel + 1), QStringLiteral("am")), *date);
        return box;
    };
    QGroupBox* created =
        stampBox("GroupBox2", "Erstellt", &edCreateuser, &DBEdit24, "DBEdit24", "CreateDate", 18);
    edCreateuser->setObjectName(QStringLiteral("edCreateuser"));
    QGroupBox* changed =
        stampBox("GroupBox3", "geändert", &edUpdateUser, &DBEdit25, "DBEdit25", "UpdateDate", 20);
    edUpdateUser->setObjectName(QStringLiteral("edUpdateUser"));
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(created);
    layout->addWidget(changed);
    layout->addStretch();
}

QWidget* TfrmKinder::buildBottomPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    Button2 = ui::makeButton(panel, QStringLiteral("Button2"), QStringLiteral("&Speichern und beenden"));
    Button3 = ui::makeButton(panel, QStringLiteral("Button3"), QStringLiteral("a&bbrechen"));
    Button4 = ui::makeButton(panel, QStringLiteral("Button4"), QStringLiteral("aktualisieren"));
    Button4->setToolTip(utf8(kRefreshHint));
    btnVerlaengern =
        ui::makeButton(panel, QStringLiteral("btnVerlaengern"), QStringLiteral("Buch verlängern"));
    setCancelButton(Button3);
    for (QPushButton* button : {Button2, Button3, Button4, btnVerlaengern}) {
        button->setAutoDefault(false);
    }
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(btnVerlaengern);
    layout->addWidget(Button4);
    layout->addStretch();
    layout->addWidget(Button2);
    layout->addWidget(Button3);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar1);
    StatusText->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(StatusText, 1);
    return panel;
}

void TfrmKinder::connectHandlers() {
    connect(ComboBox1, &QComboBox::activated, this, &TfrmKinder::ComboBox1Change);
    connect(edFilter, &QLineEdit::textChanged, this, &TfrmKinder::edFilterChange);
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmKinder::CheckBox1Click);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmKinder::PageControl1Change);
    connect(dsVudadov, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        if (!field) {
            dsVudadovDataChange();
        }
    });
    // The button serves the reader shown, whichever page is up.
    connect(&m_dm.dsKind, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        if (!field && isVisible()) {
            enableExtension();
            showGroupRights();
        }
    });
    onExit(DBEdit8, &TfrmKinder::DBEdit8Exit);
    onExit(DBEdit9, &TfrmKinder::DBEdit9Exit);
    onExit(DBEdit13, &TfrmKinder::DBEdit13Exit);
    onExit(pwEdit, &TfrmKinder::pwEditExit);
    connect(DBRadioGroup1, &ui::DBRadioGroup::itemClicked, this, &TfrmKinder::DBRadioGroup1Click);
    connect(DBCheckBox2, &QCheckBox::clicked, this, &TfrmKinder::DBCheckBox2Click);
    connect(DBLookupComboBox1, &ui::DBLookupComboBox::changed, this, &TfrmKinder::DBLookupComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TfrmKinder::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmKinder::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmKinder::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmKinder::Button4Click);
    connect(btnVerlaengern, &QPushButton::clicked, this, &TfrmKinder::Buchverlngern1Click);
    connect(editRows, &QAction::triggered, this, &TfrmKinder::editRowsClick);
    connect(deleteRows, &QAction::triggered, this, &TfrmKinder::deleteRowsClick);
    connect(Copy1, &QAction::triggered, this, &TfrmKinder::Copy1Click);
    connect(popupneu, &QAction::triggered, this, &TfrmKinder::popupneuClick);
    connect(Buchzurckgeben1, &QAction::triggered, this, &TfrmKinder::Buchzurckgeben1Click);
    connect(Buchverlngern1, &QAction::triggered, this, &TfrmKinder::Buchverlngern1Click);
    connect(PopUpBuchGrid, &QMenu::aboutToShow, this, &TfrmKinder::PopUpBuchGridPopup);
    connect(PopupTabelle, &QMenu::aboutToShow, this, [this] {
        // The rules refuse these without the rights; the menu says so at once.
        editRows->setEnabled(m_dm.AendernRecht || m_dm.Ausleihrecht);
        deleteRows->setEnabled(m_dm.Schreibrecht);
    });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupTabelle->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopUpBuchGrid->popup(DBGrid2->viewport()->mapToGlobal(at)); });
}

void TfrmKinder::onExit(QWidget* widget, void (TfrmKinder::*handler)()) {
    new ExitWatch(widget, [this, handler] {
        if (isVisible()) {
            (this->*handler)();
        }
    });
}

// ---- The data module's announcements -----------------------------------------------

bool TfrmKinder::showsReaders() const {
    return isVisible() && isActiveWindow();
}

void TfrmKinder::readerChanged() {
    if (!showsReaders()) {
        return;
    }
    const std::optional<ReaderView> view = m_dm.readerShown();
    if (!view) {
        return;
    }
    DBEdit1->setVisible(view->ownLimitVisible);
    pwEdit->setReadOnly(view->passwordReadOnly);
    if (view->clearPassword) {
        pwEdit->clear();
        pwEdit->setModified(false);
    }
    setNavigator(view->navigator);
    edCreateuser->setText(view->createUser);
    edUpdateUser->setText(view->updateUser);
    setStatusText(view->status);
    dis_en_able(view->editable);
}

void TfrmKinder::readerInsertBegun() {
    if (!showsReaders()) {
        return;
    }
    Button1Click();
    if (DBEdit2->isVisible() && DBEdit2->isEnabled()) {
        DBEdit2->setFocus();
    }
}

void TfrmKinder::showGroupRights() {
    // The six boxes show the group of the reader shown.
    db::Table& groups = m_dm.tblGruppen;
    db::Table& readers = m_dm.tblKind;
    if (!groups.active() || groups.isEditing() || !readers.active() || readers.isEmpty()) {
        return;
    }
    const qint64 group = readers.fieldByName(QStringLiteral("usergruppe")).asLargeInt();
    db::guarded([&] { groups.locate(QStringLiteral("Id"), group); });
}

void TfrmKinder::setNavigator(const NavigatorButtons& buttons) {
    using ui::NavButton;
    DBNavigator2->setButtonEnabled(NavButton::Insert, buttons.insert);
    DBNavigator2->setButtonEnabled(NavButton::Delete, buttons.remove);
    DBNavigator2->setButtonEnabled(NavButton::Edit, buttons.edit);
    DBNavigator2->setButtonEnabled(NavButton::Post, buttons.post);
    DBNavigator2->setButtonEnabled(NavButton::Cancel, buttons.cancel);
}

void TfrmKinder::setStatusText(const QString& text) {
    StatusText->setText(text);
}

void TfrmKinder::dis_en_able(bool Editable) {
    // Fonts and options are set only when the state changes: this runs on every move of the readers.
    if (m_editableShown != int(Editable)) {
        m_editableShown = int(Editable);
        for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
            if (edit == DBEdit24 || edit == DBEdit25) {
                continue;
            }
            edit->setReadOnly(!Editable);
            ui::setBold(edit, Editable);
        }
        DBMemo1->setReadOnly(!Editable);
        ui::setBold(DBMemo1, Editable);
        for (ui::DBCheckBox* box : {DBCheckBox1, DBCheckBox2}) {
            box->setReadOnly(!Editable);
        }
        DBRadioGroup1->setReadOnly(!Editable);
        DBGrid1->setReadOnly(!Editable);
    }
    Button1->setEnabled(m_dm.Schreibrecht);
    using ui::NavButton;
    DBNavigator2->setButtonEnabled(NavButton::Insert, m_dm.Schreibrecht);
    DBNavigator2->setButtonEnabled(NavButton::Delete, m_dm.Schreibrecht);
    DBNavigator2->setButtonEnabled(NavButton::Edit, m_dm.Schreibrecht);
    DBNavigator2->setButtonEnabled(NavButton::Post, m_dm.AendernRecht);
    DBNavigator2->setButtonEnabled(NavButton::Cancel, m_dm.AendernRecht);
    m_dm.Angemeldet = Editable;
}

// ---- Creation, activation, closing -----------------------------------------------------

void TfrmKinder::formCreate() {
    db::guarded([this] { m_dm.tblKind.setIndexName(QStringLiteral("nameid")); });
    // The position is stored on closing but never restored: the form opens in the middle.
    centreOnDesktop();
    // A missing or damaged layout is ignored; the position is stored on close only.
    m_storedLayout = ui::loadGridLayout(GridSettingName());
    formGrids({});
}

void TfrmKinder::watchFieldWidths() {
    // Too long a class, postcode or year gives the field's message and keeps the edit.
    const std::pair<const char*, const char*> checked[] = {
        {"Klasse", "Klasse"}, {"plz", "PLZ"}, {"GebJahr", "Geb.- Jahr"}};
    for (const auto& [name, label] : checked) {
        db::Field* field = m_dm.tblKind.findField(utf8(name));
        if (!field || m_checkedFields.contains(field)) {
            continue;
        }
        const QString caption = utf8(label);
        field->events().onSetText = [caption](db::Field& f, const QString& text) {
            requireFits(f, text, caption);
            f.setAsString(text);
        };
        m_checkedFields.append(field);
    }
}

void TfrmKinder::formGrids(const std::function<void()>& translate) {
    // The language file names each title by its column's design position: the
    // design is translated, then each grid gets the user's layout back.
    const QList<ui::GridColumn> readers =
        m_storedLayout && !m_storedLayout->isEmpty() ? *m_storedLayout : DBGrid1->columns();
    m_storedLayout.reset(); // from now on the grid shows the user's layout
    const QList<ui::GridColumn> loans = DBGrid2->columns();
    const QList<ui::GridColumn> history = DBGrid3->columns();
    DBGrid1->setColumns(readersGridColumns());
    DBGrid2->setColumns(loansGridColumns());
    DBGrid3->setColumns(historyGridColumns());
    if (translate) {
        translate();
    }
    DBGrid1->arrangeColumns(readers);
    DBGrid2->arrangeColumns(loans);
    DBGrid3->arrangeColumns(history);
}

void TfrmKinder::formActivate() {
    const bool admin = m_dm.UserAdminRecht;
    if (admin && !m_dm.tblGruppen.active()) {
        db::guarded([this] { m_dm.tblGruppen.open(); });
    }
    showGroupRights();
    Label15->setVisible(admin);
    DBLookupComboBox1->setVisible(admin);
    DBLookupComboBox1->setReadOnly(!admin);
    m_dm.Angemeldet = m_dm.AendernRecht || m_dm.UserAdminRecht || m_dm.Schreibrecht;
    // The user's own row is the one of his id, whatever its user name reads now.
    pwEdit->setReadOnly(!(admin || (m_dm.UserID > 0 && m_logic.currentReaderId() == m_dm.UserID)));
    m_editableShown = -1;
    dis_en_able(m_dm.Angemeldet);
    for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
        edit->setAutoSelect(false);
    }
    watchFieldWidths();
    if (!SeiteBeibehalten) {
        PageControl1->setCurrentWidget(tsDetails);
    }
    SeiteBeibehalten = false;
    btnVerlaengern->setEnabled(CheckVudadov() == 1);
    edFilter->setFocus();
    DBEdit1->setVisible(DBCheckBox2->isChecked());

    formGrids([this] { applyLanguage(this, m_dm.GetSprache()); });

    const std::unique_ptr<QSettings> settings = userSettings();
    bool ok = false;
    const int sort = settings->value(SortSettingName()).toInt(&ok);
    if (ok && sort >= 0 && sort < ComboBox1->count()) {
        ComboBox1->setCurrentIndex(sort);
        ComboBox1Change();
    }
    PageControl1->setTabVisible(PageControl1->indexOf(tsBenutzerdaten), true);
}

bool TfrmKinder::formCloseQuery() {
    // Asked before anything of the closing runs: emptying the search would post the edit.
    db::Table& readers = m_dm.tblKind;
    if (!readers.active() || !readers.isEditing()) {
        return true;
    }
    if (ask(S(64763), Yes | No) == Yes) {
        // A refused post keeps the form open with the edit, so that nothing typed is lost.
        return ui::runDataAction([&] { readers.post(); }) && !readers.isEditing();
    }
    db::guarded([&] { readers.cancel(); });
    return true;
}

void TfrmKinder::formClose() {
    saveWindowPosition();
    db::guarded([this] {
        m_dm.qryVudadov.close();
        m_dm.qryHistorie_Leser.close();
    });
    edFilter->clear();
    ui::storeGridLayout(GridSettingName(), DBGrid1->columns());
    if (ComboBox1->currentIndex() >= 0) {
        userSettings()->setValue(SortSettingName(), ComboBox1->currentIndex());
    }
    db::guarded([this] { m_dm.tblGruppen.close(); });
    setStatusText({});
}

} // namespace kolvu
