/*
 * Builds the settings form and moves values between it, the settings row and the user's own
 * settings. Its five tab pages hold controls that are mostly bound to the settings row through
 * dsVorgaben; the report paths, mail mode, lookup mode and proxy password are filled and stored by
 * the code itself. Each showing runs FormActivate, which opens the table if needed and copies the
 * unbound values in. "OK" checks the report paths, writes the row and posts it, then writes the
 * user settings. FormClose copies a few posted values into the data module and closes the table
 * again if this form opened it.
 */
#include "shell/TfrmVorgaben.h"

#include "commands/CommandIds.h"
#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "data/UserSettingNames.h"
#include "platform/core/DialogService.h"
#include "platform/core/Placeholders.h"
#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileNameEdit.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DataActions.h"
#include "shell/ReportPaths.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// What the edits show of a stored settings password: its length is not told.
const QString kPasswordShown = QStringLiteral("********");

// Captions of CBMailversand in index order. The index is the value Button1Click stores in
// MailMitClient. FormActivate accepts only the digits 0 to 3, which matches these four entries.
const char* const kMailModes[] = {
    "kein Mailversand",
    "im Vordergrund (E-Mail vor Versand anzeigen)",
    "im Hintergrund mit Rückmeldung",
    "im Hintergrund ohne Rückmeldung",
};

// Creates a titled group box that carries the component name, so it can be found by objectName
// like every other component.
QGroupBox* group(QWidget* parent, const char* name, const char* title) {
    auto* box = new QGroupBox(utf8(title), parent);
    box->setObjectName(utf8(name));
    return box;
}

