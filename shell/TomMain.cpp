/*
 * Builds the main window: a menu bar and a grid of large buttons, both made from the
 * mainCommands() table, plus a status bar with a progress bar and the file, about and file-info
 * helpers. Every entry and button calls runCommand with its component name, which checks the
 * control is usable and then runs the entry's handler or its registered command inside
 * db::guarded. applyCommandStates sets visibility, enabling and hints from command registration,
 * the maker addresses and the rights applied at the last activation. It runs again whenever the
 * registry changes. Each activation counts itself in the settings row, reapplies the stored
 * language, checks user management and reapplies the rights.
 */
#include "shell/TomMain.h"

#include "platform/db/Values.h"

#include "commands/CommandIds.h"
#include "common/DFFileInfo.h"
#include "common/StringTable.h"
#include "common/SystemRoutines.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/core/Text.h"
#include "platform/db/Errors.h"
#include "platform/sys/Shell.h"
#include "platform/ui/UiTexts.h"
#include "shell/FileDialogComponent.h"
#include "shell/MainCommands.h"
#include "shell/MainIcons.h"
#include "shell/TAboutDlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#ifndef KOLVU_MAKER_WEB_ADDRESS
// Without a build-time definition the address is empty, and isAvailable then reports the matching
// Need as unavailable.
#define KOLVU_MAKER_WEB_ADDRESS ""
#endif
#ifndef KOLVU_MAKER_MAIL_ADDRESS
#define KOLVU_MAKER_MAIL_ADDRESS ""
#endif

namespace kolvu {

namespace {

// The two language ids that FormActivate acts on; any other stored id leaves the language as it
// is.
constexpr int kLanguageGerman = 1031;
constexpr int kLanguageEnglish = 1033;
// How long a hint stays up (the application's hint hide pause).
constexpr int kHintHidePauseMs = 6000;

// While empty, the manual is looked for beside the executable. setManualFolder changes this for
// the whole process.
QString manualFolderOverride;

// The maker's web and mail address when a test sets them instead of the build.
std::optional<std::pair<QString, QString>>& makerAddresses() {
    // Stays empty until setMakerAddresses is called; resetMakerAddresses returns to the build's
    // addresses.
    static std::optional<std::pair<QString, QString>> addresses;
    return addresses;
}

// Shows every widget's hint for the hint hide pause instead of Qt's own time.
class HintHidePause final : public QObject {
public:
    using QObject::QObject;

    // Installs at most one filter on the application. The QPointer becomes null if the filter is
    // destroyed, and a later call would then install a new one.
    static void install() {
        static QPointer<HintHidePause> installed;
        if (!installed && qApp) {
            installed = new HintHidePause(qApp);
            qApp->installEventFilter(installed);
        }
    }

protected:
    // Takes over the tooltip event of any widget that has a hint and shows the hint itself for
    // kHintHidePauseMs, that is six seconds. Every other event passes on to Qt.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        // Menus show the hints of their entries themselves.
        if (!widget || qobject_cast<QMenu*>(widget) || widget->toolTip().isEmpty()) {
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, kHintHidePauseMs);
        return true;
    }
};

// Swallows the errors of the activation counter: the step fails silently.
void quietly(const db::Error& error) {
    // Used as the error handler of db::guarded. The message only goes to the warning log, and no
    // dialog appears.
    qWarning("TomMain: activation counter: %s", qUtf8Printable(error.message()));
}

} // namespace

