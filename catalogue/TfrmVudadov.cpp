// The books form's windows and controls, its hooks, activation and closing.

#include "catalogue/TfrmVudadov.h"

#include "catalogue/BooksLogic.h"
#include "catalogue/TQueryDialog.h"
#include "catalogue/TQueryForm.h"
#include "circulation/TfrmSucheLeser.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "exchange/lookup/PictureCache.h"
#include "platform/core/DialogService.h"
#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/JPEGImage.h"
#include "platform/ui/data/DBBitBox.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DataActions.h"
#include "platform/ui/data/FormBuilder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolvu {

namespace {

using ui::addMenuItem;
using ui::addPage;
using ui::column;

// "Freitext1" .. "Freitext5", titled "Freitext11" .. "Freitext51".
QList<ui::GridColumn> freeTextColumns() {
    // Example: n = 1 gives field "Freitext1" with title "Freitext11". No width is given, so the
    // grid's default applies. designColumns and templateColumns both append these five columns.
    QList<ui::GridColumn> columns;
    for (int n = 1; n <= 5; ++n) {
        const QString field = QStringLiteral("Freitext%1").arg(n);
        columns << ui::GridColumn{field, field + QLatin1Char('1')};
    }
    return columns;
}

// Runs a handler for the events of one control (focus in, a right click).
class EventWatch : public QObject {
public:
    using Handler = std::function<bool(QEvent*)>;
    // The filter is a child of the watched widget, so it is deleted together with that widget.
    EventWatch(QWidget* watched, Handler handler) : QObject(watched), m_handler(std::move(handler)) {
        watched->installEventFilter(this);
    }

protected:
    // The handler's result decides the event's fate: true swallows it, false lets it reach the
    // widget.
    bool eventFilter(QObject*, QEvent* event) override { return m_handler(event); }

private:
    Handler m_handler;
};

// Text for a text column that must hold a number: Jahr and Lesealter.
void requireNumberText(const db::Field& field, const QString& text, const QRegularExpression& pattern) {
    // Blank text is let through unchecked. Otherwise the trimmed text must match the pattern, or
    // string 60915 is thrown with the text and the field's label. Example: "1999" passes the year
    // pattern, while "ca. 1999" throws, and then formCreate's handler stores nothing.
    if (!text.trimmed().isEmpty() && !pattern.match(text.trimmed()).hasMatch()) {
        throw db::Error(S(60915, text, field.displayLabel()));
    }
}

} // namespace

