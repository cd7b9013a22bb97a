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
#include "platform/ui/data/FormBuilder.h"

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

// Tooltip of the class edit DBEdit8. The CRLF pairs split the tip into paragraphs, and the text is
// passed through utf8() where it is set because it holds umlauts.
const char* const kKlasseHint =
    "Geben Sie die Klasse immer beginnend mit einer Zahl ein, z.B. 10a, 10FS2. \r\n\r\nUm Lehrinnen oder "
    "Lehrer zu kennzeichnen, geben Sie ein L als Klasse ein. So gekennzeichnete Leser werden bei der "
    "Ausleihe gesondert behandelt.";
// Tooltip of the refresh button Button4, set in buildBottomPanel.
const char* const kRefreshHint = "Bei Einsatz im Netzwerk können so Daten angezeigt werden, \r\ndie an "
                                 "anderen Arbeitsplätzen geändert wurden.";

// Runs a handler once the focus has left a control for another control of the
// same window: after the control has written what was typed, and never for the
// focus that a box or a menu borrows.
class ExitWatch : public QObject {
public:
    // The watch is parented to the watched widget, so it is deleted together with that widget and
    // needs no other owner.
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
                // A zero timer queues the handler, so it runs only after the control has finished
                // its own FocusOut work. The timer's context is this watch, and the QPointer
                // checks the widget again, so nothing runs once the widget is gone.
                QTimer::singleShot(0, this, [this, alive] {
                    if (alive) {
                        m_handler();
                    }
                });
            }
        }
        // The event is never swallowed, so the control still receives its FocusOut and can write
        // its value.
        return false;
    }

private:
    std::function<void()> m_handler;
};

using ui::addMenuItem;
using ui::addPage;
using ui::column;

} // namespace

