/*
 * Builds a modal query dialog: a fixed three-column header, a scrollable area of rows, and a
 * bottom bar with OK, clear, an AND/OR choice, help and cancel. Callers lay out each row with
 * addCaption and then either addOperatorBox plus one value builder (edit, date, combo) or a check
 * box or radio group, and finish with finishRows. Each row is recorded in m_rows, which every
 * later lookup walks in order. Picking an operator reshapes a row's value column, splitting it in
 * two or swapping a date field for a plain edit, while leaving a field fills or clears the
 * operator and queues a deferred check. OK reads all rows through queryRows and builds the query
 * text, and m_checking blocks re-entry while a message box is open.
 */
#include "catalogue/TQueryForm.h"

#include "catalogue/QueryControls.h"
#include "catalogue/QueryEntry.h"
#include "catalogue/TQDateEdit.h"
#include "platform/core/DialogService.h"
#include "platform/core/Text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// Returns a line edit's text or a combo box's current text. Any other control, null included
// (qobject_cast of null is null), yields an empty string, so check boxes, radio groups and absent
// second fields all read as empty.
QString lineText(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    return {};
}

} // namespace

TQueryHeader::TQueryHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(new QStandardItemModel(0, 3, this)) {
    // The header draws from its own model of zero rows and three columns, owned by the header.
    // Captions and alignment live in that model's header data.
    setModel(m_model);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(true);
    setSections({utf8("Feldname"), utf8("Operator"), utf8("Suchbegriff")});
    setMinimumSectionSize(20);
    resizeSection(0, 70);
    resizeSection(1, 85);
    resizeSection(2, 700);
}

// Reads the captions back from the model, one per model column, so the list has as many entries as
// the model has columns.
QStringList TQueryHeader::sections() const {
    QStringList captions;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        captions << m_model->headerData(i, Qt::Horizontal).toString();
    }
    return captions;
}

// captions.value(i) gives an empty string past the end of the list, so a short list blanks the
// remaining columns and extra entries are ignored. The first two columns are centred and the third
// is left-aligned.
void TQueryHeader::setSections(const QStringList& captions) {
    for (int i = 0; i < m_model->columnCount(); ++i) {
        m_model->setHeaderData(i, Qt::Horizontal, captions.value(i));
        m_model->setHeaderData(i, Qt::Horizontal,
                               QVariant::fromValue(i < 2 ? Qt::AlignCenter : Qt::AlignLeft),
                               Qt::TextAlignmentRole);
    }
}

