// The books form's list side: the search panel, the filters of the table page,
// the extended search, the flags of the page "vormerken" and the loan history.

#include "bulkedit/BulkChange.h"
#include "bulkedit/TfrmMultiEdit.h"
#include "catalogue/BooksLogic.h"
#include "catalogue/TQueryDialog.h"
#include "catalogue/TQueryForm.h"
#include "catalogue/TfrmVudadov.h"
#include "common/StringTable.h"
#include "data/LogWords.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/ui/ProgressRunner.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/data/DBBitBox.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DataActions.h"
#include "platform/ui/data/GridCopy.h"

#include <QAction>
#include <QLabel>

#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>

namespace kolvu {

namespace {

// The copies' controls and the queries that follow the current copy hear once, at the end.
class ControlsHeld {
public:
    // Holds the controls of the loan query, the reservation query, the history query and the
    // copies table, in that order, for as long as the guard lives.
    explicit ControlsHeld(TdmVudadov& dm)
        : m_sets{&dm.qryAusleih, &dm.qryReservierung, &dm.qryHistorie_Buch, &dm.tblBuch} {
        for (db::DataSet* set : m_sets) {
            set->disableControls();
        }
    }
    // Releases them in reverse, so the copies table is released first and the loan query last.
    ~ControlsHeld() {
        for (auto it = std::rbegin(m_sets); it != std::rend(m_sets); ++it) {
            (*it)->enableControls();
        }
    }
    // Copying is deleted so each hold is released exactly once.
    ControlsHeld(const ControlsHeld&) = delete;
    ControlsHeld& operator=(const ControlsHeld&) = delete;

private:
    db::DataSet* m_sets[4];
};

} // namespace

// ---- Search panel -----------------------------------------------------------------------

void TfrmVudadov::edFilterChange() {
    // Set while the code itself rewrites the edit, so that rewrite does not start another search.
    if (m_changingFilter) {
        return;
    }
    db::Table& copies = m_dm.tblBuch;
    const QString text = edFilter->text();
    // runDataAction reports whether the action went through; a false result leaves m_appliedFilter
    // untouched.
    const bool applied = ui::runDataAction([&] {
        // An edit is saved first; a refused one keeps the search as it was.
        if (copies.active() && copies.isEditing()) {
            copies.checkBrowseMode();
        }
        // Taken only after checkBrowseMode, so saving the edit happens while the controls still
        // follow the table.
        const ControlsHeld held(m_dm);
        // An empty edit removes the text filter; the false argument marks a plain search text,
        // unlike the extended search's condition.
        if (!text.isEmpty()) {
            m_dm.SetzeFilter(copies, text, false);
        } else {
            m_dm.LoescheFilter(copies);
        }
    });
    // Puts back the search in force, e.g. "Max" applied, "Maxi" refused: the edit shows "Max"
    // again.
    if (!applied) {
        m_changingFilter = true;
        edFilter->setText(m_appliedFilter);
        m_changingFilter = false;
        return;
    }
    // Recorded only after success, so the edit can fall back to it next time.
    m_appliedFilter = text;
}

// Switches the filter that shows only lent copies, following the box's new state.
void TfrmVudadov::cbNurausgelieheneClick() {
    ui::runDataAction([this] {
        const ControlsHeld held(m_dm);
        if (cbNurausgeliehene->isChecked()) {
            m_dm.SetzeNurAusgelieheneFilter(m_dm.tblBuch);
        } else {
            m_dm.LoescheNurAusgelieheneFilter(m_dm.tblBuch);
        }
    });
}

void TfrmVudadov::CheckBox1Click() {
    PruefeCheckStatus();
}

// Applies both the marked filter and the special filter on each call, so a click on either box
// reapplies both.
void TfrmVudadov::PruefeCheckStatus() {
    ui::runDataAction([this] {
        const ControlsHeld held(m_dm);
        db::Table& copies = m_dm.tblBuch;
        if (CheckBox1->isChecked()) {
            m_dm.SetzeMarkiertFilter(copies);
        } else {
            m_dm.LoescheMarkiertFilter(copies);
        }
        if (cbSpezial->isChecked()) {
            m_dm.SetzeSpezialFilter(copies);
        } else {
            m_dm.LoescheSpezialFilter(copies);
        }
    });
}

// The guard keeps edFilterChange from running on clear(). The three boxes are unticked, then all
// four filters are removed directly on the table.
void TfrmVudadov::clearListFilters() {
    m_changingFilter = true;
    edFilter->clear();
    m_changingFilter = false;
    m_appliedFilter.clear();
    for (QCheckBox* box : {cbNurausgeliehene, CheckBox1, cbSpezial}) {
        box->setChecked(false);
    }
    db::Table& copies = m_dm.tblBuch;
    m_dm.LoescheNurAusgelieheneFilter(copies);
    m_dm.LoescheMarkiertFilter(copies);
    m_dm.LoescheSpezialFilter(copies);
    m_dm.LoescheFilter(copies);
}

// Only the text filter goes; the flag filters stay. An inactive table is left alone.
void TfrmVudadov::endSearch() {
    m_changingFilter = true;
    edFilter->clear();
    m_changingFilter = false;
    m_appliedFilter.clear();
    if (m_dm.tblBuch.active()) {
        ui::runDataAction([this] {
            const ControlsHeld held(m_dm);
            m_dm.LoescheFilter(m_dm.tblBuch);
        });
    }
}

void TfrmVudadov::Button2Click() {
    // The hidden template grid supplies the fields the dialog offers. QueryString is read whether
    // or not the dialog was confirmed.
    const bool asked = QueryDialog1->Execute(dbGridDummy);
    const QString condition = QueryDialog1->QueryString;
    // The search text goes either way: the condition replaces it, and a search
    // that was cancelled leaves none behind (the edit would show one no longer in force).
    m_changingFilter = true;
    edFilter->clear();
    m_changingFilter = false;
    m_appliedFilter.clear();
    ui::runDataAction([&] {
        db::Table& copies = m_dm.tblBuch;
        if (copies.active() && copies.isEditing()) {
            copies.checkBrowseMode();
        }
        const ControlsHeld held(m_dm);
        // Only a confirmed, non-empty condition filters (true marks it as a condition); a
        // cancelled dialog or an empty condition removes the filter.
        if (asked && !condition.isEmpty()) {
            m_dm.SetzeFilter(copies, condition, true);
        } else {
            m_dm.LoescheFilter(copies);
        }
    });
}

// ---- Page "vormerken" ------------------------------------------------------------------------

void TfrmVudadov::tsVormerkenShow() {
    QStringList names;
    // A failure to read the names leaves the list empty, so only the flags already offered remain.
    db::guarded([&] { names = books::readFlagNames(m_dm); });
    const books::FlagNames flags = books::flagNames(names);
    // Flags once offered stay for the run; their captions follow the settings.
    dbBitBox1->setCaptions(flags.captions);
    // OR-ing with the current set keeps flags once offered, even if the settings later drop them.
    dbBitBox1->setPossible(ui::TWordSet(dbBitBox1->Possible() | flags.possible));
}

// ---- Loan history -----------------------------------------------------------------------------

void TfrmVudadov::PageControl1Change() {
    // The history query is open only while its page is shown; leaving the page closes it.
    if (PageControl1->currentWidget() != tsHistory) {
        db::guarded([this] { m_dm.qryHistorie_Buch.close(); });
        return;
    }
    openHistory();
}

void TfrmVudadov::cbMitEhemaligenClick() {
    // Off the history page the box only takes effect when the page is next shown, through
    // PageControl1Change.
    if (PageControl1->currentWidget() == tsHistory) {
        openHistory();
    }
}

void TfrmVudadov::openHistory() {
    const ui::WaitCursor wait;
    db::Query& history = m_dm.qryHistorie_Buch;
    ui::runDataAction([&] {
        // Closed and reopened so the SQL for the chosen scope (with or without former readers)
        // takes effect.
        history.close();
        history.setSql(books::historySql(cbMitEhemaligen->isChecked()));
        history.open();
    });
    // The log keeps the fixed action words; the history shows those of the current language.
    if (db::Field* aktion = history.findField(QStringLiteral("Aktion"))) {
        // Display text translates the stored action word into the language's loan or return word;
        // edit text keeps the stored word.
        aktion->events().onGetText = [this](const db::Field& field, bool displayText) {
            const QString stored = field.asString();
            return displayText ? LogWords::display(stored, m_dm.AusleiheText, m_dm.RueckgabeText) : stored;
        };
    }
}

// ---- Marked rows of the table ------------------------------------------------------------------

void TfrmVudadov::PopupMenu1Popup() {
    // The rules refuse these without the rights; the menu says so at once.
    editSelected->setEnabled(m_dm.Schreibrecht && (m_dm.AendernRecht || m_dm.Ausleihrecht));
    // Deleting needs only the write right, while bulk editing also needs the change or lending
    // right.
    DelSelected->setEnabled(m_dm.Schreibrecht);
}

void TfrmVudadov::editSelectedClick() {
    db::Table& copies = m_dm.tblBuch;
    if (!copies.active() || copies.isEmpty() || !m_dm.Schreibrecht) {
        return;
    }
    // The current row is marked too, so the dialog always includes it.
    DBGrid1->setCurrentRowSelected(true);
    // Makes the next activation keep the page shown once the dialog closes.
    SeiteBeibehalten = true;
    TfrmMultiEdit dialog(m_dm, *DBGrid1, this);
    dialog.Modus = TfrmMultiEdit::ModusBuch();
    dialog.showModal();
}

void TfrmVudadov::DelSelectedClick() {
    const QList<db::Bookmark> marked = DBGrid1->selectedRows();
    // No marked rows or any answer but Yes ends with the same notice, before the rights are
    // checked.
    if (marked.isEmpty() || ask(S(64741), Yes | No, MsgType::Warning) != Yes) {
        showInfo(S(64743));
        return;
    }
    if (!m_dm.Schreibrecht) {
        showWarning(S(64713));
        return;
    }
    db::Table& copies = m_dm.tblBuch;
    // A lent copy is counted and left, without trying.
    QList<db::Bookmark> free;
    int lent = 0;
    const bool read = ui::runDataAction([&] {
        copies.checkBrowseMode();
        const ControlsHeld held(m_dm);
        for (const db::Bookmark& mark : marked) {
            if (copies.gotoBookmark(mark)) {
                // A positive Kind_id counts the copy as lent. Bookmarks that can no longer be
                // reached are neither counted nor deleted. E.g. 5 marked, 2 lent: lent is 2 and
                // free holds 3.
                if (copies.fieldByName(QStringLiteral("Kind_id")).asLargeInt() > 0) {
                    ++lent;
                } else {
                    free << mark;
                }
            }
        }
    });
    // If reading failed, nothing has been deleted.
    if (!read) {
        return;
    }
    const int total = int(free.size());
    BulkRun run(
        copies,
        [](const db::DataSet& row) {
            // Each row is labelled by its Inventarnummer, a space and its Titel.
            return row.fieldByName(QStringLiteral("Inventarnummer")).asString() + QStringLiteral(" ") +
                   row.fieldByName(QStringLiteral("Titel")).asString();
        },
        [&](int handled, int) {
            // Shows progress as "handled/total", e.g. "2/3", and processes events so the window
            // keeps painting during the run.
            StatusRecord->setText(QStringLiteral("%1/%2").arg(handled).arg(total));
            ui::pumpEvents(false);
            return true;
        });
    BulkOutcome outcome;
    if (!ui::runDataAction([&] {
            const ControlsHeld held(m_dm);
            outcome = run.remove(free);
        })) {
        return;
    }
    // Refreshes the loan panel for whichever copy is current after the deletions.
    DataSource1DataChange();
    // Reports the deleted count and the lent copies that were skipped; rows that were not deleted
    // are appended, one per line.
    QString text = S(64742, QString::number(outcome.done), QString::number(lent));
    if (outcome.notDone() > 0) {
        text += S(60916) + outcome.refused.join(QStringLiteral("\r\n"));
    }
    showInfo(text);
}

void TfrmVudadov::KopierennachExceloderinZwischenablage1Click() {
    ui::copyGrid(*DBGrid1, S(64747), S(64751), S(60600));
}

} // namespace kolvu