// The controls must exist before they are greyed, put in tab order and connected; the data
// module's signals are connected only after that.
TfrmVudadov::TfrmVudadov(TdmVudadov& dm, Links links, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_links(std::move(links)) {
    setObjectName(QStringLiteral("frmVudadov"));
    setWindowTitle(utf8("Bücher"));
    setWindowName(QStringLiteral("Vudadov"));
    resize(900, 640);
    setKeyPreview(true);
    buildControls();
    greyDisplayFields();
    setTabOrders();
    connectHandlers();
    connect(&m_dm, &TdmVudadov::copyChanged, this, &TfrmVudadov::copyChanged);
    connect(&m_dm, &TdmVudadov::copyInsertBegun, this, &TfrmVudadov::copyInsertBegun);
    connect(&m_dm, &TdmVudadov::copyInsertFilled, this, &TfrmVudadov::copyInsertFilled);
    // The reader's id is written out even when no reader was taken, so callers must check the
    // returned flag before using it.
    chooseReader = [this](int* readerId) {
        const TfrmSucheLeser::Choice choice = TfrmSucheLeser::choose(m_dm, this);
        *readerId = choice.readerId;
        return choice.taken;
    };
}

TfrmVudadov::~TfrmVudadov() {
    // Nothing the data module announces reaches the form while it is taken down.
    disconnect(&m_dm, nullptr, this, nullptr);
    // The fields belong to the data module, which outlives the form, so the text handlers set for
    // this form are taken off them.
    if (db::Field* aktion = m_dm.qryHistorie_Buch.findField(QStringLiteral("Aktion"))) {
        aktion->events().onGetText = nullptr;
    }
    for (const char* name : {"Jahr", "lesealter"}) {
        if (db::Field* field = m_dm.tblBuch.findField(utf8(name))) {
            field->events().onSetText = nullptr;
        }
    }
}

// ---- Columns ------------------------------------------------------------------------

QList<ui::GridColumn> TfrmVudadov::designColumns() {
    // Each entry is field, title and optionally width; ISBN has no title of its own. The order of
    // this list gives the design places that the language step and the stored layouts refer to.
    return QList<ui::GridColumn>{column("LookupMedientyp", "Typ", 68),
                                 column("LookupAutor", "Autor", 120),
                                 column("Titel", "Titel1", 200),
                                 column("Inventarnummer", "Inventarnummer1"),
                                 column("Barcode"),
                                 column("ISBN", nullptr, 80),
                                 column("RLabel"),
                                 column("Datum", "Datum1"),
                                 column("Stichwort", "Stichwort1", 150),
                                 column("IstSchulbuch", "Schulb."),
                                 column("Schulfach", "Schulfach1"),
                                 column("Antolin", "Antolin1"),
                                 column("Antolin_Seit", "Antolin_Seit1"),
                                 column("Antolingelesen", "Antolin_Leser"),
                                 column("preis", "Preis1"),
                                 column("Jahr", "Jahr1"),
                                 column("lesealter", "Lesealter1")} +
           freeTextColumns();
}

QList<ui::GridColumn> TfrmVudadov::templateColumns() {
    // The columns of the hidden template grid. These show the medium type as its raw number
    // instead of through the lookup, and use longer titles.
    return QList<ui::GridColumn>{column("Medientyp", "Medientyp (Zahl)"),
                                 column("Inventarnummer", "Inventarnummer1"),
                                 column("Titel", "Titel1"),
                                 column("Barcode"),
                                 column("ISBN"),
                                 column("preis", "Preis1"),
                                 column("Jahr", "Erscheinungsjahr"),
                                 column("RLabel"),
                                 column("Datum", "Aufnahmedatum"),
                                 column("Stichwort", "Stichwort1"),
                                 column("IstSchulbuch", "ist Schulbuch"),
                                 column("Schulfach", "Schulfach1"),
                                 column("Antolin", "Antolinbuch"),
                                 column("Antolin_Seit", "Antolin_Seit1"),
                                 column("Antolingelesen", "Antolin_Lesehäufigkeit"),
                                 column("lesealter", "Lesealter1")} +
           freeTextColumns();
}

QList<ui::GridColumn> TfrmVudadov::historyColumns() {
    // The columns of the loan history, which shows rows of qryHistorie_Buch through dsHistorie.
    return {column("Datum", "Datum"),     column("Aktion", "Aktion"),      column("Name", "Name", 120),
            column("Vorname", "Vorname"), column("Klasse", "Klasse"),      column("plz", "PLZ"),
            column("Ort", "Ort", 120),    column("Strasse", "Straße", 140)};
}

// ---- Controls --------------------------------------------------------------------------

void TfrmVudadov::buildControls() {
    // The queries that follow the copy are shown, never edited.
    DataSource1 = ui::shownSource(&m_dm.qryAusleih, "DataSource1", this);
    DataSource2 = ui::shownSource(&m_dm.qryReservierung, "DataSource2", this);
    dsHistorie = ui::shownSource(&m_dm.qryHistorie_Buch, "dsHistorie", this);

    // The pages are added to PageControl1 in this order, which fixes their tab order. The bottom
    // panel also creates StatusBar1, which the final layout call needs.
    QWidget* top = buildTopPanel();
    QWidget* search = buildSearchPanel();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildDetailPage();
    buildTablePage();
    buildMarkPage();
    buildFreeTextPage();
    buildHistoryPage();
    buildStampsPage();
    QWidget* bottom = buildBottomPanel();

    QueryDialog1 = new TQueryDialog(this);
    QueryDialog1->setObjectName(QStringLiteral("QueryDialog1"));
    QueryDialog1->DialogTitle = QStringLiteral("Query Dialog");
    QueryDialog1->DialogWidth = 570;
    QueryDialog1->DialogLeft = 350;
    QueryDialog1->DateFormat = QStringLiteral("mm/dd/yyyy");
    QueryDialog1->DateTimeFormat = QStringLiteral("mm/dd/yyyy hh:mm ampm");
    QueryDialog1->CalDateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
    QueryDialog1->CalDateTimeFormat = QStringLiteral("dddd MMMM dd, yyyy hh:mm ampm");
    QueryDialog1->ClearDialog = false;
    QueryDialog1->ShowFieldHints = false;
    QueryDialog1->AutoSize = false;
    QueryDialog1->HighlightPrompts = false;
    QueryDialog1->OperatorType = opSymbol;
    QueryDialog1->SQLOptions = {};

    // StatusBar1 is set by buildBottomPanel(), so this call must stay after it.
    ui::layOutForm(this, {top, search}, PageControl1, {bottom, StatusBar1});
}

QWidget* TfrmVudadov::buildTopPanel() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // One builder produces both navigators on dsBuch, one for moving and one for changing records.
    const ui::Navigators navigators = ui::FormBuilder(Panel1, &m_dm.dsBuch).navigators();
    DBNavigator1 = navigators.move;
    DBNavigator2 = navigators.change;
    btnCopyMode = new QToolButton(Panel1);
    btnCopyMode->setObjectName(QStringLiteral("btnCopyMode"));
    btnCopyMode->setCheckable(true);
    btnCopyMode->setText(QStringLiteral("Kopie"));
    btnCopyMode->setToolTip(QStringLiteral("Datensatz bei Neuanlage kopieren"));
    // Being editable with NoInsert, the box lets text be typed without adding it as an item. The
    // index of an item is the index of its sort choice, and the start index matches the title
    // index that formCreate() sets.
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (const books::SortChoice& choice : books::sortChoices()) {
        ComboBox1->addItem(choice.entry);
    }
    ComboBox1->setCurrentIndex(books::kTitleSort);
    ComboBox1->setToolTip(utf8("Sortierung auswählen"));
    ComboBox1->setMinimumWidth(150);

    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBNavigator1);
    layout->addSpacing(12);
    layout->addWidget(DBNavigator2);
    layout->addSpacing(12);
    layout->addWidget(btnCopyMode);
    layout->addStretch();
    layout->addWidget(ComboBox1);
    return Panel1;
}

QWidget* TfrmVudadov::buildSearchPanel() {
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Label1 = ui::makeLabel(Panel2, QStringLiteral("Label1"), QStringLiteral("Suchbegriff / Nummer:"));
    Label1->setToolTip(utf8("Geben Sie hier eine Inventarnummer, einen Barcode oder eine ISBN an oder ein "
                            "Text-Bruchstück, das im Titel oder in den Stichworten gesucht werden soll."));
    // The filter edit has no data source; the label passed in is tied to it.
    edFilter = ui::FormBuilder(Panel2, nullptr).filterEdit(Label1);
    edFilter->setToolTip(Label1->toolTip());
    cbNurausgeliehene = new QCheckBox(QStringLiteral("nur Ausgeliehene"), Panel2);
    cbNurausgeliehene->setObjectName(QStringLiteral("cbNurausgeliehene"));
    Button2 = ui::makeButton(Panel2, QStringLiteral("Button2"), QStringLiteral("erweiterte Suche"));
    Button2->setAutoDefault(false);
    auto* layout = new QHBoxLayout(Panel2);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(Label1);
    layout->addWidget(edFilter, 1);
    layout->addSpacing(12);
    layout->addWidget(cbNurausgeliehene);
    layout->addWidget(Button2);
    return Panel2;
}