// applyCommandStates runs once here, with m_appliedRights still at its initial value. It runs
// again each time the command registry signals a change.
TomMain::TomMain(TdmVudadov& dm, CommandRegistry& commands, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_commands(commands) {
    setObjectName(QStringLiteral("omMain"));
    buildWindow();
    applyCommandStates();
    connect(&m_commands, &CommandRegistry::changed, this, &TomMain::applyCommandStates);
}

TomMain::~TomMain() = default;

// ---- Building -------------------------------------------------------------------

void TomMain::buildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(MainMenu1);
    buildMenus();

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette grey = panel->palette();
    // A fixed window colour that ignores the style's palette.
    grey.setColor(QPalette::Window, QColor(212, 208, 200));
    panel->setPalette(grey);
    Panel1 = panel;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1, 1);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    for (const MainCommand& command : mainCommands()) {
        // Every button entry except Button1 becomes a large tool button. Button1 is the quit push
        // button and is placed separately below.
        if (command.kind == CommandKind::Button && QLatin1String(command.name) != u"Button1") {
            makeSpeedButton(command);
        }
    }
    // Daily work at the bottom, where the hand goes most often.
    QToolButton* const order[3][2] = {{LMDSpeedButton3, LMDSpeedButton2},
                                      {LMDSpeedButton1, LMDSpeedButton4},
                                      {LMDSpeedButton5, LMDSpeedButton6}};
    // Places the buttons by member, so all six must have been created above. Their screen order
    // differs from their numbers: 3 and 2 on top, 1 and 4 in the middle, 5 and 6 at the bottom.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            grid->addWidget(order[row][column], row, column);
        }
    }
    // The table must contain Button1, because its caption comes from there.
    const MainCommand* quit = findMainCommand(QStringLiteral("Button1"));
    Button1 = new QPushButton(utf8(quit->caption), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(100);
    grid->addWidget(Button1, 3, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setRowStretch(3, 0);
    wireControl(*quit, Button1);
    m_buttons.insert(QStringLiteral("Button1"), Button1);
    // Esc triggers the quit button, which does nothing while busy.
    setCancelButton(Button1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(0, 0, 4, 0);
    bottom->setSpacing(4);
    StatusBar1 = new QStatusBar(Panel2);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    bottom->addWidget(StatusBar1, 1);
    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedWidth(72);
    bottom->addWidget(ProgressBar1);
    layout->addWidget(Panel2);

    SaveDialog1 = new TFileDialogComponent(QStringLiteral("SaveDialog1"), FileDialogKind::Save, this);
    SaveDialog1->setDefaultExt(QStringLiteral("ZQV"));
    SaveDialog1->setFilter(QStringLiteral(
        "Marbo Datenaustausch|*.ZQV|CSV-Austausch|*.CSV|Protokolldateien|*.PKL|Alle Dateien|*.*"));
    SaveDialog1->setOverwritePrompt(true);
    OpenDialog1 = new TFileDialogComponent(QStringLiteral("OpenDialog1"), FileDialogKind::Open, this);
    OpenDialog1->setFilter(QStringLiteral("SQL-Dateien|*.SQL"));
    OpenDialog1->setDefaultExt(QStringLiteral("SQL"));
    LMDAboutDlg1 = new TAboutDlg(this);
    // The about dialog's custom button runs through db::guarded, like every other command.
    connect(LMDAboutDlg1, &TAboutDlg::customClicked, this,
            [this] { db::guarded([this] { LMDAboutDlg1CustomClick(); }); });
    DFFileInfo1 = new TDFFileInfo(this);
    DFFileInfo1->setObjectName(QStringLiteral("DFFileInfo1"));
}

// Walks the table in order. A Menu entry opens a new menu, and the Items and Separators after it
// go into that menu. A TopItem sits on the bar itself and ends the current menu. Items under
// Sprache1 are checkable and belong to one exclusive group.
void TomMain::buildMenus() {
    QMenu* current = nullptr;
    auto* languages = new QActionGroup(this);
    languages->setExclusive(true);
    for (const MainCommand& command : mainCommands()) {
        switch (command.kind) {
        case CommandKind::Menu: {
            current = MainMenu1->addMenu(utf8(command.caption));
            current->setObjectName(QString::fromLatin1(command.name));
            current->setToolTipsVisible(true);
            m_menus.insert(current->objectName(), current);
            m_menuActions.insert(current->objectName(), current->menuAction());
            break;
        }
        case CommandKind::TopItem: {
            current = nullptr;
            auto* action = new QAction(utf8(command.caption), this);
            action->setObjectName(QString::fromLatin1(command.name));
            MainMenu1->addAction(action);
            m_menuActions.insert(action->objectName(), action);
            wireControl(command, action);
            break;
        }
        case CommandKind::Item: {
            auto* action = new QAction(utf8(command.caption), this);
            action->setObjectName(QString::fromLatin1(command.name));
            current->addAction(action);
            m_menuActions.insert(action->objectName(), action);
            wireControl(command, action);
            if (current->objectName() == u"Sprache1") {
                action->setCheckable(true);
                languages->addAction(action);
            }
            break;
        }
        case CommandKind::Separator:
            current->addSeparator();
            break;
        case CommandKind::Button:
            break;
        }
    }
}

// The six LMDSpeedButton names are stored in their members for the grid layout. Any other button
// name still goes into m_buttons and is wired, but has no member.
QToolButton* TomMain::makeSpeedButton(const MainCommand& command) {
    auto* button = new QToolButton(Panel1);
    const QString name = QString::fromLatin1(command.name);
    button->setObjectName(name);
    button->setText(utf8(command.caption));
    button->setIcon(mainButtonIcon(name));
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setMinimumSize(150, 88);
    QFont bold = button->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    button->setFont(bold);
    QToolButton** slot = nullptr;
    if (name == u"LMDSpeedButton1") {
        slot = &LMDSpeedButton1;
    } else if (name == u"LMDSpeedButton2") {
        slot = &LMDSpeedButton2;
    } else if (name == u"LMDSpeedButton3") {
        slot = &LMDSpeedButton3;
    } else if (name == u"LMDSpeedButton4") {
        slot = &LMDSpeedButton4;
    } else if (name == u"LMDSpeedButton5") {
        slot = &LMDSpeedButton5;
    } else if (name == u"LMDSpeedButton6") {
        slot = &LMDSpeedButton6;
    }
    if (slot) {
        *slot = button;
    }
    m_buttons.insert(name, button);
    wireControl(command, button);
    return button;
}

// Connects by name rather than by the entry's address, so runCommand looks the entry up again on
// each click.
void TomMain::wireControl(const MainCommand& command, QObject* control) {
    const QString name = QString::fromLatin1(command.name);
    if (auto* action = qobject_cast<QAction*>(control)) {
        connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, name] { runCommand(name); });
    }
}

