/*
 * Builds and runs the lending desk window. buildControls creates the widgets, binds the reader
 * fields to qryAusleih_Leser and the book fields to qryAusleih_Buch, and wires every button,
 * shortcut and scan to DeskLogic. DeskLogic holds the state: each time it emits changed, applyView
 * copies its DeskView onto the widgets, with m_applying set so that the form's own text changes
 * are not passed back as edits. The form answers DeskLogic's prompts with modal pickers and a
 * barcode prompt. Printing goes through the optional hooks in formHooks.deskPrinting, and the
 * print buttons are enabled only while the matching hook is present.
 */
#include "circulation/TfrmAusleihen.h"

#include "circulation/DeskTexts.h"
#include "circulation/Receipt.h"
#include "circulation/TfrmBarcode.h"
#include "circulation/TfrmSelectBuch.h"
#include "circulation/TfrmSelectKind.h"
#include "common/Translate.h"
#include "common/dialogs/TMenuButton.h"
#include "platform/core/Clock.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScanEdit.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBText.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstring>
#include <utility>

namespace kolvu {

namespace {

// A data field keeps its place while hidden, so that the window does not jump.
template <class W> W* keepPlace(W* widget) {
    // Without retainSizeWhenHidden a layout hands a hidden widget's space to its neighbours. With
    // it, the cell stays reserved while applyView hides the reader or book part.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    return widget;
}

// Makes a bold, mouse-selectable text bound to one field of source. A pointSize of 0 or less keeps
// the inherited size, so only the reader names (12) and the title (16) are enlarged.
ui::DBText* dbText(QWidget* parent, const char* name, db::DataSource* source, const char* field,
                   int pointSize = 0) {
    auto* text = keepPlace(new ui::DBText(source, QString::fromLatin1(field), parent));
    text->setObjectName(QString::fromLatin1(name));
    QFont font = text->font();
    font.setBold(true);
    if (pointSize > 0) {
        font.setPointSize(pointSize);
    }
    text->setFont(font);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

QMenu* printMenu(QWidget* parent, const char* name, const std::function<void(OutputMode)>& print) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    // The action names take their suffix from the menu name's last character. For PopupMenu1 they
    // become Drucken1, Vorschau1 and Bearbeiten1, and any other last character gives the suffix 2.
    // name must not be empty, since its last character is read.
    const char* const suffix = name[std::strlen(name) - 1] == '1' ? "1" : "2";
    struct Entry {
        const char* item;
        const char* caption;
        OutputMode mode;
    };
    for (const Entry& entry : {Entry{"Drucken", "&Drucken", OutputMode::Print},
                               Entry{"Vorschau", "&Vorschau", OutputMode::Vorschau},
                               Entry{"Bearbeiten", "&Bearbeiten", OutputMode::Bearbeiten}}) {
        QAction* action = menu->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.item) + QString::fromLatin1(suffix));
        // mode is captured by value so that each action keeps its own mode after the loop moves
        // on. print is copied because the std::function the caller passes does not outlive this
        // call.
        const OutputMode mode = entry.mode;
        QObject::connect(action, &QAction::triggered, parent, [print, mode] { print(mode); });
    }
    return menu;
}

} // namespace

