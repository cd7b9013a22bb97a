// The books form's cover picture, online lookup, and loan and reservation panel.

#include "catalogue/BooksLogic.h"
#include "catalogue/TfrmVudadov.h"
#include "circulation/DeskTexts.h"
#include "circulation/TfrmAusleihen.h"
#include "common/StringTable.h"
#include "common/SystemRoutines.h"
#include "data/TdmVudadov.h"
#include "exchange/lookup/PictureCache.h"
#include "exchange/lookup/ServiceSettings.h"
#include "platform/core/DialogService.h"
#include "platform/ui/Controls.h"
#include "platform/ui/JPEGImage.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DataActions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolvu {

namespace {

// Reads the named field of the copy the books table stands on, as text.
QString copyText(const TdmVudadov& dm, const char* field) {
    return dm.tblBuch.fieldByName(QString::fromUtf8(field)).asString();
}

// True only while the books table is open and holds a row. Every handler below checks this before
// it reads the copy's fields.
bool onCopy(const TdmVudadov& dm) {
    return dm.tblBuch.active() && !dm.tblBuch.isEmpty();
}

} // namespace

// ---- Cover picture ------------------------------------------------------------------

void TfrmVudadov::LadeBild() {
    // Without a current copy there is no cover to look for, so the picture is hidden.
    if (!onCopy(m_dm)) {
        hidePicture();
        return;
    }
    // coverFile gets the picture folder, the barcode and the ISBN. An empty name means no cover
    // file, and the picture is hidden just as when there is no copy.
    const QString file = books::coverFile(m_pictureFolder, copyText(m_dm, "Barcode"), copyText(m_dm, "ISBN"));
    if (file.isEmpty()) {
        hidePicture();
        return;
    }
    showPicture(file);
}

void TfrmVudadov::showPicture(const QString& file) {
    // The data change comes with every field typed: a file shown (or refused) is not read again.
    const QDateTime changed = QFileInfo(file).lastModified();
    // The same file with the same modification time returns at once. A file replaced on disk gets
    // a new time, so it is read again.
    if (file == m_shownPicture && changed == m_shownPictureTime) {
        return;
    }
    // Name and time are stored before the load. A file that fails to load is therefore also not
    // tried again until it changes.
    m_shownPicture = file;
    m_shownPictureTime = changed;
    try {
        JPEGImage1->LoadFromFile(file);
    } catch (const ui::MessageError& error) {
        // A damaged or oversized cover: no picture and a note, never a box on every move.
        JPEGImage1->LoadFromStream(nullptr);
        JPEGImage1->hide();
        btnBild->show();
        // The loader's message follows the fixed text, so the note says why the button shows
        // instead of the cover.
        StatusPicture->setText(QStringLiteral("Titelbild nicht lesbar: ") + error.message());
        return;
    }
    // A successful load clears any earlier note. The image is put in front and the button is
    // hidden.
    StatusPicture->clear();
    JPEGImage1->show();
    JPEGImage1->raise();
    btnBild->hide();
}

void TfrmVudadov::hidePicture(const QString& note) {
    // Forgetting the shown file and time makes the next showPicture load its file, even if the
    // name is the same.
    m_shownPicture.clear();
    m_shownPictureTime = {};
    // The image is emptied only when it holds a picture. It is hidden, and the button shown, only
    // when it is not hidden already.
    if (JPEGImage1->hasPicture()) {
        JPEGImage1->LoadFromStream(nullptr);
    }
    if (!JPEGImage1->isHidden()) {
        JPEGImage1->hide();
        btnBild->show();
    }
    // The note is set on every call, so it replaces whatever was shown before.
    StatusPicture->setText(note);
}

void TfrmVudadov::btnBildClick() {
    // Fetching a cover needs a current copy and the book lookup hooks; without either the click
    // does nothing.
    if (!onCopy(m_dm) || !m_dm.formHooks.bookLookup.get()) {
        return;
    }
    const QString barcode = copyText(m_dm, "Barcode");
    const QString isbn = copyText(m_dm, "ISBN");
    // coverCode picks the cover's code from barcode and ISBN. The copy's Id goes to BildSpeichern
    // along with the code and the ISBN.
    const QString code = books::coverCode(barcode, isbn);
    const int id = m_dm.tblBuch.fieldByName(QStringLiteral("Id")).asInteger();
    const BookLookupHooks* lookup = m_dm.formHooks.bookLookup.get();
    if (!lookup->BildSpeichern) {
        return;
    }
    QString error;
    // Any outcome other than Failed leads to a reload. On Failed, the text the hook wrote into
    // error is shown.
    const PictureOutcome outcome = lookup->BildSpeichern(id, code, isbn, false, &error);
    if (outcome == PictureOutcome::Failed) {
        showError(error);
        return;
    }
    // The cache may have been made just now.
    m_pictureFolder = PictureCache::existingFolder();
    // With the shown name cleared, LadeBild reads the file again even when its name and time match
    // the last one.
    m_shownPicture.clear();
    LadeBild();
}