// ---- Commands -------------------------------------------------------------------

bool TomMain::isAvailable(CommandId command) const {
    return m_commands.isRegistered(command);
}

// MakerWeb and MakerMail depend only on whether an address is set, never on registration.
bool TomMain::isAvailable(const MainCommand& command) const {
    switch (command.need) {
    case Need::Nothing:
        return true;
    case Need::Command:
        return isAvailable(command.command);
    case Need::MakerWeb:
        return !makerWebAddress().isEmpty();
    case Need::MakerMail:
        return !makerMailAddress().isEmpty();
    }
    return false;
}

QString TomMain::notAvailableHint() {
    return S(60001);
}

// For Gate::Visible the rights decide whether the control shows; for other gates it always shows
// and the rights decide enabling. Example: a registered command that is not allowed is hidden but
// enabled under Gate::Visible, and visible but disabled otherwise. A hint is set only for an
// unavailable command and is cleared otherwise.
void TomMain::applyCommandStates() {
    const QString makerHint = S(60002);
    for (const MainCommand& command : mainCommands()) {
        // Entries without a name have no control to update.
        if (!command.name) {
            continue;
        }
        const QString name = QString::fromLatin1(command.name);
        const bool available = isAvailable(command);
        const bool allowed = rightsAllow(command.rights, m_appliedRights);
        // Debug1 shows only while the development environment runs, which it never does here.
        const bool visible = name != u"Debug1" && (command.gate == Gate::Visible ? allowed : true);
        const bool enabled = available && (command.gate == Gate::Visible || allowed);
        QString hint;
        if (!available) {
            hint = command.need == Need::Command ? notAvailableHint() : makerHint;
        }
        if (QAction* action = m_menuActions.value(name)) {
            action->setVisible(visible);
            action->setEnabled(enabled);
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        if (QWidget* button = m_buttons.value(name)) {
            button->setVisible(visible);
            button->setEnabled(enabled);
            button->setToolTip(hint);
            button->setStatusTip(hint);
        }
    }
}

// A Menu entry does nothing. The control's own state is checked, so a call for a hidden or
// disabled control is refused. Buttons use isHidden, so a button counts as usable even while the
// window itself is not shown. The result is true once the command ran, even if it failed inside
// guarded.
bool TomMain::runCommand(const QString& controlName) {
    const MainCommand* command = findMainCommand(controlName);
    if (!command || command->kind == CommandKind::Menu) {
        return false;
    }
    bool usable = false;
    if (const QAction* action = m_menuActions.value(controlName)) {
        usable = action->isEnabled() && action->isVisible();
    } else if (const QWidget* button = m_buttons.value(controlName)) {
        usable = button->isEnabled() && !button->isHidden();
    }
    if (!usable) {
        return false;
    }
    db::guarded([this, command] {
        if (command->handler) {
            (this->*command->handler)();
        } else if (command->need == Need::Command) {
            runRegistered(command->command);
        }
    });
    return true;
}

void TomMain::runRegistered(CommandId command) {
    m_commands.run(command);
}

QAction* TomMain::menuAction(const QString& name) const {
    return m_menuActions.value(name);
}

QMenu* TomMain::menu(const QString& name) const {
    return m_menus.value(name);
}

// While busy, formCloseQuery refuses to close and Button1Click does nothing.
void TomMain::setBusy(bool busy) {
    m_busy = busy;
}

// ---- Creation, activation, closing ----------------------------------------------

void TomMain::FormCreate() {
    // Uses the window position stored under "Menue". Without one, the window gets a default size
    // and is centred.
    setWindowName(QStringLiteral("Menue"));
    if (!loadWindowPosition()) {
        resize(453, 438);
        centreOnDesktop();
    }
    HintHidePause::install();
    SetCaption();
}

void TomMain::SetCaption() {
    setWindowTitle(S(64662));
}

void TomMain::FormActivate() {
    // Every tenth activation checks for an update, for example at counts 10, 20 and 30. A count
    // that could not be read skips the check.
    const std::optional<int> counter = countActivation();
    if (counter && *counter % 10 == 0) {
        db::guarded([this] { SucheUpdate(); });
    }
    // The Debug menu would appear here while the development environment runs; never here.
    int language = 0;
    // Only a successful read of one of the two known ids switches the language.
    if (db::guarded([&] { language = m_dm.GetSprache(); })) {
        if (language == kLanguageGerman) {
            Deutsch1Click();
        } else if (language == kLanguageEnglish) {
            English1Click();
        }
    }
    // When the user check fails, the rights stay as they were: none before the first login.
    db::guarded([this] { checkUserManagement(); });
    // Rights are read after the user check, which may have run the login or granted every right,
    // and are then applied to every control.
    m_appliedRights = rightsOf(m_dm);
    applyCommandStates();
}

// Increments zaehler by one and posts it, so a stored 9 becomes 10. Cleanup runs as a separate
// guarded step. It cancels an edit left by a failed post and closes the table only if it was
// closed before, so the table is left as it was found.
std::optional<int> TomMain::countActivation() {
    db::Table& settings = m_dm.tblVorgaben;
    // Someone else's pending edit of the settings row is not ours to post.
    if (settings.isEditing()) {
        return std::nullopt;
    }
    const bool wasOpen = settings.active();
    std::optional<int> counted;
    db::guarded(
        [&] {
            if (!wasOpen) {
                settings.open();
            }
            db::Field& zaehler = settings.fieldByName(QStringLiteral("zaehler"));
            const int next = zaehler.asInteger() + 1;
            counted = next;
            settings.edit();
            zaehler.setAsInteger(next);
            settings.post();
        },
        quietly);
    db::guarded(
        [&] {
            if (settings.isEditing()) {
                settings.cancel();
            }
            if (!wasOpen) {
                settings.close();
            }
        },
        quietly);
    return counted;
}

// With no user name yet, the login command runs if it is registered. Otherwise the warning shows
// once for the lifetime of this window, not at every activation.
void TomMain::checkUserManagement() {
    // Without an administrator every right is granted and no login is asked.
    if (m_dm.CountUserAdministrators() == 0) {
        m_dm.SetAllRights(true);
        showWarning(S(64604));
        return;
    }
    if (!m_dm.UserName.isEmpty()) {
        return;
    }
    if (isAvailable(cmd::Anmelden)) {
        runRegistered(cmd::Anmelden);
    } else if (!m_loginMissingShown) {
        // Without the login nobody gets a right: the protected commands stay locked.
        m_loginMissingShown = true;
        showWarning(S(60003));
    }
}

bool TomMain::formCloseQuery() {
    // The picture reload runs inside this window's event handling: closing under it would pull the floor
    // away.
    return !m_busy;
}

// The position is saved first. The administrator check runs inside guarded, so a database error
// cannot stop mainWindowClosed from being emitted.
void TomMain::FormClose() {
    saveWindowPosition();
    db::guarded([this] {
        if (m_dm.CountUserAdministrators() == 0) {
            showWarning(S(64605));
        }
    });
    emit mainWindowClosed();
}

// Status tips from menus and buttons go to StatusBar1 and are consumed here. An empty tip clears
// the bar only if it still shows the last hint, so a message set in the meantime by another
// command stays.
bool TomMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty()) {
            StatusBar1->showMessage(tip);
            m_tipShown = tip;
        } else if (!m_tipShown.isEmpty()) {
            // Only the hint goes away again, never a text of a maintenance command.
            if (StatusBar1->currentMessage() == m_tipShown) {
                StatusBar1->clearMessage();
            }
            m_tipShown.clear();
        }
        return true;
    }
    return ui::Form::event(event);
}