// m_logic is built first, with this form as its DeskPrompts. The body hands the captions to the
// logic, builds the controls, connects changed and then calls applyView once, so the widgets show
// the starting view before any signal arrives.
TfrmAusleihen::TfrmAusleihen(TdmVudadov& dm, QWidget* parent)
    : ui::Form(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_logic(dm, *this),
      m_lendCaption(QStringLiteral("Ein Buch ausleihen")),
      m_returnCaption(QStringLiteral("Ein Buch zurückgeben")),
      m_printHint(QStringLiteral(
          "Klick auf den Pfeil neben dem Schalter ermöglicht die Auswahl Drucken, Vorschau, Bearbeiten.")),
      m_noPrintingHint(QStringLiteral(
          "Drucken ist noch nicht möglich: die Druckfunktion ist in dieser Version nicht eingerichtet.")) {
    setObjectName(QStringLiteral("frmAusleihen"));
    setWindowName(QStringLiteral("Ausleihe"));
    setWindowTitle(m_logic.view().caption);
    m_logic.setModeCaptions(m_lendCaption, m_returnCaption);
    buildControls();
    connect(&m_logic, &DeskLogic::changed, this, &TfrmAusleihen::applyView);
    applyView();
}

TfrmAusleihen::~TfrmAusleihen() = default;

void TfrmAusleihen::buildControls() {
    TdmVudadov& dm = m_logic.dm();
    dsKind = new db::DataSource(&dm.qryAusleih_Leser, this);
    dsKind->setObjectName(QStringLiteral("dsKind"));
    dsKind->setAutoEdit(false);
    dsBuch = new db::DataSource(&dm.qryAusleih_Buch, this);
    dsBuch->setObjectName(QStringLiteral("dsBuch"));
    dsBuch->setAutoEdit(false);

    // Top panel: the modes, each also on a function key.
    btnAusleihmodus = ui::makeButton(this, QStringLiteral("btnAusleihmodus"), QStringLiteral("&ausleihen"));
    btnRueckgabemodus =
        ui::makeButton(this, QStringLiteral("btnRueckgabemodus"), QStringLiteral("&zurückgeben"));
    btnAusleihmodus->setToolTip(QStringLiteral("Taste F2"));
    btnRueckgabemodus->setToolTip(QStringLiteral("Taste F3"));
    for (QPushButton* button : {btnAusleihmodus, btnRueckgabemodus}) {
        button->setMinimumWidth(140);
    }
    connect(btnAusleihmodus, &QPushButton::clicked, this, [this] { m_logic.btnAusleihmodusClick(); });
    connect(btnRueckgabemodus, &QPushButton::clicked, this, [this] { m_logic.btnRueckgabemodusClick(); });
    // F2 and F3 click their button only while it is enabled, so a function key never switches to a
    // mode the view has disabled.
    for (auto [key, button] :
         {std::pair{Qt::Key_F2, btnAusleihmodus}, std::pair{Qt::Key_F3, btnRueckgabemodus}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) {
                button->click();
            }
        });
    }
    auto* top = new QHBoxLayout;
    top->addWidget(btnAusleihmodus);
    top->addWidget(btnRueckgabemodus);
    top->addStretch();

    // The reader part.
    GroupBox1 = new QGroupBox(QStringLiteral("Leser"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edBarcodeKind = new ui::ScanEdit(GroupBox1);
    edBarcodeKind->setObjectName(QStringLiteral("edBarcodeKind"));
    edBarcodeKind->setMaxLength(13);
    edBarcodeKind->setPlaceholderText(QStringLiteral("Leserausweis scannen oder Namen eingeben"));
    connect(edBarcodeKind, &ui::ScanEdit::scanned, this,
            [this](const QString& text) { m_logic.edBarcodeKindExit(text); });
    DBText1 = dbText(GroupBox1, "DBText1", dsKind, "Name", 12);
    DBText2 = dbText(GroupBox1, "DBText2", dsKind, "Vorname", 12);
    DBText3 = dbText(GroupBox1, "DBText3", dsKind, "Klasse", 12);
    DBCheckBox1 = new ui::DBCheckBox(QStringLiteral("markiert"), GroupBox1);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->bind(dsKind, QStringLiteral("Markiert"));
    DBCheckBox1->setReadOnly(true);
    DBCheckBox1->setFocusPolicy(Qt::NoFocus);
    DBMemo1 = keepPlace(new ui::DBMemo(dsKind, QStringLiteral("Bemerkungen"), GroupBox1));
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setFocusPolicy(Qt::NoFocus);
    DBMemo1->setFixedHeight(48);
    Label16 = keepPlace(ui::makeLabel(GroupBox1, QStringLiteral("Label16"), {}, true));
    Label17 = keepPlace(ui::makeLabel(GroupBox1, QStringLiteral("Label17"), {}, true));
    for (QLabel* count : {Label16, Label17}) {
        QFont font = count->font();
        font.setPointSize(12);
        count->setFont(font);
    }
    edBarcodeKind->setMinimumWidth(300);
    auto* readerGrid = new QGridLayout(GroupBox1);
    readerGrid->addWidget(edBarcodeKind, 0, 0, 1, 2);
    auto* names = new QHBoxLayout;
    names->addWidget(DBText1);
    names->addWidget(DBText2);
    names->addWidget(DBText3);
    names->addStretch();
    readerGrid->addLayout(names, 0, 2, 1, 3);
    // The counts stand under their two captions, the limit under its own.
    readerGrid->addWidget(
        ui::makeLabel(GroupBox1, QStringLiteral("Label13"), QStringLiteral("bisher ausgeliehen")), 1, 0);
    readerGrid->addWidget(
        ui::makeLabel(GroupBox1, QStringLiteral("Label14"), QStringLiteral("Bücher/Schulbücher")), 2, 0);
    readerGrid->addWidget(Label16, 3, 0);
    readerGrid->addWidget(ui::makeLabel(GroupBox1, QStringLiteral("Label15"), QStringLiteral("Max. erlaubt")),
                          1, 1);
    readerGrid->addWidget(Label17, 3, 1);
    readerGrid->addWidget(DBCheckBox1, 1, 2);
    readerGrid->addWidget(DBMemo1, 1, 3, 3, 2);
    readerGrid->setColumnStretch(4, 1);
    // These are the widgets applyView shows or hides as a group. The entry fields, captions, check
    // boxes and lblReturnDate are outside these lists and stay visible.
    m_readerFields = {DBText1, DBText2, DBText3, DBMemo1, Label16, Label17};

    // The book part.
    GroupBox2 = new QGroupBox(QStringLiteral("Buch"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    edBarcodeBuch = new ui::ScanEdit(GroupBox2);
    edBarcodeBuch->setObjectName(QStringLiteral("edBarcodeBuch"));
    edBarcodeBuch->setMaxLength(13);
    edBarcodeBuch->setPlaceholderText(QStringLiteral("Barcode, ISBN oder Inventarnummer scannen"));
    edBarcodeBuch->setMinimumWidth(300);
    connect(edBarcodeBuch, &ui::ScanEdit::scanned, this,
            [this](const QString& text) { m_logic.edBarcodeBuchExit(text); });
    // textEdited comes from typing, so the logic sees each change the user makes to the book
    // entry. m_applying drops any edit that arrives while applyView is writing the view's text
    // back.
    connect(edBarcodeBuch, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_applying) {
            m_logic.edBarcodeBuchChange(text);
        }
    });
    DBText4 = dbText(GroupBox2, "DBText4", dsBuch, "Inventarnummer");
    DBText5 = dbText(GroupBox2, "DBText5", dsBuch, "Lesealter");
    DBText6 = dbText(GroupBox2, "DBText6", dsBuch, "Name");
    DBText7 = dbText(GroupBox2, "DBText7", dsBuch, "Vorname");
    DBText8 = dbText(GroupBox2, "DBText8", dsBuch, "Titel", 16);
    DBText8->setWordWrap(true);
    DBText9 = dbText(GroupBox2, "DBText9", dsBuch, "Verlag");
    lblReturnDate = ui::makeLabel(GroupBox2, QStringLiteral("lblReturnDate"), {}, true);
    auto* bookGrid = new QGridLayout(GroupBox2);
    bookGrid->addWidget(edBarcodeBuch, 0, 0, 1, 2);
    bookGrid->addWidget(DBText8, 1, 0, 1, 4);
    bookGrid->addWidget(ui::makeLabel(GroupBox2, QStringLiteral("Label6"), QStringLiteral("Autor Name")), 2,
                        0);
    auto* author = new QHBoxLayout;
    author->addWidget(DBText6);
    author->addWidget(DBText7);
    author->addStretch();
    bookGrid->addLayout(author, 2, 1);
    bookGrid->addWidget(ui::makeLabel(GroupBox2, QStringLiteral("Label9"), QStringLiteral("Verlag")), 3, 0);
    bookGrid->addWidget(DBText9, 3, 1);
    bookGrid->addWidget(ui::makeLabel(GroupBox2, QStringLiteral("Label4"), QStringLiteral("Inv.Nr.")), 4, 0);
    bookGrid->addWidget(DBText4, 4, 1);
    bookGrid->addWidget(ui::makeLabel(GroupBox2, QStringLiteral("Label5"), QStringLiteral("Lesealter")), 5,
                        0);
    bookGrid->addWidget(DBText5, 5, 1);
    bookGrid->addWidget(
        ui::makeLabel(GroupBox2, QStringLiteral("Label10"), QStringLiteral("Rückgabedatum:"), true), 6, 0);
    bookGrid->addWidget(lblReturnDate, 6, 1);

    GroupBox3 = new QGroupBox(QStringLiteral(" Antolin "), GroupBox2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    DBCheckBox2 = new ui::DBCheckBox(QStringLiteral("gelistet"), GroupBox3);
    DBCheckBox2->setObjectName(QStringLiteral("DBCheckBox2"));
    DBCheckBox2->bind(dsBuch, QStringLiteral("Antolin"));
    // The Antolin column holds text, so the box is mapped through the values J and N rather than a
    // boolean.
    DBCheckBox2->setValues(QStringLiteral("J"), QStringLiteral("N"));
    DBCheckBox2->setReadOnly(true);
    DBCheckBox2->setFocusPolicy(Qt::NoFocus);
    DBEdit14 = new ui::DBEdit(dsBuch, QStringLiteral("Antolin_Seit"), GroupBox3);
    DBEdit14->setObjectName(QStringLiteral("DBEdit14"));
    DBEdit15 = new ui::DBEdit(dsBuch, QStringLiteral("Antolingelesen"), GroupBox3);
    DBEdit15->setObjectName(QStringLiteral("DBEdit15"));
    for (ui::DBEdit* edit : {DBEdit14, DBEdit15}) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setMaximumWidth(110);
    }
    auto* antolin = new QGridLayout(GroupBox3);
    antolin->addWidget(DBCheckBox2, 0, 0, 1, 2);
    antolin->addWidget(ui::makeLabel(GroupBox3, QStringLiteral("Label11"), QStringLiteral("Erstaufnahme")), 1,
                       0);
    antolin->addWidget(DBEdit14, 1, 1);
    antolin->addWidget(ui::makeLabel(GroupBox3, QStringLiteral("Label12"), QStringLiteral("Lesehäufigkeit")),
                       2, 0);
    antolin->addWidget(DBEdit15, 2, 1);
    // The Antolin box sits to the right of the details and spans rows 2 to 6 of column 3, while
    // column 2 takes the spare width.
    bookGrid->addWidget(GroupBox3, 2, 3, 5, 1, Qt::AlignTop);
    bookGrid->setColumnStretch(2, 1);
    m_bookFields = {DBText4, DBText5, DBText6, DBText7, DBText8, DBText9};

    // Bottom panel.
    btnAusleiheSpeichern =
        ui::makeButton(this, QStringLiteral("btnAusleiheSpeichern"), QStringLiteral("Ausleihe &bestätigen"));
    btnRueckgabeSpeichern =
        ui::makeButton(this, QStringLiteral("btnRueckgabeSpeichern"), QStringLiteral("&Rückgabe bestätigen"));
    connect(btnAusleiheSpeichern, &QPushButton::clicked, this, &TfrmAusleihen::confirmLend);
    connect(btnRueckgabeSpeichern, &QPushButton::clicked, this, &TfrmAusleihen::confirmReturn);
    PopupMenu1 = printMenu(this, "PopupMenu1", [this](OutputMode mode) { printLeihschein(mode); });
    PopupMenu2 = printMenu(this, "PopupMenu2", [this](OutputMode mode) { printBeleg(mode); });
    MenuButton1 = new TMenuButton(this);
    MenuButton1->setObjectName(QStringLiteral("MenuButton1"));
    MenuButton1->MainButton->setText(QStringLiteral("&Leihschein"));
    MenuButton1->setPopupMenu(PopupMenu1);
    // A click on the main part prints at once. Preview and edit are reached only through the popup
    // menu behind the arrow part.
    connect(MenuButton1->MainButton, &QPushButton::clicked, this,
            [this] { printLeihschein(OutputMode::Print); });
    connect(MenuButton1->MenuButton, &QPushButton::clicked, MenuButton1, &TMenuButton::MenuButtonClick);
    MenuButton2 = new TMenuButton(this);
    MenuButton2->setObjectName(QStringLiteral("MenuButton2"));
    MenuButton2->MainButton->setText(QStringLiteral("B&eleg"));
    MenuButton2->setPopupMenu(PopupMenu2);
    connect(MenuButton2->MainButton, &QPushButton::clicked, this, [this] { printBeleg(OutputMode::Print); });
    connect(MenuButton2->MenuButton, &QPushButton::clicked, MenuButton2, &TMenuButton::MenuButtonClick);
    Button4 = ui::makeButton(this, QStringLiteral("Button4"), QStringLiteral("abbre&chen"));
    connect(Button4, &QPushButton::clicked, this, [this] { close(); });
    setCancelButton(Button4);
    // Reached by Tab, but a click leaves the focus in the entry field for the next scan.
    for (QPushButton* button : {btnAusleihmodus, btnRueckgabemodus, btnAusleiheSpeichern,
                                btnRueckgabeSpeichern, MenuButton1->MainButton, MenuButton1->MenuButton,
                                MenuButton2->MainButton, MenuButton2->MenuButton, Button4}) {
        button->setFocusPolicy(Qt::TabFocus);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnAusleiheSpeichern);
    bottom->addWidget(btnRueckgabeSpeichern);
    bottom->addStretch();
    bottom->addWidget(MenuButton1);
    bottom->addWidget(MenuButton2);
    bottom->addStretch();
    bottom->addWidget(Button4);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2, 1);
    layout->addLayout(bottom);
    resize(720, 520);
    // enablePrinting runs last because it reads MenuButton1 and MenuButton2, which exist only from
    // this point on.
    enablePrinting();
}