TQueryForm::TQueryForm(QWidget* parent) : ui::Form(parent, Qt::Dialog) {
    setObjectName(utf8("QueryForm"));
    setWindowTitle(utf8("Abfrageformular"));
    // BitBtn1Click joins these lines with newlines into one help message, and the empty entries
    // become blank lines.
    m_helpText = {
        utf8("Die erweiteret Suche bietet Ihnen folgende Eingabemöglichkeiten:"),
        utf8(""),
        utf8("Suchtyp UND / ODER: "),
        utf8("Wählen Sie hier UND, wenn nur Bücher gefunden werden sollen, auf die alle eingegebenen "
             "Suchbegriffe "
             "zutreffen."),
        utf8("Wählen Sie ODER, wenn Bücher gefunden werden sollen, auf die mindestens ein Suchbegriff "
             "zutrifft."),
        utf8(""),
        utf8("Medientyp:"),
        utf8("Hier muss derzeit leider noch die Nummer des Typs eingegeben werden:"),
        utf8("2=Buch"),
        utf8("3=CD"),
        utf8("4=DVD"),
        utf8("5=Video-Kassette"),
        utf8("Mit einer Suche \"< 1\" finden Sie alle Daten, bei denen kein Medientyp eingegeben ist."),
        utf8("Alle Medientypen können Sie unter Extras -> Vorgaben bearbeiten nachschlagen."),
        utf8(""),
        utf8("Für die Suchfelder \"ist Schulbuch\" und \"Antolinbuch\" geben Sie den Buchstaben T ein, um "
             "alle "
             "Bücher zu finden, auf die das Kriterium zutrifft und F für alle Bücher bei denen es nicht "
             "zutrifft."),
    };
    // Shown by showProblem when the build reports a MissingBound problem.
    m_rangeText = utf8("Für „zwischen“ und „nicht zwischen“ geben Sie bitte beide Werte an.");

    // Three panels are stacked with no margins or spacing. Only the middle one gets stretch factor
    // 1, so a taller window only enlarges the scroll area.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(utf8("TopPanel"));
    TopPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(1, 1, 1, 1);
    QueryHeader = new TQueryHeader(TopPanel);
    QueryHeader->setObjectName(utf8("QueryHeader"));
    // Fixing the height at the size hint keeps the header from growing with the window.
    QueryHeader->setFixedHeight(QueryHeader->sizeHint().height());
    top->addWidget(QueryHeader);
    layout->addWidget(TopPanel);

    MidPanel = new QFrame(this);
    MidPanel->setObjectName(utf8("MidPanel"));
    auto* mid = new QVBoxLayout(MidPanel);
    mid->setContentsMargins(0, 0, 0, 0);
    FldScrollBox = new QScrollArea(MidPanel);
    FldScrollBox->setObjectName(utf8("FldScrollBox"));
    // With resizing off, FldArea keeps the size that finishRows and FormResize give it, and the
    // scroll area scrolls once that size exceeds the viewport.
    FldScrollBox->setWidgetResizable(false);
    FldScrollBox->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget on the next lines hands it to the scroll area, which
    // then owns it.
    FldArea = new QWidget();
    FldArea->setObjectName(utf8("FldArea"));
    FldScrollBox->setWidget(FldArea);
    mid->addWidget(FldScrollBox);
    layout->addWidget(MidPanel, 1);

    BottomPanel = new QFrame(this);
    BottomPanel->setObjectName(utf8("BottomPanel"));
    BottomPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* bottom = new QHBoxLayout(BottomPanel);
    BBOk = new QPushButton(utf8("&OK"), BottomPanel);
    BBOk->setObjectName(utf8("BBOk"));
    BBOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BBClearForm = new QPushButton(utf8("&Formular leeren"), BottomPanel);
    BBClearForm->setObjectName(utf8("BBClearForm"));
    BBClearForm->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    rgTyp = new QGroupBox(utf8("Suchtyp"), BottomPanel);
    rgTyp->setObjectName(utf8("rgTyp"));
    rgTyp->setToolTip(utf8("Verwenden Sie UND, wenn alle Suchbegriffe zutreffen müssen.\n"
                           "Verwenden Sie ODER, wenn mindestens ein Begriff passen muss."));
    auto* typ = new QHBoxLayout(rgTyp);
    typ->setContentsMargins(6, 2, 6, 2);
    rgTypUnd = new QRadioButton(utf8("UND"), rgTyp);
    rgTypUnd->setObjectName(utf8("rgTypUnd"));
    rgTypOder = new QRadioButton(utf8("ODER"), rgTyp);
    rgTypOder->setObjectName(utf8("rgTypOder"));
    // AND is the choice that is checked when the form opens.
    rgTypUnd->setChecked(true);
    typ->addWidget(rgTypUnd);
    typ->addWidget(rgTypOder);
    BitBtn1 = new QPushButton(utf8("&Hilfe"), BottomPanel);
    BitBtn1->setObjectName(utf8("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    BBCancel = new QPushButton(utf8("&Abbrechen"), BottomPanel);
    BBCancel->setObjectName(utf8("BBCancel"));
    BBCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    bottom->addWidget(BBOk);
    bottom->addWidget(BBClearForm);
    bottom->addWidget(rgTyp);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BBCancel);
    layout->addWidget(BottomPanel);

    setDefaultButton(BBOk);
    setCancelButton(BBCancel);
    connect(BBOk, &QPushButton::clicked, this, &TQueryForm::BBOkClick);
    connect(BBCancel, &QPushButton::clicked, this, &TQueryForm::BBCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TQueryForm::BitBtn1Click);
    connect(BBClearForm, &QPushButton::clicked, this, &TQueryForm::ClearForm);
    // The AND/OR choice is not stored on the form; each click only reports rlAnd or rlOr through
    // relationshipClicked to whoever listens.
    connect(rgTypUnd, &QRadioButton::clicked, this, [this] { emit relationshipClicked(rlAnd); });
    connect(rgTypOder, &QRadioButton::clicked, this, [this] { emit relationshipClicked(rlOr); });
}

// ---------------------------------------------------------------- building the rows

QLabel* TQueryForm::addCaption(const QString& text, int top) {
    // Captions sit at x 5, two pixels below the row top. Plain-text format shows field names
    // literally even if they contain markup characters.
    auto* label = new QLabel(text, FldArea);
    label->setTextFormat(Qt::PlainText);
    label->move(5, top + 2);
    label->adjustSize();
    label->show();
    return label;
}

TOpComboBox* TQueryForm::addOperatorBox(QLabel* caption, db::FieldType type, OperatorSet set, int top) {
    auto* box = new TOpComboBox(FldArea);
    // The operators offered depend on the field type, the operator set and the query and operator
    // settings. The shown names and their codes are parallel lists, both kept on the box.
    const OperatorList list =
        operatorList(type, set, settings.queryType, settings.opType, settings.sqlOptions);
    box->addItems(list.shown);
    box->OperatorCodes = list.codes;
    // As many visible items as entries, so the drop-down never needs to scroll.
    box->setMaxVisibleItems(int(list.shown.size()));
    // Each operator box starts empty. ValueExit fills in a default operator once a value is typed.
    box->setOperatorText(QString());
    box->setGeometry(captionWidth, top, operatorWidth, box->sizeHint().height());
    // Measures the widest operator name so the drop-down can be wider than the narrow operator
    // column. The extra 24 pixels leave room beside the text.
    int widest = 0;
    for (const QString& shown : list.shown) {
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(shown));
    }
    box->view()->setMinimumWidth(widest + 24);
    if (settings.showFieldHints) {
        box->setToolTip(operatorHint());
    }
    box->PromptLabel = caption;
    // Typed and picked changes both go to OperatorChange. The flag lets typing keep the focus in
    // the box, whereas a pick moves it on to the value field.
    connect(box, &TOpComboBox::typed, this, [this, box] { OperatorChange(box, true); });
    connect(box, &TOpComboBox::picked, this, [this, box] { OperatorChange(box, false); });
    // The filter lets eventFilter highlight this box's caption while the box has focus.
    box->installEventFilter(this);
    box->show();
    // The row records the caption and box with no value. The value field is attached to the box
    // itself as ValueControl by placeInRow.
    m_rows.push_back({caption, box, nullptr});
    return box;
}