// ---- Online lookup -------------------------------------------------------------------------

void TfrmVudadov::DBEdit2Exit() {
    // Leaving DBEdit2 may start an automatic lookup, but nothing happens while the form is hidden
    // or the books table is closed.
    if (!isVisible() || !m_dm.tblBuch.active()) {
        return;
    }
    // The entry carries the mode, the typed barcode and ISBN, whether a copy is being inserted and
    // whether the service is set up. The books logic decides from these.
    books::LookupEntry entry;
    entry.mode = LookupMode;
    entry.barcode = DBEdit2->text();
    entry.isbn = DBEdit11->text();
    entry.inserting = m_dm.tblBuch.state() == db::DataSetState::Insert;
    // When isServiceConfigured is set, it replaces reading the saved ServiceSettings.
    entry.configured = isServiceConfigured ? isServiceConfigured() : ServiceSettings::load().isComplete();
    // Without the service a lookup could only fail, in windows that take what is typed meanwhile.
    if (books::lookupWantedButNotSetUp(entry)) {
        StatusLookup->setText(S(60601));
        return;
    }
    // The connection is looked at only when everything else asks for the lookup.
    entry.connected = true;
    if (!books::automaticLookupWanted(entry)) {
        return;
    }
    // When isConnected is set, it replaces IsInternetConnected. The second call decides with the
    // real answer.
    entry.connected = isConnected ? isConnected() : IsInternetConnected();
    if (!books::automaticLookupWanted(entry)) {
        return;
    }
    // What was typed before the lookup's window opens belongs to this form: the keys on their
    // way are delivered here first (the lookup's save writes the fields' texts into the copy).
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Those events may have closed the form or ended the insert. The lookup runs only if the form
    // is still shown and the copy is still being inserted.
    if (!isVisible() || m_dm.tblBuch.state() != db::DataSetState::Insert) {
        return;
    }
    btnInternetSucheClick();
}

void TfrmVudadov::btnInternetSucheClick() {
    const BookLookupHooks* lookup = m_dm.formHooks.bookLookup.get();
    // The lookup needs the hooks, their showLookup and a current copy.
    if (!lookup || !lookup->showLookup || !onCopy(m_dm)) {
        return;
    }
    // A copy in Edit state is posted first, and a refused post means no lookup window. A copy
    // being inserted is left as it is.
    if (m_dm.tblBuch.state() == db::DataSetState::Edit &&
        !ui::runDataAction([this] { m_dm.tblBuch.post(); })) {
        return;
    }
    lookup->showLookup();
    afterLookup();
}

void TfrmVudadov::afterLookup() {
    // The lookup may have created the picture cache, so its folder is fetched again. Button1Click
    // then reopens the tables and reloads the cover.
    m_pictureFolder = PictureCache::existingFolder();
    Button1Click();
}

// ---- Loan and reservation panel -----------------------------------------------------------------

void TfrmVudadov::showRecordText() {
    const db::Table& copies = m_dm.tblBuch;
    const QString text =
        copies.active() ? books::recordText(copies.recNo(), copies.recordCount()) : QString();
    // The label is set only when its text changes.
    if (StatusRecord->text() != text) {
        StatusRecord->setText(text);
    }
}

void TfrmVudadov::DataSource1DataChange() {
    const db::Table& copies = m_dm.tblBuch;
    showRecordText();
    const bool current = onCopy(m_dm);
    const qint64 id = current ? copies.fieldByName(QStringLiteral("Id")).asLargeInt() : 0;
    // A copy counts as stored only with a positive Id and outside Insert. Without a current copy,
    // the borrower and reservation ids passed to loanPanel are 0.
    const bool stored = current && id > 0 && copies.state() != db::DataSetState::Insert;
    const books::LoanPanel panel = books::loanPanel(
        stored, current ? copies.fieldByName(QStringLiteral("Kind_id")).asLargeInt() : 0,
        current ? copies.fieldByName(QStringLiteral("reserviertID")).asLargeInt() : 0, books::mayLend(m_dm));
    // loanPanel returns one flag for each of the four buttons, worked out from stored, Kind_id,
    // reserviertID and the lending right.
    btnRueckgabe->setEnabled(panel.giveBack);
    btnAusleihe->setEnabled(panel.lend);
    btnReservieren->setEnabled(panel.reserve);
    btnReservierungLoeschen->setEnabled(panel.cancelReservation);
    db::guarded([this] {
        // The loans query is opened only when it is closed, so Edit2 below can read from it.
        if (!m_dm.qryAusleih.active()) {
            m_dm.qryAusleih.open();
        }
    });
    // Gives the KindName of the query's current row, or empty text when the query is closed or
    // empty.
    auto kindName = [](db::Query& query) {
        return query.active() && !query.isEmpty() ? query.fieldByName(QStringLiteral("KindName")).asString()
                                                  : QString();
    };
    // This runs on every move: an edit showing its text already is not repainted.
    ui::showText(Edit1, kindName(m_dm.qryReservierung));
    ui::showText(Edit2, kindName(m_dm.qryAusleih));
}