// A label that breaks its lines where the text has them.
QLabel* note(QWidget* parent, const char* name, const QString& text) {
    QLabel* label = ui::makeLabel(parent, utf8(name), text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The pages are added in a fixed order, and showReportEdit relies on it by jumping to index 1 for
// "Berichte". Button2 is the cancel button, so Esc takes the same path as "abbrechen" and cancels
// the row's pending edit.
TfrmVorgaben::TfrmVorgaben(TdmVudadov& dm, CommandRegistry& commands, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_commands(commands) {
    setObjectName(QStringLiteral("frmVorgaben"));
    setWindowTitle(QStringLiteral("Vorgaben"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildGeneralPage(), QStringLiteral("Allgemein"));
    PageControl1->addTab(buildReportsPage(), QStringLiteral("Berichte"));
    PageControl1->addTab(buildFreeFieldsPage(), QStringLiteral("freie Felder"));
    PageControl1->addTab(buildInternetPage(), QStringLiteral("Internetverbindung"));
    PageControl1->addTab(buildReservationPage(), QStringLiteral("Reservierung"));

    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("OK"));
    Button2 = ui::makeButton(this, QStringLiteral("Button2"), QStringLiteral("abbrechen"));
    connect(Button1, &QPushButton::clicked, this, &TfrmVorgaben::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmVorgaben::Button2Click);
    setCancelButton(Button2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    resize(720, 540);
}

// Creates an edit bound to one column of the current row of dsVorgaben and gives it the component
// name. It starts as a child of the form, and the page layout takes it over later.
ui::DBEdit* TfrmVorgaben::boundEdit(const char* name, const char* column) {
    auto* edit = new ui::DBEdit(&m_dm.dsVorgaben, utf8(column), this);
    edit->setObjectName(utf8(name));
    return edit;
}

// Bound check boxes write "T" when checked and "F" when unchecked. FormClose reads SpeichernFragen
// by comparing it with that same "T".
ui::DBCheckBox* TfrmVorgaben::boundCheckBox(const char* name, const char* caption, const char* column) {
    auto* box = new ui::DBCheckBox(utf8(caption), this);
    box->setObjectName(utf8(name));
    box->bind(&m_dm.dsVorgaben, utf8(column));
    box->setValues(QStringLiteral("T"), QStringLiteral("F"));
    return box;
}

// The four groups sit in a two-by-two grid, with the command buttons spanning both columns beneath
// them. Row 3 takes the spare height so that the groups stay at the top.
QWidget* TfrmVorgaben::buildGeneralPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));

    QGroupBox* readers = group(page, "GroupBox1", " Leserdaten ");
    DBEdit2 = boundEdit("DBEdit2", "MaxKlasse");
    DBEdit2->setToolTip(
        utf8("Wird nur in einer Schulbibliothek benötigt: Schüler, die beim Schuljahreswechsel "
             "über diese Klassenstufe hinauskommen, werden ausgegliedert\n"
             "(für Grundschulen zum Beispiel 4)."));
    DBEdit1 = boundEdit("DBEdit1", "MaxVudadov");
    DBEdit1->setToolTip(utf8("Wie viele Bücher ein Leser gleichzeitig ausleihen darf;\n"
                             "für jeden Leser kann ein eigener Wert eingetragen werden."));
    DBCheckBox3 = boundCheckBox("DBCheckBox3", "förmliche Anrede verwenden", "FoermlicheAnrede");
    auto* readersLayout = new QFormLayout(readers);
    readersLayout->addRow(utf8("Höchste Klassenstufe :"), DBEdit2);
    readersLayout->addRow(utf8("max. Bücher gleichzeitig pro Leser:"), DBEdit1);
    readersLayout->addRow(DBCheckBox3);

    QGroupBox* fees = group(page, "GroupBox2", " Überziehungsgebühr ");
    DBCheckBox2 = boundCheckBox("DBCheckBox2", "aktivieren", "Gebuehr");
    DBEdit19 = boundEdit("DBEdit19", "Geb_Betrag_Tag");
    DBEdit22 = boundEdit("DBEdit22", "Geb_Betrag_Woche");
    auto* feesLayout = new QFormLayout(fees);
    feesLayout->addRow(DBCheckBox2);
    feesLayout->addRow(utf8("Gebühr / Tag"), DBEdit19);
    feesLayout->addRow(utf8("Gebühr / angefangene Woche"), DBEdit22);

    // The settings password gives way to user groups and rights: shown, never edited.
    QGroupBox* password = group(page, "GroupBox3", " Passwortschutz ");
    edPasswort1 = new QLineEdit(password);
    edPasswort1->setObjectName(QStringLiteral("edPasswort1"));
    EdPasswort2 = new QLineEdit(password);
    EdPasswort2->setObjectName(QStringLiteral("EdPasswort2"));
    // Both password edits are disabled and cannot take focus. Their Base colour is set to the
    // button colour for both the normal and the disabled state. Only FormActivate gives them text,
    // and Button1Click never reads them back.
    for (QLineEdit* edit : {edPasswort1, EdPasswort2}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setEnabled(false);
        edit->setFocusPolicy(Qt::NoFocus);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Button));
        edit->setPalette(palette);
    }
    Label22 = note(password, "Label22",
                   utf8("Das Passwort schützt das Bearbeiten der Leser, der Bücher und der Vorgaben. "
                        "Wird es vergessen, sind nur noch Ausleihe und Rückgabe möglich. "
                        "Eine aktive Benutzerverwaltung schaltet diesen einfachen Passwortschutz aus."));
    auto* passwordLayout = new QFormLayout(password);
    passwordLayout->addRow(QStringLiteral("Passwort"), edPasswort1);
    passwordLayout->addRow(QStringLiteral("Passwort zur Kontrolle"), EdPasswort2);
    passwordLayout->addRow(Label22);

    QGroupBox* general = group(page, "GroupBox4", " allgemein ");
    // The form size in percent. FormClose falls back to 100 when the stored value is zero or
    // negative.
    DBEdit11 = boundEdit("DBEdit11", "ScaleFactor");
    DBCheckBox1 = boundCheckBox("DBCheckBox1", "Vor dem Speichern fragen", "SpeichernFragen");
    DBCheckBox1->setToolTip(
        utf8("Vor dem Speichern einer Änderung fragt Kolvu, ob sie gespeichert werden soll."));
    dbcbInvNrAuto = boundCheckBox("dbcbInvNrAuto", "Inventarnummer automatisch erzeugen", "InvNrAuto");
    auto* scale = new QHBoxLayout;
    scale->addWidget(DBEdit11);
    scale->addWidget(ui::makeLabel(general, QStringLiteral("Label13"), QStringLiteral("%")));
    auto* generalLayout = new QFormLayout(general);
    generalLayout->addRow(utf8("Formulargröße"), scale);
    generalLayout->addRow(DBCheckBox1);
    generalLayout->addRow(dbcbInvNrAuto);

    Button3 = ui::makeButton(page, QStringLiteral("Button3"), QStringLiteral("Medientypen bearbeiten"));
    btnBenutzergruppen =
        ui::makeButton(page, QStringLiteral("btnBenutzergruppen"), QStringLiteral("Benutzergruppen"));
    // Hidden while the page is built. FormActivate shows it at each showing.
    btnBenutzergruppen->setVisible(false);
    Button4 = ui::makeButton(page, QStringLiteral("Button4"), utf8("Spaltenbeschriftung zurücksetzen"));
    connect(Button3, &QPushButton::clicked, this, &TfrmVorgaben::Button3Click);
    connect(btnBenutzergruppen, &QPushButton::clicked, this, &TfrmVorgaben::btnBenutzergruppenClick);
    connect(Button4, &QPushButton::clicked, this, &TfrmVorgaben::Button4Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(btnBenutzergruppen);
    buttons->addStretch(1);
    buttons->addWidget(Button4);

    auto* grid = new QGridLayout(page);
    grid->addWidget(readers, 0, 0);
    grid->addWidget(fees, 0, 1);
    grid->addWidget(password, 1, 0);
    grid->addWidget(general, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

// Creates one file-name edit for each entry of reportSettings(), in the same order. Every other
// method pairs m_reportEdits[i] with reportSettings()[i] by position, so this order must be kept.
QWidget* TfrmVorgaben::buildReportsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* form = new QFormLayout;
    for (const ReportSetting& setting : reportSettings()) {
        auto* edit = new ui::FileNameEdit(FileDialogKind::Open, page);
        edit->setComponentName(utf8(setting.edit));
        edit->setDialogCaption(QStringLiteral("Report zuordnen"));
        edit->setFilter(
            QStringLiteral("Reports (neue Version) (*.vrx);;Reports (alte Version) (*.fr3 *.frf);;"
                           "alle Reports (*.vrx *.fr3 *.frf)"));
        m_reportEdits.append(edit);
        form->addRow(utf8(setting.label), edit);
    }
    // Rewrites the shown paths onto the current report folder; see btnBerichtPfadClick.
    btnBerichtPfad = ui::makeButton(page, QStringLiteral("btnBerichtPfad"),
                                    QStringLiteral("Berichtepfad an Installation anpassen"));
    connect(btnBerichtPfad, &QPushButton::clicked, this, &TfrmVorgaben::btnBerichtPfadClick);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnBerichtPfad);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmVorgaben::buildFreeFieldsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* layout = new QGridLayout(page);
    layout->addWidget(
        note(page, "Label14",
             utf8("Geben Sie die Beschriftung für die frei belegbaren\n EIN/AUS-Felder für Bücher an : ")),
        0, 0, 1, 2);
    // Flag i (1 to 8) is DBEdit(i+2), bound to FlagName i. For example, flag 1 is DBEdit3 on
    // FlagName1 and flag 8 is DBEdit10 on FlagName8. Each flag sits in grid row i, column 1.
    for (int i = 1; i <= 8; ++i) {
        const QByteArray name = "DBEdit" + QByteArray::number(i + 2);
        const QByteArray column = "FlagName" + QByteArray::number(i);
        ui::DBEdit* edit = boundEdit(name.constData(), column.constData());
        flagEdits.append(edit);
        layout->addWidget(ui::makeLabel(page, QStringLiteral("LabelFlag%1").arg(i), QString::number(i)), i,
                          0);
        layout->addWidget(edit, i, 1);
    }
    // Free text i (1 to 5) is DBEdit(i+11), bound to Freitext i Bez. For example, i = 1 gives
    // DBEdit12 on Freitext1Bez. These share rows 1 to 5 with the flags, in columns 2 and 3.
    for (int i = 1; i <= 5; ++i) {
        const QByteArray name = "DBEdit" + QByteArray::number(i + 11);
        const QByteArray column = "Freitext" + QByteArray::number(i) + "Bez";
        ui::DBEdit* edit = boundEdit(name.constData(), column.constData());
        freeTextEdits.append(edit);
        layout->addWidget(ui::makeLabel(page, QStringLiteral("LabelFreitext%1").arg(i),
                                        QStringLiteral("Bezeichnung Freitext%1").arg(i)),
                          i, 2);
        layout->addWidget(edit, i, 3);
    }
    // Rows 1 to 8 hold the edits, and row 9 takes the spare height.
    layout->setRowStretch(9, 1);
    return page;
}