// ---- Handlers -------------------------------------------------------------------

void TomMain::SucheUpdate() {
    runRegistered(cmd::SucheUpdate);
}

// Without the lending right nothing opens. The mode is set before either command runs.
void TomMain::openDesk(bool lending) {
    if (!m_dm.Ausleihrecht) {
        showWarning(S(64602));
        return;
    }
    m_dm.LeihModus = lending ? TLeihModus::Ausleihe : TLeihModus::Rueckgabe;
    // The log window first, so that the desk opens on top of it.
    runRegistered(cmd::Protokoll);
    runRegistered(cmd::Ausleihe);
}

void TomMain::RxSpeedButton5Click() {
    openDesk(true);
}

void TomMain::RxSpeedButton6Click() {
    openDesk(false);
}

// close() still passes through formCloseQuery, which also refuses while busy.
void TomMain::Button1Click() {
    if (!m_busy) {
        close();
    }
}

// Activates again after the login, so the new user's rights are read and applied at once.
void TomMain::Anmelden1Click() {
    runRegistered(cmd::Anmelden);
    FormActivate();
}

void TomMain::Barcodesprfen1Click() {
    runRegistered(cmd::LeserBarcodesPruefen);
}

void TomMain::protokoll1Click() {
    runRegistered(cmd::Protokoll);
}