void TfrmVudadov::buildDetailPage() {
    tsDetail = addPage(PageControl1, "tsDetail", "Details");
    QWidget* p = tsDetail;
    const ui::FormBuilder b(p, &m_dm.dsBuch);

    DBEdit1 = b.edit("DBEdit1", "Inventarnummer");
    // Digits alone, typed or pasted.
    DBEdit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), DBEdit1));
    DBEdit3 = b.edit("DBEdit3", "lesealter");
    DBMemo1 = b.memo("DBMemo1", "Titel", 3);

    // Autor_id is shown through dsAutor by name and first name, and Verlag_id through dsVerlag by
    // name and place. The empty-entry texts are set again in translate().
    RxDBLookupCombo1 = b.lookup("RxDBLookupCombo1", "Autor_id", &m_dm.dsAutor, "Id", "Name;Vorname");
    RxDBLookupCombo1->setEmptyText(S(64764));
    RxDBLookupCombo2 = b.lookup("RxDBLookupCombo2", "Verlag_id", &m_dm.dsVerlag, "Id", "Name;Ort");
    RxDBLookupCombo2->setEmptyText(S(64765));
    // These menus are shown on a right click on the author and publisher pickers (see
    // connectHandlers).
    PopupAutor = new QMenu(this);
    PopupAutor->setObjectName(QStringLiteral("PopupAutor"));
    AutorOeffnen = addMenuItem(PopupAutor, "AutorOeffnen", "&Autor öffnen");
    PopupVerlag = new QMenu(this);
    PopupVerlag->setObjectName(QStringLiteral("PopupVerlag"));
    Verlagffnen1 = addMenuItem(PopupVerlag, "Verlagffnen1", "&Verlag öffnen");

    DBEdit2 = b.edit("DBEdit2", "Barcode");
    DBEdit11 = b.edit("DBEdit11", "ISBN");
    DBEdit4 = b.edit("DBEdit4", "Stichwort");
    DBCBSchulbuch = b.check("DBCBSchulbuch", "Schulbuch", "IstSchulbuch");
    DBCBSchulbuch->setToolTip(
        utf8("Markierung für Bücher die im Rahmen der Lehrmittelfreiheit an Schüler ausgegeben werden"));
    DBEdit12 = b.edit("DBEdit12", "Jahr");
    DBEdit13 = b.edit("DBEdit13", "RLabel");
    DBEdit16 = b.edit("DBEdit16", "preis");
    DBEdit17 = b.edit("DBEdit17", "Schulfach");
    // The medium type is stored as its ID and shown as TypS from dsMedientyp.
    RxDBLookupCombo3 = b.lookup("RxDBLookupCombo3", "Medientyp", &m_dm.dsMedientyp, "ID", "TypS");

    GroupBox1 = new QGroupBox(QStringLiteral(" Antolin "), p);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    const ui::FormBuilder inAntolin(GroupBox1, &m_dm.dsBuch);
    // The Antolin box writes "J" when checked and "N" when unchecked.
    DBCheckBox2 = inAntolin.check("DBCheckBox2", "gelistet", "Antolin", "J", "N");
    DBEdit14 = inAntolin.edit("DBEdit14", "Antolin_Seit");
    DBEdit15 = inAntolin.edit("DBEdit15", "Antolingelesen");
    auto* antolin = new QHBoxLayout(GroupBox1);
    antolin->addWidget(DBCheckBox2);
    antolin->addSpacing(12);
    antolin->addWidget(inAntolin.label("Label15", "Erstaufnahme"));
    antolin->addWidget(DBEdit14, 1);
    antolin->addWidget(inAntolin.label("Label16", "Lesehäufigkeit"));
    antolin->addWidget(DBEdit15, 1);

    PanelBild = new QFrame(p);
    PanelBild->setObjectName(QStringLiteral("PanelBild"));
    PanelBild->setFrameShape(QFrame::StyledPanel);
    PanelBild->setMinimumSize(150, 200);
    JPEGImage1 = new ui::TJPEGImage(PanelBild);
    JPEGImage1->setObjectName(QStringLiteral("JPEGImage1"));
    JPEGImage1->setStretch(true);
    JPEGImage1->setNumOfColors(ui::TNumOfColors::_256);
    JPEGImage1->setDCTMethod(ui::TDCTMethod::Integ);
    JPEGImage1->setDither(ui::TDither::FS);
    JPEGImage1->setProgressStep(10);
    JPEGImage1->setQuality(75);
    btnBild = ui::makeButton(PanelBild, QStringLiteral("btnBild"), QStringLiteral("Bild suchen"));
    btnBild->setToolTip(QStringLiteral("Titelbild zum Buch im Internet suchen"));
    btnBild->setAutoDefault(false);
    // StackAll overlays the image and the centred button in the same area. With the image hidden
    // at first, only the button shows.
    auto* picture = new QStackedLayout(PanelBild);
    picture->setStackingMode(QStackedLayout::StackAll);
    picture->addWidget(JPEGImage1);
    auto* buttonHolder = new QWidget(PanelBild);
    auto* centre = new QVBoxLayout(buttonHolder);
    centre->addStretch();
    centre->addWidget(btnBild, 0, Qt::AlignCenter);
    centre->addStretch();
    picture->addWidget(buttonHolder);
    JPEGImage1->hide();

    DBCBAusgelistet = b.check("DBCBAusgelistet", "Titel ausgelistet (nicht mehr im Bestand)", "ausgelistet");

    // Rows 0 to 8 hold label and field pairs in columns 0 to 3, and the picture takes column 4
    // over rows 0 to 9. The stretches let the edit columns, the picture and the Antolin row take
    // up spare space.
    ui::FieldGrid fields(b);
    QGridLayout* grid = fields.layout();
    fields.add("Label2", "Inventarnr.", DBEdit1, 0, 0);
    Label3 = fields.add("Label3", "Lesealter", DBEdit3, 0, 2);
    fields.add("Label4", "Titel", DBMemo1, 1, 0, 3, Qt::AlignTop);
    fields.add("Label5", "Autor :", RxDBLookupCombo1, 2, 0, 3);
    fields.add("Label6", "Verlag :", RxDBLookupCombo2, 3, 0, 3);
    fields.add("Label7", "Barcode", DBEdit2, 4, 0);
    fields.add("Label8", "ISBN", DBEdit11, 4, 2);
    fields.add("Label9", "Stichwörter", DBEdit4, 5, 0, 3);
    fields.add("Label10", "Jahr", DBEdit12, 6, 0);
    fields.add("Label11", "Rückenlabel", DBEdit13, 6, 2);
    fields.add("Label12", "Preis", DBEdit16, 7, 0);
    fields.add("Label13", "Schulfach", DBEdit17, 7, 2);
    fields.add("Label14", "Medientyp", RxDBLookupCombo3, 8, 0);
    grid->addWidget(DBCBSchulbuch, 8, 2, 1, 2);
    grid->addWidget(GroupBox1, 9, 0, 1, 4);
    grid->addWidget(PanelBild, 0, 4, 10, 1);
    grid->addWidget(buildLoanRows(p), 10, 0, 1, 5);
    grid->addWidget(DBCBAusgelistet, 11, 0, 1, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(9, 1);
}