void TQueryForm::placeValue(QWidget* control, int left, int top, int width) {
    // Width is clamped to at least 20 pixels, and the height is taken from the control's size
    // hint.
    control->setGeometry(left, top, std::max(width, 20), control->sizeHint().height());
}

int TQueryForm::fullWidth(QWidget* control) const {
    // The width from the control's left edge to 45 pixels short of the window's right edge, never
    // below 20. For example, a window 800 wide and a control at x 250 give 505.
    return std::max(width() - control->x() - 45, 20);
}

void TQueryForm::connectValue(QWidget* control) {
    // Focus changes of value fields reach eventFilter through this filter. A radio group's buttons
    // are filtered too, because the focus lands on the buttons rather than on the group.
    control->installEventFilter(this);
    if (auto* radio = qobject_cast<TQRadioGroup*>(control)) {
        for (QAbstractButton* button : radio->buttons()) {
            button->installEventFilter(this);
        }
    }
    // Every builder sets the tooltip before calling here, so turning hints off removes the hint it
    // just gave.
    if (!settings.showFieldHints) {
        control->setToolTip(QString());
    }
}

// Entering and leaving the rows' controls; a drop-down list opening is
// neither, nor is another window coming to the front.
bool TQueryForm::eventFilter(QObject* watched, QEvent* event) {
    // Only focus-in and focus-out are handled. Every path still hands the event to the base
    // filter, so nothing is consumed here.
    const bool in = event->type() == QEvent::FocusIn;
    if (!in && event->type() != QEvent::FocusOut) {
        return ui::Form::eventFilter(watched, event);
    }
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus lost to a drop-down popup or to another window does not count as leaving the row.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        return ui::Form::eventFilter(watched, event);
    }
    // An operator box highlights its own caption directly and never goes through ValueEnter or
    // ValueExit.
    if (auto* box = qobject_cast<TOpComboBox*>(watched)) {
        setCaptionColour(box->PromptLabel, in);
    } else if (auto* widget = qobject_cast<QWidget*>(watched)) {
        // A radio group is entered and left as a whole, not button by button.
        QWidget* control = widget;
        // For a button inside a radio group, the group stands in as the control.
        if (auto* radio = qobject_cast<TQRadioGroup*>(widget->parentWidget())) {
            control = radio;
            QWidget* next = QApplication::focusWidget();
            // next is the widget holding focus now. If it is another part of the same group, the
            // group is not being left and no exit is reported.
            if (!in && next && next != widget && radio->isAncestorOf(next)) {
                return ui::Form::eventFilter(watched, event);
            }
        }
        if (in) {
            ValueEnter(control);
        } else {
            ValueExit(control);
        }
    }
    return ui::Form::eventFilter(watched, event);
}

// A value field in the value column of its row, as wide as the window lets it be.
void TQueryForm::placeInRow(QWidget* control, TQFieldInfo& info, TOpComboBox* box, db::FieldType type,
                            const QString& fieldName, const QString& hint, int top) {
    // control and info are the same object, passed once as a widget and once as its field info.
    info.FieldName = fieldName;
    info.FieldType = type;
    control->setToolTip(hint);
    // The value field starts in the value column and reaches to 45 pixels short of the window's
    // right edge.
    placeValue(control, valueLeft, top, width() - valueLeft - 45);
    connectValue(control);
    control->show();
    // The second half of a date range is built with a null box, so it never replaces the first
    // half as the box's ValueControl.
    if (box) {
        box->ValueControl = control;
    }
}

TQEdit* TQueryForm::addEdit(TOpComboBox* box, db::FieldType type, const QString& fieldName,
                            const QString& hint, int top) {
    auto* edit = new TQEdit(FldArea);
    placeInRow(edit, *edit, box, type, fieldName, hint, top);
    return edit;
}

