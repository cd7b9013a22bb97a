#pragma once
// TfrmMultiEdit ("Mehrfachänderung"): writes the ticked columns into every
// marked row of the books grid (mode "Buch") or the readers grid (mode "Kind").

#include "bulkedit/BulkChange.h"
#include "platform/db/Bulk.h"
#include "platform/ui/Form.h"

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kolvu {

class TdmVudadov;

namespace ui {
class DBGrid;
}

// Created for each use: the caller adds its grid's current row to the marked
// rows, sets Modus, shows the dialog modally and releases it. Every row passes
// the data module's rules; the run is one transaction, so a row the rules
// refuse is left as it was and named in the closing message, and a cancel
// ("abbrechen" while it runs) leaves every row as it was.
class TfrmMultiEdit : public ui::Form {
    Q_OBJECT

public:
    TfrmMultiEdit(TdmVudadov& dm, ui::DBGrid& grid, QWidget* parent = nullptr);
    ~TfrmMultiEdit() override;

    static QString ModusBuch() { return QStringLiteral("Buch"); }
    static QString ModusKind() { return QStringLiteral("Kind"); }
    // "Buch" or "Kind"; set before the dialog is shown.
    QString Modus;

    // ---- Controls (component names) -------------------------------------------
    QLabel* Label1 = nullptr; // the instruction
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QWidget* panelBuch = nullptr;
    QWidget* PanelKind = nullptr;

    QCheckBox* cbMedientyp = nullptr;
    QComboBox* ComboMedientyp = nullptr;
    QCheckBox* cbStichwort = nullptr;
    QLineEdit* EdStichwort = nullptr;
    QGroupBox* RgStichwort = nullptr;
    QCheckBox* cbJahr = nullptr;
    QLineEdit* EdJahr = nullptr;
    QCheckBox* cbLesealter = nullptr;
    QLineEdit* EdLesealter = nullptr;
    QCheckBox* cbSchulbuch = nullptr;
    QCheckBox* cbIstSchulbuch = nullptr;
    QCheckBox* cbRLabel = nullptr;
    QLineEdit* edRLabel = nullptr;
    QCheckBox* cbAuslistung = nullptr;
    QCheckBox* cbIstAusgelistet = nullptr;
    QCheckBox* cbSchulfach = nullptr;
    QLineEdit* edSchulfach = nullptr;
    QCheckBox* cbTitel = nullptr;
    QLineEdit* edTitel = nullptr;
    QGroupBox* rgTitel = nullptr;
    QCheckBox* cbFreitext[5] = {};
    QLineEdit* EdFreitext[5] = {};
    QGroupBox* rgFreitext[5] = {};

    QCheckBox* cbKlasse = nullptr;
    QLineEdit* edKlasse = nullptr;
    QCheckBox* cbPLZ = nullptr;
    QLineEdit* edPLZ = nullptr;
    QCheckBox* cbOrt = nullptr;
    QLineEdit* edOrt = nullptr;
    QCheckBox* cbAnzahlVudadov = nullptr;
    QLineEdit* edAnzahlVudadov = nullptr;
    QCheckBox* cbMarkiert = nullptr;
    QCheckBox* cbIstMarkiert = nullptr;

    // ---- Handlers ---------------------------------------------------------------
    void FormActivate();
    void cbClick();
    // Checks the inputs, asks, runs and closes; a refused input keeps the dialog open.
    void btnOKClick();
    // Closes without a change; while a run goes on, cancels it (nothing is changed).
    void BtnCancelClick();

    // What the last run did.
    const BulkOutcome& outcome() const { return m_outcome; }
    // While a run goes on.
    bool running() const { return m_running; }

protected:
    void formShow() override;
    void formActivate() override { FormActivate(); }
    bool formCloseQuery() override;

private:
    // One ticked column: its check box, input, and how the value is written.
    struct Row {
        enum class Kind { Text, Number, YesNo, MediaType };
        QCheckBox* tick = nullptr;
        QWidget* input = nullptr;
        QGroupBox* replaceOrAppend = nullptr; // "ersetzen" / "anfügen"; always enabled
        QString field;
        QString label; // for messages
        Kind kind = Kind::Text;
    };

    void buildBuchPanel();
    void buildKindPanel();
    void fillMediaTypes();
    QList<Row> rowsOfMode() const;
    // A message for the first ticked input that cannot be written; empty when all can.
    QString inputProblem(const QList<Row>& rows, QWidget** focus) const;
    // What the ticked rows write: the values every row gets, and a rule for what differs from row to row.
    void changesOf(const db::DataSet& set, const QList<Row>& rows, QVariantMap* values,
                   db::RowRule* rule) const;
    QString rowName(db::DataSet& set, qint64 key) const;
    // The run; returns when it has ended (or was cancelled).
    void run(const QList<Row>& rows);
    void AendereMarkierteVudadov();
    void AendereMarkierteLeser();
    void report() const;

    TdmVudadov& m_dm;
    ui::DBGrid& m_grid;
    QList<Row> m_buchRows; // in the order the columns are written
    QList<Row> m_kindRows;
    BulkOutcome m_outcome;
    bool m_running = false;
    bool m_cancelRequested = false;
};

} // namespace kolvu