QWidget* TfrmVudadov::buildLoanRows(QWidget* parent) {
    auto* rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("PanelVerleih"));
    const ui::FormBuilder b(rows, &m_dm.dsBuch);
    // Edit2, edBis and Edit1 have no field; they show texts the form puts in them itself, such as
    // the due date in copyChanged().
    Edit2 = b.display("Edit2");
    DBEdit18 = b.edit("DBEdit18", "Datum");
    edBis = b.display("edBis");
    btnAusleihe = ui::makeButton(rows, QStringLiteral("btnAusleihe"), QStringLiteral("jetzt &ausgeben"));
    btnRueckgabe = ui::makeButton(rows, QStringLiteral("btnRueckgabe"), utf8("jetzt zurückgeben"));
    Edit1 = b.display("Edit1");
    DBEdit19 = b.edit("DBEdit19", "reserviert_von");
    DBEdit20 = b.edit("DBEdit20", "reserviert_bis");
    btnReservieren =
        ui::makeButton(rows, QStringLiteral("btnReservieren"), QStringLiteral("jetzt &reservieren"));
    btnReservierungLoeschen =
        ui::makeButton(rows, QStringLiteral("btnReservierungLoeschen"), utf8("Reservierung löschen"));
    // Without auto-default, Enter in an edit of this page does not press one of these buttons.
    for (QPushButton* button : {btnAusleihe, btnRueckgabe, btnReservieren, btnReservierungLoeschen}) {
        button->setAutoDefault(false);
    }
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const char* name, const char* text) { return b.label(name, text); };
    grid->addWidget(label("Label17", "ausgeliehen an"), 0, 0);
    grid->addWidget(Edit2, 0, 1);
    grid->addWidget(label("Label18", "am"), 0, 2);
    grid->addWidget(DBEdit18, 0, 3);
    grid->addWidget(label("Label19", "bis"), 0, 4);
    grid->addWidget(edBis, 0, 5);
    grid->addWidget(btnAusleihe, 0, 6);
    grid->addWidget(btnRueckgabe, 0, 7);
    grid->addWidget(label("Label20", "reserviert für"), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(label("Label21", "von"), 1, 2);
    grid->addWidget(DBEdit19, 1, 3);
    grid->addWidget(label("Label22", "bis"), 1, 4);
    grid->addWidget(DBEdit20, 1, 5);
    grid->addWidget(btnReservieren, 1, 6);
    grid->addWidget(btnReservierungLoeschen, 1, 7);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    return rows;
}

void TfrmVudadov::buildTablePage() {
    tsTabelle = addPage(PageControl1, "tsTabelle", "Tabelle");
    CheckBox1 = new QCheckBox(QStringLiteral("nur auf Seite 'vormerken' markierte anzeigen"), tsTabelle);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    cbSpezial = new QCheckBox(QStringLiteral("nur Spezialmarkierte anzeigen"), tsTabelle);
    cbSpezial->setObjectName(QStringLiteral("cbSpezial"));
    // The names are taken in order for the grid, its menu and the edit, delete and copy actions.
    const ui::RowsGrid rows = ui::FormBuilder(tsTabelle, &m_dm.dsBuch)
                                  .rowsGrid({"DBGrid1", "PopupMenu1", "editSelected", "DelSelected",
                                             "KopierennachExceloderinZwischenablage1"},
                                            designColumns(), this);
    DBGrid1 = rows.grid;
    PopupMenu1 = rows.menu;
    editSelected = rows.edit;
    DelSelected = rows.remove;
    KopierennachExceloderinZwischenablage1 = rows.copy;
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(CheckBox1);
    boxes->addSpacing(12);
    boxes->addWidget(cbSpezial);
    boxes->addStretch();
    auto* layout = new QVBoxLayout(tsTabelle);
    layout->addLayout(boxes);
    layout->addWidget(DBGrid1, 1);
}