// Members are built in declaration order, so m_logic is made from the data module after m_dm is
// bound. buildControls must run before connectHandlers and the data-module connections, because
// those reach the widgets it creates.
TfrmKinder::TfrmKinder(TdmVudadov& dm, DeskAccess desk, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_desk(std::move(desk)), m_logic(dm) {
    setObjectName(QStringLiteral("frmKinder"));
    setWindowTitle(QStringLiteral("Leser"));
    setWindowName(QStringLiteral("Kinder"));
    resize(860, 600);
    setKeyPreview(true); // for Ctrl+Insert alone (formKeyDown), outside the text fields
    buildControls();
    connectHandlers();
    // Each of these two handlers acts only while the form is visible and the active window
    // (showsReaders).
    connect(&m_dm, &TdmVudadov::readerChanged, this, &TfrmKinder::readerChanged);
    connect(&m_dm, &TdmVudadov::readerInsertBegun, this, &TfrmKinder::readerInsertBegun);

    // Paired announcements around a scroll of the readers: the first shows the hourglass, the
    // second puts back the cursor that was shown before.
    connect(&m_dm, &TdmVudadov::readersScrolling, this, &TfrmKinder::readersScrolling);
    connect(&m_dm, &TdmVudadov::readersScrolled, this, &TfrmKinder::readersScrolled);

    // The log keeps the fixed action words; the history shows those of the current language.
    m_aktion = m_dm.qryHistorie_Leser.findField(QStringLiteral("Aktion"));
    // The field may be missing from the query; then no getter is set and the history shows the
    // stored words unchanged. The destructor removes the getter, because the field belongs to the
    // data module and outlives the form.
    if (m_aktion) {
        m_aktion->events().onGetText = [this](const db::Field& field, bool displayText) {
            const QString stored = field.asString();
            // Only the display text is translated. The edit text stays the stored word, so it
            // still matches the log's fixed words.
            return displayText ? LogWords::display(stored, m_dm.AusleiheText, m_dm.RueckgabeText) : stored;
        };
    }
}

// Remembers the override cursor in force, or the arrow when there is none, before asking for the
// hourglass.
void TfrmKinder::readersScrolling() {
    const QCursor* cursor = QApplication::overrideCursor();
    m_savedCursor = cursor ? cursor->shape() : Qt::ArrowCursor;
    showCursor(Qt::WaitCursor);
}

// Example: a second scroll announcement before the first one ends saves WaitCursor as the previous
// shape. Mapping that to ArrowCursor makes showCursor pop the form's override instead of leaving
// the hourglass up.
void TfrmKinder::readersScrolled() {
    // An hourglass left behind before the scroll does not stay.
    showCursor(m_savedCursor == Qt::WaitCursor ? Qt::ArrowCursor : m_savedCursor);
}

// The form pushes at most one override cursor, recorded in m_cursorPushed. A non-arrow shape
// either replaces the pushed cursor or pushes once, and the arrow pops it. This keeps the form's
// pushes and pops balanced on the application's cursor stack.
void TfrmKinder::showCursor(Qt::CursorShape shape) {
    // Only the form's own cursor is taken away again.
    if (shape == Qt::ArrowCursor) {
        // std::exchange clears the flag and yields its old value, so a second arrow request
        // restores nothing.
        if (std::exchange(m_cursorPushed, false)) {
            QApplication::restoreOverrideCursor();
        }
    } else if (m_cursorPushed) {
        QApplication::changeOverrideCursor(shape);
    } else {
        QApplication::setOverrideCursor(shape);
        m_cursorPushed = true;
    }
}

TfrmKinder::~TfrmKinder() {
    // Nothing the data module announces reaches the form while it is taken down.
    disconnect(&m_dm, nullptr, this, nullptr);
    // An hourglass still pushed at this point is popped here, because the scrolled announcement
    // can no longer arrive.
    if (m_cursorPushed) {
        QApplication::restoreOverrideCursor();
    }
    // These fields belong to the data module and outlive the form. Their callbacks capture this,
    // so they are cleared before the form is gone.
    if (m_aktion) {
        m_aktion->events().onGetText = nullptr;
    }
    for (db::Field* field : m_checkedFields) {
        field->events().onSetText = nullptr;
    }
}

// ---- Controls -------------------------------------------------------------------

void TfrmKinder::buildControls() {
    dsVudadov = ui::shownSource(&m_dm.qryVudadov, "dsVudadov", this);
    dsHistorie = ui::shownSource(&m_dm.qryHistorie_Leser, "dsHistorie", this);

    // The pages are added in this order, which is also their tab order. buildBottomPanel also
    // creates StatusBar1, so it must run before layOutForm receives the status bar.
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

    ui::layOutForm(this, {top}, PageControl1, {bottom, StatusBar1});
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
    // Both navigators work on dsKind, the current reader. DBNavigator2 holds the buttons that
    // setNavigator and dis_en_able switch on and off.
    const ui::FormBuilder b(panel, readers);
    const ui::Navigators navigators = b.navigators();
    DBNavigator1 = navigators.move;
    DBNavigator2 = navigators.change;
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // formClose stores the item index under KindSort, and formActivate selects it again. Inserting
    // or reordering items therefore changes what stored values mean.
    ComboBox1->addItems({QStringLiteral("ID"), QStringLiteral("Klasse, Name, Vorname"),
                         QStringLiteral("Name, Vorname"), QStringLiteral("Barcode")});
    // No sort is selected at first. The placeholder shows until formActivate restores a stored
    // choice or the user picks one, and formClose stores nothing while the index stays -1.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setPlaceholderText(QStringLiteral("Sortierung"));

    Label16 = b.label("Label16", "Suche in Name / Vorname");
    edFilter = b.filterEdit(Label16);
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
    // Column 2 is empty in the first row and takes all spare width (stretch 1). The search edit
    // spans columns 1 and 2, so it grows with the window.
    grid->addWidget(edFilter, 1, 1, 1, 2);
    grid->addWidget(CheckBox1, 1, 3, 1, 3);
    grid->setColumnStretch(2, 1);
    return panel;
}

void TfrmKinder::buildDetailsPage() {
    tsDetails = addPage(PageControl1, "tsDetails", "Details");
    QWidget* p = tsDetails;
    db::DataSource* readers = &m_dm.dsKind;
    const ui::FormBuilder b(p, readers);
    DBEdit2 = b.edit("DBEdit2", "Name");
    DBEdit3 = b.edit("DBEdit3", "Vorname");
    DBEdit4 = b.edit("DBEdit4", "Strasse");
    DBEdit5 = b.edit("DBEdit5", "plz");
    DBEdit6 = b.edit("DBEdit6", "Ort");
    DBEdit7 = b.edit("DBEdit7", "Telefon");
    DBEdit8 = b.edit("DBEdit8", "Klasse");
    DBEdit8->setToolTip(utf8(kKlasseHint));
    DBEdit9 = b.edit("DBEdit9", "Barcode");
    // Wide enough for thirteen digits in the edit's own font, plus 24 pixels.
    DBEdit9->setMinimumWidth(DBEdit9->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 24);
    Button1 = ui::makeButton(p, QStringLiteral("Button1"), QStringLiteral("&neu"));
    Button1->setToolTip(QStringLiteral("Einen neuen Leserausweis-Barcode vergeben"));
    DBEdit10 = b.edit("DBEdit10", "GebJahr");
    DBEdit11 = b.edit("DBEdit11", "email");
    DBEdit12 = b.edit("DBEdit12", "Anrede");
    // Too long a class, postcode or year is refused with a message, not cut.
    for (ui::DBEdit* edit : {DBEdit5, DBEdit8, DBEdit10}) {
        edit->link().setLimitToFieldWidth(false);
    }
    DBMemo1 = b.memo("DBMemo1", "Bemerkungen");
    DBCheckBox1 = b.check("DBCheckBox1", "markiert", "Markiert");
    DBCheckBox2 = b.check("DBCheckBox2", "individuelle Anzahl Bücher", "MaxVudadovInd");
    DBEdit1 = b.edit("DBEdit1", "MaxVudadov");
    DBEdit1->setMaximumWidth(60);
    // The shown items and the stored values are both M and W, so the Geschlecht field holds the
    // letter itself.
    DBRadioGroup1 = new ui::DBRadioGroup(QStringLiteral("Geschl."), p);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    DBRadioGroup1->setItems({QStringLiteral("M"), QStringLiteral("W")});
    DBRadioGroup1->setValues({QStringLiteral("M"), QStringLiteral("W")});
    DBRadioGroup1->setColumns(2);
    DBRadioGroup1->bind(readers, QStringLiteral("Geschlecht"));

    ui::FieldGrid fields(b);
    QGridLayout* grid = fields.layout();
    fields.add("Label1", "Name", DBEdit2, 0, 0, 3);
    fields.add("Label2", "Vorname", DBEdit3, 1, 0, 3);
    fields.add("Label3", "Straße", DBEdit4, 2, 0, 3);
    fields.add("Label4", "PLZ", DBEdit5, 3, 0);
    fields.add("Label5", "Ort", DBEdit6, 3, 2);
    fields.add("Label6", "Telefon", DBEdit7, 4, 0, 3);
    fields.add("Label7", "E-Mail-Adresse", DBEdit11, 5, 0, 3);
    fields.add("Label8", "Anrede", DBEdit12, 6, 0, 3);
    fields.add("Label9", "Bemerkungen", DBMemo1, 7, 0, 3, Qt::AlignTop);

    fields.add("Label10", "Klasse", DBEdit8, 0, 4);
    grid->addWidget(b.label("Label11", "Barcode", DBEdit9), 1, 4);
    auto* barcode = new QHBoxLayout;
    barcode->addWidget(DBEdit9, 1);
    barcode->addWidget(Button1);
    grid->addLayout(barcode, 1, 5);
    fields.add("Label12", "Geb.- Jahr", DBEdit10, 2, 4);
    // The sex group spans two rows and both right-hand columns.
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
    // DBEdit1 is hidden whenever the individual book limit is off. Keeping its size while hidden
    // stops the check box row from shifting when it appears or disappears.
    QSizePolicy keep = DBEdit1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    DBEdit1->setSizePolicy(keep);

    // Down the left column, then down the right one.
    QList<QWidget*> order{DBEdit2,  DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit11,
                          DBEdit12, DBMemo1, DBEdit8, DBEdit9, Button1, DBEdit10};
    // The group's radio buttons join the tab order in the order they are found among its children.
    for (QRadioButton* sex : DBRadioGroup1->findChildren<QRadioButton*>()) {
        order << sex;
    }
    order << DBCheckBox1 << DBCheckBox2 << DBEdit1;
    ui::setTabOrder(order);
}

// formGrids resets each grid to these design columns before translating. The language file names
// titles by design position, so moving or inserting a column here shifts which translated title
// each column receives.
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
    tsTabelle = addPage(PageControl1, "tsTabelle", "Tabelle");
    // rowsGrid builds the grid, its context menu and the edit, delete and copy actions under the
    // given names. The edit and delete actions are enabled by rights each time the menu opens (see
    // connectHandlers).
    const ui::RowsGrid rows = ui::FormBuilder(tsTabelle, &m_dm.dsKind)
                                  .rowsGrid({"DBGrid1", "PopupTabelle", "editRows", "deleteRows", "Copy1"},
                                            readersGridColumns(), this);
    DBGrid1 = rows.grid;
    PopupTabelle = rows.menu;
    editRows = rows.edit;
    deleteRows = rows.remove;
    Copy1 = rows.copy;
    auto* layout = new QVBoxLayout(tsTabelle);
    layout->addWidget(DBGrid1);
}