// ---- The view ------------------------------------------------------------------

void TfrmAusleihen::applyView() {
    // Copies the whole DeskView onto the widgets. It runs in the constructor, on every changed
    // signal and after each activation, so running it twice for the same view must change nothing.
    const DeskView& v = m_logic.view();
    m_applying = true;
    setWindowTitle(v.caption);
    for (QWidget* field : m_readerFields) {
        field->setVisible(v.readerPartShown);
    }
    for (QWidget* field : m_bookFields) {
        field->setVisible(v.bookPartShown);
    }
    // Text is written only when it differs, because setText would move the cursor and clear the
    // undo history of a field the user is typing in.
    if (edBarcodeKind->text() != v.readerEntry) {
        edBarcodeKind->setText(v.readerEntry);
    }
    if (edBarcodeBuch->text() != v.bookEntry) {
        edBarcodeBuch->setText(v.bookEntry);
    }
    edBarcodeKind->setEnabled(v.readerEntryEnabled);
    // An enabled reader entry gets a white base. A disabled one gets the disabled window colour of
    // the application palette, so it reads as locked.
    QPalette palette = edBarcodeKind->palette();
    palette.setColor(QPalette::Base, v.readerEntryEnabled ? QColor(Qt::white)
                                                          : QApplication::palette().color(QPalette::Disabled,
                                                                                          QPalette::Window));
    edBarcodeKind->setPalette(palette);
    btnAusleihmodus->setEnabled(v.lendModeEnabled);
    btnRueckgabemodus->setEnabled(v.returnModeEnabled);
    btnAusleiheSpeichern->setEnabled(v.confirmLendEnabled);
    btnRueckgabeSpeichern->setEnabled(v.confirmReturnEnabled);
    Label16->setText(v.countsText);
    Label17->setText(v.limitText);
    lblReturnDate->setText(v.returnDateText);
    // focusRequest acts as a request number: focus moves only when it differs from the last one
    // applied. m_appliedFocus starts at -1, so the first view's request is applied. Once request 3
    // has been applied, another applyView for request 3 (from formActivate, say) leaves the focus
    // where the user put it.
    if (v.focusRequest != m_appliedFocus) {
        m_appliedFocus = v.focusRequest;
        // A reader request falls back to the book entry while the reader entry is disabled, and
        // DeskField::None moves nothing.
        if (v.focus == DeskField::Reader && edBarcodeKind->isEnabled()) {
            edBarcodeKind->setFocus();
        } else if (v.focus != DeskField::None) {
            edBarcodeBuch->setFocus();
        }
    }
    m_applying = false;
}