void TfrmVudadov::buildMarkPage() {
    tsVormerken = addPage(PageControl1, "tsVormerken", "vormerken");
    const ui::FormBuilder b(tsVormerken, &m_dm.dsBuch);
    DBMemo2 = b.memo("DBMemo2", "Titel", 3);
    DBMemo2->setReadOnly(true);
    // The duplicate mark is kept in the field PMark.
    DBCheckBox1 = b.check("DBCheckBox1", "als Dublette kennzeichnen", "PMark");
    dbBitBox1 = new ui::TdbBitBox(QStringLiteral(" Buch vormerken für : "), tsVormerken);
    dbBitBox1->setObjectName(QStringLiteral("dbBitBox1"));
    dbBitBox1->setItemHeight(20);
    dbBitBox1->setColumns(1);
    dbBitBox1->bind(&m_dm.dsBuch, QStringLiteral("flags"));
    dbBitBox1->setMinimumSize(320, 200);
    // The grid stays hidden; only its columns are used, as the template for the extended search.
    dbGridDummy = b.shownGrid("dbGridDummy", templateColumns());
    dbGridDummy->setToolTip(QStringLiteral("nur für erweitere Suche als Vorlage"));
    dbGridDummy->hide();
    auto* layout = new QVBoxLayout(tsVormerken);
    layout->addWidget(DBMemo2);
    layout->addWidget(DBCheckBox1);
    layout->addWidget(dbBitBox1, 0, Qt::AlignLeft);
    layout->addStretch();
}

void TfrmVudadov::buildFreeTextPage() {
    tsFreitexte = addPage(PageControl1, "tsFreitexte", "Freitexte");
    auto* layout = new QFormLayout(tsFreitexte);
    // Example: i = 0 gives field Freitext1, edit "DBEdit6" and label "lblFreitext1"; i = 4 gives
    // Freitext5 and "DBEdit10". setFreeTextCaptions() later replaces the labels' default text.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        DBEditFreitext[i] = new ui::DBEdit(&m_dm.dsBuch, QStringLiteral("Freitext") + n, tsFreitexte);
        DBEditFreitext[i]->setObjectName(QStringLiteral("DBEdit%1").arg(i + 6));
        lblFreitext[i] =
            ui::makeLabel(tsFreitexte, QStringLiteral("lblFreitext") + n, QStringLiteral("Freitext") + n);
        lblFreitext[i]->setBuddy(DBEditFreitext[i]);
        layout->addRow(lblFreitext[i], DBEditFreitext[i]);
    }
}

void TfrmVudadov::buildHistoryPage() {
    tsHistory = addPage(PageControl1, "tsHistory", "Verleih-Historie");
    DBMemo4 = ui::FormBuilder(tsHistory, &m_dm.dsBuch).memo("DBMemo4", "Titel", 2);
    DBMemo4->setReadOnly(true);
    cbMitEhemaligen = new QCheckBox(QStringLiteral("mit ehemaligen"), tsHistory);
    cbMitEhemaligen->setObjectName(QStringLiteral("cbMitEhemaligen"));
    RxDBGrid1 = ui::FormBuilder(tsHistory, dsHistorie).shownGrid("RxDBGrid1", historyColumns());
    auto* layout = new QVBoxLayout(tsHistory);
    layout->addWidget(DBMemo4);
    layout->addWidget(cbMitEhemaligen);
    layout->addWidget(RxDBGrid1, 1);
}

void TfrmVudadov::buildStampsPage() {
    const ui::StampsPage stamps =
        ui::addStampsPage(PageControl1, "tsErfassung", &m_dm.dsBuch, "DBEdit21", "DBEdit22", 23);
    tsErfassung = stamps.page;
    edCreateuser = stamps.created.user;
    DBEdit21 = stamps.created.date;
    edUpdateUser = stamps.changed.user;
    DBEdit22 = stamps.changed.date;
}

void TfrmVudadov::setTabOrders() {
    // The fields in the order they stand, row by row; the read-only Antolin figures are no stop.
    for (ui::DBEdit* shown : {DBEdit14, DBEdit15}) {
        shown->setFocusPolicy(Qt::ClickFocus);
    }
    ui::setTabOrder({DBEdit1,
                     DBEdit3,
                     DBMemo1,
                     RxDBLookupCombo1,
                     RxDBLookupCombo2,
                     DBEdit2,
                     DBEdit11,
                     DBEdit4,
                     DBEdit12,
                     DBEdit13,
                     DBEdit16,
                     DBEdit17,
                     RxDBLookupCombo3,
                     DBCBSchulbuch,
                     DBCheckBox2,
                     btnAusleihe,
                     btnRueckgabe,
                     btnReservieren,
                     btnReservierungLoeschen,
                     DBCBAusgelistet,
                     btnBild});
    // The free texts form a separate chain on their own page.
    ui::setTabOrder(
        {DBEditFreitext[0], DBEditFreitext[1], DBEditFreitext[2], DBEditFreitext[3], DBEditFreitext[4]});
}

QWidget* TfrmVudadov::buildBottomPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel3"));
    Button3 = ui::makeButton(panel, QStringLiteral("Button3"), QStringLiteral("&Speichern und beenden"));
    btnInternetSuche =
        ui::makeButton(panel, QStringLiteral("btnInternetSuche"), QStringLiteral("Internetsuche"));
    Button1 = ui::makeButton(panel, QStringLiteral("Button1"), QStringLiteral("aktualisieren"));
    Button4 = ui::makeButton(panel, QStringLiteral("Button4"), QStringLiteral("a&bbrechen"));
    setCancelButton(Button4);
    ui::layOutButtons(panel, {Button3, btnInternetSuche}, {Button1, Button4});

    // Three fields: the record, the picture (which takes the spare width) and the lookup note.
    StatusBar1 = ui::makeStatusBar(this);
    StatusRecord = ui::addStatusField(StatusBar1);
    StatusPicture = ui::addStatusField(StatusBar1, 1);
    StatusLookup = ui::addStatusField(StatusBar1);
    StatusLookup->setObjectName(QStringLiteral("StatusLookup"));
    return panel;
}