void TfrmKinder::buildLoansPage() {
    tsVudadov = addPage(PageControl1, "tsVudadov", "Bücher");
    DBGrid2 = ui::FormBuilder(tsVudadov, dsVudadov).shownGrid("DBGrid2", loansGridColumns());
    // The menu is opened by the customContextMenuRequested handler in connectHandlers.
    // PopUpBuchGridPopup adjusts its entries before it shows.
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    PopUpBuchGrid = new QMenu(this);
    PopUpBuchGrid->setObjectName(QStringLiteral("PopUpBuchGrid"));
    popupneu = addMenuItem(PopUpBuchGrid, "popupneu", "&neues Buch");
    Buchzurckgeben1 = addMenuItem(PopUpBuchGrid, "Buchzurckgeben1", "Buch &zurückgeben");
    Buchverlngern1 = addMenuItem(PopUpBuchGrid, "Buchverlngern1", "Buch &verlängern");
    auto* layout = new QVBoxLayout(tsVudadov);
    layout->addWidget(DBGrid2);
}

void TfrmKinder::buildHistoryPage() {
    tsHistory = addPage(PageControl1, "tsHistory", "Ausleih-Historie");
    DBGrid3 = ui::FormBuilder(tsHistory, dsHistorie).shownGrid("DBGrid3", historyGridColumns());
    auto* layout = new QVBoxLayout(tsHistory);
    layout->addWidget(DBGrid3);
}

