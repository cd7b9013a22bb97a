#pragma once
// TfrmAusleihen (instance frmAusleihen, window "Ausleihe"): the lending and
// return desk that the scanner drives. Its decisions live in DeskLogic; the
// form shows DeskLogic's view and answers its pickers and prompts.

#include "circulation/DeskLogic.h"
#include "common/OutputMode.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kolvu {

class TMenuButton;

namespace db {
class DataSource;
}

namespace ui {
class DBCheckBox;
class DBEdit;
class DBMemo;
class DBText;
class ScanEdit;
} // namespace ui

// The desk window. Created once and kept until the program ends (the command
// cmd::Ausleihe of the registry); shown without blocking by the main window and
// the books form, modally by the readers form.
class TfrmAusleihen : public ui::Form, private DeskPrompts {
    Q_OBJECT
    // Texts the program sets itself, here so that the language file reaches them.
    Q_PROPERTY(QString lendCaption READ lendCaption WRITE setLendCaption)
    Q_PROPERTY(QString returnCaption READ returnCaption WRITE setReturnCaption)
    Q_PROPERTY(QString printHint READ printHint WRITE setPrintHint)
    Q_PROPERTY(QString noPrintingHint READ noPrintingHint WRITE setNoPrintingHint)

public:
    explicit TfrmAusleihen(TdmVudadov& dm, QWidget* parent = nullptr);
    ~TfrmAusleihen() override;

    DeskLogic& logic() { return m_logic; }

    // ---- What other forms call -------------------------------------------------
    void ProtokollEintrag(const QString& word) { m_logic.ProtokollEintrag(word); }
    void VerbergeUndLeereFelder(int part) { m_logic.VerbergeUndLeereFelder(part); }
    void ZeigeFelder(int part) { m_logic.ZeigeFelder(part); }
    void btnAusleihmodusClick() { m_logic.btnAusleihmodusClick(); }
    void btnRueckgabemodusClick() { m_logic.btnRueckgabemodusClick(); }
    // The receipt of the reader's loans and returns of today; false while printing is not installed.
    bool PrintBeleg(QWidget* sender, int kindId, OutputMode mode);
    // Shows the desk modally; a desk open without blocking is hidden first.
    ui::ModalResult showDeskModal();

    QString lendCaption() const { return m_lendCaption; }
    void setLendCaption(const QString& caption);
    QString returnCaption() const { return m_returnCaption; }
    void setReturnCaption(const QString& caption);
    QString printHint() const { return m_printHint; }
    void setPrintHint(const QString& hint);
    QString noPrintingHint() const { return m_noPrintingHint; }
    void setNoPrintingHint(const QString& hint);

    // ---- Controls (component names) ------------------------------------------------
    QPushButton* btnAusleihmodus = nullptr;
    QPushButton* btnRueckgabemodus = nullptr;
    QGroupBox* GroupBox1 = nullptr; // "Leser"
    ui::ScanEdit* edBarcodeKind = nullptr;
    ui::DBText* DBText1 = nullptr;         // Name
    ui::DBText* DBText2 = nullptr;         // Vorname
    ui::DBText* DBText3 = nullptr;         // Klasse
    ui::DBCheckBox* DBCheckBox1 = nullptr; // "markiert"
    ui::DBMemo* DBMemo1 = nullptr;         // Bemerkungen
    QLabel* Label16 = nullptr;             // counts
    QLabel* Label17 = nullptr;             // limit
    QGroupBox* GroupBox2 = nullptr;        // "Buch"
    ui::ScanEdit* edBarcodeBuch = nullptr;
    ui::DBText* DBText4 = nullptr; // Inventarnummer
    ui::DBText* DBText5 = nullptr; // Lesealter
    ui::DBText* DBText6 = nullptr; // author's Name
    ui::DBText* DBText7 = nullptr; // author's Vorname
    ui::DBText* DBText8 = nullptr; // Titel
    ui::DBText* DBText9 = nullptr; // Verlag
    QLabel* lblReturnDate = nullptr;
    QGroupBox* GroupBox3 = nullptr;        // " Antolin "
    ui::DBCheckBox* DBCheckBox2 = nullptr; // "gelistet"
    ui::DBEdit* DBEdit14 = nullptr;        // Antolin_Seit
    ui::DBEdit* DBEdit15 = nullptr;        // Antolingelesen
    QPushButton* btnAusleiheSpeichern = nullptr;
    QPushButton* btnRueckgabeSpeichern = nullptr;
    TMenuButton* MenuButton1 = nullptr; // "Leihschein"
    TMenuButton* MenuButton2 = nullptr; // "Beleg"
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QPushButton* Button4 = nullptr; // "abbrechen"
    db::DataSource* dsKind = nullptr;
    db::DataSource* dsBuch = nullptr;

protected:
    void formCreate() override;
    void formShow() override;
    void formActivate() override;
    void formClose() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // DeskPrompts
    bool selectReader(db::Query& readers) override;
    bool selectCopy(db::Query& copies) override;
    QString askBarcode() override;
    void editNewCopy(int buchId) override;

    void buildControls();
    void applyView();
    void confirmLend();
    void confirmReturn();
    void printLeihschein(OutputMode mode);
    void printBeleg(OutputMode mode);
    void enablePrinting();
    // The entry field the desk waits on for the next scan.
    ui::ScanEdit* waitingField() const;

    DeskLogic m_logic;
    int m_appliedFocus = -1;
    bool m_applying = false;
    QList<QWidget*> m_readerFields;
    QList<QWidget*> m_bookFields;
    QString m_lendCaption;
    QString m_returnCaption;
    QString m_printHint;
    QString m_noPrintingHint;
};

} // namespace kolvu