// Either the user-administration right or the settings right opens the settings; otherwise only an
// information box shows.
void TomMain::vorgaben1Click() {
    if (m_dm.UserAdminRecht || m_dm.VorgabenRecht) {
        runRegistered(cmd::Vorgaben);
    } else {
        showInfo(S(64683));
    }
}

void TomMain::Reorganisation1Click() {
    runRegistered(cmd::Reorganisation);
}

void TomMain::setManualFolder(const QString& folder) {
    manualFolderOverride = folder;
}

QString TomMain::manualFolder() {
    return manualFolderOverride.isEmpty() ? QCoreApplication::applicationDirPath() : manualFolderOverride;
}

void TomMain::Handbuchanzeigen1Click() {
    // The name is normalised to composed form, so the ü is one character however the source text
    // encodes it.
    const QString path =
        QDir(manualFolder()).filePath(utf8("Handbuch Bücherei.pdf").normalized(QString::NormalizationForm_C));
    if (!QFileInfo::exists(path)) {
        showError(S(64664));
        return;
    }
    // No reader installer is offered: nothing found in a folder is started.
    if (!sys::shell().open(path)) {
        MessageRequest request;
        request.type = MsgType::Error;
        request.text = S(64666);
        request.buttons = Cancel;
        dialogs().message(request);
    }
}