TQDateEdit* TQueryForm::addDateEdit(TOpComboBox* box, db::FieldType type, const QString& fieldName,
                                    const QString& editFormat, const QString& hint, int top) {
    auto* date = new TQDateEdit(FldArea);
    date->CalDateFormat = settings.calDateFormat;
    date->CalDateTimeFormat = settings.calDateTimeFormat;
    date->DateFormat = settings.dateFormat;
    date->DateTimeFormat = settings.dateTimeFormat;
    date->EditFormat = editFormat;
    // ShowTime is only decided for DateTime fields. A format of 11 or more characters is taken to
    // include a time: "dd.MM.yyyy" (10) shows the date only, while "dd.MM.yyyy hh:mm" (16) shows
    // the time too. An empty editFormat falls back to settings.dateTimeFormat.
    if (type == db::FieldType::DateTime) {
        date->ShowTime = (editFormat.isEmpty() ? settings.dateTimeFormat : editFormat).size() >= 11;
    }
    // Refreshed only after every format and ShowTime are set.
    date->refreshFormatHint();
    placeInRow(date, *date, box, type, fieldName, hint, top);
    return date;
}

TQComboBox* TQueryForm::addComboBox(TOpComboBox* box, db::FieldType type, const QString& fieldName,
                                    const QStringList& items, const QString& hint, int top) {
    auto* combo = new TQComboBox(FldArea);
    combo->addItems(items);
    // No item is selected and the edit text is blank, so an untouched combo reads as empty and
    // leaves the operator unset.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    placeInRow(combo, *combo, box, type, fieldName, hint, top);
    return combo;
}

TQCheckBox* TQueryForm::addCheckBox(QLabel* caption, db::FieldType type, const QString& fieldName,
                                    const QString& checked, const QString& unchecked, const QString& hint,
                                    int top) {
    auto* check = new TQCheckBox(FldArea);
    check->FieldName = fieldName;
    check->FieldType = type;
    check->ValueChecked = checked;
    check->ValueUnchecked = unchecked;
    check->setToolTip(hint);
    // Check boxes have no operator box, so they sit in the operator column at captionWidth.
    check->move(captionWidth, top);
    check->adjustSize();
    connectValue(check);
    check->show();
    // The buddy lets the caption's mnemonic move focus to the check box. The row records the check
    // box as its value, which ValueEnter and ValueExit match against.
    caption->setBuddy(check);
    m_rows.push_back({caption, nullptr, check});
    return check;
}

TQRadioGroup* TQueryForm::addRadioGroup(QLabel* caption, db::FieldType type, const QString& fieldName,
                                        const QStringList& items, const QStringList& values,
                                        const QString& hint, int top) {
    auto* radio = new TQRadioGroup(FldArea);
    radio->FieldName = fieldName;
    radio->FieldType = type;
    radio->setItems(items);
    radio->Values = values;
    // Starts with no item selected.
    radio->setItemIndex(-1);
    radio->setToolTip(hint);
    // The height allows point size + 4 per item plus 20, or the size hint if that is larger. For
    // example, 3 items at 9 points give 3 × 13 + 20 = 59. The point size is floored at 6, and the
    // width is at least 40.
    const int points = std::max(font().pointSize(), 6);
    radio->setGeometry(captionWidth, top, std::max(width() - captionWidth - 45, 40),
                       std::max(int(items.size()) * (points + 4) + 20, radio->sizeHint().height()));
    connectValue(radio);
    radio->show();
    caption->setBuddy(radio);
    m_rows.push_back({caption, nullptr, radio});
    return radio;
}

void TQueryForm::finishRows(int rowsHeight) {
    // Must be called after the last row is added. Later, FormResize only ever widens FldArea and
    // keeps its height.
    m_rowsHeight = rowsHeight;
    // As wide as the value column reaches: the vertical scroll bar fits beside it.
    FldArea->resize(valueLeft + valueWidth + 10, rowsHeight + 5);
}

void TQueryForm::refreshFormatHints() {
    // Covers every date field under FldArea, including second halves and date fields hidden in
    // list mode.
    for (TQDateEdit* date : FldArea->findChildren<TQDateEdit*>()) {
        date->refreshFormatHint();
    }
}

// ---------------------------------------------------------------- editing the rows

TOpComboBox* TQueryForm::operatorBoxOf(QWidget* control) const {
    // Finds the operator box whose first or second value field is control, by a linear scan. Check
    // boxes, radio groups, released fields and null all give null.
    if (!control) {
        return nullptr;
    }
    for (const Row& row : m_rows) {
        if (row.box && (row.box->ValueControl == control || row.box->SecondControl == control)) {
            return row.box;
        }
    }
    return nullptr;
}

std::vector<TOpComboBox*> TQueryForm::operatorBoxes() const {
    // Boxes are returned in row order; rows without a box are skipped.
    std::vector<TOpComboBox*> boxes;
    for (const Row& row : m_rows) {
        if (row.box) {
            boxes.push_back(row.box);
        }
    }
    return boxes;
}

