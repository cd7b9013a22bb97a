/*
 * Builds the publishers form on ReferenceDataForm over tblVerlag and dsVerlag, adding detail
 * edits, a status bar and two grid pages that are fed by the form's own queries. Both queries have
 * dsVerlag as master source, so their :Id parameter comes from the current publisher. Activation
 * sets the name index, opens the queries, resets all three column lists to their design and then
 * translates. Button3 refreshes the table and then closes and reopens the queries. The status text
 * is rebuilt whenever dsVudadov reports a whole-record change. The destructor detaches the two
 * grids before the queries go.
 */
#include "catalogue/TfrmVerlag.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/db/Errors.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBText.h"
#include "platform/ui/data/DataActions.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// The copies of one publisher, without duplicates and in German title order; RLabel is renamed to
// "rlabel" so that it matches the field name in copiesColumns.
const char* const kCopiesSql =
    "SELECT DISTINCT buch.Inventarnummer, buch.Titel, buch.lesealter AS Lesealter, buch.Barcode, "
    "buch.RLabel AS rlabel FROM buch WHERE buch.Verlag_id = :Id ORDER BY buch.Titel COLLATE GERMAN";
// Only authors who have at least one book with this publisher appear; DISTINCT keeps an author
// with several such books to one row.
const char* const kAuthorsSql =
    "SELECT DISTINCT autor.Vorname, autor.Name FROM autor "
    "JOIN buch ON buch.Autor_id = autor.Id JOIN verlag ON buch.Verlag_id = verlag.Id "
    "WHERE verlag.Id = :Id ORDER BY autor.Name COLLATE GERMAN, autor.Vorname COLLATE GERMAN";

} // namespace

// The header declares each query before its data source, so every source is built after the query
// it wraps.
TfrmVerlag::TfrmVerlag(TdmVudadov& dm, QWidget* parent)
    : ReferenceDataForm(dm, dm.tblVerlag, dm.dsVerlag, &TdmVudadov::publisherChanged,
                        &TdmVudadov::publisherRights,
                        {QStringLiteral("frmVerlag"), QStringLiteral("Verlage"), QStringLiteral("Verlag"),
                         QStringLiteral("Suche in Name"), 65002, 65004},
                        parent),
      qryVudadov(&dm.Database1, QString::fromUtf8(kCopiesSql)), dsVudadov(&qryVudadov),
      qryAutoren(&dm.Database1, QString::fromUtf8(kAuthorsSql)), dsAutoren(&qryAutoren) {
    qryVudadov.setName(QStringLiteral("qryVudadov"));
    // The master source supplies the :Id parameter from the current row of dsVerlag.
    qryVudadov.setMasterSource(&dm.dsVerlag);
    dsVudadov.setObjectName(QStringLiteral("dsVudadov"));
    qryAutoren.setName(QStringLiteral("qryAutoren"));
    qryAutoren.setMasterSource(&dm.dsVerlag);
    dsAutoren.setObjectName(QStringLiteral("dsAutoren"));

    // The name-and-place text goes in front of everything else in Panel1; the static_cast assumes
    // Panel1 already has a box layout and does not check it.
    DBText1 = new ui::DBText(&m_source, QStringLiteral("NameOrt"), Panel1);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setMinimumWidth(200);
    static_cast<QBoxLayout*>(Panel1->layout())->insertWidget(0, DBText1);

    DBEdit1 = makeEdit(tsDetails, "DBEdit1", "Name");
    DBEdit2 = makeEdit(tsDetails, "DBEdit2", "Ort");
    DBEdit3 = makeEdit(tsDetails, "DBEdit3", "Plz");
    DBEdit4 = makeEdit(tsDetails, "DBEdit4", "Tel");
    DBEdit5 = makeEdit(tsDetails, "DBEdit5", "Strasse");
    DBEdit6 = makeEdit(tsDetails, "DBEdit6", "Fax");
    DBCheckBox1 = makeMarkedBox();
    // Each label is paired with its edit in a form layout; the marked box gets a row with an empty
    // label.
    auto* details = new QFormLayout(tsDetails);
    addDetail(details, "Label2", QStringLiteral("Name"), DBEdit1);
    addDetail(details, "Label3", QStringLiteral("Ort"), DBEdit2);
    addDetail(details, "Label4", QStringLiteral("PLZ"), DBEdit3);
    addDetail(details, "Label5", QStringLiteral("Tel"), DBEdit4);
    addDetail(details, "Label6", QStringLiteral("Strasse"), DBEdit5);
    addDetail(details, "Label7", QStringLiteral("Fax"), DBEdit6);
    details->addRow(QString(), DBCheckBox1);
    connect(DBEdit1, &ui::DBEdit::entered, this, &TfrmVerlag::DBEdit1Enter);

    DBGrid1->setColumns(tableColumns());
    RxDBGrid2 = addGridPage(&tsVudadov, "tsVudadov", QStringLiteral("Bücher"), &dsVudadov, "RxDBGrid2",
                            copiesColumns());
    RxDBGrid3 = addGridPage(&tsAutoren, "tsAutoren", QStringLiteral("Autoren"), &dsAutoren, "RxDBGrid3",
                            authorsColumns());

    // The status bar is appended below everything in the form's own layout, which the cast also
    // takes to be a box layout.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    statusText = new QLabel(StatusBar1);
    statusText->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(statusText, 1);
    static_cast<QBoxLayout*>(layout())->addWidget(StatusBar1);
    // A null field stands for a record change or a scroll, so edits of single fields do not
    // rebuild the status text.
    connect(&dsVudadov, &db::DataSource::dataChanged, this, [this](db::Field* field) {
        if (!field) {
            dsVudadovDataChange();
        }
    });
}