void TfrmVudadov::connectHandlers() {
    connect(Button3, &QPushButton::clicked, this, &TfrmVudadov::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmVudadov::Button4Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmVudadov::Button1Click);
    connect(btnInternetSuche, &QPushButton::clicked, this, &TfrmVudadov::btnInternetSucheClick);
    connect(btnCopyMode, &QToolButton::clicked, this, &TfrmVudadov::btnCopyModeClick);
    // activated is sent only on the user's choice, not on setCurrentIndex, so formActivate() calls
    // ComboBox1Change() itself.
    connect(ComboBox1, &QComboBox::activated, this, &TfrmVudadov::ComboBox1Change);
    // Returning false lets the focus event still reach the picker.
    new EventWatch(RxDBLookupCombo1, [this](QEvent* event) {
        if (event->type() == QEvent::FocusIn) {
            RxDBLookupCombo1Enter();
        }
        return false;
    });
    new EventWatch(RxDBLookupCombo2, [this](QEvent* event) {
        if (event->type() == QEvent::FocusIn) {
            RxDBLookupCombo2Enter();
        }
        return false;
    });
    // Only the user's choice of the empty entry opens a form: a list closed with Escape, or
    // closed because the page changed or the form closed, never does. Queued, so that the box
    // has finished its event before a modal form runs.
    connect(RxDBLookupCombo1, &ui::DBLookupComboBox::emptyEntryChosen, this,
            [this] { QTimer::singleShot(0, this, &TfrmVudadov::RxDBLookupCombo1CloseUp); });
    connect(RxDBLookupCombo2, &ui::DBLookupComboBox::emptyEntryChosen, this,
            [this] { QTimer::singleShot(0, this, &TfrmVudadov::RxDBLookupCombo2CloseUp); });
    // Each picker shows its own menu at the click point, mapped to screen coordinates.
    for (auto [picker, menu] :
         {std::pair{RxDBLookupCombo1, PopupAutor}, std::pair{RxDBLookupCombo2, PopupVerlag}}) {
        picker->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(picker, &QWidget::customContextMenuRequested, this,
                [picker, menu](const QPoint& at) { menu->popup(picker->mapToGlobal(at)); });
    }
    connect(AutorOeffnen, &QAction::triggered, this, &TfrmVudadov::AutorOeffnenClick);
    connect(Verlagffnen1, &QAction::triggered, this, &TfrmVudadov::Verlagffnen1Click);
    // A right press on the medium type is swallowed, so the box itself does not react to it.
    new EventWatch(RxDBLookupCombo3, [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            RxDBLookupCombo3RightClick();
            return true;
        }
        return false;
    });
    connect(DBCBSchulbuch, &QCheckBox::clicked, this, &TfrmVudadov::DBCBSchulbuchClick);
    // The caption follows the Schulbuch box's state, not the state of the Antolin box that was
    // clicked.
    connect(DBCheckBox2, &QCheckBox::clicked, this, [this] { SetLabel3Caption(DBCBSchulbuch->isChecked()); });
    connect(DBCBAusgelistet, &QCheckBox::clicked, this, &TfrmVudadov::DBCBAusgelistetClick);
    DBNavigator1->beforeAction = [this](ui::NavButton button) { DBNavigator1BeforeAction(button); };

    // Barcode and ISBN share one exit handler. Focus lost to a popup or to another window does not
    // count, so opening a menu or switching applications does not run it.
    for (ui::DBEdit* edit : {DBEdit2, DBEdit11}) {
        new EventWatch(edit, [this](QEvent* event) {
            if (event->type() == QEvent::FocusOut) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                    // After the edit has written what was typed.
                    QTimer::singleShot(0, this, &TfrmVudadov::DBEdit2Exit);
                }
            }
            return false;
        });
    }
    connect(btnBild, &QPushButton::clicked, this, &TfrmVudadov::btnBildClick);
    // Only whole-record changes of dsBuch reach here, and only while the form is visible.
    connect(&m_dm.dsBuch, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        if (!field && isVisible()) {
            showRecordText();
            // The note on a lookup that did not start belongs to the copy it was about.
            if (m_dm.tblBuch.state() != db::DataSetState::Insert) {
                StatusLookup->clear();
            }
        }
    });
    // Loan and reservation changes share one handler, for whole-record changes only.
    for (db::DataSource* source : {DataSource1, DataSource2}) {
        connect(source, &db::DataSource::dataChanged, this, [this](db::Field* field) {
            if (!field) {
                DataSource1DataChange();
            }
        });
    }
    connect(btnAusleihe, &QPushButton::clicked, this, &TfrmVudadov::btnAusleiheClick);
    connect(btnRueckgabe, &QPushButton::clicked, this, &TfrmVudadov::btnRueckgabeClick);
    connect(btnReservieren, &QPushButton::clicked, this, &TfrmVudadov::btnReservierenClick);
    connect(btnReservierungLoeschen, &QPushButton::clicked, this, &TfrmVudadov::btnReservierungLoeschenClick);

    connect(edFilter, &QLineEdit::textChanged, this, &TfrmVudadov::edFilterChange);
    connect(cbNurausgeliehene, &QCheckBox::clicked, this, &TfrmVudadov::cbNurausgelieheneClick);
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmVudadov::CheckBox1Click);
    // Both filter boxes run the same handler, which can read both of them.
    connect(cbSpezial, &QCheckBox::clicked, this, &TfrmVudadov::CheckBox1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmVudadov::Button2Click);
    // The marking page's own handler runs before the general page change.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == tsVormerken) {
            tsVormerkenShow();
        }
        PageControl1Change();
    });
    connect(cbMitEhemaligen, &QCheckBox::clicked, this, &TfrmVudadov::cbMitEhemaligenClick);
    DBGrid1->onDrawColumnCell = [this](QStyleOptionViewItem& option, const QModelIndex& index) {
        // A delisted copy is drawn on red.
        db::DataSet* copies = DBGrid1->dataSet();
        db::Field* delisted = copies ? copies->findField(QStringLiteral("ausgelistet")) : nullptr;
        // The row of the index is read from the grid's data set. Without a field "ausgelistet"
        // nothing is coloured.
        if (delisted && copies->displayText(index.row(), delisted) == QLatin1String("T")) {
            option.backgroundBrush = QColor(Qt::red);
        }
    };
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmVudadov::PopupMenu1Popup);
    connect(editSelected, &QAction::triggered, this, &TfrmVudadov::editSelectedClick);
    connect(DelSelected, &QAction::triggered, this, &TfrmVudadov::DelSelectedClick);
    connect(KopierennachExceloderinZwischenablage1, &QAction::triggered, this,
            &TfrmVudadov::KopierennachExceloderinZwischenablage1Click);
}