void TQueryForm::setCaptionColour(QLabel* caption, bool highlighted) {
    if (!caption) {
        return;
    }
    // Changes only the text colour on a copy of the caption's palette. Unhighlighting restores the
    // form's own text colour.
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText,
                     highlighted ? settings.highlightColor : this->palette().color(QPalette::WindowText));
    caption->setPalette(palette);
}

void TQueryForm::halve(QWidget* first) {
    // Leaves a two-pixel gap for the second half. A 500-wide field becomes 248, and addSecondEdit
    // starts the second half at x + 250.
    first->resize(first->width() / 2 - 2, first->height());
}

TQEdit* TQueryForm::addSecondEdit(TQEdit* first) {
    auto* second = new TQEdit(FldArea);
    // The second field's name gets "2" appended, so "Jahr" becomes "Jahr2". It is not added to
    // m_rows and is reached only through the box's SecondControl.
    second->FieldName = first->FieldName + u'2';
    second->FieldType = first->FieldType;
    second->setToolTip(first->toolTip());
    // Moving first fixes the x position that fullWidth then measures from, so the second half
    // reaches to the right edge.
    second->move(first->x() + first->width() + 2, first->y());
    placeValue(second, second->x(), first->y(), fullWidth(second));
    connectValue(second);
    // Tabbing goes from the first half to the second.
    setTabOrder(first, second);
    second->show();
    return second;
}

TQDateEdit* TQueryForm::addSecondDateEdit(TQDateEdit* first) {
    // Unlike addSecondEdit, the second date keeps the first field's name. It is built with a null
    // box so the box's ValueControl stays on the first half.
    TQDateEdit* second = addDateEdit(nullptr, first->FieldType, first->FieldName, first->EditFormat,
                                     first->toolTip(), first->y());
    // ShowTime is copied from the first half and the hint refreshed, so both halves follow the
    // same format.
    second->ShowTime = first->ShowTime;
    second->refreshFormatHint();
    second->move(first->x() + first->width() + 2, first->y());
    second->resize(fullWidth(second), first->height());
    setTabOrder(first, second);
    return second;
}

void TQueryForm::splitDate(TOpComboBox* box, TQDateEdit* date) {
    // Must halve before adding, because addSecondDateEdit places the new field right after the
    // halved width.
    halve(date);
    box->SecondControl = addSecondDateEdit(date);
}

// A field goes once it has finished its own handling (it may be the one being left).
void TQueryForm::release(QWidget* control) {
    if (!control) {
        return;
    }
    // Hidden at once so it leaves the layout, but deleted later so any focus or event handling
    // under way in the control can finish. Callers detach it from the box first.
    control->hide();
    control->deleteLater();
}