void TfrmKinder::buildUserPage() {
    tsBenutzerdaten = addPage(PageControl1, "tsBenutzerdaten", "Benutzerdaten");
    QWidget* p = tsBenutzerdaten;
    const ui::FormBuilder b(p, &m_dm.dsKind);
    DBEdit13 = b.edit("DBEdit13", "Username");
    Label15 = b.label("Label15", "Benutzergruppe");
    DBLookupComboBox1 = b.lookup("DBLookupComboBox1", "usergruppe", &m_dm.dsGruppen, "Id", "Gruppenname");
    Label15->setBuddy(DBLookupComboBox1);
    // The password box is a plain edit bound to no field. readerChanged may empty it and sets
    // whether it is read-only, and pwEditExit runs when focus leaves it.
    pwEdit = new QLineEdit(p);
    pwEdit->setObjectName(QStringLiteral("pwEdit"));
    pwEdit->setEchoMode(QLineEdit::Password);

    GroupBox1 = new QGroupBox(QStringLiteral("Rechte der ausgewählten Benutzergruppe "), p);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    QLabel* info = ui::makeLabel(GroupBox1, QStringLiteral("Label17"),
                                 QStringLiteral("Anzeige nur zur Information. Pflege nur in der jeweiligen "
                                                "Benutzergruppe."));
    info->setWordWrap(true);
    // These boxes are bound to the groups source, not to the reader. showGroupRights moves the
    // groups table to the reader's usergruppe, so the boxes show that group's rights.
    const ui::FormBuilder groups(GroupBox1, &m_dm.dsGruppen);
    DBCBUserAdmin = groups.check("DBCBUserAdmin", "Benutzerverwaltung", "Useradmin");
    DBCBVorgaben = groups.check("DBCBVorgaben", "Vorgaben bearbeiten", "Vorgaben");
    DBCBAusleihe = groups.check("DBCBAusleihe", "Ausleihe durchführen", "Ausleihe");
    DBCheckBox3 = groups.check("DBCheckBox3", "Daten neu anlegen", "Schreiben");
    DBCBAendern = groups.check("DBCBAendern", "Daten ändern", "Aendern");
    DBCBLesen = groups.check("DBCBLesen", "Daten lesen", "Lesen");
    auto* rights = new QVBoxLayout(GroupBox1);
    rights->addWidget(info);
    for (ui::DBCheckBox* box :
         {DBCBUserAdmin, DBCBVorgaben, DBCBAusleihe, DBCheckBox3, DBCBAendern, DBCBLesen}) {
        // Disabled as well as read-only, so the boxes take neither clicks nor keyboard focus.
        box->setReadOnly(true);
        box->setEnabled(false);
        rights->addWidget(box);
    }

    auto* form = new QGridLayout(p);
    QLabel* userName = b.label("Label13", "Benutzername", DBEdit13);
    QLabel* password = b.label("Label14", "Passwort:", pwEdit);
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
    const ui::StampsPage stamps =
        ui::addStampsPage(PageControl1, "TabSheet1", &m_dm.dsKind, "DBEdit24", "DBEdit25", 18);
    TabSheet1 = stamps.page;
    edCreateuser = stamps.created.user;
    DBEdit24 = stamps.created.date;
    edUpdateUser = stamps.changed.user;
    DBEdit25 = stamps.changed.date;
    // Capped at 320 pixels so the stamp fields do not stretch with the window.
    for (QLineEdit* shown : QList<QLineEdit*>{edCreateuser, DBEdit24, edUpdateUser, DBEdit25}) {
        shown->setMaximumWidth(320);
    }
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
    ui::layOutButtons(panel, {btnVerlaengern, Button4}, {Button2, Button3});

    // StatusText is the field that setStatusText writes; readerChanged fills it and formClose
    // empties it.
    StatusBar1 = ui::makeStatusBar(this);
    StatusText = ui::addStatusField(StatusBar1, 1);
    return panel;
}