// ---- Life cycle ------------------------------------------------------------------

void TfrmAusleihen::formCreate() {
    loadWindowPosition();
}

void TfrmAusleihen::formShow() {
    m_logic.FormShow();
}

void TfrmAusleihen::formActivate() {
    // The order matters. The logic reacts to activation first, then applyLanguage may reset texts
    // and tooltips, enablePrinting restores the print hints, and applyView restores the view's
    // texts last.
    m_logic.FormActivate();
    applyLanguage(this, m_logic.dm().GetSprache());
    enablePrinting();
    // The program's own texts win over the design texts the translation put back.
    applyView();
}

// Follows applyView's focus rule, except that with DeskField::None the book entry is chosen rather
// than nothing.
ui::ScanEdit* TfrmAusleihen::waitingField() const {
    if (m_logic.view().focus == DeskField::Reader && edBarcodeKind->isEnabled()) {
        return edBarcodeKind;
    }
    return edBarcodeBuch;
}

void TfrmAusleihen::keyPressEvent(QKeyEvent* event) {
    // A code typed while a button has the focus still reaches the entry field the desk waits on.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    // Only a printable first character is redirected. Tab, Enter and Escape have non-printable
    // text and F2 has none, so they keep their usual meaning.
    if (modifiers == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
        ui::ScanEdit* field = waitingField();
        if (field->isEnabled() && focusWidget() != field) {
            field->setFocus(Qt::OtherFocusReason);
            // A copy of the key is sent once the field has the focus, so the first character of
            // the code is not lost. Returning then consumes the original event.
            QKeyEvent typed(event->type(), event->key(), event->modifiers(), text, event->isAutoRepeat(),
                            event->count());
            QCoreApplication::sendEvent(field, &typed);
            return;
        }
    }
    ui::Form::keyPressEvent(event);
}

