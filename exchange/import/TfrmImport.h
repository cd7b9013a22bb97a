#pragma once
// The import window TfrmImport ("Import / Export"): copies with their authors
// and publishers, or readers, from a CSV file of another program in four
// steps: the file and its separator, the preview of its first lines, the
// column mapping with the result preview, and the import with its protocol.
// The steps' state lives in ImportModel, the import in ImportRun.

#include "exchange/import/ImportModel.h"
#include "exchange/import/ImportRun.h"
#include "platform/ui/Form.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace kolvu {

class TdmVudadov;

class TfrmImport : public ui::Form, private ImportProgress {
    Q_OBJECT
    // The help box's text (the language file translates it).
    Q_PROPERTY(QString HelpText READ helpText WRITE setHelpText)

public:
    // readerBarcodeCheck: what runs after a reader import (the reader-barcode check).
    explicit TfrmImport(TdmVudadov& dataModule, std::function<void()> readerBarcodeCheck = {},
                        QWidget* parent = nullptr);
    ~TfrmImport() override;

    static QString WindowName() { return QStringLiteral("Import"); }

    // ---- Components (objectName = component name) -----------------------------------
    QGroupBox* Panel1 = nullptr; // "Schritt 1: Importdatei auswählen"
    QLineEdit* ImportDatei = nullptr;
    QPushButton* btnOpenImpFile = nullptr;
    QLabel* Label1 = nullptr; // "Spaltentrennzeichen"
    QLineEdit* edTrenner = nullptr;
    QLabel* Label2 = nullptr; // "Erste Zeile der Importdatei: "
    QLineEdit* Edit1 = nullptr;
    QGroupBox* Panel2 = nullptr; // "Schritt 2: Daten auswählen und Spalten zuordnen"
    QTableWidget* Importgrid = nullptr;
    QCheckBox* cbBuch = nullptr;
    QCheckBox* cbVerlag = nullptr;
    QCheckBox* cbAutor = nullptr;
    QCheckBox* cbKind = nullptr;
    QListWidget* BuchListBox = nullptr;
    QListWidget* AutorListBox = nullptr;
    QListWidget* VerlagListBox = nullptr;
    QListWidget* KinderListbox = nullptr;
    QPushButton* btnZuordnen = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* Panel3 = nullptr; // "Schritt 3: Ergebnis prüfen"
    QTableWidget* Ergebnisgrid = nullptr;
    QCheckBox* cbErsteZeile = nullptr;
    QGroupBox* Panel4 = nullptr; // "Schritt 4: Import durchführen"
    QPushButton* btnBuchEinlesen = nullptr;
    QPushButton* btnKindEinlesen = nullptr;
    QPushButton* Button2 = nullptr; // "Protokoll anzeigen"
    QPushButton* Button4 = nullptr; // "Hilfe"
    QPushButton* Button5 = nullptr; // "Schließen"
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // ---- Event handlers ------------------------------------------------------------------
    void btnOpenImpFileClick();
    void edTrennerExit();
    void cbErsteZeileClick();
    void cbBuchClick();
    void cbVerlagClick();
    void cbAutorClick();
    void cbKindClick();
    void ListBoxClick(QListWidget* list);
    void ListBoxDblClick(QListWidget* list);
    void ImportgridDblClick();
    void btnZuordnenClick();
    void btnBuchEinlesenClick();
    void btnKindEinlesenClick();
    void Button2Click();
    void Button4Click();
    void Button5Click();

    // ---- Routines ------------------------------------------------------------------------
    // Reads the file and fills the preview.
    void ShowImportDaten(const QString& path);
    const ImportModel& model() const { return m_model; }
    bool importRunning() const { return m_running; }
    // The text of the status bar's one panel.
    QString statusText() const;

    QString helpText() const { return m_helpText; }
    void setHelpText(const QString& text) { m_helpText = text; }

protected:
    void formCreate() override;
    void formActivate() override;
    bool formCloseQuery() override;
    void formClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The model into the widgets.
    void showModel();
    void groupClicked(ImportGroup group, QCheckBox* box);
    QListWidget* listOf(ImportGroup group) const;
    void runImport(bool books);
    void setRunning(bool running);
    // The folder the file dialogs start in.
    QString startFolder() const;
    // The open dialog for an import file or for a protocol to show; empty when cancelled.
    QString chooseFile(bool protocol) const;
    void showProgress(qint64 done, qint64 total);

    // ImportProgress
    void start(qint64 lines) override;
    bool lineDone(qint64 index, qint64 lines) override;

    TdmVudadov& m_dm;
    std::function<void()> m_readerBarcodeCheck;
    ImportModel m_model;
    QString m_helpText;
    QLabel* m_status = nullptr;
    bool m_running = false;
    bool m_showing = false; // showModel() is setting the widgets
    bool m_cancelWanted = false;
    bool m_showNextLine = false; // the first line of a run is shown at once
    QElapsedTimer m_sincePump;
};

} // namespace kolvu