void TfrmKinder::connectHandlers() {
    // activated fires only on the user's choice, not on setCurrentIndex. That is why formActivate
    // calls ComboBox1Change itself after restoring the stored sort.
    connect(ComboBox1, &QComboBox::activated, this, &TfrmKinder::ComboBox1Change);
    connect(edFilter, &QLineEdit::textChanged, this, &TfrmKinder::edFilterChange);
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmKinder::CheckBox1Click);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmKinder::PageControl1Change);
    // A null field means the whole record changed. Edits of single loan fields do not rerun
    // dsVudadovDataChange.
    connect(dsVudadov, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        if (!field) {
            dsVudadovDataChange();
        }
    });
    // The button serves the reader shown, whichever page is up.
    connect(&m_dm.dsKind, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        // Again only whole-record changes count, and only while the form is shown. Each move to
        // another reader re-enables the extend button and moves the groups table to that reader's
        // group.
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
    // The watch belongs to the widget. The visibility check stops exits that arrive after the form
    // is hidden, for example while it closes, from running a handler.
    new ExitWatch(widget, [this, handler] {
        if (isVisible()) {
            (this->*handler)();
        }
    });
}

// ---- The data module's announcements -----------------------------------------------

bool TfrmKinder::showsReaders() const {
    // A hidden form, or one in the background, ignores the reader announcements.
    return isVisible() && isActiveWindow();
}