void TfrmAusleihen::formClose() {
    saveWindowPosition();
    m_logic.FormClose();
}

ui::ModalResult TfrmAusleihen::showDeskModal() {
    // A desk already open without blocking is hidden so that showModal can show it again as a
    // modal window. One already shown modally is left as it is.
    if (isVisible() && !isShownModally()) {
        hide();
    }
    // The readers form lends to its own reader: a copy handed over earlier no longer waits.
    m_logic.endHandOver();
    return showModal();
}

// ---- Buttons ---------------------------------------------------------------------

void TfrmAusleihen::confirmLend() {
    // A code still in the field is looked up and checked first; that lends it.
    if (!edBarcodeBuch->text().trimmed().isEmpty()) {
        // The save handler is not called in this case. Only an empty book entry lets the button
        // reach the logic's save.
        edBarcodeBuch->finishEntry();
        return;
    }
    db::guarded([this] { m_logic.btnAusleiheSpeichernClick(); });
}

// Same order as confirmLend: a code still in the book entry is finished first, and the return is
// confirmed only when the entry is empty.
void TfrmAusleihen::confirmReturn() {
    if (!edBarcodeBuch->text().trimmed().isEmpty()) {
        edBarcodeBuch->finishEntry();
        return;
    }
    db::guarded([this] { m_logic.btnRueckgabeSpeichernClick(); });
}