TfrmVerlag::~TfrmVerlag() {
    // The grids go after these members: they must not look at the queries then.
    RxDBGrid2->setDataSource(nullptr);
    RxDBGrid3->setDataSource(nullptr);
}

// Each entry gives the field, its title key and its width; Fax has no width and takes the grid's
// default.
QList<ui::GridColumn> TfrmVerlag::tableColumns() {
    return {
        {QStringLiteral("Name"), QStringLiteral("Name1"), 170},
        {QStringLiteral("Plz"), QStringLiteral("Plz1"), 47},
        {QStringLiteral("Ort"), QStringLiteral("Ort1"), 130},
        {QStringLiteral("Strasse"), QStringLiteral("Strasse1"), 104},
        {QStringLiteral("Tel"), QStringLiteral("Tel1"), 93},
        {QStringLiteral("Fax"), QStringLiteral("Fax1")},
        {QStringLiteral("markiert"), QStringLiteral("markiert1"), 64},
    };
}

QList<ui::GridColumn> TfrmVerlag::copiesColumns() {
    return {
        {QStringLiteral("Inventarnummer"), QStringLiteral("Inventarnummer1"), 84},
        {QStringLiteral("Titel"), QStringLiteral("Titel1"), 324},
        {QStringLiteral("Lesealter"), QStringLiteral("Lesealter1"), 59},
        {QStringLiteral("Barcode"), QStringLiteral("Barcode1"), 74},
        {QStringLiteral("rlabel"), QStringLiteral("Rückenlabel"), 75},
    };
}

QList<ui::GridColumn> TfrmVerlag::authorsColumns() {
    return {
        {QStringLiteral("Name"), QStringLiteral("Name1"), 234},
        {QStringLiteral("Vorname"), QStringLiteral("Vorname1"), 164},
    };
}

// The name index gives name order; runDataAction wraps the call, so a failure does not escape the
// handler.
void TfrmVerlag::FormCreate() {
    ReferenceDataForm::formCreate();
    ui::runDataAction([this] { m_dm.tblVerlag.setIndexName(QStringLiteral("VerlagName")); });
}

// The index is set again on every activation, and the column lists are reset to their design
// before translate() so that the titles are applied to known places.
void TfrmVerlag::FormActivate() {
    switchAutoSelectOff();
    ui::runDataAction([this] { m_dm.tblVerlag.setIndexName(QStringLiteral("VerlagName")); });
    insertNewRecordOnce();
    enableFromRights();
    PageControl1->setCurrentWidget(tsDetails);
    DBEdit1->setFocus();
    openQueries();
    DBGrid1->setColumns(tableColumns());
    RxDBGrid2->setColumns(copiesColumns());
    RxDBGrid3->setColumns(authorsColumns());
    translate();
}

// Queries that are already open are left alone, so a repeated activation does not run them again.
void TfrmVerlag::openQueries() {
    ui::runDataAction([this] {
        if (!qryVudadov.active()) {
            qryVudadov.open();
        }
        if (!qryAutoren.active()) {
            qryAutoren.open();
        }
    });
}

// Closing first is needed: openQueries() skips active queries, so without the close they would
// keep their old rows after the refresh.
void TfrmVerlag::Button3Click() {
    ui::runDataAction([this] { m_dm.RefreshDatabase(m_dm.tblVerlag); });
    closeQueries();
    openQueries();
}

// Example: on publisher 3 of 12 the text is string 65003 with "3" put in, followed by "12". With
// the table closed, the text is emptied.
void TfrmVerlag::dsVudadovDataChange() {
    const db::Table& publishers = m_dm.tblVerlag;
    if (!publishers.active()) {
        statusText->clear();
        return;
    }
    statusText->setText(S(65003, QString::number(publishers.recNo())) +
                        QString::number(publishers.recordCount()));
}

void TfrmVerlag::keyPressEvent(QKeyEvent* event) {
    // The keys are the form's only while none of its controls has the focus: in an edit
    // Ctrl+Insert copies the selected text.
    QWidget* focused = focusWidget();
    // Focus on the form itself counts as no control. A key that one of the two helpers handles is
    // not passed on.
    if ((!focused || focused == this) && (newRecordKey(event, DBEdit1) || navigationKey(event))) {
        return;
    }
    ReferenceDataForm::keyPressEvent(event);
}

// Closed directly, without runDataAction; openQueries() reopens them.
void TfrmVerlag::closeQueries() {
    qryVudadov.close();
    qryAutoren.close();
}

} // namespace kolvu