void TfrmKinder::readerChanged() {
    if (!showsReaders()) {
        return;
    }
    // readerShown yields nothing when there is no reader to show; the controls then keep their
    // last state.
    const std::optional<ReaderView> view = m_dm.readerShown();
    if (!view) {
        return;
    }
    DBEdit1->setVisible(view->ownLimitVisible);
    pwEdit->setReadOnly(view->passwordReadOnly);
    // The modified flag is reset as well, so the emptied box is not taken as a password the user
    // typed.
    if (view->clearPassword) {
        pwEdit->clear();
        pwEdit->setModified(false);
    }
    setNavigator(view->navigator);
    edCreateuser->setText(view->createUser);
    edUpdateUser->setText(view->updateUser);
    setStatusText(view->status);
    // dis_en_able comes last and sets the same five navigator buttons again from the rights, so
    // its values are the ones that remain.
    dis_en_able(view->editable);
}

void TfrmKinder::readerInsertBegun() {
    if (!showsReaders()) {
        return;
    }
    // A new reader gets a card code at once. The surname takes the focus only if the details page
    // is up and the edit can be used.
    Button1Click();
    if (DBEdit2->isVisible() && DBEdit2->isEnabled()) {
        DBEdit2->setFocus();
    }
}

void TfrmKinder::showGroupRights() {
    // The six boxes show the group of the reader shown.
    db::Table& groups = m_dm.tblGruppen;
    db::Table& readers = m_dm.tblKind;
    // Nothing moves while the groups are closed or being edited, or while there is no reader.
    // Locating would shift the row under an edit in progress, or read usergruppe from no record.
    if (!groups.active() || groups.isEditing() || !readers.active() || readers.isEmpty()) {
        return;
    }
    const qint64 group = readers.fieldByName(QStringLiteral("usergruppe")).asLargeInt();
    // Example: a reader with usergruppe 3 moves the groups table to Id 3, and the six check boxes
    // bound to dsGruppen show that group's rights.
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
            // The two stamp dates keep their own state and are never made writable or bold here.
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
    // The neu button and the navigator follow the rights on every call, whatever Editable is.
    // Insert, delete and edit need the write right; post and cancel need the change right.
    Button1->setEnabled(m_dm.Schreibrecht);
    using ui::NavButton;
    DBNavigator2->setButtonEnabled(NavButton::Insert, m_dm.Schreibrecht);
    DBNavigator2->setButtonEnabled(NavButton::Delete, m_dm.Schreibrecht);
    DBNavigator2->setButtonEnabled(NavButton::Edit, m_dm.Schreibrecht);
    DBNavigator2->setButtonEnabled(NavButton::Post, m_dm.AendernRecht);
    DBNavigator2->setButtonEnabled(NavButton::Cancel, m_dm.AendernRecht);
    // Angemeldet in the data module follows the last Editable shown here.
    m_dm.Angemeldet = Editable;
}

// ---- Creation, activation, closing -----------------------------------------------------