// ---- Printing --------------------------------------------------------------------

void TfrmAusleihen::setLendCaption(const QString& caption) {
    // The logic always receives both captions together, so changing one resends the other
    // unchanged.
    m_lendCaption = caption;
    m_logic.setModeCaptions(m_lendCaption, m_returnCaption);
}

void TfrmAusleihen::setReturnCaption(const QString& caption) {
    m_returnCaption = caption;
    m_logic.setModeCaptions(m_lendCaption, m_returnCaption);
}

void TfrmAusleihen::setPrintHint(const QString& hint) {
    m_printHint = hint;
    enablePrinting();
}

void TfrmAusleihen::setNoPrintingHint(const QString& hint) {
    m_noPrintingHint = hint;
    enablePrinting();
}

// Each print button depends on its own hook, Leihschein on PrintLeihschein and Beleg on
// PrintReport. Both stay disabled while no hooks are registered. The hint is set on the widget and
// on both halves, so the same text shows over either part.
void TfrmAusleihen::enablePrinting() {
    const DeskPrintHooks* hooks = m_logic.dm().formHooks.deskPrinting.get();
    const bool slip = hooks && hooks->PrintLeihschein;
    const bool receipt = hooks && hooks->PrintReport;
    MenuButton1->setEnabled(slip);
    MenuButton2->setEnabled(receipt);
    for (TMenuButton* button : {MenuButton1, MenuButton2}) {
        const QString tip = button->isEnabled() ? m_printHint : m_noPrintingHint;
        button->setToolTip(tip);
        button->MainButton->setToolTip(tip);
        button->MenuButton->setToolTip(tip);
    }
}