QWidget* TfrmVorgaben::buildInternetPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet4"));
    DBEdit17 = boundEdit("DBEdit17", "Proxy");
    DBEdit18 = boundEdit("DBEdit18", "ProxyConnection");
    DBEdit20 = boundEdit("DBEdit20", "ProxyUsername");
    DBEdit21 = boundEdit("DBEdit21", "ProxyPort");
    // Not bound to the row. The proxy password is kept in the user's settings, and Button1Click
    // clears the row's ProxyPassword column.
    edProxyPassword = new QLineEdit(page);
    edProxyPassword->setObjectName(QStringLiteral("edProxyPassword"));
    edProxyPassword->setEchoMode(QLineEdit::Password);

    RadioGroup1 = group(page, "RadioGroup1", "Internetbuchabfrage");
    // Button ids 0 and 1 are the lookup modes that lookupMode() returns and that the user settings
    // store under BuchabfrageTyp.
    m_lookupModes = new QButtonGroup(RadioGroup1);
    auto* modes = new QVBoxLayout(RadioGroup1);
    int index = 0;
    for (const char* caption : {"automatisch", "nur per Mausklick"}) {
        auto* button = new QRadioButton(utf8(caption), RadioGroup1);
        button->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(index));
        m_lookupModes->addButton(button, index++);
        modes->addWidget(button);
    }
    // Starts on "automatisch". FormActivate sets the mode again from the user settings.
    setLookupMode(0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Proxy"), DBEdit17);
    form->addRow(QStringLiteral("ProxyConnection"), DBEdit18);
    form->addRow(QStringLiteral("Benutzername"), DBEdit20);
    form->addRow(QStringLiteral("ProxyPort"), DBEdit21);
    form->addRow(QStringLiteral("Passwort"), edProxyPassword);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        note(page, "Label23",
             utf8("Diese Angaben werden nur benötigt, wenn Sie über einen Proxy-Server ins Internet "
                  "gehen. Die Werte erhalten Sie von Ihrem Netzwerkadministrator.")));
    layout->addLayout(form);
    layout->addWidget(RadioGroup1);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmVorgaben::buildReservationPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet5"));
    DBEdit23 = boundEdit("DBEdit23", "reservierungszeit");
    // Not bound. FormActivate selects the entry from MailMitClient, and Button1Click writes the
    // index back as text.
    CBMailversand = new QComboBox(page);
    CBMailversand->setObjectName(QStringLiteral("CBMailversand"));
    for (const char* mode : kMailModes) {
        CBMailversand->addItem(utf8(mode));
    }
    // Bound directly to the row's ReservierungsMailText column, so it is posted or cancelled
    // together with the bound edits.
    DBMemoReservierungsText = new ui::DBMemo(&m_dm.dsVorgaben, QStringLiteral("ReservierungsMailText"), page);
    DBMemoReservierungsText->setObjectName(QStringLiteral("DBMemoReservierungsText"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Reservierungszeit (Tage)"), DBEdit23);
    form->addRow(QStringLiteral("Mailversand"), CBMailversand);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(
        ui::makeLabel(page, QStringLiteral("Label24"), QStringLiteral("Text der Reservierungsmail")));
    layout->addWidget(DBMemoReservierungsText, 1);
    layout->addWidget(note(page, "Label25",
                           utf8("Die Platzhalter %s müssen  stehen bleiben! Der erste  wird durch \n"
                                "den Titel ersetzet, der zweite durch das Reservierungsdatum.")));
    return page;
}

// Finds the position of the column in reportSettings(), ignoring case, and returns the edit at
// that position. For example, "RPMAHNUNGEN" finds the same edit as "rpMahnungen". An unknown name
// yields nullptr.
ui::FileNameEdit* TfrmVorgaben::reportEdit(const QString& column) const {
    const QList<ReportSetting>& settings = reportSettings();
    for (qsizetype i = 0; i < settings.size(); ++i) {
        if (column.compare(utf8(settings[i].column), Qt::CaseInsensitive) == 0) {
            return m_reportEdits[i];
        }
    }
    return nullptr;
}

// checkedId() gives -1 when no button is checked, and std::max turns that into mode 0.
int TfrmVorgaben::lookupMode() const {
    return std::max(0, m_lookupModes->checkedId());
}

// Any id other than 0 or 1 has no button and leaves the selection as it is.
void TfrmVorgaben::setLookupMode(int mode) {
    if (QAbstractButton* button = m_lookupModes->button(mode)) {
        button->setChecked(true);
    }
}

// Both notices are fetched from the string table by number.
QString TfrmVorgaben::restartNotice() {
    return S(60772);
}

QString TfrmVorgaben::resetNotice() {
    return S(60773);
}

// ---- Handlers ---------------------------------------------------------------------

void TfrmVorgaben::FormActivate() {
    // Runs at the start of each showing. The table work runs inside runDataAction, and if it fails
    // the user-setting fields are not filled either.
    db::Table& settings = m_dm.tblVorgaben;
    const bool ok = ui::runDataAction([&] {
        // m_openedTable records that this form opened the table. FormClose then closes it again
        // and leaves open a table that was already open.
        if (!settings.active()) {
            settings.open();
            m_openedTable = true;
        }
        // A pending edit keeps its row; otherwise the first row is taken as the settings row.
        if (!settings.isEditing()) {
            settings.first();
        }
        const QList<ReportSetting>& reports = reportSettings();
        for (qsizetype i = 0; i < reports.size(); ++i) {
            // The edits start from the stored paths, and the file dialog starts in the data
            // module's report folder.
            m_reportEdits[i]->setFileName(settings.fieldByName(utf8(reports[i].column)).asString());
            m_reportEdits[i]->setInitialFolder(m_dm.ReportFolder());
        }
        // "0" to "3"; anything else (empty, an old "T") is no mail.
        const QString mail = settings.fieldByName(QStringLiteral("MailMitClient")).asString().trimmed();
        // Only a single character counts. For example, "2" gives mode 2, "im Hintergrund mit
        // Rückmeldung". "T" has digitValue -1 and "12" has two characters, so both fall back to
        // index 0.
        const int mode = mail.size() == 1 ? mail.at(0).digitValue() : -1;
        CBMailversand->setCurrentIndex(mode >= 0 && mode <= 3 ? mode : 0);
        const bool passwordStored = !settings.fieldByName(QStringLiteral("Passwort")).asString().isEmpty();
        edPasswort1->setText(passwordStored ? kPasswordShown : QString());
        EdPasswort2->clear();
    });
    if (!ok) {
        return;
    }
    {
        // Read only after the table step has succeeded. The mode is first reset to 0, so a
        // missing, non-numeric or out-of-range BuchabfrageTyp, such as 2, shows "automatisch".
        auto user = userSettings();
        edProxyPassword->setText(user->value(reg::ProxyPassword()).toString());
        setLookupMode(0);
        bool isNumber = false;
        const int mode = user->value(reg::BuchabfrageTyp()).toInt(&isNumber);
        if (isNumber && (mode == 0 || mode == 1)) {
            setLookupMode(mode);
        }
    }
    btnBenutzergruppen->setVisible(true);
    centreOnDesktop();
}

// Compares each path with its stored value after trimming both. An untouched path passes even if
// its folder has since gone. The first failing path stops the check.
bool TfrmVorgaben::reportPathsAcceptable() {
    // The length limit checked here. A path of 256 characters, for example, stops the check with a
    // warning that names the report and the number 255.
    constexpr int kPathWidth = 255;
    const QList<ReportSetting>& reports = reportSettings();
    for (qsizetype i = 0; i < reports.size(); ++i) {
        ui::FileNameEdit* edit = m_reportEdits[i];
        const QString path = edit->fileName().trimmed();
        const QString stored = m_dm.tblVorgaben.fieldByName(utf8(reports[i].column)).asString();
        if (path == stored.trimmed()) {
            continue;
        }
        const QString label = utf8(reports[i].label);
        if (path.size() > kPathWidth) {
            showReportEdit(edit);
            showWarning(S(60774, label, QString::number(kPathWidth)));
            return false;
        }
        // A bare file name is looked for in the report folder.
        const qsizetype slash =
            std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        if (slash >= 0) {
            const QString folder = path.left(slash + 1);
            if (!QFileInfo(folder).isDir()) {
                showReportEdit(edit);
                showWarning(S(60775, folder, label));
                return false;
            }
        }
    }
    return true;
}

// Index 1 is the "Berichte" tab, where every report edit lives. Selecting the text means a new
// entry replaces it.
void TfrmVorgaben::showReportEdit(ui::FileNameEdit* edit) {
    PageControl1->setCurrentIndex(1);
    edit->edit()->setFocus();
    edit->edit()->selectAll();
}

// Order matters here. The paths are checked before the row goes into edit, so a refused path
// leaves the row unchanged and the form open. The user settings are written only after a
// successful post, so a failed post leaves them unchanged too.
void TfrmVorgaben::Button1Click() {
    db::Table& settings = m_dm.tblVorgaben;
    if (!settings.active() || !reportPathsAcceptable()) {
        return;
    }
    const bool posted = ui::runDataAction([&] {
        if (!settings.isEditing()) {
            settings.edit();
        }
        const QList<ReportSetting>& reports = reportSettings();
        for (qsizetype i = 0; i < reports.size(); ++i) {
            settings.fieldByName(utf8(reports[i].column)).setAsString(m_reportEdits[i]->fileName().trimmed());
        }
        // Stores the combo index as a single digit from 0 to 3, the form in which FormActivate
        // reads it back.
        settings.fieldByName(QStringLiteral("MailMitClient"))
            .setAsString(QString::number(CBMailversand->currentIndex()));
        // The proxy password is the user's own: an old copy in the shared row goes.
        settings.fieldByName(QStringLiteral("ProxyPassword")).clear();
        // The settings password stays as stored.
        settings.post();
    });
    if (!posted) {
        return;
    }
    {
        auto user = userSettings();
        // The lookup mode and proxy password go to the user's own settings, not to the shared row.
        user->setValue(reg::BuchabfrageTyp(), lookupMode());
        // An empty password removes the key rather than storing an empty value.
        if (edProxyPassword->text().isEmpty()) {
            user->remove(reg::ProxyPassword());
        } else {
            user->setValue(reg::ProxyPassword(), edProxyPassword->text());
        }
        // sync() writes at once, so status() can report a failure, naming the settings file. Even
        // then the form still closes with Ok.
        user->sync();
        if (user->status() != QSettings::NoError) {
            showError(S(60776, QDir::toNativeSeparators(user->fileName())));
        }
    }
    protectUserSettings();
    done(ui::ModalResult::Ok);
}

// Cancelling the pending edit drops whatever was typed into the bound controls. The unbound values
// are only stored by "OK", so they are lost as well.
void TfrmVorgaben::Button2Click() {
    if (m_dm.tblVorgaben.isEditing()) {
        ui::runDataAction([this] { m_dm.tblVorgaben.cancel(); });
    }
    done(ui::ModalResult::Cancel);
}

// With an edit pending, moving to the first row is the step that stores it. If the row refuses a
// value, runDataAction reports the failure and the close is refused.
bool TfrmVorgaben::formCloseQuery() {
    db::Table& settings = m_dm.tblVorgaben;
    // Only the close box comes here with an edit: "OK" has posted it, "abbrechen" cancelled it.
    if (!settings.active() || !settings.isEditing()) {
        return true;
    }
    return ui::runDataAction([&] { settings.first(); });
}

// Copies posted values that the data module keeps in memory. ScaleFactor 0 or -5, for example,
// becomes 100, and SpeichernFragen counts as on only when it is exactly "T". The table is closed
// only if FormActivate opened it. The notice shows on every close, whichever button was used.
void TfrmVorgaben::FormClose() {
    db::Table& settings = m_dm.tblVorgaben;
    if (settings.active()) {
        ui::runDataAction([&] {
            settings.first();
            m_dm.MaxVudadov = settings.fieldByName(QStringLiteral("MaxVudadov")).asInteger();
            m_dm.MaxKlasse = settings.fieldByName(QStringLiteral("MaxKlasse")).asString();
            const int scale = settings.fieldByName(QStringLiteral("ScaleFactor")).asInteger();
            m_dm.Scalefactor = scale > 0 ? scale : 100;
            m_dm.SetSpeichernfragen(settings.fieldByName(QStringLiteral("SpeichernFragen")).asString() ==
                                    QLatin1String("T"));
        });
        if (m_openedTable) {
            ui::runDataAction([&] { settings.close(); });
        }
    }
    m_openedTable = false;
    showInfo(restartNotice());
}

void TfrmVorgaben::Button3Click() {
    m_commands.run(cmd::Medientypen);
}

void TfrmVorgaben::btnBenutzergruppenClick() {
    m_commands.run(cmd::Benutzergruppen);
}

// Rewrites the stored paths, not the ones now in the edits, onto the current report folder, so
// typed but unsaved paths are replaced. Nothing reaches the row until "OK".
void TfrmVorgaben::btnBerichtPfadClick() {
    const QString folder = m_dm.ReportFolder();
    const QList<ReportSetting>& reports = reportSettings();
    ui::runDataAction([&] {
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const QString stored = m_dm.tblVorgaben.fieldByName(utf8(reports[i].column)).asString();
            m_reportEdits[i]->setFileName(rewriteReportPath(stored, folder));
        }
    });
}

// endProgram is emitted whether or not the reset succeeded; only the warning depends on success.
void TfrmVorgaben::Button4Click() {
    if (resetUserSettings(reg::keptOnReset())) {
        showWarning(resetNotice());
    }
    emit endProgram();
}

} // namespace kolvu