void TQueryForm::OperatorChange(TOpComboBox* box, bool typed) {
    // An empty operator text needs no handling.
    const QString text = box->currentText();
    if (text.isEmpty()) {
        return;
    }
    // The text is matched against the shown operators ignoring case; if several entries match, the
    // last one wins.
    const QStringList shown = box->shownOperators();
    QString op;
    for (const QString& entry : shown) {
        if (entry.compare(text, Qt::CaseInsensitive) == 0) {
            op = entry;
        }
    }
    if (op.isEmpty()) {
        // Each keystroke is checked: what is typed must be an operator of the list
        // as it stands (">" and ">=" are; a letter of "zwischen" is not).
        stop(utf8("Invalid Operator. Please choose from list."));
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Text differing only in case is replaced by the list's own spelling.
    if (op != text) {
        box->setOperatorText(op);
    }
    // Moves the focus only for picks, so typing in the operator box is not interrupted.
    const auto focus = [typed](QWidget* control) {
        if (control && !typed) {
            control->setFocus(Qt::OtherFocusReason);
        }
    };
    QWidget* value = box->ValueControl;
    // For plain edits there are three changes. A list-mode date row is restored to its date field
    // when the operator is not a list operator, a range loses its second edit when the operator is
    // not a range operator, and a single edit is split for a range operator.
    if (auto* edit = qobject_cast<TQEdit*>(value)) {
        auto* hiddenDate = qobject_cast<TQDateEdit*>(box->SecondControl.data());
        auto* secondEdit = qobject_cast<TQEdit*>(box->SecondControl.data());
        if (hiddenDate && !isListOperator(op)) {
            // Back from a list to the date field, with its earlier text.
            box->ValueControl = hiddenDate;
            box->SecondControl = nullptr;
            release(edit);
            hiddenDate->setEnabled(true);
            hiddenDate->show();
            hiddenDate->resize(fullWidth(hiddenDate), hiddenDate->height());
            if (isRangeOperator(op)) {
                // A range chosen straight from list mode splits the restored date field at once.
                splitDate(box, hiddenDate);
            }
        } else if (secondEdit && !isRangeOperator(op)) {
            box->SecondControl = nullptr;
            release(secondEdit);
            edit->resize(fullWidth(edit), edit->height());
        } else if (!box->SecondControl && isRangeOperator(op)) {
            halve(edit);
            box->SecondControl = addSecondEdit(edit);
        }
        focus(box->ValueControl);
    } else if (auto* combo = qobject_cast<TQComboBox*>(value)) {
        // A combo's layout never changes; it only takes focus when it has no value yet.
        if (combo->currentText().isEmpty()) {
            focus(combo);
        }
    } else if (auto* date = qobject_cast<TQDateEdit*>(value)) {
        // Reached only while the date field is the value, that is, outside list mode. A list
        // operator swaps in a plain edit of the same geometry and keeps the date field, with its
        // text, as the hidden SecondControl.
        if (isListOperator(op)) {
            if (QWidget* second = box->SecondControl) {
                box->SecondControl = nullptr;
                release(second);
                date->resize(fullWidth(date), date->height());
            }
            auto* list = new TQEdit(FldArea);
            list->FieldName = date->FieldName;
            list->FieldType = date->FieldType;
            list->setToolTip(date->toolTip());
            list->setGeometry(date->geometry());
            connectValue(list);
            setTabOrder(date, list);
            box->SecondControl = date;
            box->ValueControl = list;
            date->hide();
            list->show();
            focus(list);
        } else if (isRangeOperator(op)) {
            // Split only once; picking another range operator keeps the existing halves.
            if (!box->SecondControl) {
                splitDate(box, date);
            }
            if (date->text().isEmpty()) {
                focus(date);
            }
        } else {
            // Any other operator leaves a single full-width date field.
            if (QWidget* second = box->SecondControl) {
                box->SecondControl = nullptr;
                release(second);
                date->resize(fullWidth(date), date->height());
            }
            if (date->text().isEmpty()) {
                focus(date);
            }
        }
    }
}

void TQueryForm::ValueEnter(QWidget* control) {
    // With prompt highlighting off, entering a field changes nothing.
    if (!settings.highlightPrompts) {
        return;
    }
    // Operator-row fields highlight the box's caption. Check boxes and radio groups are matched
    // against each row's value.
    if (TOpComboBox* box = operatorBoxOf(control)) {
        setCaptionColour(box->PromptLabel, true);
        return;
    }
    for (const Row& row : m_rows) {
        if (row.value == control) {
            setCaptionColour(row.caption, true);
        }
    }
}

void TQueryForm::ValueExit(QWidget* control) {
    TOpComboBox* box = operatorBoxOf(control);
    if (settings.highlightPrompts) {
        if (box) {
            setCaptionColour(box->PromptLabel, false);
        }
        for (const Row& row : m_rows) {
            if (row.value == control) {
                setCaptionColour(row.caption, false);
            }
        }
    }
    // Only operator-row fields go on to the operator and check handling below.
    if (!box) {
        return; // check boxes and radio groups, and fields on their way out
    }
    const QString text = lineText(control);
    const QString op = box->currentText();
    // A value without an operator gets the default operator. An operator without a value is
    // cleared for combos. For a single field it is cleared unless isNullOperator accepts it. An
    // empty first half of a range leaves the operator alone.
    if (op.isEmpty() && !text.isEmpty()) {
        box->setOperatorText(defaultOperator(settings.opType));
    } else if (!op.isEmpty() && text.isEmpty()) {
        if (qobject_cast<TQComboBox*>(control)) {
            box->setOperatorText(QString());
        } else if (!box->SecondControl) {
            if (!isNullOperator(op)) {
                box->setOperatorText(QString());
            }
        } else if (control == box->SecondControl) {
            // An empty "to" field ends the range.
            QWidget* first = box->ValueControl;
            box->SecondControl = nullptr;
            release(control);
            if (first) {
                first->resize(fullWidth(first), first->height());
            }
            box->setOperatorText(QString());
        }
    }
    // Only non-date fields with text are checked here; date fields are left to the build on OK.
    if (!text.isEmpty() && !qobject_cast<TQDateEdit*>(control)) {
        scheduleCheck(control);
    }
}

// The box waits until the focus has settled, so that leaving a refused field
// for another refused one cannot send the focus to and fro.
void TQueryForm::scheduleCheck(QWidget* control) {
    // Only the newest field is kept. If two exits happen before the timer fires, the first timer
    // checks the later field and the second finds nothing pending.
    m_pendingCheck = control;
    QTimer::singleShot(0, this, &TQueryForm::runPendingCheck);
}

void TQueryForm::runPendingCheck() {
    // Taken and cleared first, so each pending check runs at most once.
    QPointer<QWidget> control = m_pendingCheck;
    m_pendingCheck = nullptr;
    // Skipped if the field has been deleted or hidden (released or in list mode), if a message is
    // already showing, or if the form is hidden.
    if (!control || m_checking || !control->isVisible() || !isVisible()) {
        return;
    }
    TOpComboBox* box = operatorBoxOf(control);
    TQFieldInfo* info = fieldInfo(control);
    if (!box || !info) {
        return;
    }
    // control is checked again because the message shown on failure runs its own event loop,
    // during which the field may be deleted.
    if (!ValidateEntry(lineText(control), info->FieldType, box->currentText()) && control) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

bool TQueryForm::ValidateEntry(const QString& text, db::FieldType type, const QString& operatorText) {
    // entryError returns a message only when the entry is refused.
    if (const auto message = entryError(text, type, operatorText)) {
        stop(*message);
        return false;
    }
    return true;
}

void TQueryForm::stop(const QString& text) {
    // m_checking stays set while the modal message is open. Deferred checks and OK clicks that
    // arrive from its event loop during that time do nothing.
    m_checking = true;
    MessageRequest request;
    request.type = MsgType::Error;
    request.caption = windowTitle();
    request.text = text;
    request.buttons = Ok;
    dialogs().message(request);
    m_checking = false;
}

void TQueryForm::ClearForm() {
    // Loops over a copy of the rows; this function itself only releases value fields, and m_rows
    // keeps the same entries.
    const std::vector<Row> rows = m_rows;
    for (const Row& row : rows) {
        if (auto* check = qobject_cast<TQCheckBox*>(row.value.data())) {
            // Check boxes go back to the partially checked state, and radio groups to no
            // selection.
            check->setCheckState(Qt::PartiallyChecked);
        } else if (auto* radio = qobject_cast<TQRadioGroup*>(row.value.data())) {
            radio->setItemIndex(-1);
        }
        TOpComboBox* box = row.box;
        if (!box) {
            continue;
        }
        box->setOperatorText(QString());
        // Both halves are blanked before any second field is released.
        for (QWidget* control : {box->ValueControl.data(), box->SecondControl.data()}) {
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->clear();
            } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
                combo->setCurrentIndex(-1);
                combo->setEditText(QString());
            }
        }
        // A list-mode row gets its date field back and the list edit is released; any other second
        // field is simply released.
        if (QWidget* second = box->SecondControl) {
            auto* hiddenDate = qobject_cast<TQDateEdit*>(second);
            if (qobject_cast<TQEdit*>(box->ValueControl.data()) && hiddenDate) {
                QWidget* list = box->ValueControl;
                box->ValueControl = hiddenDate;
                release(list);
                hiddenDate->setEnabled(true);
                hiddenDate->show();
            } else {
                release(second);
            }
            box->SecondControl = nullptr;
        }
        if (QWidget* value = box->ValueControl) {
            // Each remaining value field is widened back to the right edge.
            value->resize(fullWidth(value), value->height());
        }
    }
}

