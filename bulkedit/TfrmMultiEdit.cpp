/*
 * Lets the user set chosen fields on every row marked in a grid, either on the book panel's fields
 * or on the other panel's, depending on Modus. Each panel is a list of Row entries that tie a tick
 * box to its input, an optional replace/append choice, the field name, the label and the kind of
 * value. When OK is clicked, the ticked rows are checked by inputProblem and the user is asked to
 * confirm. run then turns them through changesOf into fixed values plus an append rule and hands
 * both, with the marked rows' keys, to the data module's ChangeRows in one call. The result
 * becomes lines of refused rows and notices, and report shows a summary. m_running blocks a second
 * start while a run is going on; cancel and close during a run only set m_cancelRequested.
 */
#include "bulkedit/TfrmMultiEdit.h"

#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/FieldChecks.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <utility>

namespace kolvu {

namespace {

// How many rows the closing message names; the others are counted.
constexpr int kListedRows = 15;

// The parent widget owns the box through Qt's parent-child tree, so callers never delete it.
QCheckBox* tickBox(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(utf8(caption), parent);
    box->setObjectName(utf8(name));
    return box;
}

QLineEdit* lineInput(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(utf8(name));
    return edit;
}

// "ersetzen" / "anfügen", the first chosen.
QGroupBox* replaceOrAppend(QWidget* parent, const QString& name) {
    // The group is flat and has no margins, so its two buttons sit in the grid cell beside the
    // input as one control; Row keeps the group and appends() reads it.
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    group->setFlat(true);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* replace = new QRadioButton(QStringLiteral("ersetzen"), group);
    auto* append = new QRadioButton(QStringLiteral("anfügen"), group);
    replace->setChecked(true);
    layout->addWidget(replace);
    layout->addWidget(append);
    return group;
}

// Only the order of children tells the buttons apart: the second radio button found must be
// "anfügen", as replaceOrAppend creates it second. A group with any other button count counts as
// replace.
bool appends(const QGroupBox* group) {
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
    return buttons.size() == 2 && buttons.at(1)->isChecked();
}

// Combo boxes and check boxes give an empty string here, so only the Number and Text rows, whose
// inputs are line edits, get real text from it.
QString inputText(const QWidget* input) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(input)) {
        return edit->text();
    }
    return {};
}

} // namespace