void TfrmKinder::formCreate() {
    // The readers table is put on the nameid index when the form is created.
    db::guarded([this] { m_dm.tblKind.setIndexName(QStringLiteral("nameid")); });
    // The position is stored on closing but never restored: the form opens in the middle.
    centreOnDesktop();
    // A missing or damaged layout is ignored; the position is stored on close only.
    m_storedLayout = ui::loadGridLayout(GridSettingName());
    // With an empty translate, the grids get their design columns and the stored layout, and no
    // language is applied.
    formGrids({});
}

void TfrmKinder::watchFieldWidths() {
    // Too long a class, postcode or year gives the field's message and keeps the edit.
    const std::pair<const char*, const char*> checked[] = {
        {"Klasse", "Klasse"}, {"plz", "PLZ"}, {"GebJahr", "Geb.- Jahr"}};
    // formActivate calls this on every activation. m_checkedFields keeps a field from getting its
    // setter twice, and a field missing now is looked up again next time.
    for (const auto& [name, label] : checked) {
        db::Field* field = m_dm.tblKind.findField(utf8(name));
        if (!field || m_checkedFields.contains(field)) {
            continue;
        }
        const QString caption = utf8(label);
        // setAsString is reached only when requireFits has let the text pass, so a text that is
        // too long never gets into the field. The caption names the field in the message.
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
    // The grids are reset to the design columns first, so the translation finds each title at its
    // design position. arrangeColumns then lays the saved arrangement back over them.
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
    // The groups table is opened only for an administrator, because only an administrator sees the
    // group lookup. formClose closes it again.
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
    // Forces dis_en_able to reapply read-only state and fonts, even if Editable equals the last
    // value.
    m_editableShown = -1;
    dis_en_able(m_dm.Angemeldet);
    for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
        edit->setAutoSelect(false);
    }
    watchFieldWidths();
    // SeiteBeibehalten holds for one activation only; it is cleared right after being read.
    if (!SeiteBeibehalten) {
        PageControl1->setCurrentWidget(tsDetails);
    }
    SeiteBeibehalten = false;
    // The extend button is enabled only when CheckVudadov returns 1. Later reader moves go through
    // enableExtension in the dsKind handler.
    btnVerlaengern->setEnabled(CheckVudadov() == 1);
    edFilter->setFocus();
    DBEdit1->setVisible(DBCheckBox2->isChecked());

    // Translation runs inside formGrids, between resetting the grids to the design columns and
    // laying the user's layouts back.
    formGrids([this] { applyLanguage(this, m_dm.GetSprache()); });

    const std::unique_ptr<QSettings> settings = userSettings();
    bool ok = false;
    // A missing, non-numeric or out-of-range value is ignored. With four sort entries, a stored 7
    // leaves no sort chosen.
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
    // With no edit in progress there is nothing to lose, and the close goes ahead.
    if (!readers.active() || !readers.isEditing()) {
        return true;
    }
    if (ask(S(64763), Yes | No) == Yes) {
        // A refused post keeps the form open with the edit, so that nothing typed is lost.
        return ui::runDataAction([&] { readers.post(); }) && !readers.isEditing();
    }
    // Answering No throws the edit away before closing.
    db::guarded([&] { readers.cancel(); });
    return true;
}

void TfrmKinder::formClose() {
    saveWindowPosition();
    // The loan and history queries are closed when the form closes.
    db::guarded([this] {
        m_dm.qryVudadov.close();
        m_dm.qryHistorie_Leser.close();
    });
    // Clearing the search runs edFilterChange through textChanged, which is why formCloseQuery has
    // already settled any edit.
    edFilter->clear();
    ui::storeGridLayout(GridSettingName(), DBGrid1->columns());
    // The sort is stored only when one was chosen; with -1 the value saved earlier stays.
    if (ComboBox1->currentIndex() >= 0) {
        userSettings()->setValue(SortSettingName(), ComboBox1->currentIndex());
    }
    // Closed for every user; formActivate opens it again only for an administrator.
    db::guarded([this] { m_dm.tblGruppen.close(); });
    setStatusText({});
}

} // namespace kolvu