void TQueryForm::FormResize() {
    // Only grows: nothing happens until valueWidth is set and the room available exceeds it. For
    // example, a window 900 wide with valueLeft 160 wants 695. FldArea is widened but never
    // shrunk, and check boxes and radio groups keep their size.
    const int wanted = width() - valueLeft - 45;
    if (valueWidth <= 0 || wanted <= valueWidth) {
        return;
    }
    FldArea->resize(valueLeft + wanted + 10, FldArea->height());
    for (const Row& row : m_rows) {
        if (!row.box) {
            continue;
        }
        QWidget* first = row.box->ValueControl;
        QWidget* second = row.box->SecondControl;
        if (!first) {
            continue;
        }
        if (second && second->isVisible()) {
            // A range keeps its two halves side by side.
            const int half = wanted / 2 - 2;
            first->setGeometry(valueLeft, first->y(), half, first->height());
            second->setGeometry(valueLeft + half + 2, second->y(), wanted - half - 2, second->height());
        } else {
            first->setGeometry(valueLeft, first->y(), wanted, first->height());
        }
    }
}

void TQueryForm::resizeEvent(QResizeEvent* event) {
    // The base handler runs first so width() already holds the new size when FormResize reads it.
    ui::Form::resizeEvent(event);
    FormResize();
}

// ---------------------------------------------------------------- the buttons

void TQueryForm::formShow() {
    // Each run starts undecided, and date hints are refreshed from the current settings.
    QueryResult = 0;
    refreshFormatHints();
}

