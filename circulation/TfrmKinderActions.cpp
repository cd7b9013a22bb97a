// The readers form's handlers: sort and search, pages, the checks on leaving
// an edit, the loan list, the marked rows of the grid and the keys.

#include "bulkedit/BulkChange.h"
#include "bulkedit/TfrmMultiEdit.h"
#include "circulation/TfrmAusleihen.h"
#include "circulation/TfrmKinder.h"
#include "common/PasswordHash.h"
#include "common/StringTable.h"
#include "platform/core/DialogService.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ProgressRunner.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DBRadioGroup.h"
#include "platform/ui/data/DataActions.h"
#include "platform/ui/data/GridCopy.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>

namespace kolvu {

namespace {

// The readers table's index of each sort choice.
const char* const kSortIndexes[] = {"kindid", "Klassenameid", "Nameid", "BarcodeID"};

} // namespace

// The desk form comes from the m_desk callback. When there is no callback, or it yields no form,
// this throws db::Error with text 60893 instead of returning null. Callers therefore either get a
// usable form or see the action end.
TfrmAusleihen* TfrmKinder::desk() {
    TfrmAusleihen* form = m_desk ? m_desk() : nullptr;
    if (!form) {
        throw db::Error(S(60893));
    }
    return form;
}

// ---- Sort and search --------------------------------------------------------------

void TfrmKinder::ComboBox1Change() {
    const int choice = ComboBox1->currentIndex();
    // currentIndex is -1 when nothing is selected, and any index past the four known names is
    // ignored. For example, choice 2 sets the index "Nameid".
    if (choice < 0 || choice >= int(std::size(kSortIndexes))) {
        return;
    }
    ui::runDataAction([&] { m_dm.tblKind.setIndexName(QString::fromUtf8(kSortIndexes[choice])); });
}

void TfrmKinder::edFilterChange() {
    // Restoring the edit's text below fires this handler again; the flag makes that inner call
    // return at once.
    if (m_changingFilter) {
        return;
    }
    db::Table& readers = m_dm.tblKind;
    // A pending edit is saved first; when it is refused, the search stays as it
    // was and so does the edit.
    if (readers.active() && readers.isEditing() && !ui::runDataAction([&] { readers.checkBrowseMode(); })) {
        // m_appliedFilter holds the last search text that was applied, so the edit falls back to
        // that text.
        m_changingFilter = true;
        edFilter->setText(m_appliedFilter);
        m_changingFilter = false;
        return;
    }
    const QString text = edFilter->text();
    ui::runDataAction([&] {
        // Empty text removes the filter rather than filtering on nothing.
        if (text.isEmpty()) {
            m_dm.LoescheFilter(readers);
            return;
        }
        // The two detail queries and the readers table stop updating their controls while the
        // filter changes. The scope guard turns them back on in reverse order, even when
        // SetzeFilter throws.
        db::DataSet* suspended[] = {&m_dm.qryVudadov, &m_dm.qryHistorie_Leser, &readers};
        for (db::DataSet* set : suspended) {
            set->disableControls();
        }
        const auto resume = qScopeGuard([&] {
            for (auto it = std::rbegin(suspended); it != std::rend(suspended); ++it) {
                (*it)->enableControls();
            }
        });
        m_dm.SetzeFilter(readers, text, false);
    });
    // Remembered so that a save refused later can put this text back into the edit.
    m_appliedFilter = text;
}

void TfrmKinder::CheckBox1Click() {
    ui::runDataAction([this] {
        // Checked sets the data module's marked filter on the readers table; unchecked removes it.
        if (CheckBox1->isChecked()) {
            m_dm.SetzeMarkiertFilter(m_dm.tblKind);
        } else {
            m_dm.LoescheMarkiertFilter(m_dm.tblKind);
        }
    });
}

// ---- Pages ---------------------------------------------------------------------------

void TfrmKinder::openPageQuery(QWidget* shown) {
    // Each page is paired with its query. The shown page's query is opened if it is closed, and
    // every other page's query is closed if it is open. For example, moving from tsVudadov to
    // tsHistory closes qryVudadov and opens qryHistorie_Leser.
    const std::pair<QWidget*, db::Query*> queries[] = {{tsVudadov, &m_dm.qryVudadov},
                                                       {tsHistory, &m_dm.qryHistorie_Leser}};
    for (const auto& [page, query] : queries) {
        if (page == shown && !query->active()) {
            ui::WaitCursor wait;
            ui::runDataAction([query = query] { query->open(); });
        } else if (page != shown && query->active()) {
            db::guarded([query = query] { query->close(); });
        }
    }
}

bool TfrmKinder::onLoansPage() const {
    return PageControl1->currentWidget() == tsVudadov;
}

void TfrmKinder::PageControl1Change() {
    QWidget* shown = PageControl1->currentWidget();
    openPageQuery(shown);
    // Focus goes to DBEdit2 only when the edit can take it.
    if (shown == tsDetails && DBEdit2->isEnabled()) {
        DBEdit2->setFocus();
    }
    enableExtension();
    // The page is recorded only after its query and the extend button have been updated.
    m_previousPage = shown;
}

void TfrmKinder::enableExtension() {
    // On the loans page the extend button needs at least one row in the open loan list. Elsewhere
    // CheckVudadov() must return exactly 1, which matches Buchverlngern1Click extending the one
    // copy. For example, a reader with two loans gets a disabled button away from the loans page.
    if (onLoansPage()) {
        btnVerlaengern->setEnabled(m_dm.qryVudadov.active() && m_dm.qryVudadov.recordCount() >= 1);
    } else {
        btnVerlaengern->setEnabled(CheckVudadov() == 1);
    }
}

void TfrmKinder::dsVudadovDataChange() {
    enableExtension();
    const db::Table& readers = m_dm.tblKind;
    // The status shows the current reader's record number and the total count, filled into text
    // 64761, for example "3" and "120".
    setStatusText(
        fillPlaceholders(S(64761), QString::number(readers.recNo()), QString::number(readers.recordCount())));
}

void TfrmKinder::reopenLoans() {
    db::Query& loans = m_dm.qryVudadov;
    ui::runDataAction([&] {
        // Closing and reopening re-reads the loans after a change. Away from the loans page the
        // list is only closed.
        loans.close();
        // The loan list stays open only while its page is shown.
        if (onLoansPage()) {
            loans.open();
        }
    });
    // The button is recomputed because the loan list may have changed.
    enableExtension();
}

// ---- Leaving an edit -------------------------------------------------------------------

void TfrmKinder::DBEdit8Exit() {
    // A read-only edit is not checked. A refused class only shows error 64753; focus is still
    // allowed to leave.
    if (DBEdit8->isReadOnly()) {
        return;
    }
    if (!ReaderLogic::classAccepted(DBEdit8->text())) {
        showError(S(64753));
    }
}

void TfrmKinder::DBEdit9Exit() {
    const QString code = DBEdit9->text().trimmed();
    if (DBEdit9->isReadOnly() || code.isEmpty()) {
        return;
    }
    // The trimmed code is passed to barcodeTaken, and a blank code is not checked.
    db::guarded([&] { m_logic.barcodeTaken(code); });
}

void TfrmKinder::DBEdit13Exit() {
    // commit() writes the edit's text into its field first; when that fails, the user name is not
    // checked.
    if (DBEdit13->isReadOnly() || !DBEdit13->commit()) {
        return;
    }
    db::guarded([this] { m_dm.CheckBenutzername(); });
}

void TfrmKinder::pwEditExit() {
    // Only what was typed here counts: tabbing through, or an emptied edit, changes nothing.
    const QString typed = pwEdit->text();
    if (pwEdit->isReadOnly() || !pwEdit->isModified() || typed.isEmpty()) {
        return;
    }
    // The flag is reset so that leaving the edit again without typing does nothing.
    pwEdit->setModified(false);
    db::Table& readers = m_dm.tblKind;
    // Without a reader row there is nowhere to store the password.
    if (!readers.active() || readers.isEmpty()) {
        return;
    }
    // When the typed text already matches the stored password, no confirmation is asked and
    // nothing is written.
    if (storedPasswordMatches(typed, readers.fieldByName(QStringLiteral("Passwort")).asString())) {
        return;
    }
    InputRequest confirm;
    confirm.caption = S(60894);
    confirm.prompt = S(60895);
    confirm.password = true;
    const std::optional<QString> again = dialogs().input(confirm);
    // Cancelling the confirmation clears the edit, and a mismatch shows warning 60896 and clears
    // it too.
    if (!again) {
        pwEdit->clear();
        return;
    }
    if (*again != typed) {
        showWarning(S(60896));
        pwEdit->clear();
        return;
    }
    // The rule stores its hash; the typed password itself is never stored.
    ui::runDataAction([&] {
        if (!readers.isEditing()) {
            readers.edit();
        }
        m_dm.PendingPassword = typed;
        // Posting writes the row at once, together with any other pending changes in it.
        readers.post();
    });
}

void TfrmKinder::DBRadioGroup1Click() {
    const QString sex = DBRadioGroup1->value();
    // Nothing is written when no sex is chosen or the group is read-only.
    if (sex.isEmpty() || DBRadioGroup1->isReadOnly()) {
        return;
    }
    // The formal-address setting counts as on only when it equals "T". The salutation also uses
    // the texts of DBEdit2 and DBEdit3, and it is written to the Anrede field, entering edit mode
    // if needed.
    const QString text = ReaderLogic::salutation(sex, m_dm.FoermlicheAnrede == QStringLiteral("T"),
                                                 DBEdit2->text(), DBEdit3->text());
    ui::runDataAction([&] {
        db::Table& readers = m_dm.tblKind;
        if (!readers.isEditing()) {
            readers.edit();
        }
        readers.fieldByName(QStringLiteral("Anrede")).setAsString(text);
    });
}

void TfrmKinder::DBCheckBox2Click() {
    // DBEdit1 is visible only while DBCheckBox2 is checked.
    DBEdit1->setVisible(DBCheckBox2->isChecked());
}

void TfrmKinder::DBLookupComboBox1Change() {
    // The flag is set on every change, before the check runs.
    m_dm.Gruppenaenderung = true;
    const qint64 group = DBLookupComboBox1->keyValue().toLongLong();
    bool last = false;
    // When the check fails, last stays false and no warning appears. Even when a warning appears,
    // the group change is kept.
    db::guarded([&] { last = m_logic.lastSettingsRight(group); });
    if (last) {
        showWarning(S(60897));
    }
}

void TfrmKinder::Button1Click() {
    ui::runDataAction([this] { m_logic.Button1Click(); });
}

// ---- Buttons -------------------------------------------------------------------------------

void TfrmKinder::Button2Click() {
    db::Table& readers = m_dm.tblKind;
    // The pending edit is saved only when CheckBenutzername passes; otherwise the form still
    // closes with Ok.
    if (readers.active() && readers.isEditing() && m_dm.CheckBenutzername()) {
        ui::runDataAction([&] { readers.post(); });
    }
    // An edit left behind is asked for on closing.
    done(ui::ModalResult::Ok);
}

void TfrmKinder::Button3Click() {
    db::Table& readers = m_dm.tblKind;
    if (readers.active() && readers.isEditing()) {
        // The pending edit is cancelled before closing, so nothing is saved.
        db::guarded([&] { readers.cancel(); });
    }
    done(ui::ModalResult::Cancel);
}

void TfrmKinder::Button4Click() {
    m_dm.RefreshDatabase(m_dm.tblKind);
    // The loan list is reloaded so it follows the refreshed readers table.
    reopenLoans();
}

// ---- Loan list ----------------------------------------------------------------------------

void TfrmKinder::PopUpBuchGridPopup() {
    // The return and extend entries are enabled only when the open loan list has a row.
    const bool rows = m_dm.qryVudadov.active() && !m_dm.qryVudadov.isEmpty();
    Buchzurckgeben1->setEnabled(rows);
    Buchverlngern1->setEnabled(rows);
}

void TfrmKinder::popupneuClick() {
    ui::runDataAction([this] {
        // When desk() throws, the action ends before the mode is set; the loan list is reloaded in
        // either case.
        TfrmAusleihen* form = desk();
        m_dm.LeihModus = TLeihModus::Ausleihe;
        form->showDeskModal();
    });
    reopenLoans();
}

void TfrmKinder::Buchzurckgeben1Click() {
    db::Query& loans = m_dm.qryVudadov;
    if (!loans.active() || loans.isEmpty()) {
        return;
    }
    // The id of the current loan row, narrowed to int.
    const int copyId = int(loans.fieldByName(QStringLiteral("id")).asLargeInt());
    ui::runDataAction([&] { m_logic.giveBack(desk()->logic(), copyId); });
    reopenLoans();
}

void TfrmKinder::Buchverlngern1Click() {
    db::Query& loans = m_dm.qryVudadov;
    // Off the loan list's page the button extends the one copy the reader has.
    if (!loans.active() && !ui::runDataAction([&] { loans.open(); })) {
        // When the list cannot be opened, nothing happens.
        return;
    }
    // With no loan, reopenLoans closes the list again off its page and updates the button.
    if (loans.isEmpty()) {
        reopenLoans();
        return;
    }
    const int copyId = int(loans.fieldByName(QStringLiteral("id")).asLargeInt());
    const QString title = loans.fieldByName(QStringLiteral("Titel")).asString();
    // The copy's title sits between texts 64779 and 64780, and any answer but Yes cancels.
    if (ask(S(64779) + QStringLiteral("\r\n") + title + QStringLiteral("\r\n") + S(64780), Yes | No) != Yes) {
        reopenLoans();
        return;
    }
    bool extended = false;
    // extended stays false when the action throws. The list is reloaded either way, but the
    // success message appears only when extend returned true.
    ui::runDataAction([&] { extended = m_logic.extend(desk()->logic(), copyId); });
    reopenLoans();
    if (extended) {
        showInfo(S(64781) + QStringLiteral("\r\n") + title + QStringLiteral("\r\n") + S(64782));
    }
}

// ---- Marked rows of the grid ----------------------------------------------------------------------

void TfrmKinder::editRowsClick() {
    db::Table& readers = m_dm.tblKind;
    if (!readers.active() || readers.isEmpty()) {
        return;
    }
    // The current row is marked too, so the dialog covers it even when nothing else was marked.
    DBGrid1->setCurrentRowSelected(true);
    SeiteBeibehalten = true;
    TfrmMultiEdit dialog(m_dm, *DBGrid1, this);
    dialog.Modus = TfrmMultiEdit::ModusKind();
    dialog.showModal();
}

void TfrmKinder::deleteRowsClick() {
    const QList<db::Bookmark> marked = DBGrid1->selectedRows();
    // Whatever follows, whether cancel, missing right, failure or success, the status is cleared
    // and the form closes with Cancel.
    const auto closeAfter = qScopeGuard([this] {
        setStatusText({});
        done(ui::ModalResult::Cancel);
    });
    // When no rows are marked, or the answer is not Yes, message 64757 is shown.
    if (marked.isEmpty() || ask(S(64754), Yes | No, MsgType::Warning) != Yes) {
        showInfo(S(64757));
        return;
    }
    // Checked once here, not refused row by row.
    if (!m_dm.Schreibrecht) {
        showWarning(S(64713));
        return;
    }
    const int total = int(marked.size());
    // Each row is named "Name, Vorname". Progress shows as deleted/total, for example "3/10", and
    // the callback pumps events and always returns true.
    BulkRun run(
        m_dm.tblKind,
        [](const db::DataSet& row) {
            return row.fieldByName(QStringLiteral("Name")).asString() + QStringLiteral(", ") +
                   row.fieldByName(QStringLiteral("Vorname")).asString();
        },
        [&](int, int deleted) {
            setStatusText(QStringLiteral("%1/%2").arg(deleted).arg(total));
            ui::pumpEvents(false);
            return true;
        });
    BulkOutcome outcome;
    if (!ui::runDataAction([&] { outcome = run.remove(marked); })) {
        return;
    }
    // The count of deleted rows is reported. When any rows were not done, the refused list follows
    // text 60602, one entry per line.
    QString text = S(64755) + QString::number(outcome.done) + S(64756);
    if (outcome.notDone() > 0) {
        text += QStringLiteral("\r\n\r\n") + S(60602) + QStringLiteral("\r\n") +
                outcome.refused.join(QStringLiteral("\r\n"));
    }
    showInfo(text);
}

void TfrmKinder::Copy1Click() {
    // The grid is copied together with three texts from the string table.
    ui::copyGrid(*DBGrid1, S(64758), S(64751), S(60600));
}

// ---- Keys -----------------------------------------------------------------------------------------

void TfrmKinder::keyPressEvent(QKeyEvent* event) {
    // Keys that FormKeyDown leaves ignored go on to the base form.
    FormKeyDown(event);
    if (!event->isAccepted()) {
        ui::Form::keyPressEvent(event);
    }
}

bool TfrmKinder::formKeyDown(QKeyEvent* event) {
    // Only Ctrl+Insert is handled here, with the keypad bit ignored, and the result is true when
    // the key was used.
    if (event->key() != Qt::Key_Insert || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) {
        return false;
    }
    // In an edit Ctrl+Insert copies the selected text.
    if (ui::isTextField(focusWidget())) {
        return false;
    }
    FormKeyDown(event);
    return event->isAccepted();
}

void TfrmKinder::FormKeyDown(QKeyEvent* event) {
    // The keypad bit is masked so that number-pad keys match the same cases.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool plain = modifiers == Qt::NoModifier;
    db::Table& readers = m_dm.tblKind;
    std::function<void()> action;
    switch (event->key()) {
    // Plain PageUp moves to the prior reader and Ctrl+PageUp to the first; PageDown moves to the
    // next and Ctrl+PageDown to the last. Other combinations, such as Shift+PageUp, get no action.
    case Qt::Key_PageUp:
        if (plain || ctrl) {
            action = [&readers, ctrl] { ctrl ? readers.first() : readers.prior(); };
        }
        break;
    case Qt::Key_PageDown:
        if (plain || ctrl) {
            action = [&readers, ctrl] { ctrl ? readers.last() : readers.next(); };
        }
        break;
    case Qt::Key_Insert:
        if (ctrl) {
            action = [this] { DBNavigator2->btnClick(ui::NavButton::Insert); };
        }
        break;
    case Qt::Key_Delete:
        if (ctrl) {
            action = [this] { DBNavigator2->btnClick(ui::NavButton::Delete); };
        }
        break;
    default:
        break;
    }
    // An ignored event lets the base class handle the key.
    if (!action) {
        event->ignore();
        return;
    }
    // The key is accepted even when the table is closed, so it is consumed without effect.
    event->accept();
    if (readers.active()) {
        ui::runDataAction(action);
    }
}

} // namespace kolvu
