// The books form's record: the buttons, the copy mode, the sort order, the
// pickers with their new author or publisher, the editable state and the keys.

#include "catalogue/BooksLogic.h"
#include "catalogue/TfrmAutor.h"
#include "catalogue/TfrmMedientyp.h"
#include "catalogue/TfrmVerlag.h"
#include "catalogue/TfrmVudadov.h"
#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBBitBox.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DataActions.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTabWidget>
#include <QToolButton>

namespace kolvu {

namespace {

qint64 copyNumber(const db::Table& copies, const char* field) {
    // Reads an id field of the current copy as a 64-bit number.
    return copies.fieldByName(QString::fromUtf8(field)).asLargeInt();
}

// The colours and font of a data control: grey on a delisted copy, bold while editable.
void paintEditable(QWidget* control, bool editable, bool delisted, bool picker) {
    // A delisted copy gets the control's Button colour as background, otherwise the style's
    // standard Base colour. Pickers also get black text and button text, and the font is bold
    // exactly when the control is editable.
    QPalette palette = control->palette();
    const QColor base = delisted ? control->palette().color(QPalette::Button)
                                 : control->style()->standardPalette().color(QPalette::Base);
    palette.setColor(QPalette::Base, base);
    if (picker) {
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::ButtonText, Qt::black);
    }
    control->setPalette(palette);
    ui::setBold(control, editable);
}

} // namespace

bool TfrmVudadov::copyEditing() const {
    // True only while the books table is open and reports that it is editing.
    return m_dm.tblBuch.active() && m_dm.tblBuch.isEditing();
}

// ---- Buttons ------------------------------------------------------------------------

void TfrmVudadov::Button3Click() {
    // A refused post keeps the form open on what was typed.
    if (copyEditing() && !ui::runDataAction([this] { m_dm.tblBuch.post(); })) {
        return;
    }
    // Checked again after the post. A successful post leaves nothing editing and the form closes
    // with Ok; with nothing to post it closes at once.
    if (!copyEditing()) {
        done(ui::ModalResult::Ok);
    }
}

void TfrmVudadov::Button4Click() {
    // A pending edit is cancelled, and the form closes with Cancel in every case.
    if (copyEditing()) {
        db::guarded([this] { m_dm.tblBuch.cancel(); });
    }
    done(ui::ModalResult::Cancel);
}

void TfrmVudadov::Button1Click() {
    ui::runDataAction([this] {
        // The books table is refreshed, and the reservation and loans queries are reopened, in one
        // data action.
        m_dm.RefreshDatabase(m_dm.tblBuch);
        m_dm.qryReservierung.close();
        m_dm.qryReservierung.open();
        m_dm.qryAusleih.close();
        m_dm.qryAusleih.open();
    });
    // Clearing the shown name forces the cover to be read again, but only while the form is
    // visible.
    m_shownPicture.clear();
    if (isVisible()) {
        LadeBild();
    }
}

// ---- Copy mode ------------------------------------------------------------------------

void TfrmVudadov::btnCopyModeClick() {
    // Unchecking only turns copy mode off and sets the title.
    if (!btnCopyMode->isChecked()) {
        m_dm.CopyMode = false;
        setWindowTitle(S(64736));
        return;
    }
    const db::Table& copies = m_dm.tblBuch;
    const bool current = copies.active() && !copies.isEmpty();
    // With no current copy both ids passed are 0. A non-zero refusal is a string number, shown as
    // a warning, and the button is unchecked again.
    const int refusal = books::copyModeRefusal(current ? copyNumber(copies, "Autor_id") : 0,
                                               current ? copyNumber(copies, "Verlag_id") : 0);
    if (refusal != 0) {
        showWarning(S(refusal));
        btnCopyMode->setChecked(false);
        return;
    }
    m_dm.CopyMode = true;
    setWindowTitle(S(64767));
}

// ---- Sort order --------------------------------------------------------------------------

void TfrmVudadov::ComboBox1Change() {
    const int choice = ComboBox1->currentIndex();
    // An empty index name means the choice has no sort order, and nothing changes.
    const QString index = books::sortIndexName(choice);
    if (index.isEmpty()) {
        return;
    }
    ui::runDataAction([&] { m_dm.tblBuch.setIndexName(index); });
    // The combo's edit text is set back to the chosen item's text.
    ComboBox1->setEditText(ComboBox1->itemText(choice));
}

// ---- Pickers ------------------------------------------------------------------------------