TfrmAusleihen* TfrmVudadov::desk() {
    // With no desk link, or a link that gives no form, a db::Error with text S(60893) is thrown.
    // It reaches the runDataAction around the calling handler.
    TfrmAusleihen* form = m_links.desk ? m_links.desk() : nullptr;
    if (!form) {
        throw db::Error(S(60893));
    }
    return form;
}

void TfrmVudadov::btnAusleiheClick() {
    ui::runDataAction([this] {
        // Lending needs the lending right and a current copy.
        if (!books::mayLend(m_dm) || !onCopy(m_dm)) {
            return;
        }
        // A pending edit of the copy is saved before the desk takes it over.
        books::postPendingCopy(m_dm);
        TfrmAusleihen* form = desk();
        DeskLogic& logic = form->logic();
        // The desk gets the copy's Inventarnummer through BuchNachLeser and BuchNachLeserCode, and
        // LeihModus is set to Ausleihe before the desk opens.
        logic.BuchNachLeser = true;
        logic.BuchNachLeserCode = copyText(m_dm, "Inventarnummer");
        m_dm.LeihModus = TLeihModus::Ausleihe;
        // Shown anew, so that it stays usable beside this modal form.
        if (form->isVisible()) {
            // A visible desk is hidden first, so that showNonModal shows it anew.
            form->hide();
        }
        form->showNonModal();
        form->btnAusleihmodusClick();
    });
}

void TfrmVudadov::btnRueckgabeClick() {
    ui::runDataAction([this] {
        if (!onCopy(m_dm)) {
            return;
        }
        try {
            books::postPendingCopy(m_dm);
            // returnCurrentCopy reads the borrower from the file. A db::Error from it, or from the
            // post, is shown with its message after the fixed text.
            desk()->logic().returnCurrentCopy();
        } catch (const db::Error& error) {
            deskBox(S(64745), S(64744) + QStringLiteral("\n\rUrsache:\n\r") + error.message());
        }
    });
    db::guarded([this] {
        // The query is closed and reopened so its rows reflect the return. The panel is then
        // rebuilt.
        m_dm.qryVudadov.close();
        m_dm.qryVudadov.open();
    });
    DataSource1DataChange();
}

void TfrmVudadov::btnReservierenClick() {
    // chooseReader must be set; it writes the picked reader's id into readerId.
    if (!onCopy(m_dm) || !chooseReader) {
        return;
    }
    int readerId = 0;
    // A cancelled choice or an id of zero or below makes no reservation.
    if (!chooseReader(&readerId) || readerId <= 0) {
        return;
    }
    ui::runDataAction([&] { books::reserve(m_dm, readerId); });
    DataSource1DataChange();
}

void TfrmVudadov::btnReservierungLoeschenClick() {
    // The panel is rebuilt after the cancel, whether it succeeded or not.
    ui::runDataAction([this] { books::cancelReservation(m_dm); });
    DataSource1DataChange();
}

void TfrmVudadov::editCopy(int buchId) {
    ui::runDataAction([&] {
        db::Table& copies = m_dm.tblBuch;
        // The table is opened if needed, so locate can run.
        if (!copies.active()) {
            copies.open();
        }
        if (!copies.locate(QStringLiteral("Id"), buchId)) {
            // The new copy may be new to the table, or hidden by the filters of the last showing.
            copies.refresh();
            if (!copies.locate(QStringLiteral("Id"), buchId)) {
                // As a last try the list filters are cleared. If the copy is still not found, the
                // table stays where locate left it.
                clearListFilters();
                copies.locate(QStringLiteral("Id"), buchId);
            }
        }
    });
    // A form already shown is only brought to the front; otherwise it is shown modally.
    if (isVisible()) {
        activateWindow();
        return;
    }
    showModal();
}

} // namespace kolvu