// Reads the version fields the same way countActivation does: open if needed, close if this step
// opened it. A failed read leaves the texts empty. AppVersion shows three decimals, so 2.5 appears
// as "2.500".
void TomMain::Info1Click() {
    DFFileInfo1->setFileName(QCoreApplication::applicationFilePath());
    const QString build = DFFileInfo1->IsVersionInfo() ? DFFileInfo1->FileVersion() : QString();
    QString appVersion;
    QString dbVersion;
    db::Table& settings = m_dm.tblVorgaben;
    const bool wasOpen = settings.active();
    db::guarded([&] {
        if (!wasOpen) {
            settings.open();
        }
        appVersion = QString::number(settings.fieldByName(QStringLiteral("AppVersion")).asFloat(), 'f', 3);
        dbVersion = settings.fieldByName(QStringLiteral("Version")).asString();
    });
    if (!wasOpen) {
        db::guarded([&] { settings.close(); });
    }
    const QString lineBreak = QStringLiteral("\r\n");
    // The sentence points to the mail address below it: only where one is shown.
    LMDAboutDlg1->Description =
        S(64667) + (makerMailAddress().isEmpty() ? QString() : lineBreak + lineBreak + S(64640));
    LMDAboutDlg1->Version = S(64641) + appVersion + lineBreak + S(64642) + dbVersion + lineBreak +
                            QStringLiteral("Build: ") + build + lineBreak + S(64643) +
                            GetAliasPath(TdmVudadov::AliasName()).value_or(QString());
    LMDAboutDlg1->Email = makerMailAddress();
    LMDAboutDlg1->Url = makerWebAddress();
    // The custom button works only while the system-info command is registered.
    LMDAboutDlg1->CustomAvailable = isAvailable(cmd::SystemInfo);
    LMDAboutDlg1->CustomUnavailableHint = notAvailableHint();
    LMDAboutDlg1->Execute();
}

void TomMain::LMDAboutDlg1CustomClick() {
    runRegistered(cmd::SystemInfo);
}

// A test override wins over the build macro. Only the first part of the pair is used here.
QString TomMain::makerWebAddress() {
    return makerAddresses().value_or(std::pair{QStringLiteral(KOLVU_MAKER_WEB_ADDRESS), QString()}).first;
}

// Only the second part of the pair is used here.
QString TomMain::makerMailAddress() {
    return makerAddresses().value_or(std::pair{QString(), QStringLiteral(KOLVU_MAKER_MAIL_ADDRESS)}).second;
}

void TomMain::setMakerAddresses(const QString& web, const QString& mail) {
    makerAddresses() = std::pair{web, mail};
}

void TomMain::resetMakerAddresses() {
    makerAddresses().reset();
}

void TomMain::MarboimInternet1Click() {
    if (!makerWebAddress().isEmpty()) {
        sys::shell().open(makerWebAddress());
    }
}

void TomMain::EMailanMarbo1Click() {
    if (!makerMailAddress().isEmpty()) {
        sys::shell().open(QStringLiteral("mailto:") + makerMailAddress());
    }
}

// ---- Language -------------------------------------------------------------------

void TomMain::Deutsch1Click() {
    switchLanguage(kLanguageGerman);
}

void TomMain::English1Click() {
    switchLanguage(kLanguageEnglish);
}

void TomMain::switchLanguage(int languageId) {
    Formats::setForLanguage(languageId);
    // The engine writes field texts (grids, edits) in the same formats.
    db::setTextFormats(languageId == 1033 ? db::englishTextFormats() : db::germanTextFormats());
    ui::setUiLanguage(languageId);
    // Written only when it changes: every activation applies the language.
    db::guarded([&] {
        if (m_dm.GetSprache() != languageId) {
            m_dm.SetSprache(languageId);
        }
    });
    // Texts the data module keeps are fetched after the UI language has changed.
    applyLanguage(this, languageId);
    m_dm.AusleiheText = S(64708);
    m_dm.RueckgabeText = S(64709);
    SetCaption();
    // Both entries are checked explicitly, so the check follows the language even when it came
    // from the database rather than a click.
    if (QAction* german = m_menuActions.value(QStringLiteral("Deutsch1"))) {
        german->setChecked(languageId == kLanguageGerman);
    }
    if (QAction* englishEntry = m_menuActions.value(QStringLiteral("English1"))) {
        englishEntry->setChecked(languageId == kLanguageEnglish);
    }
    // Reapplied so that the hint texts are fetched again after the switch.
    applyCommandStates();
}

} // namespace kolvu