void TfrmVudadov::RxDBLookupCombo1Enter() {
    const db::Table& copies = m_dm.tblBuch;
    // The author id and the table state at entry are kept for newAuthorOrPublisher, which falls
    // back to this id and decides from this state whether to post.
    AutorIdVorher = copies.active() && !copies.isEmpty() ? int(copyNumber(copies, "Autor_id")) : 0;
    m_stateAtAuthorEnter = int(copies.state());
}

void TfrmVudadov::RxDBLookupCombo2Enter() {
    const db::Table& copies = m_dm.tblBuch;
    // The same for the publisher: its id and the table state when the picker was entered.
    VerlagIdVorher = copies.active() && !copies.isEmpty() ? int(copyNumber(copies, "Verlag_id")) : 0;
    m_stateAtPublisherEnter = int(copies.state());
}

void TfrmVudadov::RxDBLookupCombo1CloseUp() {
    newAuthorOrPublisher(true);
}

void TfrmVudadov::RxDBLookupCombo2CloseUp() {
    newAuthorOrPublisher(false);
}

void TfrmVudadov::newAuthorOrPublisher(bool author) {
    ui::DBLookupComboBox* picker = author ? RxDBLookupCombo1 : RxDBLookupCombo2;
    // Acts only when the picker shows the new-entry text, S(64764) for authors or S(64765) for
    // publishers, and is not read-only.
    if (picker->currentText() != S(author ? 64764 : 64765) || picker->isReadOnly()) {
        return;
    }
    db::Table& copies = m_dm.tblBuch;
    // Without a copy there is none to give the author or publisher: no copy is begun here.
    if (!copies.active() || (!copies.isEditing() && copies.isEmpty())) {
        return;
    }
    db::Table& list = author ? m_dm.tblAutor : m_dm.tblVerlag;
    const int before = author ? AutorIdVorher : VerlagIdVorher;
    // Only a copy that was saved when the picker was entered is saved again: a
    // new copy half entered stays as it is, for the user to complete.
    const bool wasBrowsing =
        (author ? m_stateAtAuthorEnter : m_stateAtPublisherEnter) == int(db::DataSetState::Browse);
    // Only the author path puts the copy into edit before the form opens. If that edit is refused,
    // nothing follows.
    if (author && !ui::runDataAction([&] { copies.edit(); })) {
        return;
    }
    ui::Form* form = author ? static_cast<ui::Form*>(m_links.authors ? m_links.authors() : nullptr)
                            : static_cast<ui::Form*>(m_links.publishers ? m_links.publishers() : nullptr);
    ui::ModalResult result = ui::ModalResult::Cancel;
    if (form) {
        // Neuanlage is true only while the authors or publishers form is shown.
        m_dm.Neuanlage = true;
        result = form->showModal();
        m_dm.Neuanlage = false;
    }
    // On Ok, the list's current row gives the new id. Otherwise the id from entry stays; for
    // example, a cancel with a stored id of 0 clears the key below.
    qint64 id = before;
    if (result == ui::ModalResult::Ok && list.active() && !list.isEmpty()) {
        id = list.fieldByName(QStringLiteral("Id")).asLargeInt();
    }
    // The picker's list is reloaded so it holds the new entry before the key is set.
    picker->refreshList();
    ui::runDataAction([&] {
        if (!copies.isEditing()) {
            copies.edit();
        }
        db::Field& key =
            copies.fieldByName(author ? QStringLiteral("Autor_id") : QStringLiteral("Verlag_id"));
        if (id > 0) {
            key.setAsLargeInt(id);
        } else {
            key.clear();
        }
        // Only the author path posts, and only when the table was in Browse at entry.
        if (author && wasBrowsing) {
            copies.post();
        }
    });
}

void TfrmVudadov::AutorOeffnenClick() {
    if (TfrmAutor* form = m_links.authors ? m_links.authors() : nullptr) {
        form->showModal();
        // After the authors form closes, the picker list and the books table are both reloaded.
        RxDBLookupCombo1->refreshList();
        m_dm.RefreshDatabase(m_dm.tblBuch);
    }
}

void TfrmVudadov::Verlagffnen1Click() {
    if (TfrmVerlag* form = m_links.publishers ? m_links.publishers() : nullptr) {
        form->showModal();
        // After the publishers form closes, the publisher picker and the books table are reloaded.
        RxDBLookupCombo2->refreshList();
        m_dm.RefreshDatabase(m_dm.tblBuch);
    }
}

void TfrmVudadov::RxDBLookupCombo3RightClick() {
    // Without blocking; the form itself decides whether the user may change the types.
    if (TfrmMedientyp* form = m_links.mediaTypes ? m_links.mediaTypes() : nullptr) {
        form->showNonModal();
    }
}