// ---- The data module's announcements ------------------------------------------------------

bool TfrmVudadov::showsCopies() const {
    // Announcements of the data module are ignored while the form is hidden or another window is
    // active.
    return isVisible() && isActiveWindow();
}

void TfrmVudadov::copyChanged() {
    if (!showsCopies()) {
        return;
    }
    const std::optional<CopyView> view = m_dm.copyView();
    // With no view of the copy, the form leaves its controls as they are.
    if (!view) {
        return;
    }
    SetLabel3Caption(view->isSchoolBook);
    LadeBild();
    // The due date and the user stamps are shown only for a stored copy; otherwise the three
    // displays keep their text.
    if (view->stored) {
        ui::showText(edBis, view->dueDate);
        ui::showText(edCreateuser, view->createUser);
        ui::showText(edUpdateUser, view->updateUser);
    }
    setNavigator(view->navigator);
    dis_en_able(view->editable);
}

void TfrmVudadov::copyInsertBegun() {
    // Only on the detail page: ISBN and barcode are emptied for a new copy, and the cursor is put
    // in the barcode.
    if (showsCopies() && PageControl1->currentWidget() == tsDetail) {
        DBEdit11->clear();
        DBEdit2->clear();
        focusBarcodeEdit();
    }
}

void TfrmVudadov::copyInsertFilled() {
    if (showsCopies() && PageControl1->currentWidget() == tsDetail) {
        focusBarcodeEdit();
    }
}

void TfrmVudadov::focusBarcodeEdit() {
    // A hidden or disabled edit cannot take the focus, so it is not asked to.
    if (DBEdit2->isVisible() && DBEdit2->isEnabled()) {
        DBEdit2->setFocus();
        DBEdit2->selectAll();
    }
}

void TfrmVudadov::setNavigator(const NavigatorButtons& buttons) {
    using ui::NavButton;
    DBNavigator2->setButtonEnabled(NavButton::Insert, buttons.insert);
    DBNavigator2->setButtonEnabled(NavButton::Delete, buttons.remove);
    DBNavigator2->setButtonEnabled(NavButton::Edit, buttons.edit);
    DBNavigator2->setButtonEnabled(NavButton::Post, buttons.post);
    DBNavigator2->setButtonEnabled(NavButton::Cancel, buttons.cancel);
    // The keys insert and delete through DBNavigator1: the same rights hold there.
    DBNavigator1->setButtonEnabled(NavButton::Insert, buttons.insert);
    DBNavigator1->setButtonEnabled(NavButton::Delete, buttons.remove);
}

// ---- Creation, activation, closing ---------------------------------------------------------------

void TfrmVudadov::formCreate() {
    // The start sort is by title, the same choice ComboBox1 starts on; a failure is caught by
    // db::guarded.
    db::guarded([this] { m_dm.tblBuch.setIndexName(books::sortIndexName(books::kTitleSort)); });
    // Jahr and Lesealter are texts in the file but numbers to the librarian.
    static const QRegularExpression year(QStringLiteral("^[0-9]+$"));
    // The age pattern takes "8", "8-10" and "8/10", but not "8-" or "8 bis 10".
    static const QRegularExpression age(QStringLiteral("^[0-9]+([-/][0-9]+)?$"));
    for (auto [name, pattern] : {std::pair{"Jahr", &year}, std::pair{"lesealter", &age}}) {
        if (db::Field* field = m_dm.tblBuch.findField(utf8(name))) {
            // The pointer to the static pattern is copied in, so it stays valid as long as the
            // handler exists. A thrown error leaves the field unchanged, because setAsString is
            // not reached.
            field->events().onSetText = [pattern = pattern](db::Field& f, const QString& text) {
                requireNumberText(f, text, *pattern);
                f.setAsString(text);
            };
        }
    }
}

void TfrmVudadov::formShow() {
    // Placed before it is shown, so that it does not jump; without a stored place in the middle.
    if (!loadWindowPosition()) {
        centreOnDesktop();
    }
    // The picture folder is looked up again on each showing. The shown picture is forgotten so
    // that the next load reads it afresh.
    m_pictureFolder = PictureCache::existingFolder();
    m_shownPicture.clear();
    StatusPicture->clear();
    StatusLookup->clear();
}

void TfrmVudadov::setFreeTextCaptions() {
    // If reading fails, m_freeTexts keeps its previous list. value(i) gives an empty text past its
    // end, so with two captions read, labels 3 to 5 show "Freitext3" to "Freitext5".
    db::guarded([this] { m_freeTexts = books::readFreeTextCaptions(m_dm); });
    for (int i = 0; i < 5; ++i) {
        const QString caption = m_freeTexts.value(i);
        lblFreitext[i]->setText(caption.isEmpty() ? QStringLiteral("Freitext%1").arg(i + 1) : caption);
    }
}