TfrmMultiEdit::TfrmMultiEdit(TdmVudadov& dm, ui::DBGrid& grid, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_grid(grid) {
    setObjectName(QStringLiteral("frmMultiEdit"));
    setWindowTitle(QStringLiteral("Mehrfachänderung"));
    setMinimumWidth(440);

    Label1 =
        ui::makeLabel(this, QStringLiteral("Label1"),
                      QStringLiteral("Alle mit einem Häkchen versehenen Datenfelder werden in dem markierten "
                                     "Zeilen mit dem eingestellten Wert  überschrieben"),
                      true);
    Label1->setWordWrap(true);

    // Both panels are built before the tick boxes are connected below, because buildBuchPanel and
    // buildKindPanel are what fill m_buchRows and m_kindRows.
    panelBuch = new QWidget(this);
    panelBuch->setObjectName(QStringLiteral("panelBuch"));
    PanelKind = new QWidget(this);
    PanelKind->setObjectName(QStringLiteral("PanelKind"));
    buildBuchPanel();
    buildKindPanel();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A placeholder range; run sets the range to the number of marked rows before it starts.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    btnOK = ui::makeButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"));
    BtnCancel = ui::makeButton(this, QStringLiteral("BtnCancel"), QStringLiteral("abbrechen"));
    setCancelButton(BtnCancel);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMultiEdit::btnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmMultiEdit::BtnCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addWidget(btnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(panelBuch, 1);
    layout->addWidget(PanelKind, 1);
    layout->addLayout(buttons);

    // Every tick box in both panels goes through the same handler, which refreshes all inputs at
    // once rather than only the one clicked.
    for (const QList<Row>* rows : {&m_buchRows, &m_kindRows}) {
        for (const Row& row : *rows) {
            connect(row.tick, &QCheckBox::clicked, this, &TfrmMultiEdit::cbClick);
        }
    }
    // Called once with nothing ticked, so each input starts disabled and greyed, except
    // cbIstMarkiert.
    cbClick();
}

TfrmMultiEdit::~TfrmMultiEdit() = default;

void TfrmMultiEdit::buildBuchPanel() {
    QWidget* p = panelBuch;
    cbMedientyp = tickBox(p, "cbMedientyp", "Medientyp");
    ComboMedientyp = new QComboBox(p);
    ComboMedientyp->setObjectName(QStringLiteral("ComboMedientyp"));
    cbStichwort = tickBox(p, "cbStichwort", "Stichwort");
    EdStichwort = lineInput(p, "EdStichwort");
    RgStichwort = replaceOrAppend(p, QStringLiteral("RgStichwort"));
    cbJahr = tickBox(p, "cbJahr", "Jahr");
    EdJahr = lineInput(p, "EdJahr");
    cbLesealter = tickBox(p, "cbLesealter", "Lesealter");
    EdLesealter = lineInput(p, "EdLesealter");
    cbSchulbuch = tickBox(p, "cbSchulbuch", "Schulbuch");
    cbIstSchulbuch = tickBox(p, "cbIstSchulbuch", "ist ein Schulbuch");
    cbRLabel = tickBox(p, "cbRLabel", "Rückenlabel");
    edRLabel = lineInput(p, "edRLabel");
    cbAuslistung = tickBox(p, "cbAuslistung", "Auslistung");
    cbIstAusgelistet = tickBox(p, "cbIstAusgelistet", "ist ausgelistet");
    cbSchulfach = tickBox(p, "cbSchulfach", "Schulfach");
    edSchulfach = lineInput(p, "edSchulfach");
    cbTitel = tickBox(p, "cbTitel", "Titel");
    edTitel = lineInput(p, "edTitel");
    rgTitel = replaceOrAppend(p, QStringLiteral("rgTitel"));
    // Five alike rows; caption, object names and field all carry the same number, for example
    // "Freitext3" for i = 2.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        cbFreitext[i] = new QCheckBox(QStringLiteral("Freitext") + n, p);
        cbFreitext[i]->setObjectName(QStringLiteral("cbFreitext") + n);
        EdFreitext[i] = new QLineEdit(p);
        EdFreitext[i]->setObjectName(QStringLiteral("EdFreitext") + n);
        rgFreitext[i] = replaceOrAppend(p, QStringLiteral("rgFreitext") + n);
    }

    using K = Row::Kind;
    // Shown in this order ...
    const QList<Row> shown = {
        {cbMedientyp, ComboMedientyp, nullptr, QStringLiteral("Medientyp"), QStringLiteral("Medientyp"),
         K::MediaType},
        {cbStichwort, EdStichwort, RgStichwort, QStringLiteral("Stichwort"), QStringLiteral("Stichwort"),
         K::Text},
        {cbJahr, EdJahr, nullptr, QStringLiteral("Jahr"), QStringLiteral("Jahr"), K::Text},
        {cbLesealter, EdLesealter, nullptr, QStringLiteral("Lesealter"), QStringLiteral("Lesealter"),
         K::Text},
        {cbSchulbuch, cbIstSchulbuch, nullptr, QStringLiteral("istSchulbuch"), QStringLiteral("Schulbuch"),
         K::YesNo},
        {cbRLabel, edRLabel, nullptr, QStringLiteral("rLabel"), QStringLiteral("Rückenlabel"), K::Text},
        {cbAuslistung, cbIstAusgelistet, nullptr, QStringLiteral("ausgelistet"), QStringLiteral("Auslistung"),
         K::YesNo},
        {cbSchulfach, edSchulfach, nullptr, QStringLiteral("Schulfach"), QStringLiteral("Schulfach"),
         K::Text},
        {cbTitel, edTitel, rgTitel, QStringLiteral("Titel"), QStringLiteral("Titel"), K::Text},
    };
    auto* grid = new QGridLayout(p);
    int line = 0;
    // Columns are tick, input and, for text that can be appended, the replace/append group; line
    // is shared with the Freitext loop below so those rows follow on.
    auto place = [&](const Row& row) {
        grid->addWidget(row.tick, line, 0);
        grid->addWidget(row.input, line, 1);
        if (row.replaceOrAppend) {
            grid->addWidget(row.replaceOrAppend, line, 2);
        }
        ++line;
    };
    for (const Row& row : shown) {
        place(row);
    }
    QList<Row> freitexts;
    for (int i = 0; i < 5; ++i) {
        const QString field = QStringLiteral("Freitext%1").arg(i + 1);
        freitexts << Row{cbFreitext[i], EdFreitext[i], rgFreitext[i], field, field, K::Text};
        place(freitexts.last());
    }
    grid->setColumnStretch(1, 1);
    // The empty row after the last one takes the spare height, keeping the rows at the top.
    grid->setRowStretch(line, 1);
    ComboMedientyp->setMinimumWidth(260);

    // ... and written in this one.
    m_buchRows = {shown[0], shown[2], shown[3], shown[4], shown[5], shown[6], shown[7], shown[1], shown[8]};
    // Both orders end with the five Freitext rows; the write order differs from the shown one only
    // in moving Stichwort to just before Titel. rowsOfMode follows this order, so it decides which
    // input problem is reported first and in which order appends are applied.
    m_buchRows << freitexts;
}

void TfrmMultiEdit::buildKindPanel() {
    QWidget* p = PanelKind;
    cbKlasse = tickBox(p, "cbKlasse", "Klasse");
    edKlasse = lineInput(p, "edKlasse");
    cbPLZ = tickBox(p, "cbPLZ", "PLZ");
    edPLZ = lineInput(p, "edPLZ");
    cbOrt = tickBox(p, "cbOrt", "Ort");
    edOrt = lineInput(p, "edOrt");
    cbAnzahlVudadov = tickBox(p, "cbAnzahlVudadov", "Anzahl Bücher");
    edAnzahlVudadov = lineInput(p, "edAnzahlVudadov");
    cbMarkiert = tickBox(p, "cbMarkiert", "markiert");
    cbIstMarkiert = tickBox(p, "cbIstMarkiert", "ist markiert");

    using K = Row::Kind;
    // This panel has no replace/append groups, so every text here replaces the stored value;
    // MaxVudadov is the only Number row.
    m_kindRows = {
        {cbKlasse, edKlasse, nullptr, QStringLiteral("Klasse"), QStringLiteral("Klasse"), K::Text},
        {cbPLZ, edPLZ, nullptr, QStringLiteral("plz"), QStringLiteral("PLZ"), K::Text},
        {cbOrt, edOrt, nullptr, QStringLiteral("Ort"), QStringLiteral("Ort"), K::Text},
        {cbAnzahlVudadov, edAnzahlVudadov, nullptr, QStringLiteral("MaxVudadov"),
         QStringLiteral("Anzahl Bücher"), K::Number},
        {cbMarkiert, cbIstMarkiert, nullptr, QStringLiteral("Markiert"), QStringLiteral("markiert"),
         K::YesNo},
    };
    auto* grid = new QGridLayout(p);
    int line = 0;
    for (const Row& row : m_kindRows) {
        grid->addWidget(row.tick, line, 0);
        grid->addWidget(row.input, line, 1);
        ++line;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(line, 1);
}

void TfrmMultiEdit::formShow() {
    // The mode's panel comes to the front; the dialog is no larger than it needs.
    const bool buch = Modus == ModusBuch();
    panelBuch->setVisible(buch);
    PanelKind->setVisible(!buch);
    adjustSize();
    // The dialog centres over the top-level window that holds its parent, using frame sizes so the
    // title bar counts; with no visible owner it centres on the desktop.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner->isVisible()) {
        move(owner->frameGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    } else {
        centreOnDesktop();
    }
}

void TfrmMultiEdit::FormActivate() {
    if (Modus == ModusBuch()) {
        // The media types are read again on each activation, so the combo shows the table as it is
        // now.
        fillMediaTypes();
    }
    applyLanguage(this, m_dm.GetSprache());
}

void TfrmMultiEdit::fillMediaTypes() {
    ComboMedientyp->clear();
    db::Table& types = m_dm.tblMedientyp;
    db::guarded([&] {
        if (!types.active()) {
            types.open();
        }
        // The table's cursor is left at its end after this loop. Each item carries the type's ID
        // as its data, which changesOf reads back.
        for (types.first(); !types.eof(); types.next()) {
            // The id goes with the entry: a short name holding ":" still finds its type.
            ComboMedientyp->addItem(types.fieldByName(QStringLiteral("TypS")).asString() +
                                        QStringLiteral(": ") +
                                        types.fieldByName(QStringLiteral("Bezeichnung")).asString(),
                                    types.fieldByName(QStringLiteral("ID")).asLargeInt());
        }
    });
}

void TfrmMultiEdit::cbClick() {
    for (const QList<Row>* rows : {&m_buchRows, &m_kindRows}) {
        for (const Row& row : *rows) {
            const bool on = row.tick->isChecked();
            // cbIstMarkiert stays enabled even when its row is not ticked; every other input is
            // usable only while its tick is set.
            row.input->setEnabled(on || row.input == cbIstMarkiert);
            row.input->setBackgroundRole(on ? QPalette::Base : QPalette::Window);
        }
    }
}

// Only ticked rows of the current mode are returned, in write order; an empty list is what
// inputProblem reports as nothing chosen.
QList<TfrmMultiEdit::Row> TfrmMultiEdit::rowsOfMode() const {
    QList<Row> ticked;
    for (const Row& row : Modus == ModusBuch() ? m_buchRows : m_kindRows) {
        if (row.tick->isChecked()) {
            ticked << row;
        }
    }
    return ticked;
}

// Returns the first problem found, or an empty string, and points *focus at the input to focus;
// with no rows, or when all pass, *focus is null.
QString TfrmMultiEdit::inputProblem(const QList<Row>& rows, QWidget** focus) const {
    db::DataSet* set = m_grid.dataSet();
    if (rows.isEmpty()) {
        *focus = nullptr;
        return S(60907);
    }
    for (const Row& row : rows) {
        *focus = row.input;
        const QString text = inputText(row.input);
        // An index of -1 means no entry is chosen, for example when the media type table is empty.
        if (row.kind == Row::Kind::MediaType && ComboMedientyp->currentIndex() < 0) {
            return S(60908);
        }
        if (row.kind == Row::Kind::Number) {
            bool ok = false;
            // The text must be a whole number of at least zero after trimming: " 12 " passes,
            // while "-1", "1.5" and "" are refused.
            const int number = text.trimmed().toInt(&ok);
            if (!ok || number < 0) {
                return S(60909, row.label);
            }
        }
        // Only replaced text can be measured here; appended text depends on each row's stored
        // value, so the rule built in changesOf checks it. The text goes through singleLine first,
        // as changesOf does, so the length measured is the length written: "12345" for a String
        // field of size 4 is refused.
        if (row.kind == Row::Kind::Text && !(row.replaceOrAppend && appends(row.replaceOrAppend)) && set) {
            const db::Field* field = set->findField(row.field);
            if (field && field->type() == db::FieldType::String && field->size() > 0 &&
                singleLine(text).size() > field->size()) {
                return tooLongMessage(row.label, field->size());
            }
        }
    }
    *focus = nullptr;
    return {};
}

// Replaced and fixed values go into *values; if at least one row appends, *rule is set to a
// function applied to each row, otherwise *rule is left untouched.
void TfrmMultiEdit::changesOf(const db::DataSet& set, const QList<Row>& rows, QVariantMap* values,
                              db::RowRule* rule) const {
    struct Append {
        QString field;
        QString text;
        QString label;
        int width;
    };
    QList<Append> appended;
    for (const Row& row : rows) {
        switch (row.kind) {
        case Row::Kind::MediaType:
            values->insert(row.field, ComboMedientyp->currentData().toLongLong());
            break;
        case Row::Kind::YesNo:
            // Yes/no fields are written as the strings "T" and "F"; the cast holds because every
            // YesNo row above has a check box as its input.
            values->insert(row.field, qobject_cast<const QCheckBox*>(row.input)->isChecked()
                                          ? QStringLiteral("T")
                                          : QStringLiteral("F"));
            break;
        case Row::Kind::Number:
            values->insert(row.field, inputText(row.input).trimmed());
            // Setting the number also writes MaxVudadovInd as "T".
            if (row.field == QStringLiteral("MaxVudadov")) {
                values->insert(QStringLiteral("MaxVudadovInd"), QStringLiteral("T"));
            }
            break;
        case Row::Kind::Text: {
            const QString text = singleLine(inputText(row.input));
            if (row.replaceOrAppend && appends(row.replaceOrAppend)) {
                const db::Field* field = set.findField(row.field);
                const bool limited = field && field->type() == db::FieldType::String && field->size() > 0;
                // A width of 0 means the field has no known limit, and the rule then never refuses
                // for length.
                appended.append({row.field, text, row.label, limited ? field->size() : 0});
            } else {
                values->insert(row.field, text);
            }
            break;
        }
        }
    }
    if (appended.isEmpty()) {
        return;
    }
    // Each row's own text with the input behind it; nothing is cut silently: a
    // row the text no longer fits stays as it was.
    *rule = [appended](db::RowChange& change) {
        for (const Append& append : appended) {
            // For example, a stored "abc" with "de" appended makes "abcde"; at width 4 that is 5 >
            // 4, so the throw refuses this row alone.
            const QString joined = change.value(append.field).toString() + append.text;
            if (append.width > 0 && joined.size() > append.width) {
                throw db::Error(tooLongMessage(append.label, append.width));
            }
            // When both the stored value and the appended text are empty, the field is set to null
            // instead of an empty string.
            change.setValue(append.field, joined.isEmpty() ? QVariant() : QVariant(joined));
        }
    };
}

QString TfrmMultiEdit::rowName(db::DataSet& set, qint64 key) const {
    const bool copies = Modus == ModusBuch();
    // The row's Id finds the two name fields: inventory number and title for the book panel,
    // surname and first name otherwise.
    const QVariant found =
        set.lookup(QStringLiteral("Id"), key,
                   copies ? QStringLiteral("Inventarnummer;Titel") : QStringLiteral("Name;Vorname"));
    const QVariantList parts = found.toList();
    const QString first = parts.value(0).toString();
    const QString second = parts.value(1).toString();
    if (copies) {
        // A copy with no inventory number is named by its title alone; if the lookup gives no
        // list, both parts are empty, which gives "" here and ", " on the other path.
        return first.isEmpty() ? second : first + QStringLiteral(" ") + second;
    }
    return first + QStringLiteral(", ") + second;
}

void TfrmMultiEdit::btnOKClick() {
    // A click while a run is going on is ignored.
    if (m_running) {
        return;
    }
    const QList<Row> rows = rowsOfMode();
    QWidget* focus = nullptr;
    const QString problem = inputProblem(rows, &focus);
    if (!problem.isEmpty()) {
        showError(problem);
        if (focus) {
            focus->setFocus();
        }
        return;
    }
    // Nothing is written unless the user confirms.
    if (ask(S(60910), Yes | No) != Yes) {
        return;
    }
    ProgressBar1->setValue(0);
    if (Modus == ModusBuch()) {
        AendereMarkierteVudadov();
    } else {
        AendereMarkierteLeser();
    }
    ProgressBar1->setValue(0);
    // The dialog closes with Ok once run returns, whatever run did; run has shown its report or
    // error before this.
    done(ui::ModalResult::Ok);
}

void TfrmMultiEdit::AendereMarkierteVudadov() {
    // Both modes take the same path; what differs comes from Modus inside rowsOfMode and rowName.
    run(rowsOfMode());
}

void TfrmMultiEdit::AendereMarkierteLeser() {
    run(rowsOfMode());
}

void TfrmMultiEdit::run(const QList<Row>& rows) {
    auto* table = dynamic_cast<db::Table*>(m_grid.dataSet());
    const QList<db::Bookmark> marked = m_grid.selectedRows();
    // The outcome is cleared first, so a run that stops at the next check keeps no lines from an
    // earlier run.
    m_outcome = {};
    if (!table || !table->active() || marked.isEmpty()) {
        return;
    }
    QList<qint64> ids;
    ids.reserve(marked.size());
    for (const db::Bookmark& mark : marked) {
        ids.append(mark.key);
    }
    // ChangeRows reports no progress row by row here, so the bar goes from empty straight to full
    // below.
    ProgressBar1->setRange(0, int(ids.size()));
    m_running = true;
    btnOK->setEnabled(false);
    // The guard resets the running state on every way out, including an exception from the code
    // below.
    const auto restore = qScopeGuard([&] {
        m_running = false;
        btnOK->setEnabled(true);
    });
    QVariantMap values;
    db::RowRule rule;
    changesOf(*table, rows, &values, &rule);
    // The user has confirmed the whole run: the rows go together through the
    // rules in one transaction, without a save question for each.
    bool failed = false;
    db::BulkResult result;
    // An error from ChangeRows is shown and sets failed, so no report is built.
    db::guarded([&] { result = m_dm.ChangeRows(*table, ids, values, rule); },
                [&](const db::Error& error) {
                    failed = true;
                    showError(error.message());
                });
    ProgressBar1->setValue(int(ids.size()));
    if (failed) {
        return;
    }
    m_outcome.done = result.written;
    for (const db::RowMessage& refusal : std::as_const(result.refusals)) {
        const QString name = rowName(*table, refusal.key);
        const QString reason = oneLine(refusal.text);
        // A refusal with no text is listed by the row's name alone.
        m_outcome.refused.append(reason.isEmpty() ? name : name + QStringLiteral(": ") + reason);
    }
    for (const db::RowMessage& notice : std::as_const(result.notices)) {
        m_outcome.notices.append(rowName(*table, notice.key) + QStringLiteral(": ") + oneLine(notice.text));
    }
    report();
}

void TfrmMultiEdit::report() const {
    if (m_outcome.cancelled) {
        showInfo(S(60911));
        return;
    }
    // The summary counts the rows written and the rows refused; the refused rows then follow one
    // per line.
    QString text = S(60912, QString::number(m_outcome.done), QString::number(m_outcome.notDone()));
    if (m_outcome.notDone() > 0) {
        text += S(60913);
        const QStringList& refused = m_outcome.refused;
        // At most kListedRows names are listed: with 20 refused rows, 15 are named and S(60914)
        // adds the 5 left.
        for (qsizetype i = 0; i < refused.size() && i < kListedRows; ++i) {
            text += QStringLiteral("\r\n") + refused.at(i);
        }
        if (refused.size() > kListedRows) {
            text += S(60914, QString::number(refused.size() - kListedRows));
        }
    }
    showInfo(text);
}

void TfrmMultiEdit::BtnCancelClick() {
    if (m_running) {
        // During a run the click only sets the cancel request and the dialog stays open.
        m_cancelRequested = true;
        return;
    }
    done(ui::ModalResult::Cancel);
}

bool TfrmMultiEdit::formCloseQuery() {
    // Closing while a run goes on cancels it; the window closes once it has ended.
    if (m_running) {
        m_cancelRequested = true;
        // Returning false keeps the window open while the run goes on.
        return false;
    }
    return true;
}

} // namespace kolvu
