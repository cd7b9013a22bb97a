#pragma once
// The settings form TfrmVorgaben (instance frmVorgaben): the settings row on
// five pages, the online lookup's mode and the proxy password of the user's own
// settings, and the reset of the user's column layouts. It stays German.

#include "platform/ui/Form.h"

#include <QList>
#include <QString>
#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kolvu {

class CommandRegistry;
class TdmVudadov;

namespace ui {
class DBCheckBox;
class DBEdit;
class DBMemo;
class FileNameEdit;
} // namespace ui

// Most controls are bound to the settings row (dsVorgaben); the report paths,
// the mail mode, the lookup mode and the proxy password are filled as each
// showing begins and written by "OK" alone. "abbrechen" and Esc drop every
// change; the close box stores the bound fields. The settings table is open
// only while the form is shown.
class TfrmVorgaben : public ui::Form {
    Q_OBJECT

public:
    TfrmVorgaben(TdmVudadov& dm, CommandRegistry& commands, QWidget* parent = nullptr);

    // ---- Event handlers ----------------------------------------------------
    void FormActivate();
    void FormClose();
    void Button1Click(); // "OK"
    void Button2Click(); // "abbrechen"
    void Button3Click(); // "Medientypen bearbeiten"
    void btnBerichtPfadClick();
    void btnBenutzergruppenClick();
    void Button4Click(); // "Spaltenbeschriftung zurücksetzen"

    // The report edits in the order of reportSettings() (ReportPaths.h).
    const QList<ui::FileNameEdit*>& reportEdits() const { return m_reportEdits; }
    // The report edit of a column ("rpMahnungen"); nullptr when unknown.
    ui::FileNameEdit* reportEdit(const QString& column) const;
    // The selected lookup mode of RadioGroup1 (0 "automatisch", 1 "nur per Mausklick").
    int lookupMode() const;
    void setLookupMode(int mode);

    // The information shown whenever the form closes.
    static QString restartNotice();
    static QString resetNotice();

    // ---- Components (objectName = component name) ---------------------------
    QTabWidget* PageControl1 = nullptr;
    // "Allgemein"
    ui::DBEdit* DBEdit2 = nullptr;         // MaxKlasse
    ui::DBEdit* DBEdit1 = nullptr;         // MaxVudadov
    ui::DBCheckBox* DBCheckBox3 = nullptr; // FoermlicheAnrede
    ui::DBCheckBox* DBCheckBox2 = nullptr; // Gebuehr
    ui::DBEdit* DBEdit19 = nullptr;        // Geb_Betrag_Tag
    ui::DBEdit* DBEdit22 = nullptr;        // Geb_Betrag_Woche
    QLineEdit* edPasswort1 = nullptr;
    QLineEdit* EdPasswort2 = nullptr;
    QLabel* Label22 = nullptr;
    ui::DBEdit* DBEdit11 = nullptr;          // ScaleFactor
    ui::DBCheckBox* DBCheckBox1 = nullptr;   // SpeichernFragen
    ui::DBCheckBox* dbcbInvNrAuto = nullptr; // InvNrAuto
    QPushButton* Button3 = nullptr;
    QPushButton* btnBenutzergruppen = nullptr;
    QPushButton* Button4 = nullptr;
    // "Berichte"
    QPushButton* btnBerichtPfad = nullptr;
    // "freie Felder"
    QList<ui::DBEdit*> flagEdits;     // DBEdit3 .. DBEdit10 = FlagName1 .. FlagName8
    QList<ui::DBEdit*> freeTextEdits; // DBEdit12 .. DBEdit16 = Freitext1Bez .. Freitext5Bez
    // "Internetverbindung"
    ui::DBEdit* DBEdit17 = nullptr; // Proxy
    ui::DBEdit* DBEdit18 = nullptr; // ProxyConnection
    ui::DBEdit* DBEdit20 = nullptr; // ProxyUsername
    ui::DBEdit* DBEdit21 = nullptr; // ProxyPort
    QLineEdit* edProxyPassword = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    // "Reservierung"
    ui::DBEdit* DBEdit23 = nullptr; // reservierungszeit
    QComboBox* CBMailversand = nullptr;
    ui::DBMemo* DBMemoReservierungsText = nullptr;
    // Bottom panel
    QPushButton* Button1 = nullptr; // "OK"
    QPushButton* Button2 = nullptr; // "abbrechen"

signals:
    // The user settings were reset: the program ends (the settings command ends it).
    void endProgram();

protected:
    // The form is shown modally and opens only modal forms: each of its
    // activations begins a showing, and so the activation's work runs there,
    // before the first paint.
    void formShow() override { FormActivate(); }
    // Closing stores what was typed into the bound fields; a value the row
    // refuses keeps the form open with the row's message.
    bool formCloseQuery() override;
    void formClose() override { FormClose(); }

private:
    QWidget* buildGeneralPage();
    QWidget* buildReportsPage();
    QWidget* buildFreeFieldsPage();
    QWidget* buildInternetPage();
    QWidget* buildReservationPage();
    ui::DBEdit* boundEdit(const char* name, const char* column);
    ui::DBCheckBox* boundCheckBox(const char* name, const char* caption, const char* column);
    // The report paths typed that cannot be stored: too long, or in a folder that
    // does not exist. False after saying which; unchanged paths are not judged.
    bool reportPathsAcceptable();
    void showReportEdit(ui::FileNameEdit* edit);

    TdmVudadov& m_dm;
    CommandRegistry& m_commands;
    QList<ui::FileNameEdit*> m_reportEdits;
    QButtonGroup* m_lookupModes = nullptr;
    bool m_openedTable = false;
};

} // namespace kolvu