std::vector<QueryRow> TQueryForm::queryRows() const {
    std::vector<QueryRow> rows;
    // Produces one QueryRow per entry of m_rows, in order, so the row index a build reports points
    // back into m_rows in showProblem.
    rows.reserve(m_rows.size());
    for (const Row& source : m_rows) {
        QueryRow row;
        if (auto* check = qobject_cast<TQCheckBox*>(source.value.data())) {
            row.control = QueryRow::Control::CheckBox;
            row.fieldName = check->FieldName;
            row.fieldType = check->FieldType;
            row.checkState = check->checkState();
            row.valueChecked = check->ValueChecked;
            row.valueUnchecked = check->ValueUnchecked;
        } else if (auto* radio = qobject_cast<TQRadioGroup*>(source.value.data())) {
            row.control = QueryRow::Control::RadioGroup;
            row.fieldName = radio->FieldName;
            row.fieldType = radio->FieldType;
            row.itemIndex = radio->itemIndex();
            row.values = radio->Values;
        } else if (TOpComboBox* box = source.box) {
            row.operatorText = box->currentText();
            row.operators.shown = box->shownOperators();
            row.operators.codes = box->OperatorCodes;
            QWidget* value = box->ValueControl;
            QWidget* second = box->SecondControl;
            // Plain edits keep the default control kind and are recognised only by having no other
            // kind.
            if (auto* date = qobject_cast<TQDateEdit*>(value)) {
                row.control = QueryRow::Control::DateEdit;
                row.editFormat = date->effectiveEditFormat();
                row.outputFormat = date->outputFormat();
                row.showTime = date->ShowTime;
            } else if (qobject_cast<TQComboBox*>(value)) {
                row.control = QueryRow::Control::ComboBox;
            } else if (auto* hidden = qobject_cast<TQDateEdit*>(second)) {
                // A date row in list mode writes its dates as the date field would.
                row.outputFormat = hidden->outputFormat();
                // Clearing second keeps the hidden date field from being read as the upper bound
                // of a range.
                second = nullptr;
            }
            if (TQFieldInfo* info = fieldInfo(value)) {
                row.fieldName = info->FieldName;
                row.fieldType = info->FieldType;
            }
            row.value = lineText(value);
            row.hasSecond = second != nullptr;
            row.second = lineText(second);
        }
        rows.push_back(row);
    }
    return rows;
}

void TQueryForm::showProblem(const QueryBuild& build) {
    // The focus target is the reported half of an operator row, or the row's value for check boxes
    // and radio groups.
    const Row& row = m_rows.at(size_t(build.row));
    QWidget* target = row.box ? (build.second ? row.box->SecondControl : row.box->ValueControl) : row.value;
    switch (build.problem) {
    case QueryProblem::InvalidOperator:
        stop(utf8("Invalid Operator. Please choose from list."));
        // An invalid operator sends the focus to the operator box instead of the value field.
        target = row.box;
        break;
    case QueryProblem::InvalidValue:
        stop(build.message);
        break;
    case QueryProblem::InvalidDate:
        // m_checking is set around each message so that deferred checks are skipped while it is
        // open.
        m_checking = true;
        QApplication::beep();
        showMessage(TQDateEdit::invalidDateText());
        m_checking = false;
        break;
    case QueryProblem::MissingBound: {
        m_checking = true;
        showWarning(m_rangeText, windowTitle());
        m_checking = false;
        break;
    }
    case QueryProblem::NoRadioValue:
    // No message for these; any target only gets the focus.
    case QueryProblem::None:
        break;
    }
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

void TQueryForm::BBOkClick() {
    // Ignored while a message box is open.
    if (m_checking) {
        return;
    }
    // OK reads every row itself; a check still waiting for the focus to settle would only repeat it.
    m_pendingCheck = nullptr;
    // A value typed without an operator counts as "=", as leaving its field would make it.
    QWidget* focused = QApplication::focusWidget();
    // Applies only to the field that still has focus, since its own exit has not yet run.
    if (TOpComboBox* box = operatorBoxOf(focused)) {
        if (box->currentText().isEmpty() && !lineText(focused).isEmpty()) {
            box->setOperatorText(defaultOperator(settings.opType));
        }
    }
    const QueryBuild build =
        onBuild ? onBuild()
                : BuildQueryString(queryRows(), rlAnd, settings.queryType, settings.sqlOptions.WildcardType);
    // A NoRadioValue problem ends the run as cancelled after a general error message.
    if (build.problem == QueryProblem::NoRadioValue) {
        MessageRequest request;
        request.caption = utf8("Query Dialog");
        request.text = utf8("Error Creating Query Dialog");
        dialogs().message(request);
        done(ui::ModalResult::Cancel);
        return;
    }
    if (!build.ok()) {
        showProblem(build);
        return;
    }
    // Only a build without problems stores its text and closes the run with QueryResult 1.
    builtText = build.text;
    QueryResult = 1;
    done(ui::ModalResult::Ok);
}

void TQueryForm::BBCancelClick() {
    // Cancel marks the run with 2, unlike the 1 for a successful OK.
    QueryResult = 2;
    done(ui::ModalResult::Cancel);
}

// After the help the run ends as cancelled: the entries stay for the next run.
void TQueryForm::BitBtn1Click() {
    // QueryResult is left unchanged, so after formShow it still reads 0 rather than Cancel's 2.
    showInfo(m_helpText.join(u'\n'));
    done(ui::ModalResult::Cancel);
}

} // namespace kolvu
