#pragma once
// TfrmSucheLeser ("Leser Suchen"): finds one reader by barcode, name, first
// name or e-mail address; the books form's reservation uses it.

#include "circulation/ReaderLogic.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvu {

namespace ui {
class ScanEdit;
}

// Created for each use: the caller shows it modally, then reads
// LeserUebernommen and GewaehlterLeserId (both start cleared at every show).
// Its captions stay German (it is not translated).
class TfrmSucheLeser : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmSucheLeser(TdmVudadov& dm, QWidget* parent = nullptr);
    ~TfrmSucheLeser() override;

    // The reader found or picked; 0 for none.
    int GewaehlterLeserId = 0;
    // Closed with "Übernehmen" (or by choosing a reader).
    bool LeserUebernommen = false;

    // What a caller gets from one use of the dialog.
    struct Choice {
        int readerId = 0;
        bool taken = false;
    };
    // Creates the dialog, shows it modally and releases it.
    static Choice choose(TdmVudadov& dm, QWidget* parent = nullptr);

    // The picker among several readers found: true when one was chosen (the
    // query then stands on him). The reader picker TfrmSelectKind unless replaced.
    std::function<bool(db::Query& readers)> pickReader;

    ui::ScanEdit* edBarcode = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edVorname = nullptr;
    QLineEdit* edEmail = nullptr;
    QLabel* lblLeser = nullptr;
    QPushButton* btnSuche = nullptr;
    QPushButton* btnUebernehmen = nullptr;
    QPushButton* Button2 = nullptr; // "abbrechen"
    db::Query qryLeserSuche;

    void edBarcodeExit(const QString& text);
    void btnSucheClick();
    void btnUebernehmenClick();
    void Button2Click();

protected:
    void formShow() override;
    void formActivate() override;

private:
    void showReader();

    TdmVudadov& m_dm;
};

} // namespace kolvu