// ---- Check boxes ----------------------------------------------------------------------------

void TfrmVudadov::DBCBSchulbuchClick() {
    // The label follows the school-book box.
    SetLabel3Caption(DBCBSchulbuch->isChecked());
}

void TfrmVudadov::DBCBAusgelistetClick() {
    // A delisted copy makes the form's data controls read-only.
    dis_en_able(!DBCBAusgelistet->isChecked());
}

void TfrmVudadov::SetLabel3Caption(bool IstSchulbuch) {
    // The school-book text comes first; otherwise DBCheckBox2 chooses between the other two texts.
    if (IstSchulbuch) {
        Label3->setText(S(64738));
    } else if (DBCheckBox2->isChecked()) {
        Label3->setText(S(64739));
    } else {
        Label3->setText(S(64740));
    }
}

// ---- Editable state ---------------------------------------------------------------------------

void TfrmVudadov::dis_en_able(bool Enable) {
    // m_shownEditable and m_shownDelisted hold what was last painted. Inside the check, read-only
    // states and looks change only when one of these changes.
    const bool delisted = DBCBAusgelistet->isChecked();
    // Fonts and colours only when they change: this runs on every move through the copies.
    if (m_shownEditable != int(Enable) || m_shownDelisted != int(delisted)) {
        m_shownEditable = int(Enable);
        m_shownDelisted = int(delisted);
        // These edits still follow the read-only rule, but keep the colours greyDisplayFields gave
        // them.
        const QList<ui::DBEdit*> alwaysDisabled = {DBEdit18, DBEdit19, DBEdit20, DBEdit21, DBEdit22};
        for (ui::DBCheckBox* box : findChildren<ui::DBCheckBox*>()) {
            box->setReadOnly(!Enable);
        }
        for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
            // DBEdit14 and DBEdit15 are read-only even when the form is editable.
            edit->setReadOnly(!Enable || edit == DBEdit14 || edit == DBEdit15);
            if (!alwaysDisabled.contains(edit)) {
                paintEditable(edit, Enable, delisted, false);
            }
        }
        for (ui::DBMemo* memo : {DBMemo1}) {
            memo->setReadOnly(!Enable);
            paintEditable(memo, Enable, delisted, false);
        }
        for (ui::DBLookupComboBox* picker : findChildren<ui::DBLookupComboBox*>()) {
            picker->setReadOnly(!Enable);
            paintEditable(picker, Enable, delisted, true);
        }
        // Multi-select stays; only the cells' editing follows.
        for (ui::DBGrid* grid : {DBGrid1}) {
            grid->setReadOnly(!Enable);
        }
    }
    // A delisted copy can be taken back by whoever may change the catalogue.
    if (delisted && (m_editable || (!m_dm.Passwort.isEmpty() && m_dm.Angemeldet) || m_dm.Schreibrecht)) {
        DBCBAusgelistet->setReadOnly(false);
    }
    dbBitBox1->setEnabled(m_dm.AendernRecht);
    NavigatorButtons rights;
    // Insert, delete and edit follow Schreibrecht. Post and cancel also need AendernRecht and a
    // copy being edited.
    rights.insert = rights.remove = rights.edit = m_dm.Schreibrecht;
    rights.post = rights.cancel = m_dm.AendernRecht && copyEditing();
    setNavigator(rights);
}

void TfrmVudadov::greyDisplayFields() {
    for (QWidget* display :
         std::initializer_list<QWidget*>{DBEdit18, DBEdit19, DBEdit20, Edit1, Edit2, edBis}) {
        // Each display is disabled and given its Button colour as background.
        display->setEnabled(false);
        QPalette palette = display->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        display->setPalette(palette);
    }
}

// ---- Keys ------------------------------------------------------------------------------------

bool TfrmVudadov::FormKeyDown(QKeyEvent* event) {
    // The key goes to the navigator, and navigatorKey's result is returned.
    return ui::navigatorKey(*DBNavigator1, event);
}

void TfrmVudadov::DBNavigator1BeforeAction(ui::NavButton button) {
    // Only the Insert button is prepared for; every other button passes untouched.
    if (button != ui::NavButton::Insert) {
        return;
    }
    // The detail tab is shown and the DBEdit2 text is selected, ready for a new copy.
    PageControl1->setCurrentWidget(tsDetail);
    DBEdit2->setFocus();
    DBEdit2->selectAll();
    // The new copy takes over author and publisher of the copy the table stood on.
    m_dm.UebernehmeAutorVerlag = true;
}

} // namespace kolvu
