/*
 * Searches for one reader and returns the result to its caller. btnSucheClick runs
 * ReaderLogic::runSearch on the dialog's own qryLeserSuche, using the four edits. A single hit, or
 * a reader chosen through pickReader, becomes GewaehlterLeserId and closes the dialog as taken.
 * showReader writes the query's current row into lblLeser. formShow clears both result fields on
 * every show, and choose wraps creating, showing and reading the dialog.
 */
#include "circulation/TfrmSucheLeser.h"

#include "circulation/TfrmSelectKind.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScanEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvu {

TfrmSucheLeser::TfrmSucheLeser(TdmVudadov& dm, QWidget* parent) : ui::Form(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmSucheLeser"));
    setWindowTitle(QStringLiteral("Leser Suchen"));
    qryLeserSuche.setName(QStringLiteral("qryLeserSuche"));
    qryLeserSuche.setDatabase(&m_dm.Database1);
    // The default picker is modal, so this call returns only once the picker has closed.
    pickReader = [this](db::Query& readers) {
        TfrmSelectKind picker(m_dm, readers, this);
        picker.showModal();
        return picker.Ausgewaehlt;
    };

    edBarcode = new ui::ScanEdit(this);
    edBarcode->setObjectName(QStringLiteral("edBarcode"));
    // Input is capped at 13 characters.
    edBarcode->setMaxLength(13);
    auto edit = [this](const char* name) {
        auto* line = new QLineEdit(this);
        line->setObjectName(QString::fromUtf8(name));
        return line;
    };
    edName = edit("edName");
    edVorname = edit("edVorname");
    edEmail = edit("edEmail");
    lblLeser = ui::makeLabel(this, QStringLiteral("lblLeser"), {}, true);
    // The label is made five text lines tall, one for each line that showReader writes.
    lblLeser->setMinimumHeight(lblLeser->fontMetrics().lineSpacing() * 5);
    lblLeser->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnSuche = ui::makeButton(this, QStringLiteral("btnSuche"), QStringLiteral("Suchen"));
    btnUebernehmen = ui::makeButton(this, QStringLiteral("btnUebernehmen"), QStringLiteral("Übernehmen"));
    Button2 = ui::makeButton(this, QStringLiteral("Button2"), QStringLiteral("abbrechen"));
    // With btnSuche as the default button, Enter starts a search; the cancel button closes through
    // Button2Click.
    setDefaultButton(btnSuche);
    setCancelButton(Button2);
    // A finished scan goes through edBarcodeExit, which searches at once when the scan is not
    // blank.
    connect(edBarcode, &ui::ScanEdit::scanned, this, &TfrmSucheLeser::edBarcodeExit);
    connect(btnSuche, &QPushButton::clicked, this, &TfrmSucheLeser::btnSucheClick);
    connect(btnUebernehmen, &QPushButton::clicked, this, &TfrmSucheLeser::btnUebernehmenClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmSucheLeser::Button2Click);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Barcode"), edBarcode);
    fields->addRow(QStringLiteral("Name"), edName);
    fields->addRow(QStringLiteral("Vorname"), edVorname);
    fields->addRow(QStringLiteral("EMail"), edEmail);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSuche);
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(lblLeser, 1);
    layout->addLayout(buttons);
    resize(420, 300);
}

TfrmSucheLeser::~TfrmSucheLeser() = default;

TfrmSucheLeser::Choice TfrmSucheLeser::choose(TdmVudadov& dm, QWidget* parent) {
    TfrmSucheLeser dialog(dm, parent);
    dialog.showModal();
    // The results are read after showModal returns and before the dialog is destroyed at the end
    // of this function.
    return {dialog.GewaehlterLeserId, dialog.LeserUebernommen};
}

void TfrmSucheLeser::formShow() {
    // Both results are cleared on every show, so a reused dialog never reports an earlier choice.
    GewaehlterLeserId = 0;
    LeserUebernommen = false;
    showReader();
}

void TfrmSucheLeser::formActivate() {
    edBarcode->setFocus();
}

void TfrmSucheLeser::edBarcodeExit(const QString& text) {
    // A blank or whitespace-only scan starts no search.
    if (!text.trimmed().isEmpty()) {
        btnSucheClick();
    }
}

void TfrmSucheLeser::btnSucheClick() {
    // The id is cleared first, so a failed or empty search leaves no reader from before.
    GewaehlterLeserId = 0;
    bool chosen = false;
    // A failing search (or one with nothing to look for) chooses nobody, without a message.
    db::guarded(
        [&] {
            const ReaderSearch search{edBarcode->text(), edName->text(), edVorname->text(), edEmail->text()};
            if (!ReaderLogic::runSearch(qryLeserSuche, search)) {
                return;
            }
            const int found = qryLeserSuche.recordCount();
            // Exactly one hit is taken directly, and several hits need pickReader to return true.
            // For example, with 3 hits and the picker cancelled, chosen stays false and the id
            // stays 0; with 0 hits nothing is chosen either.
            chosen = found == 1 || (found > 1 && pickReader && pickReader(qryLeserSuche));
            if (chosen) {
                GewaehlterLeserId = int(qryLeserSuche.fieldByName(QStringLiteral("id")).asLargeInt());
            }
        },
        [](const db::Error&) {});
    // The label is refreshed in every case; with no reader chosen, each value is empty.
    showReader();
    if (chosen) {
        // Choosing a reader closes the dialog as taken, just as the button would.
        btnUebernehmenClick();
    }
}

void TfrmSucheLeser::showReader() {
    auto value = [this](const char* field) {
        // A value comes only from an open, non-empty query with a reader chosen, and a field the
        // query lacks gives an empty string.
        if (!qryLeserSuche.active() || qryLeserSuche.isEmpty() || GewaehlterLeserId == 0) {
            return QString();
        }
        const db::Field* f = qryLeserSuche.findField(QString::fromUtf8(field));
        return f ? f->asString() : QString();
    };
    const QString separator = QStringLiteral("\n");
    lblLeser->setText(QStringLiteral("Barcode: ") + value("Barcode") + separator +
                      QStringLiteral("Name:    ") + value("Name") + QStringLiteral(",") + value("Vorname") +
                      separator + QStringLiteral("Ort:     ") + value("plz") + QStringLiteral(" ") +
                      value("ort") + separator + QStringLiteral("Straße:  ") + value("Strasse") + separator +
                      QStringLiteral("EMail:   ") + value("Email"));
}

void TfrmSucheLeser::btnUebernehmenClick() {
    LeserUebernommen = true;
    done(ui::ModalResult::Ok);
}

void TfrmSucheLeser::Button2Click() {
    // Cancelling marks the result as not taken but leaves GewaehlterLeserId as it is.
    LeserUebernommen = false;
    done(ui::ModalResult::Cancel);
}

} // namespace kolvu