// Prints for m_logic.LeserId, the reader currently at the desk, and sends any error to the sink
// from desk::showErrorSink.
void TfrmAusleihen::printLeihschein(OutputMode mode) {
    db::guarded(
        [&] {
            m_logic.dm().formHooks.deskPrinting.call(&DeskPrintHooks::PrintLeihschein, this, m_logic.LeserId,
                                                     mode);
        },
        desk::showErrorSink());
}

void TfrmAusleihen::printBeleg(OutputMode mode) {
    db::guarded([&] { PrintBeleg(this, m_logic.LeserId, mode); }, desk::showErrorSink());
}

// Returns false without touching qryDrucken when no PrintReport hook is present. Otherwise the
// query is opened before the hook runs, because the template reads its rows from it. The query's
// date and the Datum variable both come from Clock::today().
bool TfrmAusleihen::PrintBeleg(QWidget* sender, int kindId, OutputMode mode) {
    TdmVudadov& dm = m_logic.dm();
    const DeskPrintHooks* hooks = dm.formHooks.deskPrinting.get();
    if (!hooks || !hooks->PrintReport) {
        return false;
    }
    // A copy: printing may end the printing form, which clears the registration.
    const auto print = hooks->PrintReport;
    fillReceiptQuery(dm, kindId);
    print(sender, receiptTemplate(dm), receiptVariables(Clock::today(), kindId), mode);
    return true;
}

// ---- Pickers and prompts -----------------------------------------------------------

bool TfrmAusleihen::selectReader(db::Query& readers) {
    // The picker lives only for this call. The result is its Ausgewaehlt flag, read after the
    // modal dialog has closed.
    TfrmSelectKind picker(m_logic.dm(), readers);
    picker.showModal();
    return picker.Ausgewaehlt;
}

bool TfrmAusleihen::selectCopy(db::Query& copies) {
    TfrmSelectBuch picker(m_logic.dm(), copies);
    picker.showModal();
    return picker.Ausgewaehlt;
}

// Returns whatever Edit1 holds once the prompt closes, without checking how it was closed, so the
// caller must handle empty text itself.
QString TfrmAusleihen::askBarcode() {
    TfrmBarcode prompt(m_logic.dm());
    prompt.showModal();
    return prompt.Edit1->text();
}

// The desk does not edit the new copy itself. It emits copyToComplete on the data module, and
// whatever is connected there takes over.
void TfrmAusleihen::editNewCopy(int buchId) {
    emit m_logic.dm().copyToComplete(buchId);
}

} // namespace kolvu