void TfrmVudadov::formActivate() {
    setFreeTextCaptions();
    // Auto-select is switched off for every data edit, including those built by helpers.
    for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
        edit->setAutoSelect(false);
    }
    // SeiteBeibehalten keeps the current page for one activation only and is reset straight after.
    if (!SeiteBeibehalten) {
        PageControl1->setCurrentWidget(tsDetail);
    }
    SeiteBeibehalten = false;
    ui::runDataAction([this] {
        // Loans and reservations are opened here if closed; formClose() closes them again.
        for (db::Query* query : {&m_dm.qryAusleih, &m_dm.qryReservierung}) {
            if (!query->active()) {
                query->open();
            }
        }
    });
    btnCopyMode->setEnabled(true);
    btnCopyMode->show();
    DBCBSchulbuch->setEnabled(true);
    DBCBSchulbuch->show();
    // The forms' editable state comes from the rights; whether the settings
    // password was entered (Angemeldet) is not this form's to change.
    m_editable = m_dm.AendernRecht || m_dm.UserAdminRecht || m_dm.Schreibrecht;
    m_shownEditable = -1;
    dis_en_able(m_editable);

    // The language file names the grids' columns by their design places.
    const QList<ui::GridColumn> shown = DBGrid1->columns();
    DBGrid1->setColumns(designColumns());
    dbGridDummy->setColumns(templateColumns());
    RxDBGrid1->setColumns(historyColumns());
    translate();
    // Every activation takes the layout and the order stored when the form was
    // closed last; the lookup mode only together with a layout that could be read.
    const std::optional<QList<ui::GridColumn>> stored = ui::loadGridLayout(GridSettingName());
    // An empty stored list counts as unreadable, and the stored lookup mode is taken only together
    // with a readable layout.
    const bool layoutRead = stored && !stored->isEmpty();
    applyGridTitles(layoutRead ? *stored : shown);
    const std::unique_ptr<QSettings> settings = userSettings();
    bool ok = false;
    if (layoutRead) {
        const int mode = settings->value(LookupSettingName()).toInt(&ok);
        if (ok) {
            LookupMode = mode;
        }
    }
    // A stored index out of range selects nothing (-1). Example: 7 with five items gives -1.
    // Without a stored value the box is left as it is.
    const int sort = settings->value(SortSettingName()).toInt(&ok);
    if (ok) {
        ComboBox1->setCurrentIndex(sort >= 0 && sort < ComboBox1->count() ? sort : -1);
        ComboBox1Change();
    }
    // Set again after translate(), so the captions read from the data stand over whatever the
    // language step put on the labels.
    setFreeTextCaptions();
    DataSource1DataChange();
    // The caption and the picture are updated only when there is a current copy to show.
    if (m_dm.tblBuch.active() && !m_dm.tblBuch.isEmpty()) {
        SetLabel3Caption(DBCBSchulbuch->isChecked());
        LadeBild();
    }
}

void TfrmVudadov::translate() {
    // If the language cannot be read, German is used.
    int language = LanguageGerman;
    db::guarded([&] { language = m_dm.GetSprache(); });
    applyLanguage(this, language);
    setCaptionForCopyMode();
    // The pickers' empty entries in the language shown.
    RxDBLookupCombo1->setEmptyText(S(64764));
    RxDBLookupCombo2->setEmptyText(S(64765));
}

// In copy mode the title is string 64767. When copy mode has ended but the button is still
// checked, the title is string 64736. In any other case the title is left as it is. The button is
// then set to match the mode.
void TfrmVudadov::setCaptionForCopyMode() {
    if (m_dm.CopyMode) {
        setWindowTitle(S(64767));
    } else if (btnCopyMode->isChecked()) {
        setWindowTitle(S(64736));
    }
    btnCopyMode->setChecked(m_dm.CopyMode);
}

void TfrmVudadov::applyGridTitles(const QList<ui::GridColumn>& layout) {
    int language = LanguageGerman;
    db::guarded([&] { language = m_dm.GetSprache(); });
    // The grid shows its design columns titled in the language; the form's own
    // titles of some fields come over those, and the user's layout over all.
    const QList<ui::GridColumn> design = DBGrid1->columns();
    // The design column i gets the form's title when books::columnTitle gives one; an empty result
    // keeps the language's title.
    for (int i = 0; i < design.size(); ++i) {
        const QString title = books::columnTitle(design[i].fieldName, language, m_freeTexts);
        if (!title.isEmpty()) {
            DBGrid1->setColumnTitle(i, title);
        }
    }
    // The layout is applied after the titles are set.
    DBGrid1->arrangeColumns(layout);
}

bool TfrmVudadov::formCloseQuery() {
    // Asked before anything of the closing runs: emptying the search would post the edit.
    return ui::closeWithPendingEdit(m_dm.tblBuch, S(64746));
}

void TfrmVudadov::formClose() {
    // The steps below store the grid layout, the sort index and the lookup mode, which
    // formActivate() reads back on the next activation.
    saveWindowPosition();
    db::guarded([this] {
        m_dm.qryAusleih.close();
        m_dm.qryReservierung.close();
        m_dm.qryHistorie_Buch.close();
    });
    endSearch();
    ui::storeGridLayout(GridSettingName(), DBGrid1->columns());
    const std::unique_ptr<QSettings> settings = userSettings();
    settings->setValue(SortSettingName(), ComboBox1->currentIndex());
    settings->setValue(LookupSettingName(), LookupMode);
}

} // namespace kolvu
