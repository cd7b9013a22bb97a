/*
 * Builds the authors form on top of ReferenceDataForm, bound to TdmVudadov.tblAutor through
 * dsAutor. A details page edits name, first name, info and the marked flag, and a second page
 * lists the current author's copies from qryVudadov_zu_Autor. Each activation may insert one new
 * author, enables controls by rights, opens the copies query if it is closed, and re-sets both
 * grids' columns before translating. Double-clicking a copy moves tblBuch to that book by its id
 * and then calls showBooksForm. closeQueries closes the copies query again.
 */
#include "catalogue/TfrmAutor.h"

#include "data/TdmVudadov.h"
#include "platform/db/Errors.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DataActions.h"

#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolvu {

// The base gets the table, its data source, the change signal, the rights member and the design
// names, so navigation, rights and searching are handled there.
TfrmAutor::TfrmAutor(TdmVudadov& dm, QWidget* parent)
    : ReferenceDataForm(dm, dm.tblAutor, dm.dsAutor, &TdmVudadov::authorChanged, &TdmVudadov::authorRights,
                        {QStringLiteral("frmAutor"), QStringLiteral("Autoren"), QStringLiteral("Autor"),
                         QStringLiteral("Suche in Name und Vorname"), 64690, 64691},
                        parent) {
    // Key preview makes formKeyDown see each key before the focused control does.
    setKeyPreview(true);

    DBEdit2 = makeEdit(tsDetails, "DBEdit2", "Name");
    DBEdit1 = makeEdit(tsDetails, "DBEdit1", "Vorname");
    DBMemo1 = new ui::DBMemo(&m_source, QStringLiteral("Info"), tsDetails);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBCheckBox1 = makeMarkedBox();
    auto* details = new QFormLayout(tsDetails);
    addDetail(details, "Label2", QStringLiteral("Name :"), DBEdit2);
    addDetail(details, "Label3", QStringLiteral("Vorname :"), DBEdit1);
    addDetail(details, "Label4", QStringLiteral("Info :"), DBMemo1);
    details->addRow(QString(), DBCheckBox1);
    // Entering the Name field goes through DBEdit2Enter to the base's nameEntered.
    connect(DBEdit2, &ui::DBEdit::entered, this, &TfrmAutor::DBEdit2Enter);

    DBGrid1->setColumns(tableColumns());

    RxDBGrid1 = addGridPage(&tsVudadov, "tsVudadov", QStringLiteral("Bücher"), &m_dm.dsVudadov_zu_Autor,
                            "RxDBGrid1", copiesColumns());
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, &TfrmAutor::RxDBGrid1DblClick);
}

bool TfrmAutor::formKeyDown(QKeyEvent* event) {
    // The new-record key is tried first, with DBEdit2 as the field to type into. Only if it does
    // not take the key does the navigation handling get it.
    return newRecordKey(event, DBEdit2) || navigationKey(event);
}

QList<ui::GridColumn> TfrmAutor::tableColumns() {
    return {
        {QStringLiteral("Name"), QStringLiteral("Name1")},
        {QStringLiteral("Vorname"), QStringLiteral("Vorname1")},
        {QStringLiteral("markiert"), QStringLiteral("markiert1")},
    };
}

QList<ui::GridColumn> TfrmAutor::copiesColumns() {
    return {
        {QStringLiteral("Titel"), QStringLiteral("Titel1"), 175},
        {QStringLiteral("Lesealter"), QStringLiteral("Lesealter1"), 43},
        {QStringLiteral("Barcode"), QStringLiteral("Barcode1"), 70},
        {QStringLiteral("Inventarnummer"), QStringLiteral("Inv.Nr."), 47},
        {QStringLiteral("rlabel"), QStringLiteral("Rückenlabel")},
        {QStringLiteral("Verlag"), QStringLiteral("Verlag1"), 123},
        {QStringLiteral("Ort"), QStringLiteral("Ort1"), 165},
    };
}

void TfrmAutor::FormCreate() {
    ReferenceDataForm::formCreate();
    PageControl1->setCurrentWidget(tsDetails);
}

void TfrmAutor::FormActivate() {
    switchAutoSelectOff();
    // Reports whether this activation inserted a new author; later activations do not insert
    // again.
    const bool newAuthor = insertNewRecordOnce();
    enableFromRights();
    // What is typed goes into the new author's name: the placeholder stands selected there.
    if (newAuthor) {
        PageControl1->setCurrentWidget(tsDetails);
        focusPlaceholder(DBEdit2);
    }
    // The query is opened only when closed, so a repeated activation does not reopen it.
    ui::runDataAction([this] {
        if (!m_dm.qryVudadov_zu_Autor.active()) {
            m_dm.qryVudadov_zu_Autor.open();
        }
    });
    // The language file names the columns by their design places.
    DBGrid1->setColumns(tableColumns());
    RxDBGrid1->setColumns(copiesColumns());
    translate();
}

void TfrmAutor::Button3Click() {
    ui::runDataAction([this] {
        // The authors table is refreshed first. The copies query is then opened if it was closed.
        m_dm.RefreshDatabase(m_dm.tblAutor);
        if (!m_dm.qryVudadov_zu_Autor.active()) {
            m_dm.qryVudadov_zu_Autor.open();
        }
    });
}

void TfrmAutor::RxDBGrid1DblClick() {
    db::Query& copies = m_dm.qryVudadov_zu_Autor;
    // With no open or non-empty query there is no id to read, so nothing changes.
    if (!copies.active() || copies.isEmpty()) {
        return;
    }
    // The id is read from the copies query before tblBuch is touched.
    const qint64 id = copies.fieldByName(QStringLiteral("id")).asLargeInt();
    // found is what runDataAction returns. The books form is shown only then, and only if a
    // callback was set.
    const bool found = ui::runDataAction([&] {
        db::Table& books = m_dm.tblBuch;
        if (!books.active()) {
            books.open();
        }
        // The "BuchId" index is set before the locate on "Id".
        books.setIndexName(QStringLiteral("BuchId"));
        books.locate(QStringLiteral("Id"), id);
    });
    if (found && showBooksForm) {
        showBooksForm();
    }
}

void TfrmAutor::closeQueries() {
    m_dm.qryVudadov_zu_Autor.close();
}

} // namespace kolvu
