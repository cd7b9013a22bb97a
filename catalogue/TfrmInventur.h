#pragma once
// TfrmInventur (caption "Inventur"): the stock-taking window. The librarian
// scans the copies found on the shelves; the work lives in StockTaking. The
// window keeps its German captions and stores no position.

#include "catalogue/StockTaking.h"
#include "platform/ui/Form.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kolvu {

class TdmVudadov;

namespace ui {
class ScanEdit;
}

// Created for each use and shown modally by the main window.
class TfrmInventur : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmInventur(TdmVudadov& dm, QWidget* parent = nullptr);
    ~TfrmInventur() override;

    StockTaking& stockTaking() { return m_stock; }

    void FormActivate();
    void FormClose();
    // The entry field is left with text (or Enter was pressed).
    void Edit1Exit(const QString& text);
    void btnNeuClick();
    void btnLoadClick();
    void btnExpCSVClick();
    void btnCancelClick();
    // The summary, read afresh.
    void ZeigeZaehler();

    // ---- Controls (component names) ----------------------------------------------
    QLabel* Label1 = nullptr; // "Inventuraufnahme"
    ui::ScanEdit* Edit1 = nullptr;
    QLabel* lblTitel = nullptr;
    QLabel* lblStatus = nullptr;
    QGroupBox* GroupBox1 = nullptr; // "Zusammenfassung"
    QLabel* lblGesamt = nullptr;
    QLabel* lblGeprueft = nullptr;
    QLabel* lblVerliehen = nullptr;
    QLabel* lblOffen = nullptr;
    QLabel* lblRueckgabe = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnNeu = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnExpCSV = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void formActivate() override { FormActivate(); }
    void formClose() override { FormClose(); }

private:
    void buildControls();

    TdmVudadov& m_dm;
    StockTaking m_stock;
};

} // namespace kolvu
